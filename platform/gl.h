#pragma once
// The one include for OpenGL declarations: the loader generated at build time.
#include <glad/gl.h>
