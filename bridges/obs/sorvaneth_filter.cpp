#include "bridges/obs/sorvaneth_filter.h"

#include <graphics/vec4.h>

#include <string>

#include "bridges/obs/filter_properties.h"
#include "bridges/obs/plugin_frame_state.h"
#include "bridges/obs/plugin_share.h"
#include "tools/ffglhost/beat_clock.h"

namespace kiv::obs {
namespace {

// The tempo kiv-render sends by default, so a filter and a render agree frame by frame.
constexpr double kTempo = 120.0;

// Unsigned RGBA8: OBS's plain GS_RGBA is an sRGB format in GL, which the plug-in's
// sampling would decode.
constexpr gs_color_format kFormat = GS_RGBA_UNORM;

SorvanethFilter* Of(void* data) { return static_cast<SorvanethFilter*>(data); }

}  // namespace

SorvanethFilter::SorvanethFilter(obs_data_t* settings, obs_source_t* source) : source_(source) {
  Update(settings);
  // The plug-in builds its programs now, not in the first frame, where the wait would
  // drop frames from every output. The canvas size is a guess the first frame corrects.
  obs_video_info video{};
  if (obs_get_video_info(&video)) {
    obs_enter_graphics();
    StartInstance(video.base_width, video.base_height);
    obs_leave_graphics();
  }
}

bool SorvanethFilter::StartInstance(std::uint32_t width, std::uint32_t height) {
  if (failed_ || !Plugin().problem.empty()) return false;
  std::string error;
  instance_ = host::PluginInstance::Create(*Plugin().library, static_cast<int>(width),
                                           static_cast<int>(height), &error);
  if (!instance_) {
    blog(LOG_WARNING, "[Kiv Sorvaneth] '%s': %s; the filter passes the picture through",
         obs_source_get_name(source_), error.c_str());
    failed_ = true;
    return false;
  }
  std::lock_guard<std::mutex> lock(valuesMutex_);
  valuesChanged_ = true;
  return true;
}

SorvanethFilter::~SorvanethFilter() {
  obs_enter_graphics();
  ReleaseGl();
  obs_leave_graphics();
}

void SorvanethFilter::ReleaseGl() {
  instance_.reset();
  framebuffer_.Release();
  gs_texrender_destroy(input_);
  input_ = nullptr;
  gs_texture_destroy(output_);
  output_ = nullptr;
  width_ = height_ = 0;
}

void SorvanethFilter::Update(obs_data_t* settings) {
  const PluginShare& plugin = Plugin();
  if (!plugin.problem.empty()) return;
  std::vector<float> values = ValuesOf(plugin, settings);
  std::lock_guard<std::mutex> lock(valuesMutex_);
  values_ = std::move(values);
  valuesChanged_ = true;
}

void SorvanethFilter::SendValues() {
  std::lock_guard<std::mutex> lock(valuesMutex_);
  if (!valuesChanged_) return;
  const std::vector<ParameterSetting>& settings = Plugin().settings;
  for (std::size_t i = 0; i < values_.size(); ++i) {
    instance_->SetParameter(settings[i].index, values_[i]);
  }
  valuesChanged_ = false;
}

bool SorvanethFilter::Prepare(std::uint32_t width, std::uint32_t height) {
  if (failed_ || !Plugin().problem.empty()) return false;
  const int w = static_cast<int>(width), h = static_cast<int>(height);
  if (!instance_ && !StartInstance(width, height)) return false;
  if ((w != instance_->Width() || h != instance_->Height()) &&
      instance_->Resize(w, h) != ffgl::kSuccess) {
    blog(LOG_WARNING, "[Kiv Sorvaneth] '%s': the plug-in refused the size %dx%d",
         obs_source_get_name(source_), w, h);
    return false;
  }
  if (!input_) input_ = gs_texrender_create(kFormat, GS_ZS_NONE);
  if (width != width_ || height != height_ || !output_) {
    gs_texture_destroy(output_);
    output_ = gs_texture_create(width, height, kFormat, 1, nullptr, GS_RENDER_TARGET);
    if (!output_) return false;
    if (!framebuffer_) framebuffer_ = gl::MakeFramebuffer();
    PluginFrameState state(framebuffer_.Id(), w, h);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                           *static_cast<GLuint*>(gs_texture_get_obj(output_)), 0);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) return false;
    width_ = width;
    height_ = height;
  }
  return true;
}

bool SorvanethFilter::DrawTarget(obs_source_t* target) {
  gs_texrender_reset(input_);
  if (!gs_texrender_begin(input_, width_, height_)) return false;
  vec4 clear;
  vec4_zero(&clear);
  gs_clear(GS_CLEAR_COLOR, &clear, 0.0f, 0);
  // Bottom up, as FFGL textures are; OBS's own run top down.
  gs_ortho(0.0f, static_cast<float>(width_), static_cast<float>(height_), 0.0f, -100.0f, 100.0f);
  // OBS sources draw straight colour; blended over transparent black this way they
  // leave premultiplied colour, which is what the plug-in takes.
  gs_blend_state_push();
  gs_enable_blending(true);
  gs_blend_function_separate(GS_BLEND_SRCALPHA, GS_BLEND_INVSRCALPHA, GS_BLEND_ONE,
                             GS_BLEND_INVSRCALPHA);
  obs_source_video_render(target);
  gs_blend_state_pop();
  gs_texrender_end(input_);
  return true;
}

bool SorvanethFilter::RunPlugin(double seconds) {
  gs_texture_t* input = gs_texrender_get_texture(input_);
  if (input == nullptr) return false;
  instance_->SetTime(seconds);
  instance_->SetBeat(static_cast<float>(kTempo),
                     static_cast<float>(host::BarPhase(seconds, kTempo)));
  ffgl::TextureRecord texture{width_, height_, width_, height_,
                              *static_cast<GLuint*>(gs_texture_get_obj(input))};
  ffgl::TextureRecord* textures[1] = {&texture};
  ffgl::FrameRecord frame{1, textures, framebuffer_.Id()};
  PluginFrameState state(framebuffer_.Id(), static_cast<int>(width_), static_cast<int>(height_));
  return Plugin().library->Call(ffgl::kProcessOpenGL, &frame, instance_->Handle()) ==
         ffgl::kSuccess;
}

void SorvanethFilter::DrawOutput() {
  // The plug-in's colour is premultiplied; OBS blends a filter's straight colour with
  // its source alpha, so the colour is divided by alpha on the way out.
  gs_effect_t* effect = obs_get_base_effect(OBS_EFFECT_PREMULTIPLIED_ALPHA);
  gs_effect_set_texture(gs_effect_get_param_by_name(effect, "image"), output_);
  // Flipped back to OBS's top-down rows.
  while (gs_effect_loop(effect, "Draw")) gs_draw_sprite(output_, GS_FLIP_V, width_, height_);
}

void SorvanethFilter::Render() {
  obs_source_t* target = obs_filter_get_target(source_);
  obs_source_t* parent = obs_filter_get_parent(source_);
  const std::uint32_t width = target ? obs_source_get_base_width(target) : 0;
  const std::uint32_t height = target ? obs_source_get_base_height(target) : 0;
  if (!parent || width == 0 || height == 0 || !Prepare(width, height)) {
    obs_source_skip_video_filter(source_);
    return;
  }
  if (restart_.exchange(false)) clock_.Restart();
  const double seconds = clock_.Seconds(obs_get_video_frame_time());
  SendValues();
  if (!DrawTarget(target) || !RunPlugin(seconds)) {
    obs_source_skip_video_filter(source_);
    return;
  }
  DrawOutput();
}

void RegisterSorvanethFilter() {
  obs_source_info info = {};
  info.id = "kiv_sorvaneth_filter";
  info.type = OBS_SOURCE_TYPE_FILTER;
  // It draws with its own effect, not inside the default one.
  info.output_flags = OBS_SOURCE_VIDEO | OBS_SOURCE_CUSTOM_DRAW;
  info.get_name = [](void*) -> const char* { return "Kiv Sorvaneth"; };
  info.create = [](obs_data_t* settings, obs_source_t* source) -> void* {
    return new SorvanethFilter(settings, source);
  };
  info.destroy = [](void* data) { delete Of(data); };
  info.update = [](void* data, obs_data_t* settings) { Of(data)->Update(settings); };
  info.get_defaults = [](obs_data_t* settings) { SetDefaults(Plugin(), settings); };
  info.get_properties = [](void*) { return MakeProperties(Plugin()); };
  info.show = [](void* data) { Of(data)->Show(); };
  info.video_render = [](void* data, gs_effect_t*) { Of(data)->Render(); };
  obs_register_source(&info);
}

}  // namespace kiv::obs
