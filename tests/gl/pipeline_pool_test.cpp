// The render-target pool: instances rendering at the same size on one context share
// one picture target, and it lives as long as one of them refers to it.
#include <gtest/gtest.h>

#include <memory>

#include "support/pipeline_harness.h"

namespace {

using kiv::test::DirectInstance;
using kiv::test::Pixel;

// Green tells the width the pass was told it draws into.
constexpr const char* kSizeProbe =
    "void main()\n{\n\tfragColor = vec4( 0.0, resolution.x / 320.0, 0.0, 1.0 );\n}\n";

int Green(DirectInstance& instance) {
  const auto pixels = instance.Output().ReadPixels();
  return pixels[(static_cast<std::size_t>(90) * 320 + 160) * 4 + 1];
}

class PipelinePool : public testing::Test {
 protected:
  void SetUp() override {
    kiv::test::Context();
    input_ = std::make_unique<kiv::host::InputTexture>(32, 18);
    input_->Upload(kiv::test::Picture(32, 18, [](int, int) { return Pixel{}; }));
    baseline_ = kiv::PoolEntriesOnCurrentContext();
  }
  std::unique_ptr<DirectInstance> HalfScaleInstance() {
    auto instance = std::make_unique<DirectInstance>(320, 180, kSizeProbe);
    instance->Effect().Set("Render_Scale", kiv::kScale50);
    return instance;
  }
  int Entries() const { return kiv::PoolEntriesOnCurrentContext() - baseline_; }

  const kiv::host::InputTexture& Input() const { return *input_; }

  std::unique_ptr<kiv::host::InputTexture> input_;
  int baseline_ = 0;
};

TEST_F(PipelinePool, TwoInstancesAtOneSizeShareOneTarget) {
  auto first = HalfScaleInstance();
  auto second = HalfScaleInstance();
  ASSERT_TRUE(first->Ready() && second->Ready());
  ASSERT_EQ(first->Frame(Input(), 1.0), ffgl::kSuccess);
  ASSERT_EQ(second->Frame(Input(), 1.0), ffgl::kSuccess);
  EXPECT_EQ(Entries(), 1);
  EXPECT_EQ(first->Effect().ScaledSlot().Target(), second->Effect().ScaledSlot().Target());
  EXPECT_EQ(first->Effect().ScaledSlot().SharedBy(), 2);

  // Tearing one down leaves the other rendering through the same target.
  first.reset();
  EXPECT_EQ(Entries(), 1);
  EXPECT_EQ(second->Effect().ScaledSlot().SharedBy(), 1);
  second->Output().Clear(0, 0, 0, 0);
  ASSERT_EQ(second->Frame(Input(), 2.0), ffgl::kSuccess);
  EXPECT_EQ(second->Effect().ScaledSlot().Target()->Width(), 160);
  EXPECT_NEAR(Green(*second), 128, 1) << "drawn at 160 pixels wide and copied out";

  second.reset();
  EXPECT_EQ(Entries(), 0);
}

TEST_F(PipelinePool, AnotherRenderSizeMovesTheSlot) {
  auto instance = HalfScaleInstance();
  ASSERT_TRUE(instance->Ready());
  ASSERT_EQ(instance->Frame(Input(), 1.0), ffgl::kSuccess);
  instance->Effect().Set("Render_Scale", kiv::kScale75);
  ASSERT_EQ(instance->Frame(Input(), 1.1), ffgl::kSuccess);
  const kiv::PoolSlot& slot = instance->Effect().ScaledSlot();
  ASSERT_NE(slot.Target(), nullptr);
  EXPECT_EQ(slot.Target()->Width(), 240);
  EXPECT_EQ(slot.Target()->Height(), 135);
  EXPECT_EQ(Entries(), 1) << "the 160 x 90 target went with its last reference";
  EXPECT_NEAR(Green(*instance), 191, 1);

  // A full-size frame draws directly and leaves the slot as it was.
  instance->Effect().Set("Render_Scale", kiv::kScaleFull);
  ASSERT_EQ(instance->Frame(Input(), 1.2), ffgl::kSuccess);
  EXPECT_EQ(Green(*instance), 255);
  EXPECT_EQ(slot.SharedBy(), 1);
  EXPECT_EQ(Entries(), 1);
}

// A context that cannot be told apart (null identity) shares no target, not even with
// another slot asking under the same null identity.
TEST_F(PipelinePool, UnknownContextGetsATargetOfItsOwn) {
  kiv::PoolSlot first, second;
  ASSERT_TRUE(first.Acquire(48, 32, nullptr));
  ASSERT_TRUE(second.Acquire(48, 32, nullptr));
  EXPECT_NE(first.Target(), second.Target());
  EXPECT_EQ(first.SharedBy(), 1);
  EXPECT_EQ(second.SharedBy(), 1);
  first.Release();
  second.Release();
}

}  // namespace
