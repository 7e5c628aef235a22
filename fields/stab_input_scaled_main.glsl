
out vec4 fragColor;

void main()
{
    // The pair is capped below the input's size: the input is filtered down to it, while
    // each pixel still sits on one texel of the previous result.
    vec4 p = texelFetch( prevTex, ivec2( gl_FragCoord.xy ), 0 );
    fragColor = stabilise( texture( inputTexture, uv ), p );
}
