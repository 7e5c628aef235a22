/*
 * Builds and releases an instance's GPU programs and records the pass requests an effect makes
 * before SetupEffect. One static table pairs each program with its texts and a use that says when
 * it is built. BuildResources walks the table in order and builds the entries BuiltAtSetUp allows;
 * kOnFirstNeed entries are built later through BuildListed, for example the copy program in
 * ChooseMainRoute. ReleaseResources frees every program and target and clears the activity and
 * failure flags.
 */
#include "framework/fx_base.h"

#include "fields/composed_texts.h"
#include "glsl/fields.h"
#include "glsl/framework.h"

FXBase::FXBase() {
  // The quick-start effect already asked for one input; the framework insists.
  SetInputCounts(1, 1);
}

FXBase::~FXBase() = default;

void FXBase::EnablePre(int width, int height) {
  preEnabled = true;
  preSize[0] = width;
  preSize[1] = height;
}

void FXBase::EnableState(float scale, int iterations) {
  stateEnabled = true;
  stateScale = scale;
  stateIterations = iterations;
}

void FXBase::EnableHistory(int frames, float scale, float interval) {
  // Clamped to 0 .. 4 because the echo ring holds four targets: 7 frames gives 4, and -1 gives 0,
  // which turns the echo pass off.
  echoFrames = frames < 0 ? 0 : (frames > 4 ? 4 : frames);
  echoScale = scale;
  echoInterval = interval;
}

const std::vector<FXBase::ProgramEntry>& FXBase::ProgramTable() {
  using namespace kiv::glsl;
  using Use = ProgramUse;
  // State and pre entries leave this empty, so ProgramVertexText gives them the effect's own
  // vertex text instead.
  const std::string_view pass = framework_pass_vert;
  // BuildResources order first; the state and pre texts come from the effect.
  static const std::vector<ProgramEntry> table = {
      {"mask", Use::kAlways, pass, fields_mask_frag, &Programs::mask},
      {"blur", Use::kAlways, pass, fields_blur_frag, &Programs::blur},
      {"motion", Use::kMotion, pass, fields_motion_frag, &Programs::motionField},
      {"state", Use::kState, {}, {}, &Programs::state},
      {"pre", Use::kPre, {}, {}, &Programs::pre},
      {"input_copy", Use::kEcho, pass, framework_input_copy_frag, &Programs::inputCopy},
      {"physics", Use::kAlways, pass, kiv::PhysicsFragmentText(), &Programs::physics},
      {"stab_input", Use::kAlways, pass, kiv::StabInputFragmentText(),
       &Programs::inputStabilisation},
      {"stab_field", Use::kAlways, pass, fields_stab_field_frag, &Programs::fieldStabilisation},
      {"inertia", Use::kInertia, pass, fields_inertia_frag, &Programs::inertia},
      {"motion_change", Use::kOnFirstNeed, pass, kiv::MotionChangeFragmentText(),
       &Programs::motionChange},
      {"motion_history", Use::kOnFirstNeed, pass, kiv::MotionHistoryFragmentText(),
       &Programs::motionHistory},
      {"copy", Use::kOnFirstNeed, pass, framework_copy_frag, &Programs::plainCopy},
      {"stab_input_scaled", Use::kOnFirstNeed, pass, kiv::StabInputScaledFragmentText(),
       &Programs::inputStabilisationScaled},
  };
  return table;
}

std::string_view FXBase::ProgramVertexText(const ProgramEntry& entry) const {
  return entry.vertex.empty() ? std::string_view(VertexText()) : entry.vertex;
}

// The state and pre texts are composed from this instance's sources on each call; every other
// entry copies the table's text.
std::string FXBase::ProgramFragmentText(const ProgramEntry& entry) const {
  switch (entry.use) {
    case ProgramUse::kState:
      return ComposeFragmentText(stateSource);
    case ProgramUse::kPre:
      return ComposeFragmentText(preSource);
    default:
      return std::string(entry.fragment);
  }
}

bool FXBase::BuiltAtSetUp(const ProgramEntry& entry) const {
  switch (entry.use) {
    case ProgramUse::kAlways:
      return true;
    case ProgramUse::kMotion:
      return motionEnabled;
    case ProgramUse::kState:
      return stateEnabled;
    case ProgramUse::kPre:
      return preEnabled;
    case ProgramUse::kEcho:
      return echoFrames > 0;
    case ProgramUse::kInertia:
      return genericInertia;
    // Never built at setup; the first frame that needs one builds it through BuildListed, and a
    // failure is remembered in a flag such as copyFailed_.
    case ProgramUse::kOnFirstNeed:
      return false;
  }
  return false;
}

// Finds the entry by its pointer-to-member with a linear search; an unlisted member returns false
// without building anything.
bool FXBase::BuildListed(kiv::ShaderProgram Programs::*program) {
  for (const ProgramEntry& entry : ProgramTable()) {
    if (entry.program == program) {
      return (programs_.*program).Build(ProgramVertexText(entry), {}, ProgramFragmentText(entry));
    }
  }
  return false;
}

ffgl::Result FXBase::BuildResources() {
  // Stops at the first failure; what was built stays until ReleaseResources.
  for (const ProgramEntry& entry : ProgramTable()) {
    // The first failed build stops the walk, so later entries stay unbuilt.
    if (BuiltAtSetUp(entry) && !BuildListed(entry.program)) return ffgl::kFailure;
  }
  return ffgl::kSuccess;
}

void FXBase::ReleaseResources() {
  // Lists all fourteen members of Programs, the lazily built ones too, so the next setup starts
  // with none of them built.
  for (kiv::ShaderProgram* program :
       {&programs_.mask, &programs_.blur, &programs_.motionField, &programs_.state, &programs_.pre,
        &programs_.inputCopy, &programs_.physics, &programs_.inputStabilisation,
        &programs_.fieldStabilisation, &programs_.inertia, &programs_.motionChange,
        &programs_.motionHistory, &programs_.plainCopy, &programs_.inputStabilisationScaled}) {
    program->Release();
  }
  fields_.Release();
  stabInput_.Release();
  revealField_.Release();
  revealChange_.Release();
  // A zero size makes the next frame's EnsureStabInput see no pair and recreate one.
  stabInputSize_ = {};
  scaledSlot_.Release();
  scaledTargetSize_ = {};
  ReleaseExtraPasses();
  ReleaseDebris();
  ReleasePerfQueries();
  // The next frame starts like the first; the bar counter, the frame step and the pair
  // indices carry on.
  stabActive_ = false;
  historyActive_ = false;
  historyFailed_ = false;
  // Cleared so that the copy program is tried again after the next setup; left set, the scaled
  // route would stay off.
  copyFailed_ = false;
  stabScaledFailed_ = false;
}
