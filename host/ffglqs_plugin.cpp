/*
 * Builds the quick-start plug-in layer. AddRange and AddOption give each parameter object a host
 * record at the same index, and the host's number calls go straight to those objects. GlSetUp
 * composes the main fragment text from the header, one float uniform per parameter and the
 * effect's main text, then builds the program, the quad and the subclass resources; any failure
 * tears all of them down. Each HostFrame steps the clock, binds the main program, uploads the
 * standard and parameter uniforms, then hands over to RenderFrame, which Effect overrides to draw
 * its one input. A parameter added after GlSetUp gets no declaration in the built program.
 */
#include "host/ffglqs_plugin.h"

#include "host/parameter_text.h"
#include "host/shader_texts.h"
#include "platform/clock.h"

namespace ffglqs {

// The clock starts at the wall-clock time of construction, so without the host clock `time` counts
// seconds since this instance was made.
Plugin::Plugin() : fragmentHeader_(kFragmentHeader), clock_(kiv::platform::WallClockNanoseconds()) {}

void Plugin::AddRange(std::shared_ptr<ParamRange> param) {
  ffgl::ParamRecord record;
  // The index is taken before the push, so the first parameter gets 0 and the second 1, and record
  // i matches params_[i] as long as every parameter is added through AddRange or AddOption.
  record.index = static_cast<std::uint32_t>(params_.size());
  record.name = param->GetName();
  record.type = ffgl::kTypeStandard;
  record.minimum = param->GetRange().min;
  record.maximum = param->GetRange().max;
  record.defaultValue = param->GetValue();
  // A standard parameter still carries one element with an empty label; the element-count code
  // answers 1 for every non-option type anyway.
  record.elements.push_back({"", 0.0f});
  AppendRecord(std::move(record));
  params_.push_back(std::move(param));
}

void Plugin::AddOption(std::shared_ptr<ParamOption> param) {
  ffgl::ParamRecord record;
  record.index = static_cast<std::uint32_t>(params_.size());
  record.name = param->GetName();
  record.type = ffgl::kTypeOption;
  record.minimum = 0.0f;
  record.maximum = 1.0f;
  record.defaultValue = param->GetValue();
  const auto& labels = param->GetLabels();
  for (std::size_t i = 0; i < labels.size(); ++i) {
    // Element values are label positions as floats: labels "a", "b", "c" give 0, 1 and 2.
    record.elements.push_back({labels[i], static_cast<float>(i)});
  }
  AppendRecord(std::move(record));
  params_.push_back(std::move(param));
}

void Plugin::SetDisplayName(std::uint32_t index, const std::string& text, bool notifyHost) {
  ffgl::ParamRecord* record = Record(index);
  if (record == nullptr) return;
  // The event flag is raised only when the host is to be told and the text really changes; setting
  // the same text again leaves any earlier flag as it is, and PollEvents clears flags once
  // reported.
  if (notifyHost && record->displayName != text) record->eventFlags |= ffgl::kEventDisplayName;
  record->displayName = text;
}

// Linear search in insertion order, so with duplicate names the first added wins; nullptr when
// none matches.
std::shared_ptr<Param> Plugin::ParameterByName(std::string_view name) const {
  for (const auto& param : params_) {
    if (param->GetName() == name) return param;
  }
  return nullptr;
}

std::string Plugin::ComposeFragmentText(std::string_view text) const {
  std::string composed = fragmentHeader_;
  // Declarations go between header and body in insertion order, each as a float whatever its kind:
  // parameters "speed" and "mode" add "uniform float speed;\n" then "uniform float mode;\n".
  for (const auto& param : params_) {
    composed.append("uniform float ").append(param->GetName()).append(";\n");
  }
  composed.append(text);
  return composed;
}

ffgl::Result Plugin::SetNumber(std::uint32_t index, float value) {
  // An out-of-range index fails instead of touching params_; Instantiate stops on such a failure
  // while applying defaults.
  if (index >= params_.size()) return ffgl::kFailure;
  params_[index]->SetValue(value);
  return ffgl::kSuccess;
}

float Plugin::GetNumber(std::uint32_t index) {
  // An unknown index reads as 0.
  return index < params_.size() ? params_[index]->GetValue() : 0.0f;
}

const char* Plugin::ParameterText(std::uint32_t index) {
  if (index >= params_.size()) return nullptr;
  // The pointer is into the process-wide display buffer, so the next call from any instance
  // overwrites the text.
  return FormatParameterText(params_[index]->GetValue());
}

// This layer keeps no text parameters: setting text fails and reading it answers null.
ffgl::Result Plugin::SetText(std::uint32_t, const char*) { return ffgl::kFailure; }
const char* Plugin::GetText(std::uint32_t) { return nullptr; }
void Plugin::TakeSampleRate(std::uint32_t rate) { StoreSampleRate(rate); }

void Plugin::SendStandardUniforms(kiv::ShaderProgram& program) {
  const ffgl::Viewport& viewport = GetViewport();
  program.SetUniform("time", clock_.Time());
  program.SetUniform("deltaTime", clock_.DeltaTime());
  // NextFrame keeps the frame count non-negative, so the cast to int keeps its value.
  program.SetUniform("frame", static_cast<int>(clock_.Frame()));
  // The viewport is the one stored at the end of a successful GlSetUp.
  program.SetUniform("resolution", static_cast<float>(viewport.width),
                     static_cast<float>(viewport.height));
  program.SetUniform("bpm", Tempo());
  program.SetUniform("phase", BarPhase());
}

void Plugin::SendParameterUniforms(kiv::ShaderProgram& program) {
  for (const auto& param : params_) program.SetUniform(param->GetName(), param->GetValue());
}

ffgl::Result Plugin::GlSetUp(const ffgl::Viewport& viewport) {
  // The fragment text is composed here, so it includes every parameter added by this point.
  if (!mainProgram_.Build(vertexText_, {}, ComposeFragmentText(mainText_))) {
    // Tear-down releases the program, the quad and the subclass resources even when only some were
    // made, so each release must accept an object that was never built.
    GlTearDown();
    return ffgl::kFailure;
  }
  if (!quad_.Create()) {
    GlTearDown();
    return ffgl::kFailure;
  }
  if (BuildResources() == ffgl::kFailure) {
    GlTearDown();
    return ffgl::kFailure;
  }
  // The viewport is stored only once every build step has succeeded.
  StoreViewport(viewport);
  return ffgl::kSuccess;
}

ffgl::Result Plugin::GlTearDown() {
  mainProgram_.Release();
  quad_.Release();
  ReleaseResources();
  return ffgl::kSuccess;
}

ffgl::Result Plugin::HostFrame(const ffgl::FrameRecord& frame) {
  // With FX_DEMO_CLOCK set, the clock follows HostTime(); otherwise it uses wall-clock time since
  // construction.
  clock_.Step(kiv::DemoClockEnabled(), HostTime(), kiv::platform::WallClockNanoseconds());
  // The host gets no program bound back, also from a frame that ends early.
  struct UnbindProgram {
    ~UnbindProgram() { glUseProgram(0); }
  } unbind;
  // The program is bound first and the uniforms follow, so BeforeDraw and RenderFrame run with the
  // main program current and its uniforms already set.
  glUseProgram(mainProgram_.Handle());
  SendStandardUniforms(mainProgram_);
  SendParameterUniforms(mainProgram_);
  BeforeDraw();
  return RenderFrame(frame);
}

// The base layer draws nothing and reports success.
ffgl::Result Plugin::RenderFrame(const ffgl::FrameRecord&) { return ffgl::kSuccess; }

Effect::Effect() {
  // Exactly one input, matching the `inputTexture` sampler the header declares.
  SetInputCounts(1, 1);
  // This is appended before GlSetUp composes the fragment text, so the main program declares
  // `i_uv` and `inputTexture`.
  AppendFragmentHeader(kEffectHeaderAddition);
  SetVertexText(kEffectVertexText);
}

ffgl::Result Effect::RenderFrame(const ffgl::FrameRecord& frame) {
  const ffgl::TextureRecord* usable = ffgl::UsableInput(frame);
  // Without a usable input the frame fails; the guard in HostFrame still unbinds the program.
  if (usable == nullptr) return ffgl::kFailure;
  const ffgl::TextureRecord& input = *usable;
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, input.handle);
  MainProgram().SetUniform("inputTexture", 0);
  // maxUV limits the quad's UVs to the used part of a padded texture: a 1280x720 image in a
  // 2048x1024 texture gives 0.625 and 0.703125.
  MainProgram().SetUniform("maxUV", static_cast<float>(input.width) / input.hardwareWidth,
                           static_cast<float>(input.height) / input.hardwareHeight);
  Quad().Draw();
  // Unbinding leaves texture unit 0 empty for the host.
  glBindTexture(GL_TEXTURE_2D, 0);
  return ffgl::kSuccess;
}

}  // namespace ffglqs
