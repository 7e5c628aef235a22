// Atlas capture: in the frame a piece is born, its 32 x 32 tile takes the square of the
// effect's picture around its birth point; every other tile is carried over.
uniform sampler2D fxTex;
uniform sampler2D prevAtlas;
uniform sampler2D s0Tex;
uniform sampler2D s2Tex;
uniform float aspect;

const vec2 TILES = vec2( 12.0, 8.0 );

void main()
{
    vec2 t = floor( uv * TILES );
    ivec2 piece = ivec2( int( t.y ) * 12 + int( t.x ), 0 );
    vec4 S2 = texelFetch( s2Tex, piece, 0 );
    if ( S2.b < 0.5 )
    {
        fragColor = texture( prevAtlas, uv );
        return;
    }
    // -1 .. 1 across the tile is -size .. size around the birth point, in picture heights.
    vec2 loc = fract( uv * TILES ) * 2.0 - 1.0;
    vec2 c = texelFetch( s0Tex, piece, 0 ).xy;
    fragColor = texture( fxTex, c + loc * S2.r * vec2( 1.0 / aspect, 1.0 ) );
}
