#version 410 core
// Which pieces can change a pixel of each tile of the output: one texel per tile of
// listTile x listTile pixels, bit i of (r, g, b) set for piece i. A piece is listed where
// its reach disc and its visible disc meet the tile, and, in tiles that reach into the
// floor strip, where its floor shadow is not exactly 0. Leaving a piece out must never
// change a pixel, so every bound below errs towards listing.
in vec2 uv;
out uvec4 pieceList;

uniform sampler2D reachTex;
uniform vec2 viewSize;  // the render pass's viewport, pixels
uniform int listTile;
uniform float aspect;

// exp(-x) is below half the smallest subnormal float for x > 150 ln 2 = 103.97, so it
// rounds to exactly 0 there. A shadow counts as 0 only where its exponent is above
// twice that.
const float SHADOW_ZERO = 208.0;

void main()
{
    // Render pixel (x, y) of the viewport samples at uv = ((x, y) + 0.5) / viewSize. The
    // tile's rectangle runs from its first pixel's left edge to its last pixel's right
    // edge: half a pixel more than its pixel centres on every side, far more than the
    // rasteriser's interpolation of uv can err.
    vec2 first = floor( gl_FragCoord.xy ) * float( listTile );
    vec2 lo = first / viewSize;
    vec2 hi = min( first + float( listTile ), viewSize ) / viewSize;
    vec2 Plo = vec2( lo.x * aspect, lo.y );
    vec2 Phi = vec2( hi.x * aspect, hi.y );
    // The render draws floor shadows at uv.y < 0.08.
    bool floorStrip = lo.y < 0.08;

    uvec4 list = uvec4( 0u );
    for ( int i = 0; i < 96; ++i )
    {
        vec4 b = texelFetch( reachTex, ivec2( i, 0 ), 0 );
        vec2 cp = b.xy;
        float ext = b.z;
        float visible = texelFetch( reachTex, ivec2( i, 1 ), 0 ).x;
        // The render computes cp and ext from the same state with the same formulas, but
        // its compiler may round or fuse them differently: every value in the chain is at
        // most (1 + |cp| + |ext|) in size, and the fewer than 40 roundings from the state to
        // |P - cp| and ext move them by under 40 x 2^-24 of that. The slack is over 400
        // times more, and still under a tenth of a pixel of a 1080-line picture.
        float slack = 1e-4 * ( 1.0 + abs( cp.x ) + abs( cp.y ) + abs( ext ) );
        // Nearest point of the tile to the piece's centre.
        vec2 gap = max( max( Plo - cp, cp - Phi ), vec2( 0.0 ) );
        // Written as "not out of reach" so that a value that is not a number lists the
        // piece, as the render's own test then lets it through. Beyond its visible radius a
        // piece in reach draws nothing either.
        bool listed = !( length( gap ) > ext + slack ) && !( length( gap ) > visible + slack );
        if ( !listed && floorStrip && !( b.w < 0.0 ) )
        {
            // Shadow exponent |sp|^2 / spread with sp = (P.x - cp.x, (P.y - 0.03) x 5),
            // at its smallest over the tile.
            float gx = max( gap.x - slack, 0.0 );
            float gy = max( max( lo.y - 0.03, 0.03 - hi.y ) * 5.0 - slack, 0.0 );
            listed = !( gx * gx + gy * gy > SHADOW_ZERO * b.w );
        }
        if ( listed )
        {
            list[i >> 5] |= 1u << uint( i & 31 );
        }
    }
    pieceList = list;
}
