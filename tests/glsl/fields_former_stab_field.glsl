#version 410 core
// Per-channel exponential smoothing of the mask field that follows large
// changes at once.
in vec2 uv;
layout( location = 0 ) out vec4 fragColor;
// The result's g and a once more, for the two-channel copy the physics step reads.
layout( location = 1 ) out vec4 trackColor;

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
    trackColor = vec4( fragColor.g, fragColor.a, 0.0, 0.0 );
}
