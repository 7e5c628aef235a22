// The panel's status area keeps its height: messages coming and going, and the
// lasting status lines, move nothing below it, so a click aimed at a slider
// lands on that slider whatever the preview has just said.
#include "tools/preview/panel_view.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <memory>
#include <optional>
#include <string>

#include "support/gl_test_env.h"
#include "support/headless_imgui.h"

namespace kiv::preview {
namespace {

constexpr float kWidth = 400.0f, kHeight = 900.0f;
constexpr const char* kPanelWindow = "Kiv Sorvaneth";

class PanelViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::Context();
    std::string error;
    auto instance = host::PluginInstance::Create(test::Plugin(), 64, 36, &error);
    ASSERT_TRUE(instance) << error;
    model_ = std::make_unique<PanelModel>(test::Plugin().Parameters(instance->Handle()));
    imgui_ = std::make_unique<test::HeadlessImGui>(kWidth, kHeight);
  }
  void TearDown() override { imgui_.reset(); }

  void Frame(float x, float y) {
    ImGuiIO& io = ImGui::GetIO();
    io.DeltaTime = 1.0f / 60.0f;
    io.MousePos = ImVec2(x, y);
    ImGui::NewFrame();
    DrawPanel(0.0f, kWidth, kHeight, model_.get(), &transport_, &state_, &messages_, facts_);
    ImGui::Render();
  }

  // The top of the first parameter's slider, found by hovering down the panel.
  float FirstSliderTop() {
    Frame(0, 0);
    const ImGuiWindow* window = ImGui::FindWindowByName(kPanelWindow);
    if (window == nullptr) return -1.0f;
    const int key = static_cast<int>(model_->Groups().front().positions.front());
    const std::string& label = model_->Widgets()[static_cast<std::size_t>(key)].label;
    const ImGuiID id = ImHashStr(label.c_str(), 0, ImHashData(&key, sizeof key, window->ID));
    for (float y = 0.5f; y < kHeight; y += 1.0f) {
      Frame(kWidth / 2.0f, y);
      if (ImGui::GetCurrentContext()->HoveredId == id) return y;
    }
    return -1.0f;
  }

  // The id of a button in the status area, and the first place, scanning the
  // top of the panel row by row, where the mouse is over it.
  ImGuiID StatusButton(const char* label) {
    Frame(0, 0);
    for (const ImGuiWindow* window : ImGui::GetCurrentContext()->Windows) {
      if (std::string(window->Name).find("/status") != std::string::npos) {
        return ImHashStr(label, 0, window->ID);
      }
    }
    return 0;
  }
  // The first place, scanning the panel row by row, where the mouse is over `id`.
  std::optional<ImVec2> PlaceOf(ImGuiID id, float step = 6.0f) {
    for (float y = 0.5f; y < kHeight; y += 2.0f) {
      for (float x = 0.5f; x < kWidth; x += step) {
        Frame(x, y);
        if (id != 0 && ImGui::GetCurrentContext()->HoveredId == id) return ImVec2(x, y);
      }
    }
    return std::nullopt;
  }
  ImGuiID PanelId(const char* label) {
    Frame(0, 0);
    const ImGuiWindow* window = ImGui::FindWindowByName(kPanelWindow);
    return window != nullptr ? ImHashStr(label, 0, window->ID) : 0;
  }

  std::optional<ImVec2> StatusButtonAt(const char* label) {
    const ImGuiID id = StatusButton(label);
    for (float y = 0.5f; y < 250.0f; y += 2.0f) {
      for (float x = 0.5f; x < kWidth; x += 6.0f) {
        Frame(x, y);
        if (id != 0 && ImGui::GetCurrentContext()->HoveredId == id) return ImVec2(x, y);
      }
    }
    return std::nullopt;
  }

  std::unique_ptr<PanelModel> model_;
  std::unique_ptr<test::HeadlessImGui> imgui_;
  Transport transport_{ClockMode::kRealTime, presets::FrameRate{30, 1}, 0.0, true};
  PanelState state_;
  Messages messages_;
  PanelFacts facts_;
};

TEST_F(PanelViewTest, MessagesAndStatusLinesMoveNothingBelowTheStatusArea) {
  facts_.input = "the demo subject";
  const float quiet = FirstSliderTop();
  ASSERT_GT(quiet, 0.0f) << "the first slider was not found";

  messages_.Error(
      "a long error that wraps over several lines of the panel, as a failed frame or "
      "an input that cannot be read does");
  for (int i = 0; i < 6; ++i) messages_.Note("note " + std::to_string(i));
  facts_.statusLines = {"lighter preview: half size (480x270)",
                        "recording take.mov: 12/120 frames"};
  facts_.lighterOffered = true;
  facts_.lighter = true;
  facts_.input = "a clip whose name is long enough to run past the edge of the panel by far.mov";
  EXPECT_EQ(FirstSliderTop(), quiet);
}

TEST_F(PanelViewTest, WhatAShowNeedsComesBeforeTheGroups) {
  const float firstGroup = FirstSliderTop();
  ASSERT_GT(firstGroup, 0.0f) << "the first slider was not found";
  for (const char* label : {"Look", "Record (R)"}) {
    const std::optional<ImVec2> place = PlaceOf(PanelId(label), 20.0f);
    ASSERT_TRUE(place) << label << " was not found";
    EXPECT_LT(place->y, firstGroup) << label << " comes after the parameter groups";
  }
}

TEST_F(PanelViewTest, TheLightnessButtonsKeepTheirPlaces) {
  facts_.input = "the demo subject";
  facts_.lighterOffered = true;
  const std::optional<ImVec2> lighter = StatusButtonAt("Lighter preview");
  ASSERT_TRUE(lighter) << "no Lighter preview button";

  // Taken: the lighter preview is said on a line of its own and in a message,
  // and "Full preview" is offered, not where the click that took it landed.
  facts_.lighterOffered = false;
  facts_.lighter = true;
  facts_.statusLines = {"lighter preview: half size (80x45)"};
  messages_.Note("lighter preview: half size (80x45)");
  const ImGuiID full = StatusButton("Full preview");
  ASSERT_TRUE(StatusButtonAt("Full preview")) << "no Full preview button";
  Frame(lighter->x, lighter->y);
  EXPECT_NE(ImGui::GetCurrentContext()->HoveredId, full)
      << "a double click on Lighter preview would undo it";

  // Offered again (Render Scale next): where it was the first time.
  facts_.lighterOffered = true;
  const std::optional<ImVec2> again = StatusButtonAt("Lighter preview");
  ASSERT_TRUE(again);
  EXPECT_EQ(again->x, lighter->x);
  EXPECT_EQ(again->y, lighter->y);
}

}  // namespace
}  // namespace kiv::preview
