#pragma once
// An effect built like any other, so its main program carries the generic main wrapper
// around the test's own code, and whose physics and reveal fields can be replaced with
// known contents once stage "fields" is done.
#include <gtest/gtest.h>

#include <string>

#include "framework/fx_base.h"
#include "support/field_reference.h"
#include "support/pipeline_harness.h"

namespace kiv::test {

class WrapperProbe : public FXBase {
 public:
  // `source` must not mention "inertia" or "bodyVel", so the wrapper has the generic inertia.
  explicit WrapperProbe(const std::string& source, int make3D = 0, int maskPreset = kAlphaPerson) {
    SetupEffect(source, make3D, 0, maskPreset);
  }

  void Set(const std::string& name, float value) {
    const auto param = ParameterByName(name);
    ASSERT_NE(param, nullptr) << name;
    param->SetValue(value);
  }

  // Contents for the physField read half (480 x fieldHeight) and the revealField read half
  // (the stabilised input's size); empty images leave a field as the frame made it.
  fieldref::Image physics;
  fieldref::Image reveal;

  void OnFieldsReady() override {
    if (!physics.texels.empty()) {
      const RenderTarget& target = FieldTargets().physics.ReadField();
      EXPECT_EQ(target.Width(), physics.width);
      EXPECT_EQ(target.Height(), physics.height);
      WriteTexture(target.Texture(), physics);
    }
    const TargetPair& pair = RevealFieldTargets();
    if (!reveal.texels.empty() && pair.half[pair.read].Exists()) {
      EXPECT_EQ(pair.half[pair.read].Width(), reveal.width);
      EXPECT_EQ(pair.half[pair.read].Height(), reveal.height);
      WriteTexture(pair.half[pair.read].Texture(), reveal);
    }
  }
};

using WrapperInstance = EffectInstance<WrapperProbe>;

}  // namespace kiv::test
