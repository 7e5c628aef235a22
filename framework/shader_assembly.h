#pragma once
// Turns an effect's one GLSL source into its main, pre and state fragment texts. Pure text work,
// no GL: each text still goes behind the fragment header and the parameter uniforms when built.
#include <string>
#include <string_view>

namespace kiv {

// The switches of the main prelude.
struct AssemblyFlags {
  bool genericInertia = false;
  bool make3D = false;
  bool motionReveal = false;
  bool brand = false;
};

// Replaces `name` by `wrapper` wherever it is called: not preceded by an ASCII letter, digit, '.'
// or '_', and followed by optional spaces or tabs (not line breaks) and then '('. The search
// resumes behind each inserted wrapper, so nested calls are all found.
std::string ReplaceCalls(std::string_view text, std::string_view name, std::string_view wrapper);

// Routes calls of pow, sqrt, log, log2, atan, normalize and smoothstep to the safe-math wrappers.
std::string GuardBuiltins(std::string_view text);

// True when the source mentions neither "bodyVel" nor "inertia" (case-sensitive, anywhere), so the
// framework displaces the effect by the body's spring itself.
bool HasGenericInertia(std::string_view source);

// Fixed pieces; every line ends with a line break.
std::string MainPrelude(const AssemblyFlags& flags);
std::string_view PrePrelude();
std::string_view StatePrelude();
std::string_view PreEntryLine();
std::string_view StateEntryLine();

// Main pass: prelude, safe math, then the guarded library + effect (first "void main()" renamed
// fxMainKiv, every "i_uv" read as fxUV) + the generic main wrapper.
std::string BuildMainText(std::string_view source, const AssemblyFlags& flags);
// Pre and state passes: the effect keeps i_uv, its main() is renamed out of the way and an entry
// line writes fxPre( uv ) or fxState( uv ).
std::string BuildPreText(std::string_view source);
std::string BuildStateText(std::string_view source);

}  // namespace kiv
