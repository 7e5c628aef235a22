#pragma once

namespace kiv::platform {

// The plug-in's only log sink: the debugger output where there is one, then a line
// on standard output.
void WriteLog(const char* text);

}  // namespace kiv::platform
