// kiv-winhost: the smallest Windows FFGL host that proves a plug-in DLL works. It makes an
// OpenGL 4.1 core context on a hidden window, loads the DLL, checks its identity,
// instantiates it, renders a few frames of a test picture into its own framebuffer and
// checks what came back.
//
//   kiv-winhost [--dump FILE | --perf SECONDS] <plug-in.dll>
//
// --dump first renders the frames of tools/winhost/test_frames.h with their fixed settings in
// an instance of its own and writes the last one to FILE, then the debris frames and their
// last one to FILE.debris, for comparison with the Linux build's (kiv_frame_dump); the usual
// frames with the default values follow.
// --perf goes on rendering frames with the default values, at 240x8 so that they are cheap,
// for SECONDS of wall time and at least 30 frames: long enough for the plug-in's frame log
// and pass timer (switched on by the environment) to write.
//
// Exit codes: 0 the plug-in works; 1 the plug-in misbehaved (or could not be loaded);
// 77 this machine cannot give a 4.1 core context, so nothing was learned about the plug-in.
#include <windows.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "host/ffgl_records.h"
#include "platform/gl.h"
#include "tools/ffglhost/gl_resources.h"
#include "tools/winhost/test_frames.h"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitPluginFault = 1;
constexpr int kExitNoContext = 77;

using kiv::testframes::kFrames;
using kiv::testframes::kHeight;
using kiv::testframes::kWidth;

// WGL_ARB_create_context and WGL_ARB_create_context_profile; no SDK header carries them.
constexpr int kWglContextMajorVersion = 0x2091;
constexpr int kWglContextMinorVersion = 0x2092;
constexpr int kWglContextProfileMask = 0x9126;
constexpr int kWglContextCoreProfileBit = 0x0001;
using CreateContextAttribsFunction = HGLRC(WINAPI*)(HDC, HGLRC, const int*);

struct Outcome {
  int code = kExitOk;
  std::string reason;
};

Outcome Fail(int code, const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return Outcome{code, text};
}

std::string LastErrorText() {
  const DWORD error = GetLastError();
  if (error == 0) return "no error code";
  char text[256] = {};
  FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
                 text, sizeof text, nullptr);
  std::string message = text;
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) message.pop_back();
  char code[32];
  std::snprintf(code, sizeof code, "error 0x%lx", static_cast<unsigned long>(error));
  return code + (message.empty() ? "" : " (" + message + ")");
}

// A crash inside the plug-in must end the run with a reason, not with a debugger dialog
// that nobody will ever close.
LONG WINAPI ReportCrash(EXCEPTION_POINTERS* info) {
  std::printf("kiv-winhost: FAIL the process crashed: exception 0x%08lx at %p\n",
              static_cast<unsigned long>(info->ExceptionRecord->ExceptionCode),
              info->ExceptionRecord->ExceptionAddress);
  std::fflush(stdout);
  TerminateProcess(GetCurrentProcess(), kExitPluginFault);
  return EXCEPTION_EXECUTE_HANDLER;
}

// A hidden window with a current OpenGL 4.1 core context. wglCreateContextAttribsARB is
// only reachable through a context, so a throwaway legacy one comes first.
class CoreContext {
 public:
  ~CoreContext() {
    wglMakeCurrent(nullptr, nullptr);
    if (context_ != nullptr) wglDeleteContext(context_);
    if (dc_ != nullptr) ReleaseDC(window_, dc_);
    if (window_ != nullptr) DestroyWindow(window_);
  }

  Outcome Create() {
    const HINSTANCE module = GetModuleHandleA(nullptr);
    WNDCLASSA windowClass = {};
    windowClass.style = CS_OWNDC;
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = module;
    windowClass.lpszClassName = "KivWinHost";
    if (RegisterClassA(&windowClass) == 0)
      return Fail(kExitNoContext, "cannot register a window class: %s", LastErrorText().c_str());
    window_ = CreateWindowA("KivWinHost", "kiv-winhost", WS_OVERLAPPEDWINDOW, 0, 0, kWidth, kHeight,
                            nullptr, nullptr, module, nullptr);
    if (window_ == nullptr)
      return Fail(kExitNoContext, "cannot create a window: %s", LastErrorText().c_str());
    dc_ = GetDC(window_);

    PIXELFORMATDESCRIPTOR format = {};
    format.nSize = sizeof format;
    format.nVersion = 1;
    format.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    format.iPixelType = PFD_TYPE_RGBA;
    format.cColorBits = 32;
    format.cAlphaBits = 8;
    format.cDepthBits = 24;
    format.iLayerType = PFD_MAIN_PLANE;
    const int index = ChoosePixelFormat(dc_, &format);
    if (index == 0 || !SetPixelFormat(dc_, index, &format))
      return Fail(kExitNoContext, "no OpenGL pixel format on this display: %s",
                  LastErrorText().c_str());

    const HGLRC legacy = wglCreateContext(dc_);
    if (legacy == nullptr || !wglMakeCurrent(dc_, legacy)) {
      if (legacy != nullptr) wglDeleteContext(legacy);
      return Fail(kExitNoContext, "cannot make a legacy OpenGL context: %s",
                  LastErrorText().c_str());
    }
    const auto createContextAttribs = reinterpret_cast<CreateContextAttribsFunction>(
        reinterpret_cast<void*>(wglGetProcAddress("wglCreateContextAttribsARB")));
    const int attributes[] = {
        kWglContextMajorVersion,   4, kWglContextMinorVersion, 1, kWglContextProfileMask,
        kWglContextCoreProfileBit, 0};
    SetLastError(0);
    if (createContextAttribs != nullptr) context_ = createContextAttribs(dc_, nullptr, attributes);
    const std::string error = LastErrorText();
    wglMakeCurrent(nullptr, nullptr);
    wglDeleteContext(legacy);
    if (createContextAttribs == nullptr)
      return Fail(kExitNoContext, "the OpenGL driver offers no wglCreateContextAttribsARB");
    if (context_ == nullptr)
      return Fail(kExitNoContext, "wglCreateContextAttribsARB refused a 4.1 core context: %s",
                  error.c_str());
    if (!wglMakeCurrent(dc_, context_))
      return Fail(kExitNoContext, "cannot make the 4.1 core context current: %s",
                  LastErrorText().c_str());
    return {};
  }

 private:
  HWND window_ = nullptr;
  HDC dc_ = nullptr;
  HGLRC context_ = nullptr;
};

GLADapiproc ResolveGl(const char* name) {
  PROC proc = wglGetProcAddress(name);
  // The OpenGL 1.1 functions live in opengl32.dll itself; some drivers answer small
  // sentinel values instead of null for them.
  const auto value = reinterpret_cast<INT_PTR>(proc);
  if (value == 0 || value == 1 || value == 2 || value == 3 || value == -1) {
    static const HMODULE opengl32 = LoadLibraryA("opengl32.dll");
    proc = opengl32 != nullptr ? GetProcAddress(opengl32, name) : nullptr;
  }
  return reinterpret_cast<GLADapiproc>(proc);
}

const char* GlText(GLenum name) {
  const auto* text = reinterpret_cast<const char*>(glGetString(name));
  return text != nullptr ? text : "?";
}

struct PixelCheck {
  int invalid = 0;  // rgb above alpha: not premultiplied colour
  int visible = 0;  // alpha above zero
  int firstX = -1, firstY = -1;
  std::uint8_t first[4] = {};
};

PixelCheck CheckPremultiplied(const std::vector<std::uint8_t>& rgba, int width) {
  PixelCheck check;
  const int pixels = static_cast<int>(rgba.size() / 4);
  for (int i = 0; i < pixels; ++i) {
    const std::uint8_t* p = &rgba[static_cast<std::size_t>(i) * 4];
    if (p[3] > 0) ++check.visible;
    if (p[0] <= p[3] && p[1] <= p[3] && p[2] <= p[3]) continue;
    if (check.invalid++ == 0) {
      check.firstX = i % width;
      check.firstY = i / width;
      std::memcpy(check.first, p, 4);
    }
  }
  return check;
}

class PluginDll {
 public:
  ~PluginDll() {
    if (module_ != nullptr) FreeLibrary(module_);
  }

  Outcome Load(const char* path) {
    SetLastError(0);
    module_ = LoadLibraryA(path);
    if (module_ == nullptr)
      return Fail(kExitPluginFault, "cannot load %s: %s", path, LastErrorText().c_str());
    plugMain_ = reinterpret_cast<ffgl::PlugMainFunction>(
        reinterpret_cast<void*>(GetProcAddress(module_, "plugMain")));
    if (plugMain_ == nullptr) return Fail(kExitPluginFault, "%s exports no plugMain", path);
    return {};
  }

  ffgl::Result Call(std::uint32_t code, std::uint64_t input, void* instance = nullptr) const {
    return plugMain_(code, input, instance);
  }
  ffgl::Result CallWith(std::uint32_t code, const void* record, void* instance = nullptr) const {
    return plugMain_(code, ffgl::FromPointer(record), instance);
  }

 private:
  HMODULE module_ = nullptr;
  ffgl::PlugMainFunction plugMain_ = nullptr;
};

Outcome CheckIdentity(const PluginDll& plugin, std::uint32_t* parameterCount) {
  const auto* info = ffgl::ToPointer<const ffgl::PluginInfo>(plugin.Call(ffgl::kGetInfo, 0u));
  if (info == nullptr) return Fail(kExitPluginFault, "code 0 answered no identity record");
  const std::string id(info->uniqueId, sizeof info->uniqueId);
  const std::string name(info->name, strnlen(info->name, sizeof info->name));
  if (id != "KV19" || name != "Kiv Sorvaneth")
    return Fail(kExitPluginFault, "identity is \"%s\" \"%s\", expected \"KV19\" \"Kiv Sorvaneth\"",
                id.c_str(), name.c_str());
  if (info->apiMajorVersion != 2 || info->apiMinorVersion != 1 || info->type != 0)
    return Fail(kExitPluginFault, "identity claims FFGL %u.%u type %u, expected 2.1 type 0",
                info->apiMajorVersion, info->apiMinorVersion, info->type);
  const ffgl::Result count = plugin.Call(ffgl::kGetNumParameters, 0u);
  if (count == ffgl::kFailure || count == 0 || count > 1000)
    return Fail(kExitPluginFault, "code 4 answered %llu parameters",
                static_cast<unsigned long long>(count));
  *parameterCount = static_cast<std::uint32_t>(count);
  return {};
}

// Index of the parameter that code 5 names `name`, or -1.
long FindParameter(const PluginDll& plugin, std::uint32_t parameterCount, const char* name) {
  for (std::uint32_t i = 0; i < parameterCount; ++i) {
    const ffgl::Result text = plugin.Call(ffgl::kGetParameterName, i);
    if (text == ffgl::kFailure || text == 0) continue;
    if (std::strcmp(ffgl::ToPointer<const char>(text), name) == 0) return static_cast<long>(i);
  }
  return -1;
}

Outcome ApplySettings(const PluginDll& plugin, std::uint32_t parameterCount,
                      const kiv::testframes::FrameSet& set, void* instance) {
  for (std::size_t i = 0; i < set.settingCount; ++i) {
    const kiv::testframes::Setting& setting = set.settings[i];
    const long index = FindParameter(plugin, parameterCount, setting.name);
    if (index < 0) return Fail(kExitPluginFault, "code 5 names no parameter \"%s\"", setting.name);
    const ffgl::SetValueRecord record{static_cast<std::uint32_t>(index),
                                      ffgl::FromFloat(setting.value)};
    if (plugin.CallWith(ffgl::kSetParameter, &record, instance) != ffgl::kSuccess)
      return Fail(kExitPluginFault, "code 8 (set \"%s\", index %ld, to %g) failed", setting.name,
                  index, setting.value);
  }
  return {};
}

// One set of test frames through one new instance, with the set's settings over the
// default parameter values. The host framebuffer is cleared to a colour no premultiplied
// picture can hold, so a pixel the plug-in leaves unwritten fails. The last frame is left in
// `lastFrame`.
Outcome RenderFrames(const PluginDll& plugin, std::uint32_t parameterCount,
                     const kiv::testframes::FrameSet& set, std::vector<std::uint8_t>* lastFrame,
                     int* visiblePixels) {
  const int width = set.width, height = set.height;
  kiv::host::InputTexture input(width, height);
  kiv::host::HostFramebuffer output(width, height);
  if (!output.Complete()) return Fail(kExitNoContext, "the host framebuffer is not complete");

  ffgl::Viewport viewport{0, 0, static_cast<std::uint32_t>(width),
                          static_cast<std::uint32_t>(height)};
  const ffgl::Result handle = plugin.CallWith(ffgl::kInstantiateGL, &viewport);
  if (handle == ffgl::kFailure || handle == 0)
    return Fail(kExitPluginFault, "code 18 (instantiate at %dx%d) failed", width, height);
  void* instance = ffgl::ToPointer<void>(handle);

  const auto w = static_cast<std::uint32_t>(width);
  const auto h = static_cast<std::uint32_t>(height);
  ffgl::TextureRecord texture{w, h, w, h, input.Handle()};
  ffgl::TextureRecord* textures[] = {&texture};
  ffgl::FrameRecord frame{1, textures, output.Framebuffer()};
  Outcome outcome = ApplySettings(plugin, parameterCount, set, instance);
  for (int i = 0; i < set.frames && outcome.code == kExitOk; ++i) {
    input.Upload(set.picture(i));
    output.Clear(1.0f, 0.0f, 1.0f, 0.0f);
    glBindFramebuffer(GL_FRAMEBUFFER, output.Framebuffer());
    glViewport(0, 0, width, height);
    while (glGetError() != GL_NO_ERROR) {
    }
    const double seconds = kiv::testframes::HostTime(i);
    if (plugin.CallWith(ffgl::kSetTime, &seconds, instance) != ffgl::kSuccess) {
      outcome = Fail(kExitPluginFault, "code 20 (set time) failed at frame %d", i);
      break;
    }
    const ffgl::Result result = plugin.CallWith(ffgl::kProcessOpenGL, &frame, instance);
    const GLenum error = glGetError();
    GLint drawFramebuffer = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawFramebuffer);
    if (result != ffgl::kSuccess) {
      outcome = Fail(kExitPluginFault, "code 17 (frame %d) answered 0x%llx, not success", i,
                     static_cast<unsigned long long>(result));
    } else if (error != GL_NO_ERROR) {
      outcome = Fail(kExitPluginFault, "frame %d left GL error 0x%04x", i, error);
    } else if (static_cast<GLuint>(drawFramebuffer) != output.Framebuffer()) {
      outcome = Fail(kExitPluginFault, "frame %d left framebuffer %d bound, not the host's %u", i,
                     drawFramebuffer, output.Framebuffer());
    } else {
      *lastFrame = output.ReadPixels();
      const PixelCheck check = CheckPremultiplied(*lastFrame, width);
      *visiblePixels = check.visible;
      if (check.invalid > 0)
        outcome = Fail(kExitPluginFault,
                       "frame %d: %d pixels are not premultiplied colour or were not written, "
                       "first at (%d,%d) = (%u,%u,%u,%u)",
                       i, check.invalid, check.firstX, check.firstY, check.first[0], check.first[1],
                       check.first[2], check.first[3]);
    }
  }

  if (plugin.Call(ffgl::kDeinstantiateGL, 0u, instance) != ffgl::kSuccess &&
      outcome.code == kExitOk)
    outcome = Fail(kExitPluginFault, "code 19 (de-instantiate) failed");
  if (outcome.code == kExitOk && glGetError() != GL_NO_ERROR)
    outcome = Fail(kExitPluginFault, "de-instantiation left a GL error");
  return outcome;
}

constexpr int kPerfWidth = 240, kPerfHeight = 8;  // the smallest field set, 480 x 16
constexpr int kPerfFrames = 30;                   // one line of the pass timer

// Frames of one instance with the default values until `seconds` of wall time have passed
// and at least 30 frames were made. The test picture's lower left corner is the input.
Outcome RenderForSeconds(const PluginDll& plugin, double seconds, int* frames) {
  kiv::host::InputTexture input(kWidth, kHeight);
  input.Upload(kiv::testframes::TestPicture());
  kiv::host::HostFramebuffer output(kPerfWidth, kPerfHeight);
  if (!output.Complete()) return Fail(kExitNoContext, "the host framebuffer is not complete");
  ffgl::Viewport viewport{0, 0, kPerfWidth, kPerfHeight};
  const ffgl::Result handle = plugin.CallWith(ffgl::kInstantiateGL, &viewport);
  if (handle == ffgl::kFailure || handle == 0)
    return Fail(kExitPluginFault, "code 18 (instantiate at %dx%d) failed", kPerfWidth, kPerfHeight);
  void* instance = ffgl::ToPointer<void>(handle);
  ffgl::TextureRecord texture{kWidth, kHeight, kWidth, kHeight, input.Handle()};
  ffgl::TextureRecord* textures[] = {&texture};
  ffgl::FrameRecord frame{1, textures, output.Framebuffer()};
  Outcome outcome;
  const ULONGLONG start = GetTickCount64();
  const auto milliseconds = static_cast<ULONGLONG>(seconds * 1000.0);
  for (*frames = 0; *frames < kPerfFrames || GetTickCount64() - start < milliseconds; ++*frames) {
    glBindFramebuffer(GL_FRAMEBUFFER, output.Framebuffer());
    glViewport(0, 0, kPerfWidth, kPerfHeight);
    const double hostTime = kiv::testframes::HostTime(*frames);
    plugin.CallWith(ffgl::kSetTime, &hostTime, instance);
    if (plugin.CallWith(ffgl::kProcessOpenGL, &frame, instance) != ffgl::kSuccess) {
      outcome = Fail(kExitPluginFault, "code 17 (frame %d) failed", *frames);
      break;
    }
  }
  if (plugin.Call(ffgl::kDeinstantiateGL, 0u, instance) != ffgl::kSuccess &&
      outcome.code == kExitOk)
    outcome = Fail(kExitPluginFault, "code 19 (de-instantiate) failed");
  return outcome;
}

int Report(const Outcome& outcome) {
  if (outcome.code == kExitNoContext)
    std::printf("kiv-winhost: SKIP no usable OpenGL 4.1 core context: %s\n",
                outcome.reason.c_str());
  else
    std::printf("kiv-winhost: FAIL %s\n", outcome.reason.c_str());
  std::fflush(stdout);
  return outcome.code;
}

}  // namespace

int main(int argc, char** argv) {
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
  SetUnhandledExceptionFilter(ReportCrash);
  const char* dumpPath = nullptr;
  const char* dllPath = nullptr;
  double perfSeconds = 0.0;
  if (argc == 2) {
    dllPath = argv[1];
  } else if (argc == 4 && std::strcmp(argv[1], "--dump") == 0) {
    dumpPath = argv[2];
    dllPath = argv[3];
  } else if (argc == 4 && std::strcmp(argv[1], "--perf") == 0 && std::atof(argv[2]) > 0.0) {
    perfSeconds = std::atof(argv[2]);
    dllPath = argv[3];
  } else {
    std::fprintf(stderr, "usage: kiv-winhost [--dump FILE | --perf SECONDS] <plug-in.dll>\n");
    return 2;
  }

  CoreContext context;
  Outcome outcome = context.Create();
  if (outcome.code != kExitOk) return Report(outcome);
  if (gladLoadGL(ResolveGl) == 0 || GLAD_GL_VERSION_4_1 == 0)
    return Report(Fail(kExitNoContext, "the context reports OpenGL %s",
                       glGetString != nullptr ? GlText(GL_VERSION) : "(no glGetString)"));

  // From here on every ending prints a verdict; a run without this line never got a context.
  std::printf("kiv-winhost: GL %s on %s; loading %s\n", GlText(GL_VERSION), GlText(GL_RENDERER),
              dllPath);
  std::fflush(stdout);

  PluginDll plugin;
  std::uint32_t parameterCount = 0;
  outcome = plugin.Load(dllPath);
  if (outcome.code == kExitOk) outcome = CheckIdentity(plugin, &parameterCount);
  if (perfSeconds > 0.0) {
    int frames = 0;
    if (outcome.code == kExitOk) outcome = RenderForSeconds(plugin, perfSeconds, &frames);
    if (outcome.code == kExitOk && plugin.Call(ffgl::kDeinitialise, 0u) != ffgl::kSuccess)
      outcome = Fail(kExitPluginFault, "code 2 (de-initialise) failed");
    if (outcome.code != kExitOk) return Report(outcome);
    std::printf("kiv-winhost: OK %d frames at %dx%d in at least %.1f s\n", frames, kPerfWidth,
                kPerfHeight, perfSeconds);
    std::fflush(stdout);
    return kExitOk;
  }
  // The fixed-settings frames come first, so that, as for kiv_frame_dump, their instance is
  // the first one of the process; the debris frames follow, as there.
  std::vector<std::uint8_t> lastFrame;
  int dumpVisiblePixels = 0;
  if (outcome.code == kExitOk && dumpPath != nullptr) {
    using kiv::testframes::FrameSet;
    const FrameSet still = kiv::testframes::StillFrames(true);
    const FrameSet debris = kiv::testframes::DebrisFrames(true);
    const std::string debrisPath = kiv::testframes::DebrisFramePath(dumpPath);
    for (const auto& [set, path] : {std::pair<FrameSet, std::string>{still, dumpPath},
                                    std::pair<FrameSet, std::string>{debris, debrisPath}}) {
      int visible = 0;
      if (outcome.code == kExitOk)
        outcome = RenderFrames(plugin, parameterCount, set, &lastFrame, &visible);
      std::string error;
      if (outcome.code == kExitOk &&
          !kiv::testframes::WriteFrame(path, set.width, set.height, lastFrame, &error))
        outcome = Fail(kExitPluginFault, "%s", error.c_str());
      if (set.width == kWidth) dumpVisiblePixels = visible;
    }
  }
  int visiblePixels = 0;
  if (outcome.code == kExitOk)
    outcome = RenderFrames(plugin, parameterCount, kiv::testframes::StillFrames(false), &lastFrame,
                           &visiblePixels);
  if (outcome.code == kExitOk && plugin.Call(ffgl::kDeinitialise, 0u) != ffgl::kSuccess)
    outcome = Fail(kExitPluginFault, "code 2 (de-initialise) failed");
  if (outcome.code != kExitOk) return Report(outcome);

  std::printf(
      "kiv-winhost: OK \"KV19\" \"Kiv Sorvaneth\", %u parameters, %d frames at %dx%d, "
      "%d of %d pixels visible in the last\n",
      parameterCount, kFrames, kWidth, kHeight, visiblePixels, kWidth * kHeight);
  if (dumpPath != nullptr)
    std::printf(
        "kiv-winhost: wrote the fixed-settings frame to %s, %d pixels visible, and the debris "
        "frame to %s\n",
        dumpPath, dumpVisiblePixels, kiv::testframes::DebrisFramePath(dumpPath).c_str());
  std::fflush(stdout);
  return kExitOk;
}
