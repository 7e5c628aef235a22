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
#include "support/relief_reference.h"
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

// The physics field moves the body at one velocity everywhere; `time` and `resolution` are
// fixed too.
constexpr Vec4 kPhysics = {0.25f, -0.15f, 0.0f, 0.0f};
constexpr float kTime = 2.5f;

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

// Cases that share an expression share one branch of the probe: the compiler inlines every
// branch, and the relief functions are long.
std::string ProbeSource(const std::vector<Case>& cases) {
  std::vector<std::string> expressions;
  std::string table;
  for (const Case& c : cases) {
    auto found = std::find(expressions.begin(), expressions.end(), c.expression);
    if (found == expressions.end()) found = expressions.insert(found, c.expression);
    table += (table.empty() ? "" : ", ") + std::to_string(found - expressions.begin());
  }
  const std::string n = std::to_string(cases.size());
  std::string probe =
      "uniform sampler2D probeIn;\n"
      "const int probeExpression[" +
      n + "] = int[" + n + "]( " + table +
      " );\n"
      "vec4 probeCase( int k, vec4 a, vec4 b )\n"
      "{\n"
      "\tint e = probeExpression[k];\n";
  for (std::size_t e = 0; e < expressions.size(); ++e) {
    probe += "\tif( e == " + std::to_string(e) + " ) return " + expressions[e] + ";\n";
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
    ASSERT_TRUE(Upload(phys_, 4, 4, Texels(4, 4, [](int, int) { return kPhysics; })));
  }

  // Replaces the mask field with a square one of `size` texels.
  template <typename F>
  void UseField(int size, F texel) {
    field_.Release();
    fieldSize_ = size;
    ASSERT_TRUE(Upload(field_, size, size, Texels(size, size, texel)));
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
    for (kiv::RenderTarget* t : {&output_, &probeIn_, &input_, &field_, &pre_, &state_, &phys_}) {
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
      } samplers[] = {{"inputTexture", &input_}, {"maskField", &field_}, {"preTex", &pre_},
                      {"stateTex", &state_},     {"physField", &phys_},  {"probeIn", &probeIn_}};
      int unit = 0;
      for (const auto& s : samplers) {
        glActiveTexture(GL_TEXTURE0 + unit);
        glBindTexture(GL_TEXTURE_2D, s.target->Texture());
        program_.SetUniform(s.name, unit);
        ++unit;
      }
      program_.SetUniform("maxUV", 1.0f, 1.0f);
      program_.SetUniform("resolution", 64.0f, 48.0f);
      program_.SetUniform("fieldTexel", 1.0f / fieldSize_, 1.0f / fieldSize_);
      program_.SetUniform("time", kTime);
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
  kiv::RenderTarget output_, probeIn_, input_, field_, pre_, state_, phys_;
  int fieldSize_ = kField;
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

// ---- The relief lighting against its formulas, on a field with a subject in it.

// 250 x 250 texels: a disc of radius 0.3 around (0.45, 0.55). r is its crisp mask, g a soft
// and b a wide fall-off, a a luma pattern inside. The size puts every tap of the relief on a
// texel centre or halfway between two, where filtering is exact.
constexpr int kDiscField = 250;
float DiscDistance(float u, float v) { return std::hypot(u - 0.45f, v - 0.55f); }
Vec4 DiscTexel(int x, int y) {
  const float u = (x + 0.5f) / kDiscField, v = (y + 0.5f) / kDiscField;
  const float d = DiscDistance(u, v);
  const float r = std::clamp((0.3f - d) * kDiscField + 0.5f, 0.0f, 1.0f);
  const float g = 1.0f - SafeSmoothstep(0.25f, 0.35f, d);
  const float b = 1.0f - SafeSmoothstep(0.15f, 0.45f, d);
  return {r, g, b, r * (0.4f + 0.2f * std::sin(30.0f * u) * std::cos(20.0f * v))};
}

kiv::fieldref::Image DiscImage() {
  kiv::fieldref::Image image(kDiscField, kDiscField);
  for (int y = 0; y < kDiscField; ++y)
    for (int x = 0; x < kDiscField; ++x) {
      const Vec4 t = DiscTexel(x, y);
      image.at(x, y) = {t[0], t[1], t[2], t[3]};
    }
  return image;
}

Vec4 ToVec4(const kiv::fieldref::Rgba& c) { return {c.r, c.g, c.b, c.a}; }
Vec4 ToVec4(const kiv::reliefref::Vec3& c, float w) { return {c.x, c.y, c.z, w}; }

// Centres of field texels: the subject's middle, inside near its edge, on the wide blur's 0.5
// and 0.57 levels (the tubes), across the edge diagonally, outside below right (in its drop
// shadow), and far away.
struct Place {
  const char* name;
  int x, y;
};
constexpr Place kPlaces[] = {{"middle", 112, 137},       {"inside the edge", 174, 137},
                             {"tube level", 187, 137},   {"diagonal edge", 162, 187},
                             {"in the shadow", 172, 77}, {"far away", 10, 10}};

TEST_F(ShaderLibrary, ReliefFunctionsFollowTheirFormulas) {
  ASSERT_NO_FATAL_FAILURE(UseField(kDiscField, DiscTexel));
  const kiv::fieldref::Image disc = DiscImage();
  kiv::reliefref::Scene scene;
  scene.field = &disc;
  scene.fieldTexel = {1.0f / kDiscField, 1.0f / kDiscField};
  scene.bodyVel = [](kiv::fieldref::Vec2) { return kiv::fieldref::Vec2{kPhysics[0], kPhysics[1]}; };
  scene.srcPM = [](kiv::fieldref::Vec2) {
    return kiv::fieldref::Rgba{kInput[0], kInput[1], kInput[2], kInput[3]};
  };
  scene.resolution = {64.0f, 48.0f};
  scene.time = kTime;
  using V3 = kiv::reliefref::Vec3;
  const V3 c0{0.1f, 0.2f, 0.3f}, c1{0.8f, 0.6f, 0.4f}, hi{1.0f, 1.0f, 0.9f};

  std::vector<Case> cases;
  constexpr float kAbs = 2e-4f, kRel = 1e-3f;
  for (const Place& place : kPlaces) {
    const kiv::fieldref::Vec2 uv{(place.x + 0.5f) / kDiscField, (place.y + 0.5f) / kDiscField};
    const std::string at = std::string(" at ") + place.name;
    const Vec4 col = {0.3f, 0.6f, 0.9f, 0.0f};
    for (float amt : {1.0f, 0.5f}) {
      const V3 lit = kiv::reliefref::vol3D(scene, {col[0], col[1], col[2]}, uv, amt);
      cases.push_back({"vol3D" + at,
                       "vec4( vol3D( a.rgb, b.xy, b.z ), 1.0 )",
                       col,
                       {uv.x, uv.y, amt, 0.0f},
                       ToVec4(lit, 1.0f),
                       kAbs,
                       kRel});
    }
    const Vec4 pm = {0.2f, 0.1f, 0.3f, 0.5f};
    cases.push_back({"vol3DPM" + at,
                     "vol3DPM( a, b.xy, 0.8 )",
                     pm,
                     {uv.x, uv.y, 0.0f, 0.0f},
                     ToVec4(kiv::reliefref::vol3DPM(scene, {pm[0], pm[1], pm[2], pm[3]}, uv, 0.8f)),
                     kAbs,
                     kRel});
    cases.push_back(
        {"rimTube3, wide and lumpy" + at,
         "rimTube3( b.xy, 0.7, vec3( 0.1, 0.2, 0.3 ), vec3( 0.8, 0.6, 0.4 ), vec3( 1.0, 1.0, 0.9 "
         "), "
         "0.9, 0.0, 0.55 )",
         {},
         {uv.x, uv.y, 0.0f, 0.0f},
         ToVec4(kiv::reliefref::rimTube3(scene, uv, 0.7f, c0, c1, hi, 0.9f, 0.0f, 0.55f)),
         kAbs,
         kRel});
    cases.push_back(
        {"rimTube3, narrow, inset and smooth" + at,
         "rimTube3( b.xy, 0.3, vec3( 0.1, 0.2, 0.3 ), vec3( 0.8, 0.6, 0.4 ), vec3( 1.0, 1.0, 0.9 "
         "), "
         "0.2, 0.35, 0.0 )",
         {},
         {uv.x, uv.y, 0.0f, 0.0f},
         ToVec4(kiv::reliefref::rimTube3(scene, uv, 0.3f, c0, c1, hi, 0.2f, 0.35f, 0.0f)),
         kAbs,
         kRel});
    // "Studio_3D" 0.8 as the wrapper scales it, on a translucent and a faint effect colour
    // (the faint one takes the tube's tint from the input), and full strength on an opaque one.
    const struct {
      Vec4 fx;
      float relief, edge, shadow;
    } studio[] = {{{0.3f, 0.2f, 0.1f, 0.6f}, 0.72f, 0.48f, 0.56f},
                  {{0.02f, 0.05f, 0.01f, 0.1f}, 0.72f, 0.48f, 0.56f},
                  {{0.9f, 0.4f, 0.2f, 1.0f}, 0.9f, 0.6f, 0.7f}};
    for (const auto& st : studio) {
      const kiv::fieldref::Rgba want = kiv::reliefref::make3DPM(
          scene, {st.fx[0], st.fx[1], st.fx[2], st.fx[3]}, uv, st.relief, st.edge, st.shadow);
      cases.push_back({"make3DPM" + at,
                       "make3DPM( a, b.xy, b.z, b.w, " + std::to_string(st.shadow) + " )",
                       st.fx,
                       {uv.x, uv.y, st.relief, st.edge},
                       ToVec4(want),
                       kAbs,
                       kRel});
    }
  }
  ASSERT_NO_FATAL_FAILURE(Load(cases));
  const std::vector<Vec4> got = Run({0.0f, 0.0f, 0.5f});
  for (std::size_t k = 0; k < cases_.size(); ++k) {
    const Case& c = cases_[k];
    for (int i = 0; i < 4; ++i) {
      const float tolerance = c.absTolerance + c.relTolerance * std::abs(c.expected[i]);
      EXPECT_NEAR(got[k][i], c.expected[i], tolerance) << c.label << ", component " << i;
    }
  }
  // The places show every part of the lighting: tubes, shadows and lit relief.
  auto value = [&](const std::string& label, int component) {
    return cases_[IndexOf(label)].expected[component];
  };
  EXPECT_GT(value("rimTube3, wide and lumpy at tube level", 3), 0.5f);
  EXPECT_GT(value("rimTube3, narrow, inset and smooth at tube level", 3), 0.1f);
  EXPECT_EQ(value("rimTube3, wide and lumpy at far away", 3), 0.0f);
  EXPECT_GT(std::abs(value("vol3D at inside the edge", 0) - 0.3f), 0.02f);
  EXPECT_GT(value("make3DPM at in the shadow", 3), 0.62f) << "above the effect's own 0.6";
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
