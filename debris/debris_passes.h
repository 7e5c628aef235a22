#pragma once
// The debris passes, one function each, with everything they read passed in: the
// simulation step (four stage passes), the atlas capture and the final render with the
// piece lists it visits.
#include "debris/debris_material.h"
#include "debris/debris_programs.h"
#include "debris/debris_targets.h"
#include "debris/piece_lists.h"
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
  GLuint pieceList = 0;  // the tiles' piece lists; 0 draws no piece
  GLuint reach = 0;      // the lists' per-piece bounds
};

// Where each piece can reach and show on screen, into the 96 x 2 `out`.
void RunPieceReach(ShaderProgram& program, const ScreenQuad& quad, const RenderInputs& in,
                   const RenderTarget& out);

// The pieces each tile of a width x height output must visit, from the reach texture, into
// `out` (one texel per tile).
void RunPieceList(ShaderProgram& program, const ScreenQuad& quad, GLuint reach, float aspect,
                  int width, int height, const RenderTarget& out);

// Draws the pieces and the picture into the framebuffer bound now, over the viewport set
// now, each pixel visiting the pieces its tile lists.
void RunDebrisRender(ShaderProgram& program, const ScreenQuad& quad, const RenderInputs& in);

// The whole render: reach, piece lists for the viewport set now, and the pixels, into the
// framebuffer bound now. Without lists (they could not be made) the picture is drawn
// alone.
void DrawDebris(DebrisPrograms& programs, const ScreenQuad& quad, RenderInputs in,
                PieceLists& lists);

}  // namespace kiv
