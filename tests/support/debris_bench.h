#pragma once
// The debris passes on textures of the test's choosing: state texels, fields, picture and
// atlas are uploaded by the test, one pass runs, and its targets are read back. The passes
// and programs are the plug-in's own, linked directly.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "debris/debris_passes.h"
#include "debris/debris_programs.h"
#include "glsl/debris.h"
#include "glsl/tests/glsl.h"
#include "support/debris_reference.h"
#include "support/gl_test_env.h"
#include "support/pipeline_harness.h"

namespace kiv::test {

using Pieces = std::array<debrisref::Piece, kDebrisPieces>;

// The ten materials in the order of their table, and the labels the "Material" option
// gives them (after "None" and "Auto").
enum Material {
  kFragment,
  kSolid,
  kLeafPaper,
  kWater,
  kViscous,
  kGasFire,
  kLight,
  kSparks,
  kSandDust,
  kDigital
};
inline const char* const kMaterialNames[10] = {"Fragment", "Solid",  "Leaf Paper", "Water",
                                               "Viscous",  "Gas Fire", "Light", "Sparks",
                                               "Sand Dust", "Digital"};

// Uploads float texels into a target's texture (its size).
inline void UploadFloats(const RenderTarget& target, const fieldref::Image& image) {
  EXPECT_EQ(image.width, target.Width());
  EXPECT_EQ(image.height, target.Height());
  glBindTexture(GL_TEXTURE_2D, target.Texture());
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, image.width, image.height, GL_RGBA, GL_FLOAT,
                  image.texels.data());
  glBindTexture(GL_TEXTURE_2D, 0);
}

inline void UploadBytes(const RenderTarget& target, const std::vector<std::uint8_t>& bytes) {
  glBindTexture(GL_TEXTURE_2D, target.Texture());
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, target.Width(), target.Height(), GL_RGBA,
                  GL_UNSIGNED_BYTE, bytes.data());
  glBindTexture(GL_TEXTURE_2D, 0);
}

inline std::vector<std::uint8_t> ReadBytes(const RenderTarget& target) {
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(target.Width()) * target.Height() * 4);
  glBindTexture(GL_TEXTURE_2D, target.Texture());
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
  glBindTexture(GL_TEXTURE_2D, 0);
  return bytes;
}

// An image of w x h texels from a function of the texel centre's uv.
template <typename Fn>
fieldref::Image ImageOf(int width, int height, Fn&& at) {
  fieldref::Image image(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) image.at(x, y) = at(image.centre(x, y));
  return image;
}

// RGBA8 bytes as the GPU samples them, for the CPU side.
inline fieldref::Image BytesToImage(const std::vector<std::uint8_t>& bytes, int width, int height) {
  return ToImage(bytes, width, height);
}

inline std::vector<std::uint8_t> ImageToBytes(const fieldref::Image& image) {
  std::vector<std::uint8_t> bytes(image.texels.size() * 4);
  for (std::size_t i = 0; i < image.texels.size(); ++i) {
    const fieldref::Rgba& t = image.texels[i];
    bytes[i * 4 + 0] = ToByte(t.r);
    bytes[i * 4 + 1] = ToByte(t.g);
    bytes[i * 4 + 2] = ToByte(t.b);
    bytes[i * 4 + 3] = ToByte(t.a);
  }
  return bytes;
}

// A float texture of the test's own (linear, clamp-to-edge, like the pipeline's fields).
class FloatTexture {
 public:
  explicit FloatTexture(const fieldref::Image& image) {
    EXPECT_TRUE(target_.Create(image.width, image.height, GL_RGBA32F));
    UploadFloats(target_, image);
  }
  ~FloatTexture() { target_.Release(); }
  FloatTexture(const FloatTexture&) = delete;
  FloatTexture& operator=(const FloatTexture&) = delete;
  GLuint Texture() const { return target_.Texture(); }

 private:
  RenderTarget target_;
};

// An RGBA8 texture of the test's own.
class ByteTexture {
 public:
  ByteTexture(int width, int height, const std::vector<std::uint8_t>& bytes) {
    EXPECT_TRUE(target_.Create(width, height, GL_RGBA8));
    UploadBytes(target_, bytes);
  }
  ~ByteTexture() { target_.Release(); }
  ByteTexture(const ByteTexture&) = delete;
  ByteTexture& operator=(const ByteTexture&) = delete;
  GLuint Texture() const { return target_.Texture(); }
  const RenderTarget& Target() const { return target_; }

 private:
  RenderTarget target_;
};

// Four state textures, as one half of the debris state.
class StateTextures {
 public:
  StateTextures() {
    for (RenderTarget& t : textures_) EXPECT_TRUE(t.Create(kDebrisPieces, 1, GL_RGBA32F));
  }
  ~StateTextures() {
    for (RenderTarget& t : textures_) t.Release();
  }
  StateTextures(const StateTextures&) = delete;
  StateTextures& operator=(const StateTextures&) = delete;

  void Write(const Pieces& pieces) {
    for (int s = 0; s < kDebrisStateTextures; ++s) {
      fieldref::Image image(kDebrisPieces, 1);
      for (int i = 0; i < kDebrisPieces; ++i) image.at(i, 0) = pieces[i].Texels()[s];
      UploadFloats(textures_[s], image);
    }
  }
  Pieces Read() const {
    std::array<fieldref::Image, kDebrisStateTextures> images;
    for (int s = 0; s < kDebrisStateTextures; ++s) images[s] = ReadTarget(textures_[s]);
    Pieces pieces;
    for (int i = 0; i < kDebrisPieces; ++i) {
      pieces[i] = debrisref::Piece::FromTexels(images[0].at(i, 0), images[1].at(i, 0),
                                               images[2].at(i, 0), images[3].at(i, 0));
    }
    return pieces;
  }
  GLuint Texture(int s) const { return textures_[s].Texture(); }
  RenderTarget* Target(int s) { return &textures_[s]; }

 private:
  RenderTarget textures_[kDebrisStateTextures];
};

// The pieces in the read halves of a set of debris targets.
inline Pieces ReadState(const DebrisTargets& targets) {
  std::array<fieldref::Image, kDebrisStateTextures> images;
  for (int s = 0; s < kDebrisStateTextures; ++s) images[s] = ReadTarget(targets.ReadState(s));
  Pieces pieces;
  for (int i = 0; i < kDebrisPieces; ++i) {
    pieces[i] = debrisref::Piece::FromTexels(images[0].at(i, 0), images[1].at(i, 0),
                                             images[2].at(i, 0), images[3].at(i, 0));
  }
  return pieces;
}

// A living piece, still, at `pos`, of half-extent `size` and depth `z`.
inline debrisref::Piece LivePiece(fieldref::Vec2 pos, float size, float z) {
  debrisref::Piece p;
  p.pos = pos;
  p.size = size;
  p.z = z;
  p.life = 0.9f;
  p.lifeS = 1.0f;
  p.sd = 17.3f;
  return p;
}

// An atlas whose tiles hold distinct colourful patterns with some transparency.
inline std::vector<std::uint8_t> PatternAtlas() {
  return Picture(kAtlasWidth, kAtlasHeight, [](int x, int y) {
    const int tile = (y / 32) * 12 + x / 32;
    const float u = (x % 32 + 0.5f) / 32, v = (y % 32 + 0.5f) / 32;
    return Pixel{0.2f + 0.6f * u, 0.3f + 0.5f * std::fabs(std::sin(tile * 0.7f)), 0.2f + 0.6f * v,
                 0.6f + 0.4f * u * v};
  });
}

// The debris programs and a screen quad in the shared test context.
class DebrisBench {
 public:
  DebrisBench() {
    EXPECT_TRUE(quad_.Create());
    EXPECT_TRUE(programs_.Build());
    const std::string fullLoop = std::string(glsl::debris_prelude) +
                                 std::string(glsl::debris_hash) +
                                 std::string(glsl::tests_glsl_debris_render_full_loop);
    EXPECT_TRUE(fullLoop_.Build(DebrisVertexText(), {}, fullLoop));
  }
  ~DebrisBench() {
    Context();
    programs_.Release();
    fullLoop_.Release();
    lists_.Release();
    quad_.Release();
  }
  DebrisBench(const DebrisBench&) = delete;
  DebrisBench& operator=(const DebrisBench&) = delete;

  bool Ready() const { return quad_.Ready() && programs_.Ready() && fullLoop_.Ready(); }

  // One simulation step from `before`, everything else from `in` (its state names are
  // filled here).
  Pieces Step(const Pieces& before, SimulationInputs in) {
    input_.Write(before);
    for (int s = 0; s < kDebrisStateTextures; ++s) in.state[s] = input_.Texture(s);
    RenderTarget* const out[kDebrisStateTextures] = {output_.Target(0), output_.Target(1),
                                                     output_.Target(2), output_.Target(3)};
    RunSimulationStep(programs_.simulation, quad_, in, out);
    return output_.Read();
  }

  // The atlas capture from `state` (S0 and S2 matter) into a fresh 384 x 256 target.
  std::vector<std::uint8_t> Capture(const Pieces& state, GLuint picture, GLuint prevAtlas,
                                    float aspect) {
    output_.Write(state);
    RenderTarget atlas;
    EXPECT_TRUE(atlas.Create(kAtlasWidth, kAtlasHeight, GL_RGBA8));
    AtlasInputs in;
    in.picture = picture;
    in.prevAtlas = prevAtlas;
    in.s0 = output_.Texture(0);
    in.s2 = output_.Texture(2);
    in.aspect = aspect;
    RunAtlasCapture(programs_.atlas, quad_, in, atlas);
    std::vector<std::uint8_t> bytes = ReadBytes(atlas);
    atlas.Release();
    return bytes;
  }

  // The plug-in's render (piece lists, then the pixels) from `state` into `output`, over
  // all of it or over `viewport` (x, y, width, height) when given.
  void Render(const Pieces& state, RenderInputs in, const host::HostFramebuffer& output,
              const std::array<int, 4>* viewport = nullptr) {
    Draw(state, in, output, viewport, [&](const RenderInputs& inputs) {
      DrawDebris(programs_, quad_, inputs, lists_);
    });
  }

  // The same frame drawn by the first render, which visits every piece at every pixel.
  void RenderFullLoop(const Pieces& state, RenderInputs in, const host::HostFramebuffer& output,
                      const std::array<int, 4>* viewport = nullptr) {
    Draw(state, in, output, viewport, [&](const RenderInputs& inputs) {
      RunDebrisRender(fullLoop_, quad_, inputs);
    });
  }

  // The lists the last Render drew with.
  const PieceLists& Lists() const { return lists_; }

 private:
  template <typename DrawFn>
  void Draw(const Pieces& state, RenderInputs in, const host::HostFramebuffer& output,
            const std::array<int, 4>* viewport, DrawFn&& draw) {
    output_.Write(state);
    for (int s = 0; s < kDebrisStateTextures; ++s) in.state[s] = output_.Texture(s);
    glBindFramebuffer(GL_FRAMEBUFFER, output.Framebuffer());
    if (viewport != nullptr) {
      glViewport((*viewport)[0], (*viewport)[1], (*viewport)[2], (*viewport)[3]);
    } else {
      glViewport(0, 0, output.Width(), output.Height());
    }
    draw(in);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
  }

  // First member: the context must be current before the state textures are made.
  bool contextCurrent_ = (Context(), true);
  ScreenQuad quad_;
  DebrisPrograms programs_;
  ShaderProgram fullLoop_;
  PieceLists lists_;
  StateTextures input_;
  StateTextures output_;
};

}  // namespace kiv::test
