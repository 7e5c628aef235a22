#pragma once
// The one place that decides which effect this library builds. Each plug-in binary
// links exactly one definition.
#include "host/ffgl_plugin.h"

namespace ffgl {

// Allocates and constructs one effect object; success or failure.
Result CreatePluginInstance(CFFGLPlugin** instance);

}  // namespace ffgl
