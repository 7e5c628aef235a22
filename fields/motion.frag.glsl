#version 410 core
// Field-size motion: r trail, g raw motion, b luminance kept as next frame's
// reference, a 1.
in vec2 uv;
out vec4 fragColor;

// The mean luminance of the four input taps under each field texel, as stored: the mask
// pass takes the same taps and writes it here, one texel per field texel.
uniform sampler2D lumaTex;
uniform sampler2D prevTex;
uniform vec2 fieldTexel;
uniform float sens;
uniform float decay;
uniform float warm;

void main()
{
    float lc = texelFetch( lumaTex, ivec2( gl_FragCoord.xy ), 0 ).r;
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
