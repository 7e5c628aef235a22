/*
 * Holds a fixed table that pairs each parameter name with one line of help, and looks a name up in
 * it. The lookup compares whole strings exactly, case included, against the names with
 * underscores, and scans the rows in table order. The first matching row wins, and a name the
 * table lacks gives an empty string, which callers can take to mean that there is no note.
 */
#include "tools/presets/parameter_notes.h"

#include <cstring>

namespace kiv::presets {
namespace {

// Both fields point at string literals in kNotes, so they stay valid for the whole program and
// ParameterNote can copy from them at any time.
struct Note {
  const char* name;
  const char* text;
};

// In the order the plug-in lists its parameters.
constexpr Note kNotes[] = {
    {"Strips", "how many torn strips cross the picture (4.5 counts as 5)"},
    {"Tear", "how ragged the strip edges are, and how wide their paper rim"},
    {"Slide", "how far the strips slide sideways, up to a quarter of the width"},
    {"Speed", "how fast the strips slide and flicker in and out"},
    {"Mono", "0 keeps the strips' colours, 1 turns them grey"},
    {"Show", "share of the strips visible at a time; 1 shows all of them"},
    {"Background",
     "least opacity inside a visible strip: 1 makes the strips solid paper off the subject too"},
    {"Volume_3D", "relief lighting on the strips"},
    {"Mix",
     "from the input (0) to the effect (1); the inertia displacement stays even at 0 (see "
     "Inertia)"},
    {"Motion_Mode", "Motion reveals the picture where the subject moves"},
    {"Motion", "strength of the motion reveal"},
    {"Motion_Sens", "how small a movement the motion reveal responds to"},
    {"Motion_Decay", "how slowly the motion trail fades"},
    {"Studio_3D", "studio relief lighting over the finished picture"},
    {"Debris", "amount of debris torn off the moving subject (with a Material other than None)"},
    {"Collide", "how strongly debris pieces collide"},
    {"Ground", "above 0.5 debris lands on a floor at the bottom of the picture"},
    {"Material", "what the debris is made of; None turns debris off"},
    {"Edge_Smooth",
     "smooths the subject's edges over time: more calms a flickering key, but above about 0.3 a "
     "fast subject leaves faint rings behind its soft edge, one per past frame (the looks use "
     "0.3)"},
    {"Inertia",
     "how far the picture lags and overshoots behind a moving subject; 0 for a dry picture"},
    {"Scope", "Person follows the subject; Full Frame treats the whole picture as the subject"},
    {"Mask_Source", "the subject is the input's alpha, or what its luma key lets through"},
    {"Luma_Key", "brightness above which the luma key counts the picture as the subject"},
    {"Render_Scale", "size the effect is drawn at: Auto is full size up to about 4K"},
};

}  // namespace

std::string ParameterNote(const std::string& name) {
  for (const Note& note : kNotes) {
    // std::string == const char* compares contents, and whole strings only: "Motion" finds the
    // Motion row, not Motion_Mode, and "motion" finds nothing.
    if (name == note.name) return note.text;
  }
  // The empty string is the only answer for a name with no row.
  return {};
}

}  // namespace kiv::presets
