// Hash of a 2-vector to [0, 1). Every random choice of the debris is one of these; its
// arithmetic is kept free of fused or reordered operations so that it gives the same
// value on every GPU, and in every pass of one frame.
float h21( vec2 p )
{
    precise vec2 q = fract( p * vec2( 123.34, 456.21 ) );
    precise float d = dot( q, q + 45.32 );
    q += d;
    precise float h = fract( q.x * q.y );
    return h;
}

