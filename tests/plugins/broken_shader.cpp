// Test effect whose main text does not compile: instantiation must fail with the
// compiler's message.
#include "framework/fx_base.h"
#include "host/plugin_factory.h"

namespace {

class BrokenShader : public FXBase {
 public:
  BrokenShader() {
    SetupEffect("void main()\n{\n\tfragColor = vec4( kivNotDeclared );\n}\n", 0, 0, 0);
  }
};

}  // namespace

namespace ffgl {

Result CreatePluginInstance(CFFGLPlugin** instance) {
  return CreateInstanceOf<BrokenShader>(instance);
}

}  // namespace ffgl
