// Where each piece can touch the output, one texel per piece in two rows (96 x 2), in true
// proportions (picture height 1). Row 0: r, g the piece's centre on screen and b its reach,
// both computed as the render computes them; a the spread of its floor shadow, or -1 when
// it casts none. A dead piece has reach -1 and touches nothing. Row 1: r the radius about
// the centre beyond which the piece's shape cannot show, for the shapes where it is known
// (1e30 elsewhere).
uniform sampler2D s0Tex;
uniform sampler2D s1Tex;
uniform sampler2D s2Tex;
uniform sampler2D s3Tex;
uniform float lastDt;
uniform float aspect;
uniform float mStretch;
uniform float mExpand;
uniform float mFlutA;
uniform float mFlutW;
uniform float mLife;
uniform float mQuant;
uniform int mShape;

const float DCAM = 2.0;

void main()
{
    ivec2 texel = ivec2( int( gl_FragCoord.x ), 0 );
    vec4 S1 = texelFetch( s1Tex, texel, 0 );
    float life = S1.x;
    vec4 S0 = texelFetch( s0Tex, texel, 0 );
    vec4 S2 = texelFetch( s2Tex, texel, 0 );
    vec4 S3 = texelFetch( s3Tex, texel, 0 );
    float size = S2.x;
    float z = S3.x;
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
    if ( gl_FragCoord.y < 1.0 )
    {
        fragColor = dead ? vec4( cp, -1.0, -1.0 ) : vec4( cp, ext, spread );
        return;
    }

    // The flake, shard, leaf and grain cover nothing beyond |lf| = 1 in units of their size,
    // and their end-of-life blob adds at most 0.35 x 0.85 x exp(-1.6 |lf|^2) x 0.294 (the
    // largest endB (1 - 0.85 endB)), which is below the render's 0.001 from |lf| = 1.672:
    // past 1.75 the render skips them. |lf| is at least |dp| / sz; the motion blur shortens
    // dp along the travel by at most 1 + blurLen, and the flutter moves it by |fl|. The
    // values are the render's, from the same formulas.
    //
    // An angle or a tilt that is not finite makes the render's shape a value that is not a
    // number over its whole reach, and that is composited: no bound then. The test reads
    // the exponent bits, which no optimiser folds on the assumption that floats are finite.
    float visible = 1e30;
    bool knownShape = mShape == 0 || mShape == 1 || mShape == 2 || mShape == 7;
    const uint EXPONENT = 0x7f800000u;
    bool turnFinite = ( floatBitsToUint( S1.z ) & EXPONENT ) != EXPONENT && ( floatBitsToUint( S3.z ) & EXPONENT ) != EXPONENT;
    if ( knownShape && mQuant <= 0.5 && turnFinite )
    {
        float age = ( 1.0 - life ) * mLife;
        float ph = S2.y;
        float endB = 1.0 - smoothstep( 0.0, 0.5, life );
        float sz = sz0 * ( 1.0 + mExpand * ( 1.0 - life ) ) * ( 1.0 + 0.35 * endB );
        float fl = mFlutA / max( mFlutW, 0.001 ) * sin( mFlutW * age + ph ) * persp;
        float blurLen = spd * lastDt * 0.5 / max( sz, 1e-4 );
        // A size of 0 or less divides by 0 in the render: no bound then. The 1e-3 covers
        // the two passes rounding sz, fl and blurLen differently.
        if ( sz > 1e-6 )
        {
            visible = ( abs( fl ) + ( 1.0 + abs( blurLen ) ) * 1.75 * sz ) * 1.001;
        }
    }
    fragColor = vec4( visible, 0.0, 0.0, 0.0 );
}
