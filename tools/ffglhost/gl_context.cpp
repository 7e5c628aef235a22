#include "tools/ffglhost/gl_context.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include "platform/gl.h"

namespace kiv::host {
namespace {

std::string EglError(const char* what) {
  char text[128];
  std::snprintf(text, sizeof text, "%s failed (EGL error 0x%04x)", what, eglGetError());
  return text;
}

GLADapiproc EglResolve(const char* name) {
  return reinterpret_cast<GLADapiproc>(eglGetProcAddress(name));
}

}  // namespace

std::unique_ptr<GlContext> GlContext::CreateHeadless(std::string* error) {
  auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
      eglGetProcAddress("eglGetPlatformDisplayEXT"));
  if (getPlatformDisplay == nullptr) {
    *error = "EGL has no eglGetPlatformDisplayEXT";
    return nullptr;
  }
  EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (display == EGL_NO_DISPLAY || eglInitialize(display, nullptr, nullptr) != EGL_TRUE) {
    *error = EglError("opening a surfaceless EGL display");
    return nullptr;
  }
  if (eglBindAPI(EGL_OPENGL_API) != EGL_TRUE) {
    *error = EglError("eglBindAPI(EGL_OPENGL_API)");
    eglTerminate(display);
    return nullptr;
  }
  // We never draw to an EGL surface, so no config is needed (EGL_KHR_no_config_context).
  EGLConfig config = EGL_NO_CONFIG_KHR;
  const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION, 4,
                                      EGL_CONTEXT_MINOR_VERSION, 1,
                                      EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                      EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                      EGL_NONE};
  EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
  if (context == EGL_NO_CONTEXT) {
    *error = EglError("creating an OpenGL 4.1 core context");
    eglTerminate(display);
    return nullptr;
  }
  std::unique_ptr<GlContext> result(new GlContext());
  result->display_ = display;
  result->context_ = context;
  if (!result->MakeCurrent()) {
    *error = EglError("eglMakeCurrent");
    return nullptr;
  }
  if (!LoadHostGl(error)) return nullptr;
  return result;
}

GlContext::~GlContext() {
  if (display_ == nullptr) return;
  if (eglGetCurrentContext() == context_) {
    eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  }
  eglDestroyContext(display_, context_);
  // The display stays initialised: other contexts of this process may share it.
}

bool GlContext::MakeCurrent() {
  return eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_) == EGL_TRUE;
}

bool LoadHostGl(std::string* error) { return LoadHostGl(EglResolve, error); }

bool LoadHostGl(GLADloadfunc resolve, std::string* error) {
  if (gladLoadGL(resolve) == 0 || GLAD_GL_VERSION_4_1 == 0) {
    if (error != nullptr) *error = "no OpenGL 4.1 core functions in the current context";
    return false;
  }
  return true;
}

}  // namespace kiv::host
