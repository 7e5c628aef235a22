
// Lays a premultiplied overlay onto a straight colour and alpha; dividing by the new alpha keeps
// the overlay's soft edges right over transparent areas.
void hudOver( inout vec3 col, inout float alpha, vec4 hud )
{
	float na = hud.a + alpha * ( 1.0 - hud.a );
	if( na > 1e-4 ) col = ( hud.rgb + col * alpha * ( 1.0 - hud.a ) ) / na;
	alpha = na;
}

// Brand kit: text lines (one per atlas row) and a logo. The uniforms stay zero for effects that do
// not carry it, which draws nothing.
uniform sampler2D brandTex;
uniform vec4 brandRow[ 16 ];
uniform int brandLines;
uniform sampler2D brandLogo;
uniform vec4 brandLogoInfo;
uniform vec4 brandLogoPos;

float brandW( int k ) { return ( k >= 0 && k < brandLines ) ? brandRow[ k ].w : 0.0; }
float brandInk( int k, vec2 q )
{
	if( k < 0 || k >= brandLines ) return 0.0;
	if( q.x < 0.0 || q.x > brandW( k ) || q.y < 0.0 || q.y > 1.0 ) return 0.0;
	vec4 row = brandRow[ k ];
	return texture( brandTex, vec2( q.x / max( row.w, 1e-4 ) * row.x, mix( row.z, row.y, q.y ) ) ).r;
}
float brandText( int k, vec2 P, vec2 org, float h ) { return brandInk( k, ( P - org ) / h ); }
float brandL( int k, vec2 P, vec2 org, float h ) { return brandText( k, P, org, h ); }
float brandR( int k, vec2 P, vec2 org, float h ) { return brandText( k, P, org - vec2( brandW( k ) * h, 0.0 ), h ); }
float brandC( int k, vec2 P, vec2 org, float h ) { return brandText( k, P, org - vec2( brandW( k ) * h * 0.5, 0.0 ), h ); }
float brandLB( int k, vec2 P, vec2 org, float h, float b )
{
	float v = brandL( k, P, org, h );
	if( b > 0.0 ) v = max( v, brandL( k, P - vec2( b * 0.075 * h, 0.0 ), org, h ) );
	return v;
}
float brandRB( int k, vec2 P, vec2 org, float h, float b )
{
	float v = brandR( k, P, org, h );
	if( b > 0.0 ) v = max( v, brandR( k, P + vec2( b * 0.075 * h, 0.0 ), org, h ) );
	return v;
}

bool brandHasLogo() { return brandLogoInfo.x > 0.5; }
bool brandWithText() { return brandLogoInfo.x > 0.5 && int( brandLogoInfo.z + 0.5 ) == 1; }
float brandLogoAsp() { return max( brandLogoInfo.y, 0.05 ); }
// Explicit mip level: the logo is drawn inside per-pixel branches, where implicit derivatives are
// undefined on some drivers.
vec4 brandLogoPML( vec2 q, float lod )
{
	if( !brandHasLogo() || q.x < 0.0 || q.x > 1.0 || q.y < 0.0 || q.y > 1.0 ) return vec4( 0.0 );
	return textureLod( brandLogo, vec2( q.x, 1.0 - q.y ), lod ) * brandLogoInfo.w;
}
float brandLogoLod( float h ) { return max( 0.0, log2( max( brandLogoPos.w, 1.0 ) / max( h * resolution.y, 1.0 ) ) ); }
vec4 brandLogoPM( vec2 q ) { return brandLogoPML( q, 0.0 ); }
vec4 brandLogoAt( vec2 P, vec2 org, float h )
{
	return brandLogoPML( ( P - org ) / vec2( h * brandLogoAsp(), h ), brandLogoLod( h ) );
}
float brandLogoGap( float h ) { return brandWithText() ? h * 1.25 * brandLogoPos.z * brandLogoAsp() + h * 0.35 : 0.0; }
vec4 brandLogoBeside( vec2 P, vec2 textOrg, float h )
{
	if( !brandWithText() ) return vec4( 0.0 );
	float lh = h * 1.25 * brandLogoPos.z;
	return brandLogoAt( P, vec2( textOrg.x - brandLogoGap( h ), textOrg.y + ( h - lh ) * 0.5 ) + brandLogoPos.xy * h * 3.0, lh );
}
vec4 brandLogoAfter( vec2 P, vec2 textOrg, float h, float textW )
{
	if( !brandWithText() ) return vec4( 0.0 );
	float lh = h * 1.25 * brandLogoPos.z;
	return brandLogoAt( P, vec2( textOrg.x + textW + h * 0.35, textOrg.y + ( h - lh ) * 0.5 ) + brandLogoPos.xy * h * 3.0, lh );
}

// Screen-anchored logo over the finished picture; placements 0 and 1 ("With Text") draw nothing here.
vec4 brandScreen( vec4 c, vec2 uv )
{
	int pl = int( brandLogoInfo.z + 0.5 );
	if( brandLogoInfo.x < 0.5 || pl < 2 ) return c;
	float A = ASPECT();
	float h = 0.16 * brandLogoPos.z;
	float w = h * brandLogoAsp();
	// Never wider than 92 % of the picture.
	if( w > 0.92 * A )
	{
		h = h * ( 0.92 * A / w );
		w = 0.92 * A;
	}
	float m = 0.045;
	vec2 corner;
	if( pl == 2 ) corner = vec2( m, 1.0 - m - h );
	else if( pl == 3 ) corner = vec2( A - m - w, 1.0 - m - h );
	else if( pl == 4 ) corner = vec2( m, m );
	else if( pl == 5 ) corner = vec2( A - m - w, m );
	else corner = vec2( ( A - w ) / 2.0, ( 1.0 - h ) / 2.0 );
	corner = corner + brandLogoPos.xy * vec2( A, 1.0 );
	vec4 l = brandLogoAt( toP( uv ), corner, h );
	return l + c * ( 1.0 - l.a );
}
