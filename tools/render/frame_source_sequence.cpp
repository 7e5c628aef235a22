// Numbered image files, one per output frame. A number without a file (a gap
// in the numbering) shows the last file before it, so the timing holds.
#include <filesystem>

#include "tools/render/frame_source_kinds.h"
#include "tools/render/sequence_pattern.h"

namespace kiv::render {
namespace {

// How many missing files a warning names before it counts the rest.
constexpr int kNamedMissing = 3;

// One cached picture is kept. FrameAt reads a file only when the existing file number for an index
// differs from the cached one, so gaps and repeats cost no disk reads.
class SequenceSource final : public FrameSource {
 public:
  SequenceSource(std::string text, SequencePattern pattern, SequenceRange range, Image first)
      : text_(std::move(text)),
        pattern_(std::move(pattern)),
        range_(std::move(range)),
        width_(first.width),
        height_(first.height),
        picture_(std::make_shared<const Image>(std::move(first))),
        pictureNumber_(range_.first) {}

  int Width() const override { return width_; }
  int Height() const override { return height_; }
  bool Endless() const override { return false; }
  std::optional<std::int64_t> FramesFrom(std::int64_t firstIndex, FrameRate) const override {
    // For example, 100 numbers from index 30 leave 70; any index at or past the end leaves 0.
    return std::max<std::int64_t>(0, range_.count - firstIndex);
  }
  // With files starting at 7, index 3 is file 10.
  std::int64_t NumberOf(std::int64_t index) const override { return range_.first + index; }

  std::shared_ptr<const Image> FrameAt(std::int64_t index, double, std::string* error) override {
    // Outside the range it returns null with the error untouched, which marks the end of the
    // input.
    if (index < 0 || index >= range_.count) return nullptr;
    const std::int64_t number = ExistingAtOrBefore(range_.first + index);
    if (number == pictureNumber_) return picture_;
    const std::string path = FormatSequencePath(pattern_, number);
    Image image;
    if (!ReadImageFile(path, &image, error)) return nullptr;
    // Every file must match the first file's size, because width and height are fixed at opening.
    if (image.width != width_ || image.height != height_) {
      *error = "'" + path + "' is " + std::to_string(image.width) + "x" +
               std::to_string(image.height) + ", unlike the sequence's first frame (" +
               std::to_string(width_) + "x" + std::to_string(height_) + ")";
      return nullptr;
    }
    picture_ = std::make_shared<const Image>(std::move(image));
    pictureNumber_ = number;
    return picture_;
  }

  std::string Describe() const override {
    std::int64_t missing = 0;
    // Each gap is inclusive, so gap 5..6 counts 2 missing files.
    for (const SequenceGap& gap : range_.gaps) missing += gap.last - gap.first + 1;
    std::string text = std::filesystem::path(text_).filename().string() + " (" +
                       std::to_string(range_.count - missing) + " files from " +
                       std::to_string(range_.first);
    if (missing > 0) text += ", " + std::to_string(missing) + " missing";
    return text + ")";
  }

  std::vector<std::string> Warnings() const override {
    if (range_.gaps.empty()) return {};
    std::int64_t missing = 0;
    std::string names;
    int named = 0;
    for (const SequenceGap& gap : range_.gaps) {
      missing += gap.last - gap.first + 1;
      // named counts across all gaps and stops at three names, while missing counts every gap in
      // full. For example, gaps 5..6 and 9..10 name three paths and report 4 missing.
      for (std::int64_t n = gap.first; n <= gap.last && named < kNamedMissing; ++n, ++named) {
        names += (names.empty() ? "" : ", ") + FormatSequencePath(pattern_, n);
      }
    }
    if (missing > kNamedMissing) names += ", ...";
    return {text_ + ": " + std::to_string(missing) + " file" + (missing == 1 ? "" : "s") +
            " missing (" + names + "); the file before each gap is held in its place"};
  }

 private:
  // The number itself when its file exists, else the last one before its gap.
  std::int64_t ExistingAtOrBefore(std::int64_t number) const {
    for (const SequenceGap& gap : range_.gaps) {
      // A number inside a gap maps to the number just before that gap.
      if (number >= gap.first && number <= gap.last) return gap.first - 1;
    }
    return number;
  }

  std::string text_;
  SequencePattern pattern_;
  SequenceRange range_;
  int width_, height_;
  // The last picture read, and its number: repeated for a gap, and the first
  // one is read while opening.
  std::shared_ptr<const Image> picture_;
  std::int64_t pictureNumber_;
};

}  // namespace

// Parses the pattern, splits off its folder, lists that folder's file names, finds the numbered
// range among them, and reads the first file to fix the sequence's size.
std::unique_ptr<FrameSource> OpenSequenceSource(const std::string& text, Failure* failure) {
  SequencePattern pattern, names;
  std::string folder, error;
  if (!ParseSequencePattern(text, &pattern, &error)) {
    *failure = Fail(ExitCode::kInput, error);
    return nullptr;
  }
  if (!SplitSequenceFolder(pattern, &folder, &names)) {
    *failure = Fail(ExitCode::kInput, "bad frame pattern '" + text +
                                          "': the frame number must be in the file name, not "
                                          "in a folder name");
    return nullptr;
  }
  std::vector<std::string> fileNames;
  std::error_code code;
  // A listing error stops the loop early; it is reported only if no file then matches.
  for (std::filesystem::directory_iterator entry(folder, code), end; !code && entry != end;
       entry.increment(code)) {
    // Only regular files count, and only their bare names are matched against the file-name part
    // of the pattern.
    if (entry->is_regular_file(code)) fileNames.push_back(entry->path().filename().string());
  }
  const SequenceRange range = FindSequence(names, fileNames);
  if (range.count == 0) {
    *failure = Fail(ExitCode::kInput,
                    "no files match '" + text + "'" +
                        (code ? " (cannot list '" + folder + "': " + code.message() + ")" : ""));
    return nullptr;
  }
  Image first;
  // The path is formatted with the full pattern, folder included, while matching above used only
  // the names.
  if (!ReadImageFile(FormatSequencePath(pattern, range.first), &first, &error)) {
    *failure = Fail(ExitCode::kInput, error);
    return nullptr;
  }
  return std::make_unique<SequenceSource>(text, std::move(pattern), range, std::move(first));
}

}  // namespace kiv::render
