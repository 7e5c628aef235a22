#pragma once
// The object behind every instance: framework settings, the framework's GPU
// programs, the frame pipeline and the hooks an effect may override around it.
#include <string>
#include <string_view>

#include "framework/shader_program.h"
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

  struct Programs {
    kiv::ShaderProgram mask;
    kiv::ShaderProgram blur;
    kiv::ShaderProgram motionField;
    kiv::ShaderProgram state;
    kiv::ShaderProgram pre;
    kiv::ShaderProgram inputCopy;
    kiv::ShaderProgram physics;
    kiv::ShaderProgram inputStabilisation;
    kiv::ShaderProgram fieldStabilisation;
    kiv::ShaderProgram inertia;
    kiv::ShaderProgram motionHistory;
    kiv::ShaderProgram plainCopy;
    kiv::ShaderProgram debrisSimulation;
    kiv::ShaderProgram debrisAtlas;
    kiv::ShaderProgram debrisRender;
  };
  Programs programs_;
};
