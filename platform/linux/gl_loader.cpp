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

// A window-system library the host has loaded, or nullptr. The first handle found is
// kept: the library stays loaded for the life of the process anyway.
void* LoadedLibrary(void*& cached, const char* name) {
  if (cached == nullptr) cached = dlopen(name, RTLD_NOW | RTLD_NOLOAD);
  return cached;
}

void* g_egl = nullptr;
void* g_glx = nullptr;
void* Egl() { return LoadedLibrary(g_egl, "libEGL.so.1"); }
void* Glx() { return LoadedLibrary(g_glx, "libGLX.so.0"); }

using GetProc = void* (*)(const char*);

GLADapiproc ResolveGl(const char* name) {
  if (void* library = OpenGlLibrary()) {
    if (void* symbol = dlsym(library, name)) return reinterpret_cast<GLADapiproc>(symbol);
  }
  if (void* egl = Egl()) {
    if (auto get = reinterpret_cast<GetProc>(dlsym(egl, "eglGetProcAddress"))) {
      if (void* symbol = get(name)) return reinterpret_cast<GLADapiproc>(symbol);
    }
  }
  if (void* glx = Glx()) {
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
  if (void* egl = Egl()) {
    if (auto get = reinterpret_cast<GetContext>(dlsym(egl, "eglGetCurrentContext"))) {
      if (const void* context = get()) return context;
    }
  }
  if (void* glx = Glx()) {
    if (auto get = reinterpret_cast<GetContext>(dlsym(glx, "glXGetCurrentContext"))) {
      if (const void* context = get()) return context;
    }
  }
  return nullptr;
}

}  // namespace kiv::platform
