// The frei0r filter's pure rules: its time and when history starts afresh, and how frei0r
// values become plug-in values.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <iterator>
#include <vector>

#include "bridges/frei0r/host_time.h"
#include "bridges/frei0r/parameter_map.h"

namespace kiv::frei0r {
namespace {

TEST(Frei0rTime, FramesOfPlaybackContinueEveryOtherTimeRestarts) {
  struct Case {
    const char* name;
    double previous, next;
    bool restart;
  };
  // A frame continues history only when the time moves forward by at most 0.25 s: 1.25 continues
  // and 1.3 restarts. A repeated time or any step back restarts.
  const Case cases[] = {
      {"next frame at 25 fps", 1.0, 1.04, false},    {"a few frames dropped", 1.0, 1.2, false},
      {"the longest step", 1.0, 1.25, false},        {"a seek ahead", 1.0, 1.3, true},
      {"the same frame again", 1.0, 1.0, true},      {"a step back", 1.04, 1.0, true},
      {"a loop back to the start", 9.96, 0.0, true},
  };
  for (const Case& c : cases) {
    // Each case uses a fresh rule, so it starts with no frame drawn and its first frame never asks
    // for a restart.
    HistoryRule rule;
    EXPECT_FALSE(rule.NeedsRestart(c.previous)) << c.name << ": a first frame";
    rule.Drawn(c.previous);
    EXPECT_EQ(rule.NeedsRestart(c.next), c.restart) << c.name;
  }
}

TEST(Frei0rTime, MillisecondsFromFfmpegAndLostTimes) {
  // Milliseconds are divided by 1000, seconds pass through unchanged, and NaN becomes 0.
  EXPECT_DOUBLE_EQ(HostSeconds(40.0, TimeUnit::kMilliseconds), 0.04);
  EXPECT_DOUBLE_EQ(HostSeconds(0.04, TimeUnit::kSeconds), 0.04);
  EXPECT_EQ(HostSeconds(std::nan(""), TimeUnit::kSeconds), 0.0);
  // INT64_MIN "no time" times 1/25 s, as ffmpeg 5.1 hands it over after dividing by 1000.
  EXPECT_TRUE(IsLostTime(-9223372036854775808.0 / 25.0));
  // Ordinary negative times such as −1.5 are not treated as lost.
  EXPECT_FALSE(IsLostTime(-1.5));
  EXPECT_FALSE(IsLostTime(0.0));
}

TEST(Frei0rTime, CallersInLibavfilterSendMilliseconds) {
  // Never unloaded: what its libraries allocate as they load would then count as leaked.
  void* avfilter = dlopen("libavfilter.so.8", RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  ASSERT_NE(avfilter, nullptr) << dlerror();
  // An address inside libavfilter marks its caller as sending milliseconds. An address in this
  // test binary, or null, means seconds.
  EXPECT_EQ(TimeUnitOfCaller(dlsym(avfilter, "avfilter_version")), TimeUnit::kMilliseconds);
  EXPECT_EQ(TimeUnitOfCaller(reinterpret_cast<const void*>(&HostSeconds)), TimeUnit::kSeconds);
  EXPECT_EQ(TimeUnitOfCaller(nullptr), TimeUnit::kSeconds);
  // Because of RTLD_NODELETE, the library stays mapped after dlclose, which only drops this
  // handle's reference.
  dlclose(avfilter);
}

// Builds a one-entry table for a standard parameter named Strips and returns its bridged form, so
// tests see the bridge's own range and explanation.
BridgeParameter Range(float minimum, float maximum) {
  host::ParameterInfo info;
  info.name = "Strips";
  info.type = ffgl::kTypeStandard;
  info.minimum = minimum;
  info.maximum = maximum;
  return BridgeParameters({info}).front();
}

// The maximum of 4 matches the five labels, indices 0 to 4.
BridgeParameter Materials() {
  host::ParameterInfo info;
  info.name = "Material";
  info.type = ffgl::kTypeOption;
  info.maximum = 4.0f;
  info.labels = {"None", "Auto", "Fragment", "Solid", "Leaf Paper"};
  return BridgeParameters({info}).front();
}

TEST(Frei0rParameters, DoublesCoverTheRangeAndNeverLeaveIt) {
  const BridgeParameter strips = Range(1.0f, 10.0f);
  EXPECT_EQ(strips.name, "Strips");
  EXPECT_EQ(ValueFromDouble(strips, 0.0), 1.0f);
  EXPECT_EQ(ValueFromDouble(strips, 1.0), 10.0f);
  // Doubles from 0 to 1 map linearly onto the range: 5/9 gives 1 + 9 · 5/9 = 6, and the rounded
  // 0.5555555556 still lands on the float 6. Values outside 0..1, and HUGE_VAL, are held to the
  // ends, while NaN gives no value at all.
  EXPECT_EQ(ValueFromDouble(strips, 5.0 / 9.0), 6.0f);
  EXPECT_EQ(ValueFromDouble(strips, 0.5555555556), 6.0f);
  EXPECT_EQ(ValueFromDouble(strips, 7.0), 10.0f);
  EXPECT_EQ(ValueFromDouble(strips, -3.0), 1.0f);
  EXPECT_EQ(ValueFromDouble(strips, HUGE_VAL), 10.0f);
  EXPECT_FALSE(ValueFromDouble(strips, std::nan("")).has_value());
  // DoubleFromValue is the inverse mapping, taking 6 back to 5/9.
  EXPECT_NEAR(DoubleFromValue(strips, 6.0f), 5.0 / 9.0, 1e-9);
  EXPECT_NE(strips.explanation.find("1 .. 10"), std::string::npos) << strips.explanation;
}

TEST(Frei0rParameters, NamedAsThePluginShowsThem) {
  struct Case {
    const char* name;
    std::uint32_t type;
    const char* shown;
  };
  // Each underscore becomes exactly one space, so doubled and trailing underscores keep their
  // spaces.
  const Case cases[] = {
      {"Motion_Sens", ffgl::kTypeStandard, "Motion Sens"},
      {"Volume_3D", ffgl::kTypeStandard, "Volume 3D"},
      {"Mask_Source", ffgl::kTypeOption, "Mask Source"},
      {"Strips", ffgl::kTypeStandard, "Strips"},
      {"Edge__Glow_", ffgl::kTypeStandard, "Edge  Glow "},
  };
  std::vector<host::ParameterInfo> table;
  for (const Case& c : cases) {
    host::ParameterInfo info;
    info.name = c.name;
    info.type = c.type;
    info.labels = {"One", "Two"};
    table.push_back(info);
  }
  const std::vector<BridgeParameter> parameters = BridgeParameters(table);
  ASSERT_EQ(parameters.size(), std::size(cases));
  for (std::size_t i = 0; i < parameters.size(); ++i) {
    EXPECT_EQ(parameters[i].name, cases[i].shown) << cases[i].name;
    // The plug-in's own name stays with it, to find its explanation by.
    EXPECT_EQ(parameters[i].info.name, cases[i].name);
  }
}

TEST(Frei0rParameters, OptionsByLabelOrIndexOnly) {
  const BridgeParameter material = Materials();
  struct Case {
    const char* text;
    std::optional<float> value;
  };
  // Labels match regardless of case. Otherwise only a whole-number text naming an index from 0 to
  // 4 is accepted, so "5", "-1", "1.5", the empty text, "nan" and a null pointer give nothing.
  const Case cases[] = {
      {"Leaf Paper", 4.0f},  {"leaf paper", 4.0f},    {"2", 2.0f},
      {"0", 0.0f},           {"5", std::nullopt},     {"-1", std::nullopt},
      {"1.5", std::nullopt}, {"Stone", std::nullopt}, {"", std::nullopt},
      {"nan", std::nullopt}, {nullptr, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ValueFromText(material, c.text), c.value) << (c.text ? c.text : "(null)");
  }
  EXPECT_EQ(TextFromValue(material, 4.0f), "Leaf Paper");
  // The explanation lists the labels joined by ", ".
  EXPECT_NE(material.explanation.find("None, Auto, Fragment, Solid, Leaf Paper"),
            std::string::npos);
}

}  // namespace
}  // namespace kiv::frei0r
