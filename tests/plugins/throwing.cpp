// Test effect that runs out of memory where the environment variable KIV_TEST_THROW says,
// as std::bad_alloc would arrive from any allocation of the real effect:
//   "construct" in its constructor, after its first parameter (also for the prototype);
//   "setup"     at GL set-up, once the framework's programs are built;
//   "frame"     at the start of a frame, with the main program bound and its uniforms sent;
//   "fields"    in the middle of a frame, once the analysis fields are drawn;
//   "value"     when the host sets a parameter.
#include <cstdlib>
#include <cstring>
#include <new>

#include "framework/fx_base.h"
#include "host/plugin_factory.h"

namespace {

bool ThrowsAt(const char* point) {
  const char* wanted = std::getenv("KIV_TEST_THROW");
  return wanted != nullptr && std::strcmp(wanted, point) == 0;
}

constexpr const char* kDrawInput = "void main()\n{\n\tfragColor = srcPM( i_uv / maxUV );\n}\n";
constexpr int kAlphaPerson = 0;

class ThrowingEffect : public FXBase {
 public:
  ThrowingEffect() {
    AddRange(ffglqs::ParamRange::Create("Level", 0.5f, ffglqs::Range{0.0f, 1.0f}));
    if (ThrowsAt("construct")) throw std::bad_alloc();
    SetupEffect(kDrawInput, 0, 0, kAlphaPerson);
  }

  ffgl::Result BuildResources() override {
    const ffgl::Result result = FXBase::BuildResources();
    if (ThrowsAt("setup")) throw std::bad_alloc();
    return result;
  }

  void BeforeDraw() override {
    if (ThrowsAt("frame")) throw std::bad_alloc();
  }

  void OnFieldsReady() override {
    if (ThrowsAt("fields")) throw std::bad_alloc();
  }

  ffgl::Result SetNumber(std::uint32_t index, float value) override {
    if (ThrowsAt("value")) throw std::bad_alloc();
    return FXBase::SetNumber(index, value);
  }
};

}  // namespace

namespace ffgl {

Result CreatePluginInstance(CFFGLPlugin** instance) {
  return CreateInstanceOf<ThrowingEffect>(instance);
}

}  // namespace ffgl
