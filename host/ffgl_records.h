#pragma once
// The FFGL 2.1 binary interface as this plug-in speaks it: function codes, result
// words and the records a host passes. Layouts follow the standard's natural
// alignment on 64-bit targets (a pointer after one 32-bit field is padded to 8).
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace ffgl {

// Every call returns one 64-bit word: a pointer, or a 32-bit code widened.
using Result = std::uint64_t;
inline constexpr Result kSuccess = 0;
inline constexpr Result kFailure = 0xFFFFFFFFu;
inline constexpr Result kSupported = 1;
inline constexpr Result kUnsupported = 0;

inline Result FromPointer(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }
inline Result FromFloat(float f) {
  std::uint32_t bits = 0;
  static_assert(sizeof bits == sizeof f);
  std::memcpy(&bits, &f, sizeof bits);
  return bits;
}
inline float ToFloat(std::uint64_t word) {
  const auto low = static_cast<std::uint32_t>(word);
  float f = 0.0f;
  std::memcpy(&f, &low, sizeof f);
  return f;
}
template <typename T>
T* ToPointer(std::uint64_t word) {
  return reinterpret_cast<T*>(static_cast<std::uintptr_t>(word));
}

enum Code : std::uint32_t {
  kGetInfo = 0,
  kDeinitialise = 2,
  kGetNumParameters = 4,
  kGetParameterName = 5,
  kGetParameterDefault = 6,
  kGetParameterDisplay = 7,
  kSetParameter = 8,
  kGetParameter = 9,
  kGetPluginCaps = 10,
  kGetExtendedInfo = 13,
  kGetParameterType = 15,
  kGetInputStatus = 16,
  kProcessOpenGL = 17,
  kInstantiateGL = 18,
  kDeinstantiateGL = 19,
  kSetTime = 20,
  kConnect = 21,
  kDisconnect = 22,
  kResize = 23,
  kGetNumParameterElements = 31,
  kGetParameterUsage = 32,
  kGetPluginShortName = 33,
  kInitialise = 34,
  kGetParameterElementName = 35,
  kGetParameterElementValue = 36,
  kSetParameterElementValue = 37,
  kSetBeatInfo = 38,
  kSetHostInfo = 39,
  kSetSampleRate = 40,
  kGetRange = 41,
  kGetThumbnail = 42,
  kGetNumFileParameterExtensions = 43,
  kGetFileParameterExtension = 44,
  kGetParameterVisibility = 45,
  kGetParameterEvents = 46,
  kGetNumElementSeparators = 47,
  kGetSeparatorElementIndex = 48,
  kEnablePluginCap = 49,
  kGetParameterGroup = 50,
  kGetParameterDisplayName = 51,
};

// Capability numbers asked with code 10.
enum Capability : std::uint32_t {
  kCapSetTime = 5,
  kCapMinInputFrames = 10,
  kCapMaxInputFrames = 11,
  kCapTopLeftTextureOrientation = 16,
};

// Parameter types.
inline constexpr std::uint32_t kTypeStandard = 10;
inline constexpr std::uint32_t kTypeOption = 11;
inline constexpr std::uint32_t kTypeFile = 14;
inline constexpr std::uint32_t kTypeText = 100;

// Parameter event flags (code 46).
inline constexpr std::uint64_t kEventVisibility = 1u << 0;
inline constexpr std::uint64_t kEventDisplayName = 1u << 1;
inline constexpr std::uint64_t kEventValue = 1u << 2;

struct PluginInfo {
  std::uint32_t apiMajorVersion;
  std::uint32_t apiMinorVersion;
  char uniqueId[4];
  char name[16];
  std::uint32_t type;  // 0: effect
};

struct PluginExtendedInfo {
  std::uint32_t majorVersion;
  std::uint32_t minorVersion;
  const char* description;
  const char* about;
  std::uint32_t extraDataSize;
  void* extraData;
};

struct Viewport {
  std::uint32_t x, y, width, height;
};

struct TextureRecord {
  std::uint32_t width, height;                  // the picture
  std::uint32_t hardwareWidth, hardwareHeight;  // the allocation it sits in, lower left
  std::uint32_t handle;                         // GL texture name
};

struct FrameRecord {
  std::uint32_t inputTextureCount;
  TextureRecord** inputTextures;
  std::uint32_t hostFramebuffer;
};

struct SetValueRecord {
  std::uint32_t index;
  std::uint64_t value;  // a float in the low half, or a pointer to text
};

struct ElementQuery {
  std::uint32_t parameterIndex;
  std::uint32_t elementIndex;
};

struct ElementValue {
  std::uint32_t parameterIndex;
  std::uint32_t elementIndex;
  float value;
};

struct RangeRecord {
  std::uint32_t index;
  float minimum;
  float maximum;
};

struct BeatRecord {
  float bpm;
  float barPhase;
};

struct HostIdentityRecord {
  const char* name;
  const char* version;
};

struct ThumbnailRecord {
  std::uint32_t width;
  std::uint32_t height;
  void* pixels;
};

struct ParameterEvent {
  std::uint32_t parameterIndex;
  std::uint64_t eventFlags;
};

struct EventList {
  std::uint32_t count;  // in: capacity, out: number written
  ParameterEvent* events;
};

struct TextRequest {
  std::uint32_t parameterIndex;
  char* buffer;
  std::uint32_t size;
};

static_assert(sizeof(PluginInfo) == 32);
static_assert(offsetof(PluginExtendedInfo, description) == 8);
static_assert(offsetof(PluginExtendedInfo, extraData) == 32);
static_assert(offsetof(FrameRecord, inputTextures) == 8 && sizeof(FrameRecord) == 24);
static_assert(offsetof(SetValueRecord, value) == 8);
static_assert(offsetof(EventList, events) == 8);
static_assert(offsetof(ParameterEvent, eventFlags) == 8);
static_assert(offsetof(TextRequest, buffer) == 8 && offsetof(TextRequest, size) == 16);
static_assert(offsetof(ThumbnailRecord, pixels) == 8);

// The frame's input picture when it has one that can be read: a texture record with a
// picture and an allocation of at least one texel each way. A size of 0 would make the
// picture's share of its texture (Width / HardwareWidth, ...) infinite or zero, and every
// coordinate derived from it NaN. nullptr otherwise.
inline const TextureRecord* UsableInput(const FrameRecord& frame) {
  if (frame.inputTextureCount == 0 || frame.inputTextures == nullptr) return nullptr;
  const TextureRecord* input = frame.inputTextures[0];
  if (input == nullptr || input->width == 0 || input->height == 0 || input->hardwareWidth == 0 ||
      input->hardwareHeight == 0) {
    return nullptr;
  }
  return input;
}

using PlugMainFunction = Result (*)(std::uint32_t code, std::uint64_t input, void* instance);
using LogFunction = void (*)(const char* text);
using SetLogCallbackFunction = void (*)(LogFunction);

}  // namespace ffgl
