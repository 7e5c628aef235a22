// The quick-start layer's parameter model: value rules, host records, display text and
// the uniform declarations of composed fragment texts. No GL is needed for any of it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "host/ffglqs_param.h"
#include "host/ffglqs_plugin.h"
#include "host/parameter_text.h"

namespace {

using ffglqs::ParamOption;
using ffglqs::ParamRange;

// Non-finite inputs shared by the value-rule and formatting tests.
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInfinity = std::numeric_limits<float>::infinity();

// An effect layer with one range and one four-label option, as an effect would add them.
class TwoParameters : public ::testing::Test {
 protected:
  TwoParameters() {
    // The range is added first, so it takes index 0 and the option index 1. The option starts on
    // label 0, "Auto".
    effect_.AddRange(ParamRange::Create("Strips", 4.0f, {1.0f, 10.0f}));
    effect_.AddOption(ParamOption::Create("Render_Scale", {"Auto", "Full", "75%", "50%"}, 0));
  }
  ffglqs::Effect effect_;
};

TEST_F(TwoParameters, SetNumberFollowsEachKindsValueRule) {
  struct ValueCase {
    std::uint32_t index;
    float sent;
    float stored;
  };
  // For example, −0.999 and −0.5 truncate to label 0 and are kept as sent, and 1.5 and 3.999 stay
  // unrounded. By contrast, 4.0, −1 and every non-finite value are replaced by 0.
  const ValueCase cases[] = {
      // Option: kept when its integer part (toward zero) names a label, else 0.
      {1, 2.0f, 2.0f},
      {1, 1.5f, 1.5f},
      {1, 3.999f, 3.999f},
      {1, -0.5f, -0.5f},
      {1, -0.999f, -0.999f},
      {1, 4.0f, 0.0f},
      {1, 7.0f, 0.0f},
      {1, -1.0f, 0.0f},
      {1, -3.0f, 0.0f},
      {1, kInfinity, 0.0f},
      {1, -kInfinity, 0.0f},
      {1, kNaN, 0.0f},
      // Range: stored as sent, never clamped.
      {0, 12.5f, 12.5f},
      {0, -3.0f, -3.0f},
      {0, 1e30f, 1e30f},
      {0, kInfinity, kInfinity},
      {0, kNaN, kNaN},
  };
  for (const ValueCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "index " << c.index << " sent " << c.sent);
    effect_.SetNumber(c.index, 1.0f);  // a different value first, so the rule must act
    EXPECT_EQ(effect_.SetNumber(c.index, c.sent), ffgl::kSuccess);
    // NaN never compares equal, so a stored NaN is checked with isnan.
    if (std::isnan(c.stored)) {
      EXPECT_TRUE(std::isnan(effect_.GetNumber(c.index)));
    } else {
      EXPECT_EQ(effect_.GetNumber(c.index), c.stored);
    }
  }
}

TEST_F(TwoParameters, IndicesPastTheListChangeNothing) {
  // Index 2 is past both parameters, so SetNumber fails, GetNumber reads 0 and ParameterText is
  // null.
  EXPECT_EQ(effect_.SetNumber(2, 5.0f), ffgl::kFailure);
  EXPECT_EQ(effect_.GetNumber(2), 0.0f);
  EXPECT_EQ(effect_.ParameterText(2), nullptr);
  // Neither parameter holds text, so SetText on index 0 fails and leaves its value of 4 untouched.
  EXPECT_EQ(effect_.SetText(0, "x"), ffgl::kFailure);
  EXPECT_EQ(effect_.GetText(0), nullptr);
  EXPECT_EQ(effect_.GetNumber(0), 4.0f);
}

// A default index with no label falls back to 0 rather than to the last label.
TEST(ParamOption, DefaultIndexPastTheLabelsStartsAtZero) {
  EXPECT_EQ(ParamOption::Create("Scope", {"Full Frame", "Person"}, 1)->GetValue(), 1.0f);
  EXPECT_EQ(ParamOption::Create("Scope", {"Full Frame", "Person"}, 2)->GetValue(), 0.0f);
}

// Neither the value nor the record's default is clamped to the range.
TEST(ParamRange, CreationKeepsAValueOutsideItsRange) {
  ffglqs::Effect effect;
  effect.AddRange(ParamRange::Create("Wide", 12.0f, {0.0f, 10.0f}));
  EXPECT_EQ(effect.GetNumber(0), 12.0f);
  EXPECT_EQ(effect.Record(0)->defaultValue, 12.0f);
}

// Type 10 marks a range and 11 an option. A range carries one unlabelled element of value 0. An
// option carries one element per label, valued by its index, while its own minimum and maximum
// stay 0 and 1 whatever the label count.
TEST_F(TwoParameters, RecordsDescribeBothKinds) {
  const ffgl::ParamRecord& range = *effect_.Record(0);
  EXPECT_EQ(range.index, 0u);
  EXPECT_EQ(range.name, "Strips");
  EXPECT_EQ(range.type, 10u);
  EXPECT_EQ(range.usage, 0u);
  EXPECT_TRUE(range.visible);
  EXPECT_EQ(range.minimum, 1.0f);
  EXPECT_EQ(range.maximum, 10.0f);
  EXPECT_EQ(range.defaultValue, 4.0f);
  ASSERT_EQ(range.elements.size(), 1u);
  EXPECT_EQ(range.elements[0].label, "");
  EXPECT_EQ(range.elements[0].value, 0.0f);
  EXPECT_EQ(range.eventFlags, 0u);

  const ffgl::ParamRecord& option = *effect_.Record(1);
  EXPECT_EQ(option.index, 1u);
  EXPECT_EQ(option.type, 11u);
  EXPECT_EQ(option.minimum, 0.0f);
  EXPECT_EQ(option.maximum, 1.0f);
  EXPECT_EQ(option.defaultValue, 0.0f);
  ASSERT_EQ(option.elements.size(), 4u);
  const char* labels[] = {"Auto", "Full", "75%", "50%"};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(option.elements[i].label, labels[i]);
    EXPECT_EQ(option.elements[i].value, static_cast<float>(i));
  }
  EXPECT_TRUE(option.group.empty());
  EXPECT_TRUE(option.defaultText.empty());
}

// An event is raised only when asked and when the name differs from the current one. So renaming
// to "Strip Count" silently and then repeating that name with true raises nothing, while switching
// back to "Strips" with true raises the flag.
TEST_F(TwoParameters, DisplayNameRaisesAnEventOnlyWhenAskedAndChanged) {
  effect_.SetDisplayName(0, "Strips", false);
  effect_.SetDisplayName(0, "Strip Count", false);
  EXPECT_EQ(effect_.Record(0)->eventFlags, 0u);
  effect_.SetDisplayName(0, "Strip Count", true);
  EXPECT_EQ(effect_.Record(0)->eventFlags, 0u);
  effect_.SetDisplayName(0, "Strips", true);
  EXPECT_EQ(effect_.Record(0)->eventFlags, ffgl::kEventDisplayName);
  EXPECT_EQ(effect_.Record(0)->displayName, "Strips");
}

// Lookup compares the whole name exactly, so a change of case, a missing last letter or a trailing
// space all miss.
TEST_F(TwoParameters, ParameterByNameIsExact) {
  EXPECT_EQ(effect_.ParameterByName("Render_Scale"), effect_.Params()[1]);
  EXPECT_EQ(effect_.ParameterByName("render_scale"), nullptr);
  EXPECT_EQ(effect_.ParameterByName("Render_Scal"), nullptr);
  EXPECT_EQ(effect_.ParameterByName("Render_Scale "), nullptr);
}

// One "uniform float" line per parameter, in index order, straight after the line
// that declares inputTexture, then the text.
TEST_F(TwoParameters, ComposedTextDeclaresEveryParameter) {
  const std::string text = "void main() { fragColor = vec4( Strips ); }\n";
  const std::string composed = effect_.ComposeFragmentText(text);
  // rfind from position 0 tests for a prefix: the composed text must begin with the version line.
  EXPECT_EQ(composed.rfind("\n\t\t#version 410 core\n", 0), 0u) << composed;
  // The standard declarations come before the sampler line. Everything after it is the parameter
  // uniforms, then the text unchanged.
  const std::string sampler = "uniform sampler2D inputTexture;\n\t";
  const std::size_t at = composed.find(sampler);
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(composed.substr(at + sampler.size()),
            "uniform float Strips;\nuniform float Render_Scale;\n" + text);
  for (const char* standard :
       {"uniform vec2 resolution;", "uniform float time;", "uniform float deltaTime;",
        "uniform int frame;", "uniform float bpm;", "uniform float phase;", "in vec2 i_uv;"}) {
    EXPECT_NE(composed.find(standard), std::string::npos) << standard;
  }
}

// "%f" in a shared 16-byte buffer, cleared first; a text of 16 characters or more is
// shortened so a terminator always fits.
TEST(ParameterText, FormatsIntoSixteenTerminatedBytes) {
  struct TextCase {
    float value;
    const char* exact;  // nullptr: must fit and read back within float precision
  };
  // 99999992 prints as 15 characters and just fits with its terminator. 1e8f would print 16
  // characters, so it and the larger values must be shortened.
  const TextCase cases[] = {
      {4.0f, "4.000000"},
      {1.0f, "1.000000"},
      {12.5f, "12.500000"},
      {-0.25f, "-0.250000"},
      {1e7f, "10000000.000000"},
      {-1e6f, "-1000000.000000"},
      {99999992.0f, "99999992.000000"},
      {1e8f, nullptr},
      {-1e8f, nullptr},
      {123456789.0f, nullptr},
      {1e20f, nullptr},
      {-3.4e38f, nullptr},
      {kInfinity, nullptr},
      {kNaN, nullptr},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.value);
    // The formatted text "-123456.750000" fills 14 bytes of the shared buffer, so the byte checks
    // below show the buffer is cleared, not merely terminated.
    ffglqs::FormatParameterText(-123456.75f);  // leaves a long text behind
    const char* text = ffglqs::FormatParameterText(c.value);
    // The terminator must fall within the 16 bytes, and every byte after it must be zero.
    const void* end = std::memchr(text, '\0', 16);
    ASSERT_NE(end, nullptr);
    for (auto i = static_cast<std::size_t>(static_cast<const char*>(end) - text); i < 16; ++i) {
      EXPECT_EQ(text[i], '\0') << "byte " << i << " of " << text;
    }
    if (c.exact != nullptr) {
      EXPECT_STREQ(text, c.exact);
    } else if (std::isnan(c.value) || std::isinf(c.value)) {
      const double back = std::strtod(text, nullptr);
      EXPECT_TRUE(std::isnan(c.value) ? std::isnan(back) : back == c.value) << text;
    } else {
      // Shortened finite values must still parse back within a relative 1e-7, so the shortening
      // cannot simply drop digits from the integer part.
      EXPECT_NEAR(std::strtod(text, nullptr) / c.value, 1.0, 1e-7) << text;
    }
  }
}

}  // namespace
