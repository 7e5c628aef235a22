
out vec4 fragColor;

void main()
{
    // The previous result has the pair's size, so each pixel sits on one of its texels;
    // so does the input at full size (a pair capped below it filters the input down).
    // Reading that texel is what filtering there gives, for a quarter of the reads.
    ivec2 texel = ivec2( gl_FragCoord.xy );
    vec4 p = texelFetch( prevTex, texel, 0 );
    vec4 c;
    if ( textureSize( inputTexture, 0 ) == textureSize( prevTex, 0 ) )
        c = texelFetch( inputTexture, texel, 0 );
    else
        c = texture( inputTexture, uv );
    fragColor = stabilise( c, p );
}
