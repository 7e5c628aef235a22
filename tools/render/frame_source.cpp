/*
 * Decides which kind of input a string names. An empty string selects the demo, a missing path
 * with a frame-number conversion selects a sequence, a folder is refused with an example pattern,
 * and anything else goes to the media opener. The existence check comes first, so a real file
 * whose name contains a conversion opens as that file. When the check itself fails, the path
 * counts as missing.
 */
#include "tools/render/frame_source.h"

#include <filesystem>

#include "tools/render/frame_source_kinds.h"
#include "tools/render/sequence_pattern.h"

namespace kiv::render {

std::unique_ptr<FrameSource> OpenFrameSource(const std::string& input, FrameSize demoSize,
                                             Failure* failure) {
  if (input.empty()) return OpenDemoSource(demoSize);
  std::error_code code;
  const bool exists = std::filesystem::exists(input, code);
  // A file whose name merely contains a percent sign is still that file.
  if (!exists && HasSequenceConversion(input)) return OpenSequenceSource(input, failure);
  if (!exists) {
    *failure = Fail(ExitCode::kInput, "input '" + input + "' does not exist");
    return nullptr;
  }
  if (std::filesystem::is_directory(input, code)) {
    *failure =
        Fail(ExitCode::kInput,
             "input '" + input + "' is a folder; for an image sequence give a pattern such as '" +
                 (std::filesystem::path(input) / "frame_%04d.png").string() + "'");
    return nullptr;
  }
  return OpenMediaSource(input, failure);
}

}  // namespace kiv::render
