// Values a host may send although no slider produces them: every parameter at NaN,
// +-Inf, +-1e30 and just outside its range, with every "Material" the plug-in offers.
// Each must still give valid premultiplied output, no GL error and no crash; and once
// the value is back to normal, the analysis fields the frames keep must hold numbers
// again, not a NaN that stays for the instance's life.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "gl/host_test_support.h"
#include "support/pipeline_harness.h"

namespace {

using kiv::host::HostFramebuffer;
using kiv::host::InputTexture;
using kiv::host::ParameterInfo;
using kiv::host::PluginInstance;

// Wide and low, so the analysis fields are at their smallest (480 x 16): the frames stay
// cheap, and every field pass still runs.
constexpr int kWidth = 256, kHeight = 8;

// A soft-edged coloured disc moving across a transparent background.
std::vector<std::uint8_t> Subject(int frame) {
  return kiv::test::Picture(kWidth, kHeight, [frame](int x, int y) {
    const float dx = static_cast<float>(x - 20 - 3 * (frame % 8)), dy = static_cast<float>(y - 18);
    const float a = std::fmin(1.0f, std::fmax(0.0f, (13.0f - std::sqrt(dx * dx + dy * dy)) / 4.0f));
    return kiv::test::Pixel{0.9f, 0.3f + 0.01f * static_cast<float>(x), 0.6f, a};
  });
}

// The hostile values for one parameter: the non-finite ones, the enormous ones, and the
// nearest values outside its range (for an option: just outside its labels, values the
// value model keeps and that round to no label).
constexpr int kHostileKinds = 7;
std::vector<float> HostileValues(const ParameterInfo& p) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  std::vector<float> values = {std::numeric_limits<float>::quiet_NaN(), kInf, -kInf, 1e30f, -1e30f};
  if (p.type == ffgl::kTypeOption) {
    values.push_back(-0.9f);
    values.push_back(static_cast<float>(p.labels.size()) - 0.1f);
  } else {
    values.push_back(std::nextafter(p.minimum, -kInf) - 0.01f * (p.maximum - p.minimum));
    values.push_back(std::nextafter(p.maximum, kInf) + 0.01f * (p.maximum - p.minimum));
  }
  return values;
}

struct Problem {
  int count = 0;
  std::string first;
};

Problem InvalidPixels(const std::vector<float>& pixels) {
  Problem problem;
  for (std::size_t i = 0; i < pixels.size(); i += 4) {
    const float r = pixels[i], g = pixels[i + 1], b = pixels[i + 2], a = pixels[i + 3];
    const bool finite =
        std::isfinite(r) && std::isfinite(g) && std::isfinite(b) && std::isfinite(a);
    if (finite && a >= 0.0f && a <= 1.0f && r >= 0.0f && g >= 0.0f && b >= 0.0f && r <= a &&
        g <= a && b <= a) {
      continue;
    }
    if (problem.count++ == 0) {
      problem.first =
          testing::PrintToString(testing::Message() << "pixel " << i / 4 << " = (" << r << ", " << g
                                                    << ", " << b << ", " << a << ")");
    }
  }
  return problem;
}

// On every material, each kind of hostile value in every parameter at once, two frames
// each. On "None" and on "Auto" (the effect's own debris material), each parameter alone,
// one hostile value after another, a frame each, so every frame also starts from the
// history the frame before left. Between the sweeps the values go back to the base.
TEST(HostileValues, EveryParameterOnEveryMaterialGivesValidOutput) {
  kiv::test::Context();
  const kiv::host::PluginLibrary& plugin = kiv::test::Plugin();
  const std::vector<ParameterInfo> params = plugin.Parameters();
  const auto material = plugin.FindParameter("Material");
  ASSERT_TRUE(material.has_value());
  const std::vector<std::string>& materials = params[*material].labels;
  ASSERT_GE(materials.size(), 2u);

  HostFramebuffer output(kWidth, kHeight, GL_RGBA32F);
  InputTexture input(kWidth, kHeight);
  int frame = 0;
  auto render = [&](PluginInstance& instance) {
    input.Upload(Subject(frame));
    instance.SetTime(50.0 + frame / 60.0);
    ++frame;
    ASSERT_EQ(instance.ProcessFrame(&input, output), ffgl::kSuccess);
    ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    const Problem problem = InvalidPixels(output.ReadFloatPixels());
    ASSERT_EQ(problem.count, 0) << "first " << problem.first;
  };

  // One instance through every material: its programs are built once.
  std::string error;
  auto instance = PluginInstance::Create(plugin, kWidth, kHeight, &error);
  ASSERT_NE(instance, nullptr) << error;
  // Every optional step of the main program on, so each hostile value meets all of them.
  std::vector<float> base(params.size());
  for (const ParameterInfo& p : params) base[p.index] = p.defaultValue;
  for (const auto& [name, value] : {std::pair<const char*, float>{"Studio_3D", 0.5f},
                                    {"Volume_3D", 0.5f},
                                    {"Motion_Mode", 1.0f},
                                    {"Mono", 0.0f}}) {
    const auto index = plugin.FindParameter(name);
    ASSERT_TRUE(index.has_value()) << name;
    base[*index] = value;
  }
  auto restore = [&] {
    for (const ParameterInfo& p : params) instance->SetParameter(p.index, base[p.index]);
  };

  for (std::size_t m = 0; m < materials.size(); ++m) {
    SCOPED_TRACE("Material \"" + materials[m] + "\"");
    base[*material] = static_cast<float>(m);
    restore();
    ASSERT_NO_FATAL_FAILURE(render(*instance));
    for (int kind = 0; kind < kHostileKinds; ++kind) {
      for (const ParameterInfo& p : params) {
        if (p.index != *material) instance->SetParameter(p.index, HostileValues(p)[kind]);
      }
      SCOPED_TRACE(testing::Message()
                   << "every other parameter at " << HostileValues(params[0])[kind] << " (kind "
                   << kind << ")");
      for (int i = 0; i < 2; ++i) ASSERT_NO_FATAL_FAILURE(render(*instance));
    }
    restore();
    if (m > 1) continue;
    for (const ParameterInfo& p : params) {
      // "Material"'s own hostile values once, from "None".
      if (p.index == *material && m != 0) continue;
      for (float value : HostileValues(p)) {
        SCOPED_TRACE(testing::Message() << p.name << " = " << value);
        instance->SetParameter(p.index, value);
        ASSERT_NO_FATAL_FAILURE(render(*instance));
      }
      instance->SetParameter(p.index, base[p.index]);
    }
    ASSERT_NO_FATAL_FAILURE(render(*instance));
  }
}

// Every texel of the targets that carry history from frame to frame.
std::string FirstNonFinite(const FXBase& fx) {
  const kiv::FieldSet& fields = fx.FieldTargets();
  struct Named {
    const char* name;
    const kiv::RenderTarget& target;
  };
  const Named targets[] = {
      {"maskField", kiv::test::ReadHalf(fields.maskField)},
      {"motionField", kiv::test::ReadHalf(fields.motionField)},
      {"physField", fields.physics.ReadField()},
      {"physVTex", fields.physics.ReadVelocity()},
      {"stabInput", kiv::test::ReadHalf(fx.StabInputTargets())},
      {"revealField", kiv::test::ReadHalf(fx.RevealFieldTargets())},
  };
  for (const Named& t : targets) {
    if (!t.target.Exists()) return std::string(t.name) + " missing";
    const kiv::fieldref::Image image = kiv::test::ReadTarget(t.target);
    for (const kiv::fieldref::Rgba& texel : image.texels) {
      for (float v : {texel.r, texel.g, texel.b, texel.a}) {
        if (!std::isfinite(v)) return std::string(t.name) + " holds " + std::to_string(v);
      }
    }
  }
  return "";
}

// One frame with the hostile value, one with the default back: the fields the next
// frames build on hold numbers again. A NaN that got into a temporal pass's history
// would stay there until the instance is torn down.
TEST(HostileValues, NoValueLeavesANonNumberInTheFieldHistories) {
  kiv::test::DirectInstance instance(kWidth, kHeight);
  ASSERT_TRUE(instance.Ready());
  kiv::test::ProbeEffect& fx = instance.Effect();
  // The reveal runs the motion history, so every temporal pass is in play.
  fx.Set("Motion_Mode", 1.0f);
  InputTexture input(kWidth, kHeight);
  int frame = 0;
  auto render = [&] {
    input.Upload(Subject(frame));
    ASSERT_EQ(instance.Frame(input, 80.0 + frame++ / 60.0), ffgl::kSuccess);
  };
  for (int i = 0; i < 3; ++i) ASSERT_NO_FATAL_FAILURE(render());
  for (std::uint32_t index = 0; index < fx.ParameterCount(); ++index) {
    const ffgl::ParamRecord& record = *fx.Record(index);
    ParameterInfo info;
    info.type = record.type;
    info.minimum = record.minimum;
    info.maximum = record.maximum;
    for (const auto& element : record.elements) info.labels.push_back(element.label);
    for (float value : HostileValues(info)) {
      SCOPED_TRACE(testing::Message() << record.name << " = " << value);
      ASSERT_EQ(fx.SetNumber(index, value), ffgl::kSuccess);
      ASSERT_NO_FATAL_FAILURE(render());
      ASSERT_EQ(fx.SetNumber(index, record.name == "Motion_Mode" ? 1.0f : record.defaultValue),
                ffgl::kSuccess);
      ASSERT_NO_FATAL_FAILURE(render());
      ASSERT_EQ(FirstNonFinite(fx), "");
    }
  }
}

}  // namespace
