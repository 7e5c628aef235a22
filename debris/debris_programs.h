#pragma once
// The debris programs: simulation step, atlas capture, and the render with its two
// passes that list the pieces each screen tile visits. All use the pipeline's pass vertex
// shader; their fragment texts are assembled from the GLSL pieces of this folder.
#include <string>
#include <string_view>
#include <vector>

#include "framework/shader_program.h"

namespace kiv {

struct DebrisPrograms {
  ShaderProgram simulation;
  ShaderProgram atlas;
  ShaderProgram reach;
  ShaderProgram pieceList;
  ShaderProgram render;

  bool Ready() const {
    return simulation.Ready() && atlas.Ready() && reach.Ready() && pieceList.Ready() &&
           render.Ready();
  }
  // Builds all of them in table order; on the first failure none is kept.
  bool Build();
  void Release();
};

struct DebrisProgramText {
  std::string_view name;  // also the stem of the dumped file
  std::string fragment;
  ShaderProgram DebrisPrograms::*program;
};

// What Build compiles, and what the shader dump writes.
const std::vector<DebrisProgramText>& DebrisProgramTable();
std::string_view DebrisVertexText();

}  // namespace kiv
