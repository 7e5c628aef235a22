/*
 * Tests the text rewriting that assembles GLSL sources. ReplaceCalls swaps one function name for
 * another only where it is called, and GuardBuiltins uses that rule to route seven math built-ins
 * to fx wrappers. BuildMainText, BuildPreText and BuildStateText join a prelude of defines and
 * globals, the safe-math library left as written, the guarded common library, the guarded effect
 * and an entry point into one shader. Expected texts are built from the same pieces (MainPrelude,
 * shaderlib_safe_math, CommonLibraryText, shaderlib_main_wrapper), so the tests pin down order and
 * rewriting rules, not library contents.
 */
#include "framework/shader_assembly.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "glsl/shaderlib.h"
#include "shaderlib/common_library.h"

namespace kiv {
namespace {

// The header line CommonLibraryText starts with; tests use it to find where the guarded part of an
// assembled shader begins.
constexpr std::string_view kBanner =
    "// ---------------------------------------------------------------- KivFX common\n";

// Counts overlapping hits too, since each search restarts one character after the last: "aa"
// occurs twice in "aaa".
std::size_t Count(std::string_view text, std::string_view what) {
  std::size_t n = 0;
  for (std::size_t p = text.find(what); p != std::string_view::npos; p = text.find(what, p + 1)) {
    ++n;
  }
  return n;
}

struct RewriteCase {
  const char* label;
  const char* source;
  const char* expected;
};

// Lets gtest print a case by its label instead of its raw bytes.
void PrintTo(const RewriteCase& c, std::ostream* os) { *os << c.label; }

class ReplaceCallsTest : public testing::TestWithParam<RewriteCase> {};

// A match must be a whole name, with no letter, digit, underscore or dot just before it and no
// name character after it, followed by spaces or tabs and then "("; a line break before the
// parenthesis stops it. Comments and #define bodies are rewritten too, and each nested call is
// rewritten.
TEST_P(ReplaceCallsTest, RewritesOnlyCallsOfTheName) {
  EXPECT_EQ(ReplaceCalls(GetParam().source, "pow", "fxPow"), GetParam().expected);
}

// The label becomes the test name, so labels must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReplaceCallsTest,
    testing::Values(
        RewriteCase{"Plain", "x = pow(a, b);", "x = fxPow(a, b);"},
        RewriteCase{"AtStart", "pow(a, b)", "fxPow(a, b)"},
        RewriteCase{"SpacesBeforeParen", "x = pow   ( a, b );", "x = fxPow   ( a, b );"},
        RewriteCase{"TabsAndSpaces", "x = pow\t \t( a, b );", "x = fxPow\t \t( a, b );"},
        RewriteCase{"LineBreakStops", "x = pow\n( a, b );", "x = pow\n( a, b );"},
        RewriteCase{"SpaceThenLineBreak", "x = pow \n( a, b );", "x = pow \n( a, b );"},
        RewriteCase{"EndsInName", "x = mypow( a, b );", "x = mypow( a, b );"},
        RewriteCase{"ContinuesAfterName", "x = pow2( a, b );", "x = pow2( a, b );"},
        RewriteCase{"AfterUnderscore", "x = _pow( a, b );", "x = _pow( a, b );"},
        RewriteCase{"AfterDot", "x = m.pow( a, b );", "x = m.pow( a, b );"},
        RewriteCase{"AfterDigit", "x = 2pow( a, b );", "x = 2pow( a, b );"},
        RewriteCase{"AfterOperators", "x=-pow(a,b)*(pow(c,d));", "x=-fxPow(a,b)*(fxPow(c,d));"},
        RewriteCase{"Nested", "pow( pow( a, b ), c )", "fxPow( fxPow( a, b ), c )"},
        RewriteCase{"NestedTight", "pow(pow(pow(a,b),c),d)", "fxPow(fxPow(fxPow(a,b),c),d)"},
        RewriteCase{"InsideSkippedName", "mypow(pow(a, b))", "mypow(fxPow(a, b))"},
        RewriteCase{"NotACall", "float pow = 1.0; y = pow;", "float pow = 1.0; y = pow;"},
        RewriteCase{"NameAtEnd", "y = pow", "y = pow"},
        RewriteCase{"SpacesAtEnd", "y = pow  \t", "y = pow  \t"},
        RewriteCase{"Comment", "// pow( a, b ) here\n", "// fxPow( a, b ) here\n"},
        RewriteCase{"DefineBody", "#define SQ(x) pow(x, 2.0)\n", "#define SQ(x) fxPow(x, 2.0)\n"},
        RewriteCase{"AfterLineBreak", "a;\npow(b, c);", "a;\nfxPow(b, c);"},
        RewriteCase{"Empty", "", ""}),
    [](const testing::TestParamInfo<RewriteCase>& info) { return info.param.label; });

class GuardBuiltinsTest : public testing::TestWithParam<RewriteCase> {};

// Only smoothstep, normalize, sqrt, pow, atan, log2 and log get an fx prefix, under the same call
// rule as ReplaceCalls; inversesqrt, atan2, powf and other built-ins keep their names, and log
// never matches inside log2.
TEST_P(GuardBuiltinsTest, RoutesBuiltinsToWrappers) {
  EXPECT_EQ(GuardBuiltins(GetParam().source), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GuardBuiltinsTest,
    testing::Values(
        RewriteCase{"AllSeven",
                    "smoothstep(a,b,x) normalize(v) sqrt(x) pow(x,y) atan(y,x) log2(x) log(x)",
                    "fxSmoothstep(a,b,x) fxNormalize(v) fxSqrt(x) fxPow(x,y) fxAtan(y,x) "
                    "fxLog2(x) fxLog(x)"},
        RewriteCase{"LogVersusLog2", "log2 (x) + log (x) + log2(log(x))",
                    "fxLog2 (x) + fxLog (x) + fxLog2(fxLog(x))"},
        RewriteCase{"InverseSqrtKept", "inversesqrt(x) + sqrt(inversesqrt(y))",
                    "inversesqrt(x) + fxSqrt(inversesqrt(y))"},
        RewriteCase{"MixedNesting", "normalize(pow(v, vec3(2.0)) * sqrt\t(k))",
                    "fxNormalize(fxPow(v, vec3(2.0)) * fxSqrt\t(k))"},
        RewriteCase{"TabBeforeParen", "smoothstep\t( 0.0, 1.0, t )",
                    "fxSmoothstep\t( 0.0, 1.0, t )"},
        RewriteCase{"LineBreakBeforeParen", "atan\n( y, x )", "atan\n( y, x )"},
        RewriteCase{"LongerIdentifiers",
                    "mySqrt(x) sqrtX(x) v.normalize(x) my_log(x) logx(x) atan2(y,x) powf(x)",
                    "mySqrt(x) sqrtX(x) v.normalize(x) my_log(x) logx(x) atan2(y,x) powf(x)"},
        RewriteCase{"OtherBuiltinsKept", "length(v) exp(x) exp2(x) sin(x) clamp(x,0.0,1.0)",
                    "length(v) exp(x) exp2(x) sin(x) clamp(x,0.0,1.0)"},
        RewriteCase{"CommentAndDefine",
                    "// keep log(x) finite\n#define N(v) normalize( v )\nfloat f = N(p);\n",
                    "// keep fxLog(x) finite\n#define N(v) fxNormalize( v )\nfloat f = N(p);\n"}),
    [](const testing::TestParamInfo<RewriteCase>& info) { return info.param.label; });

// A second pass changes nothing, because each wrapper name has a letter just before the built-in
// name, which the whole-name rule rejects.
TEST(GuardBuiltins, WrappersAreNeverRewrittenAgain) {
  const std::string once = GuardBuiltins(
      "float a = pow(log2(x), sqrt(y)) + atan(y, x) + log(z);\n"
      "vec3 n = normalize(smoothstep(vec3(0.0), vec3(1.0), v));\n");
  EXPECT_EQ(GuardBuiltins(once), once);
}

// The result is false whenever the text contains bodyVel or lowercase inertia anywhere, even in a
// comment; the check is case sensitive, so Inertia and BodyVel leave it true.
TEST(HasGenericInertia, TrueOnlyWithoutBodyVelAndInertia) {
  struct Case {
    const char* source;
    bool generic;
  };
  const Case cases[] = {
      {"", true},
      {"void main() { fragColor = srcPM( i_uv / maxUV ); }", true},
      {"vec2 v = bodyVel( uv );", false},
      {"vec2 d = inertiaD( uv );", false},
      {"uniform sampler2D inertiaField;", false},
      {"// no inertia here\n", false},
      {"float Inertia2 = 0.0; vec2 BodyVel;", true},
      {"float k = Inertia;", true},
  };
  for (const Case& c : cases) EXPECT_EQ(HasGenericInertia(c.source), c.generic) << c.source;
}

// The four flags map in order to FX_GENERIC_INERTIA, FX_MAKE_3D, FX_MOTION_REVEAL and FX_BRAND,
// each written as 0 or 1 ahead of the shared globals.
TEST(MainPrelude, SwitchesFollowFlags) {
  EXPECT_EQ(MainPrelude({true, false, true, false}),
            "#define FX_GENERIC_INERTIA 1\n"
            "#define FX_MAKE_3D 0\n"
            "#define FX_MOTION_REVEAL 1\n"
            "#define FX_BRAND 0\n"
            "vec2 fxUV;\n"
            "vec2 fxUV0;\n"
            "uniform sampler2D revealField;\n"
            "uniform sampler2D inertiaField;\n"
            "uniform float fxInertiaPre;\n");

  // Runs all 16 flag combinations, bit i driving flag i (5 turns on the first and third), and
  // requires each define exactly once with the matching value.
  const char* names[] = {"FX_GENERIC_INERTIA", "FX_MAKE_3D", "FX_MOTION_REVEAL", "FX_BRAND"};
  for (int bits = 0; bits < 16; ++bits) {
    const bool on[] = {(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0, (bits & 8) != 0};
    const std::string prelude = MainPrelude({on[0], on[1], on[2], on[3]});
    for (int i = 0; i < 4; ++i) {
      const std::string line = std::string("#define ") + names[i] + (on[i] ? " 1\n" : " 0\n");
      EXPECT_EQ(Count(prelude, line), 1u) << "flags " << bits << ", " << names[i];
    }
  }
}

// A small effect for the rewrites: pow and sqrt calls to guard, a first main that uses i_uv, and a
// second main that must stay as it is.
constexpr std::string_view kEffect =
    "// effect\n"
    "vec4 fxPre( vec2 uv ) { return vec4( pow( uv.x, 2.0 ) ); }\n"
    "vec4 fxState( vec2 uv ) { return vec4( sqrt( uv.y ) ); }\n"
    "void main() { vec2 p = i_uv / maxUV; vec2 xi_uv = i_uv; fragColor = srcPM( p ); }\n"
    "void main() { }\n";

// In the main pass the first "void main()" becomes fxMainKiv, and i_uv becomes fxUV even inside
// xi_uv, so this replacement ignores name boundaries. Safe math goes in unguarded, and the wrapper
// supplies the real main.
TEST(BuildMainText, IsPreludeSafeMathThenGuardedLibraryEffectAndWrapper) {
  const AssemblyFlags flags{true, true, false, true};
  const std::string expected =
      MainPrelude(flags) + std::string(glsl::shaderlib_safe_math) +
      GuardBuiltins(CommonLibraryText()) +
      "// effect\n"
      "vec4 fxPre( vec2 uv ) { return vec4( fxPow( uv.x, 2.0 ) ); }\n"
      "vec4 fxState( vec2 uv ) { return vec4( fxSqrt( uv.y ) ); }\n"
      "void fxMainKiv() { vec2 p = fxUV / maxUV; vec2 xfxUV = fxUV; fragColor = srcPM( p ); }\n"
      "void main() { }\n" +
      GuardBuiltins(glsl::shaderlib_main_wrapper);
  EXPECT_EQ(BuildMainText(kEffect, flags), expected);
}

// Safe math must appear exactly as written, still calling the raw built-ins such as "pow( max(".
// Everything after it, starting at the banner, must already be guarded, so guarding it again
// changes nothing.
TEST(BuildMainText, SafeMathKeepsBuiltinsAndEverythingAfterIsGuarded) {
  const std::string main = BuildMainText(kEffect, {});
  const std::string prelude = MainPrelude({});
  const std::string_view safe = glsl::shaderlib_safe_math;
  ASSERT_EQ(main.compare(prelude.size(), safe.size(), safe), 0);
  EXPECT_NE(safe.find("pow( max("), std::string_view::npos);
  const std::string body = main.substr(prelude.size() + safe.size());
  EXPECT_EQ(body.rfind(kBanner, 0), 0u);
  EXPECT_EQ(GuardBuiltins(body), body);
}

// Only the first main is renamed; the two remaining "void main()" are the effect's second one and
// the wrapper's.
TEST(BuildMainText, RenamesFirstMainOnlyAndEndsWithTheWrapper) {
  const std::string main = BuildMainText(kEffect, {});
  EXPECT_EQ(Count(main, "void fxMainKiv()"), 1u);
  // The effect's second main stays, and the wrapper brings the real one.
  EXPECT_EQ(Count(main, "void main()"), 2u);
  const std::string wrapper = GuardBuiltins(glsl::shaderlib_main_wrapper);
  EXPECT_EQ(main.compare(main.size() - wrapper.size(), wrapper.size(), wrapper), 0);
}

// Renaming needs the exact text "void main()": with a space before the parenthesis, or with no
// main at all, nothing is renamed.
TEST(BuildMainText, LeavesMainWithSpaceAndSourceWithoutMainAlone) {
  const std::string spaced = BuildMainText("void main () { }\n", {});
  EXPECT_EQ(Count(spaced, "void fxMainKiv()"), 0u);
  EXPECT_EQ(Count(spaced, "void main () { }"), 1u);
  EXPECT_EQ(Count(BuildMainText("float f() { return 1.0; }\n", {}), "void fxMainKiv()"), 0u);
}

// A newline is added when the source lacks one, so the trailing "// done" comment cannot swallow
// the wrapper's first line.
TEST(BuildMainText, NextPieceStartsOnNewLineAfterUnterminatedSource) {
  const std::string main = BuildMainText("void main() { } // done", {});
  const std::string wrapper = GuardBuiltins(glsl::shaderlib_main_wrapper);
  EXPECT_NE(main.find("void fxMainKiv() { } // done\n" + wrapper), std::string::npos);
}

// One auxiliary pass: its builder, the functions that give its prelude and entry line, and the
// exact texts those must return.
struct PassCase {
  const char* label;
  std::string (*build)(std::string_view);
  std::string_view (*prelude)();
  std::string_view (*entry)();
  const char* preludeText;
  const char* entryText;
};

void PrintTo(const PassCase& c, std::ostream* os) { *os << c.label; }

class PassTextTest : public testing::TestWithParam<PassCase> {};

// In these passes the effect's first main is renamed fxUnusedMainKiv and its i_uv is left as it
// is. The entry line calls fxPre or fxState through a clamp: Pre to -65000..65000, State to
// 0..65000.
TEST_P(PassTextTest, PreludeSafeMathGuardedBodyAndEntryLine) {
  const PassCase& c = GetParam();
  EXPECT_EQ(c.prelude(), c.preludeText);
  EXPECT_EQ(c.entry(), c.entryText);
  const std::string expected = std::string(c.preludeText) + std::string(glsl::shaderlib_safe_math) +
                               GuardBuiltins(CommonLibraryText()) +
                               "// effect\n"
                               "vec4 fxPre( vec2 uv ) { return vec4( fxPow( uv.x, 2.0 ) ); }\n"
                               "vec4 fxState( vec2 uv ) { return vec4( fxSqrt( uv.y ) ); }\n"
                               "void fxUnusedMainKiv() { vec2 p = i_uv / maxUV; vec2 xi_uv = i_uv; "
                               "fragColor = srcPM( p ); }\n"
                               "void main() { }\n" +
                               c.entryText;
  EXPECT_EQ(c.build(kEffect), expected);
}

// As in the main pass, a missing final newline is added before the entry line.
TEST_P(PassTextTest, EntryLineStartsOnItsOwnLine) {
  const std::string text = GetParam().build("vec4 fxPre( vec2 uv ) { return vec4( 0.0 ); } // x");
  EXPECT_NE(text.find(std::string("// x\n") + GetParam().entryText), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Passes, PassTextTest,
    testing::Values(
        PassCase{"Pre", BuildPreText, PrePrelude, PreEntryLine,
                 "#define FX_PRE 1\nvec2 fxUV;\nvec2 fxUV0;\nuniform sampler2D revealField;\n",
                 "void main() { fragColor = clamp( fxPre( i_uv / maxUV ), vec4( -65000.0 ), "
                 "vec4( 65000.0 ) ); }\n"},
        PassCase{"State", BuildStateText, StatePrelude, StateEntryLine,
                 "#define FX_STATE 1\nvec2 fxUV;\nvec2 fxUV0;\nuniform sampler2D revealField;\n",
                 "void main() { fragColor = clamp( fxState( i_uv / maxUV ), vec4( 0.0 ), "
                 "vec4( 65000.0 ) ); }\n"}),
    [](const testing::TestParamInfo<PassCase>& info) { return info.param.label; });

// The library must start with the banner, end with a newline and contain each listed item exactly
// once in this order, so every function comes after the ones it uses; the "end common" marker
// separates the shared part from the inertia, 3D, HUD and brand helpers after it.
TEST(CommonLibraryText, BannerFirstAndFunctionsBeforeTheirUsers) {
  const std::string lib = CommonLibraryText();
  EXPECT_EQ(lib.rfind(kBanner, 0), 0u);
  ASSERT_FALSE(lib.empty());
  EXPECT_EQ(lib.back(), '\n');
  const std::vector<std::string_view> order = {
      "vec4 motionAt(",
      "vec2 inertiaD(",
      "vec4 stateCell(",
      "vec4 preCell(",
      "#define TAU",
      "vec2 toUV(",
      "mat2 rot2(",
      "vec3 hash32(",
      "float vnoise(",
      "float snoise(",
      "float fbm3(",
      "float luma(",
      "vec3 srcRGB(",
      "float maskAt(",
      "vec4 field(",
      "vec3 vol3D(",
      "vec4 vol3DPM(",
      "vec2 fieldGrad(",
      "vec3 grad4(",
      "vec3 hex(",
      "vec4 outPM(",
      "vec4 safePM(",
      "vec4 over(",
      "// ---------------------------------------------------------------- end common\n",
      "vec2 bodyVelP(",
      "vec2 inertiaP(",
      "vec4 rimTube3(",
      "vec4 make3DPM(",
      "void hudOver(",
      "uniform sampler2D brandTex;",
      "vec4 brandScreen("};
  // Each item must lie after the previous one. last starts at 0, so the first item cannot sit at
  // offset 0; the banner holds that offset.
  std::size_t last = 0;
  for (std::string_view item : order) {
    const std::size_t at = lib.find(item);
    ASSERT_NE(at, std::string::npos) << item;
    EXPECT_GT(at, last) << item;
    EXPECT_EQ(Count(lib, item), 1u) << item;
    last = at;
  }
}

}  // namespace
}  // namespace kiv
