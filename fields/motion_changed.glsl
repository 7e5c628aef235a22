#version 410 core
// Whether the stabilised picture changed at a point between the previous frame and
// this one. The change pass writes it once per texel; the motion history counts it
// around each texel.
in vec2 uv;

uniform sampler2D curTex;
uniform sampler2D prevTex;
uniform float thr;

// Taken on the colour as stored (premultiplied).
float luma( vec3 c )
{
    return 0.299 * c.r + 0.587 * c.g + 0.114 * c.b;
}

float changedAt( vec2 q )
{
    vec4 c = texture( curTex, q );
    vec4 d = texture( prevTex, q );
    float diff = max( abs( luma( c.rgb ) - luma( d.rgb ) ), abs( c.a - d.a ) * 0.8 );
    return diff >= thr ? 1.0 : 0.0;
}
