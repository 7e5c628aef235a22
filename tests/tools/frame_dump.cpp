// The Linux side of the Windows/Linux comparison: renders the frames of
// tools/winhost/test_frames.h through the host library exactly as kiv-winhost renders them
// with --dump, and compares two dumped frames.
//
//   kiv_frame_dump render PLUGIN.so OUT       write the last still frame to OUT and the last
//                                             debris frame to OUT.debris
//   kiv_frame_dump compare A B TOLERANCE      every channel of A and B within TOLERANCE/255,
//                                             and both frames at least a tenth opaque
//
// Exit codes: 0 done or equal; 1 the plug-in failed or the frames differ (or one is blank);
// 2 bad arguments or unreadable files; 77 no OpenGL 4.1 context here.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "tools/ffglhost/gl_context.h"
#include "tools/ffglhost/plugin_instance.h"
#include "tools/ffglhost/plugin_library.h"
#include "tools/winhost/test_frames.h"

namespace {

namespace frames = kiv::testframes;

constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
constexpr int kExitNoContext = 77;

int Fail(const std::string& message, int code = kExitFailed) {
  std::printf("kiv_frame_dump: FAIL %s\n", message.c_str());
  return code;
}

// The frames of one set through a new instance; the last one in `last`.
bool RenderSet(const kiv::host::PluginLibrary& library, const frames::FrameSet& set,
               std::vector<std::uint8_t>* last, std::string* error) {
  kiv::host::InputTexture input(set.width, set.height);
  kiv::host::HostFramebuffer output(set.width, set.height);
  if (!output.Complete()) {
    *error = "the host framebuffer is not complete";
    return false;
  }
  const auto instance = kiv::host::PluginInstance::Create(library, set.width, set.height, error);
  if (!instance) return false;
  for (std::size_t i = 0; i < set.settingCount; ++i) {
    const frames::Setting& setting = set.settings[i];
    const auto index = library.FindParameter(setting.name, instance->Handle());
    if (!index) {
      *error = std::string("no parameter is named \"") + setting.name + "\"";
      return false;
    }
    if (instance->SetParameter(*index, setting.value) != ffgl::kSuccess) {
      *error = std::string("code 8 refused \"") + setting.name + "\"";
      return false;
    }
  }
  for (int i = 0; i < set.frames; ++i) {
    input.Upload(set.picture(i));
    // The same clear colour as kiv-winhost's, so unwritten pixels would match too.
    output.Clear(1.0f, 0.0f, 1.0f, 0.0f);
    instance->SetTime(frames::HostTime(i));
    if (instance->ProcessFrame(&input, output) != ffgl::kSuccess) {
      *error = "code 17 failed at frame " + std::to_string(i);
      return false;
    }
  }
  *last = output.ReadPixels();
  return true;
}

int DifferingPixels(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  int count = 0;
  for (std::size_t i = 0; i + 3 < a.size() && i + 3 < b.size(); i += 4) {
    count += std::equal(&a[i], &a[i] + 4, &b[i]) ? 0 : 1;
  }
  return count;
}

// Pieces must have drawn over this many pixels of the debris frame, or the comparison of
// the debris frames would prove little.
constexpr int kDebrisPixelsAtLeast = 40;

int Render(const std::string& pluginPath, const std::string& outPath) {
  std::string error;
  const auto context = kiv::host::GlContext::CreateHeadless(&error);
  if (!context) {
    std::printf("kiv_frame_dump: SKIP no OpenGL 4.1 context: %s\n", error.c_str());
    return kExitNoContext;
  }
  const auto library = kiv::host::PluginLibrary::Load(pluginPath, &error);
  if (!library) return Fail(error);
  // In kiv-winhost's order: the still frames' instance is the first of the process.
  const frames::FrameSet still = frames::StillFrames(true);
  const frames::FrameSet debris = frames::DebrisFrames(true);
  std::vector<std::uint8_t> stillFrame, debrisFrame, plainFrame;
  if (!RenderSet(*library, still, &stillFrame, &error) ||
      !RenderSet(*library, debris, &debrisFrame, &error) ||
      !RenderSet(*library, frames::DebrisFrames(false), &plainFrame, &error))
    return Fail(error);
  const int byDebris = DifferingPixels(debrisFrame, plainFrame);
  if (byDebris < kDebrisPixelsAtLeast)
    return Fail("debris changed only " + std::to_string(byDebris) + " pixels of its frame");
  const std::string debrisPath = frames::DebrisFramePath(outPath);
  if (!frames::WriteFrame(outPath, still.width, still.height, stillFrame, &error) ||
      !frames::WriteFrame(debrisPath, debris.width, debris.height, debrisFrame, &error))
    return Fail(error, kExitUsage);
  std::printf(
      "kiv_frame_dump: wrote the last of %d frames to %s, and the last of %d debris frames "
      "(%d pixels drawn by debris) to %s\n",
      still.frames, outPath.c_str(), debris.frames, byDebris, debrisPath.c_str());
  return 0;
}

int OpaquePixels(const std::vector<std::uint8_t>& rgba) {
  int count = 0;
  for (std::size_t i = 3; i < rgba.size(); i += 4) count += rgba[i] == 255;
  return count;
}

int Compare(const std::string& pathA, const std::string& pathB, int tolerance) {
  int widthA = 0, heightA = 0, widthB = 0, heightB = 0;
  std::vector<std::uint8_t> a, b;
  std::string error;
  if (!frames::ReadFrame(pathA, &widthA, &heightA, &a, &error) ||
      !frames::ReadFrame(pathB, &widthB, &heightB, &b, &error))
    return Fail(error, kExitUsage);
  if (widthA != widthB || heightA != heightB)
    return Fail(pathA + " is " + std::to_string(widthA) + "x" + std::to_string(heightA) + ", " +
                pathB + " is " + std::to_string(widthB) + "x" + std::to_string(heightB));

  const int pixels = widthA * heightA;
  int worst = -1, worstDifference = 0, differing = 0;
  for (int i = 0; i < pixels; ++i) {
    int difference = 0;
    for (int c = 0; c < 4; ++c)
      difference = std::max(difference, std::abs(a[i * 4 + c] - b[i * 4 + c]));
    if (difference > tolerance) ++differing;
    if (difference > worstDifference) worstDifference = difference, worst = i;
  }
  const int opaqueA = OpaquePixels(a), opaqueB = OpaquePixels(b);
  std::printf(
      "kiv_frame_dump: %dx%d, largest channel difference %d/255 (tolerance %d), "
      "%d and %d of %d pixels opaque\n",
      widthA, heightA, worstDifference, tolerance, opaqueA, opaqueB, pixels);
  if (differing > 0) {
    const std::uint8_t* p = &a[worst * 4];
    const std::uint8_t* q = &b[worst * 4];
    char text[256];
    std::snprintf(text, sizeof text,
                  "%d of %d pixels differ by more than %d/255; the worst, at (%d,%d) from the "
                  "bottom left, is (%u,%u,%u,%u) in A and (%u,%u,%u,%u) in B",
                  differing, pixels, tolerance, worst % widthA, worst / widthA, p[0], p[1], p[2],
                  p[3], q[0], q[1], q[2], q[3]);
    return Fail(text);
  }
  // A frame the plug-in never drew into would match another one just as well.
  if (std::min(opaqueA, opaqueB) * 10 < pixels)
    return Fail("less than a tenth of the pixels are opaque: nothing was drawn");
  std::printf("kiv_frame_dump: OK the frames match\n");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "render" && argc == 4) return Render(argv[2], argv[3]);
  if (mode == "compare" && argc == 5) {
    char* end = nullptr;
    const long tolerance = std::strtol(argv[4], &end, 10);
    if (*end == '\0' && tolerance >= 0 && tolerance <= 255)
      return Compare(argv[2], argv[3], static_cast<int>(tolerance));
  }
  std::fprintf(stderr,
               "usage: kiv_frame_dump render PLUGIN.so OUT\n"
               "       kiv_frame_dump compare A B TOLERANCE\n");
  return kExitUsage;
}
