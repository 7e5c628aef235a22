#include "shaderlib/common_library.h"

#include <string_view>

#include "glsl/shaderlib.h"

namespace kiv {

std::string CommonLibraryText() {
  // GLSL wants every function declared before its first use; the relief functions need `field`
  // (and make3DPM also fieldGrad, over, rimTube3's fbm2), so they sit between the library's parts.
  const std::string_view parts[] = {
      glsl::shaderlib_common,        glsl::shaderlib_relief_volume, glsl::shaderlib_common_compose,
      glsl::shaderlib_relief_studio, glsl::shaderlib_common_tail,
  };
  std::string text;
  std::size_t size = 0;
  for (std::string_view part : parts) size += part.size();
  text.reserve(size);
  for (std::string_view part : parts) text += part;
  return text;
}

}  // namespace kiv
