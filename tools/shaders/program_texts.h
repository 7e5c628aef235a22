#pragma once
// Every program text an effect instance hands to GL, gathered without a GL context: the main
// program, then each program of FXBase's table. Shared by the shader dump and the GL test that
// compiles the same texts.
#include <string>
#include <vector>

#include "debris/debris_programs.h"
#include "framework/fx_base.h"
#include "glsl/framework.h"

namespace kiv::tools {

struct ProgramTexts {
  std::string name;        // the fragment file is name + ".frag"
  std::string vertexName;  // the vertex file is vertexName + ".vert"; programs share it
  std::string vertex;
  std::string fragment;
};

// The main program, the pre and state programs when the instance has them, every fixed
// framework program whatever this instance's flags (their texts do not depend on them), and the
// debris programs.
inline std::vector<ProgramTexts> ListProgramTexts(const FXBase& effect) {
  const std::string effectVertex = effect.VertexText();
  const std::string passVertex(kiv::glsl::framework_pass_vert);
  auto vertexName = [&](const std::string& vertex, const std::string& program) {
    if (vertex == effectVertex) return std::string("main");
    if (vertex == passVertex) return std::string("pass");
    return program;
  };

  std::vector<ProgramTexts> list;
  list.push_back({"main", "main", effectVertex, effect.ComposeFragmentText(effect.MainText())});
  for (const FXBase::ProgramEntry& entry : FXBase::ProgramTable()) {
    const bool fromEffect =
        entry.use == FXBase::ProgramUse::kState || entry.use == FXBase::ProgramUse::kPre;
    if (fromEffect && !effect.BuiltAtSetUp(entry)) continue;
    const std::string name(entry.name);
    std::string vertex(effect.ProgramVertexText(entry));
    std::string vName = vertexName(vertex, name);
    list.push_back({name, std::move(vName), std::move(vertex), effect.ProgramFragmentText(entry)});
  }
  for (const kiv::DebrisProgramText& entry : kiv::DebrisProgramTable()) {
    const std::string name(entry.name);
    std::string vertex(kiv::DebrisVertexText());
    std::string vName = vertexName(vertex, name);
    list.push_back({name, std::move(vName), std::move(vertex), entry.fragment});
  }
  return list;
}

}  // namespace kiv::tools
