/*
 * Joins the physics step piece and its main once, returning the cached text.
 */
#include "fields/physics_text.h"

#include <string>

#include "glsl/fields.h"

namespace kiv {

std::string_view PhysicsFragmentText() {
  static const std::string text =
      std::string(glsl::fields_physics_step) + std::string(glsl::fields_physics_main);
  return text;
}

}  // namespace kiv
