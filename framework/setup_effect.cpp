// Turns an effect's one GLSL source into its main, pre and state texts.
#include <algorithm>
#include <string>

#include "framework/fx_base.h"
#include "framework/shader_assembly.h"

void FXBase::SetupEffect(std::string_view source, int make3D, int autoMaterialIndex,
                         int maskPreset) {
  // Out-of-range indices are pinned to the nearest end: 12 becomes 9, and -1 becomes 0.
  autoMaterial = std::clamp(autoMaterialIndex, 0, 9);
  AddCommonParameters(make3D != 0, maskPreset);
  // Decided from the raw source, because the flag feeds the main prelude below.
  genericInertia = kiv::HasGenericInertia(source);

  kiv::AssemblyFlags flags;
  flags.genericInertia = genericInertia;
  flags.make3D = make3D != 0;
  flags.motionReveal = motionReveal;
  flags.brand = brandEnabled;
  SetMainText(kiv::BuildMainText(source, flags));
  // Pre and state texts are built only for passes the effect enabled.
  if (preEnabled) preSource = kiv::BuildPreText(source);
  if (stateEnabled) stateSource = kiv::BuildStateText(source);
}
