/*
 * Collects thumbnails of rendered frames and, at Finish, writes them to a PNG contact sheet. Write
 * decides for each frame whether to keep it. When the length is known it uses a precomputed index
 * list; otherwise it uses a stride that doubles to bound how many are held. Write also always
 * remembers the latest frame. Finish adds that last frame, spreads up to kSheetTiles picks over
 * what was kept, then places and labels each pick on a sheet sized for that count.
 */
#include "tools/render/contact_sheet_sink.h"

#include <algorithm>
#include <map>

#include "tools/render/contact_sheet.h"
#include "tools/render/ffmpeg_util.h"
#include "tools/render/png_io.h"

namespace kiv::render {
namespace {

class ContactSheetSink final : public FrameSink {
 public:
  ContactSheetSink(std::string path, int frameWidth, int frameHeight,
                   std::optional<std::int64_t> total)
      : path_(std::move(path)),
        layout_(LayoutContactSheet(frameWidth, frameHeight, kSheetTiles)),
        frameWidth_(frameWidth),
        frameHeight_(frameHeight) {
    // Without a total, or with a total of zero or less, wanted_ stays empty and Write switches to
    // stride mode.
    if (total) wanted_ = SheetFrameIndices(*total, kSheetTiles);
  }

  bool Write(const Frame& frame, std::string*) override {
    // Ordinals count Write calls from 0 and do not use frame.index.
    const std::int64_t ordinal = seen_++;
    // Length unknown: keep every stride-th frame, doubling the stride whenever
    // too many are kept, so the thumbnails stay few and evenly spread.
    const bool wanted = wanted_.empty()
                            ? ordinal % stride_ == 0
                            : std::binary_search(wanted_.begin(), wanted_.end(), ordinal);
    if (wanted) {
      tiles_[ordinal] = Tile{Thumbnail(frame.image), frame.seconds};
      // In stride mode, the 25th kept tile (ordinals 0..24) exceeds 24, so the stride becomes 2
      // and only even ordinals survive, leaving 13.
      if (wanted_.empty() && static_cast<int>(tiles_.size()) > 2 * kSheetTiles) {
        stride_ *= 2;
        for (auto it = tiles_.begin(); it != tiles_.end();) {
          // erase returns the following iterator, so the loop advances either way.
          it = it->first % stride_ == 0 ? std::next(it) : tiles_.erase(it);
        }
      }
    }
    // Copied on every call so Finish can add the final frame even when it was never picked.
    last_ = frame.image;
    lastSeconds_ = frame.seconds;
    lastOrdinal_ = ordinal;
    return true;
  }

  bool Finish(std::string* error) override {
    if (seen_ == 0) {
      *error = "no frame was rendered for the contact sheet";
      return false;
    }
    // Ensures the sheet ends on the last frame rendered, even when the render stopped before the
    // planned picks or fell between strides.
    if (tiles_.find(lastOrdinal_) == tiles_.end()) {
      tiles_[lastOrdinal_] = Tile{Thumbnail(last_), lastSeconds_};
    }
    // Spread the tiles over what was kept.
    std::vector<const Tile*> kept;
    for (const auto& entry : tiles_) kept.push_back(&entry.second);
    // picks are positions in kept, not ordinals. For example, 20 kept tiles give 12 picks spread
    // from position 0 to position 19.
    const std::vector<std::int64_t> picks =
        SheetFrameIndices(static_cast<std::int64_t>(kept.size()), kSheetTiles);
    const SheetLayout layout =
        LayoutContactSheet(frameWidth_, frameHeight_, static_cast<int>(picks.size()));
    Image sheet = NewContactSheet(layout);
    for (std::size_t slot = 0; slot < picks.size(); ++slot) {
      const Tile& tile = *kept[static_cast<std::size_t>(picks[slot])];
      PlaceTile(sheet, layout, static_cast<int>(slot), tile.picture);
      LabelTile(sheet, layout, static_cast<int>(slot), tile.seconds);
    }
    return WritePng(path_, sheet, false, error);
  }

 private:
  // sws_getCachedContext reuses the previous context while the source size stays the same; release
  // and reset pass ownership in and back out. Area averaging suits strong downscaling.
  Image Thumbnail(const Image& premultiplied) {
    scale_.reset(sws_getCachedContext(scale_.release(), premultiplied.width, premultiplied.height,
                                      AV_PIX_FMT_RGBA, layout_.tileWidth, layout_.tileHeight,
                                      AV_PIX_FMT_RGBA, SWS_AREA | SWS_ACCURATE_RND, nullptr,
                                      nullptr, nullptr));
    Image tile(layout_.tileWidth, layout_.tileHeight);
    const std::uint8_t* source[1] = {premultiplied.pixels.data()};
    const int sourceStride[1] = {static_cast<int>(premultiplied.RowBytes())};
    std::uint8_t* destination[1] = {tile.pixels.data()};
    const int destinationStride[1] = {static_cast<int>(tile.RowBytes())};
    sws_scale(scale_.get(), source, sourceStride, 0, premultiplied.height, destination,
              destinationStride);
    // Rounding in the scaler can leave a colour above its alpha, which is invalid for
    // premultiplied pixels; clamping restores colour <= alpha.
    for (std::size_t i = 0; i < tile.pixels.size(); i += 4) {
      for (int c = 0; c < 3; ++c)
        tile.pixels[i + c] = std::min(tile.pixels[i + c], tile.pixels[i + 3]);
    }
    return tile;
  }

  std::string path_;
  SheetLayout layout_;
  int frameWidth_, frameHeight_;
  std::vector<std::int64_t> wanted_;
  struct Tile {
    Image picture;
    double seconds = 0.0;  // the frame's time, for its label
  };
  // Ordered by ordinal, so Finish sees the kept tiles in frame order.
  std::map<std::int64_t, Tile> tiles_;
  std::int64_t stride_ = 1;
  std::int64_t seen_ = 0;
  // Stays -1 until the first Write; Finish checks seen_ before it uses this value.
  std::int64_t lastOrdinal_ = -1;
  Image last_;
  double lastSeconds_ = 0.0;
  // Null until the first Thumbnail call creates the context.
  ScalePtr scale_;
};

}  // namespace

std::unique_ptr<FrameSink> MakeContactSheetSink(const std::string& path, int frameWidth,
                                                int frameHeight,
                                                std::optional<std::int64_t> total) {
  return std::make_unique<ContactSheetSink>(path, frameWidth, frameHeight, total);
}

}  // namespace kiv::render
