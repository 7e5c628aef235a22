// Test effect that takes half a second for every frame, as a heavy effect on a
// slow GL does, and draws the value of its "Level" parameter as a flat grey, so
// a test can tell which value a frame was drawn with.
#include <chrono>
#include <thread>

#include "framework/fx_base.h"
#include "host/plugin_factory.h"

namespace {

constexpr int kMaskPresetFullFrame = 2;
constexpr auto kFrameTime = std::chrono::milliseconds(500);
constexpr const char* kDrawLevel = "void main()\n{\n\tfragColor = vec4( vec3( Level ), 1.0 );\n}\n";

class Slow : public FXBase {
 public:
  Slow() {
    AddRange(ffglqs::ParamRange::Create("Level", 0.0f, {0.0f, 1.0f}));
    SetupEffect(kDrawLevel, 0, 0, kMaskPresetFullFrame);
    SetMainText(kDrawLevel);
  }

  ffgl::Result RenderFrame(const ffgl::FrameRecord& frame) override {
    std::this_thread::sleep_for(kFrameTime);
    return FXBase::RenderFrame(frame);
  }
};

}  // namespace

namespace ffgl {

Result CreatePluginInstance(CFFGLPlugin** instance) { return CreateInstanceOf<Slow>(instance); }

}  // namespace ffgl
