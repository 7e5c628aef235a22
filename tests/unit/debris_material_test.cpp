// The debris material table, field by field as the materials are defined, the choice the
// "Material" parameter makes, and the debris clock.
#include "debris/debris_material.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "debris/debris_clock.h"

namespace {

using kiv::DebrisMaterial;

// One row per field, one column per material (0 Fragment .. 9 Digital), as the table of
// materials is written; read into the record through the field pointer.
struct FieldRow {
  const char* name;
  float DebrisMaterial::*field;
  float values[10];
};

const FieldRow kRows[] = {
    {"mG", &DebrisMaterial::mG, {0.03f, 4.9f, 4.9f, 4.9f, 4.9f, -0.9f, 0.0f, 2.2f, 4.9f, 3.0f}},
    {"mTau",
     &DebrisMaterial::mTau,
     {0.3f, 2.5f, 0.09f, 1.5f, 0.9f, 0.45f, 0.35f, 0.7f, 0.22f, 0.6f}},
    {"mInherit", &DebrisMaterial::mInherit, {2, 1.2f, 1.4f, 1.3f, 0.9f, 0.8f, 0.7f, 1.6f, 1.1f, 1}},
    {"mPop",
     &DebrisMaterial::mPop,
     {0.13f, 0.35f, 0.2f, 0.45f, 0.15f, 0.1f, 0.08f, 0.3f, 0.15f, 0.12f}},
    {"mSpin", &DebrisMaterial::mSpin, {3.5f, 6, 1.5f, 0, 0, 0.8f, 0, 0, 0, 0}},
    {"mFlutA", &DebrisMaterial::mFlutA, {0, 0, 0.28f, 0, 0, 0, 0, 0, 0, 0}},
    {"mFlutW", &DebrisMaterial::mFlutW, {0, 0, 5, 0, 0, 0, 0, 0, 0, 0}},
    {"mStretch", &DebrisMaterial::mStretch, {0, 0, 0, 0.12f, 0.25f, 0, 0, 0.35f, 0.05f, 0}},
    {"mExpand", &DebrisMaterial::mExpand, {0, 0, 0, 0, 0, 2.2f, 0, 0, 0, 0}},
    {"mTwinkle", &DebrisMaterial::mTwinkle, {0, 0, 0, 0, 0, 0, 1, 0.3f, 0, 0}},
    {"mAdditive", &DebrisMaterial::mAdditive, {0, 0, 0, 0, 0, 0.5f, 1, 1, 0, 0}},
    {"mLife", &DebrisMaterial::mLife, {1.8f, 2.2f, 3, 1.4f, 1.6f, 2, 1, 0.9f, 1.6f, 1.2f}},
    {"mSizeMin",
     &DebrisMaterial::mSizeMin,
     {0.012f, 0.012f, 0.016f, 0.004f, 0.008f, 0.02f, 0.006f, 0.004f, 0.003f, 0.008f}},
    {"mSizeMax",
     &DebrisMaterial::mSizeMax,
     {0.034f, 0.03f, 0.032f, 0.012f, 0.022f, 0.045f, 0.016f, 0.01f, 0.007f, 0.02f}},
    {"mSpawn", &DebrisMaterial::mSpawn, {1, 1, 1, 2.2f, 1, 1.2f, 1.6f, 2, 3, 1.2f}},
    {"mDrip", &DebrisMaterial::mDrip, {0, 0, 0, 1, 1, 0, 0, 0, 0, 0}},
    {"mQuant", &DebrisMaterial::mQuant, {0, 0, 0, 0, 0, 0, 0, 0, 0, 1}},
    {"mTurb", &DebrisMaterial::mTurb, {0, 0, 0, 0, 0, 0.25f, 0.05f, 0, 0.02f, 0}},
    {"mSizeBy", &DebrisMaterial::mSizeBy, {0.3f, 1, 0.5f, -1, -0.5f, 1, 0, -0.3f, 0, 0.5f}},
    {"mRest", &DebrisMaterial::mRest, {0.25f, 0.45f, 0.1f, 0.05f, 0, 0, 0, 0.5f, 0.2f, 0.3f}},
    {"mFric", &DebrisMaterial::mFric, {0.4f, 0.3f, 0.6f, 0.25f, 0.9f, 0.05f, 0, 0.2f, 0.5f, 0.3f}},
    {"mCollide", &DebrisMaterial::mCollide, {1, 1, 1, 1, 1, 1, 0, 1, 1, 1}},
};
const int kShapes[10] = {0, 1, 2, 3, 3, 4, 5, 6, 7, 8};

TEST(DebrisMaterials, EveryFieldOfEveryRecordIsAsDefined) {
  const auto& table = kiv::DebrisMaterials();
  ASSERT_EQ(table.size(), 10u);
  for (int m = 0; m < 10; ++m) {
    SCOPED_TRACE("material " + std::to_string(m));
    for (const FieldRow& row : kRows) {
      // Exact: the record holds the single-precision value of the written decimal.
      EXPECT_EQ(table[m].*row.field, row.values[m]) << row.name;
    }
    EXPECT_EQ(table[m].mShape, kShapes[m]) << "mShape";
  }
  // 22 float fields and the shape: the record has nothing else.
  EXPECT_EQ(sizeof(kRows) / sizeof(kRows[0]), 22u);
  EXPECT_EQ(sizeof(DebrisMaterial), 23u * 4u);
}

TEST(DebrisMaterials, MaterialParameterSelectsTheRecord) {
  struct Case {
    float value;
    int autoMaterial;
    int record;
  };
  const Case cases[] = {
      {1.0f, 2, 2},   // "Auto" on the torn-strip effect: Leaf Paper
      {1.0f, 7, 7},   // "Auto" takes whatever the effect chose
      {2.0f, 2, 0},   // "Fragment"
      {4.0f, 0, 2},   // "Leaf Paper"
      {9.0f, 2, 7},   // "Sparks"
      {11.0f, 2, 9},  // "Digital"
      {1.49f, 5, 5},  // nearest option: still "Auto"
      {1.5f, 5, 0},   // halves go up: "Fragment"
      {3.5f, 0, 2},   // 4: "Leaf Paper"
      {14.0f, 0, 9},  // beyond the last label: the last record
      {0.0f, 3, 3},   // "None" is gated off before; if asked, it is the effect's own
      {-3.0f, 4, 4},  // below the labels: the effect's own
      {1.0f, 12, 9},  // the effect's own, clamped into the table
      {1.0f, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "Material " << c.value << ", auto " << c.autoMaterial);
    EXPECT_EQ(kiv::DebrisMaterialIndex(c.value, c.autoMaterial), c.record);
    EXPECT_EQ(&kiv::SelectDebrisMaterial(c.value, c.autoMaterial),
              &kiv::DebrisMaterials()[static_cast<std::size_t>(c.record)]);
  }
}

TEST(DebrisClock, SeedAndTimeAdvanceOnlyWhenStepped) {
  kiv::DebrisClock clock;
  EXPECT_EQ(clock.Frames(), 0u);
  EXPECT_EQ(clock.Time(), 0.0f);
  // The seed is (frames mod 9973) x 0.61803 + 1.
  clock.Advance(1.0f / 60.0f);
  EXPECT_FLOAT_EQ(clock.Seed(), 1.61803f);
  clock.Advance(1.0f / 60.0f);
  EXPECT_FLOAT_EQ(clock.Seed(), 2.23606f);
  EXPECT_FLOAT_EQ(clock.Time(), 2.0f / 60.0f);
  for (int i = 2; i < 9973; ++i) clock.Advance(0.5f);
  EXPECT_EQ(clock.Frames(), 9973u);
  EXPECT_EQ(clock.Seed(), 1.0f) << "period 9973";
  clock.Advance(0.5f);
  EXPECT_FLOAT_EQ(clock.Seed(), 1.61803f);
  // 2 / 60 + 9972 x 0.5 seconds, wrapped at 4096.
  EXPECT_NEAR(clock.Time(), std::fmod(2.0 / 60.0 + 9972 * 0.5, 4096.0), 2e-3);
  EXPECT_LT(clock.Time(), 4096.0f);
}

}  // namespace
