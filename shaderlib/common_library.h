#pragma once

#include <string>

namespace kiv {

// The common shader library in program order: the shared helpers with the relief-lighting
// functions at the places their dependencies allow, then the brand kit. Starts with the
// "KivFX common" banner line and ends with a line break.
std::string CommonLibraryText();

}  // namespace kiv
