// The debris render: the pieces as small lit objects in a shallow room, composited with
// the effect's picture. Pieces flying at the camera pass in front of the picture, the
// others lie behind it. Writes the frame's final, valid premultiplied colour.
//
// Each pixel visits only the pieces its tile's list names (piece_list.glsl), in
// increasing order as the compositing needs; a piece left off a list could not have
// changed the pixel.
uniform sampler2D fxTex;
uniform sampler2D atlasTex;
uniform sampler2D s0Tex;
uniform sampler2D s1Tex;
uniform sampler2D s2Tex;
uniform sampler2D s3Tex;
uniform float lastDt;
uniform float aspect;
uniform float ptime;
uniform float mLife;
uniform float mStretch;
uniform float mExpand;
uniform float mTwinkle;
uniform float mAdditive;
uniform float mQuant;
uniform float mFlutA;
uniform float mFlutW;
uniform int mShape;
// shapeModel is a constant the assembly puts in front of this text: the shape model this
// program draws, mShape's (0 for the flake, shard and leaf) or, for an mShape outside 0..7,
// 8. Each program keeps only its
// own model's code, where a software rasteriser would run all nine at every piece. The
// model is still entered on mShape, so that what it computes meets the rest of the piece
// through the same run-time choice as in one text for all, and is rounded the same; the
// flake, shard and leaf stay together, as the compiler shares their outline's arithmetic.
uniform usampler2D pieceListTex;
uniform sampler2D reachTex;  // the lists' per-piece bounds
uniform vec2 viewOrigin;  // the viewport's lower left corner, pixels
uniform int listTile;

// Camera distance from the subject's plane, in picture heights.
const float DCAM = 2.0;
// Key light from the upper left, towards the viewer.
const vec3 Lk = vec3( -0.4472, 0.6202, 0.6202 );
const vec2 TILES = vec2( 12.0, 8.0 );

vec3 unpm( vec4 c, vec3 d )
{
    return c.a > 0.001 ? c.rgb / c.a : d;
}

// atan that is defined at the origin, and the same there on every platform.
float satan( float y, float x )
{
    return abs( x ) + abs( y ) < 1e-20 ? 0.0 : atan( y, x );
}

// What a pixel gathers from its pieces, in the order they are visited.
vec2 P;  // the pixel in true proportions (picture height 1)
vec2 C;  // the picture's centre, likewise
bool shiny;
vec4 front;  // premultiplied layer in front of the picture
vec4 back;   // and behind it
float floorShadow;
vec3 glowF;
vec3 glowB;
// Light bounced from the effect's picture around the pixel: the same for every piece, so
// fetched once per pixel, before the loop. Kept inside it, even behind a test, the fetches
// cost once per listed piece where the GPU runs both sides of a branch.
vec3 env;

// Where a piece stands on screen: its perspective, centre, velocity, size and reach.
struct Placement
{
    float persp;
    vec2 cp;
    vec2 vP;
    float spd;
    float sz0;
    float ext;
};

Placement place( vec2 pos, vec2 vel, float size, float z )
{
    Placement g;
    // Perspective: nearer is bigger.
    g.persp = DCAM / max( DCAM + z, 0.35 );
    g.cp = C + ( vec2( pos.x * aspect, pos.y ) - C ) * g.persp;
    g.vP = vec2( vel.x * aspect, vel.y ) * g.persp;
    g.spd = length( g.vP );
    g.sz0 = size * g.persp;
    g.ext = g.sz0 * ( 1.0 + mStretch * g.spd * 8.0 ) * ( 1.0 + mExpand ) * 1.7 + mFlutA * 0.2 + g.spd * lastDt * 1.5;
    return g;
}

// Piece i's floor shadow at the pixel, also under pieces whose body is out of reach.
void addShadow( int i )
{
    ivec2 texel = ivec2( i, 0 );
    float life = texelFetch( s1Tex, texel, 0 ).x;
    // A dead piece adds nothing, not even a shadow.
    if ( life <= 0.0 )
    {
        return;
    }
    vec4 S0 = texelFetch( s0Tex, texel, 0 );
    vec2 pos = S0.xy;
    vec2 vel = S0.zw;
    float size = texelFetch( s2Tex, texel, 0 ).x;
    float z = texelFetch( s3Tex, texel, 0 ).x;

    Placement g = place( pos, vel, size, z );
    float sz0 = g.sz0;
    vec2 cp = g.cp;
    float hgt = pos.y - 0.03;
    if ( hgt < 0.2 )
    {
        vec2 sp = vec2( P.x - cp.x, ( P.y - 0.03 ) * 5.0 );
        float shadow = exp( -dot( sp, sp ) / max( sz0 * sz0 * 2.0, 1e-6 ) ) * exp( -max( hgt, 0.0 ) * 12.0 )
                     * ( life >= 0.001 ? 1.0 : 0.0 ) * 0.5;
        floorShadow = max( floorShadow, shadow );
    }
}

// Whether piece i may show at the pixel: within its reach and within the radius its shape
// can show in, by the lists' own bounds (reachTex) and their slack, which err towards yes.
// addPiece tests the reach again exactly, and beyond the visible radius what it draws is
// too faint to count.
bool mayShow( int i )
{
    vec4 b = texelFetch( reachTex, ivec2( i, 0 ), 0 );
    float visible = texelFetch( reachTex, ivec2( i, 1 ), 0 ).x;
    float slack = 1e-4 * ( 1.0 + abs( b.x ) + abs( b.y ) + abs( b.z ) );
    float d = length( P - b.xy );
    // Written as "not out of reach": a value that is not a number lets the piece through.
    return !( d > b.z + slack ) && !( d > visible + slack );
}

// Adds piece i, which can show at the pixel, to the pixel's layers and glow.
void addPiece( int i )
{
    ivec2 texel = ivec2( i, 0 );
    vec4 S1 = texelFetch( s1Tex, texel, 0 );
    float life = S1.x;
    vec4 S0 = texelFetch( s0Tex, texel, 0 );
    vec4 S2 = texelFetch( s2Tex, texel, 0 );
    vec4 S3 = texelFetch( s3Tex, texel, 0 );
    vec2 pos = S0.xy;
    vec2 vel = S0.zw;
    float size = S2.x;
    float z = S3.x;

    Placement g = place( pos, vel, size, z );
    float persp = g.persp;
    vec2 cp = g.cp;
    vec2 vP = g.vP;
    float spd = g.spd;
    float sz0 = g.sz0;
    // The reach test again, although it passed: without it the compiler may round what
    // the piece shares with it (mStretch x spd) differently, and the bits change.
    vec2 dp0 = P - cp;
    if ( length( dp0 ) > g.ext )
    {
        return;
    }

    float age = ( 1.0 - life ) * mLife;
    float ph = S2.y;
    // The last half of life melts into a blur.
    float endB = 1.0 - smoothstep( 0.0, 0.5, life );
    float sz = sz0 * ( 1.0 + mExpand * ( 1.0 - life ) ) * ( 1.0 + 0.35 * endB );

    vec2 dp = dp0 - vec2( mFlutA / max( mFlutW, 0.001 ) * sin( mFlutW * age + ph ), 0.0 ) * persp;

    // One frame of shutter: stretched along its path by 1 + blurLen.
    float blurLen = spd * lastDt * 0.5 / max( sz, 1e-4 );
    if ( spd > 1e-4 && mShape != 3 && mShape != 6 )
    {
        vec2 e = vP / spd;
        dp = dp - e * dot( dp, e ) * ( 1.0 - 1.0 / ( 1.0 + blurLen ) );
    }

    if ( mQuant > 0.5 )
    {
        float q = max( sz, 0.004 );
        dp = P - ( floor( cp / q ) + 0.5 ) * q;
    }

    float ang = S1.z + ( mFlutW > 0.0 ? 0.7 * sin( mFlutW * age + ph * 1.3 ) : 0.0 );
    float tilt = S3.z + ( mFlutW > 0.0 ? 0.9 * sin( mFlutW * 0.7 * age + ph ) : 0.0 );
    float ct = cos( tilt );
    // Foreshortened when seen edge-on; leaves stay mostly face-on. The cosine of a tilt that
    // is not finite is not a number, of which max() may return either operand: the floor
    // then, found by the bits, which no optimiser folds on the assumption of finite floats.
    float foreFloor = mShape == 2 ? 0.38 : 0.2;
    bool edgeKnown = ( floatBitsToUint( ct ) & 0x7fffffffu ) <= 0x7f800000u;
    float fore = edgeKnown ? max( abs( ct ), foreFloor ) : foreFloor;

    float ca = cos( ang );
    float sa = sin( ang );
    vec2 l = vec2( ca * dp.x + sa * dp.y, -sa * dp.x + ca * dp.y ) / sz;
    vec2 lf = vec2( l.x / fore, l.y );

    vec3 n = normalize( vec3( ca * sin( tilt ), sa * sin( tilt ), ct ) );
    float dif = abs( dot( n, Lk ) );
    float backside = ct < 0.0 ? 0.62 : 1.0;

    vec2 tile = vec2( float( i % 12 ), float( i / 12 ) );
    vec2 tuv = clamp( lf * 0.5 + 0.5, 0.02, 0.98 );
    float r = length( lf );
    float m = 0.0;
    float thick = 0.0;
    float emissive = 0.0;
    vec4 c = vec4( 0.0 );

    if ( shapeModel <= 2 && mShape == 0 )
    {
        // Torn flake.
        float th = satan( lf.y, lf.x );
        float rr = 0.72 + 0.14 * sin( th * 3.0 + ph ) + 0.08 * sin( th * 5.0 + ph * 1.7 );
        m = 1.0 - smoothstep( rr - 0.06, rr, r );
        thick = smoothstep( rr - 0.12 - ( 1.0 - fore ) * 0.25, rr - 0.04, r ) * 0.35;
        c = texture( atlasTex, ( tile + tuv ) / TILES );
    }
    else if ( shapeModel <= 2 && mShape == 1 )
    {
        // Shard of three to five sides; the cut edge catches light.
        float nn = 3.0 + floor( fract( ph * 0.37 ) * 3.0 );
        float th = satan( lf.y, lf.x ) + ph;
        float rp = cos( 3.14159 / nn ) / cos( mod( th, 6.28318 / nn ) - 3.14159 / nn );
        m = 1.0 - smoothstep( 0.82 * rp - 0.03, 0.82 * rp, r );
        thick = smoothstep( 0.82 * rp - 0.1 - ( 1.0 - fore ) * 0.35, 0.82 * rp - 0.02, r );
        c = texture( atlasTex, ( tile + tuv ) / TILES );
        c.rgb += 0.3 * thick * c.a;
    }
    else if ( shapeModel <= 2 && mShape == 2 )
    {
        // Leaf with a midrib.
        float w = 0.42 * pow( max( 1.0 - lf.y * lf.y, 0.0 ), 0.7 );
        m = ( 1.0 - smoothstep( w - 0.05, w, abs( lf.x ) ) ) * ( abs( lf.y ) <= 1.0 ? 1.0 : 0.0 );
        thick = smoothstep( w - 0.1, w - 0.02, abs( lf.x ) ) * 0.25;
        c = texture( atlasTex, ( tile + tuv ) / TILES );
        c.rgb *= 0.85 + 0.3 * smoothstep( -0.4, 0.4, lf.x );
        c.rgb += vec3( 0.12, 0.14, 0.05 ) * exp( -lf.x * lf.x * 90.0 ) * c.a;
    }
    else if ( shapeModel == 3 && mShape == 3 )
    {
        // A small clear drop stretched along its travel, lit by itself: a clear body
        // and a bright rim reflecting the room.
        vec2 e = spd > 1e-4 ? vP / spd : vec2( 0.0, -1.0 );
        vec2 q = vec2( dot( dp, e ), e.x * dp.y - e.y * dp.x ) / sz;
        q.x /= 1.0 + mStretch * spd * 8.0 + blurLen;
        m = 1.0 - smoothstep( 0.85, 1.0, length( q ) );
        vec3 body = unpm( texture( atlasTex, ( tile + 0.5 ) / TILES ), vec3( 0.6 ) );
        vec3 nd = vec3( q * 0.9, sqrt( max( 1.0 - dot( q, q ) * 0.81, 0.0 ) ) );
        float fr = pow( 1.0 - nd.z, 3.0 );
        vec3 col = mix( body * 1.05 + 0.08, env + body * 0.6 + 0.25, fr );
        col += vec3( 1.0 ) * pow( max( reflect( -Lk, nd ).z, 0.0 ), 50.0 ) * 1.6;
        c = vec4( col, 0.85 + 0.15 * fr );
    }
    else if ( shapeModel == 4 && mShape == 4 )
    {
        // A cloud of three soft lobes rolling about each other.
        float rot = age * ( 0.6 + 0.4 * fract( ph ) );
        vec2 o1 = vec2( cos( ph + rot ), sin( ph + rot ) ) * 0.45;
        vec2 o2 = vec2( cos( ph * 1.7 - rot ), sin( ph * 1.7 - rot ) ) * 0.4;
        m = ( exp( -dot( l, l ) * 2.2 ) + 0.7 * exp( -dot( l - o1, l - o1 ) * 3.0 )
            + 0.6 * exp( -dot( l - o2, l - o2 ) * 3.5 ) ) * 0.32;
        c = vec4( unpm( texture( atlasTex, ( tile + clamp( l * 0.15 + 0.5, 0.02, 0.98 ) ) / TILES ), vec3( 0.5 ) ), 1.0 );
        emissive = mAdditive;
    }
    else if ( shapeModel == 5 && mShape == 5 )
    {
        // A glowing point with a cross of rays.
        float tw = 0.55 + 0.45 * sin( ptime * ( 14.0 + 10.0 * fract( ph ) ) + ph * 5.0 );
        m = ( exp( -dot( l, l ) * 14.0 )
            + ( exp( -abs( l.x ) * 22.0 ) * exp( -l.y * l.y * 1.5 ) + exp( -abs( l.y ) * 22.0 ) * exp( -l.x * l.x * 1.5 ) ) * 0.5 )
          * mix( 1.0, tw, mTwinkle );
        c = vec4( mix( unpm( texture( atlasTex, ( tile + 0.5 ) / TILES ), vec3( 1.0 ) ), vec3( 1.0 ), 0.35 ) * 1.6, 1.0 );
        emissive = 1.0;
    }
    else if ( shapeModel == 6 && mShape == 6 )
    {
        // A streak along its travel, white to orange to red as it cools.
        vec2 e = spd > 1e-4 ? vP / spd : vec2( 0.0, 1.0 );
        vec2 q = vec2( dot( dp, e ), e.x * dp.y - e.y * dp.x ) / sz;
        float len = 1.0 + mStretch * spd * 14.0 + blurLen;
        float along = clamp( q.x / len, -1.0, 0.3 );
        m = exp( -q.y * q.y * 6.0 ) * smoothstep( -1.0, -0.2, along ) * ( 1.0 - smoothstep( 0.0, 0.3, q.x / len ) );
        m *= mix( 1.0, 0.7 + 0.3 * sin( ptime * 30.0 + ph * 7.0 ), mTwinkle );
        float cool = smoothstep( 0.0, 1.0, age / max( mLife, 0.001 ) );
        vec3 hot = mix( unpm( texture( atlasTex, ( tile + 0.5 ) / TILES ), vec3( 1.0, 0.7, 0.3 ) ), vec3( 1.0, 0.95, 0.8 ), 0.4 ) * 1.8;
        c = vec4( mix( hot, vec3( 1.0, 0.35, 0.08 ), cool * 0.6 ), 1.0 );
        emissive = 1.0;
    }
    else if ( shapeModel == 7 && mShape == 7 )
    {
        // A round grain.
        m = 1.0 - smoothstep( 0.7, 1.0, length( l ) );
        precise vec2 grainAt = vec2( float( i ), 3.0 );
        c = vec4( unpm( texture( atlasTex, ( tile + 0.5 ) / TILES ), vec3( 0.7 ) ) * ( 0.8 + 0.4 * h21( grainAt ) ), 1.0 );
    }
    else if ( shapeModel == 8 && ( mShape < 0 || mShape > 7 ) )
    {
        // A square pixel that blinks out in about 18 % of 1/15-second slots.
        precise vec2 blinkAt = vec2( float( i ), floor( ptime * 15.0 ) );
        if ( h21( blinkAt ) < 0.18 )
        {
            return;
        }
        vec2 lq = dp / sz;
        float s = max( abs( lq.x ), abs( lq.y ) );
        m = s <= 0.7 ? 1.0 : 0.0;
        thick = s >= 0.55 ? 0.4 : 0.0;
        c = texture( atlasTex, ( tile + clamp( lq * 0.5 + 0.5, 0.02, 0.98 ) ) / TILES );
    }

    if ( emissive < 0.5 && mShape != 3 )
    {
        vec3 alb = unpm( c, vec3( 0.5 ) );
        float nearFloor = exp( -max( pos.y - 0.03, 0.0 ) * 10.0 );
        // Light bounced up from the floor.
        vec3 floorBounce = unpm( texture( fxTex, vec2( uv.x, 0.04 ) ), env ) * 0.25 * nearFloor;
        vec3 col = alb * ( 0.34 + 0.8 * dif ) * backside + env * alb * 0.45 + floorBounce * alb;
        // The side face is in shade.
        col = mix( col, col * 0.55, thick );
        if ( shiny )
        {
            col += vec3( 1.0 ) * pow( max( reflect( -Lk, n ).z, 0.0 ), 40.0 ) * 0.8;
        }
        c = vec4( min( col, vec3( 1.0 ) ) * c.a, c.a );
    }

    c.rgb *= 0.72 + 0.56 * fract( ph * 3.17 );

    if ( mShape == 4 )
    {
        // A swelling cloud keeps its mass.
        float grow = 1.0 + mExpand * ( 1.0 - life );
        m = m / ( grow * grow );
    }
    else if ( mShape == 5 )
    {
        m = m + 0.18 / ( 1.0 + dot( l, l ) * 10.0 );
    }

    float rb = length( lf );
    float blob = exp( -rb * rb * 1.6 ) * 0.85;
    m = mix( m, min( m, blob ) + blob * 0.35, endB ) * ( 1.0 - 0.85 * endB );

    // Depth haze; far pieces are dimmer.
    float dz = z;
    float dof = clamp( abs( dz ) * 0.35, 0.0, 0.6 );
    m *= 1.0 - dof * 0.35;
    if ( dz > 0.0 )
    {
        c.rgb *= 1.0 - clamp( dz * 0.18, 0.0, 0.45 );
    }
    m *= smoothstep( 0.0, 0.3, life ) / ( 1.0 + blurLen * 0.3 );

    if ( m <= 0.001 )
    {
        return;
    }
    bool inFront = dz < -0.05;

    if ( emissive > 0.0 )
    {
        if ( inFront )
        {
            glowF += c.rgb * m * emissive;
        }
        else
        {
            glowB += c.rgb * m * emissive;
        }
        c *= 1.0 - emissive;
    }
    c *= m;
    if ( inFront )
    {
        front = c + front * ( 1.0 - c.a );
    }
    else
    {
        back = c + back * ( 1.0 - c.a );
    }
}

// The lowest piece left in `bits`, taken out of it.
int takeLowest( inout uvec3 bits )
{
    int word = bits.x != 0u ? 0 : ( bits.y != 0u ? 1 : 2 );
    int bit = findLSB( bits[word] );
    bits[word] &= bits[word] - 1u;
    return word * 32 + bit;
}

void main()
{
    vec4 f = texture( fxTex, uv );
    P = vec2( uv.x * aspect, uv.y );
    C = vec2( aspect * 0.5, 0.5 );

    front = vec4( 0.0 );
    back = vec4( 0.0 );
    floorShadow = 0.0;
    glowF = vec3( 0.0 );
    glowB = vec3( 0.0 );
    shiny = mShape == 1 || mShape == 3 || mShape == 8;
    vec4 envS = texture( fxTex, uv + vec2( 0.05 / aspect, 0.0 ) ) + texture( fxTex, uv - vec2( 0.05 / aspect, 0.0 ) )
              + texture( fxTex, uv + vec2( 0.0, 0.05 ) ) + texture( fxTex, uv - vec2( 0.0, 0.05 ) );
    env = unpm( envS * 0.25, vec3( 0.0 ) ) * min( envS.a * 0.25 + 0.15, 1.0 );

    // Three loops over the tile's list: the floor shadows (in the bottom strip only), the
    // cheap reach test, then the whole piece only for those that may show at this pixel.
    // Where a GPU runs a block of pixels through a loop in step, both sides of every branch,
    // the whole piece then runs about as often as pieces show, not as often as the tile
    // lists them. Each is one loop over all 96 bits, not one per 32-bit word, for the same
    // reason, and tests at its end: a loop that tests first runs its body once more, masked
    // off, after the block's longest list is done.
    uvec3 listed = texelFetch( pieceListTex, ivec2( gl_FragCoord.xy - viewOrigin ) / listTile, 0 ).rgb;
    uvec3 showing = uvec3( 0u );
    // Floor shadows fall only in the bottom strip.
    uvec3 shadowing = uv.y < 0.08 ? listed : uvec3( 0u );
    if ( any( notEqual( shadowing, uvec3( 0u ) ) ) )
    {
        do
        {
            addShadow( takeLowest( shadowing ) );
        } while ( any( notEqual( shadowing, uvec3( 0u ) ) ) );
    }
    if ( any( notEqual( listed, uvec3( 0u ) ) ) )
    {
        do
        {
            int i = takeLowest( listed );
            if ( mayShow( i ) )
            {
                showing[i >> 5] |= 1u << uint( i & 31 );
            }
        } while ( any( notEqual( listed, uvec3( 0u ) ) ) );
    }
    if ( any( notEqual( showing, uvec3( 0u ) ) ) )
    {
        do
        {
            addPiece( takeLowest( showing ) );
        } while ( any( notEqual( showing, uvec3( 0u ) ) ) );
    }

    vec4 gB = vec4( glowB, clamp( max( max( glowB.r, glowB.g ), glowB.b ), 0.0, 1.0 ) );
    vec4 gF = vec4( glowF, clamp( max( max( glowF.r, glowF.g ), glowF.b ), 0.0, 1.0 ) );
    vec4 behind = back + gB * ( 1.0 - back.a );
    // A black contact shadow.
    behind = behind + vec4( 0.0, 0.0, 0.0, floorShadow ) * ( 1.0 - behind.a );
    vec4 res = f + behind * ( 1.0 - f.a );
    vec4 infront = front + gF * ( 1.0 - front.a );
    vec4 o = infront + res * ( 1.0 - infront.a );
    o.a = clamp( o.a, 0.0, 1.0 );
    fragColor = vec4( clamp( o.rgb, vec3( 0.0 ), vec3( o.a ) ), o.a );
}
