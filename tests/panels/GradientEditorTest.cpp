// The gradient editor driven by mouse events: a table of gestures and the stops and events they
// give; colour-only mode; one colour lookup with alpha blended like the colours; the RYB strip.
#include <gtest/gtest.h>

#include <QTest>

#include "UiTestSupport.h"
#include "foundation/ColorsRYB.h"
#include "panels/GradientEditor.h"

namespace quillora {
namespace {

// Drives the gradient editor with synthetic mouse events and direct setter calls, then checks
// stops, selection, event order and rendered pixels. The rig holds a shown editor of three stops
// and logs its callbacks as strings in the order they fire. The gesture table runs one action per
// fresh rig and compares the stop count and the whole log. The later tests use the same rig for
// the two-stop minimum, the preview while dragging out, colour-only mode, clamping, alpha blending
// and the RYB strip.
constexpr TColor32 Red = 0xFFFF0000u, Blue = 0xFF0000FFu, Green = 0xFF00FF00u;

// An editor of three stops (red 0, green 0.5, blue 1) with nodes shown, and its events in order.
struct TRig {
    TGradientEditor E;
    std::vector<std::string> Events;
    TRig()
    {
        // The size comes before any gesture, since the well and ramp coordinates are read from the
        // laid-out widget.
        E.resize(211, 45);
        E.SetRenderNodes(true);
        E.SetGradient({{Red, 0}, {Green, 0.5f}, {Blue, 1}});
        E.show();
        // The log is emptied and the callbacks are connected last, so a case sees just the events
        // of its own gesture and none from the set-up.
        Events.clear();
        E.OnChange = [this] { Events.push_back("Change"); };
        E.OnChanging = [this] { Events.push_back("Changing"); };
        E.OnSelectionChange = [this] { Events.push_back("Selection"); };
        E.OnClickOnBar = [this] { Events.push_back("ClickOnBar"); };
        E.OnClickOnNode = [this] { Events.push_back("ClickOnNode"); };
    }
    QPoint Well(int i) const { return E.WellRect(i).center(); }
    // Maps a stop position to a widget x: 0 gives the ramp's left edge, 1 its left edge plus its
    // full width. Rounding to a pixel is why positions read back from a click are compared with a
    // tolerance.
    int XOf(float t) const { return E.RampLeft() + int(std::lround(E.GetRampWidth() * t)); }
    int BelowRamp() const { return E.RampHeightInUse() + 9; }
    std::vector<float> Positions() const
    {
        std::vector<float> p;
        for (int i = 0; i < E.StopCount(); ++i) p.push_back(E.GetStopPos(i));
        return p;
    }
};

struct TGestureCase {
    const char* Name;
    std::function<void(TRig&)> Act;
    int Stops;                            // stop count afterwards
    std::vector<std::string> Events;      // in order
    std::function<void(TRig&)> Check;     // more checks, may be empty
};

// Presses, moves once and releases. The move is built by hand because QTest::mouseMove takes
// neither buttons nor modifiers, and this one must say that the left button is still held. Sending
// it straight to the editor also lets the target lie outside the widget.
void Drag(TRig& r, QPoint from, QPoint to, Qt::KeyboardModifiers m = {})
{
    QTest::mousePress(&r.E, Qt::LeftButton, m, from);
    QMouseEvent move(QEvent::MouseMove, to, r.E.mapToGlobal(to), Qt::NoButton, Qt::LeftButton, m);
    QApplication::sendEvent(&r.E, &move);
    QTest::mouseRelease(&r.E, Qt::LeftButton, m, to);
}

// The event lists are exact, so an extra or missing notification fails a case as surely as a wrong
// stop. A plain click on a node gives "Selection" and "ClickOnNode" without a "Change", while a
// drag adds "Changing" between two "Change" events.
const TGestureCase GestureCases[] = {
    {"ClickBelowAddsStopWithColourThere",
     [](TRig& r) { QTest::mouseClick(&r.E, Qt::LeftButton, {}, QPoint(r.XOf(0.25f), r.BelowRamp() + 3)); },
     4, {"Change", "Selection", "Change", "ClickOnBar"},
     [](TRig& r) {
         EXPECT_EQ(r.E.SelectedIndex(), 1);
         EXPECT_NEAR(r.E.GetStopPos(1), 0.25f, 0.01f);
         const TColor32 c = r.E.GetColor(1);
         EXPECT_NEAR(int((c >> 16) & 0xFF), 128, 3);  // halfway from red to green
         EXPECT_NEAR(int((c >> 8) & 0xFF), 127, 3);
     }},
    {"ClickOnRampAddsNothing",
     [](TRig& r) { QTest::mouseClick(&r.E, Qt::LeftButton, {}, QPoint(r.XOf(0.3f), 5)); },
     3, {"ClickOnBar"}, {}},
    {"ClickOnNodeSelectsIt",
     [](TRig& r) { QTest::mouseClick(&r.E, Qt::LeftButton, {}, r.Well(1)); },
     3, {"Selection", "ClickOnNode"}, [](TRig& r) { EXPECT_EQ(r.E.SelectedIndex(), 1); }},
    {"DragMovesStopClamped",
     [](TRig& r) { Drag(r, r.Well(1), QPoint(r.E.width() + 50, r.Well(1).y())); },
     3, {"Selection", "Change", "Changing", "Change", "ClickOnNode"},
     [](TRig& r) {
         // The target is 50 pixels past the right edge, so the green stop is held at 1, where the
         // blue one already is.
         EXPECT_EQ(r.Positions(), (std::vector<float>{0, 1, 1}));
         // Two stops now share position 1, so the dragged one is found through the selection and
         // not by a fixed index.
         EXPECT_EQ(r.E.GetColor(r.E.SelectedIndex()), Green);
     }},
    {"DragOutDeletesWithThreeStops",
     [](TRig& r) { Drag(r, r.Well(1), QPoint(r.Well(1).x(), r.E.height() + 5)); },
     2, {"Selection", "Change", "Changing", "Change", "Selection", "Change", "ClickOnNode"},
     [](TRig& r) {
         EXPECT_EQ(r.E.GetColor(0), Red);
         EXPECT_EQ(r.E.GetColor(1), Blue);
         EXPECT_EQ(r.E.SelectedIndex(), -1);
     }},
    {"AltClickDuplicates",
     [](TRig& r) { QTest::mouseClick(&r.E, Qt::LeftButton, Qt::AltModifier, r.Well(1)); },
     4, {"Change", "Selection", "Change", "ClickOnNode"},
     [](TRig& r) {
         // The copy lands on the position of its source, so 0.5 appears twice. Equal positions are
         // allowed.
         EXPECT_EQ(r.Positions(), (std::vector<float>{0, 0.5f, 0.5f, 1}));
         EXPECT_EQ(r.E.GetColor(r.E.SelectedIndex()), Green);
     }},
};

class GradientGesture : public ::testing::TestWithParam<TGestureCase> {};
TEST_P(GradientGesture, GivesStopsAndEvents)
{
    const TGestureCase& c = GetParam();
    TRig r;
    c.Act(r);
    EXPECT_EQ(r.E.StopCount(), c.Stops);
    EXPECT_EQ(r.Events, c.Events);
    // Calling an empty std::function would throw, and rows such as "ClickOnRampAddsNothing" leave
    // Check empty.
    if (c.Check) c.Check(r);
}
INSTANTIATE_TEST_SUITE_P(Table, GradientGesture, ::testing::ValuesIn(GestureCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(GradientEditor, DraggingOutOfTwoStopsNeverDeletes)
{
    TRig r;
    // Going from three stops to two is allowed. The same call at two stops changes nothing, and
    // the drag out of the widget below must meet the same limit.
    r.E.DeleteItem(1);
    ASSERT_EQ(r.E.StopCount(), 2);
    r.E.DeleteItem(0);
    EXPECT_EQ(r.E.StopCount(), 2);
    Drag(r, r.Well(0), QPoint(r.Well(0).x(), r.E.height() + 5));
    EXPECT_EQ(r.E.StopCount(), 2);
}

TEST(GradientEditor, RampShowsTheDeletionDuringTheDrag)
{
    TRig r;
    const QPoint at = r.Well(1);
    // The gesture is spelled out instead of using Drag, since the checks have to run between the
    // move and the release.
    QTest::mousePress(&r.E, Qt::LeftButton, {}, at);
    const QPoint out(at.x(), r.E.height() + 5);
    QMouseEvent move(QEvent::MouseMove, out, r.E.mapToGlobal(out), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(&r.E, &move);
    EXPECT_TRUE(r.E.Removing());
    EXPECT_EQ(r.E.StopCount(), 3) << "deleted only on release";
    // The middle of the display ramp shows the red-blue blend, not green.
    const QRgb mid = r.E.RampImage().pixel(r.E.RampImage().width() / 2, 0);
    // Without the green stop the middle is half red and half blue, about 127 each with no green.
    // With it the middle would be pure green, so the wide limits still tell the two apart.
    EXPECT_LT(qGreen(mid), 40);
    EXPECT_GT(qRed(mid), 90);
    EXPECT_GT(qBlue(mid), 90);
    test::GrabToPng(r.E, "gradient-editor-drag-out");
    QTest::mouseRelease(&r.E, Qt::LeftButton, {}, out);
    EXPECT_EQ(r.E.StopCount(), 2);
}

TEST(GradientEditor, ColourOnlyModeNeverAddsMovesOrDeletes)
{
    TRig r;
    r.E.SetAllowNodeEditColorOnly(true);
    QTest::mouseClick(&r.E, Qt::LeftButton, {}, QPoint(r.XOf(0.25f), r.BelowRamp() + 3));
    // In normal mode this click would duplicate the stop. Here it just selects it.
    QTest::mouseClick(&r.E, Qt::LeftButton, Qt::AltModifier, r.Well(1));
    EXPECT_EQ(r.E.SelectedIndex(), 1) << "clicks still select";
    Drag(r, r.Well(2), QPoint(r.XOf(0.1f), r.Well(2).y()));
    Drag(r, r.Well(0), QPoint(r.Well(0).x(), r.E.height() + 5));
    EXPECT_EQ(r.Positions(), (std::vector<float>{0, 0.5f, 1}));
    // Colours stay editable in this mode; the stop count and the positions are what is locked.
    r.E.SetColor(0xFF123456u, 1);
    EXPECT_EQ(r.E.GetColor(1), 0xFF123456u);
}

TEST(GradientEditor, PositionsAreClampedAndLookupBlendsAlpha)
{
    TRig r;
    // Moves the middle stop to 1.5, which is cut to 1. Stop 2 then reads 1 whichever of the two
    // equal stops comes last.
    r.E.SetItem(Red, 1.5f, 1);
    EXPECT_EQ(r.E.GetStopPos(2), 1.0f) << "SetItem clamps like SetStop";
    r.E.SetStop(-3, 0);
    EXPECT_EQ(r.E.GetStopPos(0), 0.0f);
    // Toward a transparent stop the alpha falls gradually, not at once.
    r.E.SetGradient({{0xFF000000u, 0.2f}, {0x00000000u, 0.4f}});
    // 0.3 is halfway between 0.2 and 0.4, so alpha is about 255 / 2 = 127.5, hence the tolerance.
    const TColor32 mid = r.E.GetColorAt(0.3f);
    EXPECT_NEAR(int(mid >> 24), 128, 2);
    // 0.21 is a twentieth of the way from 0.2 to 0.4: 255 * 0.95 = 242.25, stored as 242.
    EXPECT_EQ(r.E.GetColorAt(0.21f) >> 24, 242u);
    // An empty stop list is refused, and the return value is how the caller learns of it.
    EXPECT_FALSE(r.E.SetGradient({}));
}

TEST(GradientEditor, RYBStripIsOpaqueAndConvertedPastTheLastStop)
{
    TRig r;
    r.E.SetGradient({{0x80FFFFFFu, 0}, {0x40FF00FFu, 0.5f}});  // no paint, then red paint half transparent
    r.E.SetRYBMode(true);
    const QImage& strip = r.E.GradientBitmap32();
    ASSERT_EQ(strip.width(), 128);
    // Both stops carry partial alpha, 0x80 and 0x40, yet the strip must have none of it.
    for (int x = 0; x < strip.width(); ++x) EXPECT_EQ(qAlpha(strip.pixel(x, 0)), 255) << x;
    EXPECT_EQ(strip.pixel(127, 0), QRgb(RYBColor32ToRGB32(0x40FF00FFu))) << "beyond the last stop";
    EXPECT_EQ(strip.pixel(127, 0), QRgb(0xFFFF0000u));
    // The checkered display ramp keeps the stored colours.
    r.E.SetTransparency(true);
    const QRgb last = r.E.RampImage().pixel(r.E.RampImage().width() - 1, 0);
    // Alpha 0x40 is 64 of 255. Over any grey, blue and green start equal, so magenta's 255 in blue
    // against 0 in green leaves a gap of 255 * 64 / 255 = 64. Red has neither channel and would
    // leave a gap of 0.
    EXPECT_NEAR(qBlue(last) - qGreen(last), 64, 2) << "the stored magenta over grey checkers, not converted to red";
}

} // namespace
} // namespace quillora
