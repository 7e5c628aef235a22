// Test plug-in of the echo and state passes: the effect in tests/support/echo_state_effect.h.
#include "host/plugin_factory.h"
#include "support/echo_state_effect.h"

namespace ffgl {

Result CreatePluginInstance(CFFGLPlugin** instance) {
  return CreateInstanceOf<kiv::test::EchoStateEffect>(instance);
}

}  // namespace ffgl
