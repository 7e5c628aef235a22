// The library's entry points: the prototype instance and the FFGL function-code dispatcher,
// which hands the host the identity records.
#include <algorithm>
#include <cstring>
#include <memory>

#include "host/ffgl_plugin.h"
#include "host/ffgl_records.h"
#include "host/identity.h"
#include "host/plugin_factory.h"
#include "platform/gl_loader.h"

#if defined(_WIN32)
// Exports the entry points with C names so the host can look them up; the non-Windows form relies
// on default symbol visibility.
#define KIV_EXPORT extern "C" __declspec(dllexport)
#else
#define KIV_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace ffgl {
namespace {

// Answers the questions that carry no instance; lives until code 2.
CFFGLPlugin* g_prototype = nullptr;
// Set by SetLogCallback; null until the host calls it.
LogFunction g_hostLog = nullptr;

enum class GlLoad { kNotTried, kLoaded, kFailed };
// The three states let a failed load be remembered as well as a successful one.
GlLoad g_glLoad = GlLoad::kNotTried;

// Created on first need. If the factory fails, g_prototype stays null and the next call tries
// again.
CFFGLPlugin* Prototype() {
  if (g_prototype == nullptr) {
    CFFGLPlugin* created = nullptr;
    if (CreatePluginInstance(&created) == kSuccess) g_prototype = created;
  }
  return g_prototype;
}

bool EnsureGlLoaded() {
  // Once per process: a failed load is final.
  if (g_glLoad == GlLoad::kNotTried) {
    // Loading goes through the GL context current on this thread, so it happens on the first
    // instantiation rather than at library load.
    g_glLoad = kiv::platform::LoadGlEntryPoints() ? GlLoad::kLoaded : GlLoad::kFailed;
  }
  return g_glLoad == GlLoad::kLoaded;
}

Result Instantiate(const Viewport* viewport) {
  if (viewport == nullptr) return kFailure;
  CFFGLPlugin* prototype = Prototype();
  if (prototype == nullptr) return kFailure;
  CFFGLPlugin* created = nullptr;
  if (CreatePluginInstance(&created) != kSuccess || created == nullptr) return kFailure;
  // Ours until its handle goes to the host: any failure deletes it.
  std::unique_ptr<CFFGLPlugin> instance(created);
  // Before GL set-up, every parameter gets its prototype default: text and file types through
  // SetText, all others through SetNumber. The first frame therefore reads the defaults.
  for (std::uint32_t i = 0; i < prototype->ParameterCount(); ++i) {
    // Dereferenced unchecked, relying on every index below ParameterCount having a record.
    const ParamRecord& record = *prototype->Record(i);
    const bool isText = record.type == kTypeText || record.type == kTypeFile;
    const Result result = isText ? instance->SetText(i, record.defaultText.c_str())
                                 : instance->SetNumber(i, record.defaultValue);
    if (result == kFailure) return kFailure;
  }
  // The GL entry points load only after all defaults succeed, and before GlSetUp makes any GL
  // call.
  if (!EnsureGlLoaded()) return kFailure;
  Result setUp = kFailure;
  try {
    setUp = instance->GlSetUp(*viewport);
  } catch (...) {
    // Set-up stopped half way (out of memory composing or building a program): give back
    // whatever GL objects it made before the object goes.
    setUp = kFailure;
  }
  // Tear-down runs both for a failed return and for a throw; the unique_ptr then deletes the
  // object.
  if (setUp != kSuccess) {
    instance->GlTearDown();
    return kFailure;
  }
  // Ownership passes to the host, which hands the pointer back as instanceHandle until code
  // kDeinstantiateGL.
  return FromPointer(instance.release());
}

Result Deinstantiate(CFFGLPlugin* instance) {
  // Deleted whatever happens on the way.
  std::unique_ptr<CFFGLPlugin> owned(instance);
  // A connected instance is detached before tear-down, so HostDetach pairs with the HostAttach
  // done on connect or on the first frame.
  if (owned->IsConnected()) {
    owned->HostDetach();
    owned->SetConnected(false);
  }
  owned->GlTearDown();
  return kSuccess;
}

Result ProcessFrame(CFFGLPlugin* instance, const FrameRecord* frame) {
  if (frame == nullptr) return kFailure;
  // A host that never sent kConnect gets an implicit attach, so HostAttach always runs before the
  // first HostFrame.
  if (!instance->IsConnected()) {
    instance->HostAttach();
    instance->SetConnected(true);
  }
  return instance->HostFrame(*frame);
}

Result PollEvents(CFFGLPlugin* instance, EventList* list) {
  // Runs on every poll, even one that then fails for a null list, so the instance can raise flags
  // before they are counted.
  instance->BeforeEventPoll();
  if (list == nullptr) return kFailure;  // nowhere to write the count
  // With no event array the host asks only for the count, which is one per parameter with any flag
  // set; the flags stay set for the next call.
  if (list->events == nullptr) {
    std::uint32_t pending = 0;
    for (std::uint32_t i = 0; i < instance->ParameterCount(); ++i) {
      if (instance->Record(i)->eventFlags != 0) ++pending;
    }
    list->count = pending;
    return kSuccess;
  }
  std::uint32_t written = 0;
  // At most list->count events are written, and only their flags are cleared. With three pending
  // and room for two, the lowest two indices are written and cleared, count becomes 2, and the
  // third waits for the next poll.
  for (std::uint32_t i = 0; i < instance->ParameterCount() && written < list->count; ++i) {
    ParamRecord* record = instance->Record(i);
    if (record->eventFlags == 0) continue;
    list->events[written++] = {i, record->eventFlags};
    record->eventFlags = 0;
  }
  list->count = written;
  return kSuccess;
}

// Copies min(length, size) bytes and no terminator: the host clears its buffer.
Result CopyText(const CFFGLPlugin* table, TextRequest* request, bool displayName) {
  // A zero-size buffer fails before the record is looked up.
  if (table == nullptr || request == nullptr || request->size == 0) return kFailure;
  const ParamRecord* record = table->Record(request->parameterIndex);
  // An unknown parameter or a null buffer succeeds with nothing written.
  if (record == nullptr || request->buffer == nullptr) return kSuccess;
  const std::string& text = displayName ? record->displayName : record->group;
  // A 5-byte name in a 4-byte buffer gives its first 4 bytes; in a 16-byte buffer the host's zeros
  // after it end the text.
  std::memcpy(request->buffer, text.data(), std::min<std::size_t>(text.size(), request->size));
  return kSuccess;
}

// Answers a function code in two passes. The first switch takes codes that need no instance or
// check for one themselves; the rest fall through to the second, which requires an instance.
Result Dispatch(std::uint32_t code, std::uint64_t input, CFFGLPlugin* instance) {
  // Index codes carry the parameter index in the low 32 bits of input; pointer codes read input as
  // an address instead.
  const auto index = static_cast<std::uint32_t>(input);
  // Table for questions whose instance is optional.
  auto table = [&]() -> CFFGLPlugin* { return instance != nullptr ? instance : Prototype(); };

  switch (code) {
    case kGetInfo:
      return FromPointer(&Identity().info);
    case kGetExtendedInfo:
      return FromPointer(&Identity().extended);
    case kDeinitialise:
      // Deleting a null prototype is harmless, and a later question creates a new one.
      delete g_prototype;
      g_prototype = nullptr;
      return kSuccess;
    case kInitialise:
      // Initialising only makes sure the prototype exists.
      return Prototype() != nullptr ? kSuccess : kFailure;

    case kGetNumParameters: {
      // Parameter questions read the prototype, which the same factory made as every instance.
      CFFGLPlugin* p = Prototype();
      return p != nullptr ? p->ParameterCount() : kFailure;
    }
    case kGetParameterName: {
      CFFGLPlugin* p = Prototype();
      const ParamRecord* r = p != nullptr ? p->Record(index) : nullptr;
      // An unknown index answers 0, the same as FailureAnswer gives for this code.
      return r != nullptr ? FromPointer(r->name.c_str()) : 0;
    }
    case kGetParameterDefault: {
      CFFGLPlugin* p = Prototype();
      const ParamRecord* r = p != nullptr ? p->Record(index) : nullptr;
      if (r == nullptr) return kFailure;
      // Text and file defaults answer a pointer into the prototype's record; every other type
      // answers the float through FromFloat.
      if (r->type == kTypeText || r->type == kTypeFile) return FromPointer(r->defaultText.c_str());
      return FromFloat(r->defaultValue);
    }
    case kGetParameterType: {
      CFFGLPlugin* p = Prototype();
      const ParamRecord* r = p != nullptr ? p->Record(index) : nullptr;
      return r != nullptr ? r->type : kFailure;
    }
    case kGetPluginCaps: {
      if (Prototype() == nullptr) return kFailure;
      // Only time input and the minimum and maximum input-frame capabilities are claimed; every
      // other capability answers 0.
      switch (index) {
        case kCapSetTime:
        case kCapMinInputFrames:
        case kCapMaxInputFrames:
          return 1;
        default:
          return 0;
      }
    }
    case kGetNumParameterElements: {
      // Element questions prefer the given instance, because kSetParameterElementValue changes
      // that instance's elements.
      CFFGLPlugin* p = table();
      const ParamRecord* r = p != nullptr ? p->Record(index) : nullptr;
      if (r == nullptr) return kFailure;
      // Options count their labels; every other type answers 1.
      return r->type == kTypeOption ? r->elements.size() : 1;
    }
    case kGetParameterUsage: {
      CFFGLPlugin* p = Prototype();
      const ParamRecord* r = p != nullptr ? p->Record(index) : nullptr;
      return r != nullptr ? r->usage : kFailure;
    }
    case kGetPluginShortName:
      Prototype();  // created on first need like every table question; no short name
      return 0;
    case kGetParameterElementName: {
      const auto* query = ToPointer<const ElementQuery>(input);
      CFFGLPlugin* p = table();
      if (query == nullptr || p == nullptr) return 0;
      const ParamRecord* r = p->Record(query->parameterIndex);
      if (r == nullptr || query->elementIndex >= r->elements.size()) return 0;
      return FromPointer(r->elements[query->elementIndex].label.c_str());
    }
    case kGetParameterElementValue: {
      const auto* query = ToPointer<const ElementQuery>(input);
      CFFGLPlugin* p = table();
      if (query == nullptr || p == nullptr) return kFailure;
      const ParamRecord* r = p->Record(query->parameterIndex);
      if (r == nullptr || query->elementIndex >= r->elements.size()) return kFailure;
      return FromFloat(r->elements[query->elementIndex].value);
    }
    case kGetRange: {
      auto* range = ToPointer<RangeRecord>(input);
      CFFGLPlugin* p = Prototype();
      if (range == nullptr || p == nullptr) return kFailure;
      const ParamRecord* r = p->Record(range->index);
      // A non-standard or unknown parameter gets 0 to 1 instead of a failure.
      const bool ownRange = r != nullptr && r->type == kTypeStandard;
      range->minimum = ownRange ? r->minimum : 0.0f;
      range->maximum = ownRange ? r->maximum : 1.0f;
      return kSuccess;
    }
    case kGetThumbnail: {
      // The size is zeroed so a host that reads it anyway finds no image, and the request still
      // fails.
      if (auto* thumbnail = ToPointer<ThumbnailRecord>(input)) {
        thumbnail->width = 0;
        thumbnail->height = 0;
      }
      return kFailure;
    }
    case kGetNumFileParameterExtensions:
      // No file extensions: the answer is 0 once the prototype exists.
      return Prototype() != nullptr ? 0 : kFailure;
    case kGetFileParameterExtension:
      Prototype();
      return 0;
    case kGetParameterVisibility: {
      CFFGLPlugin* p = table();
      const ParamRecord* r = p != nullptr ? p->Record(index) : nullptr;
      return r != nullptr ? (r->visible ? 1 : 0) : kFailure;
    }
    case kGetNumElementSeparators:
      Prototype();
      return 0;
    case kGetSeparatorElementIndex:
      Prototype();
      return kFailure;
    case kGetParameterGroup:
      // Groups come from the prototype, while display names come from the instance.
      return CopyText(Prototype(), ToPointer<TextRequest>(input), false);

    case kInstantiateGL:
      return Instantiate(ToPointer<const Viewport>(input));
    case kSetParameter: {
      const auto* value = ToPointer<const SetValueRecord>(input);
      CFFGLPlugin* p = Prototype();
      // This needs the instance to write to and the prototype to tell the type, which decides
      // whether value->value is a text pointer or a float.
      if (instance == nullptr || value == nullptr || p == nullptr) return kFailure;
      const ParamRecord* r = p->Record(value->index);
      if (r != nullptr && (r->type == kTypeText || r->type == kTypeFile)) {
        return instance->SetText(value->index, ToPointer<const char>(value->value));
      }
      return instance->SetNumber(value->index, ToFloat(value->value));
    }
    case kGetParameter: {
      CFFGLPlugin* p = Prototype();
      if (instance == nullptr || p == nullptr) return kFailure;
      // The type comes from the prototype; an unknown index goes on to GetNumber, which answers 0.
      const ParamRecord* r = p->Record(index);
      if (r != nullptr && (r->type == kTypeText || r->type == kTypeFile)) {
        return FromPointer(instance->GetText(index));
      }
      return FromFloat(instance->GetNumber(index));
    }
    default:
      break;
  }

  // Everything below names an instance.
  if (instance == nullptr) return kFailure;
  switch (code) {
    case kGetParameterDisplay: {
      // The text is in the shared display buffer; null means the index is out of range, so the
      // answer is failure.
      const char* text = instance->ParameterText(index);
      return text != nullptr ? FromPointer(text) : kFailure;
    }
    case kGetInputStatus:
      return instance->InputUse(index);
    case kProcessOpenGL:
      return ProcessFrame(instance, ToPointer<const FrameRecord>(input));
    case kDeinstantiateGL:
      return Deinstantiate(instance);
    case kSetTime: {
      // input is the address of a double holding seconds.
      const auto* seconds = ToPointer<const double>(input);
      if (seconds == nullptr) return kFailure;
      return instance->SetHostTime(*seconds);
    }
    // Connect and disconnect also set the flag that ProcessFrame and Deinstantiate read.
    case kConnect:
      instance->HostAttach();
      instance->SetConnected(true);
      return kSuccess;
    case kDisconnect:
      instance->HostDetach();
      instance->SetConnected(false);
      return kSuccess;
    case kResize: {
      const auto* viewport = ToPointer<const Viewport>(input);
      if (viewport == nullptr) return kFailure;
      return instance->ViewportChanged(*viewport);
    }
    case kSetParameterElementValue: {
      const auto* element = ToPointer<const ElementValue>(input);
      if (element == nullptr) return kFailure;
      ParamRecord* r = instance->Record(element->parameterIndex);
      if (r == nullptr || element->elementIndex >= r->elements.size()) return kFailure;
      // Only this instance's record changes; the prototype and other instances keep their
      // elements.
      r->elements[element->elementIndex].value = element->value;
      return kSuccess;
    }
    case kSetBeatInfo: {
      const auto* beat = ToPointer<const BeatRecord>(input);
      if (beat == nullptr) return kFailure;
      instance->SetBeat(beat->bpm, beat->barPhase);
      return kSuccess;
    }
    case kSetHostInfo: {
      const auto* host = ToPointer<const HostIdentityRecord>(input);
      if (host == nullptr) return kFailure;
      instance->SetHostIdentity(host->name, host->version);
      return kSuccess;
    }
    case kSetSampleRate:
      // The rate travels in the low 32 bits of input itself, not behind a pointer.
      instance->TakeSampleRate(index);
      return kSuccess;
    case kGetParameterEvents:
      return PollEvents(instance, ToPointer<EventList>(input));
    case kEnablePluginCap:
      // No capability can be enabled.
      return kFailure;
    case kGetParameterDisplayName:
      return CopyText(instance, ToPointer<TextRequest>(input), true);
    default:
      return kFailure;
  }
}

// What a code answers when it cannot be carried out: null for the codes that answer a
// text or a count of markers, failure for every other.
Result FailureAnswer(std::uint32_t code) {
  switch (code) {
    case kGetParameterName:
    case kGetPluginShortName:
    case kGetParameterElementName:
    case kGetFileParameterExtension:
    case kGetNumElementSeparators:
      return 0;
    default:
      return kFailure;
  }
}

}  // namespace
}  // namespace ffgl

KIV_EXPORT std::uint64_t plugMain(std::uint32_t functionCode, std::uint64_t inputValue,
                                  void* instanceHandle) {
  // No exception may leave for the host, which is not C++ and could not catch it: a
  // request that threw (in practice std::bad_alloc) answers like one that failed.
  try {
    // The handle is the pointer released by Instantiate, or null for questions that need no
    // instance.
    return ffgl::Dispatch(functionCode, inputValue,
                          static_cast<ffgl::CFFGLPlugin*>(instanceHandle));
  } catch (...) {
    return ffgl::FailureAnswer(functionCode);
  }
}

// Stores the host's log function; passing null clears it.
KIV_EXPORT void SetLogCallback(ffgl::LogFunction logFunction) { ffgl::g_hostLog = logFunction; }
