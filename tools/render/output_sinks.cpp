/*
 * Checks, warns about and opens every output a render writes. CheckOutputsCreatable runs before
 * anything is rendered and tries a real file at each place. PaddingWarnings compares each output's
 * encoder size with the frame size. OpenOutputs then creates one sink per output, followed by the
 * contact sheet, each writing to a temporary path staged in the caller's transaction. It fills
 * `sinks` and `described` in step, so entry i of one matches entry i of the other.
 */
#include "tools/render/output_sinks.h"

#include <cstring>

#include "tools/presets/render_values.h"
#include "tools/render/contact_sheet_sink.h"
#include "tools/render/png_sink.h"
#include "tools/render/sequence_pattern.h"
#include "tools/render/video_writer.h"

namespace kiv::render {
namespace {

// "even sizes", "sizes divisible by 4", "even widths": what an encoder's blocks take.
std::string TakenSizes(OutputKind kind) {
  // The padded size of a 1x1 frame is the encoder's block. HAP gives 4x4, which reads "sizes
  // divisible by 4". 4:2:0 video gives 2x2, which reads "even sizes". ProRes 422 gives 2x1, which
  // reads "even widths".
  int blockWidth = 1, blockHeight = 1;
  EncodedSize(kind, 1, 1, &blockWidth, &blockHeight);
  if (blockHeight == 1)
    return blockWidth == 2 ? "even widths" : "widths divisible by " + std::to_string(blockWidth);
  if (blockWidth == 2 && blockHeight == 2) return "even sizes";
  return "sizes divisible by " + std::to_string(blockWidth);
}

}  // namespace

// Checks the outputs in order, then the contact sheet, then the preset file, and returns on the
// first path that cannot be created, so later paths are not checked.
Failure CheckOutputsCreatable(const RenderOptions& options) {
  std::vector<std::string> paths;
  for (const Output& output : options.outputs) {
    SequencePattern pattern;
    std::string ignored;
    // A sequence's files go where its first one would.
    paths.push_back(output.kind == OutputKind::kPngSequence &&
                            ParseSequencePattern(output.path, &pattern, &ignored)
                        ? FormatSequencePath(pattern, 0)
                        : output.path);
  }
  if (!options.contactSheet.empty()) paths.push_back(options.contactSheet);
  if (!options.savePreset.empty()) paths.push_back(options.savePreset);
  for (const std::string& path : paths) {
    std::string error;
    if (!CanCreateFile(path, &error)) return Fail(ExitCode::kOutput, error);
  }
  return {};
}

// Gives one warning per output whose encoded size differs from `size`. For example, 1921x1080
// written as HAP is padded to 1924x1080; an output that needs no padding gives no warning.
std::vector<std::string> PaddingWarnings(const RenderOptions& options, FrameSize size) {
  std::vector<std::string> warnings;
  for (const Output& output : options.outputs) {
    int width = 0, height = 0;
    EncodedSize(output.kind, size.width, size.height, &width, &height);
    if (width == size.width && height == size.height) continue;
    // Only the message depends on alpha: kinds that keep alpha are described as padded with
    // transparent pixels.
    const bool alpha = KeepsAlpha(output.kind);
    warnings.push_back(output.path + ": " + OutputKindName(output.kind) + " takes " +
                       TakenSizes(output.kind) + ", so " + presets::FormatFrameSize(size) +
                       " is padded to " + presets::FormatFrameSize({width, height}) + " with " +
                       (alpha ? "transparent pixels" : "the background colour") +
                       " at the right and bottom");
  }
  return warnings;
}

// On a failing video writer this returns at once. Sinks opened for earlier outputs stay in
// `outputs`, and their temporaries stay staged in `transaction`, whose Abort or destructor removes
// them.
Failure OpenOutputs(const RenderOptions& options, const RenderPlan& plan,
                    const OutputContext& context, OutputTransaction& transaction,
                    OutputSinks* outputs) {
  std::string error;
  for (const Output& output : options.outputs) {
    std::string described = output.path + " (" + OutputKindName(output.kind);
    switch (output.kind) {
      case OutputKind::kPngStill:
        // The sink is given the staged temporary path, never the final one; Commit later renames
        // it.
        outputs->sinks.push_back(
            MakePngStillSink(transaction.Stage(output.path), options.premultiplied));
        break;
      case OutputKind::kPngSequence:
        // A sequence has one file per frame, so this sink gets the pattern and the transaction
        // itself rather than one staged path. With --keep-numbers it also gets the input's frame-0
        // number as an offset.
        outputs->sinks.push_back(MakePngSequenceSink(
            output.path, transaction, options.premultiplied,
            options.keepNumbers ? std::optional<std::int64_t>(context.numberOffset)
                                : std::nullopt));
        break;
      // Every other kind, GIF included, goes through OpenVideoWriter.
      default: {
        VideoSettings video;
        video.kind = output.kind;
        video.width = plan.size.width;
        video.height = plan.size.height;
        video.rate = plan.rate;
        video.premultiplied = options.premultiplied;
        video.background = options.background;
        video.crf = options.crf;
        video.speed = options.speed;
        // Audio is attached only to .mov, .mp4 and .webm outputs, so a GIF stays silent even when
        // the input has audio.
        if (IsVideo(output.kind) && context.audio) {
          video.audio = context.audio;
          // "VP9 with alpha and audio", not a second "with".
          const bool saysWith = std::strstr(OutputKindName(output.kind), " with ") != nullptr;
          described += saysWith ? " and audio" : " with audio";
        }
        auto writer = OpenVideoWriter(transaction.Stage(output.path), video, &error);
        if (!writer) {
          return Fail(ExitCode::kOutput, "cannot write '" + output.path + "': " + error);
        }
        outputs->sinks.push_back(std::move(writer));
      }
    }
    outputs->described.push_back(described + ")");
  }
  // The contact sheet is opened after all outputs and is sized by the plan's frame size and
  // expected frame count.
  if (!options.contactSheet.empty()) {
    outputs->sinks.push_back(MakeContactSheetSink(transaction.Stage(options.contactSheet),
                                                  plan.size.width, plan.size.height,
                                                  plan.expectedFrames));
    outputs->described.push_back(options.contactSheet + " (contact sheet)");
  }
  return {};
}

}  // namespace kiv::render
