/*
 * Builds the table of debris fragment programs and compiles it. Each entry pairs a name and an
 * assembled fragment text with either a member of DebrisPrograms or, for the render, a shape
 * index. The table is built once on first use and shared by Build and any reader of
 * DebrisProgramTable. Build compiles every entry against the same pass vertex text and gives up at
 * the first failure.
 */
#include "debris/debris_programs.h"

#include "glsl/debris.h"
#include "glsl/framework.h"

namespace kiv {
namespace {

// Concatenates the pieces in the order given, so the prelude always comes before the code that
// uses it.
std::string Assemble(std::initializer_list<std::string_view> pieces) {
  std::string text;
  for (std::string_view piece : pieces) text.append(piece);
  return text;
}

}  // namespace

const std::vector<DebrisProgramText>& DebrisProgramTable() {
  // A function-local static, so the texts are assembled once and every later call returns the same
  // vector.
  static const std::vector<DebrisProgramText> table = [] {
    using namespace glsl;
    std::vector<DebrisProgramText> all = {
        {"debris_simulation", Assemble({debris_prelude, debris_hash, debris_simulation}),
         &DebrisPrograms::simulation},
        {"debris_atlas", Assemble({debris_prelude, debris_atlas}), &DebrisPrograms::atlas},
        {"debris_reach", Assemble({debris_prelude, debris_reach}), &DebrisPrograms::reach},
        {"debris_piece_list", std::string(debris_piece_list), &DebrisPrograms::pieceList},
    };
    for (int shape = 0; shape < kDebrisShapes; ++shape) {
      // The flake, shard and leaf share one text, and so one program in the cache.
      const int model = shape <= 2 ? 0 : shape;
      const std::string constant = "const int shapeModel = " + std::to_string(model) + ";\n";
      all.push_back({"debris_render_shape" + std::to_string(shape),
                     Assemble({debris_prelude, debris_hash, constant, debris_render}), nullptr,
                     shape});
    }
    return all;
  }();
  return table;
}

std::string_view DebrisVertexText() { return glsl::framework_pass_vert; }

bool DebrisPrograms::Build() {
  for (const DebrisProgramText& entry : DebrisProgramTable()) {
    // In resolves the entry to its named member or to render[shape].
    if (!entry.In(*this).Build(DebrisVertexText(), {}, entry.fragment)) {
      // Also drops the programs built by earlier entries, so Ready stays false after a failed
      // Build.
      Release();
      return false;
    }
  }
  return true;
}

void DebrisPrograms::Release() {
  simulation.Release();
  atlas.Release();
  reach.Release();
  pieceList.Release();
  for (ShaderProgram& program : render) program.Release();
}

}  // namespace kiv
