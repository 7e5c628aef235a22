#pragma once
// The preview's window: GLFW with an OpenGL 4.1 core context, Dear ImGui on
// top, and the few window events the preview reacts to (keys, dropped files).
#include <memory>
#include <string>
#include <vector>

#include "tools/preview/render_context.h"
#include "tools/render/image.h"

struct GLFWwindow;

namespace kiv::preview {

enum class Key { kPlayPause, kStepBack, kStepForward, kFullscreen, kTogglePanel, kRecord, kQuit };

class PreviewWindow {
 public:
  // Opens the window, at most as large as the monitor's work area, makes its
  // context current, loads the host's GL entry points and starts Dear ImGui
  // with its GLFW and OpenGL 3 back ends, in DejaVu Sans at the monitor's
  // content scale when the system has the font. Null with `error` when there
  // is no display or no 4.1 core context.
  static std::unique_ptr<PreviewWindow> Open(int width, int height, const std::string& title,
                                             std::string* error);
  ~PreviewWindow();
  PreviewWindow(const PreviewWindow&) = delete;
  PreviewWindow& operator=(const PreviewWindow&) = delete;

  // A context for the render thread, on a hidden window of its own, sharing
  // textures and sync objects with this one's. Release it before the window.
  std::unique_ptr<RenderContext> CreateRenderContext(std::string* error);

  bool ShouldClose() const;
  void RequestClose();
  // Off the screen at once; the context stays for the teardown behind it.
  void Hide();
  // Handles pending events; with `waitSeconds` > 0 first waits that long at
  // most for one (the preview sleeps while nothing moves).
  void PollEvents(double waitSeconds);
  // Events since the last call. Keys typed into a text field are the field's.
  std::vector<Key> TakeKeys();
  std::vector<std::string> TakeDroppedPaths();

  void BeginFrame();  // a new Dear ImGui frame
  void EndFrame();    // draws the panel over what is in the window
  void Swap();
  // The back buffer as drawn so far: top row first, opaque.
  render::Image ReadPixels() const;

  int FramebufferWidth() const;
  int FramebufferHeight() const;
  int Width() const;  // in screen coordinates, as Dear ImGui lays out
  int Height() const;
  // Asks for width x height in screen coordinates, kept within the work area
  // (moved into it if need be); in fullscreen, the size to come back to.
  void Resize(int width, int height);
  void ToggleFullscreen();
  bool Fullscreen() const { return fullscreen_; }
  // The monitor's content scale (1 on an ordinary screen, 2 on most HiDPI
  // ones): the panel's sizes are multiplied by it.
  float ContentScale() const { return contentScale_; }
  void SetTitle(const std::string& title);
  void SetClipboard(const std::string& text);
  // GL_RENDERER of the context: "llvmpipe (LLVM 15.0.6, 256 bits)".
  std::string Renderer() const;

 private:
  PreviewWindow() = default;
  static void OnKey(GLFWwindow* window, int key, int scancode, int action, int mods);
  static void OnDrop(GLFWwindow* window, int count, const char** paths);

  GLFWwindow* window_ = nullptr;
  bool imguiStarted_ = false;
  bool fullscreen_ = false;
  float contentScale_ = 1.0f;
  int windowedX_ = 0, windowedY_ = 0, windowedWidth_ = 0, windowedHeight_ = 0;
  std::vector<Key> keys_;
  std::vector<std::string> dropped_;
};

}  // namespace kiv::preview
