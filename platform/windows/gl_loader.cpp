#include <windows.h>

#include "platform/gl.h"
#include "platform/gl_loader.h"

namespace kiv::platform {
namespace {

GLADapiproc ResolveGl(const char* name) {
  PROC proc = wglGetProcAddress(name);
  // wglGetProcAddress answers small sentinel values instead of null on some drivers,
  // and never resolves the OpenGL 1.1 functions that opengl32.dll exports itself.
  const auto value = reinterpret_cast<INT_PTR>(proc);
  if (value == 0 || value == 1 || value == 2 || value == 3 || value == -1) {
    static HMODULE opengl32 = LoadLibraryA("opengl32.dll");
    proc = opengl32 != nullptr ? GetProcAddress(opengl32, name) : nullptr;
  }
  return reinterpret_cast<GLADapiproc>(proc);
}

}  // namespace

bool LoadGlEntryPoints() {
  if (gladLoadGL(ResolveGl) == 0) return false;
  return GLAD_GL_VERSION_4_1 != 0;
}

const void* CurrentGlContext() { return wglGetCurrentContext(); }

}  // namespace kiv::platform
