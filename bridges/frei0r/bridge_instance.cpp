/*
 * Runs an FFGL plug-in on a render thread of its own for frei0r's per-frame calls, which may come
 * from any host thread. Update turns the straight, top-down frame into pixels_, sets phase_ to
 * kFrame under mutex_ and waits. RenderLoop's thread then uploads pixels_, draws, reads the result
 * back into the same buffer and sets phase_ back to kIdle, after which Update converts the buffer
 * back into the output. Parameter values travel separately under valuesMutex_: each frame begins
 * from a copy, and only changed values reach the plug-in. Any set-up failure turns later frames
 * into plain copies.
 */
#include "bridges/frei0r/bridge_instance.h"

extern "C" {
#include <frei0r.h>
}

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bridges/frei0r/plugin_host.h"
#include "tools/ffglhost/beat_clock.h"
#include "tools/ffglhost/gl_context.h"
#include "tools/ffglhost/gl_resources.h"
#include "tools/ffglhost/pixel_reader.h"
#include "tools/ffglhost/plugin_instance.h"
#include "tools/render/alpha.h"

namespace kiv::frei0r {
namespace {

// kiv-render's tempo; frei0r hosts send none.
constexpr double kBpm = 120.0;

// Straight RGBA, top row first, to the plug-in's premultiplied, bottom row first.
void ToPlugin(const std::uint8_t* straight, int width, int height, std::uint8_t* premultiplied) {
  // Row y of the input lands on row height-1-y; with a height of 1080, row 0 goes to row 1079.
  const std::size_t row = static_cast<std::size_t>(width) * 4;
  for (int y = 0; y < height; ++y) {
    std::memcpy(premultiplied + row * (height - 1 - y), straight + row * y, row);
  }
  render::Premultiply(premultiplied, static_cast<std::size_t>(width) * height);
}

// The reverse of ToPlugin: rows flip back first, and then alpha is divided out.
void FromPlugin(const std::uint8_t* premultiplied, int width, int height, std::uint8_t* straight) {
  const std::size_t row = static_cast<std::size_t>(width) * 4;
  for (int y = 0; y < height; ++y) {
    std::memcpy(straight + row * y, premultiplied + row * (height - 1 - y), row);
  }
  render::Unpremultiply(straight, static_cast<std::size_t>(width) * height);
}

}  // namespace

// Members are destroyed in reverse of declaration, so context goes last; TearDown still resets
// each one explicitly after making the context current.
struct BridgeInstance::Gl {
  // Declared in the order made; released in reverse while the context is current.
  std::unique_ptr<host::GlContext> context;
  std::unique_ptr<host::PluginInstance> instance;
  std::unique_ptr<host::InputTexture> input;
  std::unique_ptr<host::HostFramebuffer> target;
  std::unique_ptr<host::PixelReader> reader;
  // Compared with each frame's values so that SetParameter is called only for changed ones.
  std::vector<float> sent;  // what the plug-in instance holds
  // Asked before each frame whether the plug-in instance must be replaced by a fresh one.
  HistoryRule history;
};

// values_ and texts_ get one slot per parameter, holding its default, and the index checks
// elsewhere rely on that. With no library or a zero size, usable_ is false and Update only copies.
BridgeInstance::BridgeInstance(PluginHost& host, unsigned width, unsigned height)
    : host_(host),
      width_(static_cast<int>(width)),
      height_(static_cast<int>(height)),
      parameters_(host.Parameters()) {
  for (const BridgeParameter& parameter : parameters_) {
    values_.push_back(parameter.info.defaultValue);
    texts_.push_back(TextFromValue(parameter, parameter.info.defaultValue));
  }
  usable_ = host_.Library() != nullptr && width_ > 0 && height_ > 0;
}

BridgeInstance::~BridgeInstance() { Stop(); }

void BridgeInstance::SetDouble(int index, double value) {
  if (index < 0 || index >= static_cast<int>(parameters_.size())) return;
  const BridgeParameter& parameter = parameters_[static_cast<std::size_t>(index)];
  if (parameter.type != F0R_PARAM_DOUBLE) return;
  // An empty result leaves the stored value as it was.
  if (const auto plugin = ValueFromDouble(parameter, value)) {
    std::lock_guard<std::mutex> lock(valuesMutex_);
    values_[static_cast<std::size_t>(index)] = *plugin;
  }
}

void BridgeInstance::SetText(int index, const char* text) {
  if (index < 0 || index >= static_cast<int>(parameters_.size())) return;
  const BridgeParameter& parameter = parameters_[static_cast<std::size_t>(index)];
  if (parameter.type != F0R_PARAM_STRING) return;
  const auto plugin = ValueFromText(parameter, text);
  // GetText takes valuesMutex_ itself, which is why the message is printed before this function
  // locks it.
  if (!plugin) {
    std::fprintf(stderr, "kiv_sorvaneth: '%s' is no option of %s; it stays %s\n",
                 text != nullptr ? text : "(null)", parameter.name.c_str(), GetText(index));
    return;
  }
  std::lock_guard<std::mutex> lock(valuesMutex_);
  values_[static_cast<std::size_t>(index)] = *plugin;
}

double BridgeInstance::GetDouble(int index) const {
  if (index < 0 || index >= static_cast<int>(parameters_.size())) return 0.0;
  std::lock_guard<std::mutex> lock(valuesMutex_);
  return DoubleFromValue(parameters_[static_cast<std::size_t>(index)],
                         values_[static_cast<std::size_t>(index)]);
}

const char* BridgeInstance::GetText(int index) {
  if (index < 0 || index >= static_cast<int>(parameters_.size())) return "";
  std::lock_guard<std::mutex> lock(valuesMutex_);
  const auto i = static_cast<std::size_t>(index);
  // The string is rebuilt from the current value on each call, overwriting the one handed out
  // before.
  texts_[i] = TextFromValue(parameters_[i], values_[i]);
  return texts_[i].c_str();
}

void BridgeInstance::Update(double seconds, const std::uint32_t* input, std::uint32_t* output) {
  // 4 bytes a pixel; 1920x1080 gives 8,294,400.
  const std::size_t bytes = static_cast<std::size_t>(width_) * height_ * 4;
  if (input == nullptr || output == nullptr) return;
  // pixels_ and phase_ hold one frame at a time, and mutex_ is released during the wait below, so
  // callMutex_ keeps a second caller out for the whole frame.
  std::lock_guard<std::mutex> call(callMutex_);
  std::unique_lock<std::mutex> lock(mutex_);
  // The thread starts once, at the first frame, and never after Stop.
  if (usable_ && !stopped_ && !started_) {
    started_ = true;
    pixels_.resize(bytes);
    thread_ = std::thread(&BridgeInstance::RenderLoop, this);
  }
  // In-place frames (input == output) need no copy.
  if (!usable_ || stopped_) {
    lock.unlock();
    if (input != output) std::memcpy(output, input, bytes);
    return;
  }
  // The counter advances only on frames without a time, so the third such frame gets 2 /
  // kCountedFrameRate.
  if (IsLostTime(seconds)) {
    // Static, so the warning is printed once per process, whatever the number of instances.
    static std::once_flag warned;
    std::call_once(warned, [] {
      std::fprintf(stderr,
                   "kiv_sorvaneth: the host sent no frame time (ffmpeg 5.1 loses it for widths "
                   "that are no multiple of 64 pixels); counting frames at %g fps instead\n",
                   kCountedFrameRate);
    });
    seconds = static_cast<double>(countedFrames_++) / kCountedFrameRate;
  }
  // The render thread is waiting for the next phase at this point, so pixels_ can be written.
  ToPlugin(reinterpret_cast<const std::uint8_t*>(input), width_, height_, pixels_.data());
  frameSeconds_ = seconds;
  phase_ = Phase::kFrame;
  wake_.notify_all();
  // The wait releases mutex_ until the render thread moves phase_ off kFrame.
  wake_.wait(lock, [this] { return phase_ != Phase::kFrame; });
  if (frameOk_) {
    FromPlugin(pixels_.data(), width_, height_, reinterpret_cast<std::uint8_t*>(output));
  } else if (input != output) {
    std::memcpy(output, input, bytes);
  }
}

// stopped_ is set even when no thread runs, so no later Update starts one; a second call finds the
// thread not joinable and returns.
void BridgeInstance::Stop() {
  std::unique_lock<std::mutex> lock(mutex_);
  stopped_ = true;
  if (!thread_.joinable()) return;
  phase_ = Phase::kStopping;
  wake_.notify_all();
  lock.unlock();
  // Joined after unlocking, because the render thread must take mutex_ to see kStopping and leave
  // its loop.
  thread_.join();
}

// SetUp runs on this thread, so the context is current where every draw and the teardown happen.
void BridgeInstance::RenderLoop() {
  Gl gl;
  bool ready = SetUp(gl);
  // A name to find it by, given after the set-up: the GL driver's threads, started in it,
  // would take it on too.
  pthread_setname_np(pthread_self(), kRenderThreadName);
  std::unique_lock<std::mutex> lock(mutex_);
  // A frame already waiting still gets an answer: frameOk_ comes out false and Update copies the
  // input.
  if (!ready) usable_ = false;
  for (;;) {
    wake_.wait(lock, [this] { return phase_ != Phase::kIdle; });
    if (phase_ == Phase::kStopping) break;
    // Runs with mutex_ held; Update is blocked in its wait meanwhile, and Stop waits for the frame
    // to end.
    frameOk_ = ready && DrawFrame(gl);
    phase_ = Phase::kIdle;
    wake_.notify_all();
  }
  lock.unlock();
  TearDown(gl);
}

// Each failure prints why and returns false; whatever was made by then is released in TearDown.
bool BridgeInstance::SetUp(Gl& gl) {
  std::string error;
  gl.context = host::GlContext::CreateHeadless(&error);
  if (!gl.context) {
    std::fprintf(stderr,
                 "kiv_sorvaneth: no OpenGL 4.1 context (%s); frames pass through unchanged\n",
                 error.c_str());
    return false;
  }
  GLint largest = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
  // Frames larger than the largest texture side are refused before any plug-in instance exists.
  if (width_ > largest || height_ > largest) {
    std::fprintf(stderr,
                 "kiv_sorvaneth: %dx%d frames are larger than this OpenGL allows (%d pixels a "
                 "side); frames pass through unchanged\n",
                 width_, height_, largest);
    return false;
  }
  {
    // The host's FFGL lock is held around every creation, use and destruction of a plug-in
    // instance in this file.
    auto ffgl = host_.FfglLock();
    gl.instance = host::PluginInstance::Create(*host_.Library(), width_, height_, &error);
  }
  if (!gl.instance) {
    std::fprintf(stderr, "kiv_sorvaneth: %s; frames pass through unchanged\n", error.c_str());
    return false;
  }
  gl.input = std::make_unique<host::InputTexture>(width_, height_);
  gl.target = std::make_unique<host::HostFramebuffer>(width_, height_);
  if (!gl.target->Complete()) {
    std::fprintf(stderr,
                 "kiv_sorvaneth: no %dx%d framebuffer for the plug-in; frames pass through "
                 "unchanged\n",
                 width_, height_);
    return false;
  }
  gl.reader = std::make_unique<host::PixelReader>(width_, height_, 1);
  bool outOfMemory = false;
  // Drains every pending GL error; only out-of-memory counts as failure, and the rest are
  // discarded.
  for (GLenum code = glGetError(); code != GL_NO_ERROR; code = glGetError())
    outOfMemory = outOfMemory || code == GL_OUT_OF_MEMORY;
  if (outOfMemory) {
    std::fprintf(stderr,
                 "kiv_sorvaneth: OpenGL has no memory for %dx%d frames; frames pass through "
                 "unchanged\n",
                 width_, height_);
    return false;
  }
  // With sent at the defaults, the first frame sends only the values the host has changed.
  for (const BridgeParameter& parameter : parameters_)
    gl.sent.push_back(parameter.info.defaultValue);
  return true;
}

bool BridgeInstance::DrawFrame(Gl& gl) {
  // Copied under the lock, so host setters never wait for a draw.
  std::vector<float> values;
  {
    std::lock_guard<std::mutex> lock(valuesMutex_);
    values = values_;
  }
  const double seconds = frameSeconds_;
  gl.input->Upload(pixels_.data());
  {
    auto ffgl = host_.FfglLock();
    if (gl.history.NeedsRestart(seconds)) {
      // The new instance is made before the old one goes, so the programs the plug-in
      // shares between instances of a context stay built.
      std::string error;
      auto fresh = host::PluginInstance::Create(*host_.Library(), width_, height_, &error);
      if (!fresh) {
        std::fprintf(stderr, "kiv_sorvaneth: %s\n", error.c_str());
        return false;
      }
      // The old instance is destroyed by this assignment, after the fresh one exists.
      gl.instance = std::move(fresh);
      // Resetting sent to the defaults makes the loop below resend every changed value to the new
      // instance.
      for (std::size_t i = 0; i < parameters_.size(); ++i)
        gl.sent[i] = parameters_[i].info.defaultValue;
      gl.history.Reset();
    }
    for (std::size_t i = 0; i < parameters_.size(); ++i) {
      if (values[i] == gl.sent[i]) continue;
      gl.instance->SetParameter(parameters_[i].info.index, values[i]);
      gl.sent[i] = values[i];
    }
    gl.instance->SetTime(seconds);
    gl.instance->SetBeat(static_cast<float>(kBpm),
                         static_cast<float>(host::BarPhase(seconds, kBpm)));
    // A failed frame returns before history.Drawn, so it is not recorded.
    if (gl.instance->ProcessFrame(gl.input.get(), *gl.target) != ffgl::kSuccess) return false;
  }
  gl.history.Drawn(seconds);
  // The result overwrites pixels_, which still held the uploaded input.
  gl.reader->Start(*gl.target);
  return gl.reader->Finish(pixels_.data());
}

void BridgeInstance::TearDown(Gl& gl) {
  // Without a context nothing else was made.
  if (!gl.context) return;
  gl.context->MakeCurrent();
  gl.reader.reset();
  gl.target.reset();
  gl.input.reset();
  if (gl.instance) {
    auto ffgl = host_.FfglLock();
    gl.instance.reset();
  }
  gl.context.reset();
}

}  // namespace kiv::frei0r
