// ---------------------------------------------------------------- Kiv Sorvaneth: torn paper strips
// Up to ten horizontal strips with ragged, fibrous edges that slide sideways and flicker.
// The pre-pass writes the 20 strip edges as 4096 samples each; the main pass only reads them.

// Opens main(): the effect's coordinate, its P-space position, one pixel in P units and the
// input at uv with its luma (the last three are part of the family's preamble, unused here).
#define SETUP vec2 uv = i_uv / maxUV; vec2 P = toP( uv ); float px = PX(); vec3 src = S( uv ); float srcLuma = luma( src );

vec3 S( vec2 p )
{
	return srcRGB( p );
}

// Common ending of the family's effects: relief, blend with the input by "Mix", premultiply.
vec4 finish( vec3 col, float alpha, vec2 uv )
{
	vec4 o = srcPM( uv );
	vec3 orig = o.a > 1e-4 ? o.rgb / o.a : vec3( 0.0 );
	vec3 c = mix( orig, clamp( vol3D( clamp( col, 0.0, 1.0 ), uv, Volume_3D ), 0.0, 1.0 ), Mix );
	float aa = mix( o.a, clamp( alpha, 0.0, 1.0 ), Mix );
	return safePM( vec4( c * aa, aa ) );
}

// Height of edge i (2k lower, 2k + 1 upper edge of strip k) out of n, at x in 0..1: a random
// place inside its own slot of 0.1..0.9 plus a ragged fBm wobble of at most 0.0175 * Tear.
float bnd( float i, float n, float x )
{
	return ( i + 0.15 + 0.7 * hash11( 3.7 * i ) ) / n * 0.8 + 0.1
		+ ( fbm2( vec2( 30.0 * x, 7.0 * i ) ) - 0.5 ) * 0.035 * Tear;
}

// Edge row b of the pre-pass table at x in uv. texelFetch keeps the lookup exact: the table is
// 4096 samples, so x0 stops at 4094 to leave room for its right neighbour.
float bndT( int b, float x )
{
	float f = clamp( x, 0.0, 1.0 ) * 4095.0;
	float x0 = min( floor( f ), 4094.0 );
	int c = int( x0 );
	float t0 = texelFetch( preTex, ivec2( c, b ), 0 ).r;
	float t1 = texelFetch( preTex, ivec2( c + 1, b ), 0 ).r;
	return mix( t0, t1, f - x0 );
}

// One texel per (sample, edge) of the 4096 x 20 table, the same value in every channel.
vec4 fxPre( vec2 uv )
{
	float n = floor( Strips + 0.5 );
	return vec4( bnd( floor( uv.y * 20.0 ), 2.0 * n, floor( uv.x * 4096.0 ) / 4095.0 ) );
}

void main()
{
	SETUP
	float n = floor( Strips + 0.5 );

	// Strips may overlap (the upper edge reaches 0.06 higher); the highest index wins.
	int si = -1;
	float y0 = 0.0;
	float y1 = 0.0;
	for ( int i = 0; i < 10; i++ )
	{
		if ( float( i ) >= n )
			break;
		float a0 = bndT( 2 * i, uv.x );
		float a1 = bndT( 2 * i + 1, uv.x ) + 0.06;
		if ( a0 < uv.y && uv.y < a1 )
		{
			si = i;
			y0 = a0;
			y1 = a1;
		}
	}

	vec3 col = vec3( 0.0 );
	float al = 0.0;
	if ( si >= 0 )
	{
		float fs = float( si );
		// A new draw every 2 / Speed seconds; "less or equal" keeps strip 0 at Show 0 (hash 0).
		float vis = hash11( 5.1 * fs + floor( time * Speed * 0.5 ) ) <= Show ? 1.0 : 0.0;
		float ox = sin( time * Speed + 2.3 * fs ) * Slide * 0.25 * ( hash11( fs ) - 0.5 ) * 2.0;
		float xl = uv.x - ox;
		if ( vis > 0.5 && xl > 0.02 && xl < 0.98 )
		{
			vec3 c = S( vec2( xl, uv.y ) );
			col = mix( c, vec3( luma( c ) ), Mono );

			// Torn rim, in pixels from the nearest strip border, ragged along the edge.
			float ed = min( uv.y - y0, y1 - uv.y ) * resolution.y;
			float edx = min( xl - 0.02, 0.98 - xl ) * resolution.x;
			float torn = 1.0 - smoothstep( 2.0 + 5.0 * Tear * fbm2( vec2( 80.0 * uv.x, fs ) ), 4.0 + 6.0 * Tear, min( ed, edx ) );
			col = mix( col, vec3( 0.93, 0.93, 0.93 ) * ( 0.9 + 0.1 * fbm2( 200.0 * P ) ), torn );

			// The rim is opaque only where the soft subject mask is, at the unslid pixel.
			al = max( max( srcPM( vec2( xl, uv.y ) ).a, torn * smoothstep( 0.4, 0.7, field( uv ).g ) ), Background );
		}
	}

	fragColor = finish( col, al, uv );
}
