#version 410 core
// Field-size motion: r trail, g raw motion, b luminance kept as next frame's
// reference, a 1.
in vec2 uv;
out vec4 fragColor;

uniform sampler2D inputTexture;
uniform sampler2D prevTex;
uniform vec2 maxUV;
uniform vec2 fieldTexel;
uniform float sens;
uniform float decay;
uniform float warm;

// Taken on the colour as stored (premultiplied).
float luma( vec3 c )
{
    return 0.299 * c.r + 0.587 * c.g + 0.114 * c.b;
}

float lumaAt( vec2 p )
{
    return luma( texture( inputTexture, clamp( p, 0.0, 1.0 ) * maxUV ).rgb );
}

void main()
{
    vec2 o = fieldTexel * 0.25;
    float lc = ( lumaAt( uv + vec2( -o.x, -o.y ) ) + lumaAt( uv + vec2( o.x, -o.y ) )
               + lumaAt( uv + vec2( -o.x, o.y ) ) + lumaAt( uv + vec2( o.x, o.y ) ) ) / 4.0;
    vec4 p = texture( prevTex, uv );

    float thr = mix( 0.14, 0.012, sens );
    float raw = smoothstep( thr, thr * 2.5 + 0.02, abs( lc - p.b ) ) * warm;

    // Half diffuse the old trail into its neighbours before fading it, so a
    // trail blurs out and vanishes instead of sticking.
    float nb = ( texture( prevTex, uv + vec2( fieldTexel.x, 0.0 ) ).r
               + texture( prevTex, uv - vec2( fieldTexel.x, 0.0 ) ).r
               + texture( prevTex, uv + vec2( 0.0, fieldTexel.y ) ).r
               + texture( prevTex, uv - vec2( 0.0, fieldTexel.y ) ).r ) / 4.0;
    float trail = max( raw, mix( p.r, nb, 0.5 ) * decay );

    fragColor = vec4( trail, raw, lc, 1.0 );
}
