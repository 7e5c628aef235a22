#pragma once
// The preview's program and sampler, built on the GL owners. Each needs its context
// current when made.
#include <string>
#include <string_view>

#include "gl/objects.h"

namespace kiv::preview {

// Compiles and links; an empty program with `error` naming the failing stage
// and the driver's message otherwise.
gl::Program BuildProgram(std::string_view vertexText, std::string_view fragmentText,
                         std::string* error);

// Linear filtering, clamped at the edges, for pictures shown scaled.
gl::Sampler MakeLinearSampler();

}  // namespace kiv::preview
