#pragma once
// The one place that decides which effect this library builds. Each plug-in binary
// links exactly one definition.
#include "host/ffgl_plugin.h"

namespace ffgl {

// Allocates and constructs one effect object; success or failure.
Result CreatePluginInstance(CFFGLPlugin** instance);

// The usual body of CreatePluginInstance: one new `Effect`, or failure when it cannot be
// made. The constructor chain allocates too (parameters, assembled shader texts), so
// running out of memory anywhere in it is a failed factory, not an exception.
template <typename Effect>
Result CreateInstanceOf(CFFGLPlugin** instance) {
  try {
    *instance = new Effect();
  } catch (...) {
    *instance = nullptr;
  }
  return *instance != nullptr ? kSuccess : kFailure;
}

}  // namespace ffgl
