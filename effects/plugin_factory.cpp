#include <new>

#include "effects/zezo_sorvaneth.h"
#include "host/plugin_factory.h"

namespace ffgl {

Result CreatePluginInstance(CFFGLPlugin** instance) {
  *instance = new (std::nothrow) ZEZO_Sorvaneth();
  return *instance != nullptr ? kSuccess : kFailure;
}

}  // namespace ffgl
