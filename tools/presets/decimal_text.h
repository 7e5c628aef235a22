#pragma once
// Numbers as people type them: plain decimals only ("0.25", "-3", ".5"), so that
// "0x10" or "1e308" is refused instead of quietly meaning something unexpected.
#include <string>

namespace kiv::presets {

// False for anything but an optional sign, digits and at most one point with at
// least one digit, or for a value no double holds.
bool ParsePlainDecimal(const std::string& text, double* value);

// The shortest decimal text that reads back as the same float: 0.8f gives "0.8",
// not "0.800000011920929".
std::string FormatFloat(float value);

// The shortest plain decimal that reads back as the same double.
std::string FormatDouble(double value);

// A double with at most `decimals` decimals and no trailing zeros:
// 29.970 gives "29.97", 30.0 gives "30".
std::string FormatDecimal(double value, int decimals);

}  // namespace kiv::presets
