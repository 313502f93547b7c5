// The value widgets' rules: read-back precision, clamping, the slider's snapping and silence,
// "Off", typing that waits for Enter, and the button frames' events.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <cmath>
#include <set>

#include "UiTestSupport.h"
#include "panels/widgets/BarSpinEdit.h"
#include "panels/widgets/Buttons.h"
#include "panels/widgets/FrameImageSlider.h"
#include "panels/widgets/FrameSlider.h"

namespace quillora {
namespace {

// Presses on the bar spin edit's progress bar at a fraction of its width and drags across.
std::set<double> DragValues(TFrBarSpinEdit& e, QWidget& bar)
{
    // The set drops repeats and keeps the values sorted, so a caller can read the smallest from
    // begin() and the largest from rbegin().
    std::set<double> seen;
    e.OnChange = [&] { seen.insert(e.Value()); };
    // Every pixel gets its own press and release, so each value comes from a fresh press and not
    // from a held drag. The last x equals the width, one past the final pixel column, to reach the
    // maximum.
    for (int x = 0; x <= bar.width(); ++x) {
        QTest::mousePress(&bar, Qt::LeftButton, {}, QPoint(x, bar.height() / 2));
        QTest::mouseRelease(&bar, Qt::LeftButton, {}, QPoint(x, bar.height() / 2));
    }
    return seen;
}

// The check is stored as a function so that each row builds its own widgets and no state passes
// from one case to the next.
struct TEdgeCase {
    const char* Name;
    std::function<void()> Check;
};

const TEdgeCase EdgeCases[] = {
    {"PrecisionTwoReadsNearestHundredth", [] {
         TFrBarSpinEdit e;
         e.SetPrecision(2);
         e.SetValue(0.125);
         // 0.125 and 0.25 are exact in binary, so both are true ties, and they go to the even
         // digit: 0.12 rather than 0.13, and 0.2 rather than 0.3.
         EXPECT_DOUBLE_EQ(e.Value(), 0.12);
         e.SetPrecision(1);
         e.SetValue(0.25);
         EXPECT_DOUBLE_EQ(e.Value(), 0.2);
     }},
    {"PrecisionZeroReadsUnrounded", [] {
         TFrBarSpinEdit e;
         e.SetPrecision(0);
         e.SetValue(0.125);
         // Zero precision does not round what Value() returns; the whole number comes from
         // ValueAsInt().
         EXPECT_DOUBLE_EQ(e.Value(), 0.125);
         EXPECT_EQ(e.ValueAsInt(), 0);
     }},
    {"OutOfRangeStoresNearestBound", [] {
         TFrBarSpinEdit e;
         e.SetMinValue(1);
         e.SetMaxValue(5);
         e.SetValue(9);
         // The write is not refused: 9 becomes the upper bound 5 and -3 becomes the lower bound 1.
         EXPECT_EQ(e.Value(), 5);
         e.SetValue(-3);
         EXPECT_EQ(e.Value(), 1);
     }},
    {"EqualBoundsDoNotClamp", [] {
         TFrBarSpinEdit e;
         e.SetMinValue(0);
         e.SetMaxValue(0);
         e.SetPrecision(0);
         // Minimum equal to maximum means no limits, so the value passes through instead of being
         // forced to 0.
         e.SetValue(1234.5);
         EXPECT_EQ(e.Value(), 1234.5);
         EXPECT_EQ(e.NormalziedValue(), 0);  // no division by an empty range
     }},
    {"SliderModeDragGivesElevenValues", [] {
         TFrameImageSlider s;
         s.resize(300, 35);
         s.show();
         QSlider* bar = s.BarSpinEdit()->GaugeBar();
         s.SetValue(1);  // the press at the left end then jumps to 0
         std::set<double> seen;
         s.OnChange = [&] { seen.insert(s.Value()); };
         // Press at the left end and drag across the whole bar, pixel by pixel.
         const int y = bar->height() / 2;
         QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(2, y));
         for (int x = 0; x <= bar->width(); ++x) {
             // The move is built by hand to carry the held left button: the event's own button is
             // none, as Qt expects for moves, while the button state says left.
             QMouseEvent move(QEvent::MouseMove, QPointF(x, y), bar->mapToGlobal(QPointF(x, y)), Qt::NoButton, Qt::LeftButton, {});
             QApplication::sendEvent(bar, &move);
         }
         QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(bar->width(), y));
         // Eleven distinct values, each a whole number of tenths, are the steps 0, 0.1 and so on
         // up to 1. The tolerance below allows for tenths that binary cannot hold exactly.
         EXPECT_EQ(seen.size(), 11u);
         for (double v : seen) EXPECT_NEAR(v * 10, std::round(v * 10), 1e-9) << v;
     }},
    {"PictureButtonsStepByIncrement", [] {
         TFrameImageSlider s;
         s.SetMaxValue(100);
         s.SetValue(50);
         int fired = 0;
         s.OnChange = [&] { ++fired; };
         // Image322 steps up and Image321 steps down by 0.1: 50 goes to 50.1, then two clicks down
         // give 50.0 and 49.9, with one event for each of the three clicks.
         QTest::mouseClick(s.Image322(), Qt::LeftButton);
         EXPECT_DOUBLE_EQ(s.Value(), 50.1);  // finer than a track position, still announced
         QTest::mouseClick(s.Image321(), Qt::LeftButton);
         QTest::mouseClick(s.Image321(), Qt::LeftButton);
         EXPECT_DOUBLE_EQ(s.Value(), 49.9);
         EXPECT_EQ(fired, 3);
     }},
    {"SliderSameBarPositionIsSilent", [] {
         TFrameSlider s;
         s.SetValue(0.5);
         int fired = 0;
         s.OnChange = [&] { ++fired; };
         s.SetValue(0.504);  // still position 50 at two decimals
         EXPECT_EQ(fired, 0);
         EXPECT_DOUBLE_EQ(s.Value(), 0.504);  // kept exactly
         // 0.51 is position 51, so the bar moves and the event fires. SetValueNoOnChange also
         // moves the value but stays silent.
         s.SetValue(0.51);
         EXPECT_EQ(fired, 1);
         s.SetValueNoOnChange(0.9);
         EXPECT_EQ(fired, 1);
         EXPECT_DOUBLE_EQ(s.Value(), 0.9);
     }},
    {"SliderUserChangeSnapsToBar", [] {
         TFrameSlider s;
         s.SetPrecision(1);
         s.SetValue(0.44);
         // At one decimal 0.44 sits on bar position 4, so a step goes to position 5 and the value
         // becomes 0.5; the extra 0.04 is not carried along.
         s.Increment();
         EXPECT_NEAR(s.Value(), 0.5, 1e-12);
         EXPECT_EQ(s.LabelValue()->text(), "0.5");
     }},
    {"SliderMinMaxReclampAndResnap", [] {
         TFrameSlider s;
         s.SetValue(0.8);
         int fired = 0;
         s.OnChange = [&] { ++fired; };
         // Lowering the maximum pulls 0.8 down to 0.5, and that counts as a change, so OnChange
         // fires once.
         s.SetMax(0.5);
         EXPECT_DOUBLE_EQ(s.Value(), 0.5);
         EXPECT_EQ(fired, 1);
         // Switching to plus-minus replaces both bounds, including the maximum of 0.5 set just
         // before.
         s.SetPlusMinus(true);
         EXPECT_EQ(s.Min(), -1);
         EXPECT_EQ(s.Max(), 1);
     }},
    {"OffValueShowsOff", [] {
         TFrameSlider s;
         s.SetMax(10);
         s.SetPrecision(0);
         s.SetOffValue(0);
         s.SetValue(3);
         EXPECT_EQ(s.LabelValue()->text(), "3");
         // With no decimals 0.2 falls on position 0, the off position, so the label reads "Off"
         // although the value written was not exactly 0.
         s.SetValue(0.2);
         EXPECT_TRUE(s.IsOff());
         EXPECT_EQ(s.LabelValue()->text(), "Off");
         s.Increment();  // a move onto another position shows the number
         EXPECT_EQ(s.LabelValue()->text(), "1");
     }},
    {"TypingWaitsForEnter", [] {
         TFrBarSpinEdit e;
         e.SetMaxValue(10);
         e.show();
         int fired = 0, keys = 0;
         e.OnChange = [&] { ++fired; };
         e.OnKeyPress = [&](QKeyEvent*) { ++keys; };
         const int before = e.ProgressBar()->value();
         e.SpinEdit()->setFocus();
         e.SpinEdit()->selectAll();
         QTest::keyClicks(e.SpinEdit(), "7");
         // Typing alone must leave both the value event and the bar untouched; Return then commits
         // the text with a single event.
         EXPECT_EQ(fired, 0);
         EXPECT_EQ(e.ProgressBar()->value(), before);
         QTest::keyClick(e.SpinEdit(), Qt::Key_Return);
         EXPECT_EQ(fired, 1);
         // Two keys were pressed, the 7 and Return, yet the key callback is expected just once.
         EXPECT_EQ(keys, 1);
         EXPECT_DOUBLE_EQ(e.Value(), 7);
         // The track has 400 positions, so 7 out of 10 lands on 7 / 10 * 400 = 280.
         EXPECT_EQ(e.ProgressBar()->value(), 280);
     }},
    {"TypingTakenByMouseLeaving", [] {
         TFrBarSpinEdit e;
         e.SetMaxValue(10);
         e.show();
         int fired = 0;
         e.OnChange = [&] { ++fired; };
         e.SpinEdit()->selectAll();
         QTest::keyClicks(e.SpinEdit(), "4");
         EXPECT_EQ(fired, 0);
         // The leave event is sent directly, so the case does not depend on where the real pointer
         // is. It commits the typed 4 just as Return would.
         QEvent leave(QEvent::Leave);
         QApplication::sendEvent(e.SpinEdit(), &leave);
         EXPECT_EQ(fired, 1);
         EXPECT_DOUBLE_EQ(e.Value(), 4);
     }},
    {"FocusLossDropsTyping", [] {
         QWidget host;
         // Both children belong to the host, which deletes them when it goes out of scope.
         auto* e = new TFrBarSpinEdit(&host);
         auto* other = new QLineEdit(&host);
         other->move(0, 100);
         host.show();
         QApplication::setActiveWindow(&host);
         e->SetMaxValue(10);
         e->SetValue(2);
         int fired = 0;
         e->OnChange = [&] { ++fired; };
         e->SpinEdit()->setFocus();
         e->SpinEdit()->selectAll();
         QTest::keyClicks(e->SpinEdit(), "9");
         other->setFocus();
         // The focus-out event is also sent by hand, because setFocus() delivers one only if the
         // window is really active. Unlike leaving with the mouse, losing focus discards the 9 and
         // keeps 2.
         QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
         QApplication::sendEvent(e->SpinEdit(), &out);
         EXPECT_EQ(fired, 0);
         EXPECT_DOUBLE_EQ(e->Value(), 2);
     }},
    {"ProgrammaticWriteFiresWhenTrackMoves", [] {
         TFrBarSpinEdit e;
         int fired = 0;
         // OnValueChange follows the track position, so a write from code fires it too, but 100.4
         // still rounds to position 100 and is silent.
         e.OnValueChange = [&] { ++fired; };
         e.SetValue(100);
         EXPECT_EQ(fired, 1);
         e.SetValue(100.4);  // still track position 100
         EXPECT_EQ(fired, 1);
     }},
    {"ProgressDragMapsPosition", [] {
         TFrBarSpinEdit e;
         e.SetMaxValue(4);
         e.resize(200, 77);
         e.show();
         const std::set<double> seen = DragValues(e, *e.ProgressBar());
         // The first and last presses must reach the exact ends of the range, 0 and 4, without
         // stopping a step short.
         EXPECT_EQ(*seen.begin(), 0);
         EXPECT_EQ(*seen.rbegin(), 4);
     }},
    {"SlotsSwitchToSliderMode", [] {
         TFrBarSpinEdit e;
         e.SetMaxValue(1);
         e.SetValue(0.5);
         // Three slots give track positions 0 to 2. The value 0.5 is the middle slot, position 1,
         // so it survives the switch, and the increment stays 0.1 rather than becoming the slot
         // width.
         e.SetSlotCount(3);
         EXPECT_TRUE(e.SliderMode());
         EXPECT_EQ(e.GaugeBar()->maximum(), 2);
         EXPECT_EQ(e.ProgressBar()->maximum(), 2);
         EXPECT_DOUBLE_EQ(e.Value(), 0.5);
         EXPECT_DOUBLE_EQ(e.Increment(), 0.1);
     }},
    {"LightTwinTakesValueFromTrack", [] {
         TFrBarSpinEdit2 e;
         EXPECT_EQ(e.Value(), 1);
         // Position 100 on a track of 400 is a quarter of the range, hence 0.25.
         e.GaugeBar()->setValue(100);
         EXPECT_DOUBLE_EQ(e.Value(), 0.25);
         e.SetSlotCount(5);  // stored, no effect
         EXPECT_EQ(e.GaugeBar()->maximum(), 400);
     }},
};

class ValueWidgetEdge : public ::testing::TestWithParam<TEdgeCase> {};
TEST_P(ValueWidgetEdge, Holds) { GetParam().Check(); }
INSTANTIATE_TEST_SUITE_P(Cases, ValueWidgetEdge, ::testing::ValuesIn(EdgeCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(ValueWidgetButtons, LedReportsClicksAndStateWritesApart)
{
    TFrLEDButton b;
    int clicks = 0, states = 0;
    b.OnClick = [&](TFrLEDButton* s) { EXPECT_EQ(s, &b); ++clicks; };
    b.OnDownStateChange = [&](TFrLEDButton*) { ++states; };
    QTest::mouseClick(b.Button(), Qt::LeftButton);
    EXPECT_TRUE(b.Down());
    EXPECT_EQ(clicks, 1);
    // A user's click flips the button but reports through OnClick alone; OnDownStateChange is for
    // SetDown(), and there only if the state really changes.
    EXPECT_EQ(states, 0);
    b.SetDown(true);
    EXPECT_EQ(states, 0);
    b.SetDown(false);
    EXPECT_EQ(states, 1);
}

TEST(ValueWidgetButtons, EyeFiresOnEveryWriteAndClickInverts)
{
    TFrameVisibilityIcon eye;
    std::vector<bool> heard;
    eye.OnVisibilityChange = [&](bool v) { heard.push_back(v); };
    // Writes from code and clicks share one callback here, unlike the LED button, so the list
    // holds the write's true followed by the click's false.
    eye.SetEyeVisible(true);
    QTest::mouseClick(eye.BtnToggle(), Qt::LeftButton);
    EXPECT_FALSE(eye.EyeVisible());
    EXPECT_EQ(heard, (std::vector<bool>{true, false}));
}

TEST(ValueWidgetButtons, SpinPairSplitsHeightAndNamesSender)
{
    TFrSpinButton s;
    s.resize(20, 31);
    s.show();
    // An odd height cannot be halved evenly: of 31 pixels the upper button takes 15 and the lower
    // one gets the spare, 16.
    EXPECT_EQ(s.ButtonUp()->height(), 15);
    EXPECT_EQ(s.ButtonDown()->height(), 16);
    QObject* up = nullptr;
    s.OnUpPress = [&](QObject* sender) { up = sender; };
    QTest::mouseClick(s.ButtonUp(), Qt::LeftButton);
    // The sender is the inner button that was clicked, not the TFrSpinButton around it.
    EXPECT_EQ(up, s.ButtonUp());
}

TEST(ValueWidgetButtons, OptionButtonPopsItsMenuAtTheCursor)
{
    TFrOptionButton b;
    QTest::mouseClick(b.BtnOptions(), Qt::LeftButton);  // no menu: nothing
    QMenu menu;
    b.SetMenu(&menu);
    QMenu* shown = nullptr;
    b.OnPopup = [&](QMenu* m, QPoint) { shown = m; };
    QTest::mouseClick(b.BtnOptions(), Qt::LeftButton);
    EXPECT_EQ(shown, &menu);
}

TEST(ValueWidgetButtons, ImageSliderHintAndDisabledPictures)
{
    TFrameImageSlider s;
    s.SetHint("Wetness");
    s.SetPlusMinus(true);
    s.SetMinValue(-1);
    s.SetValue(0.3);
    // The plus sign appears because plus-minus mode is on; the hint joins the name and the current
    // value.
    EXPECT_EQ(s.GetDerivedHint(), "Wetness: +0.3");
    EXPECT_EQ(s.Image321()->toolTip(), "- Wetness");
    s.SetCustomHint("custom");
    // A custom hint switches the derived one off, so it comes back empty rather than as "custom".
    EXPECT_TRUE(s.GetDerivedHint().isEmpty());
    s.setEnabled(false);
    // Disabling the whole slider reaches its pictures, which are drawn at about half of the full
    // alpha of 255.
    EXPECT_EQ(s.Image322()->Alpha(), 128);
}

} // namespace
} // namespace quillora
