#version 410 core
// A rectangle of the window, in pixels from its lower-left corner, as a strip
// of two triangles; uv runs 0 to 1 over it.
uniform vec4 rect;      // x, y, width, height
uniform vec2 viewport;  // the window's framebuffer size
out vec2 uv;

void main() {
  vec2 corner = vec2(gl_VertexID & 1, gl_VertexID >> 1);
  uv = corner;
  vec2 pixel = rect.xy + corner * rect.zw;
  gl_Position = vec4(pixel / viewport * 2.0 - 1.0, 0.0, 1.0);
}
