// The CPU field reference checked against the numbers the fields are known to
// produce, so GL tests that compare against it compare against the right thing.
#include "support/field_reference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using namespace kiv::fieldref;

// Builds a premultiplied grey, so y is the straight colour level: grey(0.16, 0.5) is {0.08, 0.08,
// 0.08, 0.5}.
Rgba grey(float y, float alpha) { return {y * alpha, y * alpha, y * alpha, alpha}; }

// ---- Mask ------------------------------------------------------------------------

TEST(FieldReferenceMask, LumaKeyAroundThreshold) {
  struct Case {
    const char* name;
    Rgba sample;
    float expected;
  };
  // Threshold 0.12: straight 0.08 keys to 0, 0.16 to 1 and 0.12 to half. The half-alpha rows hold
  // premultiplied 0.08 but straight 0.16 and still key to 1, so the key works on straight colour.
  // Alpha 5e-5 gives 0 whatever the colour.
  const Case cases[] = {
      {"dark below band", grey(0.08f, 1.0f), 0.0f},
      {"bright above band", grey(0.16f, 1.0f), 1.0f},
      {"at threshold", grey(0.12f, 1.0f), 0.5f},
      {"half alpha keys straight colour", grey(0.16f, 0.5f), 1.0f},
      {"half alpha at threshold", grey(0.12f, 0.5f), 0.5f},
      {"no alpha, bright colour", {0.9f, 0.9f, 0.9f, 5e-5f}, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Mode 1.0 is the luma key, as the mode test below shows: the dark sample gives 0 there.
    EXPECT_NEAR(maskSample(c.sample, 1.0f, 0.12f).mask, c.expected, 1e-5f);
  }
}

TEST(FieldReferenceMask, ModeIsRoundedAndUnknownModesUseAlpha) {
  // Black at alpha 0.3 tells the three modes apart by their result alone.
  const Rgba dark = grey(0.0f, 0.3f);  // luma key would give 0, full frame 1, alpha 0.3
  struct Case {
    float mode;
    float expected;
  };
  // The mode is rounded: 0.4 and -0.4 go to 0 (alpha, 0.3), 0.6 to 1 (luma key, 0) and 1.6 to 2
  // (full frame, 1). An unknown mode such as 3 also falls back to alpha.
  const Case cases[] = {{0.0f, 0.3f}, {0.4f, 0.3f}, {0.6f, 0.0f}, {1.0f, 0.0f},
                        {1.6f, 1.0f}, {2.0f, 1.0f}, {3.0f, 0.3f}, {-0.4f, 0.3f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    EXPECT_NEAR(maskSample(dark, c.mode, 0.12f).mask, c.expected, 1e-6f);
  }
}

TEST(FieldReferenceMask, AlphaKeyedTexels) {
  // 4 x 4 input pixels per field texel.
  const float sr = 0.2f, sg = 0.6f, sb = 0.4f;
  // Rec. 601 luma of the straight colour: 0.0598 + 0.3522 + 0.0456 = 0.4576.
  const float y = 0.299f * sr + 0.587f * sg + 0.114f * sb;
  struct Case {
    const char* name;
    float alpha;
    float coverage;
    float lumaAlpha;
  };
  const Case cases[] = {{"outside", 0.0f, 0.0f, 0.0f},
                        {"inside", 1.0f, 1.0f, y},
                        {"half alpha", 0.5f, 0.5f, 0.5f * y}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each field texel is 0.5 uv wide on an 8 x 8 input, so it averages a 4 x 4 block.
    const Image input(8, 8, {sr * c.alpha, sg * c.alpha, sb * c.alpha, c.alpha});
    // Arguments after the input: the first field texel's centre, the field texel size, the used
    // part of the texture (maxUV), mode 0 (alpha) and the threshold. Red gets the alpha coverage
    // and alpha gets coverage times luma; green and blue stay 0.
    const Rgba m = maskTexel(input, {0.25f, 0.25f}, {0.5f, 0.5f}, {1.0f, 1.0f}, 0.0f, 0.12f);
    EXPECT_NEAR(m.r, c.coverage, 1e-6f);
    EXPECT_NEAR(m.a, c.lumaAlpha, 1e-6f);
    EXPECT_EQ(m.g, 0.0f);
    EXPECT_EQ(m.b, 0.0f);
  }
}

// The left field texel covers columns 0 to 3, of which 0 and 1 are opaque, so its coverage is 2 /
// 4 = 0.5. The right texel covers only transparent columns.
TEST(FieldReferenceMask, HalfCoveredTexelAveragesItsArea) {
  struct Case {
    const char* name;
    int texWidth, texHeight;
    Vec2 maxUV;
  };
  // The picture is 8 x 4 pixels; in the larger texture everything outside it
  // is opaque and must not leak in.
  const Case cases[] = {{"exact texture", 8, 4, {1.0f, 1.0f}},
                        {"padded texture", 16, 8, {0.5f, 0.5f}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Texels outside the 8 x 4 picture stay opaque white. The right texel reading 0 in the padded
    // case therefore shows that no tap reaches past maxUV 0.5.
    Image input(c.texWidth, c.texHeight, {1.0f, 1.0f, 1.0f, 1.0f});
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 8; ++x) input.at(x, y) = x < 2 ? Rgba{1, 1, 1, 1} : Rgba{};
    const Vec2 fieldTexel{0.5f, 1.0f};  // a 2 x 1 field over the picture
    EXPECT_NEAR(maskTexel(input, {0.25f, 0.5f}, fieldTexel, c.maxUV, 0.0f, 0.12f).r, 0.5f, 1e-6f);
    EXPECT_NEAR(maskTexel(input, {0.75f, 0.5f}, fieldTexel, c.maxUV, 0.0f, 0.12f).r, 0.0f, 1e-6f);
  }
}

// Mode 2 gives mask 1 however the alpha varies. The test then checks every texel of both blurs,
// edge texels included, and each channel must stay at 1.
TEST(FieldReferenceMask, FullFrameIsOneEverywhereAfterBothBlurs) {
  const int fw = 6, fh = 4;
  Image input(fw * 4, fh * 4);
  for (int y = 0; y < input.height; ++y)
    for (int x = 0; x < input.width; ++x)
      input.at(x, y) = grey(0.5f, static_cast<float>(x % 3) / 2.0f);
  // The field is 6 x 4, so each field texel again spans 4 x 4 input pixels.
  const Vec2 texel{1.0f / fw, 1.0f / fh};
  const Image raw = runPass(fw, fh, [&](Vec2 uv) {
    return maskTexel(input, uv, texel, {1, 1}, 2.0f, 0.12f);
  });
  const Image h = runPass(fw, fh, [&](Vec2 uv) {
    return blurTexel(raw, uv, {texel.x, 0.0f}, 0.0f);
  });
  // The last argument picks the pass: 0 is horizontal and 1 is vertical. The horizontal output h
  // is the vertical pass's input.
  const Image v = runPass(fw, fh, [&](Vec2 uv) { return blurTexel(h, uv, {0.0f, texel.y}, 1.0f); });
  for (const Rgba& t : v.texels) {
    EXPECT_NEAR(t.r, 1.0f, 1e-6f);
    EXPECT_NEAR(t.g, 1.0f, 1e-6f);
    EXPECT_NEAR(t.b, 1.0f, 1e-6f);
  }
}

// ---- Blur ------------------------------------------------------------------------

TEST(FieldReferenceBlur, ImpulseResponseHasTheStatedWidths) {
  const int w = 64;
  Image line(w, 1);
  // The impulse is only in red (the mask) and alpha. Any green or blue in the output is therefore
  // spread out of red by the horizontal pass.
  line.at(32, 0) = {1.0f, 0.0f, 0.0f, 0.25f};
  const Image h = runPass(w, 1, [&](Vec2 uv) {
    return blurTexel(line, uv, {1.0f / w, 0.0f}, 0.0f);
  });
  // Soft mask sigma 2 texels, wide mask sigma 12 texels (4 taps, 3 apart).
  EXPECT_NEAR(h.at(34, 0).g / h.at(32, 0).g, std::exp(-4.0f / (2.0f * 2.0f * 2.0f)), 1e-5f);
  // Soft: at 2 texels the ratio is exp(-4 / 8), about 0.607. Wide: at 3 texels it is exp(-9 /
  // 288), about 0.969.
  EXPECT_NEAR(h.at(35, 0).b / h.at(32, 0).b, std::exp(-9.0f / (2.0f * 12.0f * 12.0f)), 1e-5f);
  // Five texels from the impulse lies outside the soft kernel, which reaches 4 texels each way.
  EXPECT_EQ(h.at(37, 0).g, 0.0f);  // beyond the 9 taps
  // One texel away falls between wide taps, which sit 3 texels apart.
  EXPECT_EQ(h.at(33, 0).b, 0.0f);  // between the wide taps
  // Red and alpha come through the horizontal pass unchanged.
  EXPECT_EQ(h.at(32, 0).r, 1.0f);
  EXPECT_EQ(h.at(32, 0).a, 0.25f);
}

TEST(FieldReferenceBlur, VerticalPassBlursGreenAndBluePassesRedAndAlpha) {
  const int hgt = 40;
  Image col(1, hgt, {0.0f, 0.0f, 0.0f, 0.0f});
  // Green and blue are set directly here, since the vertical pass blurs the channels the
  // horizontal pass wrote.
  col.at(0, 20) = {0.7f, 1.0f, 1.0f, 0.3f};
  const Image v = runPass(1, hgt, [&](Vec2 uv) {
    return blurTexel(col, uv, {0.0f, 1.0f / hgt}, 1.0f);
  });
  EXPECT_EQ(v.at(0, 20).r, 0.7f);
  EXPECT_EQ(v.at(0, 20).a, 0.3f);
  EXPECT_EQ(v.at(0, 21).r, 0.0f);
  EXPECT_GT(v.at(0, 21).g, 0.0f);
  // Blue is non-zero 3 texels away, at the first wide tap.
  EXPECT_GT(v.at(0, 23).b, 0.0f);
}

// ---- Motion ----------------------------------------------------------------------

TEST(FieldReferenceMotion, SensitivityMapsToThresholdAndFullResponse) {
  struct Case {
    float sens;
    float change;
    float raw;
  };
  // Sensitivity 1 puts the threshold at 0.012 and full response by 0.05. Sensitivity 0 puts it at
  // 0.14 and full response by 0.37. A change at or below the threshold gives 0, and anything past
  // full response stays at 1.
  const Case cases[] = {{1.0f, 0.012f, 0.0f}, {1.0f, 0.05f, 1.0f}, {1.0f, 0.2f, 1.0f},
                        {0.0f, 0.14f, 0.0f},  {0.0f, 0.37f, 1.0f}, {0.0f, 0.1f, 0.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "sens " << c.sens << " change " << c.change);
    // The current value is 0.2 plus the change and the previous value is 0.2. The fourth argument
    // scales the result, and 0 turns it off.
    EXPECT_NEAR(motionRaw(0.2f + c.change, 0.2f, c.sens, 1.0f), c.raw, 1e-4f);
    EXPECT_EQ(motionRaw(0.2f + c.change, 0.2f, c.sens, 0.0f), 0.0f);
  }
  EXPECT_NEAR(motionThreshold(1.0f), 0.012f, 1e-7f);
  EXPECT_NEAR(motionThreshold(0.0f), 0.14f, 1e-7f);
}

TEST(FieldReferenceMotion, DecayFollowsTimeNotFrames) {
  struct Case {
    float param;
    float step;
    float expected;
  };
  // The parameter is the keep factor per 1/60 s. At a 1/30 s step it applies twice: 0.99 becomes
  // 0.9801. A parameter of 1 is held at 0.999 and a negative one at 0.
  const Case cases[] = {{0.99f, 1.0f / 30.0f, 0.99f * 0.99f},
                        {0.99f, 1.0f / 60.0f, 0.99f},
                        {0.92f, 1.0f / 60.0f, 0.92f},
                        {1.0f, 1.0f / 60.0f, 0.999f},
                        {-0.5f, 1.0f / 60.0f, 0.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.param << " at " << c.step);
    EXPECT_NEAR(timeDecay(c.param, c.step), c.expected, 1e-5f);
  }
}

TEST(FieldReferenceMotion, StillPictureFadesTheTrail) {
  const int w = 8, h = 6;
  // A uniform input equal to the last frame: nothing changed, so only the decay acts.
  const Image input(w * 4, h * 4, grey(0.4f, 1.0f));
  const Image prev(w, h, {0.5f, 0.0f, 0.4f, 1.0f});
  // One 60 Hz step gives exactly 0.92.
  const float decay = timeDecay(0.92f, 1.0f / 60.0f);
  const Rgba t =
      motionTexel(input, prev, prev.centre(3, 2), {1.0f / w, 1.0f / h}, {1, 1}, 0.5f, decay, 1.0f);
  EXPECT_NEAR(t.r, 0.5f * 0.92f, 1e-5f);
  EXPECT_EQ(t.g, 0.0f);
  // Blue stays 0.4, the previous blue and also the input's grey level.
  EXPECT_NEAR(t.b, 0.4f, 1e-6f);
  EXPECT_EQ(t.a, 1.0f);
}

TEST(FieldReferenceHistory, ThresholdFromSensitivity) {
  EXPECT_NEAR(historyThreshold(0.6f), 0.074f, 1e-6f);
}

// Isolated changed pixels count for nothing, five or more out of nine fully.
TEST(FieldReferenceHistory, RawMotionFromTheChangedCount) {
  // At most two changed texels out of the 3 x 3 neighbourhood give 0, and five or more give 1. A
  // scale argument of 0 forces 0.
  const struct {
    int changed;
    float raw;
  } cases[] = {{0, 0.0f}, {1, 0.0f}, {2, 0.0f}, {5, 1.0f}, {9, 1.0f}};
  for (const auto& c : cases) {
    EXPECT_EQ(historyRaw(c.changed, 1.0f), c.raw) << c.changed;
    EXPECT_EQ(historyRaw(c.changed, 0.0f), 0.0f) << c.changed;
  }
  // Three and four changed texels lie strictly between 0 and 1, with four above three.
  const float three = historyRaw(3, 1.0f), four = historyRaw(4, 1.0f);
  EXPECT_GT(three, 0.0f);
  EXPECT_LT(three, four);
  EXPECT_LT(four, 1.0f);
}

TEST(FieldReferenceHistory, IsolatedPixelIsNoiseAndABlockIsMotion) {
  const int w = 12, h = 12;
  const Vec2 texel{1.0f / w, 1.0f / h};
  const Image prev(w, h, grey(0.3f, 1.0f));
  const Image hist(w, h, {0.0f, 0.0f, 0.0f, 1.0f});
  // 0.074 sits well below the 0.6 jump from 0.3 to 0.9, so each brightened texel counts as
  // changed.
  const float thr = historyThreshold(0.6f);

  Image single = prev;
  single.at(6, 6) = grey(0.9f, 1.0f);
  Image block = prev;
  for (int y = 5; y <= 7; ++y)
    for (int x = 5; x <= 7; ++x) block.at(x, y) = grey(0.9f, 1.0f);

  // The 5 x 5 window covers every 3 x 3 neighbourhood that holds texel (6, 6). Each of them sees
  // only one changed texel, so each must give 0.
  for (int y = 4; y <= 8; ++y)
    for (int x = 4; x <= 8; ++x)
      EXPECT_EQ(historyTexel(single, prev, hist, prev.centre(x, y), texel, thr, 0.92f, 1.0f).g,
                0.0f);
  // At the block's centre all nine neighbours changed, so both green and red reach 1.
  const Rgba centre = historyTexel(block, prev, hist, prev.centre(6, 6), texel, thr, 0.92f, 1.0f);
  EXPECT_EQ(centre.g, 1.0f);
  EXPECT_EQ(centre.r, 1.0f);
  EXPECT_EQ(historyTexel(block, prev, hist, prev.centre(6, 6), texel, thr, 0.92f, 0.0f).g, 0.0f);
}

// ---- Physics ---------------------------------------------------------------------

TEST(FieldReferencePhysics, FrameStep) {
  struct Case {
    const char* name;
    double last, now;
    float expected;
  };
  // With no usable previous time, or when the clock stands still or goes back, the step is 1/60 s.
  // A 0.5 s gap is clamped to 1/15 s, 1 ms is raised to 1/240 s, and 1/30 s passes unchanged.
  const Case cases[] = {{"first step", -1.0, 5.0, 1.0f / 60.0f},
                        {"time stands still", 5.0, 5.0, 1.0f / 60.0f},
                        {"time goes back", 5.0, 4.0, 1.0f / 60.0f},
                        {"jump of half a second", 5.0, 5.5, 1.0f / 15.0f},
                        {"30 fps", 5.0, 5.0 + 1.0 / 30.0, 1.0f / 30.0f},
                        {"very fast", 5.0, 5.001, 1.0f / 240.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(physicsFrameStep(c.last, c.now), c.expected, 1e-7f);
  }
}

TEST(FieldReferencePhysics, BodyAtRestStaysAtRest) {
  // Arguments: previous body velocity, new body velocity, displacement, spring velocity, time step
  // and inertia.
  const SpringStep s = springStep({}, {}, {}, {}, 1.0f / 60.0f, 1.0f);
  EXPECT_EQ(s.velocity.x, 0.0f);
  EXPECT_EQ(s.displacement.x, 0.0f);
  EXPECT_EQ(s.displacement.y, 0.0f);
}

// Free oscillation: the spring rings at about 1.6 Hz natural frequency with
// damping ratio 0.35, an envelope time constant of about 0.28 s.
TEST(FieldReferencePhysics, FreeOscillationFrequencyAndDecay) {
  const float dt = 1.0f / 240.0f;
  // The body is released at 0.05 with no velocity and no motion of the body.
  Vec2 d{0.05f, 0.0f}, v{};
  std::vector<std::pair<float, float>> peaks;  // time, displacement
  float prev2 = d.x, prev1 = d.x;
  // The loop steps at 240 Hz for at most 3 s and stops once three positive peaks are found.
  for (int n = 1; n < 240 * 3 && peaks.size() < 3; ++n) {
    const SpringStep s = springStep({}, {}, d, v, dt, 1.0f);
    d = s.displacement;
    v = s.velocity;
    // prev1 is a peak when it rose from prev2 and the new value is no higher. Its time is (n - 1)
    // steps.
    if (n >= 2 && prev1 > prev2 && prev1 >= d.x && prev1 > 0.0f)
      peaks.emplace_back(static_cast<float>(n - 1) * dt, prev1);
    prev2 = prev1;
    prev1 = d.x;
  }
  ASSERT_GE(peaks.size(), 2u);
  const float period = peaks[1].first - peaks[0].first;
  const float zeta = kSpringDampingRatio;
  // The damped period is 1 / (fn sqrt(1 - zeta²)), so fn = 1 / (period sqrt(1 - zeta²)).
  const float naturalHz = 1.0f / (period * std::sqrt(1.0f - zeta * zeta));
  EXPECT_NEAR(naturalHz, 1.6f, 0.05f);
  // The envelope e^(-t/tau) shrinks by a factor of peak0 / peak1 over one period, so tau = period
  // / ln(peak0 / peak1). With zeta 0.35 and 1.6 Hz that gives 1 / (0.35 × 2π × 1.6), about 0.28 s.
  const float tau = period / std::log(peaks[0].second / peaks[1].second);
  EXPECT_NEAR(tau, 0.28f, 0.02f);
}

TEST(FieldReferencePhysics, StartingBodyPushesTheLayerBackThenOvershoots) {
  struct Case {
    float inertia;
    bool moves;
  };
  // Inertia 0 must leave the layer still. Inertia 1 and 2 must both give the lag, the overshoot
  // and the settling.
  for (const Case& c : {Case{1.0f, true}, Case{2.0f, true}, Case{0.0f, false}}) {
    SCOPED_TRACE(c.inertia);
    const float dt = 1.0f / 60.0f;
    Vec2 d{}, sv{}, vel{};
    float first = 0.0f, maxD = 0.0f, last = 0.0f;
    for (int n = 0; n < 180; ++n) {
      const Vec2 newVel{0.3f, 0.0f};  // constant speed from the first frame on
      // The velocity jumps from 0 to 0.3 on frame 0 only. Later frames pass equal old and new
      // velocities, so only the spring acts.
      const SpringStep s = springStep(vel, newVel, d, sv, dt, c.inertia);
      vel = newVel;
      d = s.displacement;
      sv = s.velocity;
      if (n == 0) first = d.x;
      maxD = std::max(maxD, d.x);
      last = d.x;
      // The body moves only along x, so y must stay exactly 0.
      EXPECT_EQ(d.y, 0.0f);
    }
    if (c.moves) {
      EXPECT_LT(first, 0.0f);  // against the acceleration
      EXPECT_GT(maxD, 0.0f);   // overshoot
      // After 180 frames (3 s) the ringing is below a thousandth of the first displacement.
      EXPECT_LT(std::fabs(last), 1e-3f * std::fabs(first));
    } else {
      EXPECT_EQ(first, 0.0f);
      EXPECT_EQ(maxD, 0.0f);
    }
  }
}

TEST(FieldReferencePhysics, ClockJumpKeepsAccelerationAndDisplacementBounded) {
  // Steps of 1/15 s with a body speeding up far beyond the limits.
  struct Case {
    const char* name;
    float velocityStep;
    float pinned;
  };
  const Case cases[] = {{"speeding up", 40.0f, -0.08f}, {"slowing down", -40.0f, 0.08f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A 1/15 s step with a speed rising by 40 each step is 600 uv/s².
    const float dt = 1.0f / 15.0f;
    Vec2 d{}, sv{}, vel{};
    for (int n = 1; n <= 30; ++n) {
      const Vec2 newVel{c.velocityStep * static_cast<float>(n),
                        -c.velocityStep * static_cast<float>(n)};
      const SpringStep s = springStep(vel, newVel, d, sv, dt, 2.0f);
      // The acceleration is clamped to exactly ±6, with the sign of the speed change.
      EXPECT_EQ(s.acceleration.x, c.velocityStep > 0.0f ? 6.0f : -6.0f);
      EXPECT_LE(std::fabs(s.displacement.x), 0.08f);
      EXPECT_LE(std::fabs(s.displacement.y), 0.08f);
      vel = newVel;
      d = s.displacement;
      sv = s.velocity;
    }
    // After 30 steps the displacement is held at the 0.08 limit, opposite the acceleration. The
    // mirrored y motion ends at the mirrored limit.
    EXPECT_EQ(d.x, c.pinned);
    EXPECT_EQ(d.y, -c.pinned);
  }
}

TEST(FieldReferencePhysics, FlatFieldMeasuresNoFlowAndVelocityDecays) {
  // Zero flow sums give zero trust and zero velocity.
  EXPECT_EQ(solveFlow({}, 1.0f).trust, 0.0f);
  EXPECT_EQ(solveFlow({}, 1.0f).vn.x, 0.0f);

  struct Case {
    const char* name;
    float softMask;
    float ratePerSecond;
  };
  // Soft mask 0.7 still decays at the inside rate.
  const Case cases[] = {
      {"inside", 1.0f, 1.5f}, {"outside", 0.0f, 4.0f}, {"at inner edge", 0.7f, 1.5f}};
  const int w = 16, h = 10;
  const float dt = 1.0f / 60.0f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A uniform field has no spatial gradient, so no flow can be measured.
    const Image field(w, h, {1.0f, c.softMask, c.softMask, 0.4f});
    // Previous signal equal to this one: no temporal change either.
    const Image physV(w, h, {0.0f, 0.0f, c.softMask, 0.4f});
    // Red and green hold the previous velocity, 0.2 and -0.1.
    const Image phys(w, h, {0.2f, -0.1f, 0.0f, 0.0f});
    const PhysicsTexel t =
        physicsTexel(field, phys, physV, field.centre(7, 4), {1.0f / w, 1.0f / h}, dt, 1.0f, 1.0f);
    // The velocity keeps exp(-rate × dt) of itself. Inside that is exp(-0.025), about 0.975, so
    // 0.2 becomes about 0.195. Outside it is exp(-4 / 60), about 0.936.
    const float keep = std::exp(-c.ratePerSecond * dt);
    EXPECT_NEAR(t.stage1.r, 0.2f * keep, 1e-6f);
    EXPECT_NEAR(t.stage1.g, -0.1f * keep, 1e-6f);
    EXPECT_EQ(t.stage0.b, c.softMask);
    EXPECT_NEAR(t.stage0.a, 0.4f, 1e-7f);
  }
}

// Velocities are in field uv per second: a soft body shifted by half a texel
// in one 1/60 s frame on a 24-texel-wide field moves at 0.5 / 24 x 60 = 1.25.
TEST(FieldReferencePhysics, FlowMeasuresUvPerSecond) {
  const int w = 24, h = 14;
  auto blob = [&](float cx) {
    Image im(w, h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        // A Gaussian 5 texels wide in x and 4 in y, centred on row 7. Its alpha is 0.3 of its
        // signal.
        const float dx = (static_cast<float>(x) - cx) / 5.0f, dy = static_cast<float>(y - 7) / 4.0f;
        const float g = std::exp(-(dx * dx + dy * dy));
        im.at(x, y) = {g, g, g, 0.3f * g};
      }
    return im;
  };
  // The blob moves half a texel along x between the two frames.
  const Image field = blob(11.5f), before = blob(11.0f);
  Image physV(w, h);
  // The previous frame goes into blue and alpha, with red and green (velocity) at 0, the same
  // layout as in the flat-field test.
  for (std::size_t i = 0; i < physV.texels.size(); ++i)
    physV.texels[i] = {0.0f, 0.0f, before.texels[i].g, before.texels[i].a};
  // The columns lie on both flanks of the blob, where the gradient is strong enough for a non-zero
  // trust.
  for (int x : {7, 10, 13, 16}) {
    SCOPED_TRACE(x);
    // Passing dt = 1/60 s turns the shift per frame into uv per second.
    const Flow f = solveFlow(
        flowSums(field, physV, field.centre(x, 7), {1.0f / w, 1.0f / h}, 1.0f / 60.0f), 1.0f);
    EXPECT_NEAR(f.vn.x, 1.25f, 0.1f);
    EXPECT_NEAR(f.vn.y, 0.0f, 1e-4f);
    EXPECT_GT(f.trust, 0.0f);
  }
}

TEST(FieldReferencePhysics, ColdStartWritesOnlyTheSignal) {
  const int w = 8, h = 8;
  Image field(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      field.at(x, y) = {1.0f, static_cast<float>(x) / 7.0f, static_cast<float>(x) / 7.0f,
                        static_cast<float>(y) / 7.0f};
  const Image phys(w, h, {0.3f, 0.3f, 0.05f, -0.05f});
  const Image physV(w, h, {0.5f, -0.5f, 0.0f, 0.0f});
  const Vec2 uv = field.centre(3, 5);
  // 0 in place of the usual 1 is the cold start. Red and green of stage 0 and all of stage 1 are
  // zero despite the non-zero phys and physV. Blue and alpha copy the field's green (3/7) and
  // alpha (5/7) at texel (3, 5).
  const PhysicsTexel t =
      physicsTexel(field, phys, physV, uv, {1.0f / w, 1.0f / h}, 1.0f / 60.0f, 0.0f, 1.0f);
  EXPECT_EQ(t.stage0.r, 0.0f);
  EXPECT_EQ(t.stage0.g, 0.0f);
  EXPECT_NEAR(t.stage0.b, 3.0f / 7.0f, 1e-6f);
  EXPECT_NEAR(t.stage0.a, 5.0f / 7.0f, 1e-6f);
  EXPECT_EQ(t.stage1.r, 0.0f);
  EXPECT_EQ(t.stage1.g, 0.0f);
  EXPECT_EQ(t.stage1.b, 0.0f);
  EXPECT_EQ(t.stage1.a, 0.0f);
}

// ---- Inertia pre-filter ------------------------------------------------------------

TEST(FieldReferenceInertia, NineTapsOnARoundDisc) {
  // aspYX is height over width, here 0.5625 for 1920 x 1080.
  const float aspYX = 1080.0f / 1920.0f;
  const auto taps = inertiaTaps(aspYX);
  float weights = 0.0f;
  for (const InertiaTap& t : taps) weights += t.weight;
  // The centre tap weighs 2 at offset zero, and the eight others share the remaining 8.
  EXPECT_EQ(weights, 10.0f);
  EXPECT_EQ(taps[0].weight, 2.0f);
  EXPECT_EQ(taps[0].offset.x, 0.0f);
  for (int k = 1; k < 9; ++k) {
    // Back in picture heights the taps lie on circles; the outermost at 0.04.
    const float onScreen = std::hypot(taps[k].offset.x / aspYX, taps[k].offset.y);
    // Radii grow with sqrt(k), so each tap covers an equal area of the disc. Tap 8 sits at 0.04
    // and tap 2 at 0.02. Dividing x by aspYX undoes the aspect scaling.
    EXPECT_NEAR(onScreen, 0.04f * std::sqrt(static_cast<float>(k) / 8.0f), 1e-6f);
  }
}

TEST(FieldReferenceInertia, ConstantDisplacementPassesThrough) {
  // Blue and alpha hold a constant displacement. The output carries it in red and green, with blue
  // 0 and alpha 1.
  const Image phys(32, 18, {0.7f, 0.7f, 0.03f, -0.02f});
  // Near a corner many taps fall outside the texture, yet the weighted mean must stay exact.
  for (const Vec2 uv : {Vec2{0.5f, 0.5f}, Vec2{0.01f, 0.99f}}) {
    const Rgba t = inertiaTexel(phys, uv, 18.0f / 32.0f);
    EXPECT_NEAR(t.r, 0.03f, 1e-6f);
    EXPECT_NEAR(t.g, -0.02f, 1e-6f);
    EXPECT_EQ(t.b, 0.0f);
    EXPECT_EQ(t.a, 1.0f);
  }
}

// ---- Stabilisation -----------------------------------------------------------------

TEST(FieldReferenceStabilisation, BlendFloor) {
  struct Case {
    float edgeSmooth;
    float step;
    float amin;
  };
  // Edge smoothing 0.8 keeps 0.72 per 1/60 s, so the floor is 1 - 0.72 = 0.28. At 1/30 s the keep
  // is squared, giving 1 - 0.5184 = 0.4816. Smoothing 1 gives a floor of 0.1, and 0 gives 1, which
  // means no smoothing.
  const Case cases[] = {{0.8f, 1.0f / 60.0f, 0.28f},
                        {0.8f, 1.0f / 30.0f, 1.0f - 0.72f * 0.72f},
                        {1.0f, 1.0f / 60.0f, 0.1f},
                        {0.0f, 1.0f / 60.0f, 1.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.edgeSmooth << " at " << c.step);
    EXPECT_NEAR(stabAmin(c.edgeSmooth, c.step), c.amin, 1e-5f);
  }
  EXPECT_NEAR(stabAmin(0.8f, 1.0f / 30.0f), 0.48f, 0.002f);
  // fieldStabAmin gives 1 (no smoothing) for 0 and for 0.0005.
  EXPECT_EQ(fieldStabAmin(0.0f, 1.0f / 60.0f), 1.0f);
  EXPECT_EQ(fieldStabAmin(0.0005f, 1.0f / 60.0f), 1.0f);
}

TEST(FieldReferenceStabilisation, InputAlphaFollowsMovesAtOnceAndFlickerSlowly) {
  const float amin = stabAmin(0.8f, 1.0f / 60.0f);
  // An alpha change of 0.05 blends at the 0.28 floor. A change of 0.5 is taken in full.
  EXPECT_NEAR(inputStabBlend(0.55f, 0.5f, amin), 0.28f, 1e-5f);
  EXPECT_EQ(inputStabBlend(1.0f, 0.5f, amin), 1.0f);

  const Rgba flicker = stabInputTexel(grey(0.5f, 0.55f), grey(0.5f, 0.5f), amin, 1.0f);
  // The alpha becomes 0.5 + 0.28 × 0.05 = 0.514. Red is the straight grey 0.5 times that alpha, so
  // colour is smoothed as straight colour and multiplied by alpha again.
  EXPECT_NEAR(flicker.a, 0.5f + 0.28f * 0.05f, 1e-5f);
  EXPECT_NEAR(flicker.r, 0.5f * flicker.a, 1e-5f);
}

TEST(FieldReferenceStabilisation, DroppedKeyKeepsLastColour) {
  const float amin = stabAmin(0.8f, 1.0f / 60.0f);
  const Rgba prev{0.2f, 0.4f, 0.6f, 1.0f};
  const Rgba cur{0.0f, 0.01f, 0.0f, 0.01f};  // straight colour green
  // The alpha falls from 1 to 0.01, which is taken at once. The straight colour comes from the
  // previous texel, not the input's green.
  const Rgba t = stabInputTexel(cur, prev, amin, 1.0f);
  EXPECT_NEAR(t.a, 0.01f, 1e-6f);
  EXPECT_NEAR(t.r, 0.2f * 0.01f, 1e-6f);
  EXPECT_NEAR(t.g, 0.4f * 0.01f, 1e-6f);
  EXPECT_NEAR(t.b, 0.6f * 0.01f, 1e-6f);

  // Without smoothing (amin 1) the alpha is the input's and only the colour
  // where it is nearly gone comes from before.
  const Rgba off = stabInputTexel(cur, prev, 1.0f, 1.0f);
  EXPECT_NEAR(off.a, 0.01f, 1e-6f);
  EXPECT_NEAR(off.b, 0.6f * 0.01f, 1e-6f);
  // At alpha 0.5 the input's own colour is used: 0.3 × 0.5 = 0.15.
  const Rgba covered = stabInputTexel(grey(0.3f, 0.5f), prev, 1.0f, 1.0f);
  EXPECT_NEAR(covered.r, 0.15f, 1e-6f);
  EXPECT_NEAR(covered.a, 0.5f, 1e-6f);
}

TEST(FieldReferenceStabilisation, ColdStartIgnoresHistory) {
  const Rgba cur = grey(0.4f, 0.6f);
  const Rgba junk{0.9f, 0.1f, 0.5f, 0.2f};
  // A last argument of 0 marks a cold start, so the output equals the current texel whatever the
  // history holds.
  const Rgba in = stabInputTexel(cur, junk, 0.28f, 0.0f);
  EXPECT_NEAR(in.a, cur.a, 1e-6f);
  EXPECT_NEAR(in.r, cur.r, 1e-6f);
  const Rgba field = stabFieldTexel(cur, junk, 0.28f, 0.0f);
  EXPECT_EQ(field.r, cur.r);
  EXPECT_EQ(field.a, cur.a);
}

TEST(FieldReferenceStabilisation, FieldSmoothsSmallChangesAndTakesLargeOnes) {
  const float amin = stabAmin(0.8f, 1.0f / 60.0f);
  const Rgba prev{0.5f, 0.5f, 0.0f, 0.2f};
  const Rgba cur{0.55f, 0.5f, 1.0f, 0.2f};
  // Red changes by 0.05 and is blended: 0.5 + 0.28 × 0.05. Blue jumps by 1 and is taken at once.
  // Green is unchanged.
  const Rgba t = stabFieldTexel(cur, prev, amin, 1.0f);
  EXPECT_NEAR(t.r, 0.5f + 0.28f * 0.05f, 1e-5f);
  EXPECT_EQ(t.b, 1.0f);
  EXPECT_NEAR(t.g, 0.5f, 1e-7f);

  // fieldStabAmin(0) is 1, so red follows the input exactly.
  const Rgba through = stabFieldTexel(cur, prev, fieldStabAmin(0.0f, 1.0f / 60.0f), 1.0f);
  EXPECT_NEAR(through.r, cur.r, 1e-7f);
}

}  // namespace
