/*
 * Declares the parameter-table base and the instance class whose virtual calls the host's requests
 * reach, with the viewport, timing, host identity and input limits they keep. Subclasses supply
 * ParameterText and override the operations they handle, and the plain getters read back what the
 * defaults stored.
 */
#pragma once
// The host-facing instance: the parameter table and the twenty operations the entry
// point dispatches to, with their default behaviour.
#include <cstdint>
#include <string>
#include <vector>

#include "host/ffgl_records.h"
#include "host/param_record.h"

namespace ffgl {

// Owns the host-facing parameter table.
class CFFGLPluginManager {
 public:
  // Virtual, so an instance deleted through a manager pointer runs its derived destructor.
  virtual ~CFFGLPluginManager() = default;

  std::uint32_t ParameterCount() const { return static_cast<std::uint32_t>(records_.size()); }
  // nullptr for an index out of range.
  const ParamRecord* Record(std::uint32_t index) const;
  ParamRecord* Record(std::uint32_t index);

 protected:
  // A record's index is its position in append order, which Record and ParameterCount follow.
  void AppendRecord(ParamRecord record) { records_.push_back(std::move(record)); }

 private:
  std::vector<ParamRecord> records_;
};

class CFFGLPlugin : public CFFGLPluginManager {
 public:
  CFFGLPlugin() = default;
  ~CFFGLPlugin() override = default;
  CFFGLPlugin(const CFFGLPlugin&) = delete;
  CFFGLPlugin& operator=(const CFFGLPlugin&) = delete;

  virtual Result GlSetUp(const Viewport& viewport);
  virtual Result GlTearDown();
  // Every concrete instance must supply this, since it has no default.
  virtual const char* ParameterText(std::uint32_t index) = 0;
  virtual Result SetNumber(std::uint32_t index, float value);
  virtual Result SetText(std::uint32_t index, const char* text);
  virtual float GetNumber(std::uint32_t index);
  virtual const char* GetText(std::uint32_t index);
  virtual Result HostFrame(const FrameRecord& frame);
  virtual Result SetHostTime(double seconds);
  virtual void SetBeat(float bpm, float barPhase);
  virtual void SetHostIdentity(const char* name, const char* version);
  virtual void TakeSampleRate(std::uint32_t rate);
  virtual void BeforeEventPoll() {}
  virtual Result InputUse(std::uint32_t inputIndex);
  virtual const char* ShortLabel() { return nullptr; }
  virtual Result HostAttach() { return kSuccess; }
  virtual Result HostDetach() { return kSuccess; }
  virtual Result ViewportChanged(const Viewport& viewport);

  bool IsConnected() const { return connected_; }
  // Only stores the flag; in this class, only IsConnected reads it.
  void SetConnected(bool connected) { connected_ = connected; }
  const Viewport& GetViewport() const { return viewport_; }
  double HostTime() const { return hostTime_; }
  float Tempo() const { return tempo_; }
  float BarPhase() const { return barPhase_; }
  std::uint32_t SampleRate() const { return sampleRate_; }
  bool WantsHostTime() const { return wantsHostTime_; }
  bool TopLeftTextureOrientation() const { return topLeftOrientation_; }
  std::uint32_t MinInputs() const { return minInputs_; }
  std::uint32_t MaxInputs() const { return maxInputs_; }

 protected:
  // InputUse accepts input indices below `maximum`.
  void SetInputCounts(std::uint32_t minimum, std::uint32_t maximum) {
    minInputs_ = minimum;
    maxInputs_ = maximum;
  }
  // Lets a subclass that overrides GlSetUp or ViewportChanged keep the viewport that GetViewport
  // returns.
  void StoreViewport(const Viewport& viewport) { viewport_ = viewport; }
  void StoreSampleRate(std::uint32_t rate) { sampleRate_ = rate; }

 private:
  Viewport viewport_{};
  bool connected_ = false;
  double hostTime_ = 0.0;
  // Tempo returns this until the host sends beat information.
  float tempo_ = 120.0f;
  float barPhase_ = 0.0f;
  std::string hostName_;
  std::string hostVersion_;
  std::uint32_t sampleRate_ = 0;
  // Both default to one input, so index 0 is the only one InputUse accepts until SetInputCounts
  // changes them.
  std::uint32_t minInputs_ = 1;
  std::uint32_t maxInputs_ = 1;
  bool wantsHostTime_ = true;
  bool topLeftOrientation_ = false;
};

}  // namespace ffgl
