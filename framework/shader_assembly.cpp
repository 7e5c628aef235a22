/*
 * Assembles fragment shader texts from an effect source by plain string edits. It renames the
 * effect's main, substitutes the input coordinate, joins fixed preludes and library text, and
 * routes risky built-in calls to wrapper functions. The main, pre and state texts follow the same
 * order: prelude and safe-math block first, then the common library, the edited effect and an
 * entry point, all passed through GuardBuiltins. Nothing parses GLSL; every match is textual.
 */
#include "framework/shader_assembly.h"

#include <initializer_list>
#include <utility>

#include "glsl/shaderlib.h"
#include "shaderlib/common_library.h"

namespace kiv {
namespace {

// Only this exact spelling is renamed; "void main( )" would not match.
constexpr std::string_view kEffectMain = "void main()";
constexpr std::string_view kMainRenamed = "void fxMainKiv()";
constexpr std::string_view kPreStateMainRenamed = "void fxUnusedMainKiv()";
// Replaced wherever these four characters occur in the effect, including inside longer names.
constexpr std::string_view kInputCoord = "i_uv";
constexpr std::string_view kWrapperCoord = "fxUV";

constexpr std::string_view kMainGlobals =
    "vec2 fxUV;\n"
    "vec2 fxUV0;\n"
    "uniform sampler2D revealField;\n"
    "uniform sampler2D inertiaField;\n"
    "uniform float fxInertiaPre;\n";

// The pre and state preludes differ only in their #define line.
constexpr std::string_view kPrePrelude =
    "#define FX_PRE 1\n"
    "vec2 fxUV;\n"
    "vec2 fxUV0;\n"
    "uniform sampler2D revealField;\n";

constexpr std::string_view kStatePrelude =
    "#define FX_STATE 1\n"
    "vec2 fxUV;\n"
    "vec2 fxUV0;\n"
    "uniform sampler2D revealField;\n";

// Divides i_uv by maxUV before calling fxPre, then clamps each channel to ±65000. The state line
// below clamps to 0..65000, so state output is never negative.
constexpr std::string_view kPreEntryLine =
    "void main() { fragColor = clamp( fxPre( i_uv / maxUV ), "
    "vec4( -65000.0 ), vec4( 65000.0 ) ); }\n";

constexpr std::string_view kStateEntryLine =
    "void main() { fragColor = clamp( fxState( i_uv / maxUV ), "
    "vec4( 0.0 ), vec4( 65000.0 ) ); }\n";

// Built-in → wrapper. No wrapper name can be matched by a later name ("fx" + capital letter).
constexpr std::pair<std::string_view, std::string_view> kGuardedBuiltins[] = {
    {"smoothstep", "fxSmoothstep"},
    {"normalize", "fxNormalize"},
    {"sqrt", "fxSqrt"},
    {"pow", "fxPow"},
    {"atan", "fxAtan"},
    {"log2", "fxLog2"},
    {"log", "fxLog"},
};

// A match preceded by one of these characters is part of a longer name or a member access, so
// "xpow(" and "v.pow(" are left alone.
bool IsIdentifierOrMember(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '.';
}

void ReplaceFirst(std::string& text, std::string_view from, std::string_view to) {
  const std::size_t pos = text.find(from);
  if (pos != std::string::npos) text.replace(pos, from.size(), to);
}

void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
  for (std::size_t pos = text.find(from); pos != std::string::npos;
       pos = text.find(from, pos + to.size())) {
    text.replace(pos, from.size(), to);
  }
}

// Pieces are joined so that each starts on a new line, even after a source without a final
// line break (a trailing // comment would otherwise swallow the next piece's first line).
std::string JoinPieces(std::initializer_list<std::string_view> pieces) {
  std::string text;
  for (std::string_view piece : pieces) {
    // Example: "a" then "b" gives "a\nb", and "a\n" then "b" also gives "a\nb", with no blank line
    // between them.
    if (!text.empty() && text.back() != '\n') text += '\n';
    text += piece;
  }
  return text;
}

// Shared by the pre and state texts: they differ only in prelude and entry line.
std::string BuildPassText(std::string_view source, std::string_view prelude,
                          std::string_view entryLine) {
  std::string effect(source);
  // The entry line defines its own main, so the effect's main is renamed to a function that
  // nothing calls.
  ReplaceFirst(effect, kEffectMain, kPreStateMainRenamed);
  const std::string body = JoinPieces({CommonLibraryText(), effect, entryLine});
  // Safe math is joined outside GuardBuiltins, as in BuildMainText, so its own built-in calls stay
  // direct.
  return JoinPieces({prelude, glsl::shaderlib_safe_math, GuardBuiltins(body)});
}

}  // namespace

std::string ReplaceCalls(std::string_view text, std::string_view name, std::string_view wrapper) {
  std::string out(text);
  if (name.empty()) return out;
  std::size_t pos = out.find(name);
  while (pos != std::string::npos) {
    // Default step of one character when this occurrence is not a call.
    std::size_t next = pos + 1;
    // The start of the text counts as a boundary.
    if (pos == 0 || !IsIdentifierOrMember(out[pos - 1])) {
      std::size_t after = pos + name.size();
      while (after < out.size() && (out[after] == ' ' || out[after] == '\t')) ++after;
      if (after < out.size() && out[after] == '(') {
        out.replace(pos, name.size(), wrapper);
        // Example: "pow(pow(a,b),c)": the first pow becomes fxPow and the search resumes at its
        // "(". The inner pow, preceded by "(", is then replaced too.
        next = pos + wrapper.size();
      }
    }
    pos = out.find(name, next);
  }
  return out;
}

std::string GuardBuiltins(std::string_view text) {
  std::string out(text);
  // Each name gets a full pass over the text. "log" leaves "log2(" alone because '2' is not '('.
  for (const auto& [name, wrapper] : kGuardedBuiltins) out = ReplaceCalls(out, name, wrapper);
  return out;
}

bool HasGenericInertia(std::string_view source) {
  // Any mention counts, even in a comment or a longer name, and turns generic inertia off.
  return source.find("bodyVel") == std::string_view::npos &&
         source.find("inertia") == std::string_view::npos;
}

std::string MainPrelude(const AssemblyFlags& flags) {
  // Each switch is defined as 1 or 0, never left undefined.
  auto define = [](std::string_view name, bool on) {
    return "#define " + std::string(name) + (on ? " 1\n" : " 0\n");
  };
  return define("FX_GENERIC_INERTIA", flags.genericInertia) + define("FX_MAKE_3D", flags.make3D) +
         define("FX_MOTION_REVEAL", flags.motionReveal) + define("FX_BRAND", flags.brand) +
         std::string(kMainGlobals);
}

std::string_view PrePrelude() { return kPrePrelude; }
std::string_view StatePrelude() { return kStatePrelude; }
std::string_view PreEntryLine() { return kPreEntryLine; }
std::string_view StateEntryLine() { return kStateEntryLine; }

std::string BuildMainText(std::string_view source, const AssemblyFlags& flags) {
  std::string effect(source);
  ReplaceFirst(effect, kEffectMain, kMainRenamed);
  // Done before the library is joined, so only the effect's own i_uv uses become fxUV.
  ReplaceAll(effect, kInputCoord, kWrapperCoord);
  // The library and main wrapper join after the rename and coordinate edits, so those edits reach
  // only the effect's text. GuardBuiltins then covers all three.
  const std::string body = JoinPieces({CommonLibraryText(), effect, glsl::shaderlib_main_wrapper});
  // The safe-math block joins after the rewrite: its own calls must stay calls of the built-ins.
  return JoinPieces({MainPrelude(flags), glsl::shaderlib_safe_math, GuardBuiltins(body)});
}

std::string BuildPreText(std::string_view source) {
  return BuildPassText(source, kPrePrelude, kPreEntryLine);
}

std::string BuildStateText(std::string_view source) {
  return BuildPassText(source, kStatePrelude, kStateEntryLine);
}

}  // namespace kiv
