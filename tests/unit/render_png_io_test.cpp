/*
 * Checks ReadPng and WritePng: RGBA pixels survive a write and a read whichever way the file is
 * written, a 16-bit grey-and-alpha file is read as 8-bit RGBA with each channel rounded, and
 * unreadable files fail with an error naming the cause. Each test gets its own folder under the
 * system temporary directory, made in SetUp and deleted with all its files in TearDown.
 */
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <filesystem>
#include <vector>

#include "tools/render/png_io.h"

namespace kiv::render {
namespace {

class RenderPngIoTest : public testing::Test {
 protected:
  void SetUp() override {
    // The random seed and the test name keep test runs and tests from sharing a folder.
    folder_ =
        std::filesystem::temp_directory_path() /
        ("kiv_render_png_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
         "_" + testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }
  std::string Path(const char* name) const { return (folder_ / name).string(); }

  std::filesystem::path folder_;
};

TEST_F(RenderPngIoTest, RgbaSurvivesAWriteAndARead) {
  Image image(3, 2);
  for (std::size_t i = 0; i < image.pixels.size(); ++i)
    image.pixels[i] = static_cast<std::uint8_t>(i * 11);
  // Both ways of writing must give back the same bytes.
  for (bool fast : {false, true}) {
    std::string error;
    ASSERT_TRUE(WritePng(Path("a.png"), image, fast, &error)) << error;
    Image back;
    ASSERT_TRUE(ReadPng(Path("a.png"), &back, &error)) << error;
    EXPECT_EQ(back.width, 3);
    EXPECT_EQ(back.height, 2);
    EXPECT_EQ(back.pixels, image.pixels);
  }
}

// A 16-bit grey-and-alpha file, as compositing programs write: expanded to RGBA
// with every channel rounded (not truncated) to 8 bits.
TEST_F(RenderPngIoTest, SixteenBitGreyAlphaBecomesRoundedRgba) {
  std::FILE* file = std::fopen(Path("grey16.png").c_str(), "wb");
  ASSERT_NE(file, nullptr);
  // libpng is called directly to write a 16-bit grey-and-alpha file.
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, file);
  // Two pixels in one row, 16 bits per sample, grey and alpha: 8 bytes in the row.
  png_set_IHDR(png, info, 2, 1, 16, PNG_COLOR_TYPE_GRAY_ALPHA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // Big-endian samples: grey 0xFF00, alpha 0xFFFF; grey 0x0000, alpha 0x7F80.
  std::vector<png_byte> row = {0xFF, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x7F, 0x80};
  png_write_row(png, row.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(file);

  Image image;
  std::string error;
  ASSERT_TRUE(ReadPng(Path("grey16.png"), &image, &error)) << error;
  // 0xFF00 * 255 / 65535 = 254.0 (its high byte alone would say 255); 0x7F80 -> 127.
  EXPECT_EQ(image.pixels, (std::vector<std::uint8_t>{254, 254, 254, 255, 0, 0, 0, 127}));
}

TEST_F(RenderPngIoTest, ReportsFilesThatAreNotPngOrAreCutShort) {
  Image image(4, 4);
  std::string error;
  ASSERT_TRUE(WritePng(Path("whole.png"), image, false, &error));
  std::filesystem::copy_file(Path("whole.png"), Path("short.png"));
  // 40 bytes keep the 8-byte PNG signature and the header chunk but cut off the image data, so the
  // file is recognised and then fails to decode.
  std::filesystem::resize_file(Path("short.png"), 40);
  std::FILE* text = std::fopen(Path("text.png").c_str(), "w");
  std::fputs("hello, not a picture", text);
  std::fclose(text);

  Image read;
  // Each case is told apart by its error text: a wrong signature, a cut-short file, and a path
  // that does not exist.
  EXPECT_FALSE(ReadPng(Path("text.png"), &read, &error));
  EXPECT_NE(error.find("is not a PNG file"), std::string::npos) << error;
  EXPECT_FALSE(ReadPng(Path("short.png"), &read, &error));
  EXPECT_NE(error.find("cannot decode"), std::string::npos) << error;
  EXPECT_FALSE(ReadPng(Path("missing.png"), &read, &error));
  EXPECT_NE(error.find("cannot open"), std::string::npos) << error;
}

}  // namespace
}  // namespace kiv::render
