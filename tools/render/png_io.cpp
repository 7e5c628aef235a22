/*
 * Reads any PNG into an 8-bit RGBA Image and writes an Image as an 8-bit RGBA PNG, both through
 * libpng. Any libpng error goes to OnError, which keeps the message in the ErrorSink registered
 * with the read or write struct and jumps back to the setjmp point in the calling function, which
 * then frees the libpng structures and reports the message. File closes its handle when the
 * function returns, on each path.
 */
#include "tools/render/png_io.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <memory>
#include <vector>

namespace kiv::render {
namespace {

// Closes the handle on scope exit, so no return path has to call fclose itself.
struct File {
  std::FILE* handle;
  ~File() {
    if (handle != nullptr) std::fclose(handle);
  }
};

// libpng reports errors through longjmp; the message is kept for the caller.
struct ErrorSink {
  std::string message;
};

// Never returns: the jump lands in the setjmp branch of ReadPng or WritePng.
void OnError(png_structp png, png_const_charp message) {
  auto* sink = static_cast<ErrorSink*>(png_get_error_ptr(png));
  if (sink != nullptr) sink->message = message;
  png_longjmp(png, 1);
}

// Warnings are dropped; only errors stop the read or write.
void OnWarning(png_structp, png_const_charp) {}

}  // namespace

bool ReadPng(const std::string& path, Image* image, std::string* error) {
  File file{std::fopen(path.c_str(), "rb")};
  if (file.handle == nullptr) {
    *error = "cannot open '" + path + "'";
    return false;
  }
  png_byte signature[8] = {};
  // The 8 signature bytes are read by hand for a clearer message; png_set_sig_bytes below tells
  // libpng they are already consumed.
  if (std::fread(signature, 1, 8, file.handle) != 8 || png_sig_cmp(signature, 0, 8) != 0) {
    *error = "'" + path + "' is not a PNG file";
    return false;
  }
  ErrorSink sink;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &sink, OnError, OnWarning);
  // A failed png_create_read_struct leaves both pointers null, so one check covers both
  // allocations.
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  if (info == nullptr) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    *error = "out of memory reading '" + path + "'";
    return false;
  }
  Image result;
  std::vector<png_bytep> rows;
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    *error = "cannot decode '" + path + "': " + sink.message;
    return false;
  }
  png_init_io(png, file.handle);
  png_set_sig_bytes(png, 8);
  png_read_info(png, info);
  const png_byte colourType = png_get_color_type(png, info);
  const png_byte depth = png_get_bit_depth(png, info);
  // These transforms together always yield 8-bit RGBA; for example, a 16-bit grey-with-alpha file
  // is scaled to 8 bits, grey is widened to RGB, and its own alpha is kept, giving 4 bytes per
  // pixel.
  if (colourType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (colourType == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
  if (depth == 16) png_set_scale_16(png);  // rounds, where strip_16 would truncate
  if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA) {
    png_set_gray_to_rgb(png);
  }
  png_set_filler(png, 0xFF, PNG_FILLER_AFTER);  // no effect when there is alpha already
  // Lets png_read_image run every interlace pass, so rows come out whole.
  png_set_interlace_handling(png);
  // Applies the transforms to `info`, so the width, height and row size read next describe the
  // output pixels.
  png_read_update_info(png, info);
  result = Image(static_cast<int>(png_get_image_width(png, info)),
                 static_cast<int>(png_get_image_height(png, info)));
  // Any layout whose row size differs from the Image's is refused rather than decoded into rows of
  // the wrong length.
  if (png_get_rowbytes(png, info) != result.RowBytes()) {
    png_destroy_read_struct(&png, &info, nullptr);
    *error = "cannot decode '" + path + "': unexpected pixel layout";
    return false;
  }
  rows.resize(static_cast<std::size_t>(result.height));
  // Row pointers into the Image, so libpng decodes in place, top row first.
  for (int y = 0; y < result.height; ++y) rows[static_cast<std::size_t>(y)] = result.Row(y);
  png_read_image(png, rows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  *image = std::move(result);
  return true;
}

bool WritePng(const std::string& path, const Image& image, bool fast, std::string* error) {
  File file{std::fopen(path.c_str(), "wb")};
  if (file.handle == nullptr) {
    *error = "cannot create '" + path + "'";
    return false;
  }
  ErrorSink sink;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &sink, OnError, OnWarning);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    *error = "out of memory writing '" + path + "'";
    return false;
  }
  std::vector<png_const_bytep> rows(static_cast<std::size_t>(image.height));
  // Same error path as ReadPng; the message comes from OnError through the sink.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    *error = "cannot write '" + path + "': " + sink.message;
    return false;
  }
  png_init_io(png, file.handle);
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.width),
               static_cast<png_uint_32>(image.height), 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (fast) {
    // Low compression effort and a single filter trade larger files for speed.
    png_set_compression_level(png, 2);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
  }
  png_write_info(png, info);
  for (int y = 0; y < image.height; ++y) rows[static_cast<std::size_t>(y)] = image.Row(y);
  // png_write_image takes non-const row pointers, although it does not write through them here.
  png_write_image(png, const_cast<png_bytepp>(rows.data()));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // Write errors can surface only when buffered data is flushed, so both the flush result and the
  // stream's error flag are checked.
  if (std::fflush(file.handle) != 0 || std::ferror(file.handle) != 0) {
    *error = "cannot write '" + path + "' (disk full?)";
    return false;
  }
  return true;
}

}  // namespace kiv::render
