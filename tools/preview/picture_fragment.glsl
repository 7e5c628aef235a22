#version 410 core
// A premultiplied picture over a checkerboard or a flat colour. Shown pixel
// for pixel it is read texel by texel, so the window holds exactly what the
// plug-in wrote (composited once, here, in float).
uniform sampler2D picture;
uniform vec4 rect;
uniform int exact;       // 1: the rectangle is the picture's own size
uniform int checker;     // 1: a checkerboard, else `background`
uniform vec3 background;
in vec2 uv;
out vec4 colour;

const float kSquare = 8.0;  // pixels per checkerboard square

void main() {
  vec2 local = gl_FragCoord.xy - rect.xy;
  vec4 front = exact == 1 ? texelFetch(picture, ivec2(local), 0) : texture(picture, uv);
  vec3 under = background;
  if (checker == 1) {
    ivec2 square = ivec2(floor(local / kSquare));
    under = ((square.x + square.y) & 1) == 1 ? vec3(0.62) : vec3(0.38);
  }
  colour = vec4(front.rgb + under * (1.0 - front.a), 1.0);
}
