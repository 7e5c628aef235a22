#pragma once
// The debris programs: simulation step, atlas capture, and the render with its two
// passes that list the pieces each screen tile visits. All use the pipeline's pass vertex
// shader; their fragment texts are assembled from the GLSL pieces of this folder.
#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "framework/shader_program.h"

namespace kiv {

// The render's shape models; a material's mShape outside 0..7 draws the last one.
inline constexpr int kDebrisShapes = 9;

struct DebrisPrograms {
  ShaderProgram simulation;
  ShaderProgram atlas;
  ShaderProgram reach;
  ShaderProgram pieceList;
  // The render, one program per shape model with the model fixed in its text. A software
  // rasteriser runs both sides of every branch, so one text branching on the model at run
  // time pays for all nine models at every piece of every pixel.
  std::array<ShaderProgram, kDebrisShapes> render;

  ShaderProgram& Render(int shape) {
    return render[shape >= 0 && shape < kDebrisShapes ? shape : kDebrisShapes - 1];
  }

  bool Ready() const {
    return simulation.Ready() && atlas.Ready() && reach.Ready() && pieceList.Ready() &&
           std::all_of(render.begin(), render.end(),
                       [](const ShaderProgram& program) { return program.Ready(); });
  }
  // Builds all of them in table order; on the first failure none is kept.
  bool Build();
  void Release();
};

struct DebrisProgramText {
  std::string name;  // also the stem of the dumped file
  std::string fragment;
  ShaderProgram DebrisPrograms::*program = nullptr;  // null for the render's programs
  int shape = -1;                                    // the render's shape model
  ShaderProgram& In(DebrisPrograms& programs) const {
    return program != nullptr ? programs.*program : programs.render[shape];
  }
};

// What Build compiles, and what the shader dump writes.
const std::vector<DebrisProgramText>& DebrisProgramTable();
std::string_view DebrisVertexText();

}  // namespace kiv
