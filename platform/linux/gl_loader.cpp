#include "platform/gl_loader.h"

#include <dlfcn.h>

#include "platform/gl.h"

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
void* g_libGl = nullptr;
void* Egl() { return LoadedLibrary(g_egl, "libEGL.so.1"); }
void* Glx() { return LoadedLibrary(g_glx, "libGLX.so.0"); }
// A vendor libGL without glvnd carries GLX itself.
void* LibGl() { return LoadedLibrary(g_libGl, "libGL.so.1"); }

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
  struct Source {
    void* library;
    const char* function;
  };
  // Whatever window-system library the host made its context with; last, anything the
  // host linked into its own global scope.
  const Source sources[] = {
      {Egl(), "eglGetCurrentContext"},        {Glx(), "glXGetCurrentContext"},
      {LibGl(), "glXGetCurrentContext"},      {RTLD_DEFAULT, "eglGetCurrentContext"},
      {RTLD_DEFAULT, "glXGetCurrentContext"},
  };
  for (const Source& source : sources) {
    if (source.library == nullptr) continue;
    if (auto get = reinterpret_cast<GetContext>(dlsym(source.library, source.function))) {
      if (const void* context = get()) return context;
    }
  }
  return nullptr;
}

}  // namespace kiv::platform
