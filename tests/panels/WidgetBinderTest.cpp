// The binder between a panel's widgets and the settings model: rows give range, decimals and
// value; a model write moves the widget; a user change writes the model once; sliders keep
// exact values; widgets destroyed before the binder are left alone.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QTest>
#include <map>

#include "UiTestSupport.h"
#include "panels/widgets/BarSpinEdit.h"
#include "panels/widgets/FrameSlider.h"
#include "panels/widgets/WidgetBinder.h"

namespace quillora {
namespace {

using enum TSettingId;

// The raw pointers are owned by Panel through Qt's parent link, so nothing here deletes them.
// Panel has to stay the first member, because the initialisers below it pass its address as their
// parent.
struct TPanel {
    QWidget Panel;
    TFrameSlider* Slider = new TFrameSlider(&Panel);
    TFrBarSpinEdit* Spin = new TFrBarSpinEdit(&Panel);
    QCheckBox* Check = new QCheckBox(&Panel);
    QComboBox* Combo = new QComboBox(&Panel);
    TFrameSlider* Stray = new TFrameSlider(&Panel);
    // A widget meets its settings row by object name: the id without its leading "s", as in
    // FrameSlider_WetnessMod_via_Speed for sFrameSlider_WetnessMod_via_Speed. Changing a name here
    // sends that widget to Unbound().
    TPanel()
    {
        Slider->setObjectName("FrameSlider_WetnessMod_via_Speed");
        Spin->setObjectName("FrBarSpinEdit_FootprintScale");
        Check->setObjectName("Switch_Brush_ApplyTo_ActivePaint");
        Check->setCheckable(true);
        Combo->setObjectName("scGPComboBox_Footprint");
        Combo->addItems({"a", "b", "c", "d"});
        Stray->setObjectName("FrameSlider_NoSuchRow");
    }
};

class WidgetBinderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Counts each notification under its setting id, so a test can tell one write from two and
        // also see that none came.
        Token = Model.Subscribe([this](TSettingId id, double) { ++Writes[id]; }, true);
    }
    TSettingsModel Model;
    TPanel P;
    std::map<TSettingId, int> Writes;
    TSettingsModel::TObserverToken Token = 0;
};

TEST_F(WidgetBinderTest, RowsGiveRangeDecimalsAndValue)
{
    Model.SetValue(sFrBarSpinEdit_FootprintScale, 2.5);
    // The setup write above may already be counted. Clearing here leaves only what the binder's
    // constructor causes, which has to be nothing.
    Writes.clear();
    TWidgetBinder b(Model, P.Panel, "FrBrush");
    // Slider, spin edit, check box and combo box each find a row. Stray has none, so it is
    // reported by name and does not count here.
    EXPECT_EQ(b.BoundIds().size(), 4u);
    EXPECT_EQ(b.Unbound(), std::vector<std::string>{"FrameSlider_NoSuchRow"});
    const TSettingInfo& row = SettingInfo(sFrBarSpinEdit_FootprintScale);
    EXPECT_EQ(P.Spin->MinValue(), row.Min);
    EXPECT_EQ(P.Spin->MaxValue(), row.Max);
    EXPECT_EQ(P.Spin->Precision(), row.Decimals);
    EXPECT_DOUBLE_EQ(P.Spin->Value(), 2.5);
    EXPECT_DOUBLE_EQ(P.Slider->Value(), SettingInfo(sFrameSlider_WetnessMod_via_Speed).Default);
    // A fresh QCheckBox is unchecked, so the tick can only have come from the row's value in the
    // model.
    EXPECT_TRUE(P.Check->isChecked());
    EXPECT_TRUE(Writes.empty()) << "binding writes nothing back";
}

TEST_F(WidgetBinderTest, ModelWriteMovesWidgetWithoutWritingBack)
{
    TWidgetBinder b(Model, P.Panel, "FrBrush");
    Model.SetValue(sFrameSlider_WetnessMod_via_Speed, 0.8);
    Model.SetChecked(sSwitch_Brush_ApplyTo_ActivePaint, false);
    Model.SetItemIndex(sscGPComboBox_Footprint, 2);
    EXPECT_DOUBLE_EQ(P.Slider->Value(), 0.8);
    EXPECT_FALSE(P.Check->isChecked());
    EXPECT_EQ(P.Combo->currentIndex(), 2);
    // If the moved widget wrote its new value back as a change, the count would be 2. An id that
    // was never written reads as 0 through the map's operator[].
    EXPECT_EQ(Writes[sFrameSlider_WetnessMod_via_Speed], 1);
    EXPECT_EQ(Writes[sscGPComboBox_Footprint], 1);
}

TEST_F(WidgetBinderTest, UserChangeWritesModelOnce)
{
    TWidgetBinder b(Model, P.Panel, "FrBrush");
    P.Panel.show();
    P.Slider->Increment();
    EXPECT_DOUBLE_EQ(Model.Value(sFrameSlider_WetnessMod_via_Speed), 0.51);
    EXPECT_EQ(Writes[sFrameSlider_WetnessMod_via_Speed], 1);
    // Binding left the box ticked from its row, so a single click clears it.
    QTest::mouseClick(P.Check, Qt::LeftButton);
    EXPECT_FALSE(Model.Checked(sSwitch_Brush_ApplyTo_ActivePaint));
    EXPECT_EQ(Writes[sSwitch_Brush_ApplyTo_ActivePaint], 1);
    // Selecting the old text first makes the typed 3 replace it instead of joining it. Typing and
    // Return together may cause one write only.
    P.Spin->SpinEdit()->selectAll();
    QTest::keyClicks(P.Spin->SpinEdit(), "3");
    QTest::keyClick(P.Spin->SpinEdit(), Qt::Key_Return);
    EXPECT_DOUBLE_EQ(Model.Value(sFrBarSpinEdit_FootprintScale), 3);
    EXPECT_EQ(Writes[sFrBarSpinEdit_FootprintScale], 1);
}

TEST_F(WidgetBinderTest, SliderKeepsExactValueThroughTheModel)
{
    TWidgetBinder b(Model, P.Panel, "FrBrush");
    EXPECT_TRUE(Model.KeepsExact(sFrameSlider_WetnessMod_via_Speed));
    Model.SetValue(sFrameSlider_WetnessMod_via_Speed, 0.125);
    EXPECT_DOUBLE_EQ(P.Slider->Value(), 0.125);
    // The last value has to arrive in the model with all four decimals, as 0.3377 and not as a
    // rounded 0.34.
    P.Slider->SetValue(0.3333);
    P.Slider->SetValue(0.3377);  // moves the bar: the change is written exactly
    EXPECT_DOUBLE_EQ(Model.Value(sFrameSlider_WetnessMod_via_Speed), 0.3377);
}

TEST_F(WidgetBinderTest, DestroyedWidgetIsLeftAlone)
{
    TWidgetBinder b(Model, P.Panel, "FrBrush");
    // The widget's destructor takes it out of Panel's children, so Panel will not delete it a
    // second time. P.Slider dangles from here on and must not be used again in this test.
    delete P.Slider;
    Model.SetValue(sFrameSlider_WetnessMod_via_Speed, 0.9);  // must not touch the dead widget
    EXPECT_EQ(b.WidgetOf(sFrameSlider_WetnessMod_via_Speed), nullptr);
}

TEST_F(WidgetBinderTest, DestroyedBinderHearsNothing)
{
    {
        TWidgetBinder b(Model, P.Panel, "FrBrush");
    }
    Model.SetValue(sFrameSlider_WetnessMod_via_Speed, 0.9);
    // With the binder gone both directions are cut: the model write does not need the slider, and
    // the slider's step leaves the model at 0.9.
    P.Slider->Increment();
    EXPECT_DOUBLE_EQ(Model.Value(sFrameSlider_WetnessMod_via_Speed), 0.9);
}

} // namespace
} // namespace quillora
