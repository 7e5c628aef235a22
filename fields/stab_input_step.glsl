#version 410 core
// Steadies the alpha of the input picture over time. Both textures cover the
// whole hardware texture, so no maxUV here. The program's main, which follows,
// reads the two pictures and hands them to stabilise().
in vec2 uv;

uniform sampler2D inputTexture;
uniform sampler2D prevTex;
uniform float amin;
uniform float warm;

// c: this frame's input, p: the previous result, at this texel.
vec4 stabilise( vec4 c, vec4 p )
{
    // Follow by at least amin per frame, and at once where the edge really
    // moved rather than flickered.
    float k = clamp( amin + smoothstep( 0.1, 0.45, abs( c.a - p.a ) ), 0.0, 1.0 );
    // The previous half is undefined until warmed up.
    float alpha = warm > 0.5 ? mix( p.a, c.a, k ) : c.a;
    // The pair holds 8 bits: a blend that moves less than half a step rounds back to
    // the old value, and a fading key would stop one step short of the input for
    // good, keeping a ghost of the last colour. Move at least one step towards it.
    // Two 8-bit values one step apart differ by a little less than 1/255 in float,
    // so any gap of half a step or more counts as a step.
    const float kStep = 1.0 / 255.0;
    if ( warm > 0.5 && abs( c.a - p.a ) >= 0.5 * kStep )
        alpha = c.a > p.a ? max( alpha, p.a + kStep ) : min( alpha, p.a - kStep );

    // Colour is this frame's wherever it has coverage; where the key just
    // dropped out the last colour fills in while the alpha fades.
    vec3 straight = c.a > 0.02 ? c.rgb / c.a
                  : ( p.a > 0.001 ? p.rgb / p.a : vec3( 0.0 ) );

    // Until warmed up the previous half holds nothing to blend or fill in from: the
    // input passes unchanged, faint colour included.
    return warm > 0.5 ? vec4( straight * alpha, alpha ) : c;
}
