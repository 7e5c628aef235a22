#pragma once
// The torn-strip effect linked directly, for tests that need its targets: parameters set by
// name, the pre-pass table read back, and optionally a table of the test's own put in place
// of the pre-pass's just before the main pass draws.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "effects/zezo_sorvaneth.h"
#include "framework/fx_base.h"
#include "platform/gl.h"
#include "support/pipeline_harness.h"
#include "support/sorvaneth_reference.h"

namespace kiv::test {

class TornStripProbe : public ZEZO_Sorvaneth {
 public:
  void Set(const std::string& name, float value) {
    const auto param = ParameterByName(name);
    ASSERT_NE(param, nullptr) << name;
    param->SetValue(value);
  }

  // The pre-pass table as the frame left it: one value per texel, row by row.
  std::vector<float> Table() const {
    const fieldref::Image image = ReadTarget(PreTarget());
    std::vector<float> values;
    values.reserve(image.texels.size());
    for (const fieldref::Rgba& texel : image.texels) values.push_back(texel.r);
    return values;
  }

  // When not empty (4096 x 20 values, row by row), the main pass reads this table instead of
  // the pre-pass's.
  std::vector<float> replacementTable;

  void OnBeforeMainDraw() override {
    if (replacementTable.empty()) return;
    fieldref::Image image(sorvanethref::kTableWidth, sorvanethref::kTableRows);
    for (std::size_t i = 0; i < image.texels.size(); ++i) {
      const float v = replacementTable[i];
      image.texels[i] = {v, v, v, v};
    }
    WriteTexture(PreTarget().Texture(), image);
  }
};

using TornStripInstance = EffectInstance<TornStripProbe>;

}  // namespace kiv::test
