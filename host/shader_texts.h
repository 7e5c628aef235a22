#pragma once
// The fixed texts every instance composes its main, pre and state programs from.
#include <string_view>

namespace ffglqs {

// Start of every composed fragment text.
inline constexpr std::string_view kFragmentHeader =
    "\n\t\t#version 410 core\n\t\tout vec4 fragColor;\n\t\tuniform vec2 resolution;\n\t\tuniform "
    "float time;\n\t\tuniform float deltaTime;\n\t\tuniform int frame;\n\t\tuniform float "
    "bpm;\n\t\tuniform float phase;\n\t";

// The effect layer's addition to the header.
inline constexpr std::string_view kEffectHeaderAddition =
    "\n\t\tin vec2 i_uv;\n\t\tuniform sampler2D inputTexture;\n\t";

// Vertex text of the main, pre and state programs.
inline constexpr std::string_view kEffectVertexText =
    "\n\t\t#version 410 core\n\t\tuniform vec2 maxUV;\n\n\t\tlayout( location = 0 ) in vec4 "
    "vPosition;\n\t\tlayout( location = 1 ) in vec2 vUV;\n\n\t\tout vec2 i_uv;\n\n\t\tvoid "
    "main()\n\t\t{\n\t\t\tgl_Position = vPosition;\n\t\t\ti_uv = vUV * maxUV;\n\t\t}\n\t";

}  // namespace ffglqs
