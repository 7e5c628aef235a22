#pragma once
// The one place that decides which effect this library builds. Each plug-in binary
// links exactly one definition.
#include <new>

#include "host/ffgl_plugin.h"

namespace ffgl {

// Allocates and constructs one effect object; success or failure.
Result CreatePluginInstance(CFFGLPlugin** instance);

// The usual body of CreatePluginInstance: one new `Effect`, or failure when the
// allocation fails.
template <typename Effect>
Result CreateInstanceOf(CFFGLPlugin** instance) {
  *instance = new (std::nothrow) Effect();
  return *instance != nullptr ? kSuccess : kFailure;
}

}  // namespace ffgl
