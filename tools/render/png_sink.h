#pragma once
// PNG outputs: one still (the last frame) or one file per frame.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "tools/render/frame.h"
#include "tools/render/output_transaction.h"

namespace kiv::render {

// Writes the last frame it was given to `path` when finished.
std::unique_ptr<FrameSink> MakePngStillSink(const std::string& path, bool premultiplied);

// Writes frame k of the render (0 for the first) to the pattern's file k, each
// staged in `transaction` so that a failed render leaves none of them. With
// `numberOffset` the file number is instead the offset plus the frame's own
// number (Frame::index), keeping the input's numbering.
std::unique_ptr<FrameSink> MakePngSequenceSink(const std::string& pattern,
                                               OutputTransaction& transaction, bool premultiplied,
                                               std::optional<std::int64_t> numberOffset = {});

}  // namespace kiv::render
