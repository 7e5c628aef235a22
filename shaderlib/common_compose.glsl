
// Central difference of one field channel over 1.5 texels, in field units per uv; for the mask
// channels it points into the subject.
vec2 fieldGrad( vec2 p, int ch )
{
	vec2 e = fieldTexel * 1.5;
	float gx = field( p + vec2( e.x, 0.0 ) )[ ch ] - field( p - vec2( e.x, 0.0 ) )[ ch ];
	float gy = field( p + vec2( 0.0, e.y ) )[ ch ] - field( p - vec2( 0.0, e.y ) )[ ch ];
	return vec2( gx, gy ) / ( 2.0 * e );
}

vec3 grad4( float t, vec3 a, vec3 b, vec3 c, vec3 d )
{
	t = clamp( t, 0.0, 1.0 ) * 3.0;
	if( t < 1.0 ) return mix( a, b, t );
	if( t < 2.0 ) return mix( b, c, t - 1.0 );
	return mix( c, d, t - 2.0 );
}
vec3 hex( int h ) { return vec3( float( ( h >> 16 ) & 255 ), float( ( h >> 8 ) & 255 ), float( h & 255 ) ) / 255.0; }

vec4 outPM( vec3 c, float a )
{
	a = clamp( a, 0.0, 1.0 );
	return vec4( clamp( c, 0.0, 1.0 ) * a, a );
}
// Last guard before the host: rgb above alpha shows as a bright fringe, NaN or inf as garbage.
vec4 safePM( vec4 c )
{
	if( any( isnan( c ) ) || any( isinf( c ) ) ) return vec4( 0.0 );
	c = clamp( c, 0.0, 1.0 );
	return vec4( min( c.rgb, vec3( c.a ) ), c.a );
}
vec4 over( vec4 top, vec4 under ) { return top + under * ( 1.0 - top.a ); }
// ---------------------------------------------------------------- end common

// Body motion and spring lag in P space; the spring is scaled by "Inertia".
vec2 bodyVelP( vec2 p )
{
	vec2 v = bodyVel( p ) * 1.6;
	return vec2( v.x * ASPECT(), v.y );
}
vec2 inertiaP( vec2 p )
{
	vec2 d = inertiaD( p );
	return vec2( d.x * ASPECT(), d.y ) * Inertia;
}
