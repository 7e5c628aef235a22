// The host contract answered by the real plug-in library: every function code with
// valid and invalid input, the value model and the text buffers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "gl/host_test_support.h"

namespace {

using ffgl::Result;
using kiv::host::PluginInstance;
using kiv::host::PluginLibrary;

// The effect's nine parameters, then the fifteen common ones.
const std::vector<std::string> kNames = {
    "Strips",       "Tear",      "Slide",  "Speed",       "Mono",     "Show",
    "Background",   "Volume_3D", "Mix",    "Motion_Mode", "Motion",   "Motion_Sens",
    "Motion_Decay", "Studio_3D", "Debris", "Collide",     "Ground",   "Material",
    "Edge_Smooth",  "Inertia",   "Scope",  "Mask_Source", "Luma_Key", "Render_Scale"};
// The effect's own nine parameters plus the fifteen common ones, so it equals kNames.size(). It is
// the expected parameter count and also the first index past the table, which the "past the table"
// cases send.
constexpr std::uint32_t kCount = 24;
// Indices into kNames: Strips is 0, Motion_Sens is 11 and Render_Scale is 23, the last entry.
constexpr std::uint32_t kStrips = 0;
constexpr std::uint32_t kMotionSens = 11;
constexpr std::uint32_t kRenderScale = 23;

// Turns a record's address into the 64-bit input word that plugMain takes; every table row that
// hands over a record passes through here.
std::uint64_t In(const void* pointer) { return ffgl::FromPointer(pointer); }

// What a call must answer.
struct Answer {
  // kind picks which one of the three fields ExpectAnswer compares; the other two keep their
  // defaults.
  enum Kind { kWord, kText, kFloat } kind = kWord;
  Result word = 0;
  const char* text = nullptr;
  float number = 0.0f;
};
Answer Word(Result word) { return {Answer::kWord, word}; }
Answer Failure() { return Word(ffgl::kFailure); }
Answer Success() { return Word(ffgl::kSuccess); }
// Null is the word 0, so a null pointer answer is checked as a plain word and not dereferenced as
// text.
Answer Null() { return Word(0); }
Answer Text(const char* text) { return {Answer::kText, 0, text}; }
Answer Float(float number) { return {Answer::kFloat, 0, nullptr, number}; }

// Decides whether Call passes the suite's shared instance or nullptr, so one row can test the same
// code with and without an instance.
enum class Handle { kNone, kInstance };

// One row of the table: a label for the trace, the function code, its input word, the instance
// choice and the expected answer.
struct CodeCase {
  const char* what;
  std::uint32_t code;
  std::uint64_t input;
  Handle handle;
  Answer answer;
};

// Compares one plugMain result against the kind of answer its row expects.
void ExpectAnswer(Result result, const Answer& answer) {
  switch (answer.kind) {
    case Answer::kWord:
      EXPECT_EQ(result, answer.word);
      break;
    case Answer::kText: {
      const char* text = ffgl::ToPointer<const char>(result);
      // ASSERT_NE returns from ExpectAnswer only, so a null text fails this row and the loop goes
      // on with the next one.
      ASSERT_NE(text, nullptr);
      EXPECT_STREQ(text, answer.text);
      break;
    }
    case Answer::kFloat:
      // The float's bits must sit in the low 32 bits with the high half zero. The comparison is
      // exact, so NaN could never match here.
      EXPECT_EQ(result >> 32, 0u) << "a float answer uses the low half only";
      EXPECT_EQ(ffgl::ToFloat(result), answer.number);
      break;
  }
}

// One instance at 64x48 is made once for the whole suite and shared by every test. Tests that
// change its values set Strips back to 4 and Render_Scale back to 0, because other tests read
// those values.
class HostContract : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    kiv::test::Context();
    std::string error;
    // release() hands ownership to the static pointer, and TearDownTestSuite deletes it.
    instance_ = PluginInstance::Create(kiv::test::Plugin(), 64, 48, &error).release();
    ASSERT_NE(instance_, nullptr) << error;
  }
  static void TearDownTestSuite() {
    kiv::test::Context();
    delete instance_;
    instance_ = nullptr;
  }
  static PluginLibrary& Plugin() { return kiv::test::Plugin(); }
  static void* Instance() { return instance_->Handle(); }

  // Maps the Handle choice to the shared instance's pointer or to nullptr before calling plugMain.
  Result Call(std::uint32_t code, std::uint64_t input, Handle handle) {
    return Plugin().Call(code, input, handle == Handle::kInstance ? Instance() : nullptr);
  }
  // Packs the index and the float's bits into a record and passes the record's address with
  // kSetParameter.
  Result SetValue(std::uint32_t index, float value) {
    ffgl::SetValueRecord record{index, ffgl::FromFloat(value)};
    return Plugin().Call(ffgl::kSetParameter, &record, Instance());
  }
  // Reads the answer word back as a float. A failure word would also come back as a float, so
  // callers compare values rather than success.
  float GetValue(std::uint32_t index) {
    return ffgl::ToFloat(Plugin().Call(ffgl::kGetParameter, index, Instance()));
  }

  static PluginInstance* instance_;
};
PluginInstance* HostContract::instance_ = nullptr;

TEST_F(HostContract, IdentityRecords) {
  const ffgl::PluginInfo& info = Plugin().Info();
  EXPECT_EQ(info.apiMajorVersion, 2u);
  EXPECT_EQ(info.apiMinorVersion, 1u);
  EXPECT_EQ(std::string(info.uniqueId, 4), "KV19");
  // The whole name field is compared, 16 bytes, so the three bytes after the 13-character name
  // must all be zero and not just the first.
  EXPECT_EQ(std::string(info.name, sizeof info.name), std::string("Kiv Sorvaneth\0\0\0", 16));
  EXPECT_EQ(info.type, 0u);
  const auto* extended = ffgl::ToPointer<const ffgl::PluginExtendedInfo>(
      Plugin().Call(ffgl::kGetExtendedInfo, std::uint64_t{0}));
  ASSERT_NE(extended, nullptr);
  EXPECT_EQ(extended->majorVersion, 1u);
  EXPECT_EQ(extended->minorVersion, 0u);
  ASSERT_NE(extended->description, nullptr);
  // The description and the about text must be empty strings, not null pointers.
  EXPECT_STREQ(extended->description, "");
  ASSERT_NE(extended->about, nullptr);
  EXPECT_STREQ(extended->about, "");
  EXPECT_EQ(extended->extraDataSize, 0u);
  EXPECT_EQ(extended->extraData, nullptr);
}

TEST_F(HostContract, ParameterNamesInHostOrder) {
  // The ASSERT stops the test if the count differs, before the loop walks kNames.
  ASSERT_EQ(Plugin().Call(ffgl::kGetNumParameters, std::uint64_t{0}), kCount);
  for (std::uint32_t i = 0; i < kCount; ++i) {
    const char* name = ffgl::ToPointer<const char>(Plugin().Call(ffgl::kGetParameterName, i));
    ASSERT_NE(name, nullptr) << i;
    // Comparing a const char* with a std::string compares the characters, not the addresses.
    EXPECT_EQ(name, kNames[i]);
  }
}

// Records the case table hands over; static so the table stays plain data.
ffgl::Viewport g_viewport{0, 0, 64, 48};
// No inputs and a null array, used only where no instance is given.
ffgl::FrameRecord g_frame{0, nullptr, 0};
double g_seconds = 2.5;
ffgl::BeatRecord g_beat{128.0f, 0.25f};
ffgl::HostIdentityRecord g_hostIdentity{"Test Host", "1.0"};
ffgl::SetValueRecord g_setStrips{kStrips, ffgl::FromFloat(4.0f)};
// Index kCount is one past the last parameter, so setting it must fail.
ffgl::SetValueRecord g_setPastTable{kCount, ffgl::FromFloat(1.0f)};
// Render_Scale has four elements (code 31 answers 4), so element 2 is valid and element 4 is one
// past the last.
ffgl::ElementQuery g_scaleLabel2{kRenderScale, 2};
ffgl::ElementQuery g_scaleLabel4{kRenderScale, 4};
ffgl::ElementQuery g_stripsElement0{kStrips, 0};
ffgl::ElementQuery g_stripsElement1{kStrips, 1};
ffgl::ElementQuery g_elementPastTable{kCount, 0};
ffgl::ElementValue g_setScaleElement1{kRenderScale, 1, 1.0f};
ffgl::ElementValue g_setScaleElement4{kRenderScale, 4, 1.0f};
ffgl::ElementValue g_setElementPastTable{kCount, 0, 1.0f};
// The range row only checks success; RangeRecordIsFilledFromThePrototype checks what the record
// holds afterwards.
ffgl::RangeRecord g_range{kStrips, 0.0f, 0.0f};
ffgl::ThumbnailRecord g_thumbnail{};
ffgl::EventList g_events{0, nullptr};
char g_text[32];
ffgl::TextRequest g_textRequest{kMotionSens, g_text, sizeof g_text};
// Shares g_text but gives a size of 0, which codes 50 and 51 must refuse.
ffgl::TextRequest g_textRequestSize0{kMotionSens, g_text, 0};

// The rows run in order against the one shared instance, so a row that changes state affects the
// rows after it. "set" stores 4 before "get" reads 4. Codes 18 and 19 appear only with a null
// input or no instance, so the shared instance is never torn down here. Only capability codes 5,
// 10 and 11 answer 1.
TEST_F(HostContract, EveryCodeAnswersAsTabled) {
  using H = Handle;
  const std::vector<CodeCase> cases = {
      {"parameter count", 4, 0, H::kNone, Word(kCount)},
      {"name", 5, kMotionSens, H::kNone, Text("Motion_Sens")},
      {"name past the table", 5, kCount, H::kNone, Null()},
      {"default of a range", 6, kStrips, H::kNone, Float(4.0f)},
      {"default of an option", 6, kRenderScale, H::kNone, Float(0.0f)},
      {"default past the table", 6, kCount, H::kNone, Failure()},
      {"display", 7, kStrips, H::kInstance, Text("4.000000")},
      {"display past the table", 7, kCount, H::kInstance, Failure()},
      {"display without instance", 7, kStrips, H::kNone, Failure()},
      {"set", 8, In(&g_setStrips), H::kInstance, Success()},
      {"set past the table", 8, In(&g_setPastTable), H::kInstance, Failure()},
      {"set without record", 8, 0, H::kInstance, Failure()},
      {"set without instance", 8, In(&g_setStrips), H::kNone, Failure()},
      {"get", 9, kStrips, H::kInstance, Float(4.0f)},
      {"get past the table is 0.0", 9, kCount, H::kInstance, Float(0.0f)},
      {"get without instance", 9, kStrips, H::kNone, Failure()},
      {"capability: host time", 10, 5, H::kNone, Word(1)},
      {"capability: minimum inputs", 10, 10, H::kNone, Word(1)},
      {"capability: maximum inputs", 10, 11, H::kNone, Word(1)},
      {"capability 16", 10, 16, H::kNone, Word(0)},
      {"capability 4", 10, 4, H::kNone, Word(0)},
      {"capability 0", 10, 0, H::kNone, Word(0)},
      {"capability 0xFFFFFFFF", 10, 0xFFFFFFFFu, H::kNone, Word(0)},
      {"extended identity, stored right after the identity", 13, 0, H::kNone,
       Word(In(&Plugin().Info()) + sizeof(ffgl::PluginInfo))},
      {"type of a range", 15, kStrips, H::kNone, Word(10)},
      {"type of an option", 15, kRenderScale, H::kNone, Word(11)},
      {"type past the table", 15, kCount, H::kNone, Failure()},
      {"input 0 in use", 16, 0, H::kInstance, Word(1)},
      {"input 1", 16, 1, H::kInstance, Failure()},
      {"input status without instance", 16, 0, H::kNone, Failure()},
      {"frame without record", 17, 0, H::kInstance, Failure()},
      {"frame without instance", 17, In(&g_frame), H::kNone, Failure()},
      {"instantiate without viewport", 18, 0, H::kNone, Failure()},
      {"de-instantiate without instance", 19, 0, H::kNone, Failure()},
      {"set time", 20, In(&g_seconds), H::kInstance, Success()},
      {"set time without value", 20, 0, H::kInstance, Failure()},
      {"set time without instance", 20, In(&g_seconds), H::kNone, Failure()},
      {"connect", 21, 0, H::kInstance, Success()},
      {"connect without instance", 21, 0, H::kNone, Failure()},
      {"disconnect", 22, 0, H::kInstance, Success()},
      {"disconnect without instance", 22, 0, H::kNone, Failure()},
      {"resize", 23, In(&g_viewport), H::kInstance, Success()},
      {"resize without viewport", 23, 0, H::kInstance, Failure()},
      {"resize without instance", 23, In(&g_viewport), H::kNone, Failure()},
      {"elements of an option", 31, kRenderScale, H::kNone, Word(4)},
      {"elements of an option, instance", 31, kRenderScale, H::kInstance, Word(4)},
      {"elements of a range", 31, kStrips, H::kNone, Word(1)},
      {"elements past the table", 31, kCount, H::kNone, Failure()},
      {"usage", 32, kRenderScale, H::kNone, Word(0)},
      {"usage past the table", 32, kCount, H::kNone, Failure()},
      {"short name", 33, 0, H::kNone, Null()},
      {"initialise", 34, 0, H::kNone, Success()},
      {"element name of an option", 35, In(&g_scaleLabel2), H::kNone, Text("75%")},
      {"element name, instance", 35, In(&g_scaleLabel2), H::kInstance, Text("75%")},
      {"element name of a range", 35, In(&g_stripsElement0), H::kNone, Text("")},
      {"element name past the labels", 35, In(&g_scaleLabel4), H::kNone, Null()},
      {"element name past the range's one", 35, In(&g_stripsElement1), H::kNone, Null()},
      {"element name past the table", 35, In(&g_elementPastTable), H::kNone, Null()},
      {"element name without query", 35, 0, H::kNone, Null()},
      {"element value of an option", 36, In(&g_scaleLabel2), H::kNone, Float(2.0f)},
      {"element value of a range", 36, In(&g_stripsElement0), H::kNone, Float(0.0f)},
      {"element value past the labels", 36, In(&g_scaleLabel4), H::kNone, Failure()},
      {"element value past the table", 36, In(&g_elementPastTable), H::kNone, Failure()},
      {"element value without query", 36, 0, H::kNone, Failure()},
      {"set element value", 37, In(&g_setScaleElement1), H::kInstance, Success()},
      {"set element value past the labels", 37, In(&g_setScaleElement4), H::kInstance, Failure()},
      {"set element value past the table", 37, In(&g_setElementPastTable), H::kInstance, Failure()},
      {"set element value without record", 37, 0, H::kInstance, Failure()},
      {"set element value without instance", 37, In(&g_setScaleElement1), H::kNone, Failure()},
      {"beat", 38, In(&g_beat), H::kInstance, Success()},
      {"beat without record", 38, 0, H::kInstance, Failure()},
      {"beat without instance", 38, In(&g_beat), H::kNone, Failure()},
      {"host identity", 39, In(&g_hostIdentity), H::kInstance, Success()},
      {"host identity without record", 39, 0, H::kInstance, Failure()},
      {"host identity without instance", 39, In(&g_hostIdentity), H::kNone, Failure()},
      {"sample rate", 40, 48000, H::kInstance, Success()},
      {"sample rate without instance", 40, 48000, H::kNone, Failure()},
      {"range", 41, In(&g_range), H::kNone, Success()},
      {"range without record", 41, 0, H::kNone, Failure()},
      {"thumbnail", 42, In(&g_thumbnail), H::kNone, Failure()},
      {"thumbnail without record", 42, 0, H::kNone, Failure()},
      {"file extensions", 43, kStrips, H::kNone, Word(0)},
      {"file extension", 44, In(&g_stripsElement0), H::kNone, Null()},
      {"visible", 45, kRenderScale, H::kNone, Word(1)},
      {"visible, instance", 45, kRenderScale, H::kInstance, Word(1)},
      {"visible past the table", 45, kCount, H::kNone, Failure()},
      {"events", 46, In(&g_events), H::kInstance, Success()},
      {"events without list record", 46, 0, H::kInstance, Failure()},
      {"events without instance", 46, In(&g_events), H::kNone, Failure()},
      {"element markers", 47, kRenderScale, H::kNone, Word(0)},
      {"element marker", 48, In(&g_scaleLabel2), H::kNone, Failure()},
      {"enable capability 16", 49, 16, H::kInstance, Failure()},
      {"enable capability 5", 49, 5, H::kInstance, Failure()},
      {"enable capability without instance", 49, 16, H::kNone, Failure()},
      {"group", 50, In(&g_textRequest), H::kNone, Success()},
      {"group without request", 50, 0, H::kNone, Failure()},
      {"group into size 0", 50, In(&g_textRequestSize0), H::kNone, Failure()},
      {"display name", 51, In(&g_textRequest), H::kInstance, Success()},
      {"display name without request", 51, 0, H::kInstance, Failure()},
      {"display name into size 0", 51, In(&g_textRequestSize0), H::kInstance, Failure()},
      {"display name without instance", 51, In(&g_textRequest), H::kNone, Failure()},
  };
  // SCOPED_TRACE tags every failure inside the loop with the row's code and label.
  for (const CodeCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "code " << c.code << ": " << c.what);
    ExpectAnswer(Call(c.code, c.input, c.handle), c.answer);
  }
}

// Codes with no row in the table: 10 listed plus 24 to 30, 17 in all. Each is tried without and
// with an instance and with a null input and a viewport address, 68 calls in all. So a
// valid-looking record never makes an unhandled code succeed.
TEST_F(HostContract, UnhandledCodesFailWithAndWithoutInstance) {
  std::vector<std::uint32_t> codes = {1, 3, 11, 12, 14, 52, 53, 100, 0x7FFFFFFFu, 0xFFFFFFFFu};
  for (std::uint32_t code = 24; code <= 30; ++code) codes.push_back(code);
  for (std::uint32_t code : codes) {
    for (Handle handle : {Handle::kNone, Handle::kInstance}) {
      for (std::uint64_t input : {std::uint64_t{0}, In(&g_viewport)}) {
        EXPECT_EQ(Call(code, input, handle), ffgl::kFailure)
            << "code " << code << (handle == Handle::kNone ? " without" : " with") << " instance";
      }
    }
  }
}

// Strips reports 1 to 10 although its default is 4. Options and any index past the table, even
// 0xFFFFFFFF, still succeed with 0 and 1.
TEST_F(HostContract, RangeRecordIsFilledFromThePrototype) {
  struct RangeCase {
    std::uint32_t index;
    float minimum, maximum;
  };
  // Ranges report their own; options and indices past the table report 0 and 1.
  for (const RangeCase& c : {RangeCase{kStrips, 1.0f, 10.0f}, RangeCase{kRenderScale, 0.0f, 1.0f},
                             RangeCase{kCount, 0.0f, 1.0f}, RangeCase{0xFFFFFFFFu, 0.0f, 1.0f}}) {
    // Both limits start at -7, so a call that leaves a field unwritten fails the comparison.
    ffgl::RangeRecord range{c.index, -7.0f, -7.0f};
    EXPECT_EQ(Plugin().Call(ffgl::kGetRange, &range), ffgl::kSuccess) << c.index;
    EXPECT_EQ(range.minimum, c.minimum) << c.index;
    EXPECT_EQ(range.maximum, c.maximum) << c.index;
  }
  // By contrast, code 15 past the table fails, while the range query above succeeded for the same
  // index.
  EXPECT_EQ(Plugin().Call(ffgl::kGetParameterType, kCount), ffgl::kFailure);
}

TEST_F(HostContract, ThumbnailIsRefusedWithZeroSize) {
  // The record starts at 320x240, so reading zeros afterwards shows the plug-in writes the size
  // even when it refuses.
  ffgl::ThumbnailRecord thumbnail{320, 240, nullptr};
  EXPECT_EQ(Plugin().Call(ffgl::kGetThumbnail, &thumbnail), ffgl::kFailure);
  EXPECT_EQ(thumbnail.width, 0u);
  EXPECT_EQ(thumbnail.height, 0u);
}

TEST_F(HostContract, NoParameterEventIsEverPending) {
  // Asks with a count of 7 and no array; the answer sets the count to 0.
  ffgl::EventList count{7, nullptr};
  EXPECT_EQ(Plugin().Call(ffgl::kGetParameterEvents, &count, Instance()), ffgl::kSuccess);
  EXPECT_EQ(count.count, 0u);

  // Every event starts at 99, so an untouched first event shows that nothing was written into the
  // array.
  ffgl::ParameterEvent events[4] = {{99, 99}, {99, 99}, {99, 99}, {99, 99}};
  ffgl::EventList list{4, events};
  EXPECT_EQ(Plugin().Call(ffgl::kGetParameterEvents, &list, Instance()), ffgl::kSuccess);
  EXPECT_EQ(list.count, 0u);
  EXPECT_EQ(events[0].parameterIndex, 99u);
}

// Codes 50 and 51 copy min(length, size) bytes and never a terminator.
TEST_F(HostContract, TextRequestsCopyWithoutTerminator) {
  struct TextCase {
    const char* what;
    std::uint32_t code;
    std::uint32_t index;
    std::uint32_t size;
    // Any byte left unwritten stays '#'. A written terminator would show as '\0' in the 12-byte
    // string and fail the comparison.
    const char* expected;  // the 12-byte buffer afterwards, prefilled with '#'
  };
  // For example, "Motion Sens" is 11 bytes, so size 12 copies 11 and byte 11 stays '#'; size 4
  // copies "Moti". Indices past the table and the empty group succeed and write nothing.
  const TextCase cases[] = {
      {"display name into 4 bytes", 51, kMotionSens, 4, "Moti########"},
      {"whole display name", 51, kMotionSens, 12, "Motion Sens#"},
      {"display name of the effect's own", 51, 7, 12, "Volume 3D###"},
      {"display name past the table", 51, kCount, 12, "############"},
      {"empty group", 50, kMotionSens, 12, "############"},
      {"group past the table", 50, kCount, 12, "############"},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.what);
    char buffer[12];
    std::memset(buffer, '#', sizeof buffer);
    ffgl::TextRequest request{c.index, buffer, c.size};
    // Only code 51 gets the instance; code 50 is answered without one.
    EXPECT_EQ(Plugin().Call(c.code, &request, c.code == 51 ? Instance() : nullptr), ffgl::kSuccess);
    EXPECT_EQ(std::string(buffer, sizeof buffer), c.expected);
  }
}

// Values go in with code 8 and come back with codes 9 and 7.
TEST_F(HostContract, ValueModel) {
  // Each row sets a value with code 8 and reads it back with code 9. Render_Scale's four labels
  // make 0 to 3 valid. 7, -1 and NaN store 0, while 1.5 is kept as it is. Strips is not clamped to
  // its maximum of 10, and NaN is stored unchanged.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct ValueCase {
    const char* what;
    std::uint32_t index;
    float sent;
    float stored;
  };
  const ValueCase cases[] = {
      {"option index", kRenderScale, 2.0f, 2.0f},
      {"option fraction is kept", kRenderScale, 1.5f, 1.5f},
      {"option past the labels", kRenderScale, 7.0f, 0.0f},
      {"option -1", kRenderScale, -1.0f, 0.0f},
      {"option NaN", kRenderScale, nan, 0.0f},
      {"range above its maximum", kStrips, 12.5f, 12.5f},
      {"range NaN", kStrips, nan, nan},
  };

  for (const ValueCase& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(SetValue(c.index, c.sent), ffgl::kSuccess);
    const float stored = GetValue(c.index);
    // NaN never equals itself, so a NaN result is checked with isnan.
    if (std::isnan(c.stored)) {
      EXPECT_TRUE(std::isnan(stored)) << stored;
    } else {
      EXPECT_EQ(stored, c.stored);
    }
  }
  // Puts back the values that the display test and the shared instance's other tests start from.
  EXPECT_EQ(SetValue(kStrips, 4.0f), ffgl::kSuccess);
  EXPECT_EQ(SetValue(kRenderScale, 0.0f), ffgl::kSuccess);
}

// Code 7 answers "%f" in a shared 16-byte buffer that is cleared first and always
// holds a terminator, shortening texts that would fill it.
TEST_F(HostContract, DisplayTextFitsItsBuffer) {
  struct DisplayCase {
    float value;
    const char* exact;  // nullptr: only fits and reads back
  };
  // 1e7 prints as 15 characters, so with its terminator it fills all 16 bytes exactly. 1e8 and
  // larger would need more, and only their value read back is checked.
  const DisplayCase cases[] = {
      {4.0f, "4.000000"},
      {12.5f, "12.500000"},
      {1e7f, "10000000.000000"},
      {1e8f, nullptr},
      {1e20f, nullptr},
      {-1e30f, nullptr},
      {std::numeric_limits<float>::quiet_NaN(), nullptr},
  };

  for (const DisplayCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "value " << c.value);
    ASSERT_EQ(SetValue(kStrips, c.value), ffgl::kSuccess);
    const char* text =
        ffgl::ToPointer<const char>(Plugin().Call(ffgl::kGetParameterDisplay, kStrips, Instance()));
    ASSERT_NE(text, nullptr);
    // The terminator must lie within the 16 bytes, and every byte after it must be zero. This
    // shows the buffer was cleared and does not keep the tail of an earlier, longer text, such as
    // -1e30 before NaN.
    const void* end = std::memchr(text, '\0', 16);
    ASSERT_NE(end, nullptr) << "no terminator within 16 bytes";
    const std::size_t length = static_cast<const char*>(end) - text;
    for (std::size_t i = length; i < 16; ++i) EXPECT_EQ(text[i], '\0') << "byte " << i;
    if (c.exact != nullptr) {
      EXPECT_STREQ(text, c.exact);
    } else if (std::isnan(c.value)) {
      // The NaN text must parse back as NaN through strtod.
      EXPECT_TRUE(std::isnan(std::strtod(text, nullptr))) << text;
    } else {
      // A shortened text must still read back within one part in a million of the value, and with
      // its sign, since -1e30 needs a ratio near +1.
      EXPECT_NEAR(std::strtod(text, nullptr) / c.value, 1.0, 1e-6) << text;
    }
  }
  // Sets Strips back to 4 for the other tests of the shared instance.
  EXPECT_EQ(SetValue(kStrips, 4.0f), ffgl::kSuccess);
}

}  // namespace
