// The panel model against the real plug-in through the host library: its
// widgets are what the plug-in answers about its parameters, and what the
// widgets are moved to is what the plug-in then holds.
#include "tools/preview/panel_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/ffgl_records.h"
#include "support/gl_test_env.h"

namespace kiv::preview {
namespace {

using test::Context;
using test::Plugin;

// Code 8 for every value the model sends, and a note of which were sent.
class InstanceSink final : public ParameterSink {
 public:
  // Holds a reference to the instance, so a sink may only be used while that instance is alive.
  explicit InstanceSink(host::PluginInstance& instance) : instance_(instance) {}
  // The index is noted before the value is forwarded, so `sent` keeps the exact order and count of
  // the model's calls, duplicates included.
  void SendParameter(std::uint32_t index, float value) override {
    sent.push_back(index);
    instance_.SetParameter(index, value);
  }
  std::vector<std::uint32_t> sent;

 private:
  host::PluginInstance& instance_;
};

class PanelModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Context();
    std::string error;
    instance_ = host::PluginInstance::Create(Plugin(), 64, 36, &error);
    ASSERT_TRUE(instance_) << error;
    model_ = std::make_unique<PanelModel>(Plugin().Parameters(instance_->Handle()));
  }

  // This is a linear search by widget name. On a miss it records a non-fatal failure and returns
  // 0, so the test goes on using the first widget rather than crashing.
  std::size_t PositionOf(const std::string& name) const {
    for (std::size_t i = 0; i < model_->Widgets().size(); ++i) {
      if (model_->Widgets()[i].name == name) return i;
    }
    ADD_FAILURE() << "no parameter " << name;
    return 0;
  }

  // What the plug-in answers, asked code by code.
  ffgl::Result Ask(std::uint32_t code, std::uint64_t input) const {
    return Plugin().Call(code, input, instance_->Handle());
  }
  ffgl::RangeRecord Range(std::uint32_t index) const {
    // Both bounds start at -1. If the library leaves the record untouched, the -1 values fail the
    // range comparisons instead of passing by accident.
    ffgl::RangeRecord range{index, -1.0f, -1.0f};
    Plugin().Call(ffgl::kGetRange, &range);
    return range;
  }
  // Reads the value through the instance, not the model, so it shows what the plug-in actually
  // received.
  float Held(std::uint32_t index) const { return instance_->GetParameter(index); }

  std::unique_ptr<host::PluginInstance> instance_;
  std::unique_ptr<PanelModel> model_;
};

TEST_F(PanelModelTest, OneWidgetPerParameterAsThePluginDescribesIt) {
  // The widgets must match the parameters one to one, with position i holding parameter index i.
  const auto count = static_cast<std::uint32_t>(Ask(ffgl::kGetNumParameters, 0));
  ASSERT_EQ(model_->Widgets().size(), count);
  for (std::uint32_t i = 0; i < count; ++i) {
    const ParameterWidget& widget = model_->Widgets()[i];
    SCOPED_TRACE(widget.name);
    EXPECT_EQ(widget.index, i);
    EXPECT_EQ(widget.name, ffgl::ToPointer<const char>(Ask(ffgl::kGetParameterName, i)));
    char display[256] = {};
    // The size passed is one less than the zeroed buffer, so the text always keeps its terminating
    // zero.
    ffgl::TextRequest request{i, display, sizeof display - 1};
    ASSERT_EQ(Plugin().Call(ffgl::kGetParameterDisplayName, &request, instance_->Handle()),
              ffgl::kSuccess);
    EXPECT_EQ(widget.label, display);
    EXPECT_EQ(widget.defaultValue, ffgl::ToFloat(Ask(ffgl::kGetParameterDefault, i)));
    EXPECT_EQ(model_->Value(i), widget.defaultValue);
    const auto type = static_cast<std::uint32_t>(Ask(ffgl::kGetParameterType, i));
    // A standard parameter must become a slider bounded by the plug-in's range. Any other type
    // must be an option parameter and become a combo whose labels are the element names, in
    // element order.
    if (type == ffgl::kTypeStandard) {
      EXPECT_EQ(widget.kind, WidgetKind::kSlider);
      EXPECT_EQ(widget.minimum, Range(i).minimum);
      EXPECT_EQ(widget.maximum, Range(i).maximum);
    } else {
      ASSERT_EQ(type, ffgl::kTypeOption);
      EXPECT_EQ(widget.kind, WidgetKind::kCombo);
      const auto elements = static_cast<std::uint32_t>(Ask(ffgl::kGetNumParameterElements, i));
      ASSERT_EQ(widget.labels.size(), elements);
      for (std::uint32_t e = 0; e < elements; ++e) {
        ffgl::ElementQuery query{i, e};
        EXPECT_EQ(widget.labels[e], ffgl::ToPointer<const char>(
                                        Plugin().Call(ffgl::kGetParameterElementName, &query)));
      }
    }
  }
}

// Parameters whose table the plug-in's design states outright.
TEST_F(PanelModelTest, KnownParametersGetTheirKnownWidgets) {
  // The slider Strips spans 1 to 10 with default 4, and Render_Scale is a four-option combo
  // defaulting to 0. The label of Motion_Sens shows a space where its name has an underscore.
  const ParameterWidget& strips = model_->Widgets()[PositionOf("Strips")];
  EXPECT_EQ(strips.kind, WidgetKind::kSlider);
  EXPECT_EQ(strips.minimum, 1.0f);
  EXPECT_EQ(strips.maximum, 10.0f);
  EXPECT_EQ(strips.defaultValue, 4.0f);
  const ParameterWidget& scale = model_->Widgets()[PositionOf("Render_Scale")];
  EXPECT_EQ(scale.kind, WidgetKind::kCombo);
  EXPECT_EQ(scale.labels.size(), 4u);
  EXPECT_EQ(scale.defaultValue, 0.0f);
  EXPECT_EQ(model_->Widgets()[PositionOf("Motion_Sens")].label, "Motion Sens");
}

TEST_F(PanelModelTest, WhatTheWidgetsAreMovedToIsWhatThePluginHolds) {
  struct Move {
    const char* name;
    enum { kSliderToMinimum, kSliderToMaximum, kSliderTo, kChoose } how;
    float value;  // kSliderTo: the value; kChoose: the option
  } moves[] = {
      {"Strips", Move::kSliderToMaximum, 0}, {"Tear", Move::kSliderToMinimum, 0},
      {"Slide", Move::kSliderTo, 0.3f},      {"Render_Scale", Move::kChoose, 2},
      {"Motion_Mode", Move::kChoose, 1},
  };
  for (const Move& move : moves) {
    const std::size_t position = PositionOf(move.name);
    const ParameterWidget& widget = model_->Widgets()[position];
    switch (move.how) {
      case Move::kSliderToMinimum:
        model_->Set(position, widget.minimum);
        break;
      case Move::kSliderToMaximum:
        model_->Set(position, widget.maximum);
        break;
      case Move::kSliderTo:
        model_->Set(position, move.value);
        break;
      case Move::kChoose:
        model_->Choose(position, static_cast<std::size_t>(move.value));
        break;
    }
  }
  // Nothing reaches the plug-in before the frame that sends it.
  EXPECT_EQ(Held(PositionOf("Strips")), 4.0f);
  InstanceSink sink(*instance_);
  EXPECT_TRUE(model_->SendChanges(sink));

  // Held takes a parameter index, not a widget position, so each check maps the name through the
  // widget's index.
  const std::uint32_t strips = model_->Widgets()[PositionOf("Strips")].index;
  const std::uint32_t tear = model_->Widgets()[PositionOf("Tear")].index;
  EXPECT_EQ(Held(strips), Range(strips).maximum);
  EXPECT_EQ(Held(tear), Range(tear).minimum);
  EXPECT_EQ(Held(model_->Widgets()[PositionOf("Slide")].index), 0.3f);
  for (const char* name : {"Render_Scale", "Motion_Mode"}) {
    const ParameterWidget& widget = model_->Widgets()[PositionOf(name)];
    const Move* move = nullptr;
    // Finds the move by name to learn the chosen option: 2 for Render_Scale and 1 for Motion_Mode.
    for (const Move& m : moves) {
      if (std::string(m.name) == name) move = &m;
    }
    // The value of the chosen element, as the plug-in itself answers it.
    ffgl::ElementQuery query{widget.index, static_cast<std::uint32_t>(move->value)};
    EXPECT_EQ(Held(widget.index),
              ffgl::ToFloat(Plugin().Call(ffgl::kGetParameterElementValue, &query)))
        << name;
  }
  // Each moved parameter was sent once, in index order, and no other.
  std::vector<std::uint32_t> moved;
  for (const Move& move : moves) moved.push_back(model_->Widgets()[PositionOf(move.name)].index);
  // The sink records in index order, but the moves are listed in name order, so the expected list
  // is sorted before comparing.
  std::sort(moved.begin(), moved.end());
  EXPECT_EQ(sink.sent, moved);
  sink.sent.clear();
  EXPECT_FALSE(model_->SendChanges(sink));
  EXPECT_TRUE(sink.sent.empty());
}

TEST_F(PanelModelTest, ValuesOutsideTheRangeAreSentUnchangedAsAHostSendsThem) {
  const std::size_t position = PositionOf("Strips");
  // 12.5 lies above Strips' maximum of 10. The model sends it without clamping, and the plug-in
  // then holds exactly 12.5.
  model_->Set(position, 12.5f);
  InstanceSink sink(*instance_);
  model_->SendChanges(sink);
  EXPECT_EQ(Held(model_->Widgets()[position].index), 12.5f);
}

TEST_F(PanelModelTest, ResetSendsThePluginsDefault) {
  InstanceSink sink(*instance_);
  for (const char* name : {"Strips", "Material"}) {
    const std::size_t position = PositionOf(name);
    const ParameterWidget& widget = model_->Widgets()[position];
    if (widget.kind == WidgetKind::kCombo) {
      model_->Choose(position, widget.labels.size() - 1);
    } else {
      model_->Set(position, widget.maximum);
    }
    model_->SendChanges(sink);
    ASSERT_NE(Held(widget.index), ffgl::ToFloat(Ask(ffgl::kGetParameterDefault, widget.index)));
    EXPECT_FALSE(model_->IsDefault(position));
    // Reset only changes the model. The plug-in holds the default again only after the following
    // SendChanges.
    model_->Reset(position);
    model_->SendChanges(sink);
    EXPECT_EQ(Held(widget.index), ffgl::ToFloat(Ask(ffgl::kGetParameterDefault, widget.index)))
        << name;
    EXPECT_TRUE(model_->IsDefault(position));
  }
}

TEST_F(PanelModelTest, AFreshInstanceGetsEveryValueAgain) {
  const std::size_t position = PositionOf("Tear");
  model_->Set(position, 0.9f);
  InstanceSink first(*instance_);
  model_->SendChanges(first);
  // The plug-in instantiated again (a new size, a new plug-in file) starts at its defaults.
  std::string error;
  // Replacing the instance leaves the model still holding 0.9 for Tear, but the new instance
  // starts at its defaults.
  instance_ = host::PluginInstance::Create(Plugin(), 64, 36, &error);
  ASSERT_TRUE(instance_) << error;
  // Queues every widget, not only changed ones, so the new sink receives exactly one call per
  // widget.
  model_->QueueAll();
  InstanceSink again(*instance_);
  model_->SendChanges(again);
  EXPECT_EQ(again.sent.size(), model_->Widgets().size());
  EXPECT_EQ(Held(model_->Widgets()[position].index), 0.9f);
}

TEST_F(PanelModelTest, AComboShowsWhichOptionAValueIs) {
  const std::size_t position = PositionOf("Render_Scale");
  model_->Choose(position, 3);
  EXPECT_EQ(model_->OptionIndex(position), 3);
  // Values no option has (from a preset written by hand) show as themselves.
  for (float value : {1.5f, -1.0f, 4.0f}) {
    model_->Set(position, value);
    // None of 1.5, -1 and 4 is the value of any option, so each reports -1 while the model still
    // holds the value as set.
    EXPECT_EQ(model_->OptionIndex(position), -1) << value;
  }
  // Choosing an option the parameter lacks changes nothing.
  model_->Choose(position, 4);
  // The loop's last Set left 4.0. Choose(4) names a fifth option the combo lacks, so the value
  // stays at 4.0.
  EXPECT_EQ(model_->Value(position), 4.0f);
}

}  // namespace
}  // namespace kiv::preview
