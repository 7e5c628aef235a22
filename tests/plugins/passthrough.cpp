// Test effect: the whole framework around a main pass that draws its input as it is.
#include "framework/fx_base.h"
#include "host/plugin_factory.h"

namespace {

constexpr int kMaskPresetFullFrame = 2;  // "Scope" "Full Frame": the input is not stabilised
constexpr const char* kDrawInput =
    "void main()\n{\n\tfragColor = texture( inputTexture, i_uv );\n}\n";

class Passthrough : public FXBase {
 public:
  Passthrough() {
    SetupEffect(kDrawInput, 0, 0, kMaskPresetFullFrame);
    // The assembled text would wrap this in the framework's main; the test wants it bare.
    SetMainText(kDrawInput);
  }
};

}  // namespace

namespace ffgl {

Result CreatePluginInstance(CFFGLPlugin** instance) {
  return CreateInstanceOf<Passthrough>(instance);
}

}  // namespace ffgl
