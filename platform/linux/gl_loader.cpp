#include <dlfcn.h>

#include "platform/gl.h"
#include "platform/gl_loader.h"

namespace kiv::platform {
namespace {

// libglvnd's libOpenGL exports every core entry point and dispatches to whatever
// context is current, whether the host made it with EGL or with GLX.
void* OpenGlLibrary() {
  static void* library = [] {
    void* handle = dlopen("libOpenGL.so.0", RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) handle = dlopen("libGL.so.1", RTLD_NOW | RTLD_LOCAL);
    return handle;
  }();
  return library;
}

// A window-system library the host already loaded, or nullptr.
void* LoadedLibrary(const char* name) { return dlopen(name, RTLD_NOW | RTLD_NOLOAD); }

using GetProc = void* (*)(const char*);

GLADapiproc ResolveGl(const char* name) {
  if (void* library = OpenGlLibrary()) {
    if (void* symbol = dlsym(library, name)) return reinterpret_cast<GLADapiproc>(symbol);
  }
  if (void* egl = LoadedLibrary("libEGL.so.1")) {
    if (auto get = reinterpret_cast<GetProc>(dlsym(egl, "eglGetProcAddress"))) {
      if (void* symbol = get(name)) return reinterpret_cast<GLADapiproc>(symbol);
    }
  }
  if (void* glx = LoadedLibrary("libGLX.so.0")) {
    if (auto get = reinterpret_cast<GetProc>(dlsym(glx, "glXGetProcAddressARB"))) {
      if (void* symbol = get(name)) return reinterpret_cast<GLADapiproc>(symbol);
    }
  }
  return nullptr;
}

}  // namespace

bool LoadGlEntryPoints() {
  if (gladLoadGL(ResolveGl) == 0) return false;
  return GLAD_GL_VERSION_4_1 != 0;
}

const void* CurrentGlContext() {
  using GetContext = const void* (*)();
  if (void* egl = LoadedLibrary("libEGL.so.1")) {
    if (auto get = reinterpret_cast<GetContext>(dlsym(egl, "eglGetCurrentContext"))) {
      if (const void* context = get()) return context;
    }
  }
  if (void* glx = LoadedLibrary("libGLX.so.0")) {
    if (auto get = reinterpret_cast<GetContext>(dlsym(glx, "glXGetCurrentContext"))) {
      if (const void* context = get()) return context;
    }
  }
  return nullptr;
}

}  // namespace kiv::platform
