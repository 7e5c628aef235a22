#include "tools/render/output_sinks.h"

#include "tools/presets/render_values.h"
#include "tools/render/contact_sheet_sink.h"
#include "tools/render/png_sink.h"
#include "tools/render/sequence_pattern.h"
#include "tools/render/video_writer.h"

namespace kiv::render {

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

std::vector<std::string> PaddingWarnings(const RenderOptions& options, FrameSize size) {
  std::vector<std::string> warnings;
  for (const Output& output : options.outputs) {
    int width = 0, height = 0;
    EncodedSize(output.kind, size.width, size.height, &width, &height);
    if (width == size.width && height == size.height) continue;
    const bool hap = output.kind == OutputKind::kMovHap;
    warnings.push_back(
        output.path + ": " + (hap ? "HAP takes sizes divisible by 4" : "H.264 takes even sizes") +
        ", so " + presets::FormatFrameSize(size) + " is padded to " +
        presets::FormatFrameSize({width, height}) + " with " +
        (hap ? "transparent pixels" : "the background colour") + " at the right and bottom");
  }
  return warnings;
}

Failure OpenOutputs(const RenderOptions& options, const RenderPlan& plan,
                    const OutputContext& context, OutputTransaction& transaction,
                    OutputSinks* outputs) {
  std::string error;
  for (const Output& output : options.outputs) {
    std::string described = output.path + " (" + OutputKindName(output.kind);
    switch (output.kind) {
      case OutputKind::kPngStill:
        outputs->sinks.push_back(
            MakePngStillSink(transaction.Stage(output.path), options.premultiplied));
        break;
      case OutputKind::kPngSequence:
        outputs->sinks.push_back(MakePngSequenceSink(
            output.path, transaction, options.premultiplied,
            options.keepNumbers ? std::optional<std::int64_t>(context.numberOffset)
                                : std::nullopt));
        break;
      default: {
        VideoSettings video{output.kind,           plan.size.width,    plan.size.height, plan.rate,
                            options.premultiplied, options.background, std::nullopt};
        const bool carriesAudio = output.kind == OutputKind::kMp4 ||
                                  output.kind == OutputKind::kMovProRes ||
                                  output.kind == OutputKind::kMovHap;
        if (carriesAudio && context.audio) {
          video.audio = context.audio;
          described += " with audio";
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
  if (!options.contactSheet.empty()) {
    outputs->sinks.push_back(MakeContactSheetSink(transaction.Stage(options.contactSheet),
                                                  plan.size.width, plan.size.height,
                                                  plan.expectedFrames));
    outputs->described.push_back(options.contactSheet + " (contact sheet)");
  }
  return {};
}

}  // namespace kiv::render
