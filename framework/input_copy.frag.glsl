#version 410 core
in vec2 uv;
out vec4 fragColor;

uniform sampler2D inputTexture;
uniform vec2 maxUV;

void main()
{
    // The picture is only the lower-left maxUV share of the host texture.
    fragColor = texture( inputTexture, uv * maxUV );
}
