/*
 * Two PNG frame sinks. The still sink copies every frame it is given and writes only the last one,
 * at Finish; the sequence sink writes each frame to its own numbered file at once, staged in the
 * output transaction. ForFile makes the copy a file gets, unpremultiplied unless premultiplied
 * output was asked for.
 */
#include "tools/render/png_sink.h"

#include "tools/render/alpha.h"
#include "tools/render/png_io.h"
#include "tools/render/sequence_pattern.h"

namespace kiv::render {
namespace {

// Works on a copy, so the frame stays premultiplied for any other sink.
Image ForFile(const Frame& frame, bool premultiplied) {
  Image image = frame.image;
  if (!premultiplied) Unpremultiply(image);
  return image;
}

class PngStillSink final : public FrameSink {
 public:
  PngStillSink(std::string path, bool premultiplied)
      : path_(std::move(path)), premultiplied_(premultiplied) {}
  bool Write(const Frame& frame, std::string*) override {
    // Each frame replaces the previous copy; only the last is written.
    last_ = frame.image;
    return true;
  }
  bool Finish(std::string* error) override {
    Frame frame;
    frame.image = std::move(last_);
    return WritePng(path_, ForFile(frame, premultiplied_), false, error);
  }

 private:
  std::string path_;
  bool premultiplied_;
  Image last_;
};

class PngSequenceSink final : public FrameSink {
 public:
  PngSequenceSink(SequencePattern pattern, OutputTransaction& transaction, bool premultiplied,
                  std::optional<std::int64_t> numberOffset)
      : pattern_(std::move(pattern)),
        transaction_(transaction),
        premultiplied_(premultiplied),
        numberOffset_(numberOffset) {}
  bool Write(const Frame& frame, std::string* error) override {
    // With an offset of 100, frame index 5 goes to file 105; without one, files are numbered 0, 1,
    // 2 in the order written, whatever the frame indices.
    const std::int64_t number = numberOffset_ ? *numberOffset_ + frame.index : written_;
    ++written_;
    // The staged path is written now; the transaction decides the file's final place.
    const std::string path = transaction_.Stage(FormatSequencePath(pattern_, number));
    return WritePng(path, ForFile(frame, premultiplied_), true, error);
  }
  bool Finish(std::string*) override { return true; }

 private:
  SequencePattern pattern_;
  OutputTransaction& transaction_;
  bool premultiplied_;
  std::optional<std::int64_t> numberOffset_;
  std::int64_t written_ = 0;
};

}  // namespace

std::unique_ptr<FrameSink> MakePngStillSink(const std::string& path, bool premultiplied) {
  return std::make_unique<PngStillSink>(path, premultiplied);
}

std::unique_ptr<FrameSink> MakePngSequenceSink(const std::string& pattern,
                                               OutputTransaction& transaction, bool premultiplied,
                                               std::optional<std::int64_t> numberOffset) {
  SequencePattern parsed;
  std::string ignored;
  // The parse result is ignored: the pattern was already validated with the command line.
  ParseSequencePattern(pattern, &parsed, &ignored);  // checked with the command line
  return std::make_unique<PngSequenceSink>(std::move(parsed), transaction, premultiplied,
                                           numberOffset);
}

}  // namespace kiv::render
