#version 410 core
// Per-channel exponential smoothing of the mask field that follows large
// changes at once.
in vec2 uv;
out vec4 fragColor;

uniform sampler2D curTex;
uniform sampler2D prevTex;
uniform float amin;
uniform float warm;

void main()
{
    vec4 c = texture( curTex, uv );
    vec4 p = texture( prevTex, uv );
    vec4 a = clamp( amin + smoothstep( vec4( 0.06 ), vec4( 0.35 ), abs( c - p ) ), 0.0, 1.0 );
    // The previous half is undefined until warmed up; select rather than mix
    // so its contents never reach the result.
    fragColor = warm > 0.5 ? mix( p, c, a ) : c;
}
