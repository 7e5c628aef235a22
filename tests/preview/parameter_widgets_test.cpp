// The panel's parameter widgets as Dear ImGui draws them, driven with the
// mouse without a window: a slider dragged to either end, a combo entry picked
// and a reset button pressed leave in the real plug-in the values its own
// table gives for them.
#include "tools/preview/parameter_widgets.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cmath>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "host/ffgl_records.h"
#include "support/gl_test_env.h"
#include "support/headless_imgui.h"
#include "tools/preview/panel_model.h"

namespace kiv::preview {
namespace {

using test::Context;
using test::Plugin;

constexpr float kWidth = 600.0f, kHeight = 900.0f;
constexpr const char* kWindow = "parameters";

struct Box {
  float left = 1e9f, top = 1e9f, right = -1e9f, bottom = -1e9f;
  bool Found() const { return right >= left; }
  void Add(float x, float y) {
    left = std::min(left, x), right = std::max(right, x);
    top = std::min(top, y), bottom = std::max(bottom, y);
  }
};

class SendToInstance final : public ParameterSink {
 public:
  explicit SendToInstance(host::PluginInstance& instance) : instance_(instance) {}
  void SendParameter(std::uint32_t index, float value) override {
    instance_.SetParameter(index, value);
  }

 private:
  host::PluginInstance& instance_;
};

// Dear ImGui with no back end: a font atlas, a display size and a mouse.
class ParameterWidgetsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Context();
    std::string error;
    instance_ = host::PluginInstance::Create(Plugin(), 64, 36, &error);
    ASSERT_TRUE(instance_) << error;
    model_ = std::make_unique<PanelModel>(Plugin().Parameters(instance_->Handle()));
    imgui_ = std::make_unique<test::HeadlessImGui>(kWidth, kHeight);
  }
  void TearDown() override { imgui_.reset(); }

  // One frame of the panel with the mouse at (x, y).
  void Frame(float x, float y, bool down) {
    ImGuiIO& io = ImGui::GetIO();
    io.DeltaTime = 1.0f / 60.0f;
    io.MousePos = ImVec2(x, y);
    io.MouseDown[0] = down;
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(kWidth, kHeight));
    ImGui::Begin(kWindow, nullptr, ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize);
    ImGui::PushItemWidth(-110);
    DrawParameterWidgets(*model_);
    ImGui::PopItemWidth();
    ImGui::End();
    ImGui::Render();
  }
  void Click(float x, float y) {
    Frame(x, y, false);
    Frame(x, y, true);
    Frame(x, y, false);
  }
  ImGuiID Hovered() const { return ImGui::GetCurrentContext()->HoveredId; }

  // The widget's id as the panel made it: the parameter's position, then the text.
  static ImGuiID IdIn(const char* window, std::size_t position, const std::string& text) {
    const ImGuiWindow* found = ImGui::FindWindowByName(window);
    if (found == nullptr) return 0;
    const int key = static_cast<int>(position);
    const ImGuiID seed = ImHashData(&key, sizeof key, found->ID);
    return ImHashStr(text.c_str(), 0, seed);
  }

  // Where the mouse hovers `id` along a line of the panel: down the column at
  // `x`, or across the row at `y`.
  Box Down(ImGuiID id, float x) {
    Box box;
    for (float y = 0.5f; y < kHeight; y += 1.0f) {
      Frame(x, y, false);
      if (Hovered() == id) box.Add(x, y);
    }
    return box;
  }
  Box Across(ImGuiID id, float y) {
    Box box;
    for (float x = 0.5f; x < kWidth; x += 1.0f) {
      Frame(x, y, false);
      if (Hovered() == id) box.Add(x, y);
    }
    return box;
  }
  // A slider or combo: they span the middle of the panel.
  Box Find(ImGuiID id) {
    const Box column = Down(id, kWidth / 2.0f);
    if (!column.Found()) return column;
    return Across(id, (column.top + column.bottom) / 2.0f);
  }

  std::size_t PositionOf(const std::string& name) const {
    for (std::size_t i = 0; i < model_->Widgets().size(); ++i) {
      if (model_->Widgets()[i].name == name) return i;
    }
    ADD_FAILURE() << "no parameter " << name;
    return 0;
  }
  float Held(const std::string& name) {
    SendToInstance sink(*instance_);
    model_->SendChanges(sink);
    return instance_->GetParameter(model_->Widgets()[PositionOf(name)].index);
  }
  ffgl::RangeRecord Range(const std::string& name) const {
    ffgl::RangeRecord range{model_->Widgets()[PositionOf(name)].index, -1.0f, -1.0f};
    Plugin().Call(ffgl::kGetRange, &range);
    return range;
  }

  std::unique_ptr<host::PluginInstance> instance_;
  std::unique_ptr<PanelModel> model_;
  std::unique_ptr<test::HeadlessImGui> imgui_;
};

TEST_F(ParameterWidgetsTest, ASliderDraggedToItsEndsSendsThePluginsRange) {
  Frame(0, 0, false);
  for (const char* name : {"Strips", "Speed"}) {
    const std::size_t position = PositionOf(name);
    const Box slider = Find(IdIn(kWindow, position, model_->Widgets()[position].label));
    ASSERT_TRUE(slider.Found()) << name;
    const float middle = (slider.top + slider.bottom) / 2.0f;
    Click(slider.right, middle);
    EXPECT_EQ(Held(name), Range(name).maximum) << name;
    Click(slider.left, middle);
    EXPECT_EQ(Held(name), Range(name).minimum) << name;
  }
}

TEST_F(ParameterWidgetsTest, TheStripsSliderStopsOnWholeStrips) {
  Frame(0, 0, false);
  const std::size_t position = PositionOf("Strips");
  const Box slider = Find(IdIn(kWindow, position, model_->Widgets()[position].label));
  ASSERT_TRUE(slider.Found());
  const float middle = (slider.top + slider.bottom) / 2.0f;
  // Clicks across the slider: each lands on a whole count, and they reach most counts.
  std::set<float> held;
  for (int i = 1; i < 20; ++i) {
    Click(slider.left + (slider.right - slider.left) * static_cast<float>(i) / 20.0f, middle);
    const float value = Held("Strips");
    EXPECT_EQ(value, std::round(value)) << "a part of a strip at click " << i;
    held.insert(value);
  }
  EXPECT_GE(held.size(), 8u);
}

TEST_F(ParameterWidgetsTest, AComboEntryPickedSendsThatOptionsValue) {
  Frame(0, 0, false);
  const std::size_t position = PositionOf("Render_Scale");
  const ParameterWidget& widget = model_->Widgets()[position];
  const Box combo = Find(IdIn(kWindow, position, widget.label));
  ASSERT_TRUE(combo.Found());
  for (std::uint32_t option = 0; option < widget.labels.size(); ++option) {
    Click((combo.left + combo.right) / 2.0f, (combo.top + combo.bottom) / 2.0f);
    // The open list is a popup window of its own; its entries are named by their labels.
    const ImGuiWindow* popup = ImGui::GetCurrentContext()->NavWindow;
    ASSERT_NE(popup, nullptr);
    ASSERT_TRUE(popup->Flags & ImGuiWindowFlags_Popup) << widget.label << " did not open";
    const ImGuiID entry = ImHashStr(widget.labels[option].c_str(), 0, popup->ID);
    const Box box = Down(entry, (combo.left + combo.right) / 2.0f);
    ASSERT_TRUE(box.Found()) << widget.labels[option];
    Click((box.left + box.right) / 2.0f, (box.top + box.bottom) / 2.0f);
    ffgl::ElementQuery query{widget.index, option};
    EXPECT_EQ(Held("Render_Scale"),
              ffgl::ToFloat(Plugin().Call(ffgl::kGetParameterElementValue, &query)))
        << widget.labels[option];
  }
}

TEST_F(ParameterWidgetsTest, TheResetButtonSendsThePluginsDefault) {
  const std::size_t position = PositionOf("Tear");
  model_->Set(position, 0.9f);
  ASSERT_EQ(Held("Tear"), 0.9f);
  Frame(0, 0, false);
  // The button sits at the start of its parameter's row.
  const Box row = Find(IdIn(kWindow, position, model_->Widgets()[position].label));
  ASSERT_TRUE(row.Found());
  const Box reset = Across(IdIn(kWindow, position, "R"), (row.top + row.bottom) / 2.0f);
  ASSERT_TRUE(reset.Found());
  Click((reset.left + reset.right) / 2.0f, (reset.top + reset.bottom) / 2.0f);
  const std::uint32_t index = model_->Widgets()[position].index;
  EXPECT_EQ(Held("Tear"), ffgl::ToFloat(Plugin().Call(ffgl::kGetParameterDefault, index)));
}

// A parameter that keys move is marked on its own row, and only there.
TEST_F(ParameterWidgetsTest, AParameterMovedByKeysIsMarkedOnItsRow) {
  const std::size_t mix = PositionOf("Mix"), tear = PositionOf("Tear");
  model_->SetKeys(mix, "0:0, 2:1");
  Frame(0, 0, false);
  const Box mixRow = Find(IdIn(kWindow, mix, model_->Widgets()[mix].label));
  const Box tearRow = Find(IdIn(kWindow, tear, model_->Widgets()[tear].label));
  ASSERT_TRUE(mixRow.Found() && tearRow.Found());
  // The mark's text, found by its colour among what the window drew.
  auto markVerticesIn = [](const Box& row) {
    const ImU32 colour = ImGui::ColorConvertFloat4ToU32(
        ImVec4(kKeysMarkColour[0], kKeysMarkColour[1], kKeysMarkColour[2], kKeysMarkColour[3]));
    int count = 0;
    for (const ImDrawVert& vertex : ImGui::FindWindowByName(kWindow)->DrawList->VtxBuffer) {
      count += vertex.col == colour && vertex.pos.y >= row.top - 3.0f &&
               vertex.pos.y <= row.bottom + 3.0f && vertex.pos.x > row.right;
    }
    return count;
  };
  Frame(0, 0, false);
  EXPECT_GT(markVerticesIn(mixRow), 0);
  EXPECT_EQ(markVerticesIn(tearRow), 0);
  // Moved by hand, it holds its new value: the keys and their mark go.
  Click(mixRow.left, (mixRow.top + mixRow.bottom) / 2.0f);
  EXPECT_EQ(model_->Keys(mix), "");
  EXPECT_EQ(Held("Mix"), Range("Mix").minimum);
  Frame(0, 0, false);
  EXPECT_EQ(markVerticesIn(mixRow), 0);
}

}  // namespace
}  // namespace kiv::preview
