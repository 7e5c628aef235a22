#pragma once
// Fragment texts of the field programs that are put together from pieces: a piece with
// the shared work as a function, then a main that uses it.
#include <string_view>

namespace kiv {

// The physics step, then a main that writes both of its results at once.
std::string_view PhysicsFragmentText();

// The change test of the motion history, then a main that writes it for every texel.
std::string_view MotionChangeFragmentText();

// The motion history: reads the change pass's marks and counts them around each texel.
std::string_view MotionHistoryFragmentText();

// The input stabilisation, then a main that reads the input and the previous result texel
// for texel: for a pair of the input texture's size.
std::string_view StabInputFragmentText();

// The same for a pair capped below the input's size: the input is filtered down to it.
std::string_view StabInputScaledFragmentText();

}  // namespace kiv
