// kiv-preview: a live FFGL host for the Kiv Sorvaneth plug-in. It plays a clip,
// a picture, a webcam or the demo subject through the plug-in in a window and
// lets every parameter move while it plays.
#include <cstdio>

#include "tools/preview/preview_app.h"
#include "tools/preview/preview_options.h"
#include "tools/render/failure.h"

int main(int argc, char** argv) {
  kiv::preview::PreviewOptions options;
  const kiv::preview::ParseResult parsed = kiv::preview::ParseCommandLine(argc, argv, &options);
  if (parsed.status == kiv::preview::ParseStatus::kExit) {
    std::fputs(parsed.text.c_str(), stdout);
    return 0;
  }
  if (parsed.status == kiv::preview::ParseStatus::kError) {
    std::fprintf(stderr, "kiv-preview: error: %s\n", parsed.text.c_str());
    return static_cast<int>(kiv::render::ExitCode::kUsage);
  }
  kiv::preview::PreviewApp app(std::move(options));
  return app.Run();
}
