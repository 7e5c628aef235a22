#pragma once
// The physics program's fragment text: the physics step, then the main that writes both of
// its results at once.
#include <string_view>

namespace kiv {

std::string_view PhysicsFragmentText();

}  // namespace kiv
