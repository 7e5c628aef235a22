/*
 * Hands the host a new ZEZO_Sorvaneth through CreateInstanceOf.
 */
#include "host/plugin_factory.h"

#include "effects/zezo_sorvaneth.h"

namespace ffgl {

Result CreatePluginInstance(CFFGLPlugin** instance) {
  return CreateInstanceOf<ZEZO_Sorvaneth>(instance);
}

}  // namespace ffgl
