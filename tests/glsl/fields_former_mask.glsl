#version 410 core
// Subject coverage (r) and luminance of the premultiplied colour (a) at field
// size; g and b are filled by the two blur passes.
in vec2 uv;
out vec4 fragColor;

uniform sampler2D inputTexture;
uniform vec2 maxUV;
uniform vec2 fieldTexel;
uniform float maskMode;
uniform float lumaKey;

float luma( vec3 c )
{
    return 0.299 * c.r + 0.587 * c.g + 0.114 * c.b;
}

void addSample( vec2 p, int mode, inout float m, inout float l )
{
    vec4 c = texture( inputTexture, clamp( p, 0.0, 1.0 ) * maxUV );
    vec3 straight = c.a > 1e-4 ? c.rgb / c.a : vec3( 0.0 );
    float y = luma( straight );
    float v;
    if ( mode == 2 )
        v = 1.0;
    else if ( mode == 1 )
        v = smoothstep( lumaKey - 0.04, lumaKey + 0.04, y ) * ( c.a >= 1e-4 ? 1.0 : 0.0 );
    else
        v = c.a;
    m += v;
    l += y * c.a;
}

void main()
{
    // Four filtered taps a quarter texel off centre: a box average of the
    // input pixels under this field texel.
    vec2 o = fieldTexel * 0.25;
    int mode = int( maskMode + 0.5 );
    float m = 0.0;
    float l = 0.0;
    addSample( uv + vec2( -o.x, -o.y ), mode, m, l );
    addSample( uv + vec2( o.x, -o.y ), mode, m, l );
    addSample( uv + vec2( -o.x, o.y ), mode, m, l );
    addSample( uv + vec2( o.x, o.y ), mode, m, l );
    fragColor = vec4( m / 4.0, 0.0, 0.0, l / 4.0 );
}
