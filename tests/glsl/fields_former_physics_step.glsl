#version 410 core
// Body velocity by regularised Lucas-Kanade flow on the soft mask, and a damped
// spring driven by the body's acceleration. One step gives both results of the
// texel: physVTex (spring velocity, tracked signal) and physField (body velocity,
// spring displacement). The program's main follows this text.
in vec2 uv;

uniform sampler2D fieldTex;
uniform sampler2D physTex;
uniform sampler2D physVTex;
uniform vec2 fieldTexel;
uniform float dt;
uniform float warm;
uniform float inertia;

// Mostly the soft mask; a quarter luminance lets texture inside the body help
// the tracking.
float sig( vec2 p )
{
    vec4 f = texture( fieldTex, p );
    return 0.75 * f.g + 0.25 * f.a;
}

void physicsStep( out vec4 physVTexel, out vec4 physFieldTexel )
{
    vec2 e = fieldTexel;
    vec4 F = texture( fieldTex, uv );
    vec4 Pp = texture( physTex, uv );
    vec4 Vp = texture( physVTex, uv );

    float Sxx = 0.0;
    float Sxy = 0.0;
    float Syy = 0.0;
    float Sxt = 0.0;
    float Syt = 0.0;
    for ( int j = -2; j <= 2; ++j )
    {
        for ( int i = -2; i <= 2; ++i )
        {
            vec2 q = uv + vec2( float( i ), float( j ) ) * e * 1.5;
            vec2 g = vec2( ( sig( q + vec2( e.x, 0.0 ) ) - sig( q - vec2( e.x, 0.0 ) ) ) / ( 2.0 * e.x ),
                           ( sig( q + vec2( 0.0, e.y ) ) - sig( q - vec2( 0.0, e.y ) ) ) / ( 2.0 * e.y ) );
            // Last frame's signal is the one carried in physVTex.
            vec4 pv = texture( physVTex, q );
            float t = ( sig( q ) - ( 0.75 * pv.b + 0.25 * pv.a ) ) / dt;
            float w = exp( -float( i * i + j * j ) * 0.25 );
            Sxx += g.x * g.x * w;
            Sxy += g.x * g.y * w;
            Syy += g.y * g.y * w;
            Sxt += g.x * t * w;
            Syt += g.y * t * w;
        }
    }

    // Tikhonov-regularised 2x2 solve.
    float tr = Sxx + Syy;
    float lambda = 0.02 * tr + 0.001;
    float det = ( Sxx + lambda ) * ( Syy + lambda ) - Sxy * Sxy;
    vec2 vn = -vec2( ( Syy + lambda ) * Sxt - Sxy * Syt, ( Sxx + lambda ) * Syt - Sxy * Sxt ) / max( det, 1e-6 );
    vn = clamp( vn, -4.0, 4.0 );
    // Small velocities from keying or sensor noise are not motion.
    vn *= smoothstep( 0.03, 0.09, length( vn ) );
    // Trust the flow only where the mask has structure to track.
    float trust = smoothstep( 20.0, 200.0, tr ) * warm;

    // Neighbours' velocity, weighted towards those inside the body, so limbs
    // move as a whole.
    vec2 nbr = vec2( 0.0 );
    float nbrWeight = 0.0;
    for ( int n = 0; n < 8; ++n )
    {
        float a = 6.2831853 * float( n ) / 8.0;
        vec2 q = uv + vec2( cos( a ), sin( a ) ) * e * 2.5;
        float wm = 0.3 + texture( fieldTex, q ).g;
        nbr += wm * texture( physTex, q ).rg;
        nbrWeight += wm;
    }
    nbr /= nbrWeight;

    // Velocity decays at 1.5 per second inside the body, 4 per second outside.
    float inside = smoothstep( 0.3, 0.7, F.g );
    float keep = exp( -dt * mix( 4.0, 1.5, inside ) );
    vec2 vel = mix( mix( nbr, Pp.rg, 0.35 ) * keep, vn, trust * 0.6 ) * warm;

    vec2 acc = clamp( ( vel - Pp.rg ) / dt, -6.0, 6.0 );

    // About 1.6 Hz with damping ratio 0.35, so the layer overshoots; one
    // semi-implicit Euler step.
    float k = 101.0;
    float c = 2.0 * 0.35 * sqrt( k );
    vec2 sv = Vp.rg + ( -k * Pp.ba - c * Vp.rg - acc * 3.0 * inertia ) * dt;
    vec2 D = clamp( Pp.ba + sv * dt, -0.08, 0.08 );

    physVTexel = vec4( sv * warm, F.g, F.a );
    physFieldTexel = vec4( vel, D * warm );
}
