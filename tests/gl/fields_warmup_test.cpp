// The first two frames after the field set (or the stabilised input) is made: every
// temporal pass ignores its history, so nothing undefined or stale reaches a field,
// and the first physics step is 1/60 s whatever the host clock says.
#include <gtest/gtest.h>

#include <cmath>

#include "support/field_reference.h"
#include "support/pipeline_harness.h"

namespace {

using kiv::fieldref::Image;
using kiv::fieldref::Rgba;
using kiv::test::DirectInstance;
using kiv::test::Pixel;

constexpr int kWidth = 240, kHeight = 16;
constexpr float kHalfFloatTolerance = 2e-3f;
// A copy through the filter may move a value by a rounding step of the target's format.
constexpr float kSameByte = 0.5f / 255.0f;
constexpr float kSameHalfFloat = 1e-3f;

// A white block moving 6 pixels a frame, and a band whose alpha flickers.
std::vector<std::uint8_t> MovingPicture(int frame) {
  return kiv::test::Picture(kWidth, kHeight, [frame](int x, int) {
    if (x >= 200) return Pixel{0.4f, 0.6f, 0.2f, (frame % 2 == 0 ? 200 : 213) / 255.0f};
    const int left = 40 + 6 * frame;
    return x >= left && x < left + 30 ? Pixel{1.0f, 1.0f, 1.0f, 1.0f}
                                      : Pixel{0.0f, 0.0f, 0.0f, 0.0f};
  });
}

float MaxChannel(const Image& image, float Rgba::*channel) {
  float m = 0.0f;
  for (const Rgba& t : image.texels) m = std::max(m, std::fabs(t.*channel));
  return m;
}

struct Observation {
  float stabChange;      // largest difference of the stabilised input from the input
  float fieldChange;     // largest difference of maskField from this frame's mask
  float motionRaw;       // largest raw motion in the motion field
  float motionTrail;     // largest trail in the motion field
  float revealRaw;       // largest raw motion in the reveal field
  float physics;         // largest body velocity or displacement
  float springVelocity;  // largest spring velocity
  float signalError;     // physVTex.ba against this frame's soft mask and luminance
};

Observation Observe(const FXBase& fx, const std::vector<std::uint8_t>& picture) {
  Observation o{};
  const Image input = kiv::test::ToImage(picture, kWidth, kHeight);
  const Image stab = kiv::test::ReadTarget(kiv::test::ReadHalf(fx.StabInputTargets()));
  o.stabChange = kiv::test::Compare(stab, input).max;
  const kiv::FieldSet& fields = fx.FieldTargets();
  const Image raw = kiv::test::ReadTarget(fields.maskRaw);
  const Image field = kiv::test::ReadTarget(kiv::test::ReadHalf(fields.maskField));
  o.fieldChange = kiv::test::Compare(field, raw).max;
  const Image motion = kiv::test::ReadTarget(kiv::test::ReadHalf(fields.motionField));
  o.motionRaw = MaxChannel(motion, &Rgba::g);
  o.motionTrail = MaxChannel(motion, &Rgba::r);
  const Image reveal = kiv::test::ReadTarget(kiv::test::ReadHalf(fx.RevealFieldTargets()));
  o.revealRaw = MaxChannel(reveal, &Rgba::g);
  const Image phys = kiv::test::ReadTarget(fields.physics.ReadField());
  for (float Rgba::*c : {&Rgba::r, &Rgba::g, &Rgba::b, &Rgba::a}) {
    o.physics = std::max(o.physics, MaxChannel(phys, c));
  }
  const Image physV = kiv::test::ReadTarget(fields.physics.ReadVelocity());
  o.springVelocity = std::max(MaxChannel(physV, &Rgba::r), MaxChannel(physV, &Rgba::g));
  for (std::size_t i = 0; i < physV.texels.size(); ++i) {
    o.signalError = std::max({o.signalError, std::fabs(physV.texels[i].b - field.texels[i].g),
                              std::fabs(physV.texels[i].a - field.texels[i].a)});
  }
  return o;
}

void ExpectCold(const Observation& o) {
  EXPECT_LE(o.stabChange, kSameByte) << "the input is taken unchanged";
  EXPECT_LE(o.fieldChange, kSameHalfFloat) << "the mask field is taken unchanged";
  EXPECT_EQ(o.motionRaw, 0.0f);
  EXPECT_EQ(o.motionTrail, 0.0f);
  EXPECT_EQ(o.revealRaw, 0.0f);
  EXPECT_EQ(o.physics, 0.0f);
  EXPECT_EQ(o.springVelocity, 0.0f);
  EXPECT_LE(o.signalError, kHalfFloatTolerance) << "the tracked signal is kept from frame one";
}

void ExpectWarm(const Observation& o) {
  EXPECT_GT(o.stabChange, 2.0f / 255.0f) << "the flickering band is smoothed";
  EXPECT_GT(o.fieldChange, 0.01f) << "the mask field is smoothed";
  EXPECT_GT(o.motionRaw, 0.5f);
  EXPECT_GT(o.revealRaw, 0.5f);
}

TEST(FieldsWarmUp, TemporalPassesIgnoreHistoryForTwoFrames) {
  DirectInstance instance(kWidth, kHeight);
  ASSERT_TRUE(instance.Ready());
  instance.Effect().Set("Motion_Mode", 1.0f);  // the reveal runs the motion history too
  kiv::host::InputTexture input(kWidth, kHeight);
  const FXBase& fx = instance.Effect();

  // The host clock starts far from zero and then jumps by 0.05 s.
  const double times[] = {100.0, 100.05, 100.1, 100.15};
  for (int frame = 0; frame < 4; ++frame) {
    SCOPED_TRACE(testing::Message() << "frame " << frame + 1);
    const auto picture = MovingPicture(frame);
    input.Upload(picture);
    ASSERT_EQ(instance.Frame(input, times[frame]), ffgl::kSuccess);
    const Observation o = Observe(fx, picture);
    if (frame < 2) {
      ExpectCold(o);
    } else {
      ExpectWarm(o);
    }
    EXPECT_FLOAT_EQ(fx.FrameStepSeconds(), frame == 0 ? 1.0f / 60.0f : 0.05f);
  }

  // A new output height makes a new field set: its passes start cold again, and so
  // does the physics clock.
  instance.Effect().ViewportChanged({0, 0, kWidth, 2 * kHeight});
  for (int frame = 4; frame < 7; ++frame) {
    SCOPED_TRACE(testing::Message() << "frame " << frame + 1 << " after the resize");
    const auto picture = MovingPicture(frame);
    input.Upload(picture);
    ASSERT_EQ(instance.Frame(input, times[3] + 0.05 * (frame - 3)), ffgl::kSuccess);
    EXPECT_EQ(fx.FieldTargets().size, (kiv::Size{480, 64}));
    const kiv::FieldSet& fields = fx.FieldTargets();
    const Image raw = kiv::test::ReadTarget(fields.maskRaw);
    const Image field = kiv::test::ReadTarget(kiv::test::ReadHalf(fields.maskField));
    const Image motion = kiv::test::ReadTarget(kiv::test::ReadHalf(fields.motionField));
    if (frame < 6) {
      EXPECT_LE(kiv::test::Compare(field, raw).max, kSameHalfFloat);
      EXPECT_EQ(MaxChannel(motion, &Rgba::g), 0.0f);
    } else {
      EXPECT_GT(kiv::test::Compare(field, raw).max, 0.01f);
      EXPECT_GT(MaxChannel(motion, &Rgba::g), 0.5f);
    }
    EXPECT_FLOAT_EQ(fx.FrameStepSeconds(), frame == 4 ? 1.0f / 60.0f : 0.05f);
  }
}

}  // namespace
