// The common shader library on the GPU: a probe program assembled like an effect's main text
// (header, parameter uniforms, prelude, safe math, guarded library + probe) evaluates one case per
// pixel of a float target; each result is compared with the formula computed on the CPU.
#include "glsl/shaderlib.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "effects/zezo_sorvaneth.h"
#include "framework/render_target.h"
#include "framework/screen_quad.h"
#include "framework/shader_assembly.h"
#include "framework/shader_program.h"
#include "host/shader_texts.h"
#include "shaderlib/common_library.h"
#include "support/gl_test_env.h"
#include "tools/shaders/program_texts.h"

namespace {

using Vec4 = std::array<float, 4>;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// ---- The formulas, on the CPU in single precision.

float Fract(float v) { return v - std::floor(v); }

float Hash11(float p) {
  p = Fract(p * 0.1031f);
  p = p * (p + 33.33f);
  p = p * (p + p);
  return Fract(p);
}

Vec4 SafePM(Vec4 c) {
  for (float v : c) {
    if (!std::isfinite(v)) return {0, 0, 0, 0};
  }
  for (float& v : c) v = std::clamp(v, 0.0f, 1.0f);
  return {std::min(c[0], c[3]), std::min(c[1], c[3]), std::min(c[2], c[3]), c[3]};
}

Vec4 Over(Vec4 top, Vec4 under) {
  Vec4 out;
  for (int i = 0; i < 4; ++i) out[i] = top[i] + under[i] * (1.0f - top[3]);
  return out;
}

std::array<float, 3> Hex(int h) {
  return {static_cast<float>((h >> 16) & 255) / 255.0f, static_cast<float>((h >> 8) & 255) / 255.0f,
          static_cast<float>(h & 255) / 255.0f};
}

float SafePow(float x, float y) { return std::pow(std::max(x, 1e-30f), y); }

float SafeSmoothstep(float a, float b, float x) {
  const float d = b - a;
  const float t =
      std::abs(d) < 1e-20f ? (x < a ? 0.0f : 1.0f) : std::clamp((x - a) / d, 0.0f, 1.0f);
  return t * t * (3.0f - 2.0f * t);
}

// ( c · fx.a, fx.a ) with c the straight colour, black at alpha 1e-4 or below.
Vec4 Unpremultiplied(Vec4 fx) {
  if (fx[3] <= 1e-4f) return {0, 0, 0, fx[3]};
  return {fx[0] / fx[3] * fx[3], fx[1] / fx[3] * fx[3], fx[2] / fx[3] * fx[3], fx[3]};
}

// ---- Probe textures: the inputs the library reads.

// preTex 4 x 3 and stateTex 5 x 2: every texel different, so a fetch names its texel.
constexpr int kPreW = 4, kPreH = 3, kStateW = 5, kStateH = 2;
Vec4 PreTexel(int x, int y) { return {float(x), float(y), 10.0f + x + kPreW * y, 1.0f}; }
Vec4 StateTexel(int x, int y) { return {float(x), float(y), 100.0f + x + kStateW * y, 0.5f}; }

// The input picture is one colour everywhere: straight (0.4, 0.4, 0.4) at alpha 0.25.
constexpr Vec4 kInput = {0.1f, 0.1f, 0.1f, 0.25f};

// The mask field is 8 x 8 with a full mask and steep blur and luma slopes, so any relief that
// is not switched off changes the colour.
constexpr int kField = 8;
Vec4 FieldTexel(int x, int y) { return {1.0f, 0.2f + 0.1f * x, 0.1f + 0.12f * y, 0.05f * (x + y)}; }

// ---- The cases: a GLSL expression of the case inputs a and b (read from a float texture, so
// nothing is folded at compile time) and the expected value.

struct Case {
  std::string label;
  std::string expression;  // vec4; a and b are the inputs, built-ins are called by their own names
  Vec4 a;
  Vec4 b;
  Vec4 expected;
  float absTolerance;
  float relTolerance;
};

constexpr float kExact = 1e-6f;

std::vector<Case> Cases() {
  std::vector<Case> cases;
  auto add = [&](std::string label, std::string expression, Vec4 a, Vec4 b, Vec4 expected,
                 float absTolerance = kExact, float relTolerance = 0.0f) {
    cases.push_back(
        {std::move(label), std::move(expression), a, b, expected, absTolerance, relTolerance});
  };
  const Vec4 none = {0, 0, 0, 0};

  for (const Vec4& c : {Vec4{0.8f, 0.2f, 0.2f, 0.5f}, Vec4{kNaN, 0.2f, 0.2f, 0.5f},
                        Vec4{0.2f, kInf, 0.2f, 0.5f}, Vec4{0.1f, 0.2f, 0.3f, -kInf},
                        Vec4{1.5f, -0.3f, 0.7f, 2.0f}, Vec4{0.3f, 0.1f, 0.05f, 0.2f}}) {
    add("safePM", "safePM( a )", c, none, SafePM(c));
  }

  // Before the last fract the value reaches a few thousand, where one float step is 2.4e-4.
  for (const Vec4& p : {Vec4{0.0f, 1.0f, 7.5f, 123.456f}, Vec4{-3.2f, 1000.25f, 0.37f, 55.0f}}) {
    add("hash11", "vec4( hash11( a.x ), hash11( a.y ), hash11( a.z ), hash11( a.w ) )", p, none,
        {Hash11(p[0]), Hash11(p[1]), Hash11(p[2]), Hash11(p[3])}, 5e-4f);
  }

  {
    const auto h1 = Hex(0xFF8000), h2 = Hex(0x123456), h3 = Hex(0x00FF00);
    add("hex", "vec4( hex( 0xFF8000 ), 0.0 )", none, none, {h1[0], h1[1], h1[2], 0});
    add("hex", "vec4( hex( 0x123456 ), 1.0 )", none, none, {h2[0], h2[1], h2[2], 1});
    add("hex", "vec4( hex( int( a.x ) ), 0.0 )", {float(0x00FF00), 0, 0, 0}, none,
        {h3[0], h3[1], h3[2], 0});
  }

  for (const auto& [top, under] :
       {std::pair{Vec4{0.2f, 0.1f, 0.0f, 0.5f}, Vec4{0.4f, 0.6f, 0.8f, 1.0f}},
        std::pair{Vec4{0.0f, 0.0f, 0.0f, 0.0f}, Vec4{0.3f, 0.2f, 0.1f, 0.6f}},
        std::pair{Vec4{0.5f, 0.4f, 0.3f, 1.0f}, Vec4{0.9f, 0.9f, 0.9f, 0.9f}}}) {
    add("over", "over( a, b )", top, under, Over(top, under));
  }

  // At amt 0.001 and below the colour comes back unchanged, although the field has relief.
  for (const char* amt : {"0.001", "0.0", "-1.0"}) {
    add(std::string("vol3D amt ") + amt,
        std::string("vec4( vol3D( a.rgb, vec2( 0.5 ), ") + amt + " ), 1.0 )", {0.3f, 0.6f, 0.9f, 0},
        none, {0.3f, 0.6f, 0.9f, 1.0f}, 0.0f);
  }
  add("vol3DPM transparent", "vol3DPM( a, vec2( 0.5 ), 1.0 )", none, none, none, 0.0f);

  // Zero relief, edge and shadow: ( c · fx.a, fx.a ), also where the field would cast a shadow.
  for (const Vec4& fx : {Vec4{0.2f, 0.3f, 0.4f, 0.5f}, Vec4{0.5f, 0.5f, 0.5f, 5e-5f},
                         Vec4{0.9f, 0.1f, 0.3f, 1.0f}, Vec4{0, 0, 0, 0}}) {
    add("make3DPM zero", "make3DPM( a, vec2( 0.5 ), 0.0, 0.0, 0.0 )", fx, none,
        Unpremultiplied(fx));
  }

  add("maskAt", "vec4( maskAt( vec2( 0.25, 0.5 ) ) )", none, none, {1, 1, 1, 1});

  // The unfiltered cells: p = 1 (and beyond) is the last texel, not one past it.
  const struct {
    const char* fn;
    Vec4 (*texel)(int, int);
    int w, h;
  } cells[] = {{"preCell", PreTexel, kPreW, kPreH}, {"stateCell", StateTexel, kStateW, kStateH}};
  for (const auto& cell : cells) {
    const std::string fn = cell.fn;
    add(fn + " (1, 1)", fn + "( vec2( 1.0 ) )", none, none, cell.texel(cell.w - 1, cell.h - 1), 0);
    add(fn + " beyond", fn + "( vec2( 1.5, 2.0 ) )", none, none, cell.texel(cell.w - 1, cell.h - 1),
        0);
    add(fn + " (0, 0)", fn + "( vec2( 0.0 ) )", none, none, cell.texel(0, 0), 0);
    add(fn + " below", fn + "( vec2( -0.5 ) )", none, none, cell.texel(0, 0), 0);
    add(fn + " (0.5, 0.5)", fn + "( vec2( 0.5 ) )", none, none, cell.texel(cell.w / 2, cell.h / 2),
        0);
  }

  // The safe-math wrappers at the edges of the built-ins' domains, reached through the rewrite.
  {
    const Vec4 x = {0.0f, 0.0f, -8.0f, 0.0f}, y = {2.0f, 0.0f, 1.0f / 3.0f, -1.0f};
    const Vec4 want = {SafePow(x[0], y[0]), SafePow(x[1], y[1]), SafePow(x[2], y[2]),
                       SafePow(x[3], y[3])};
    add("pow", "vec4( pow( a.x, b.x ), pow( a.y, b.y ), pow( a.z, b.z ), pow( a.w, b.w ) )", x, y,
        want, 1e-6f, 1e-4f);
    add("pow vec4", "pow( a, b )", x, y, want, 1e-6f, 1e-4f);
    add("pow vec3", "vec4( pow( a.xyz, b.xyz ), 0.0 )", x, y, {want[0], want[1], want[2], 0}, 1e-6f,
        1e-4f);
  }
  add("sqrt", "vec4( sqrt( a.x ), sqrt( a.y ), sqrt( a.zw ) )", {-4.0f, 9.0f, -1e-4f, 16.0f}, none,
      {0, 3, 0, 4});
  add("log, log2", "vec4( log( a.x ), log2( a.y ), log2( a.z ), log( a.w ) )",
      {0.0f, 0.0f, 8.0f, -1.0f}, none,
      {std::log(1e-30f), std::log2(1e-30f), 3.0f, std::log(1e-30f)}, 1e-4f);
  add("log vec3, log2 vec3", "vec4( log( a.xyz ).x, log2( a.xyz ).yz, 0.0 )",
      {0.0f, -2.0f, 0.25f, 0}, none, {std::log(1e-30f), std::log2(1e-30f), -2.0f, 0}, 1e-4f);
  add("atan", "vec4( atan( a.x, a.y ), atan( a.z, a.w ), atan( b.x, b.y ), atan( b.z ) )",
      {0.0f, 0.0f, 1.0f, -1.0f}, {1e-25f, -1e-25f, 1.0f, 0},
      {0.0f, std::atan2(1.0f, -1.0f), 0.0f, std::atan(1.0f)}, 1e-5f);
  {
    const float pi = std::atan2(0.0f, -2.0f);
    add("atan negative x axis", "vec4( atan( a.x, a.y ) )", {0.0f, -2.0f, 0, 0}, none,
        {pi, pi, pi, pi}, 1e-5f);
  }
  add("normalize vec3 zero", "vec4( normalize( a.xyz ), 0.0 )", none, none, {0, 0, 1, 0});
  add("normalize vec3", "vec4( normalize( a.xyz ), 0.0 )", {3, 0, 4, 0}, none, {0.6f, 0, 0.8f, 0});
  add("normalize vec2", "vec4( normalize( a.xy ), normalize( b.xy ) )", none, {0, -5, 0, 0},
      {0, 0, 0, -1});
  add("normalize vec4 zero", "normalize( a )", none, none, none);
  {
    const Vec4 edges = {0.5f, 0.2f, 0.6f, 0}, xs = {0.4f, 0.5f, 0.6f, 0.1f};
    add("smoothstep",
        "vec4( smoothstep( a.x, a.x, b.x ), smoothstep( a.x, a.x, b.y ), "
        "smoothstep( a.y, a.z, b.x ), smoothstep( a.z, a.y, b.w ) )",
        edges, xs,
        {SafeSmoothstep(0.5f, 0.5f, 0.4f), SafeSmoothstep(0.5f, 0.5f, 0.5f),
         SafeSmoothstep(0.2f, 0.6f, 0.4f), SafeSmoothstep(0.6f, 0.2f, 0.1f)});
    add("smoothstep float edges vec4", "smoothstep( a.x, a.x, b )", edges, xs,
        {SafeSmoothstep(0.5f, 0.5f, 0.4f), SafeSmoothstep(0.5f, 0.5f, 0.5f),
         SafeSmoothstep(0.5f, 0.5f, 0.6f), SafeSmoothstep(0.5f, 0.5f, 0.1f)});
    add("smoothstep vector edges", "smoothstep( a.xxzz, vec4( a.xx, 0.2, 0.2 ), b )", edges, xs,
        {SafeSmoothstep(0.5f, 0.5f, 0.4f), SafeSmoothstep(0.5f, 0.5f, 0.5f),
         SafeSmoothstep(0.6f, 0.2f, 0.6f), SafeSmoothstep(0.6f, 0.2f, 0.1f)});
  }
  return cases;
}

// ---- The probe program and its draw.

std::string ProbeSource(const std::vector<Case>& cases) {
  std::string probe =
      "uniform sampler2D probeIn;\n"
      "vec4 probeCase( int k, vec4 a, vec4 b )\n"
      "{\n";
  for (std::size_t k = 0; k < cases.size(); ++k) {
    probe += "\tif( k == " + std::to_string(k) + " ) return " + cases[k].expression + ";\n";
  }
  probe +=
      "\treturn vec4( -1.0 );\n"
      "}\n"
      "void main()\n"
      "{\n"
      "\tint k = int( gl_FragCoord.x );\n"
      "\tfragColor = probeCase( k, texelFetch( probeIn, ivec2( k, 0 ), 0 ), "
      "texelFetch( probeIn, ivec2( k, 1 ), 0 ) );\n"
      "}\n";
  return probe;
}

// The main text's assembly with no FX_ switch on, the probe in the effect's place and no wrapper.
std::string ProbeFragmentText(const std::vector<Case>& cases) {
  std::string text(ffglqs::kFragmentHeader);
  text += ffglqs::kEffectHeaderAddition;
  for (const char* name : {"Scope", "Mask_Source", "Luma_Key", "Inertia"}) {
    text += std::string("uniform float ") + name + ";\n";
  }
  text += kiv::MainPrelude({});
  text += kiv::glsl::shaderlib_safe_math;
  text += kiv::GuardBuiltins(kiv::CommonLibraryText() + ProbeSource(cases));
  return text;
}

bool Upload(kiv::RenderTarget& target, int width, int height, const std::vector<Vec4>& texels) {
  if (!target.Create(width, height, GL_RGBA32F)) return false;
  glBindTexture(GL_TEXTURE_2D, target.Texture());
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGBA, GL_FLOAT, texels.data());
  glBindTexture(GL_TEXTURE_2D, 0);
  return true;
}

template <typename F>
std::vector<Vec4> Texels(int width, int height, F texel) {
  std::vector<Vec4> texels;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) texels.push_back(texel(x, y));
  }
  return texels;
}

struct MaskUniforms {
  float scope;
  float maskSource;
  float lumaKey;
};

class ShaderLibrary : public testing::Test {
 protected:
  void SetUp() override {
    kiv::test::Context();
    ASSERT_TRUE(quad_.Create());
    ASSERT_TRUE(Upload(input_, 4, 4, Texels(4, 4, [](int, int) { return kInput; })));
    ASSERT_TRUE(Upload(field_, kField, kField, Texels(kField, kField, FieldTexel)));
    ASSERT_TRUE(Upload(pre_, kPreW, kPreH, Texels(kPreW, kPreH, PreTexel)));
    ASSERT_TRUE(Upload(state_, kStateW, kStateH, Texels(kStateW, kStateH, StateTexel)));
  }

  // The probe program for `cases`, its input texture (row 0: a, row 1: b) and its output.
  void Load(std::vector<Case> cases) {
    cases_ = std::move(cases);
    const int n = static_cast<int>(cases_.size());
    ASSERT_TRUE(program_.Build(ffglqs::kEffectVertexText, {}, ProbeFragmentText(cases_)))
        << "the probe program does not build (see the log above)";
    std::vector<Vec4> inputs(static_cast<std::size_t>(n) * 2);
    for (int k = 0; k < n; ++k) {
      inputs[k] = cases_[k].a;
      inputs[n + k] = cases_[k].b;
    }
    output_.Release();
    probeIn_.Release();
    ASSERT_TRUE(output_.Create(n, 1, GL_RGBA32F));
    ASSERT_TRUE(Upload(probeIn_, n, 2, inputs));
  }

  void TearDown() override {
    program_.Release();
    quad_.Release();
    for (kiv::RenderTarget* t : {&output_, &probeIn_, &input_, &field_, &pre_, &state_}) {
      t->Release();
    }
  }

  // One draw of every case; pixel k holds case k.
  std::vector<Vec4> Run(MaskUniforms mask) {
    // Errors left by earlier tests on the shared context are not this draw's.
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
    }
    {
      const kiv::PassScope scope(output_);
      glUseProgram(program_.Handle());
      const struct {
        const char* name;
        const kiv::RenderTarget* target;
      } samplers[] = {{"inputTexture", &input_},
                      {"maskField", &field_},
                      {"preTex", &pre_},
                      {"stateTex", &state_},
                      {"probeIn", &probeIn_}};
      int unit = 0;
      for (const auto& s : samplers) {
        glActiveTexture(GL_TEXTURE0 + unit);
        glBindTexture(GL_TEXTURE_2D, s.target->Texture());
        program_.SetUniform(s.name, unit);
        ++unit;
      }
      program_.SetUniform("maxUV", 1.0f, 1.0f);
      program_.SetUniform("resolution", 64.0f, 48.0f);
      program_.SetUniform("fieldTexel", 1.0f / kField, 1.0f / kField);
      program_.SetUniform("Scope", mask.scope);
      program_.SetUniform("Mask_Source", mask.maskSource);
      program_.SetUniform("Luma_Key", mask.lumaKey);
      program_.SetUniform("Inertia", 1.0f);
      quad_.Draw();
      for (int u = unit - 1; u >= 0; --u) {
        glActiveTexture(GL_TEXTURE0 + u);
        glBindTexture(GL_TEXTURE_2D, 0);
      }
      glUseProgram(0);
    }
    std::vector<Vec4> pixels(cases_.size());
    GLint previous = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, output_.Framebuffer());
    glReadPixels(0, 0, static_cast<GLsizei>(cases_.size()), 1, GL_RGBA, GL_FLOAT, pixels.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previous));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    return pixels;
  }

  std::size_t IndexOf(std::string_view label) const {
    for (std::size_t k = 0; k < cases_.size(); ++k) {
      if (cases_[k].label == label) return k;
    }
    ADD_FAILURE() << "no case " << label;
    return 0;
  }

  std::vector<Case> cases_;
  kiv::ShaderProgram program_;
  kiv::ScreenQuad quad_;
  kiv::RenderTarget output_, probeIn_, input_, field_, pre_, state_;
};

TEST_F(ShaderLibrary, FunctionsWithExactValuesMatchTheirFormulas) {
  ASSERT_NO_FATAL_FAILURE(Load(Cases()));
  const std::vector<Vec4> got = Run({0.0f, 1.0f, 0.5f});  // "Full Frame", luma keyed
  for (std::size_t k = 0; k < cases_.size(); ++k) {
    const Case& c = cases_[k];
    for (int i = 0; i < 4; ++i) {
      const float tolerance = c.absTolerance + c.relTolerance * std::abs(c.expected[i]);
      EXPECT_NEAR(got[k][i], c.expected[i], tolerance)
          << c.label << " = " << c.expression << ", component " << i;
    }
  }
}

TEST_F(ShaderLibrary, MaskAtFollowsScopeAndMaskSource) {
  // Straight input luma 0.4 at alpha 0.25.
  const struct {
    MaskUniforms mask;
    float expected;
  } runs[] = {
      {{0.0f, 0.0f, 0.5f}, 1.0f},   // "Full Frame": everything, whatever the source
      {{0.49f, 1.0f, 0.9f}, 1.0f},  // still below 0.5
      {{1.0f, 0.0f, 0.5f}, 0.25f},  // "Person" by alpha
      {{1.0f, 1.0f, 0.5f}, 0.0f},   // luma key above the picture's luma
      {{1.0f, 1.0f, 0.1f}, 1.0f},   // luma key below it
      {{1.0f, 1.0f, 0.4f}, SafeSmoothstep(0.36f, 0.44f, 0.4f)},
  };
  ASSERT_NO_FATAL_FAILURE(Load(Cases()));
  const std::size_t k = IndexOf("maskAt");
  for (const auto& run : runs) {
    const Vec4 got = Run(run.mask)[k];
    EXPECT_NEAR(got[0], run.expected, 1e-5f)
        << "Scope " << run.mask.scope << ", Mask_Source " << run.mask.maskSource << ", Luma_Key "
        << run.mask.lumaKey;
  }
}

// The cases that expect an unchanged colour would pass trivially if the field had no relief; with
// the relief switched on the same colour must change.
TEST_F(ShaderLibrary, ReliefChangesTheColourWhenSwitchedOn) {
  auto probe = [](const char* label, const char* expression, Vec4 a) {
    return Case{label, expression, a, {}, {}, 0.0f, 0.0f};
  };
  const std::vector<Case> cases = {
      probe("vol3D on", "vec4( vol3D( a.rgb, vec2( 0.5 ), 1.0 ), 1.0 )", {0.3f, 0.6f, 0.9f, 1}),
      probe("make3DPM on", "make3DPM( a, vec2( 0.5 ), 0.7, 0.7, 0.7 )", {0.2f, 0.3f, 0.4f, 0.5f})};
  ASSERT_NO_FATAL_FAILURE(Load(cases));
  const std::vector<Vec4> got = Run({0.0f, 0.0f, 0.5f});
  for (std::size_t k = 0; k < cases_.size(); ++k) {
    float change = 0.0f;
    for (int i = 0; i < 4; ++i) change = std::max(change, std::abs(got[k][i] - cases_[k].a[i]));
    EXPECT_GT(change, 0.01f) << cases_[k].label;
  }
}

// Every text the shader dump writes also compiles and links on this driver, including the
// programs this effect builds only on first need or not at all.
TEST(ProgramTexts, EveryDumpedProgramBuildsOnThisDriver) {
  kiv::test::Context();
  const ZEZO_Sorvaneth effect;
  const auto programs = kiv::tools::ListProgramTexts(effect);
  EXPECT_GE(programs.size(), 12u);
  for (const kiv::tools::ProgramTexts& texts : programs) {
    kiv::ShaderProgram program;
    EXPECT_TRUE(program.Build(texts.vertex, {}, texts.fragment)) << texts.name;
    program.Release();
  }
}

}  // namespace
