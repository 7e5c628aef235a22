#pragma once
// Drives an FXBase linked into the test directly, so that tests can read the
// pipeline's own targets after a frame: a small effect with a main text of the
// test's choosing, an input picture, a host framebuffer and texture read-back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "framework/fx_base.h"
#include "platform/gl.h"
#include "support/field_reference.h"
#include "support/gl_test_env.h"
#include "tools/ffglhost/gl_resources.h"

namespace kiv::test {

// Mask presets of SetupEffect.
inline constexpr int kAlphaPerson = 0;
inline constexpr int kLumaPerson = 1;
inline constexpr int kFullFrame = 2;

// Writes its input unchanged: enough for tests that look at the fields.
inline constexpr const char* kDrawInputMain =
    "void main()\n{\n\tfragColor = texture( inputTexture, i_uv );\n}\n";

// An effect whose main program is exactly `mainText` behind the fragment header and
// the parameter uniforms. The framework's flags come from `source` as for any effect
// (a source without "inertia" gets the generic inertia, and every effect without its
// own "Motion_Sens" gets motion detection and the motion reveal).
class ProbeEffect : public FXBase {
 public:
  explicit ProbeEffect(const std::string& mainText, int maskPreset = kAlphaPerson,
                       const std::string& source = "void main()\n{\n}\n") {
    SetupEffect(source, 0, 0, maskPreset);
    SetMainText(mainText);
  }

  void Set(const std::string& name, float value) {
    const auto param = ParameterByName(name);
    ASSERT_NE(param, nullptr) << name;
    param->SetValue(value);
  }

  // Turns on the brand hooks around the main draw.
  void EnableBrand() { brandEnabled = true; }
  // Called with the hook's name ("fields", "brand", "before", "after", "after brand")
  // whenever the pipeline calls one.
  std::function<void(const char* hook)> onHook;

  void OnFieldsReady() override { Hook("fields"); }
  void OnBrandUniforms(GLuint program) override {
    brandProgram = program;
    Hook("brand");
  }
  void OnBeforeMainDraw() override { Hook("before"); }
  void OnAfterMainDraw() override { Hook("after"); }
  void OnAfterBrandDraw() override { Hook("after brand"); }
  GLuint brandProgram = 0;

 private:
  void Hook(const char* name) {
    if (onHook) onHook(name);
  }
};

// One directly linked effect object, its GL set-up done in the shared test context and
// torn down when it goes. The effect is constructed from the arguments after the size.
template <class EffectType>
class EffectInstance {
 public:
  template <class... Args>
  EffectInstance(int width, int height, Args&&... args)
      : effect_(std::forward<Args>(args)...), output_(width, height) {
    viewport_ = {0, 0, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)};
    ready_ = effect_.GlSetUp(viewport_) == ffgl::kSuccess;
    EXPECT_TRUE(ready_) << "GlSetUp failed";
  }
  ~EffectInstance() {
    Context();
    if (ready_) effect_.GlTearDown();
  }
  EffectInstance(const EffectInstance&) = delete;
  EffectInstance& operator=(const EffectInstance&) = delete;

  bool Ready() const { return ready_; }
  EffectType& Effect() { return effect_; }
  host::HostFramebuffer& Output() { return output_; }

  // One frame call the way a host makes it: its framebuffer bound, the viewport over it.
  ffgl::Result Frame(const host::InputTexture& input, double hostTime, float barPhase = 0.0f) {
    return Frame(input, hostTime, output_, barPhase);
  }
  // The same into another framebuffer (after a viewport change, say).
  ffgl::Result Frame(const host::InputTexture& input, double hostTime,
                     const host::HostFramebuffer& output, float barPhase = 0.0f) {
    effect_.SetHostTime(hostTime);
    effect_.SetBeat(120.0f, barPhase);
    ffgl::TextureRecord texture{static_cast<std::uint32_t>(input.Width()),
                                static_cast<std::uint32_t>(input.Height()),
                                static_cast<std::uint32_t>(input.HardwareWidth()),
                                static_cast<std::uint32_t>(input.HardwareHeight()), input.Handle()};
    ffgl::TextureRecord* textures[1] = {&texture};
    const ffgl::FrameRecord frame{1, textures, output.Framebuffer()};
    glBindFramebuffer(GL_FRAMEBUFFER, output.Framebuffer());
    glViewport(0, 0, output.Width(), output.Height());
    const ffgl::Result result = effect_.HostFrame(frame);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return result;
  }

  // GL teardown now rather than at the end, for tests that look at what it leaves.
  void TearDown() {
    if (ready_) effect_.GlTearDown();
    ready_ = false;
  }

 private:
  // First member: the context must be current before the framebuffer is made.
  bool contextCurrent_ = (Context(), true);
  bool ready_ = false;
  EffectType effect_;
  host::HostFramebuffer output_;
  ffgl::Viewport viewport_{};
};

// The probe effect with a main text of the test's choosing.
class DirectInstance : public EffectInstance<ProbeEffect> {
 public:
  DirectInstance(int width, int height, const std::string& mainText = kDrawInputMain,
                 int maskPreset = kAlphaPerson)
      : EffectInstance<ProbeEffect>(width, height, mainText, maskPreset) {}
};

// ---- Pictures ----------------------------------------------------------------------

// Straight colour and alpha of one input pixel, each 0..1.
struct Pixel {
  float r = 0.0f, g = 0.0f, b = 0.0f, a = 1.0f;
};

inline std::uint8_t ToByte(float v) {
  return static_cast<std::uint8_t>(std::lround(fieldref::clamp(v, 0.0f, 1.0f) * 255.0f));
}

// A premultiplied RGBA8 picture, bottom row first, from a function of the pixel.
inline std::vector<std::uint8_t> Picture(int width, int height,
                                         const std::function<Pixel(int x, int y)>& at) {
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(width) * height * 4);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const Pixel p = at(x, y);
      std::uint8_t* out = &bytes[(static_cast<std::size_t>(y) * width + x) * 4];
      out[0] = ToByte(p.r * p.a);
      out[1] = ToByte(p.g * p.a);
      out[2] = ToByte(p.b * p.a);
      out[3] = ToByte(p.a);
    }
  }
  return bytes;
}

// The picture as the GPU samples it (bytes / 255), for the CPU reference.
inline fieldref::Image ToImage(const std::vector<std::uint8_t>& bytes, int width, int height) {
  fieldref::Image image(width, height);
  for (std::size_t i = 0; i < image.texels.size(); ++i) {
    image.texels[i] = {bytes[i * 4] / 255.0f, bytes[i * 4 + 1] / 255.0f, bytes[i * 4 + 2] / 255.0f,
                       bytes[i * 4 + 3] / 255.0f};
  }
  return image;
}

// ---- Read-back ---------------------------------------------------------------------

inline fieldref::Image ReadTexture(GLuint texture, int width, int height) {
  fieldref::Image image(width, height);
  GLint previous = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
  glBindTexture(GL_TEXTURE_2D, texture);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_FLOAT, image.texels.data());
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
  return image;
}

inline fieldref::Image ReadTarget(const RenderTarget& target) {
  return ReadTexture(target.Texture(), target.Width(), target.Height());
}

inline const RenderTarget& ReadHalf(const TargetPair& pair) { return pair.half[pair.read]; }

// Replaces the whole contents of a texture with `image` (converted to the texture's
// format), leaving the active unit's binding as it was.
inline void WriteTexture(GLuint texture, const fieldref::Image& image) {
  GLint previous = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
  glBindTexture(GL_TEXTURE_2D, texture);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, image.width, image.height, GL_RGBA, GL_FLOAT,
                  image.texels.data());
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
}

// An image of a function of each texel's centre uv.
inline fieldref::Image Pattern(int width, int height,
                               const std::function<fieldref::Rgba(fieldref::Vec2 uv)>& at) {
  return fieldref::runPass(width, height, at);
}

// Largest per-channel difference between two images of one size, and where.
struct ImageDifference {
  float max = 0.0f;
  int x = -1, y = -1, channel = -1;
};

inline ImageDifference Compare(const fieldref::Image& actual, const fieldref::Image& expected) {
  ImageDifference d;
  for (int y = 0; y < actual.height; ++y) {
    for (int x = 0; x < actual.width; ++x) {
      const fieldref::Rgba& a = actual.at(x, y);
      const fieldref::Rgba& e = expected.at(x, y);
      const float diffs[4] = {std::fabs(a.r - e.r), std::fabs(a.g - e.g), std::fabs(a.b - e.b),
                              std::fabs(a.a - e.a)};
      for (int c = 0; c < 4; ++c) {
        if (!(diffs[c] <= d.max)) d = {diffs[c], x, y, c};
      }
    }
  }
  return d;
}

inline std::ostream& operator<<(std::ostream& os, const ImageDifference& d) {
  return os << "max difference " << d.max << " at (" << d.x << ", " << d.y << ") channel "
            << d.channel;
}

}  // namespace kiv::test
