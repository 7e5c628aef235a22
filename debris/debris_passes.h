#pragma once
// The debris passes, one function each, with everything they read passed in: the
// simulation step (four stage passes), the atlas capture and the final render.
#include "debris/debris_material.h"
#include "debris/debris_targets.h"
#include "framework/render_target.h"
#include "framework/screen_quad.h"
#include "framework/shader_program.h"

namespace kiv {

struct SimulationInputs {
  GLuint picture = 0;                                 // this frame's effect output, premultiplied
  GLuint state[kDebrisStateTextures] = {0, 0, 0, 0};  // read halves of S0..S3
  GLuint physField = 0;
  GLuint maskField = 0;
  GLuint motionField = 0;  // any texture when there is no motion field
  bool useMotion = false;
  float dt = 1.0f / 60.0f;
  float amount = 0.0f;   // "Debris"
  float inertia = 1.0f;  // "Inertia"
  float seed = 1.0f;
  float aspect = 1.0f;   // picture width / height
  float collide = 1.0f;  // "Collide": scales the material's collision strength
  float ground = 1.0f;   // "Ground": the floor acts above 0.5
  const DebrisMaterial* material = nullptr;
};

// One step of every piece: four passes over the same inputs, stage s writing S<s> into
// out[s], each a 96 x 1 target.
void RunSimulationStep(ShaderProgram& program, const ScreenQuad& quad, const SimulationInputs& in,
                       RenderTarget* const out[kDebrisStateTextures]);

struct AtlasInputs {
  GLuint picture = 0;    // this frame's effect output
  GLuint prevAtlas = 0;  // the atlas read half
  GLuint s0 = 0;         // S0 and S2 of this frame's step
  GLuint s2 = 0;
  float aspect = 1.0f;
};

// Newborn pieces' tiles take their picture; the rest is copied into `out`.
void RunAtlasCapture(ShaderProgram& program, const ScreenQuad& quad, const AtlasInputs& in,
                     const RenderTarget& out);

struct RenderInputs {
  GLuint picture = 0;  // the effect's output at render size
  GLuint atlas = 0;
  GLuint state[kDebrisStateTextures] = {0, 0, 0, 0};
  float lastDt = 1.0f / 60.0f;
  float aspect = 1.0f;
  float ptime = 0.0f;  // debris clock, seconds
  const DebrisMaterial* material = nullptr;
};

// Draws the pieces and the picture into the framebuffer bound now, over the viewport set
// now.
void RunDebrisRender(ShaderProgram& program, const ScreenQuad& quad, const RenderInputs& in);

}  // namespace kiv
