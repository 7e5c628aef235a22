// Where each piece can touch the output, one texel per piece (96 x 1): r, g the piece's
// centre on screen and b its reach, in true proportions (picture height 1), both
// computed as the render computes them; a the spread of its floor shadow, or -1 when it
// casts none. A dead piece has reach -1 and touches nothing.
uniform sampler2D s0Tex;
uniform sampler2D s1Tex;
uniform sampler2D s2Tex;
uniform sampler2D s3Tex;
uniform float lastDt;
uniform float aspect;
uniform float mStretch;
uniform float mExpand;
uniform float mFlutA;

const float DCAM = 2.0;

void main()
{
    ivec2 texel = ivec2( int( gl_FragCoord.x ), 0 );
    float life = texelFetch( s1Tex, texel, 0 ).x;
    vec4 S0 = texelFetch( s0Tex, texel, 0 );
    float size = texelFetch( s2Tex, texel, 0 ).x;
    float z = texelFetch( s3Tex, texel, 0 ).x;
    vec2 pos = S0.xy;
    vec2 vel = S0.zw;

    vec2 C = vec2( aspect * 0.5, 0.5 );
    float persp = DCAM / max( DCAM + z, 0.35 );
    vec2 cp = C + ( vec2( pos.x * aspect, pos.y ) - C ) * persp;
    vec2 vP = vec2( vel.x * aspect, vel.y ) * persp;
    float spd = length( vP );
    float sz0 = size * persp;
    float ext = sz0 * ( 1.0 + mStretch * spd * 8.0 ) * ( 1.0 + mExpand ) * 1.7 + mFlutA * 0.2 + spd * lastDt * 1.5;

    // The render gives a piece a shadow while it is below 0.23 and at least 0.001 alive.
    // The height test is loosened by 1e-4, so that rounding the 0.03 differently cannot
    // drop a caster; a life that is not a number keeps its shadow here too.
    bool casts = pos.y - 0.03 < 0.2 + 1e-4 && !( life < 0.001 );
    float spread = casts ? max( sz0 * sz0 * 2.0, 1e-6 ) : -1.0;

    // The same test the render skips dead pieces with; a life that is not a number passes
    // it there, and so it does here.
    bool dead = life <= 0.0;
    fragColor = dead ? vec4( cp, -1.0, -1.0 ) : vec4( cp, ext, spread );
}
