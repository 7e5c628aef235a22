/*
 * Wraps one GLFW window holding an OpenGL 4.1 core context, with Dear ImGui drawn on it. Open
 * initialises GLFW, creates and sizes the window, loads GL entry points, installs the key and drop
 * callbacks and starts Dear ImGui. The destructor undoes all of this and terminates GLFW, even
 * after a failed Open. The static callbacks find their PreviewWindow through the window's user
 * pointer and queue Keys and paths, which TakeKeys and TakeDroppedPaths hand over and clear. A
 * frame goes BeginFrame, the panel's drawing, EndFrame, then optionally ReadPixels before Swap.
 * CreateRenderContext adds a hidden window whose context shares objects with this one, for the
 * render thread.
 */
#include "tools/preview/preview_window.h"

#include <algorithm>
#include <filesystem>
#include <optional>

#include "platform/gl.h"
#include "tools/ffglhost/gl_context.h"
#include "tools/preview/panel_view.h"
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <imgui.h>
#include <imgui_impl_glfw.h>
#include <imgui_impl_opengl3.h>

namespace kiv::preview {
namespace {

// GLFW reports its errors through a callback; the latest one explains a failed call.
std::string g_glfwError;

void OnGlfwError(int code, const char* description) {
  // A null description still leaves a message, built from the error code.
  g_glfwError = description != nullptr ? description : "GLFW error " + std::to_string(code);
}

// The render thread's context: a hidden 1 x 1 window's. GLFW makes and destroys
// windows on the main thread only; the render thread merely makes it current.
class HiddenWindowContext final : public RenderContext {
 public:
  // Takes ownership: the window is destroyed with this object, so the object itself must be
  // destroyed on the main thread.
  explicit HiddenWindowContext(GLFWwindow* window) : window_(window) {}
  ~HiddenWindowContext() override { glfwDestroyWindow(window_); }
  bool MakeCurrent() override {
    glfwMakeContextCurrent(window_);
    // Success is judged by reading the current context back, since glfwMakeContextCurrent returns
    // nothing.
    return glfwGetCurrentContext() == window_;
  }
  void Release() override { glfwMakeContextCurrent(nullptr); }

 private:
  GLFWwindow* window_;
};

// The panel's font, from Debian's fonts-dejavu-core.
constexpr const char* kPanelFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The part of the primary monitor windows may use (the screen less task bars
// and docks); the whole screen when the window manager does not say.
struct WorkArea {
  int x = 0, y = 0, width = 0, height = 0;
};

std::optional<WorkArea> PrimaryWorkArea() {
  GLFWmonitor* monitor = glfwGetPrimaryMonitor();
  if (monitor == nullptr) return std::nullopt;
  WorkArea area;
  glfwGetMonitorWorkarea(monitor, &area.x, &area.y, &area.width, &area.height);
  // A zero-sized work area is treated as unknown, so callers keep the size they asked for.
  if (area.width <= 0 || area.height <= 0) return std::nullopt;
  return area;
}

// Used for both windows, so the render thread's context has the same version and profile as the
// visible one.
void SetContextHints() {
  glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 4);
  glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 1);
  glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
  glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
  glfwWindowHint(GLFW_SRGB_CAPABLE, GLFW_FALSE);
  glfwWindowHint(GLFW_DOUBLEBUFFER, GLFW_TRUE);
}

}  // namespace

std::unique_ptr<RenderContext> PreviewWindow::CreateRenderContext(std::string* error) {
  SetContextHints();
  // Hidden applies to this window only: the hints are reset right after creation, so later windows
  // are visible again. Passing window_ as the share argument makes the two contexts share textures
  // and sync objects.
  glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
  GLFWwindow* hidden = glfwCreateWindow(1, 1, "kiv-preview render", nullptr, window_);
  glfwDefaultWindowHints();
  if (hidden == nullptr) {
    *error = "no OpenGL 4.1 core context for the plug-in's render thread: " + g_glfwError;
    return nullptr;
  }
  return std::make_unique<HiddenWindowContext>(hidden);
}

std::unique_ptr<PreviewWindow> PreviewWindow::Open(int width, int height, const std::string& title,
                                                   std::string* error) {
  glfwSetErrorCallback(OnGlfwError);
  // Fails when there is no display to connect to; g_glfwError then holds GLFW's reason.
  if (glfwInit() != GLFW_TRUE) {
    *error = "no window: " + g_glfwError + " (run kiv-preview on a desktop, or under xvfb-run -a)";
    return nullptr;
  }
  // The constructor is private, hence new rather than std::make_unique.
  std::unique_ptr<PreviewWindow> result(new PreviewWindow());
  const std::optional<WorkArea> area = PrimaryWorkArea();
  // For example, 1920 x 1080 requested on a 1920 x 1040 work area opens at 1920 x 1040.
  if (area) {
    width = std::min(width, area->width);
    height = std::min(height, area->height);
  }
  if (GLFWmonitor* monitor = glfwGetPrimaryMonitor()) {
    float scaleY = 1.0f;
    // Only the horizontal scale is kept; the !(x > 0) test also replaces NaN with 1.
    glfwGetMonitorContentScale(monitor, &result->contentScale_, &scaleY);
    if (!(result->contentScale_ > 0.0f)) result->contentScale_ = 1.0f;
  }
  SetContextHints();
  result->window_ = glfwCreateWindow(width, height, title.c_str(), nullptr, nullptr);
  if (result->window_ == nullptr) {
    *error = "no OpenGL 4.1 core context for the plug-in: " + g_glfwError;
    // Returning here destroys result, whose destructor still calls glfwTerminate.
    return nullptr;
  }
  // The context must be current before glfwGetProcAddress can resolve GL functions.
  glfwMakeContextCurrent(result->window_);
  if (!host::LoadHostGl(reinterpret_cast<GLADloadfunc>(glfwGetProcAddress), error)) {
    *error = "no OpenGL 4.1 core context for the plug-in: " + *error;
    return nullptr;
  }
  // Vertical sync: Swap waits for a screen refresh.
  glfwSwapInterval(1);
  // Lets OnKey and OnDrop, which are static, find this object.
  glfwSetWindowUserPointer(result->window_, result.get());
  // Ours first: Dear ImGui's back end calls the callbacks it finds installed.
  glfwSetKeyCallback(result->window_, OnKey);
  glfwSetDropCallback(result->window_, OnDrop);

  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // the panel is laid out by the preview, nothing to remember
  ImGui::StyleColorsDark();
  // Spacing, padding and the font size are all multiplied by the content scale; without the font
  // file, Dear ImGui's built-in font is used.
  ImGui::GetStyle().ScaleAllSizes(result->contentScale_);
  std::error_code code;
  if (std::filesystem::exists(kPanelFont, code)) {
    io.Fonts->AddFontFromFileTTF(kPanelFont, kPanelFontPixels * result->contentScale_);
  }
  if (!ImGui_ImplGlfw_InitForOpenGL(result->window_, true) ||
      !ImGui_ImplOpenGL3_Init("#version 410 core")) {
    *error = "Dear ImGui could not start on the window";
    // imguiStarted_ stays false, so the destructor skips the Dear ImGui shutdown but still
    // destroys the window and terminates GLFW.
    ImGui::DestroyContext();
    return nullptr;
  }
  result->imguiStarted_ = true;
  return result;
}

// Reverse order of Open: the Dear ImGui back ends need the window, and the window must go before
// glfwTerminate.
PreviewWindow::~PreviewWindow() {
  if (imguiStarted_) {
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplGlfw_Shutdown();
    ImGui::DestroyContext();
  }
  if (window_ != nullptr) glfwDestroyWindow(window_);
  glfwTerminate();
}

void PreviewWindow::OnKey(GLFWwindow* window, int key, int, int action, int) {
  auto* self = static_cast<PreviewWindow*>(glfwGetWindowUserPointer(window));
  if (self == nullptr || action == GLFW_RELEASE) return;
  // The context check guards events arriving while no Dear ImGui context exists.
  if (ImGui::GetCurrentContext() != nullptr && ImGui::GetIO().WantTextInput) return;
  // Arrow keys repeat while held, for stepping frame after frame; every other key acts only on its
  // first press.
  const bool repeat = action == GLFW_REPEAT;
  switch (key) {
    case GLFW_KEY_SPACE:
      if (!repeat) self->keys_.push_back(Key::kPlayPause);
      break;
    case GLFW_KEY_LEFT:
      self->keys_.push_back(Key::kStepBack);
      break;
    case GLFW_KEY_RIGHT:
      self->keys_.push_back(Key::kStepForward);
      break;
    case GLFW_KEY_F:
      if (!repeat) self->keys_.push_back(Key::kFullscreen);
      break;
    case GLFW_KEY_TAB:
      if (!repeat) self->keys_.push_back(Key::kTogglePanel);
      break;
    case GLFW_KEY_R:
      if (!repeat) self->keys_.push_back(Key::kRecord);
      break;
    case GLFW_KEY_ESCAPE:
      if (!repeat) self->keys_.push_back(Key::kQuit);
      break;
    default:
      break;
  }
}

void PreviewWindow::OnDrop(GLFWwindow* window, int count, const char** paths) {
  auto* self = static_cast<PreviewWindow*>(glfwGetWindowUserPointer(window));
  if (self == nullptr) return;
  for (int i = 0; i < count; ++i) {
    // Copied, since GLFW's path strings are valid only during the callback.
    if (paths[i] != nullptr) self->dropped_.emplace_back(paths[i]);
  }
}

bool PreviewWindow::ShouldClose() const { return glfwWindowShouldClose(window_) == GLFW_TRUE; }

void PreviewWindow::RequestClose() { glfwSetWindowShouldClose(window_, GLFW_TRUE); }

void PreviewWindow::Hide() { glfwHideWindow(window_); }

void PreviewWindow::PollEvents(double waitSeconds) {
  if (waitSeconds > 0.0) {
    glfwWaitEventsTimeout(waitSeconds);
  } else {
    glfwPollEvents();
  }
}

std::vector<Key> PreviewWindow::TakeKeys() {
  std::vector<Key> keys;
  // The queue is left empty, so each event is handed over once.
  keys.swap(keys_);
  return keys;
}

std::vector<std::string> PreviewWindow::TakeDroppedPaths() {
  std::vector<std::string> paths;
  paths.swap(dropped_);
  return paths;
}

void PreviewWindow::BeginFrame() {
  ImGui_ImplOpenGL3_NewFrame();
  ImGui_ImplGlfw_NewFrame();
  ImGui::NewFrame();
}

void PreviewWindow::EndFrame() {
  ImGui::Render();
  // Draws into the window itself with a viewport covering it in pixels, whatever framebuffer and
  // viewport the frame's drawing left behind.
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, FramebufferWidth(), FramebufferHeight());
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

void PreviewWindow::Swap() { glfwSwapBuffers(window_); }

render::Image PreviewWindow::ReadPixels() const {
  // Sized in framebuffer pixels, which on a HiDPI screen exceed the window's screen coordinates.
  render::Image image(FramebufferWidth(), FramebufferHeight());
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  glReadBuffer(GL_BACK);
  // Alignment 1 packs rows tightly for any width, matching the image's buffer.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, image.width, image.height, GL_RGBA, GL_UNSIGNED_BYTE, image.pixels.data());
  // GL reads rows bottom first; flipping puts the top row first.
  render::FlipRows(image);
  // Alpha is every fourth byte, from index 3; forced to 255 so the image is opaque.
  for (std::size_t i = 3; i < image.pixels.size(); i += 4) image.pixels[i] = 255;
  return image;
}

int PreviewWindow::FramebufferWidth() const {
  int width = 0, height = 0;
  glfwGetFramebufferSize(window_, &width, &height);
  return width;
}

int PreviewWindow::FramebufferHeight() const {
  int width = 0, height = 0;
  glfwGetFramebufferSize(window_, &width, &height);
  return height;
}

int PreviewWindow::Width() const {
  int width = 0, height = 0;
  glfwGetWindowSize(window_, &width, &height);
  return width;
}

int PreviewWindow::Height() const {
  int width = 0, height = 0;
  glfwGetWindowSize(window_, &width, &height);
  return height;
}

void PreviewWindow::Resize(int width, int height) {
  const std::optional<WorkArea> area = PrimaryWorkArea();
  if (area) {
    width = std::min(width, area->width);
    height = std::min(height, area->height);
  }
  // Fullscreen keeps the monitor's mode; the size is only remembered for ToggleFullscreen.
  if (fullscreen_) {
    // The size to come back to from fullscreen.
    windowedWidth_ = width;
    windowedHeight_ = height;
    return;
  }
  glfwSetWindowSize(window_, width, height);
  if (!area) return;
  // A window grown past the work area's edge comes back inside it, whole.
  int x = 0, y = 0;
  glfwGetWindowPos(window_, &x, &y);
  // The width is already at most the work area's, so the upper bound is never below the lower one.
  // For example, a 1000-wide window at x 1200 on a 1920-wide area moves to x 920.
  const int insideX = std::clamp(x, area->x, area->x + area->width - width);
  const int insideY = std::clamp(y, area->y, area->y + area->height - height);
  if (insideX != x || insideY != y) glfwSetWindowPos(window_, insideX, insideY);
}

void PreviewWindow::ToggleFullscreen() {
  if (fullscreen_) {
    // Returns to the position and size saved on entering fullscreen; the refresh rate is ignored
    // for a windowed window.
    glfwSetWindowMonitor(window_, nullptr, windowedX_, windowedY_, windowedWidth_, windowedHeight_,
                         0);
    fullscreen_ = false;
    return;
  }
  GLFWmonitor* monitor = glfwGetPrimaryMonitor();
  const GLFWvidmode* mode = monitor != nullptr ? glfwGetVideoMode(monitor) : nullptr;
  // Without a primary monitor or its video mode, the window stays as it is.
  if (mode == nullptr) return;
  // Saved before the switch, as ToggleFullscreen and Resize restore from these.
  glfwGetWindowPos(window_, &windowedX_, &windowedY_);
  glfwGetWindowSize(window_, &windowedWidth_, &windowedHeight_);
  // Uses the monitor's current mode, so the screen's resolution is not changed.
  glfwSetWindowMonitor(window_, monitor, 0, 0, mode->width, mode->height, mode->refreshRate);
  fullscreen_ = true;
}

void PreviewWindow::SetTitle(const std::string& title) {
  glfwSetWindowTitle(window_, title.c_str());
}

void PreviewWindow::SetClipboard(const std::string& text) {
  glfwSetClipboardString(window_, text.c_str());
}

std::string PreviewWindow::Renderer() const {
  const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  // glGetString returns null when no context is current.
  return renderer != nullptr ? renderer : "an unnamed renderer";
}

}  // namespace kiv::preview
