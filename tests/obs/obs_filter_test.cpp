// The filter inside libobs: OBS's OpenGL module on an X server with Mesa, our module
// loaded as OBS loads it, a picture source with the filter on the main output, and the
// raw frames OBS hands its outputs, compared with kiv-render's frames of the same
// picture at the same times. A probe filter around ours reads the GL state before and
// after every frame the filter draws.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "obs/obs_runtime.h"
#include "tools/render/alpha.h"
#include "tools/render/png_io.h"

namespace {

namespace fs = std::filesystem;
using kiv::render::Image;
using namespace kiv::test::obs;

// Scratch files: kiv-render's frames, OBS's frames and log (a test run of its own may
// name another folder).
const fs::path kScratch =
    std::getenv("KIV_OBS_TEST_DIR") != nullptr ? std::getenv("KIV_OBS_TEST_DIR") : KIV_OBS_TEST_DIR;

// How far two premultiplied pictures differ.
struct Difference {
  int largest = 0;  // per channel, of 255
  int over = 0;     // pixels whose largest channel difference is above the tolerance
};

Difference Compare(const Image& frame, const Image& reference, int tolerance) {
  Difference difference;
  for (int y = 0; y < reference.height; ++y) {
    for (int x = 0; x < reference.width; ++x) {
      const std::uint8_t* a = &frame.pixels[(static_cast<std::size_t>(y) * frame.width + x) * 4];
      const std::uint8_t* b =
          &reference.pixels[(static_cast<std::size_t>(y) * reference.width + x) * 4];
      int largest = 0;
      for (int c = 0; c < 4; ++c) largest = std::max(largest, std::abs(a[c] - b[c]));
      difference.largest = std::max(difference.largest, largest);
      if (largest > tolerance) ++difference.over;
    }
  }
  return difference;
}

// The test picture premultiplied, as OBS blends it into a texture.
Image Premultiplied(Image picture) {
  kiv::render::Premultiply(picture);
  return picture;
}

// kiv-render's frames 0 .. count-1 of the test picture at the test frame rate.
std::vector<Image> KivRenderFrames(int width, int height, int count, const std::string& extra) {
  const fs::path folder =
      kScratch / ("render_" + std::to_string(width) + "x" + std::to_string(height) + extra);
  fs::remove_all(folder);
  fs::create_directories(folder);
  std::string error;
  EXPECT_TRUE(kiv::render::WritePng((folder / "picture.png").string(), TestPicture(width, height),
                                    false, &error))
      << error;
  const std::string command = std::string(KIV_RENDER_PATH) + " " +
                              (folder / "picture.png").string() + " --fps " + std::to_string(kFps) +
                              " --frames " + std::to_string(count) + " --premultiplied -q " +
                              extra + " -o " + (folder / "f_%04d.png").string();
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  std::vector<Image> frames(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "f_%04d.png", i);
    EXPECT_TRUE(kiv::render::ReadPng((folder / name).string(), &frames[i], &error)) << error;
  }
  return frames;
}

// Frames at or after `origin`, by their index on the frame clock from there.
std::map<int, Image> ByFrameIndex(std::vector<RawFrame> frames, std::uint64_t origin) {
  std::map<int, Image> indexed;
  for (RawFrame& frame : frames) {
    if (frame.timestamp < origin) continue;
    const auto index =
        static_cast<int>((frame.timestamp - origin + kFrameNanoseconds / 2) / kFrameNanoseconds);
    indexed[index] = std::move(frame.pictures.front());
  }
  return indexed;
}

// A source with our filter wrapped by a probe, on the main output while alive.
struct FilteredSource {
  obs_source_t* picture = nullptr;
  obs_source_t* filter = nullptr;
  obs_source_t* probe = nullptr;

  FilteredSource(const char* name, int width, int height, obs_data_t* settings = nullptr) {
    picture = Obs().MakePicture(name, width, height);
    filter = obs_source_create("kiv_sorvaneth_filter", "Kiv Sorvaneth", settings, nullptr);
    probe = Obs().MakeProbe("probe");
    obs_source_filter_add(picture, filter);
    obs_source_filter_add(picture, probe);
  }
  ~FilteredSource() {
    obs_source_filter_remove(picture, probe);
    obs_source_filter_remove(picture, filter);
    obs_source_release(probe);
    obs_source_release(filter);
    obs_source_release(picture);
  }
  void ExpectStateIntact() const {
    const ProbeRecord record = Obs().Probe(probe);
    EXPECT_GT(record.renders, 0);
    EXPECT_EQ(record.glErrors, 0);
    EXPECT_EQ(record.stateChanges, 0) << "the GL state changed across the filter's frame";
    if (record.stateChanges > 0) kiv::test::ExpectSame(record.after, record.before);
  }
};

// KIV_OBS_MODULE names another module than the build tree's (an installed one, or with
// KIV_OBS_MODULE_ALONE a copy with no plug-in beside it, for the pass-through test).
bool ModuleAlone() { return std::getenv("KIV_OBS_MODULE_ALONE") != nullptr; }

class ObsFilter : public ::testing::Test {
 protected:
  void SetUp() override {
    if (ModuleAlone()) GTEST_SKIP() << "the module has no plug-in here";
  }
};

class ObsFilterWithoutPlugin : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ModuleAlone()) GTEST_SKIP() << "the module has its plug-in here";
  }
};

// The difference OBS's own drawing makes to the plug-in's picture: the division by
// alpha on the way out and OBS's blend back over black, each rounded to 8 bits.
constexpr int kTolerance = 2;

TEST_F(ObsFilter, FramesAreKivRendersAtObsFrameTimes) {
  // Software GL drops OBS frames now and then (the first ones most); the frames that
  // come are compared at their own times.
  constexpr int kFrames = 40;
  const std::vector<Image> reference = KivRenderFrames(kCanvasWidth, kCanvasHeight, kFrames, "");
  FilteredSource source("picture", kCanvasWidth, kCanvasHeight);
  ASSERT_EQ(obs_filter_get_target(source.probe), source.filter) << "the probe wraps the filter";

  Obs().StartCapture({source.picture});
  ASSERT_TRUE(Obs().WaitFrames(12));
  const std::map<int, Image> frames =
      ByFrameIndex(Obs().StopCapture(), Obs().Probe(source.probe).firstFrameTime);

  int compared = 0;
  for (const auto& [index, frame] : frames) {
    if (index >= kFrames) break;
    SCOPED_TRACE("frame " + std::to_string(index));
    // Kept beside kiv-render's frames for a look when a comparison fails.
    char name[32];
    std::snprintf(name, sizeof name, "obs_%04d.png", index);
    std::string error;
    kiv::render::WritePng((kScratch / name).string(), frame, true, &error);
    const Difference difference = Compare(frame, reference[index], kTolerance);
    std::printf("frame %d (of %zu): largest difference %d/255, %d pixels over %d\n", index,
                frames.size(), difference.largest, difference.over, kTolerance);
    EXPECT_EQ(difference.over, 0);
    ++compared;
  }
  EXPECT_GE(compared, 5) << "too few frames within kiv-render's four seconds";
  source.ExpectStateIntact();
}

// Pixels whose colour exceeds their alpha: no valid premultiplied colour.
int InvalidPremultiplied(const Image& picture) {
  int invalid = 0;
  for (std::size_t i = 0; i < picture.pixels.size(); i += 4) {
    const std::uint8_t* p = &picture.pixels[i];
    if (std::max({p[0], p[1], p[2]}) > p[3] + 1) ++invalid;
  }
  return invalid;
}

std::vector<RawFrame> Capture(std::vector<obs_source_t*> sources, std::size_t count) {
  Obs().StartCapture(std::move(sources));
  EXPECT_TRUE(Obs().WaitFrames(count));
  return Obs().StopCapture();
}

void SetNumbers(obs_source_t* source, const std::vector<std::pair<const char*, double>>& values) {
  obs_data_t* settings = obs_source_get_settings(source);
  for (const auto& [key, value] : values) obs_data_set_double(settings, key, value);
  obs_source_update(source, settings);
  obs_data_release(settings);
}

// Pass-through is exact but for the rounding of OBS's premultiplying blend.
constexpr int kPassTolerance = 1;
// More than this many pixels off the picture: the effect drew.
constexpr int kEffectPixels = 1000;

TEST_F(ObsFilter, ToggledChangedResizedAndBesideASecondInstance) {
  FilteredSource a("a", kCanvasWidth, kCanvasHeight);
  FilteredSource b("b", 200, 120);  // another instance, another size
  const Image plainB = Premultiplied(TestPicture(200, 120));
  auto expectEffect = [](const RawFrame& frame, std::size_t which, const Image& plain) {
    EXPECT_GT(Compare(frame.pictures[which], plain, kPassTolerance).over, kEffectPixels);
    EXPECT_EQ(InvalidPremultiplied(frame.pictures[which]), 0);
  };

  {
    SCOPED_TRACE("both drawing");
    const Image plainA = Premultiplied(TestPicture(kCanvasWidth, kCanvasHeight));
    for (const RawFrame& frame : Capture({a.picture, b.picture}, 3)) {
      expectEffect(frame, 0, plainA);
      expectEffect(frame, 1, plainB);
    }
    obs_source_set_enabled(a.filter, false);
    for (const RawFrame& frame : Capture({a.picture, b.picture}, 3)) {
      EXPECT_EQ(Compare(frame.pictures[0], plainA, kPassTolerance).over, 0) << "toggled off";
      expectEffect(frame, 1, plainB);
    }
    obs_source_set_enabled(a.filter, true);
    for (const RawFrame& frame : Capture({a.picture}, 2)) expectEffect(frame, 0, plainA);
  }
  {
    SCOPED_TRACE("a value changed mid-stream");
    // No mix and no inertia: the plug-in gives its input back.
    SetNumbers(a.filter, {{"Mix", 0.0}, {"Inertia", 0.0}});
    const Image plainA = Premultiplied(TestPicture(kCanvasWidth, kCanvasHeight));
    for (const RawFrame& frame : Capture({a.picture, b.picture}, 3)) {
      const Difference difference = Compare(frame.pictures[0], plainA, kTolerance);
      std::printf("Mix 0: largest difference from the picture %d/255\n", difference.largest);
      EXPECT_EQ(difference.over, 0);
      expectEffect(frame, 1, plainB);
    }
    SetNumbers(a.filter, {{"Mix", 1.0}, {"Inertia", 1.0}});
  }
  {
    SCOPED_TRACE("source resized");
    obs_data_t* size = obs_data_create();
    obs_data_set_int(size, "width", 240);
    obs_data_set_int(size, "height", 136);
    obs_source_update(a.picture, size);
    obs_data_release(size);
    const Image plainA = Premultiplied(TestPicture(240, 136));
    const std::vector<RawFrame> frames = Capture({a.picture, b.picture}, 4);
    // The first frame may still have been drawn at the old size.
    for (std::size_t i = 1; i < frames.size(); ++i) {
      ASSERT_EQ(frames[i].pictures[0].width, 240);
      ASSERT_EQ(frames[i].pictures[0].height, 136);
      expectEffect(frames[i], 0, plainA);
      expectEffect(frames[i], 1, plainB);
    }
  }
  a.ExpectStateIntact();
  b.ExpectStateIntact();
}

// Groups in the preview's order, each parameter with its display name, range, default
// and labels, as kiv-render --list-params shows them.
TEST_F(ObsFilter, PropertiesAreThePluginsParameters) {
  obs_properties_t* properties = obs_get_source_properties("kiv_sorvaneth_filter");
  ASSERT_NE(properties, nullptr);
  std::vector<std::string> groups;
  for (obs_property_t* p = obs_properties_first(properties); p != nullptr;) {
    if (obs_property_get_type(p) == OBS_PROPERTY_GROUP)
      groups.push_back(obs_property_description(p));
    if (!obs_property_next(&p)) break;
  }
  EXPECT_EQ(groups,
            (std::vector<std::string>{"Strips", "Look", "Motion", "Debris", "Subject", "Render"}));

  obs_property_t* strips = obs_properties_get(properties, "Strips");
  ASSERT_NE(strips, nullptr);
  EXPECT_EQ(obs_property_get_type(strips), OBS_PROPERTY_INT);
  EXPECT_EQ(obs_property_int_min(strips), 1);
  EXPECT_EQ(obs_property_int_max(strips), 10);

  obs_property_t* sens = obs_properties_get(properties, "Motion_Sens");
  ASSERT_NE(sens, nullptr);
  EXPECT_STREQ(obs_property_description(sens), "Motion Sens");
  EXPECT_STREQ(obs_property_long_description(sens),
               "how small a movement the motion reveal responds to");
  EXPECT_EQ(obs_property_get_type(sens), OBS_PROPERTY_FLOAT);
  EXPECT_DOUBLE_EQ(obs_property_float_min(sens), 0.0);
  EXPECT_DOUBLE_EQ(obs_property_float_max(sens), 1.0);

  obs_property_t* material = obs_properties_get(properties, "Material");
  ASSERT_NE(material, nullptr);
  ASSERT_EQ(obs_property_list_item_count(material), 12u);
  EXPECT_STREQ(obs_property_list_item_name(material, 4), "Leaf Paper");
  EXPECT_EQ(obs_property_list_item_int(material, 4), 4);
  obs_properties_destroy(properties);

  obs_data_t* defaults = obs_get_source_defaults("kiv_sorvaneth_filter");
  EXPECT_EQ(obs_data_get_int(defaults, "Strips"), 4);
  EXPECT_FLOAT_EQ(static_cast<float>(obs_data_get_double(defaults, "Motion_Sens")), 0.6f);
  EXPECT_FLOAT_EQ(static_cast<float>(obs_data_get_double(defaults, "Motion_Decay")), 0.92f);
  EXPECT_EQ(obs_data_get_int(defaults, "Material"), 0);
  obs_data_release(defaults);
}

TEST_F(ObsFilterWithoutPlugin, PassesThePictureThroughAndSaysWhy) {
  FilteredSource a("a", kCanvasWidth, kCanvasHeight);
  const Image plain = Premultiplied(TestPicture(kCanvasWidth, kCanvasHeight));
  for (const RawFrame& frame : Capture({a.picture}, 3)) {
    EXPECT_EQ(Compare(frame.pictures[0], plain, kPassTolerance).over, 0);
  }
  const std::vector<std::string> log = Obs().LogLines();
  EXPECT_NE(std::find_if(log.begin(), log.end(),
                         [](const std::string& line) {
                           return line.find(
                                      "[Kiv Sorvaneth] the FFGL plug-in Kiv_Sorvaneth.so "
                                      "is neither beside this module nor installed") !=
                                      std::string::npos &&
                                  line.find("passes the picture through") != std::string::npos;
                         }),
            log.end());
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  const char* module = std::getenv("KIV_OBS_MODULE");
  std::string error;
  if (!Obs().Start(module != nullptr ? module : KIV_OBS_MODULE_PATH, &error)) {
    std::fprintf(stderr, "obs_filter_test: %s\n", error.c_str());
    return 1;
  }
  const int result = RUN_ALL_TESTS();
  Obs().Stop();
  // OBS's whole log, for a look when a test fails.
  fs::create_directories(kScratch);
  if (FILE* log = std::fopen((kScratch / "obs.log").c_str(), "w")) {
    for (const std::string& line : Obs().LogLines()) std::fprintf(log, "%s\n", line.c_str());
    std::fclose(log);
  }
  return result;
}
