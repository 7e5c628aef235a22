/*
 * Joins pairs of GLSL pieces into the fragment texts of five field programs. Each text lives in a
 * function-local static built on first call, so the returned string_view stays valid for the rest
 * of the run.
 */
#include "fields/composed_texts.h"

#include <string>

#include "glsl/fields.h"

namespace kiv {
namespace {

// Builds a new string, first then second, so the function piece precedes the main that calls it.
std::string Join(std::string_view first, std::string_view second) {
  return std::string(first) + std::string(second);
}

}  // namespace

std::string_view PhysicsFragmentText() {
  static const std::string text = Join(glsl::fields_physics_step, glsl::fields_physics_main);
  return text;
}

std::string_view MotionChangeFragmentText() {
  static const std::string text =
      Join(glsl::fields_motion_changed, glsl::fields_motion_change_main);
  return text;
}

std::string_view MotionHistoryFragmentText() {
  static const std::string text =
      Join(glsl::fields_motion_history_head, glsl::fields_motion_history_main);
  return text;
}

std::string_view StabInputFragmentText() {
  static const std::string text = Join(glsl::fields_stab_input_step, glsl::fields_stab_input_main);
  return text;
}

// Shares the stabilisation step with StabInputFragmentText; only the main differs.
std::string_view StabInputScaledFragmentText() {
  static const std::string text =
      Join(glsl::fields_stab_input_step, glsl::fields_stab_input_scaled_main);
  return text;
}

}  // namespace kiv
