// The Linux side of the Windows/Linux comparison: renders the frames of
// tools/winhost/test_frames.h through the host library exactly as kiv-winhost renders them
// with --dump, and compares two dumped frames.
//
//   kiv_frame_dump render PLUGIN.so OUT       write the last frame to OUT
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

int Render(const std::string& pluginPath, const std::string& outPath) {
  std::string error;
  const auto context = kiv::host::GlContext::CreateHeadless(&error);
  if (!context) {
    std::printf("kiv_frame_dump: SKIP no OpenGL 4.1 context: %s\n", error.c_str());
    return kExitNoContext;
  }
  const auto library = kiv::host::PluginLibrary::Load(pluginPath, &error);
  if (!library) return Fail(error);
  std::vector<std::uint8_t> lastFrame;
  {
    kiv::host::InputTexture input(frames::kWidth, frames::kHeight);
    input.Upload(frames::TestPicture());
    kiv::host::HostFramebuffer output(frames::kWidth, frames::kHeight);
    if (!output.Complete()) return Fail("the host framebuffer is not complete");
    const auto instance =
        kiv::host::PluginInstance::Create(*library, frames::kWidth, frames::kHeight, &error);
    if (!instance) return Fail(error);
    for (const frames::Setting& setting : frames::kSettings) {
      const auto index = library->FindParameter(setting.name, instance->Handle());
      if (!index) return Fail(std::string("no parameter is named \"") + setting.name + "\"");
      if (instance->SetParameter(*index, setting.value) != ffgl::kSuccess)
        return Fail(std::string("code 8 refused \"") + setting.name + "\"");
    }
    for (int i = 0; i < frames::kFrames; ++i) {
      // The same clear colour as kiv-winhost's, so unwritten pixels would match too.
      output.Clear(1.0f, 0.0f, 1.0f, 0.0f);
      instance->SetTime(frames::HostTime(i));
      if (instance->ProcessFrame(&input, output) != ffgl::kSuccess)
        return Fail("code 17 failed at frame " + std::to_string(i));
    }
    lastFrame = output.ReadPixels();
  }
  if (!frames::WriteFrame(outPath, frames::kWidth, frames::kHeight, lastFrame, &error))
    return Fail(error, kExitUsage);
  std::printf("kiv_frame_dump: wrote the last of %d frames to %s\n", frames::kFrames,
              outPath.c_str());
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
