
out vec4 fragColor;

uniform sampler2D histTex;
uniform vec2 texel;
uniform float decay;
uniform float warm;

void main()
{
    float n = 0.0;
    for ( int j = -1; j <= 1; ++j )
    {
        for ( int i = -1; i <= 1; ++i )
        {
            n += changedAt( uv + vec2( float( i ), float( j ) ) * texel );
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
