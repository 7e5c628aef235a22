/*
 * Gives the default answers of the host-facing instance. Setup and resize store the viewport,
 * value and frame calls refuse until a subclass overrides them, and host timing and identity are
 * stored for later reads.
 */
#include "host/ffgl_plugin.h"

namespace ffgl {

const ParamRecord* CFFGLPluginManager::Record(std::uint32_t index) const {
  // Indices at or past the table's size give nullptr rather than indexing the vector.
  return index < records_.size() ? &records_[index] : nullptr;
}

ParamRecord* CFFGLPluginManager::Record(std::uint32_t index) {
  return index < records_.size() ? &records_[index] : nullptr;
}

Result CFFGLPlugin::GlSetUp(const Viewport& viewport) {
  viewport_ = viewport;
  return kSuccess;
}

Result CFFGLPlugin::GlTearDown() { return kSuccess; }
// A subclass that does not override these answers every set with kFailure and every get with 0 or
// nullptr.
Result CFFGLPlugin::SetNumber(std::uint32_t, float) { return kFailure; }
Result CFFGLPlugin::SetText(std::uint32_t, const char*) { return kFailure; }
float CFFGLPlugin::GetNumber(std::uint32_t) { return 0.0f; }
const char* CFFGLPlugin::GetText(std::uint32_t) { return nullptr; }
Result CFFGLPlugin::HostFrame(const FrameRecord&) { return kFailure; }

Result CFFGLPlugin::SetHostTime(double seconds) {
  hostTime_ = seconds;
  return kSuccess;
}

void CFFGLPlugin::SetBeat(float bpm, float barPhase) {
  tempo_ = bpm;
  barPhase_ = barPhase;
}

void CFFGLPlugin::SetHostIdentity(const char* name, const char* version) {
  // Null host strings are stored as empty ones.
  hostName_ = name != nullptr ? name : "";
  hostVersion_ = version != nullptr ? version : "";
}

void CFFGLPlugin::TakeSampleRate(std::uint32_t rate) { sampleRate_ = rate; }

Result CFFGLPlugin::InputUse(std::uint32_t inputIndex) {
  // With the default maximum of 1, only input 0 is supported.
  return inputIndex < maxInputs_ ? kSupported : kFailure;
}

Result CFFGLPlugin::ViewportChanged(const Viewport& viewport) {
  viewport_ = viewport;
  return kSuccess;
}

}  // namespace ffgl

