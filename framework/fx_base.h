#pragma once
// The object behind every instance: framework settings, the framework's GPU
// programs, the frame pipeline and the hooks an effect may override around it.
#include <string>
#include <string_view>
#include <vector>

#include "debris/debris.h"
#include "fields/field_set.h"
#include "framework/frame_inputs.h"
#include "framework/frame_log.h"
#include "framework/frame_math.h"
#include "framework/render_target.h"
#include "framework/shader_program.h"
#include "framework/target_pool.h"
#include "host/ffglqs_plugin.h"

class FXBase : public ffglqs::Effect {
 public:
  FXBase();
  ~FXBase() override;

  ffgl::Result BuildResources() override;
  ffgl::Result RenderFrame(const ffgl::FrameRecord& frame) override;
  void ReleaseResources() override;

  // Hooks at fixed points of the frame; empty here.
  virtual void OnBeforeMainDraw() {}
  virtual void OnAfterMainDraw() {}
  virtual void OnFieldsReady() {}
  virtual void OnBrandUniforms(GLuint program) {}
  virtual void OnAfterBrandDraw() {}

  // Read-only views for the host library's diagnostics and for tests.
  bool MotionReveal() const { return motionReveal; }
  bool MotionEnabled() const { return motionEnabled; }
  bool GenericInertia() const { return genericInertia; }
  bool PreEnabled() const { return preEnabled; }
  bool StateEnabled() const { return stateEnabled; }
  int AutoMaterial() const { return autoMaterial; }
  const std::string& PreSource() const { return preSource; }
  const std::string& StateSource() const { return stateSource; }
  const kiv::FieldSet& FieldTargets() const { return fields_; }
  const kiv::TargetPair& StabInputTargets() const { return stabInput_; }
  const kiv::TargetPair& RevealFieldTargets() const { return revealField_; }
  const kiv::PoolSlot& ScaledSlot() const { return scaledSlot_; }
  const kiv::Debris& DebrisState() const { return debris_; }
  float FrameStepSeconds() const { return frameStep_; }
  const kiv::RenderTarget& PreTarget() const { return preTarget_; }
  const kiv::TargetPair& StateTargets() const { return stateTex_; }
  const kiv::RenderTarget& EchoTarget(int slot) const { return echoRing_[slot]; }

  // The eight stages of a frame, in order; the performance monitor times each.
  enum class Stage { kStab, kFields, kHist, kPre, kState, kMain, kBlit, kDebris };

  // Texture units of the main pass's inputs.
  struct MainUnit {
    static constexpr int kInput = 0;
    static constexpr int kMaskField = 1;
    static constexpr int kMotionField = 3;
    static constexpr int kPreTex = 4;
    static constexpr int kPhysField = 5;
    static constexpr int kRevealField = 6;
    static constexpr int kStateTex = 8;
    static constexpr int kEchoTex0 = 9;
    static constexpr int kInertiaField = 15;
  };

 private:
  // The framework's programs, one object each; the table below says which text builds
  // which and when.
  struct Programs {
    kiv::ShaderProgram mask;
    kiv::ShaderProgram blur;
    kiv::ShaderProgram motionField;
    kiv::ShaderProgram state;
    kiv::ShaderProgram pre;
    kiv::ShaderProgram inputCopy;
    kiv::ShaderProgram physics;
    kiv::ShaderProgram inputStabilisation;
    kiv::ShaderProgram inputStabilisationScaled;
    kiv::ShaderProgram fieldStabilisation;
    kiv::ShaderProgram inertia;
    kiv::ShaderProgram motionChange;
    kiv::ShaderProgram motionHistory;
    kiv::ShaderProgram plainCopy;
  };

 public:
  // The table of the framework's own programs (fx_base.cpp): BuildResources walks it in order,
  // the lazily built ones come from it too, and the shader dump writes from it, so what is dumped
  // is what is built.
  enum class ProgramUse { kAlways, kMotion, kState, kPre, kEcho, kInertia, kOnFirstNeed };
  struct ProgramEntry {
    std::string_view name;  // also the stem of the dumped file
    ProgramUse use;
    std::string_view vertex;    // empty: the effect's vertex text
    std::string_view fragment;  // empty for the state and pre programs: composed from the effect
    kiv::ShaderProgram Programs::*program;
  };
  static const std::vector<ProgramEntry>& ProgramTable();
  // The texts handed to GL for an entry of this instance.
  std::string_view ProgramVertexText(const ProgramEntry& entry) const;
  std::string ProgramFragmentText(const ProgramEntry& entry) const;
  // Whether BuildResources builds the entry for this instance.
  bool BuiltAtSetUp(const ProgramEntry& entry) const;

 protected:
  // Ends the effect's constructor: adds the common parameters, records the pipeline
  // flags and assembles the main, pre and state texts from `source`.
  void SetupEffect(std::string_view source, int make3D, int autoMaterial, int maskPreset);
  // Requests made by the effect before SetupEffect. A pre size of 0 x 0 lets the
  // pipeline size the pre-pass from the output.
  void EnablePre(int width = 0, int height = 0);
  void EnableState(float scale = 1.0f, int iterations = 1);
  void EnableHistory(int frames, float scale = 0.5f, float interval = 0.1f);

  // Effect settings.
  int autoMaterial = 0;
  bool brandEnabled = false;
  bool motionEnabled = false;
  bool motionReveal = false;
  bool genericInertia = false;
  bool preEnabled = false;
  bool stateEnabled = false;
  int preSize[2] = {0, 0};
  std::string preSource;
  std::string stateSource;

  // Parameter value by name, a slider's held to its range (NaN: its default); `absent`
  // when the effect has no such parameter.
  float ParamValue(std::string_view name, float absent) const;

  // Pass settings.
  float preScale = 0.5f;
  double preMaxPixels = 1036800.0;
  float stateScale = 1.0f;
  int stateIterations = 1;
  int echoFrames = 0;
  float echoScale = 0.5f;
  float echoInterval = 0.1f;

 private:
  void AddCommonParameters(bool make3D, int maskPreset);

  // Frame pipeline (framework/frame_pipeline.cpp).
  enum class MainRoute { kDirect, kScaled, kDebris };
  // Values several stages of one frame read.
  struct FrameChoices {
    float edgeSmooth = 0.8f;
    float amin = 0.0f;  // stabilisation floor of the frame
    bool bigOutput = false;
  };
  bool EnterFrame(const ffgl::TextureRecord& input, kiv::FrameInputs& in);
  MainRoute ChooseMainRoute(const kiv::FrameInputs& in);
  void RunMainPass(const kiv::FrameInputs& in, MainRoute route);
  void RunBlit(const kiv::FrameInputs& in);

  // Debris route (framework/debris_route.cpp; the debris itself lives in debris/): a
  // frame renders its main pass into the debris picture only when PrepareDebris
  // succeeds; RunDebris then composes the output into the host framebuffer.
  bool PrepareDebris(int width, int height);
  void RunDebris(const kiv::FrameInputs& in);
  void ReleaseDebris();

  // Analysis fields (fields/*.cpp).
  bool EnsureFieldSet(int fieldHeight);
  void RunStabStage(kiv::FrameInputs& in, const ffgl::TextureRecord& input);
  bool EnsureStabInput(kiv::Size size);
  bool EnsureRevealField(kiv::Size size);
  // The stabilisation program for a pair of `size` fed by `input`; null when it cannot be built.
  kiv::ShaderProgram* StabilisationFor(kiv::Size size, const ffgl::TextureRecord& input);
  void RunInputStabilisation(kiv::ShaderProgram& program, GLuint hostInput);
  void RunMotionHistory();
  void RunFieldsStage(const kiv::FrameInputs& in);
  void RunMaskPass(const kiv::FrameInputs& in);
  void RunHorizontalBlur(const kiv::FrameInputs& in);
  void RunVerticalBlur(const kiv::FrameInputs& in);
  void RunFieldStabilisation();
  void RunMotionField(const kiv::FrameInputs& in);
  void AdvanceFrameStep(double hostTime);
  void RunPhysics(const kiv::FrameInputs& in, float inertia);
  void RunInertiaPrefilter(const kiv::FrameInputs& in);

  // Performance monitor (framework/perf_monitor.cpp).
  void PerfFrameBegin();
  void PassMark(Stage stage);
  void PassTimesEnd();
  void PerfFrameEnd(int width, int height, float scale);
  void ReleasePerfQueries();

  // Builds the listed program that lives in `program`; false when it fails or is not listed.
  bool BuildListed(kiv::ShaderProgram Programs::*program);

  Programs programs_;
  // Performance monitor: this instance's frame log (the pass timer is process-wide).
  kiv::perf::FrameLog frameLog_;

  // Render targets of the pipeline and the analysis fields.
  kiv::FieldSet fields_;
  kiv::TargetPair stabInput_;       // RGBA8, the input's hardware size capped by the render size
  kiv::Size stabInputSize_;         // 0 x 0 = none
  kiv::TargetPair revealField_;     // RGBA8, as stabInput_
  kiv::RenderTarget revealChange_;  // RGBA8, as stabInput_: this frame's changed texels
  kiv::PoolSlot scaledSlot_;
  kiv::Debris debris_;          // its picture target is the debris slot of the pool
  kiv::Size scaledTargetSize_;  // this frame's scaled picture target; 0 x 0 = none

  // Frame state.
  float frameStep_ = 1.0f / 60.0f;
  double lastPhysicsTime_ = -1.0;
  kiv::BarClock barClock_;
  FrameChoices frame_;
  bool stabActive_ = false;
  bool historyActive_ = false;
  bool historyFailed_ = false;
  bool copyFailed_ = false;
  bool stabScaledFailed_ = false;
  kiv::WarmUp stabWarmup_;
  kiv::WarmUp fieldStabWarmup_;
  kiv::WarmUp motionWarmup_;
  kiv::WarmUp physWarmup_;
  kiv::WarmUp historyWarmup_;

  // Pre, state and echo passes (stages "hist", "pre" and "state"; extra_passes.cpp).
  void RunEchoStage(const kiv::FrameInputs& inputs);
  void RunPreStage(const kiv::FrameInputs& inputs);
  void RunStateStage(const kiv::FrameInputs& inputs);
  // Binds preTex, stateTex and the echo ring (with their uniforms) on the main program,
  // each only while its target exists.
  void BindExtraMainInputs(kiv::ShaderProgram& program, const kiv::FrameInputs& inputs);
  void UnbindExtraMainInputs();
  // GL teardown: targets released, sizes 0, echo head 0, last capture and state times -1.
  void ReleaseExtraPasses();

  kiv::RenderTarget preTarget_;
  int preTargetSize_[2] = {0, 0};
  kiv::TargetPair stateTex_;
  int stateSize_[2] = {0, 0};
  double lastStateTime_ = -1.0;
  float stateDt_ = 1.0f / 60.0f;
  kiv::RenderTarget echoRing_[4];
  int echoSize_[2] = {0, 0};
  int echoHead_ = 0;
  double echoCaptureTimes_[4] = {0.0, 0.0, 0.0, 0.0};
  double lastEchoCaptureTime_ = -1.0;
};
