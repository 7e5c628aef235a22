
// Field samples shared by the relief lights, two field texels apart: the body slope (a height of
// 65 % wide blur and 35 % small blur), the luma relief inside the subject, and the crisp mask edge.
void fxReliefSlopes( vec2 uv, out vec4 F, out vec2 gB, out vec2 gL, out vec2 gM )
{
	vec2 e = fieldTexel * 2.0;
	F = field( uv );
	vec4 Fx1 = field( uv + vec2( e.x, 0.0 ) );
	vec4 Fx0 = field( uv - vec2( e.x, 0.0 ) );
	vec4 Fy1 = field( uv + vec2( 0.0, e.y ) );
	vec4 Fy0 = field( uv - vec2( 0.0, e.y ) );
	gB = vec2( ( 0.65 * Fx1.b + 0.35 * Fx1.g ) - ( 0.65 * Fx0.b + 0.35 * Fx0.g ),
	           ( 0.65 * Fy1.b + 0.35 * Fy1.g ) - ( 0.65 * Fy0.b + 0.35 * Fy0.g ) );
	gL = vec2( Fx1.a - Fx0.a, Fy1.a - Fy0.a ) * step( 0.2, F.r );
	gM = vec2( Fx1.r - Fx0.r, Fy1.r - Fy0.r );
}

// Volume shading of a straight colour. Normalised against a flat field, so a picture without a
// subject (full frame, no slopes) keeps its look: dif is exactly 1 there, rim and spc are 0.
vec3 vol3D( vec3 col, vec2 uv, float amt )
{
	if( amt <= 0.001 ) return col;
	vec4 F;
	vec2 gB, gL, gM;
	fxReliefSlopes( uv, F, gB, gL, gM );
	vec3 N = normalize( vec3( -( 7.0 * gB + 1.2 * gM + 1.8 * gL ), 1.0 ) );
	vec3 Ld = normalize( vec3( -0.45, 0.55, 0.7 ) );
	vec3 H = normalize( Ld + vec3( 0.0, 0.0, 1.0 ) );
	float flatD = 0.3 + Ld.z;
	float flatS = pow( H.z, 40.0 );
	float dif = ( 0.3 + clamp( dot( N, Ld ), 0.0, 1.0 ) ) / flatD;
	float rim = pow( 1.0 - clamp( N.z, 0.0, 1.0 ), 1.6 );
	float spc = max( pow( clamp( dot( N, H ), 0.0, 1.0 ), 40.0 ) - flatS, 0.0 );
	float ao = 1.0 - F.b < 0.02 ? 1.0 : 0.55 + 0.45 * smoothstep( 0.0, 0.6, F.b );
	vec3 lit = col * dif * ao + ( 0.6 * col + 0.4 ) * rim * 0.7 + spc * 0.55;
	return mix( col, lit, amt * smoothstep( 0.02, 0.25, F.r + 0.5 * F.g ) );
}
vec4 vol3DPM( vec4 pm, vec2 uv, float amt )
{
	vec3 c = pm.a > 1e-4 ? pm.rgb / pm.a : vec3( 0.0 );
	return vec4( vol3D( c, uv, amt ) * pm.a, pm.a );
}
