#pragma once
// What every stage of one frame reads: sizes, the input picture and the clocks.
#include "platform/gl.h"

namespace kiv {

struct FrameInputs {
  // Host viewport, read once at the start of the frame.
  int viewportX = 0, viewportY = 0, viewportWidth = 0, viewportHeight = 0;
  // Size of the main pass (the viewport times the render scale, at least 16 each).
  int renderWidth = 0, renderHeight = 0;
  float renderScale = 1.0f;
  // The input picture of the frame (the stabilised one once stage "stab" drew).
  GLuint inputTexture = 0;
  float maxUV[2] = {1.0f, 1.0f};
  int fieldWidth = 480, fieldHeight = 0;
  // Read halves of the analysis fields once stage "fields" ran (0 while absent); the
  // pre and state passes bind them like the main pass does.
  GLuint maskField = 0;
  GLuint motionField = 0;  // only when the effect has the motion field
  GLuint physField = 0;
  float beatClock = 0.0f;
  double hostTime = 0.0;
};

}  // namespace kiv
