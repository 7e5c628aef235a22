// The CPU model of the torn-strip effect against the numbers the effect is known to produce;
// GL tests trust this model to predict pixels, so it must get these right first.
#include "support/sorvaneth_reference.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace kiv::sorvanethref;

// Input stubs for predictPixel: a fully transparent source and a subject value of zero everywhere.
Rgba Transparent(Vec2) { return {0.0f, 0.0f, 0.0f, 0.0f}; }
float NoSubject(Vec2) { return 0.0f; }

// Frozen strips that are all shown and not slid: each strip covers its edges exactly.
Settings Still() {
  // Speed 0 freezes the strips, slide 0 keeps them in place and show 1 shows every strip; at 64x64
  // one pixel is 1/64 of the unit height.
  Settings s;
  s.speed = 0.0f;
  s.slide = 0.0f;
  s.show = 1.0f;
  s.width = 64.0f;
  s.height = 64.0f;
  return s;
}

// Fractional settings round half up: 4.4 gives 4 strips and 4.5 gives 5.
TEST(SorvanethReference, StripCountRoundsHalfUp) {
  const struct {
    float strips;
    float count;
  } cases[] = {{1.0f, 1.0f}, {4.4f, 4.0f}, {4.5f, 5.0f}, {10.0f, 10.0f}};
  for (const auto& c : cases) EXPECT_EQ(stripCount(c.strips), c.count) << c.strips;
}

// With one strip, rows 0 and 1 give flat edges across x: the lower edge at 0.16 and the upper edge
// at about 0.831 once 0.06 is added. Points at y 0.15 and 0.84 fall outside both and give si -1.
TEST(SorvanethReference, OneStripSpansTheMiddle) {
  const EdgeTable table(1.0f, 0.0f);
  for (float x : {0.0f, 0.37f, 1.0f}) {
    EXPECT_NEAR(table.edgeAt(0, x), 0.16f, 1e-6f) << x;  // hash11( 0 ) is 0
    EXPECT_NEAR(table.edgeAt(1, x) + 0.06f, 0.831f, 5e-4f) << x;
  }
  EXPECT_EQ(stripAt(table, 1.0f, {0.5f, 0.5f}).si, 0);
  EXPECT_EQ(stripAt(table, 1.0f, {0.5f, 0.15f}).si, -1);
  EXPECT_EQ(stripAt(table, 1.0f, {0.5f, 0.84f}).si, -1);
}

// With tear 0, bnd gives the same value at every x, for each edge index and strip count.
TEST(SorvanethReference, TearZeroGivesStraightEdges) {
  for (float n : {2.0f, 8.0f, 20.0f})
    for (int i = 0; i < 20; ++i)
      for (float x : {0.1f, 0.5f, 0.93f})
        EXPECT_EQ(bnd(static_cast<float>(i), n, x, 0.0f), bnd(static_cast<float>(i), n, 0.0f, 0.0f))
            << "edge " << i << " of " << n << " at " << x;
}

// Over 401 samples on each of 20 edges, the wobble must stay within 0.0175 per unit of tear and
// still exceed 0.005, so edges are ragged but bounded.
TEST(SorvanethReference, WobbleStaysWithinItsBound) {
  for (float tear : {0.5f, 1.0f}) {
    float largest = 0.0f;
    for (int i = 0; i < 20; ++i) {
      for (int k = 0; k <= 400; ++k) {
        const float x = static_cast<float>(k) / 400.0f;
        const float d = std::fabs(bnd(static_cast<float>(i), 20.0f, x, tear) -
                                  bnd(static_cast<float>(i), 20.0f, x, 0.0f));
        largest = std::fmax(largest, d);
      }
    }
    EXPECT_LE(largest, 0.0175f * tear + 1e-6f) << tear;
    EXPECT_GT(largest, 0.005f * tear) << "edges should be ragged at Tear " << tear;
  }
}

// Frozen with show 0, only strip 0 stays visible, whatever the time.
TEST(SorvanethReference, ShowZeroKeepsOnlyStripZeroWhileFrozen) {
  for (float time : {0.0f, 3.7f, 1000.0f}) {
    EXPECT_TRUE(stripVisible(0, time, 0.0f, 0.0f)) << time;
    for (int si = 1; si < kMaxStrips; ++si) EXPECT_FALSE(stripVisible(si, time, 0.0f, 0.0f)) << si;
  }
}

TEST(SorvanethReference, ShowOneShowsEveryStrip) {
  for (float speed : {0.0f, 0.5f, 3.0f})
    for (float time : {0.0f, 7.3f, 250.0f})
      for (int si = 0; si < kMaxStrips; ++si)
        EXPECT_TRUE(stripVisible(si, time, speed, 1.0f)) << si << " " << speed << " " << time;
}

// With speed 0 the offset is sin(2.3 si) * slide * 0.25 * (2 hash11(si) - 1) at every time, and it
// must stay within a quarter of slide.
TEST(SorvanethReference, FrozenSlideKeepsAFixedOffset) {
  for (float slide : {0.0f, 0.5f, 1.0f}) {
    for (int si = 0; si < kMaxStrips; ++si) {
      const float fs = static_cast<float>(si);
      const float fixed = std::sin(2.3f * fs) * slide * 0.25f * (2.0f * hash11(fs) - 1.0f);
      for (float time : {0.0f, 12.5f, 3000.0f})
        EXPECT_NEAR(slideOffset(si, time, 0.0f, slide), fixed, 1e-6f) << si << " at " << time;
      EXPECT_LE(std::fabs(fixed), 0.25f * slide);
    }
  }
}

// With tear 0 and the second argument 50, a first argument of 2 or less gives a full rim, 3 gives
// 0.5 and 4 or more gives 0; a second argument of 1 gives 1 even at 50.
TEST(SorvanethReference, RimAtTearZeroFadesFromTwoToFourPixels) {
  const struct {
    float ed;
    float edx;
    float rim;
  } cases[] = {{1.5f, 50.0f, 1.0f}, {2.0f, 50.0f, 1.0f}, {3.0f, 50.0f, 0.5f},
               {4.0f, 50.0f, 0.0f}, {9.0f, 50.0f, 0.0f}, {50.0f, 1.0f, 1.0f}};
  for (const auto& c : cases)
    EXPECT_NEAR(torn(c.ed, c.edx, 0.0f, 0.3f, 2), c.rim, 1e-6f) << c.ed << " " << c.edx;
}

// edgeAt clamps x: 0 and below read texel 0, while 1 and above read texel 4095; rows 0 and 7 are
// the first and last of the eight a four-strip table uses.
TEST(SorvanethReference, EdgeLookupReachesBothEndsOfTheTable) {
  const EdgeTable table(4.0f, 1.0f);
  for (int row : {0, 7}) {
    EXPECT_EQ(table.edgeAt(row, 0.0f), table.texel(0, row));
    EXPECT_EQ(table.edgeAt(row, -0.5f), table.texel(0, row));
    EXPECT_NEAR(table.edgeAt(row, 1.0f), table.texel(4095, row), 1e-7f);
    EXPECT_NEAR(table.edgeAt(row, 1.5f), table.texel(4095, row), 1e-7f);
  }
}

TEST(SorvanethReference, HighestStripWinsWhereStripsOverlap) {
  // Ten strips leave 0.04 of height per edge, so the 0.06 extension makes most neighbours overlap.
  const EdgeTable table(10.0f, 0.0f);
  const float x = 0.5f;
  int overlaps = 0;
  // lo..hi is where strip k's extended span meets strip k+1's; a point midway must resolve to the
  // higher strip.
  for (int k = 0; k + 1 < kMaxStrips; ++k) {
    const float lo = std::fmax(table.edgeAt(2 * k, x), table.edgeAt(2 * k + 2, x));
    const float hi = std::fmin(table.edgeAt(2 * k + 1, x), table.edgeAt(2 * k + 3, x)) + 0.06f;
    if (lo >= hi) continue;
    ++overlaps;
    EXPECT_EQ(stripAt(table, 10.0f, {x, 0.5f * (lo + hi)}).si, k + 1)
        << "strips " << k << ", " << k + 1;
  }
  // At least five neighbouring pairs must overlap, so the highest-wins rule is really exercised.
  EXPECT_GE(overlaps, 5);
}

// With a transparent source and background 1, the strip's inside is opaque black, its rim is
// opaque neutral grey (r equals g), and outside the strip stays fully transparent.
TEST(SorvanethReference, TransparentInputWithFullBackgroundShowsBlackPaper) {
  Settings s = Still();
  s.strips = 1.0f;
  s.tear = 0.0f;
  s.background = 1.0f;
  const EdgeTable table(s.strips, s.tear);

  const Rgba inside = predictPixel(table, s, {0.5f, 0.5f}, Transparent, NoSubject);
  EXPECT_EQ(inside.r, 0.0f);
  EXPECT_EQ(inside.a, 1.0f);

  // One pixel above the lower edge: fully rim, paper white 0.93 with a grain of up to -10 %.
  const Rgba rim = predictPixel(table, s, {0.5f, 0.16f + 1.0f / 64.0f}, Transparent, NoSubject);
  EXPECT_EQ(rim.a, 1.0f);
  EXPECT_GE(rim.r, 0.93f * 0.9f - 1e-6f);
  EXPECT_LE(rim.r, 0.93f + 1e-6f);
  EXPECT_EQ(rim.r, rim.g);

  const Rgba outside = predictPixel(table, s, {0.5f, 0.05f}, Transparent, NoSubject);
  EXPECT_EQ(outside.a, 0.0f);
  EXPECT_EQ(outside.r, 0.0f);
}

// Mono 1 replaces the colour by its luma, so pure red gives 0.299 in each channel; mono 0 leaves
// red unchanged.
TEST(SorvanethReference, MonoTurnsTheStripGrey) {
  Settings s = Still();
  s.strips = 1.0f;
  const EdgeTable table(s.strips, s.tear);
  const auto red = [](Vec2) { return Rgba{1.0f, 0.0f, 0.0f, 1.0f}; };

  const struct {
    float mono;
    Rgba expected;
  } cases[] = {{1.0f, {0.299f, 0.299f, 0.299f, 1.0f}}, {0.0f, {1.0f, 0.0f, 0.0f, 1.0f}}};
  for (const auto& c : cases) {
    s.mono = c.mono;
    const Rgba p = predictPixel(table, s, {0.5f, 0.5f}, red, NoSubject);
    EXPECT_NEAR(p.r, c.expected.r, 1e-6f) << c.mono;
    EXPECT_NEAR(p.g, c.expected.g, 1e-6f) << c.mono;
    EXPECT_NEAR(p.b, c.expected.b, 1e-6f) << c.mono;
    EXPECT_EQ(p.a, 1.0f) << c.mono;
  }
}

// With mix 0 the output is the input with rgb clamped to alpha: 0.8 becomes 0.5, while 0.2 and
// alpha 0.5 stay, at both sample points.
TEST(SorvanethReference, MixZeroReturnsTheInputThroughSafePM) {
  Settings s = Still();
  s.mix = 0.0f;
  const EdgeTable table(s.strips, s.tear);
  const auto hot = [](Vec2) { return Rgba{0.8f, 0.2f, 0.2f, 0.5f}; };  // rgb above alpha
  for (Vec2 uv : {Vec2{0.5f, 0.5f}, Vec2{0.5f, 0.03f}}) {
    const Rgba p = predictPixel(table, s, uv, hot, NoSubject);
    EXPECT_NEAR(p.r, 0.5f, 1e-6f);
    EXPECT_NEAR(p.g, 0.2f, 1e-6f);
    EXPECT_NEAR(p.b, 0.2f, 1e-6f);
    EXPECT_NEAR(p.a, 0.5f, 1e-6f);
  }
}

}  // namespace
