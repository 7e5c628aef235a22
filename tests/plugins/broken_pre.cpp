// Test effect whose main text compiles but whose pre-pass text does not: the
// framework's program building must stop there and instantiation fail.
#include "framework/fx_base.h"
#include "host/plugin_factory.h"

namespace {

class BrokenPre : public FXBase {
 public:
  BrokenPre() {
    EnablePre(64, 4);
    SetupEffect("void main()\n{\n\tfragColor = vec4( 0.0 );\n}\n", 0, 0, 0);
    preSource = "void main()\n{\n\tfragColor = vec4( kivNotDeclared );\n}\n";
  }
};

}  // namespace

namespace ffgl {

Result CreatePluginInstance(CFFGLPlugin** instance) {
  return CreateInstanceOf<BrokenPre>(instance);
}

}  // namespace ffgl
