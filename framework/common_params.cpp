// The block of framework parameters every effect shows after its own.
#include <string>

#include "framework/fx_base.h"

namespace {

using ffglqs::ParamOption;
using ffglqs::ParamRange;

// Mask presets accepted by AddCommonParameters: preset 1 makes Luma Key the default mask source
// with Person scope, and preset 2 makes Full Frame the default scope with the Alpha source. Any
// other value gives Person scope and the Alpha source.
constexpr int kMaskPresetLumaPerson = 1;
constexpr int kMaskPresetFullFrame = 2;

}  // namespace

void FXBase::AddCommonParameters(bool make3D, int maskPreset) {
  // The motion block is added only when the effect has not declared "Motion_Sens" itself. When it
  // has, motionReveal and motionEnabled are also left as the effect set them.
  if (!ParameterByName("Motion_Sens")) {
    AddOption(ParamOption::Create("Motion_Mode", {"No Motion", "Motion"}, 0));
    AddRange(ParamRange::Create("Motion", 1.0f, {0.0f, 1.0f}));
    AddRange(ParamRange::Create("Motion_Sens", 0.6f, {0.0f, 1.0f}));
    AddRange(ParamRange::Create("Motion_Decay", 0.92f, {0.0f, 0.99f}));
    motionReveal = true;
    motionEnabled = true;
  }
  if (make3D) AddRange(ParamRange::Create("Studio_3D", 0.0f, {0.0f, 1.0f}));

  AddRange(ParamRange::Create("Debris", 0.35f, {0.0f, 1.0f}));
  AddRange(ParamRange::Create("Collide", 1.0f, {0.0f, 1.0f}));
  AddRange(ParamRange::Create("Ground", 1.0f, {0.0f, 1.0f}));
  AddOption(ParamOption::Create("Material",
                                {"None", "Auto", "Fragment", "Solid", "Leaf Paper", "Water",
                                 "Viscous", "Gas Fire", "Light", "Sparks", "Sand Dust", "Digital"},
                                0));
  AddRange(ParamRange::Create("Edge_Smooth", 0.8f, {0.0f, 1.0f}));
  AddRange(ParamRange::Create("Inertia", 1.0f, {0.0f, 2.0f}));
  // The default is the option index: 0 for Full Frame when maskPreset is 2, 1 for Person
  // otherwise.
  AddOption(ParamOption::Create("Scope", {"Full Frame", "Person"},
                                maskPreset == kMaskPresetFullFrame ? 0 : 1));
  AddOption(ParamOption::Create("Mask_Source", {"Alpha (KivAlpha)", "Luma Key"},
                                maskPreset == kMaskPresetLumaPerson ? 1 : 0));
  AddRange(ParamRange::Create("Luma_Key", 0.12f, {0.0f, 1.0f}));
  AddOption(ParamOption::Create("Render_Scale", {"Auto", "Full", "75%", "50%"}, 0));

  // The host shows every name, the effect's own included, with spaces.
  for (std::uint32_t i = 0; i < ParameterCount(); ++i) {
    // Only the display name changes. Lookups such as ParamValue("Debris") keep using the
    // underscore name, so "Motion_Decay" is still found under that name but shown as "Motion
    // Decay".
    std::string shown = Record(i)->name;
    for (char& c : shown) {
      if (c == '_') c = ' ';
    }
    SetDisplayName(i, shown, false);
  }
}
