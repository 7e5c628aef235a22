#include "effects/zezo_sorvaneth.h"

#include "glsl/effects.h"
#include "host/ffglqs_param.h"

namespace {

struct Slider {
  const char* name;
  float value;
  float min;
  float max;
};

// The host lists them in this order, before the framework's common block.
constexpr Slider kSliders[] = {
    {"Strips", 4.0f, 1.0f, 10.0f},    {"Tear", 0.5f, 0.0f, 1.0f},      {"Slide", 0.5f, 0.0f, 1.0f},
    {"Speed", 0.5f, 0.0f, 3.0f},      {"Mono", 1.0f, 0.0f, 1.0f},      {"Show", 0.8f, 0.0f, 1.0f},
    {"Background", 0.0f, 0.0f, 1.0f}, {"Volume_3D", 0.0f, 0.0f, 1.0f}, {"Mix", 1.0f, 0.0f, 1.0f},
};

// The pre-pass is a table, not a picture: the shader addresses its 20 edge rows and 4096
// samples with texelFetch, so its size must not follow the output.
constexpr int kEdgeSamples = 4096;
constexpr int kEdgeRows = 20;

constexpr int kMake3D = 1;
constexpr int kLeafPaper = 2;  // debris material used when "Material" is "Auto"
constexpr int kAlphaPersonMask = 0;

}  // namespace

ZEZO_Sorvaneth::ZEZO_Sorvaneth() {
  EnablePre(kEdgeSamples, kEdgeRows);
  for (const Slider& s : kSliders)
    AddRange(ffglqs::ParamRange::Create(s.name, s.value, ffglqs::Range{s.min, s.max}));
  SetupEffect(kiv::glsl::effects_sorvaneth, kMake3D, kLeafPaper, kAlphaPersonMask);
}

ZEZO_Sorvaneth::~ZEZO_Sorvaneth() = default;
