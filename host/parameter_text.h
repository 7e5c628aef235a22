#pragma once

namespace ffglqs {

// Formats a parameter value for the host's display into the process-wide 16-byte
// buffer and returns it. The text is always NUL-terminated: a "%f" text that would
// not fit is written in a shorter exponent form.
const char* FormatParameterText(float value);

}  // namespace ffglqs
