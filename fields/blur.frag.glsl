#version 410 core
// One axis of the separable soft (g) and wide (b) mask blurs. The horizontal
// pass blurs r into g and b; the vertical pass blurs g into g and b into b.
in vec2 uv;
out vec4 fragColor;

uniform sampler2D src;
uniform vec2 dir;
uniform float passIndex;

void main()
{
    vec4 c = texture( src, uv );
    bool horizontal = passIndex < 0.5;

    // 9 taps one texel apart, sigma 2 texels.
    float sumSmall = 0.0;
    float weightSmall = 0.0;
    for ( int i = -4; i <= 4; ++i )
    {
        float w = exp( -float( i * i ) / 8.0 );
        vec4 s = texture( src, uv + dir * float( i ) );
        sumSmall += w * ( horizontal ? s.r : s.g );
        weightSmall += w;
    }

    // 15 taps three texels apart, sigma 4 taps (about 12 texels).
    float sumLarge = 0.0;
    float weightLarge = 0.0;
    for ( int i = -7; i <= 7; ++i )
    {
        float w = exp( -float( i * i ) / 32.0 );
        vec4 s = texture( src, uv + dir * ( 3.0 * float( i ) ) );
        sumLarge += w * ( horizontal ? s.r : s.b );
        weightLarge += w;
    }

    // Normalising by the weight sums keeps a constant field constant.
    fragColor = vec4( c.r, sumSmall / weightSmall, sumLarge / weightLarge, c.a );
}
