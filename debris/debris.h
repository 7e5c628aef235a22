#pragma once
// Debris: 96 pieces torn off the moving outline of the subject, each carrying the piece of
// the effect's picture it was torn from, simulated on the GPU and drawn lit over and under
// that picture. The frame pipeline prepares it before the main pass, renders the main pass
// into its picture target, and then runs it to write the frame's output.
#include "debris/debris_clock.h"
#include "debris/debris_programs.h"
#include "debris/debris_targets.h"
#include "debris/piece_lists.h"
#include "framework/screen_quad.h"
#include "framework/size.h"
#include "framework/target_pool.h"

namespace kiv {

// What one debris frame takes from the pipeline.
struct DebrisFrame {
  // Read halves of this frame's analysis fields.
  GLuint maskField = 0;
  GLuint motionField = 0;  // 0 when the effect has no motion field
  GLuint physField = 0;
  float dt = 1.0f / 60.0f;  // the frame step
  // Parameters: "Debris", "Inertia", "Collide", "Ground", "Material", and the effect's
  // material for "Auto".
  float amount = 0.0f;
  float inertia = 1.0f;
  float collide = 1.0f;
  float ground = 1.0f;
  float material = 0.0f;
  int autoMaterial = 0;
  // The host viewport, where the render pass draws.
  int viewport[4] = {0, 0, 0, 0};
};

class Debris {
 public:
  Debris() = default;
  ~Debris() = default;  // GL objects are freed by Release() with the context current
  Debris(const Debris&) = delete;
  Debris& operator=(const Debris&) = delete;

  // Makes sure the programs, the picture target of width x height and the state exist.
  // False: this frame renders without debris. A failed program build is not retried
  // before Release().
  bool Prepare(int width, int height);
  // The picture the main pass draws into after a successful Prepare.
  RenderTarget* Picture() const { return picture_.Target(); }
  // Steps the pieces, captures the newborn ones' pictures and draws the frame into the
  // framebuffer bound now.
  void Run(const DebrisFrame& frame, const ScreenQuad& quad);
  // GL teardown: programs and targets go; the clock and the ping-pong index stay.
  void Release();

  // Views for tests and diagnostics.
  const DebrisTargets& Targets() const { return targets_; }
  const DebrisClock& Clock() const { return clock_; }
  const PoolSlot& PictureSlot() const { return picture_; }
  Size PreparedSize() const { return prepared_; }
  bool BuildFailed() const { return buildFailed_; }
  bool ProgramsReady() const { return programs_.Ready(); }

 private:
  DebrisPrograms programs_;
  DebrisTargets targets_;
  PieceLists lists_;
  PoolSlot picture_;
  DebrisClock clock_;
  Size prepared_;
  bool buildFailed_ = false;
};

}  // namespace kiv
