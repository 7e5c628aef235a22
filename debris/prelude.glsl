#version 410 core
in vec2 uv;
out vec4 fragColor;

