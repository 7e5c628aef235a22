// libFuzzer target of the plug-in's entry point. Each input is a sequence of plugMain
// calls a host could make without a GL context: every code but 17, 18 and 19 (and codes
// the plug-in does not know), with fuzzed indices and records, without an instance or
// with one of two instances made by the factory (the same objects code 18 makes, before
// their GL set-up). Records are laid out as a host lays them out, each in an allocation
// of its own size, and every pointer inside them points at memory the host owns: a
// crash, a sanitizer report or a broken answer is the plug-in's fault.
//
// Answers are checked as well: display texts end inside their 16-byte buffer, text
// requests write nothing past their size, event lists nothing past their capacity, a
// range comes back with its minimum not above its maximum, and the parameter count never
// changes.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "host/ffgl_records.h"
#include "host/plugin_factory.h"

extern "C" std::uint64_t plugMain(std::uint32_t functionCode, std::uint64_t inputValue,
                                  void* instanceHandle);
extern "C" void SetLogCallback(ffgl::LogFunction logFunction);

namespace {

using ffgl::Result;

// What a code takes as its input value.
enum class Input {
  kNothing,
  kNumber,
  kSetValue,
  kSeconds,
  kViewport,
  kElementQuery,
  kElementValue,
  kBeat,
  kHostIdentity,
  kRange,
  kThumbnail,
  kEvents,
  kTextRequest,
  kVersion,
};

struct Code {
  std::uint32_t code;
  Input input;
};

// Every code the plug-in answers without GL. 17 (frame), 18 (instantiate) and 19
// (de-instantiate) need a context and are left out.
constexpr Code kCodes[] = {
    {0, Input::kNothing},       {2, Input::kNothing},       {4, Input::kNothing},
    {5, Input::kNumber},        {6, Input::kNumber},        {7, Input::kNumber},
    {8, Input::kSetValue},      {9, Input::kNumber},        {10, Input::kNumber},
    {13, Input::kNothing},      {15, Input::kNumber},       {16, Input::kNumber},
    {20, Input::kSeconds},      {21, Input::kNothing},      {22, Input::kNothing},
    {23, Input::kViewport},     {31, Input::kNumber},       {32, Input::kNumber},
    {33, Input::kNothing},      {34, Input::kVersion},      {35, Input::kElementQuery},
    {36, Input::kElementQuery}, {37, Input::kElementValue}, {38, Input::kBeat},
    {39, Input::kHostIdentity}, {40, Input::kNumber},       {41, Input::kRange},
    {42, Input::kThumbnail},    {43, Input::kNumber},       {44, Input::kElementQuery},
    {45, Input::kNumber},       {46, Input::kEvents},       {47, Input::kNumber},
    {48, Input::kElementQuery}, {49, Input::kNumber},       {50, Input::kTextRequest},
    {51, Input::kTextRequest},
};

bool NeedsGl(std::uint32_t code) { return code == 17 || code == 18 || code == 19; }

bool Listed(std::uint32_t code) {
  for (const Code& c : kCodes) {
    if (c.code == code) return true;
  }
  return false;
}

[[noreturn]] void Broken(const char* what, std::uint32_t code) {
  std::fprintf(stderr, "plugMain code %u: %s\n", code, what);
  std::abort();
}

void IgnoreLog(const char*) {}

// Indices are mostly small, so they land in and just past the parameter table.
std::uint32_t Index(FuzzedDataProvider& data) {
  return data.ConsumeBool() ? data.ConsumeIntegralInRange<std::uint32_t>(0, 40)
                            : data.ConsumeIntegral<std::uint32_t>();
}

float Number(FuzzedDataProvider& data) {
  switch (data.ConsumeIntegralInRange(0, 3)) {
    case 0:
      return data.ConsumeFloatingPointInRange(-2.0f, 12.0f);
    case 1:
      return static_cast<float>(data.ConsumeIntegralInRange(-2, 12));
    default: {
      const auto bits = data.ConsumeIntegral<std::uint32_t>();  // NaN, Inf, denormals too
      float value;
      std::memcpy(&value, &bits, sizeof value);
      return value;
    }
  }
}

// One record in an allocation of exactly its size, so a read past it is caught.
template <typename Record>
std::unique_ptr<Record> Make(const Record& record) {
  return std::make_unique<Record>(record);
}

// One call: its code, its input and its instance, and the memory the host owns for it.
class Call {
 public:
  Call(FuzzedDataProvider& data, void* const instances[2]) {
    if (data.ConsumeIntegralInRange(0, 15) == 0) {
      // A code the plug-in does not handle: it must not read the input.
      code_ = data.ConsumeIntegral<std::uint32_t>();
      if (NeedsGl(code_) || Listed(code_)) code_ += 52;  // past the last code there is
      input_ = data.ConsumeIntegral<std::uint64_t>();
    } else {
      const Code& c = kCodes[data.ConsumeIntegralInRange<std::size_t>(0, std::size(kCodes) - 1)];
      code_ = c.code;
      kind_ = c.input;
    }
    const int which = data.ConsumeIntegralInRange(0, 2);
    instance_ = which == 0 ? nullptr : instances[which - 1];
    // A host may pass a null record to any code that takes one.
    const bool null = kind_ != Input::kNothing && kind_ != Input::kNumber &&
                      data.ConsumeIntegralInRange(0, 9) == 0;
    if (!null) Fill(data);
  }

  Result Run() const { return plugMain(code_, input_, instance_); }

  // What the answer and the records must look like afterwards.
  void Check(Result result, std::uint32_t& parameterCount) const {
    switch (code_) {
      case ffgl::kGetNumParameters:
        if (result == ffgl::kFailure) break;
        if (parameterCount == 0) parameterCount = static_cast<std::uint32_t>(result);
        if (result != parameterCount) Broken("the parameter count changed", code_);
        break;
      case ffgl::kGetParameterDisplay:
        if (result == ffgl::kFailure) break;
        if (memchr(ffgl::ToPointer<const char>(result), '\0', 16) == nullptr) {
          Broken("display text without a terminator in its 16 bytes", code_);
        }
        break;
      case ffgl::kGetParameterName:
      case ffgl::kGetParameterElementName:
        // Readable up to a terminator (the sanitizer watches the read), and short.
        if (result != 0 && std::strlen(ffgl::ToPointer<const char>(result)) > 256) {
          Broken("a name or label longer than any the plug-in has", code_);
        }
        break;
      case ffgl::kGetParameter:
        if (result >> 32 != 0) Broken("a float answer uses the high half", code_);
        break;
      case ffgl::kGetRange:
        if (result == ffgl::kSuccess && range_ && !(range_->minimum <= range_->maximum)) {
          Broken("range minimum above maximum", code_);
        }
        break;
      case ffgl::kGetParameterEvents:
        if (result == ffgl::kSuccess && events_ && events_->events != nullptr &&
            events_->count > eventCapacity_) {
          Broken("more events than the list holds", code_);
        }
        break;
      case ffgl::kGetParameterGroup:
      case ffgl::kGetParameterDisplayName:
        for (std::size_t i = textSize_; i < textBuffer_.size(); ++i) {
          if (textBuffer_[i] != kCanary) Broken("text written past the request's size", code_);
        }
        break;
      default:
        break;
    }
  }

 private:
  static constexpr char kCanary = '\x5a';

  void Fill(FuzzedDataProvider& data) {
    switch (kind_) {
      case Input::kNothing:
        break;
      case Input::kNumber:
        input_ = Index(data);
        break;
      case Input::kSetValue: {
        ffgl::SetValueRecord record{};
        record.index = Index(data);
        const float value = Number(data);
        record.value =
            ffgl::FromFloat(value) |
            (data.ConsumeBool() ? 0 : std::uint64_t{data.ConsumeIntegral<std::uint32_t>()} << 32);
        setValue_ = Make(record);
        input_ = ffgl::FromPointer(setValue_.get());
        break;
      }
      case Input::kSeconds: {
        seconds_ = std::make_unique<double>(data.ConsumeBool()
                                                ? data.ConsumeFloatingPoint<double>()
                                                : data.ConsumeFloatingPointInRange(-10.0, 9000.0));
        input_ = ffgl::FromPointer(seconds_.get());
        break;
      }
      case Input::kViewport: {
        viewport_ = Make(ffgl::Viewport{
            data.ConsumeIntegral<std::uint32_t>(), data.ConsumeIntegral<std::uint32_t>(),
            data.ConsumeIntegral<std::uint32_t>(), data.ConsumeIntegral<std::uint32_t>()});
        input_ = ffgl::FromPointer(viewport_.get());
        break;
      }
      case Input::kElementQuery: {
        query_ = Make(ffgl::ElementQuery{Index(data), Index(data)});
        input_ = ffgl::FromPointer(query_.get());
        break;
      }
      case Input::kElementValue: {
        elementValue_ = Make(ffgl::ElementValue{Index(data), Index(data), Number(data)});
        input_ = ffgl::FromPointer(elementValue_.get());
        break;
      }
      case Input::kBeat: {
        beat_ = Make(ffgl::BeatRecord{Number(data), Number(data)});
        input_ = ffgl::FromPointer(beat_.get());
        break;
      }
      case Input::kHostIdentity: {
        name_ = data.ConsumeRandomLengthString(64);
        version_ = data.ConsumeRandomLengthString(64);
        host_ = Make(ffgl::HostIdentityRecord{data.ConsumeBool() ? name_.c_str() : nullptr,
                                              data.ConsumeBool() ? version_.c_str() : nullptr});
        input_ = ffgl::FromPointer(host_.get());
        break;
      }
      case Input::kRange: {
        range_ = Make(ffgl::RangeRecord{Index(data), Number(data), Number(data)});
        input_ = ffgl::FromPointer(range_.get());
        break;
      }
      case Input::kThumbnail: {
        thumbnail_ = Make(ffgl::ThumbnailRecord{data.ConsumeIntegral<std::uint32_t>(),
                                                data.ConsumeIntegral<std::uint32_t>(), nullptr});
        input_ = ffgl::FromPointer(thumbnail_.get());
        break;
      }
      case Input::kEvents: {
        eventCapacity_ = data.ConsumeIntegralInRange<std::uint32_t>(0, 32);
        eventArray_.assign(eventCapacity_, ffgl::ParameterEvent{});
        events_ = Make(ffgl::EventList{eventCapacity_, data.ConsumeBool() && eventCapacity_ > 0
                                                           ? eventArray_.data()
                                                           : nullptr});
        input_ = ffgl::FromPointer(events_.get());
        break;
      }
      case Input::kTextRequest: {
        textSize_ = data.ConsumeIntegralInRange<std::size_t>(0, 40);
        textBuffer_.assign(textSize_ + 8, kCanary);
        text_ =
            Make(ffgl::TextRequest{Index(data), data.ConsumeBool() ? textBuffer_.data() : nullptr,
                                   static_cast<std::uint32_t>(textSize_)});
        input_ = ffgl::FromPointer(text_.get());
        break;
      }
      case Input::kVersion: {
        versionRecord_ = std::make_unique<std::uint32_t[]>(2);  // a host's version record, unread
        input_ = ffgl::FromPointer(versionRecord_.get());
        break;
      }
    }
  }

  std::uint32_t code_ = 0;
  Input kind_ = Input::kNothing;
  std::uint64_t input_ = 0;
  void* instance_ = nullptr;
  std::unique_ptr<ffgl::SetValueRecord> setValue_;
  std::unique_ptr<double> seconds_;
  std::unique_ptr<ffgl::Viewport> viewport_;
  std::unique_ptr<ffgl::ElementQuery> query_;
  std::unique_ptr<ffgl::ElementValue> elementValue_;
  std::unique_ptr<ffgl::BeatRecord> beat_;
  std::string name_, version_;
  std::unique_ptr<ffgl::HostIdentityRecord> host_;
  std::unique_ptr<ffgl::RangeRecord> range_;
  std::unique_ptr<ffgl::ThumbnailRecord> thumbnail_;
  std::uint32_t eventCapacity_ = 0;
  std::vector<ffgl::ParameterEvent> eventArray_;
  std::unique_ptr<ffgl::EventList> events_;
  std::size_t textSize_ = 0;
  std::vector<char> textBuffer_;
  std::unique_ptr<ffgl::TextRequest> text_;
  std::unique_ptr<std::uint32_t[]> versionRecord_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  FuzzedDataProvider data(bytes, size);
  static std::uint32_t parameterCount = 0;
  // Two instances as code 18 makes them, short of their GL set-up; each input starts
  // with new ones.
  ffgl::CFFGLPlugin* made[2] = {nullptr, nullptr};
  for (auto*& instance : made) {
    if (ffgl::CreatePluginInstance(&instance) != ffgl::kSuccess) std::abort();
  }
  void* const instances[2] = {made[0], made[1]};
  SetLogCallback(data.ConsumeBool() ? IgnoreLog : nullptr);
  for (int calls = 0; calls < 64 && data.remaining_bytes() > 0; ++calls) {
    const Call call(data, instances);
    call.Check(call.Run(), parameterCount);
  }
  for (ffgl::CFFGLPlugin* instance : made) delete instance;
  return 0;
}
