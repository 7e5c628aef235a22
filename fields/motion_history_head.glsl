#version 410 core
// Reveal field at the stabilised input's size: r trail, g raw motion. The change
// pass has marked each changed texel; the main that follows counts them.
in vec2 uv;

uniform sampler2D changeTex;

float changedAt( vec2 q )
{
    return texture( changeTex, q ).r;
}
