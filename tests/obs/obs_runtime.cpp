/*
 * Starts libobs headless on an X display with its OpenGL module, registers two test sources, loads
 * one filter module, and captures what chosen sources draw during OBS's main render. The picture
 * source uploads a generated image to a texture on the graphics thread after each settings change.
 * The probe filter draws the filter it wraps, compares GL state before and after, and counts
 * differences, GL errors and, optionally, wall time. StartCapture sets the sources under mutex_;
 * OnRender then renders and reads each one back into frames_ every main render; WaitFrames polls
 * for them and StopCapture hands them over. Start must succeed before any other call.
 */
#include "obs/obs_runtime.h"

#include <X11/Xlib.h>
#include <graphics/vec4.h>
#include <obs-nix-platform.h>
#include <util/base.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "tools/ffglhost/gl_context.h"

namespace kiv::test::obs {
namespace {

std::mutex logMutex;
std::vector<std::string> logLines;

// Messages longer than the buffer are cut by vsnprintf. libobs levels grow less severe as they
// rise, so only errors and warnings reach stderr, but every line is kept for LogLines.
void OnLog(int level, const char* format, va_list arguments, void*) {
  char line[4096];
  std::vsnprintf(line, sizeof line, format, arguments);
  if (level <= LOG_WARNING) std::fprintf(stderr, "obs: %s\n", line);
  std::lock_guard<std::mutex> lock(logMutex);
  logLines.emplace_back(line);
}

// The test picture source: the picture drawn with OBS's default effect, straight alpha.
struct PictureSource {
  obs_source_t* source = nullptr;
  std::mutex mutex;
  render::Image picture;  // guarded by mutex
  bool changed = true;    // guarded by mutex
  gs_texture_t* texture = nullptr;
  std::uint32_t width = 0, height = 0;

  void Update(obs_data_t* settings) {
    std::lock_guard<std::mutex> lock(mutex);
    picture = TestPicture(static_cast<int>(obs_data_get_int(settings, "width")),
                          static_cast<int>(obs_data_get_int(settings, "height")));
    changed = true;
  }
  // Runs on the graphics thread while Update may run elsewhere, so the upload reads the picture
  // under the mutex and happens only once after each change.
  void Render() {
    {
      std::lock_guard<std::mutex> lock(mutex);
      if (changed) {
        gs_texture_destroy(texture);
        // A single mip level whose data is the whole RGBA buffer, four bytes per pixel, top row
        // first.
        const std::uint8_t* rows[1] = {picture.pixels.data()};
        width = static_cast<std::uint32_t>(picture.width);
        height = static_cast<std::uint32_t>(picture.height);
        texture = gs_texture_create(width, height, GS_RGBA_UNORM, 1, rows, 0);
        changed = false;
      }
    }
    // The default effect samples the texture unchanged; whoever calls Render decides the blending.
    gs_effect_t* effect = obs_get_base_effect(OBS_EFFECT_DEFAULT);
    gs_effect_set_texture(gs_effect_get_param_by_name(effect, "image"), texture);
    while (gs_effect_loop(effect, "Draw")) gs_draw_sprite(texture, 0, 0, 0);
  }
  std::uint32_t Width() {
    std::lock_guard<std::mutex> lock(mutex);
    return static_cast<std::uint32_t>(picture.width);
  }
  std::uint32_t Height() {
    std::lock_guard<std::mutex> lock(mutex);
    return static_cast<std::uint32_t>(picture.height);
  }
};

// Reads the GL state before and after the filter it wraps (its target) draws.
struct ProbeFilter {
  obs_source_t* source = nullptr;
  std::mutex mutex;
  ProbeRecord record;  // guarded by mutex

  void Render() {
    // The loader runs once per process; without it the probe passes drawing straight through and
    // records nothing.
    static const bool loaded = [] {
      std::string error;
      return host::LoadHostGl(&error);
    }();
    if (!loaded) {
      obs_source_skip_video_filter(source);
      return;
    }
    // Drains earlier errors so the error read after the draw belongs to the wrapped filter alone.
    while (glGetError() != GL_NO_ERROR) {
    }
    const bool timed = Obs().TimesProbes();
    // Finishing queued GL work before starting the clock keeps earlier frames out of the time; the
    // second finish makes the time include the wrapped filter's GPU work.
    if (timed) glFinish();
    const auto start = std::chrono::steady_clock::now();
    const GlState before = GlState::Read();
    obs_source_skip_video_filter(source);
    if (timed) glFinish();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    GlState after = GlState::Read();
    // OBS leaves bound the program of whichever of its effects drew last (the filter
    // draws its output through one), and keeps its own record of it.
    after.program = before.program;
    const GLenum error = glGetError();
    std::lock_guard<std::mutex> lock(mutex);
    // renders is read before it is incremented, so only the first call stores the frame time.
    if (record.renders++ == 0) record.firstFrameTime = obs_get_video_frame_time();
    // OBS binds its own program, vertex array and read framebuffer the first time it
    // draws anything: from the second frame on, the state must come back unchanged.
    if (record.renders > 1 && !(after == before)) {
      // Every differing render is counted, but only the first one's states are kept.
      if (record.stateChanges++ == 0) {
        record.before = before;
        record.after = after;
      }
    }
    if (error != GL_NO_ERROR) ++record.glErrors;
    if (timed) record.seconds.push_back(took.count());
  }
};

void RegisterTestSources() {
  obs_source_info picture = {};
  picture.id = "kiv_test_picture";
  picture.type = OBS_SOURCE_TYPE_INPUT;
  // With custom draw, OBS passes no effect and the source draws itself.
  picture.output_flags = OBS_SOURCE_VIDEO | OBS_SOURCE_CUSTOM_DRAW;
  picture.get_name = [](void*) -> const char* { return "Test picture"; };
  picture.create = [](obs_data_t* settings, obs_source_t* source) -> void* {
    auto* self = new PictureSource();
    self->source = source;
    self->Update(settings);
    return self;
  };
  // Texture destruction needs the graphics context, which destroy enters itself.
  picture.destroy = [](void* data) {
    auto* self = static_cast<PictureSource*>(data);
    obs_enter_graphics();
    gs_texture_destroy(self->texture);
    obs_leave_graphics();
    delete self;
  };
  picture.update = [](void* data, obs_data_t* settings) {
    static_cast<PictureSource*>(data)->Update(settings);
  };
  picture.get_width = [](void* data) { return static_cast<PictureSource*>(data)->Width(); };
  picture.get_height = [](void* data) { return static_cast<PictureSource*>(data)->Height(); };
  picture.video_render = [](void* data, gs_effect_t*) {
    static_cast<PictureSource*>(data)->Render();
  };
  obs_register_source(&picture);

  obs_source_info probe = {};
  probe.id = "kiv_test_state_probe";
  probe.type = OBS_SOURCE_TYPE_FILTER;
  probe.output_flags = OBS_SOURCE_VIDEO;
  probe.get_name = [](void*) -> const char* { return "GL state probe"; };
  probe.create = [](obs_data_t*, obs_source_t* source) -> void* {
    auto* self = new ProbeFilter();
    self->source = source;
    return self;
  };
  probe.destroy = [](void* data) { delete static_cast<ProbeFilter*>(data); };
  probe.video_render = [](void* data, gs_effect_t*) { static_cast<ProbeFilter*>(data)->Render(); };
  obs_register_source(&probe);
}

}  // namespace

// Integer division sets the regions. At 320 x 180 the block spans x 41..119 and y 31..89, columns
// from 257 have alpha 128, and columns 193..199 have alpha 0. Red at x = 160 is 255*160/320 = 127.
render::Image TestPicture(int width, int height) {
  render::Image image(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      std::uint8_t* p = &image.pixels[(static_cast<std::size_t>(y) * width + x) * 4];
      const bool block = x > width / 8 && x < width * 3 / 8 && y > height / 6 && y < height / 2;
      p[0] = block ? 250 : static_cast<std::uint8_t>(255 * x / width);
      p[1] = block ? 240 : static_cast<std::uint8_t>(255 * y / height);
      p[2] = block ? 40 : static_cast<std::uint8_t>(160 - 120 * x / width);
      // The right fifth half transparent, a narrow band fully so.
      p[3] = x > width * 4 / 5 ? 128 : (x > width * 3 / 5 && x < width * 5 / 8 ? 0 : 255);
    }
  }
  return image;
}

bool Runtime::Start(const std::string& modulePath, std::string* error, int width, int height,
                    int fps) {
  // The log handler is set first so that startup messages are collected too.
  base_set_log_handler(&OnLog, nullptr);
  display_ = XOpenDisplay(nullptr);
  if (display_ == nullptr) {
    *error = "no X display (run under Xvfb)";
    return false;
  }
  // The platform and display must be set before obs_startup.
  obs_set_nix_platform(OBS_NIX_PLATFORM_X11_EGL);
  obs_set_nix_platform_display(display_);
  if (!obs_startup("en-US", nullptr, nullptr)) {
    *error = "obs_startup failed";
    return false;
  }
  obs_video_info video = {};
  video.graphics_module = "libobs-opengl";
  video.fps_num = static_cast<std::uint32_t>(fps);
  video.fps_den = 1;
  video.base_width = video.output_width = static_cast<std::uint32_t>(width);
  video.base_height = video.output_height = static_cast<std::uint32_t>(height);
  // Base and output sizes match, so OBS does not scale the canvas.
  video.output_format = VIDEO_FORMAT_NV12;
  video.gpu_conversion = true;
  video.colorspace = VIDEO_CS_709;
  video.range = VIDEO_RANGE_FULL;
  video.scale_type = OBS_SCALE_BILINEAR;
  if (const int result = obs_reset_video(&video); result != OBS_VIDEO_SUCCESS) {
    *error = "obs_reset_video answered " + std::to_string(result);
    return false;
  }
  RegisterTestSources();
  obs_module_t* module = nullptr;
  // The module's own folder is passed as its data path.
  const std::string folder = std::filesystem::path(modulePath).parent_path().string();
  if (const int result = obs_open_module(&module, modulePath.c_str(), folder.c_str());
      result != MODULE_SUCCESS) {
    *error = "obs_open_module(" + modulePath + ") answered " + std::to_string(result);
    return false;
  }
  if (!obs_init_module(module)) {
    *error = "the module did not load";
    return false;
  }
  // Registered last, so OnRender only runs once the module has loaded.
  obs_add_main_render_callback(&Runtime::OnRender, this);
  return true;
}

void Runtime::Stop() {
  // The callback is removed first so that OnRender cannot touch target_ once it is destroyed.
  obs_remove_main_render_callback(&Runtime::OnRender, this);
  obs_enter_graphics();
  gs_texrender_destroy(target_);
  target_ = nullptr;
  obs_leave_graphics();
  obs_shutdown();
  if (display_ != nullptr) XCloseDisplay(static_cast<Display*>(display_));
  display_ = nullptr;
}

obs_source_t* Runtime::MakePicture(const char* name, int width, int height) {
  obs_data_t* settings = obs_data_create();
  obs_data_set_int(settings, "width", width);
  obs_data_set_int(settings, "height", height);
  obs_source_t* source = obs_source_create("kiv_test_picture", name, settings, nullptr);
  // The settings are released here right after the create call.
  obs_data_release(settings);
  return source;
}

obs_source_t* Runtime::MakeProbe(const char* name) {
  return obs_source_create("kiv_test_state_probe", name, nullptr, nullptr);
}

ProbeRecord Runtime::Probe(obs_source_t* probe) {
  // The data pointer is the ProbeFilter that probe.create returned, so `probe` must come from
  // MakeProbe. A copy is returned under its lock.
  auto* self = static_cast<ProbeFilter*>(obs_obj_get_data(probe));
  std::lock_guard<std::mutex> lock(self->mutex);
  return self->record;
}

namespace {

// Drawn into a target larger than the source, so a viewport the filter fails to put
// back shows.
constexpr std::uint32_t kMarginX = 16, kMarginY = 8;

// `source` at its own size in the top-left corner of a larger target, premultiplied as
// OBS's own texture renders leave it.
render::Image ReadBack(obs_source_t* source, gs_texrender_t* target) {
  // A 320 x 180 source gets a 336 x 188 target; only the source-sized corner is read.
  const std::uint32_t width = obs_source_get_width(source);
  const std::uint32_t height = obs_source_get_height(source);
  const std::uint32_t targetWidth = width + kMarginX, targetHeight = height + kMarginY;
  render::Image picture(static_cast<int>(width), static_cast<int>(height));
  gs_texrender_reset(target);
  // An empty source or a target that cannot begin leaves the picture unread.
  if (width == 0 || height == 0 || !gs_texrender_begin(target, targetWidth, targetHeight)) {
    return picture;
  }
  vec4 clear;
  vec4_zero(&clear);
  // Transparent black, so nothing that falls outside the source's draw can read back as colour.
  gs_clear(GS_CLEAR_COLOR, &clear, 0.0f, 0);
  gs_ortho(0.0f, static_cast<float>(targetWidth), 0.0f, static_cast<float>(targetHeight), -100.0f,
           100.0f);
  gs_blend_state_push();
  gs_enable_blending(true);
  // Over the zero clear, colour becomes source times alpha and alpha stays as given: a straight
  // pixel of red 250 and alpha 128 reads back as red about 125, alpha 128.
  gs_blend_function_separate(GS_BLEND_SRCALPHA, GS_BLEND_INVSRCALPHA, GS_BLEND_ONE,
                             GS_BLEND_INVSRCALPHA);
  obs_source_video_render(source);
  gs_blend_state_pop();
  gs_texrender_end(target);

  // Straight from GL with the test's own loader, in OBS's context.
  GLint previous = 0;
  // The read framebuffer binding is saved so OBS finds it unchanged afterwards.
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous);
  GLuint framebuffer = 0;
  glGenFramebuffers(1, &framebuffer);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
  glFramebufferTexture2D(
      GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
      *static_cast<GLuint*>(gs_texture_get_obj(gs_texrender_get_texture(target))), 0);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  // OBS keeps its textures top row first: the source's corner is at row 0.
  glReadPixels(0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height), GL_RGBA,
               GL_UNSIGNED_BYTE, picture.pixels.data());
  glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previous));
  glDeleteFramebuffers(1, &framebuffer);
  return picture;
}

}  // namespace

// Called by OBS once per main render on the graphics thread; it does nothing while no capture is
// set or GL could not be loaded.
void Runtime::OnRender(void* data, std::uint32_t, std::uint32_t) {
  static const bool loaded = [] {
    std::string error;
    return host::LoadHostGl(&error);
  }();
  auto* self = static_cast<Runtime*>(data);
  std::lock_guard<std::mutex> lock(self->mutex_);
  if (self->capturing_.empty() || !loaded) return;
  // The target is created lazily so that it comes into being on the graphics thread.
  if (self->target_ == nullptr) self->target_ = gs_texrender_create(GS_RGBA_UNORM, GS_ZS_NONE);
  RawFrame frame;
  // One frame per render, holding one picture per captured source in the order passed to
  // StartCapture.
  frame.timestamp = obs_get_video_frame_time();
  for (obs_source_t* source : self->capturing_) {
    frame.pictures.push_back(ReadBack(source, self->target_));
  }
  self->frames_.push_back(std::move(frame));
}

void Runtime::StartCapture(std::vector<obs_source_t*> sources) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Old frames are dropped so that WaitFrames counts only from this capture.
  frames_.clear();
  capturing_ = std::move(sources);
}

std::vector<RawFrame> Runtime::StopCapture() {
  std::lock_guard<std::mutex> lock(mutex_);
  capturing_.clear();
  // The frames are moved out, and capturing stops under the same lock that OnRender holds.
  return std::move(frames_);
}

// Polls every 100 ms for at most 600 tries, about 60 seconds, returning false if too few frames
// come.
bool Runtime::WaitFrames(std::size_t count) {
  // Software GL at ten frames a second: a minute is far more than any wait needs.
  for (int tries = 0; tries < 600; ++tries) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (frames_.size() >= count) return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

std::vector<std::string> Runtime::LogLines() {
  std::lock_guard<std::mutex> lock(logMutex);
  return logLines;
}

Runtime& Obs() {
  // A single runtime per process, built on first use.
  static Runtime runtime;
  return runtime;
}

}  // namespace kiv::test::obs
