// One step of the debris simulation for the piece of this fragment (x = piece index).
// Run four times per frame on the same inputs; `stage` says which of the four state
// textures this pass writes.
uniform sampler2D fxTex;
uniform sampler2D s0Tex;
uniform sampler2D s1Tex;
uniform sampler2D s2Tex;
uniform sampler2D physTex;
uniform sampler2D fieldTex;
uniform sampler2D motionTex;
uniform sampler2D s3Tex;
uniform float useMotion;
uniform float dt;
uniform float amount;
uniform float inertia;
uniform float seed;
uniform float stage;
uniform float aspect;
uniform float mCollide;
uniform float mFloor;
uniform float mG;
uniform float mTau;
uniform float mInherit;
uniform float mPop;
uniform float mSpin;
uniform float mLife;
uniform float mSizeMin;
uniform float mSizeMax;
uniform float mSpawn;
uniform float mDrip;
uniform float mTurb;
uniform float mSizeBy;
uniform float mRest;
uniform float mFric;

const float GRAD_STEP = 0.004;
const float PI_FLAT = 3.14159;

// Gradient of the mask's large blur: it rises into the subject, so its opposite is the
// outward normal of the outline.
vec2 outlineGradient( vec2 p )
{
    return vec2( texture( fieldTex, p + vec2( GRAD_STEP, 0.0 ) ).b - texture( fieldTex, p - vec2( GRAD_STEP, 0.0 ) ).b,
                 texture( fieldTex, p + vec2( 0.0, GRAD_STEP ) ).b - texture( fieldTex, p - vec2( 0.0, GRAD_STEP ) ).b );
}

void main()
{
    int i = int( gl_FragCoord.x );
    float fi = float( i );
    ivec2 texel = ivec2( i, 0 );
    vec4 S0 = texelFetch( s0Tex, texel, 0 );
    vec4 S1 = texelFetch( s1Tex, texel, 0 );
    vec4 S2 = texelFetch( s2Tex, texel, 0 );
    vec4 S3 = texelFetch( s3Tex, texel, 0 );

    vec2 pos = S0.xy;
    vec2 vel = S0.zw;
    float life = S1.x;
    float grav = S1.y;
    float ang = S1.z;
    float spin = S1.w;
    float size = S2.x;
    float sd = S2.y;
    float spawned = 0.0;
    // A texel never written since the clear holds 0: it counts as an unscaled lifetime.
    float lifeS = S2.w > 0.1 ? S2.w : 1.0;
    float z = S3.x;
    float vz = S3.y;
    float tilt = S3.z;
    float tspd = S3.w;

    if ( life > 0.0 )
    {
        // Linear drag under gravity, solved exactly over dt; bigger pieces have a longer
        // time constant and so a higher terminal speed.
        float sizeMid = ( mSizeMin + mSizeMax ) * 0.5;
        float tau = mTau * clamp( size / max( sizeMid, 1e-4 ), 0.35, 2.8 );
        float k = exp( -dt / tau );
        vec2 g = vec2( 0.0, -grav * tau );
        vec2 vprev = vel;
        vel = g + ( vprev - g ) * k;

        precise vec2 turbA = vec2( fi, seed );
        precise vec2 turbB = vec2( seed, fi + 5.0 );
        vel += vec2( h21( turbA ) - 0.5, h21( turbB ) - 0.5 ) * mTurb * vec2( 1.0 / aspect, 1.0 ) * sqrt( dt ) * 4.0;

        // The turbulence moves the piece from the next frame on.
        pos += g * dt + ( vprev - g ) * tau * ( 1.0 - k );

        // The body, for pieces near the subject's depth once they got clear of it.
        float age = ( 1.0 - life ) * mLife;
        if ( mCollide > 0.0 && age > 0.08 && abs( z ) < 0.28 )
        {
            vec4 F = texture( fieldTex, pos );
            if ( F.r > 0.5 )
            {
                vec2 gn = outlineGradient( pos );
                vec2 gP = vec2( gn.x / aspect, gn.y );
                float L = length( gP );
                if ( L > 1e-6 )
                {
                    // In true proportions, relative to the moving surface.
                    vec2 n = -gP / L;
                    vec2 vP = vec2( vel.x * aspect, vel.y );
                    vec2 bP = texture( physTex, pos ).rg * 1.6;
                    bP.x *= aspect;
                    vec2 vr = vP - bP;
                    float vn = dot( vr, n );
                    if ( vn < 0.0 )
                    {
                        vec2 vt = vr - vn * n;
                        float r = mRest * mCollide;
                        float fr = mFric * mCollide;
                        vr = -r * vn * n + vt * ( 1.0 - fr );
                        // Grazing hits make it tumble.
                        spin += ( vt.x * n.y - vt.y * n.x ) * 40.0 * fr;
                        tspd += abs( vn ) * 6.0 * fr;
                        vel = vec2( ( bP + vr ).x / aspect, ( bP + vr ).y );
                    }
                    float pen = max( ( F.g - 0.5 ) * 0.03, 0.0 ) + 0.004;
                    pos += vec2( n.x / aspect, n.y ) * pen * mCollide;
                }
            }
        }

        // The floor: only falling pieces land; restitution and friction act without the
        // collision strength.
        if ( mFloor > 0.5 && mCollide > 0.0 && grav > 0.05 )
        {
            float fy = 0.03 + size * 0.5;
            if ( pos.y < fy )
            {
                pos.y = fy;
                if ( vel.y < 0.0 )
                {
                    vel.y = -vel.y * mRest;
                    if ( vel.y < 0.06 )
                    {
                        vel.y = 0.0;
                    }
                    vel.x *= 1.0 - mFric * 0.7;
                    spin *= 0.4;
                    tspd *= 0.3;
                }
                vel.x *= exp( -dt * 6.0 * mFric );
                // It lies down flat.
                float lying = floor( tilt / PI_FLAT + 0.5 ) * PI_FLAT;
                tilt += ( lying - tilt ) * 0.25;
            }
        }

        // Side walls; there is no ceiling.
        if ( mCollide > 0.0 )
        {
            if ( pos.x < 0.0 && vel.x < 0.0 )
            {
                pos.x = 0.0;
                vel.x = -vel.x * mRest;
            }
            if ( pos.x > 1.0 && vel.x > 0.0 )
            {
                pos.x = 1.0;
                vel.x = -vel.x * mRest;
            }
        }

        vz *= k;
        z = clamp( z + vz * dt, -1.1, 3.0 );

        ang += spin * dt;
        spin *= exp( -dt / 1.5 );
        tilt += tspd * dt;
        tspd *= exp( -dt / 2.0 );

        life -= dt / ( mLife * lifeS );

        if ( pos.x < -0.2 || pos.x > 1.2 || pos.y < -0.2 || pos.y > 1.35 )
        {
            life = 0.0;
        }
    }
    else
    {
        precise vec2 chanceAt = vec2( fi, seed );
        if ( h21( chanceAt ) < min( amount * 0.6 * mSpawn, 0.95 ) )
        {
            for ( int k = 0; k < 24; ++k )
            {
                float fk = float( k );
                precise vec2 cxAt = vec2( fi * 1.37 + fk, seed * 1.1 );
                precise vec2 cyAt = vec2( fk * 2.11 + fi, seed * 1.7 + 3.0 );
                vec2 c = vec2( h21( cxAt ), h21( cyAt ) );

                vec2 bv = texture( physTex, c ).rg * 1.6;
                float spd = length( vec2( bv.x * aspect, bv.y ) );
                float edge = 1.0 - abs( texture( fieldTex, c ).b - 0.5 ) * 2.0;
                float mot = useMotion > 0.5 ? texture( motionTex, c ).r : 1.0;
                // Only on the outline, where there was recent motion, on an opaque part of
                // the effect's picture.
                if ( edge < 0.35 || mot < 0.3 || texture( fxTex, c ).a < 0.6 )
                {
                    continue;
                }
                vec2 gn = outlineGradient( c );
                float gLen = length( gn );
                vec2 nout = gLen > 1e-5 ? -gn / gLen : vec2( 0.0 );
                // A still point on an underside, from which liquid drips.
                bool drip = mDrip > 0.0 && nout.y < -0.55 && spd < 0.15;
                if ( spd < 0.15 && !drip )
                {
                    continue;
                }
                precise vec2 dripAt = vec2( fi + 3.0, seed * 2.3 );
                if ( drip && h21( dripAt ) > 0.25 )
                {
                    continue;
                }

                precise vec2 hxAt = vec2( fi, seed + 7.0 );
                precise vec2 hyAt = vec2( fi + 9.0, seed );
                precise vec2 hzAt = vec2( seed, fi * 3.0 );
                precise vec2 hwAt = vec2( seed * 0.7, fi + 11.0 );
                vec4 hh = vec4( h21( hxAt ), h21( hyAt ), h21( hzAt ), h21( hwAt ) );
                // A gentle move gives 0, a violent one 1.
                float strong = smoothstep( 0.15, 1.2, spd );

                pos = c;
                z = 0.0;
                life = 1.0;
                ang = 0.0;
                tilt = 0.0;
                spawned = 1.0;
                if ( drip )
                {
                    vel = vec2( 0.0, -0.05 );
                    vz = 0.0;
                }
                else
                {
                    vel = bv * mInherit * inertia
                        + nout * mPop * ( 0.6 + 0.8 * hh.z ) * ( 0.5 + strong ) * vec2( 1.0 / aspect, 1.0 ) * inertia
                        + ( hh.xy - 0.5 ) * vec2( 0.14 / aspect, 0.14 ) * ( 0.5 + strong );
                    // Some pieces fly at the camera, some away.
                    vz = ( hh.w - 0.5 ) * 2.0 * ( mPop * 1.8 + 0.15 ) * ( 0.4 + strong ) * inertia;
                }
                grav = mG >= 0.0 && mG < 0.5 ? 0.02 + 0.12 * hh.x : mG * ( 0.8 + 0.4 * hh.x );
                spin = ( hh.y - 0.5 ) * 2.0 * mSpin * ( 0.5 + strong );
                tspd = ( hh.z - 0.5 ) * 2.0 * ( mSpin * 1.2 + 0.4 ) * ( 0.4 + strong );

                // A wide log-normal spread: many small bits, a few big chunks.
                float sMid = ( mSizeMin + mSizeMax ) * 0.5;
                float target = mSizeBy >= 0.0 ? mSizeMax : mSizeMin;
                size = mix( sMid, target, strong * abs( mSizeBy ) ) * ( 0.65 + 0.7 * hh.z );
                size *= exp( ( hh.w - 0.5 ) * 1.9 );
                size = clamp( size, 0.4 * mSizeMin, 2.0 * mSizeMax );

                // Light pieces are flung harder, heavy ones lag.
                float massK = clamp( size / max( sMid, 1e-4 ), 0.4, 2.5 );
                if ( !drip )
                {
                    vec2 M = bv * mInherit * inertia;
                    vel = ( vel - M ) / sqrt( massK ) + M * ( 0.7 + 0.6 * fract( hh.y * 5.3 ) );
                }
                lifeS = 0.6 + 0.8 * fract( hh.x * 7.31 + hh.w );
                sd = hh.x * 97.0;
                break;
            }
        }
    }

    if ( stage < 0.5 )
    {
        fragColor = vec4( pos, vel );
    }
    else if ( stage < 1.5 )
    {
        fragColor = vec4( max( life, 0.0 ), grav, ang, spin );
    }
    else if ( stage < 2.5 )
    {
        fragColor = vec4( size, sd, spawned, lifeS );
    }
    else
    {
        fragColor = vec4( z, vz, tilt, tspd );
    }
}
