
out vec4 fragColor;

void main()
{
    // The pair has the input texture's size, so each pixel sits on one texel of both
    // pictures, and reading that texel is what filtering there gives.
    ivec2 texel = ivec2( gl_FragCoord.xy );
    fragColor = stabilise( texelFetch( inputTexture, texel, 0 ), texelFetch( prevTex, texel, 0 ) );
}
