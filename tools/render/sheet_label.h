#pragma once
// Time labels on contact-sheet tiles: "0:01.50", drawn with a small built-in
// pixel font (the sheet needs ten digits and two marks, not a font library).
#include <string>

#include "tools/render/image.h"

namespace kiv::render {

// "m:ss.cc" with hundredths ("0:01.50", "12:03.00"), "h:mm:ss.cc" from an hour on.
std::string SheetTimeLabel(double seconds);

// Draws `text` (digits, ':' and '.'; anything else leaves a space) in white on
// a dark box whose lower left corner sits `inset` pixels inside the lower left
// corner of `area`, each font pixel `scale` pixels wide. Nothing is drawn
// outside `area`.
void DrawLabel(Image& picture, const Rect& area, const std::string& text, int scale, int inset);

}  // namespace kiv::render
