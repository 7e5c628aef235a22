#version 410 core
// Reveal field at the stabilised input's size: r trail, g raw motion.
in vec2 uv;
out vec4 fragColor;

uniform sampler2D curTex;
uniform sampler2D prevTex;
uniform sampler2D histTex;
uniform vec2 texel;
uniform float thr;
uniform float decay;
uniform float warm;

// Taken on the colour as stored (premultiplied).
float luma( vec3 c )
{
    return 0.299 * c.r + 0.587 * c.g + 0.114 * c.b;
}

void main()
{
    float n = 0.0;
    for ( int j = -1; j <= 1; ++j )
    {
        for ( int i = -1; i <= 1; ++i )
        {
            vec2 q = uv + vec2( float( i ), float( j ) ) * texel;
            vec4 c = texture( curTex, q );
            vec4 d = texture( prevTex, q );
            float diff = max( abs( luma( c.rgb ) - luma( d.rgb ) ), abs( c.a - d.a ) * 0.8 );
            n += diff >= thr ? 1.0 : 0.0;
        }
    }
    // Isolated changed pixels are noise; five or more of nine count fully.
    float raw = smoothstep( 2.5, 5.0, n ) * warm;

    float hb = 0.5 * texture( histTex, uv ).r
             + 0.125 * ( texture( histTex, uv + vec2( 2.0 * texel.x, 0.0 ) ).r
                       + texture( histTex, uv - vec2( 2.0 * texel.x, 0.0 ) ).r
                       + texture( histTex, uv + vec2( 0.0, 2.0 * texel.y ) ).r
                       + texture( histTex, uv - vec2( 0.0, 2.0 * texel.y ) ).r );
    float trail = max( raw, hb * decay );

    fragColor = vec4( trail, raw, 0.0, 1.0 );
}
