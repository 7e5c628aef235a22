#pragma once

namespace kiv::platform {

// Resolves every OpenGL 4.1 core entry point through the context current on this
// thread. Returns false when a required entry point is missing.
bool LoadGlEntryPoints();

// Opaque identity of the GL context current on this thread; nullptr when none is
// current or none can be told apart. Keys the process-wide program cache and
// render-target pool, which share nothing under nullptr.
const void* CurrentGlContext();

}  // namespace kiv::platform
