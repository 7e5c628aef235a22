// Where the main pass draws: straight into the host framebuffer, or below full size
// into a pooled picture that the final copy upscales; and a frame without input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "support/gl_test_env.h"
#include "support/pipeline_harness.h"

namespace {

using kiv::host::HostFramebuffer;
using kiv::host::InputTexture;
using kiv::host::PluginInstance;
using kiv::test::DirectInstance;
using kiv::test::Pixel;

using Bytes = std::vector<std::uint8_t>;

// Columns alternate black and red pixel by pixel; green and blue tell the size the
// pass was told it draws into.
constexpr const char* kColumnProbe =
    "void main()\n{\n"
    "\tfloat column = mod( floor( gl_FragCoord.x ), 2.0 );\n"
    "\tfragColor = vec4( column, resolution.x / 1920.0, resolution.y / 1080.0, 1.0 );\n}\n";

// GL_LINEAR sampling of an RGBA8 picture at the centre of every pixel of a larger
// output, as the final copy does.
Bytes Upscale(const Bytes& picture, int width, int height, int outWidth, int outHeight) {
  Bytes out(static_cast<std::size_t>(outWidth) * outHeight * 4);
  auto at = [&](int x, int y, int c) {
    x = std::clamp(x, 0, width - 1);
    y = std::clamp(y, 0, height - 1);
    return static_cast<float>(picture[(static_cast<std::size_t>(y) * width + x) * 4 + c]);
  };
  for (int y = 0; y < outHeight; ++y) {
    const float sy = (static_cast<float>(y) + 0.5f) * height / outHeight - 0.5f;
    const int y0 = static_cast<int>(std::floor(sy));
    const float fy = sy - static_cast<float>(y0);
    for (int x = 0; x < outWidth; ++x) {
      const float sx = (static_cast<float>(x) + 0.5f) * width / outWidth - 0.5f;
      const int x0 = static_cast<int>(std::floor(sx));
      const float fx = sx - static_cast<float>(x0);
      for (int c = 0; c < 4; ++c) {
        const float bottom = at(x0, y0, c) * (1 - fx) + at(x0 + 1, y0, c) * fx;
        const float top = at(x0, y0 + 1, c) * (1 - fx) + at(x0 + 1, y0 + 1, c) * fx;
        out[(static_cast<std::size_t>(y) * outWidth + x) * 4 + c] =
            static_cast<std::uint8_t>(std::lround(bottom * (1 - fy) + top * fy));
      }
    }
  }
  return out;
}

// Pixels whose channels differ by more than `tolerance`.
int PixelsOff(const Bytes& actual, const Bytes& expected, int tolerance) {
  int off = 0;
  for (std::size_t i = 0; i < actual.size(); i += 4) {
    for (int c = 0; c < 4; ++c) {
      if (std::abs(actual[i + c] - expected[i + c]) > tolerance) {
        ++off;
        break;
      }
    }
  }
  return off;
}

Bytes ReadBytes(const kiv::RenderTarget& target) {
  Bytes bytes(static_cast<std::size_t>(target.Width()) * target.Height() * 4);
  glBindTexture(GL_TEXTURE_2D, target.Texture());
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
  glBindTexture(GL_TEXTURE_2D, 0);
  return bytes;
}

TEST(PipelineRoute, HalfScaleDrawsIntoAPooledPictureThatIsUpscaled) {
  DirectInstance instance(1920, 1080, kColumnProbe);
  ASSERT_TRUE(instance.Ready());
  InputTexture input(64, 36);
  input.Upload(kiv::test::Picture(64, 36, [](int, int) { return Pixel{0.5f, 0.5f, 0.5f, 1.0f}; }));

  instance.Effect().Set("Render_Scale", kiv::kScale50);
  ASSERT_EQ(instance.Frame(input, 1.0), ffgl::kSuccess);
  const kiv::RenderTarget* picture = instance.Effect().ScaledSlot().Target();
  ASSERT_NE(picture, nullptr);
  ASSERT_EQ(picture->Width(), 960);
  ASSERT_EQ(picture->Height(), 540);
  const Bytes drawn = ReadBytes(*picture);
  // The pass drew a 960 x 540 picture and was told so.
  Bytes expected(drawn.size());
  for (std::size_t i = 0; i < expected.size(); i += 4) {
    const int x = static_cast<int>((i / 4) % 960);
    expected[i] = x % 2 == 0 ? 0 : 255;
    expected[i + 1] = expected[i + 2] = 128;
    expected[i + 3] = 255;
  }
  EXPECT_EQ(PixelsOff(drawn, expected, 1), 0);
  // The host sees it stretched over the whole viewport with linear filtering.
  EXPECT_EQ(PixelsOff(instance.Output().ReadPixels(), Upscale(drawn, 960, 540, 1920, 1080), 1), 0);

  // At full size the pass draws straight into the host framebuffer.
  instance.Effect().Set("Render_Scale", kiv::kScaleFull);
  ASSERT_EQ(instance.Frame(input, 1.0 + 1.0 / 60.0), ffgl::kSuccess);
  Bytes full(static_cast<std::size_t>(1920) * 1080 * 4);
  for (std::size_t i = 0; i < full.size(); i += 4) {
    const int x = static_cast<int>((i / 4) % 1920);
    full[i] = x % 2 == 0 ? 0 : 255;
    full[i + 1] = full[i + 2] = full[i + 3] = 255;
  }
  EXPECT_EQ(PixelsOff(instance.Output().ReadPixels(), full, 0), 0);
}

// The torn-strip effect frozen in time ("Speed" 0): at "50%" of 1920 x 1080 every
// input of its passes is what it is at full size in a 960 x 540 viewport, so the
// frame must be exactly that picture, upscaled.
TEST(PipelineRoute, RealPluginAtHalfScaleIsTheUpscaledHalfSizeFrame) {
  kiv::test::Context();
  auto& library = kiv::test::Plugin();
  InputTexture input(960, 540);
  input.Upload(kiv::test::Picture(960, 540, [](int x, int y) {
    return Pixel{x / 960.0f, y / 540.0f, 0.5f + 0.4f * std::sin(x * 0.05f), 1.0f};
  }));

  auto render = [&](int width, int height, float renderScale) {
    std::string error;
    std::unique_ptr<PluginInstance> instance =
        PluginInstance::Create(library, width, height, &error);
    EXPECT_NE(instance, nullptr) << error;
    if (!instance) return Bytes();
    EXPECT_TRUE(instance->SetParameter("Speed", 0.0f));
    EXPECT_TRUE(instance->SetParameter("Render_Scale", renderScale));
    instance->SetTime(2.0);
    HostFramebuffer output(width, height);
    output.Clear(0, 0, 0, 0);
    EXPECT_EQ(instance->ProcessFrame(&input, output), ffgl::kSuccess);
    return output.ReadPixels();
  };
  const Bytes half = render(960, 540, kiv::kScaleFull);
  const Bytes scaled = render(1920, 1080, kiv::kScale50);
  ASSERT_FALSE(half.empty());
  ASSERT_FALSE(scaled.empty());

  int opaque = 0, clear = 0;
  for (std::size_t i = 3; i < half.size(); i += 4) {
    opaque += half[i] == 255 ? 1 : 0;
    clear += half[i] == 0 ? 1 : 0;
  }
  EXPECT_GT(opaque, 960 * 540 / 10) << "strips are drawn";
  EXPECT_GT(clear, 960 * 540 / 20) << "and gaps between them";
  EXPECT_EQ(PixelsOff(scaled, Upscale(half, 960, 540, 1920, 1080), 1), 0);
}

TEST(PipelineRoute, NoInputTextureFailsAndLeavesTheHostFramebuffer) {
  kiv::test::Context();
  std::string error;
  auto instance = PluginInstance::Create(kiv::test::Plugin(), 64, 48, &error);
  ASSERT_NE(instance, nullptr) << error;
  HostFramebuffer output(64, 48);
  output.Clear(0.2f, 0.4f, 0.6f, 0.8f);
  const Bytes before = output.ReadPixels();
  EXPECT_EQ(instance->ProcessFrame(nullptr, output), ffgl::kFailure);
  EXPECT_EQ(output.ReadPixels(), before);
}

}  // namespace
