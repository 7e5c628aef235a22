/*
 * Opens a headless OpenGL 4.1 core context through EGL, with no window surface. ListDevices asks
 * EGL for its devices, notes which are Mesa software devices and which DRM node each has, and puts
 * hardware first. CreateHeadless walks that list: for each candidate, Open makes a display and
 * context, the context is made current, GL is loaded and GL_RENDERER is read, and the first
 * context the GpuChoice accepts is kept. Rejected candidates are destroyed when their GlContext
 * goes out of scope, and their renderer names go into the error message. CreateSharing adds
 * contexts on the same display, and LoadHostGl must run while a context is current.
 */
#include "tools/ffglhost/gl_context.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/gl.h"

namespace kiv::host {
namespace {

std::string EglError(const char* what) {
  char text[128];
  // Each EGL call resets the error eglGetError reports, so this must be called straight after the
  // failing call.
  std::snprintf(text, sizeof text, "%s failed (EGL error 0x%04x)", what, eglGetError());
  return text;
}

GLADapiproc EglResolve(const char* name) {
  // Adapts eglGetProcAddress to glad's loader signature for the one-argument LoadHostGl.
  return reinterpret_cast<GLADapiproc>(eglGetProcAddress(name));
}

std::string Lower(std::string text) {
  // Casting through unsigned char keeps std::tolower defined for bytes above 127.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

bool Contains(const std::string& text, const std::string& part) {
  // Both sides are lowered, so "NVIDIA" matches "nvidia geforce".
  return Lower(text).find(Lower(part)) != std::string::npos;
}

// One place an EGL display can come from: a device of the device list, or Mesa's
// surfaceless platform when the list is not available.
struct Candidate {
  EGLDeviceEXT device = EGL_NO_DEVICE_EXT;  // none: the surfaceless platform
  // Set from the device's EGL_MESA_device_software extension; IsSoftware also checks the renderer
  // name later.
  bool software = false;
  std::string node;  // the DRM render node, for hardware devices
};

// Answers an empty list when the device enumeration entry points are missing or no device is
// listed; CreateHeadless then falls back to the surfaceless platform.
std::vector<Candidate> ListDevices() {
  std::vector<Candidate> list;
  auto queryDevices =
      reinterpret_cast<PFNEGLQUERYDEVICESEXTPROC>(eglGetProcAddress("eglQueryDevicesEXT"));
  auto queryString = reinterpret_cast<PFNEGLQUERYDEVICESTRINGEXTPROC>(
      eglGetProcAddress("eglQueryDeviceStringEXT"));
  if (queryDevices == nullptr || queryString == nullptr) return list;
  EGLint count = 0;
  // The first call passes no array and only asks for the count; the second fills the array, and
  // count may come back smaller, hence the resize.
  if (queryDevices(0, nullptr, &count) != EGL_TRUE || count <= 0) return list;
  std::vector<EGLDeviceEXT> devices(static_cast<std::size_t>(count));
  if (queryDevices(count, devices.data(), &count) != EGL_TRUE) return list;
  devices.resize(static_cast<std::size_t>(count));
  for (EGLDeviceEXT device : devices) {
    Candidate candidate;
    candidate.device = device;
    const char* extensions = queryString(device, EGL_EXTENSIONS);
    candidate.software =
        extensions != nullptr && std::strstr(extensions, "EGL_MESA_device_software") != nullptr;
    // The render node is preferred; the EGL_EXT_device_drm device file is read only when no render
    // node was found.
    if (extensions != nullptr && std::strstr(extensions, "EGL_EXT_device_drm_render_node")) {
      if (const char* node = queryString(device, EGL_DRM_RENDER_NODE_FILE_EXT))
        candidate.node = node;
    }
    if (candidate.node.empty() && extensions != nullptr &&
        std::strstr(extensions, "EGL_EXT_device_drm") != nullptr) {
      if (const char* node = queryString(device, EGL_DRM_DEVICE_FILE_EXT)) candidate.node = node;
    }
    list.push_back(candidate);
  }
  // Hardware first, in the order EGL lists it.
  std::stable_partition(list.begin(), list.end(), [](const Candidate& c) { return !c.software; });
  return list;
}

// A 4.1 core context on the candidate's display; false with `error` set.
// A 4.1 core context on `display` sharing objects with `share` (EGL_NO_CONTEXT: none).
EGLContext CreateCoreContext(EGLDisplay display, EGLContext share) {
  // We never draw to an EGL surface, so no config is needed (EGL_KHR_no_config_context).
  const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION,
                               4,
                               EGL_CONTEXT_MINOR_VERSION,
                               1,
                               EGL_CONTEXT_OPENGL_PROFILE_MASK,
                               EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                               EGL_NONE};
  return eglCreateContext(display, EGL_NO_CONFIG_KHR, share, attributes);
}

// Uses a device display when the candidate has a device, otherwise Mesa's surfaceless default
// display. On failure `error` names the step that failed.
bool Open(const Candidate& candidate, EGLDisplay* display, EGLContext* context,
          std::string* error) {
  auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
      eglGetProcAddress("eglGetPlatformDisplayEXT"));
  if (getPlatformDisplay == nullptr) {
    *error = "EGL has no eglGetPlatformDisplayEXT";
    return false;
  }
  *display = candidate.device != EGL_NO_DEVICE_EXT
                 ? getPlatformDisplay(EGL_PLATFORM_DEVICE_EXT, candidate.device, nullptr)
                 : getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  // The || short-circuits, so eglInitialize is never given EGL_NO_DISPLAY.
  if (*display == EGL_NO_DISPLAY || eglInitialize(*display, nullptr, nullptr) != EGL_TRUE) {
    *error = EglError("opening an EGL display");
    return false;
  }
  // The bound API starts as OpenGL ES on each thread, so desktop OpenGL must be bound before
  // eglCreateContext.
  if (eglBindAPI(EGL_OPENGL_API) != EGL_TRUE) {
    *error = EglError("eglBindAPI(EGL_OPENGL_API)");
    return false;
  }
  *context = CreateCoreContext(*display, EGL_NO_CONTEXT);
  if (*context == EGL_NO_CONTEXT) {
    *error = EglError("creating an OpenGL 4.1 core context");
    return false;
  }
  return true;
}

// A device without the Mesa software extension, such as the surfaceless platform, can still run
// llvmpipe or softpipe, so the renderer name is checked too.
bool IsSoftware(const Candidate& candidate, const std::string& renderer) {
  return candidate.software || Contains(renderer, "llvmpipe") || Contains(renderer, "softpipe");
}

}  // namespace

// Keywords are matched without regard to case, but a name keeps the case it was given, since
// Contains lowers both sides later. For example, "Software" gives kSoftware and "AMD" gives kNamed
// with the name "AMD".
GpuChoice ParseGpuChoice(const std::string& text) {
  const std::string lower = Lower(text);
  if (lower.empty() || lower == "auto") return {};
  if (lower == "software") return {GpuChoice::Kind::kSoftware, {}};
  return {GpuChoice::Kind::kNamed, text};
}

// Lists devices without opening any display; also 0 when device enumeration is not available.
int HardwareGpuCount() {
  const std::vector<Candidate> candidates = ListDevices();
  return static_cast<int>(std::count_if(candidates.begin(), candidates.end(),
                                        [](const Candidate& c) { return !c.software; }));
}

std::unique_ptr<GlContext> GlContext::CreateHeadless(const GpuChoice& choice, std::string* error) {
  std::vector<Candidate> candidates = ListDevices();
  // Without a device list, Mesa's surfaceless platform picks for us.
  if (candidates.empty()) candidates.push_back(Candidate{});
  std::vector<std::string> seen;  // renderers tried, for the message when none is chosen
  std::string lastError = "no EGL device";
  for (const Candidate& candidate : candidates) {
    // For a software choice, listed hardware devices are skipped unopened. The surfaceless
    // candidate has no device, so it is still tried, and its renderer decides.
    if (choice.kind == GpuChoice::Kind::kSoftware && candidate.device != EGL_NO_DEVICE_EXT &&
        !candidate.software) {
      continue;
    }
    std::unique_ptr<GlContext> context(new GlContext());
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext eglContext = EGL_NO_CONTEXT;
    // Each failure overwrites lastError, so for kAuto the message names the failure of the last
    // candidate tried.
    if (!Open(candidate, &display, &eglContext, &lastError)) continue;
    context->display_ = display;
    context->context_ = eglContext;
    // GL can be loaded and queried only while this context is current on the thread.
    if (!context->MakeCurrent()) {
      lastError = EglError("eglMakeCurrent");
      continue;
    }
    // Reloaded for every candidate so the function pointers come from the context now current.
    if (!LoadHostGl(&lastError)) continue;
    const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    context->renderer_ = renderer != nullptr ? renderer : "unknown renderer";
    seen.push_back(context->renderer_ + (candidate.node.empty() ? "" : " on " + candidate.node));
    const bool software = IsSoftware(candidate, context->renderer_);
    // kAuto takes the first context that opens, which is a hardware one whenever any works,
    // because hardware comes first. kNamed matches the renderer or the node: "renderD129" matches
    // "/dev/dri/renderD129".
    const bool chosen =
        choice.kind == GpuChoice::Kind::kAuto ||
        (choice.kind == GpuChoice::Kind::kSoftware && software) ||
        (choice.kind == GpuChoice::Kind::kNamed &&
         (Contains(context->renderer_, choice.name) || Contains(candidate.node, choice.name)));
    // The returned context stays current on the calling thread. A rejected one is destroyed at the
    // end of its iteration, and its destructor unbinds it.
    if (chosen) return context;
  }

  std::string list;
  // For example, "A on /dev/dri/renderD128" and "llvmpipe" join as "A on /dev/dri/renderD128,
  // llvmpipe".
  for (const std::string& renderer : seen) list += (list.empty() ? "" : ", ") + renderer;
  switch (choice.kind) {
    case GpuChoice::Kind::kAuto:
      *error = lastError;
      break;
    case GpuChoice::Kind::kSoftware:
      *error = "no software renderer here" + (list.empty() ? ": " + lastError : " (" + list + ")");
      break;
    case GpuChoice::Kind::kNamed:
      *error = "no GPU matches '" + choice.name + "'" +
               (list.empty() ? ": " + lastError : "; here: " + list);
      break;
  }
  return nullptr;
}

GlContext::~GlContext() {
  // A GlContext whose Open failed never got a display, so there is nothing to release.
  if (display_ == nullptr) return;
  // Unbinds before destroying, because EGL only marks a current context for deletion until it is
  // released.
  if (eglGetCurrentContext() == context_) {
    eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  }
  if (context_ != nullptr) eglDestroyContext(display_, context_);
  // The display stays initialised: other contexts of this process may share it.
}

bool GlContext::MakeCurrent() {
  return eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_) == EGL_TRUE;
}

void GlContext::Release() {
  // Unbinds only when this context is the current one, so a thread holding another context keeps
  // it.
  if (eglGetCurrentContext() == context_) {
    eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  }
}

std::unique_ptr<GlContext> GlContext::CreateSharing(std::string* error) const {
  // Objects made in either context are visible in both. The new one must be made current on its
  // own thread. renderer_ is copied rather than queried, because the new context is not current
  // here.
  EGLContext shared = CreateCoreContext(display_, context_);
  if (shared == EGL_NO_CONTEXT) {
    *error = EglError("creating a context that shares objects");
    return nullptr;
  }
  std::unique_ptr<GlContext> result(new GlContext());
  result->display_ = display_;
  result->context_ = shared;
  result->renderer_ = renderer_;
  return result;
}

// Resolves through eglGetProcAddress, for contexts made by CreateHeadless.
bool LoadHostGl(std::string* error) { return LoadHostGl(EglResolve, error); }

bool LoadHostGl(GLADloadfunc resolve, std::string* error) {
  // Fails when glad loads nothing or the current context reports a version below 4.1; `error` may
  // be null.
  if (gladLoadGL(resolve) == 0 || GLAD_GL_VERSION_4_1 == 0) {
    if (error != nullptr) *error = "no OpenGL 4.1 core functions in the current context";
    return false;
  }
  return true;
}

}  // namespace kiv::host
