// The quick colour picker beside the colour panel: when it closes, loading from its area with
// the pen, its loading window mirroring the panel (an adjustment made once), clear and revert,
// the title and the stored options; and the preset pictures of the loading and palette sets.
#include <gtest/gtest.h>

#include <QCursor>
#include <cmath>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <glm/geometric.hpp>

#include "ColorPanelTestRig.h"
#include "UiTestSupport.h"
#include "foundation/IniFile.h"
#include "panels/GradientEditor.h"
#include "TestColorPanelHost.h"
#include "panels/colors/ColorLoadingUI.h"
#include "panels/colors/ColorPickers.h"
#include "panels/colors/GradientEditSet.h"
#include "panels/colors/HUDColorPicker.h"
#include "params/ProfileSetTestUtil.h"

namespace quillora {
namespace {

namespace fs = std::filesystem;

// Joins the quick picker to a colour panel and checks that the two act on one loading. Hold
// presses the pen on the picker's area, steps frames by direct calls and releases, and most of the
// loading tests look at the shared Loading afterwards. The closing tests cover every mix of window
// kind and way of leaving. Others compare the loading window with the panel, or reopen a picker on
// the same store. The last tests read pixels of the small preset pictures.
struct THUDRig : TPanelRig {
    std::unique_ptr<TFormHUDColorPicker> Picker;
    explicit THUDRig()
    {
        // Make has to run first, because the picker is constructed from *Panel.
        Make();
        Picker = std::make_unique<TFormHUDColorPicker>(*Panel);
    }
    // The picker goes before the base class members, among them the panel it was built on.
    ~THUDRig() { Picker.reset(); }
    // Holds the picker's area at (sat, light) 0..1 with the pen for some frames.
    void Hold(QPointF satLight, float pressure, int frames)
    {
        TSLHColorPicker& p = *Picker->SLHColorPicker();
        const QRectF a = p.SLArea();
        // Light grows upward while widget y grows downward, hence 1 - y. For (1.0, 0.5) the point
        // is the right edge at half height.
        const QPointF at(a.left() + a.width() * satLight.x(), a.top() + a.height() * (1 - satLight.y()));
        TabletPress(p, at, pressure);
        // Frames are stepped by hand with a fixed 0.02, so a test need not wait for a timer to
        // load colour.
        for (int i = 0; i < frames; ++i) Picker->DabLoadingOnProgress(0.02);
        TabletRelease(p, at);
    }
};

double HueOf(TColor32 c) { return QColor::fromRgb(QRgb(c | 0xFF000000u)).hueF() * 360; }  // both 0xAARRGGBB

// Distance around the hue circle, at most 180. For 350 and 10 the plain difference is 340, and 360
// - 340 = 20 is the answer.
double HueDistance(double a, double b)
{
    const double d = std::fmod(std::abs(a - b), 360.0);
    return std::min(d, 360 - d);
}

// Compares the three low bytes one by one and ignores the top byte. With the default tolerance
// 0x0080FF matches 0x0082FF, a difference of 2, but not 0x0083FF. Both colours must use the same
// byte order.
bool ChannelsNear(TColor a, TColor b, int tolerance = 2)
{
    for (int shift : {0, 8, 16})
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > tolerance) return false;
    return true;
}

// ---- closing ----------------------------------------------------------------------------------------

enum class TLeaveBy { PointerLeaves, KeyPress, CanvasPress, DelayedWithPointerOutside };

struct TCloseCase {
    const char* Name;
    bool Popup;
    TLeaveBy By;
    bool Closes;
};

// Closes equals Popup in each row: the way of leaving makes no difference, the kind of window
// decides.
const TCloseCase CloseCases[] = {
    {"PopupPointerLeaves", true, TLeaveBy::PointerLeaves, true},
    {"PopupKeyPress", true, TLeaveBy::KeyPress, true},
    {"PopupCanvasPress", true, TLeaveBy::CanvasPress, true},
    {"PopupDelayedLeave", true, TLeaveBy::DelayedWithPointerOutside, true},
    {"ToolPointerLeaves", false, TLeaveBy::PointerLeaves, false},
    {"ToolKeyPress", false, TLeaveBy::KeyPress, false},
    {"ToolCanvasPress", false, TLeaveBy::CanvasPress, false},
    {"ToolDelayedLeave", false, TLeaveBy::DelayedWithPointerOutside, false},
};

class HUDColorPickerClose : public ::testing::TestWithParam<TCloseCase> {};
TEST_P(HUDColorPickerClose, PopupClosesOnLeaveToolWindowStays)
{
    const TCloseCase& c = GetParam();
    THUDRig r;
    TFormHUDColorPicker& p = *r.Picker;
    if (c.Popup) p.ShowAsPopup(0x0080FF);
    else p.ShowAsToolWindow(0x0080FF);
    ASSERT_TRUE(p.isVisible());
    EXPECT_EQ(p.IsPoppedUp(), c.Popup);
    EXPECT_EQ(p.CaptionLabel()->isVisibleTo(&p), !c.Popup) << "only the tool window has a caption bar";
    EXPECT_TRUE(ChannelsNear(p.SelectedColor(), 0x0080FF));
    switch (c.By) {
    case TLeaveBy::PointerLeaves: {
        // The event is sent directly, so this case does not depend on where the real pointer is.
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&p, &leave);
        break;
    }
    case TLeaveBy::KeyPress: {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
        QApplication::sendEvent(&p, &key);
        break;
    }
    case TLeaveBy::CanvasPress: p.DoOnLeave(false); break;
    case TLeaveBy::DelayedWithPointerOutside:
        // The pointer is moved away before the delayed leave, because a popup stays open if the
        // pointer is over it when the delay ends.
        QCursor::setPos(p.frameGeometry().bottomRight() + QPoint(200, 200));
        // Shortens the delay so the popup closes well within the wait below.
        p.TimerClose()->setInterval(10);
        p.DoOnLeave(true);
        EXPECT_EQ(p.TimerClose()->isActive(), c.Popup);
        // The result is not checked here: a tool window is meant to stay, so its wait runs out,
        // and the final expectation judges both kinds.
        test::WaitUntil([&] { return !p.isVisible(); }, 300);
        break;
    }
    EXPECT_EQ(!p.isVisible(), c.Closes);
}
INSTANTIATE_TEST_SUITE_P(Cases, HUDColorPickerClose, ::testing::ValuesIn(CloseCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(HUDColorPicker, DelayedCloseWaitsWhileThePointerIsOver)
{
    THUDRig r;
    TFormHUDColorPicker& p = *r.Picker;
    p.ShowAsPopup(0xFFFFFF);
    QApplication::processEvents();
    // Events are processed first so that the window is on screen, and its global position is
    // valid, when the pointer is put at its centre.
    QCursor::setPos(p.mapToGlobal(p.rect().center()));
    p.TimerClose()->setInterval(10);
    p.DoOnLeave(true);
    // Waits for the timer to go idle, so visibility is tested after the delay has ended and not
    // while it is still running.
    test::WaitUntil([&] { return !p.TimerClose()->isActive(); }, 300);
    EXPECT_TRUE(p.isVisible()) << "the pointer came back over the picker";
}

// ---- loading -----------------------------------------------------------------------------------------

TEST(HUDColorPicker, HoldingTheAreaLoadsTheTipAndHarderLoadsDeeper)
{
    THUDRig r;
    r.Picker->ShowAsToolWindow(0x0000FF);  // pure red: the hue bar stays at red
    QApplication::processEvents();
    // Loading starts from nothing, so the colour found at the tip can come from this hold alone.
    r.Loading.Clear();
    // Full saturation at half light is the pure hue, which makes the tip's hue easy to check.
    r.Hold({1.0, 0.5}, 0.4f, 10);
    const TColor32 tip = r.Loading.Base().GetColor(0);
    EXPECT_LT(HueDistance(HueOf(tip), 0), 10) << "the tip took the picked red";
    const int light = LoadedDepth(r.Loading);
    // LoadedDepth gives -1 for an empty loading, so zero or more proves that something was loaded.
    EXPECT_GE(light, 0);
    EXPECT_FALSE(r.Picker->PickerMouseDown());
    EXPECT_FALSE(r.Panel->ColorPickerMouseDown()) << "the release ends the pick";
    EXPECT_EQ(r.Host.CursorPressure(), 0);
    // Cleared again so the second hold starts like the first. Place and frame count are the same
    // too, which leaves pressure, 0.4 against 1.0, as the one difference.
    r.Loading.Clear();
    r.Hold({1.0, 0.5}, 1.0f, 10);
    EXPECT_GT(LoadedDepth(r.Loading), light) << "a harder press loads further toward the root";
    EXPECT_TRUE(ChannelsNear(r.Panel->HSLRingPicker()->SelectedColor(), r.Picker->SelectedColor()))
        << "the panel's ring follows the quick picker";
    // Frames without a held area load nothing.
    const TColorGradient before = r.Loading.Base();
    r.Picker->DabLoadingOnProgress(0.02);
    EXPECT_EQ(r.Loading.Base(), before);
}

TEST(HUDColorPicker, HueBarPressChoosesHueWithoutLoading)
{
    THUDRig r;
    r.Picker->ShowAsToolWindow(0x0000FF);
    QApplication::processEvents();
    r.Loading.Clear();
    TSLHColorPicker& p = *r.Picker->SLHColorPicker();
    const QRectF bar = p.HueBar();
    // The bar spans the hue circle from left to right, so a third of its width is 360 / 3 = 120
    // degrees.
    TabletPress(p, QPointF(bar.left() + bar.width() / 3, bar.center().y()), 1.0f);  // green
    // This frame falls while the pen is down at full pressure, so it would load colour if a press
    // on the hue bar counted as holding the area.
    r.Picker->DabLoadingOnProgress(0.02);
    TabletRelease(p, QPointF(bar.left() + bar.width() / 3, bar.center().y()));
    EXPECT_EQ(LoadedDepth(r.Loading), -1);
    EXPECT_NEAR(p.Hue() * 360, 120, 3);
}

// ---- loading window ---------------------------------------------------------------------------

void DragUp(TGradientEditor& bar, int pixels)
{
    const QPoint from(bar.width() / 2, bar.height() / 2);
    QMouseEvent press(QEvent::MouseButtonPress, from, bar.mapToGlobal(from), Qt::LeftButton, Qt::LeftButton, {});
    QApplication::sendEvent(&bar, &press);
    for (int dy = 5; dy <= pixels; dy += 5) {
        const QPoint to = from - QPoint(0, dy);
        QMouseEvent move(QEvent::MouseMove, to, bar.mapToGlobal(to), Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(&bar, &move);
    }
    const QPoint end = from - QPoint(0, pixels);
    QMouseEvent release(QEvent::MouseButtonRelease, end, bar.mapToGlobal(end), Qt::LeftButton, Qt::NoButton, {});
    QApplication::sendEvent(&bar, &release);
}

TEST(HUDColorPicker, LoadingWindowDragAdjustsThePanelOnce)
{
    // The same drag on the panel's own working bar and on the loading window's.
    THUDRig onPanel, onWindow;
    // Both rigs get the same colour and the same hold, so the place of the drag is the only thing
    // that differs between them.
    for (THUDRig* r : {&onPanel, &onWindow}) {
        r->Picker->ShowAsToolWindow(0x0000FF);
        QApplication::processEvents();
        r->Hold({1.0, 0.5}, 1.0f, 10);
    }
    DragUp(*onPanel.Panel->GradientEditor_Color(), 60);
    DragUp(*onWindow.Picker->FormColorLoadingUI()->GradientEditor_Color(), 60);
    const float once = onPanel.Loading.AdjustmentLightness.Value();
    // With zero on both sides the comparison below would pass without any adjustment at all, so
    // the test stops here in that case.
    ASSERT_NE(once, 0);
    // The window passes its drag on to the panel. If both of them applied it, this value would
    // differ from the one on the panel's own bar.
    EXPECT_FLOAT_EQ(onWindow.Loading.AdjustmentLightness.Value(), once) << "adjusted once, not twice";
    TFormColorLoadingUI& w = *onWindow.Picker->FormColorLoadingUI();
    const QLabel* panelLabel = onWindow.Panel->Label_Adjustment();
    EXPECT_EQ(w.Label_Adjustment()->text(), panelLabel->text());
    EXPECT_FALSE(w.Label_Adjustment()->text().isEmpty());
    // The window's two bars stand for different stages: this one shows the adjusted loading, the
    // next one the base it is made from.
    EXPECT_EQ(w.GradientEditor_Color()->Gradient(), onWindow.Loading.Working()) << "the working bar mirrors the loading";
    EXPECT_EQ(w.GradientEditor_Color_Base()->Gradient(), onWindow.Loading.Base());
}

TEST(HUDColorPicker, ClearShowsRevertAndRevertBringsTheProfileBack)
{
    THUDRig r;
    r.Picker->ShowAsToolWindow(0x0000FF);
    QApplication::processEvents();
    r.Hold({1.0, 0.5}, 1.0f, 10);  // the release keeps the loading in the current profile
    // A copy, since Clear and Revert below both change the loading it is compared with.
    const TColorGradient loaded = r.Loading.Base();
    TFormColorLoadingUI& w = *r.Picker->FormColorLoadingUI();
    // Right after a release the loading and the profile agree, so there is nothing to revert yet.
    EXPECT_FALSE(w.RevertLoadingEnabled());
    w.Button_Loading_Clear()->click();
    EXPECT_EQ(LoadedDepth(r.Loading), -1) << "cleared";
    EXPECT_TRUE(w.RevertLoadingEnabled());
    EXPECT_TRUE(r.Panel->RevertLoadingEnabled()) << "the panel's revert button shows too";
    EXPECT_EQ(w.GradientEditor_Color_Base()->Gradient(), r.Loading.Base());
    w.Button_Revert_Loading_Change()->click();
    // Checked with ASSERT because the loop below indexes both gradients up to this count.
    ASSERT_EQ(r.Loading.Base().StopCount(), loaded.StopCount());
    for (int i = 0; i < loaded.StopCount(); ++i) {  // as stored: positions to three decimals
        EXPECT_EQ(r.Loading.Base().GetColor(i), loaded.GetColor(i)) << "the profile's loading is back, stop " << i;
        // Rounding to three decimals moves a position by at most 0.0005: 0.33333 is stored as
        // 0.333, off by 0.00033.
        EXPECT_NEAR(r.Loading.Base().Stop(i).Position, loaded.Stop(i).Position, 0.0005f) << i;
    }
    EXPECT_FALSE(w.RevertLoadingEnabled());
    EXPECT_FALSE(r.Panel->RevertLoadingEnabled());
}

TEST(HUDColorPicker, PressureIndicatorFollowsThePen)
{
    THUDRig r;
    r.Picker->ShowAsToolWindow(0x00FF00);
    QApplication::processEvents();
    TSLHColorPicker& p = *r.Picker->SLHColorPicker();
    TabletPress(p, p.SLArea().center(), 0.7f);
    r.Picker->DabLoadingOnProgress(0.02);
    // Pressure 0..1 is shown as a percentage, so 0.7 reads 70. The release sets it back to 0 with
    // no further frame.
    EXPECT_EQ(r.Picker->FormColorLoadingUI()->PB_Pressure_Indicator()->value(), 70);
    TabletRelease(p, p.SLArea().center());
    EXPECT_EQ(r.Picker->FormColorLoadingUI()->PB_Pressure_Indicator()->value(), 0);
}

// ---- title and stored options -------------------------------------------------------------------

TEST(HUDColorPicker, TitleShowsRGBAndOptionsAreStored)
{
    // The store is declared outside the inner block so that it outlives the first rig. The second
    // rig then has nothing but the store to learn the options from.
    TMemIniFile store;
    {
        THUDRig r;
        r.Picker->SetStorage(&store);
        r.Picker->ShowAsToolWindow(0x0080FF);
        EXPECT_EQ(r.Picker->CaptionLabel()->text(), "Quick Color Picker");
        EXPECT_FALSE(r.Picker->Panel_BlendControl()->isVisibleTo(r.Picker.get()));
        r.Picker->SetDisplayRGBvalues(true);
        const TColor c = r.Picker->SelectedColor();
        // TColor keeps red in its low byte, so 0x0080FF is written as red 255, green 128, blue 0,
        // in that order.
        EXPECT_EQ(r.Picker->CaptionLabel()->text(),
                  QString("Color: RGB %1 %2 %3").arg(c & 0xFF).arg((c >> 8) & 0xFF).arg((c >> 16) & 0xFF));
        EXPECT_EQ(c & 0xFF, 0xFFu);
        r.Picker->SetShowBlendControl(true);
        EXPECT_TRUE(r.Picker->Panel_BlendControl()->isVisibleTo(r.Picker.get()));
        r.Picker->move(37, 41);
        // Closing keeps the window's place, so the move has to come before it.
        r.Picker->close();
    }
    THUDRig again;
    again.Picker->SetStorage(&store);
    EXPECT_TRUE(again.Picker->DisplayRGBvalues());
    EXPECT_TRUE(again.Picker->ShowBlendControl());
    EXPECT_EQ(store.ReadInteger("FormHUDColorPicker", "Left", -1), 37) << "the tool window keeps its place";
    again.Picker->ShowAsPopup(0xFFFFFF);
    // The popup is moved far from 37 and then closed, so a stored popup position would show in the
    // next check.
    again.Picker->move(500, 500);
    again.Picker->close();
    EXPECT_EQ(store.ReadInteger("FormHUDColorPicker", "Left", -1), 37) << "a popup's place is not kept";
}

TEST(HUDColorPicker, ShownOnScreen)
{
    THUDRig r;
    r.Picker->SetShowBlendControl(true);
    r.Picker->SetDisplayRGBvalues(true);
    r.Picker->ShowAsToolWindow(0x3070E0);
    QApplication::processEvents();
    r.Hold({0.8, 0.45}, 1.0f, 10);
    QApplication::processEvents();
    // The picker shows a range of colours to pick from, not an empty window.
    EXPECT_GT(test::DistinctColours(test::GrabImage(*r.Picker, "quick-color-picker")), 200);
}

// ---- preset pictures ------------------------------------------------------------------------------

TEST(PresetThumbnails, ColorProfilesShowTheirLoadingInAGreyFrame)
{
    TPanelRig r;
    const fs::path file = r.Config() / "Colors.cfg";
    // The profiles are on disk before Make builds the panel that reads them. Both stops of "Reds"
    // and "Blues" have one colour, so the middle pixel is exact and not a blend.
    WriteBytes(file, test::ProfileSetText(ColorsProfileKind,
                                          {{"Reds", {}, {{"GradientEditor_Color_NodeCount", "2"},
                                                         {"GradientEditor_Color_Color0", "$FFFF0000"}, {"GradientEditor_Color_Stop0", "0"},
                                                         {"GradientEditor_Color_Color1", "$FFFF0000"}, {"GradientEditor_Color_Stop1", "1"}}},
                                           {"Blues", {}, {{"GradientEditor_Color_NodeCount", "2"},
                                                          {"GradientEditor_Color_Color0", "$FF0000FF"}, {"GradientEditor_Color_Stop0", "0"},
                                                          {"GradientEditor_Color_Color1", "$FF0000FF"}, {"GradientEditor_Color_Stop1", "1"}}},
                                           {"Broken", {}, {{"GradientEditor_Color_NodeCount", "abc"}}}}));
    r.Make();
    // The profile with the unreadable count is still listed. It lacks a picture, not a place, so
    // the indexes of the others hold.
    ASSERT_EQ(r.Panel->ColorSets().ProfileCount(), 3);
    for (const auto& [index, rgb] : {std::pair{0, QRgb(0xFFFF0000u)}, std::pair{1, QRgb(0xFF0000FFu)}}) {
        const QImage t = r.Panel->ColorThumbnail(index);
        ASSERT_EQ(t.size(), QSize(64, 12)) << index;
        // (0, 0) and (63, 11) are opposite corners of the 64 by 12 picture, so they lie on the
        // frame, while (32, 6) is well inside it.
        EXPECT_EQ(t.pixel(0, 0), qRgb(128, 128, 128)) << "frame";
        EXPECT_EQ(t.pixel(63, 11), qRgb(128, 128, 128)) << "frame";
        EXPECT_EQ(t.pixel(32, 6), rgb) << index;
    }
    EXPECT_TRUE(r.Panel->ColorThumbnail(2).isNull()) << "an unreadable profile has no picture";
    test::GrabToPng(*r.Panel, "colour-panel-presets");
    // Clearing shows at once on the current profile's picture.
    const int current = r.Panel->ColorSets().CurrentProfile();
    // The index is used for a thumbnail below, so having no current profile must stop the test
    // here.
    ASSERT_GE(current, 0);
    r.Panel->UserClearLoading();
    // A cleared loading is drawn white, and the picture changes without a save or a reload.
    EXPECT_EQ(r.Panel->ColorThumbnail(current).pixel(32, 6), qRgb(255, 255, 255));
}

TEST(PresetThumbnails, PaletteProfilesFollowAnEditOnRelease)
{
    const TTempDir dir;
    const TColorPanelFolders folders{(fs::path(dir.Path()) / "Config").string(), ""};
    TTestColorHost host;
    TFrGradientEditSet set(&host);
    set.Init(folders);
    set.resize(300, 300);
    set.show();
    QApplication::processEvents();
    set.Picker()->OnPress({});  // the first press makes "[Custom]"
    ASSERT_EQ(set.CurrentPalette(), 0);
    // All four stops are painted, since one left in its old colour would blend into the middle
    // pixel that is compared.
    set.GradientEditor()->SetColor(0xFF00FF00u, 0);
    set.GradientEditor()->SetColor(0xFF00FF00u, 1);
    set.GradientEditor()->SetColor(0xFF00FF00u, 2);
    set.GradientEditor()->SetColor(0xFF00FF00u, 3);
    EXPECT_NE(set.Thumbnail(0).pixel(32, 6), qRgb(0, 255, 0)) << "not before the press ends";
    // The colours were set by calls and not by a drag, so this release alone stands for the end of
    // the gesture. It is what redraws the preset picture.
    QTest::mouseRelease(set.GradientEditor(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(set.Thumbnail(0).size(), QSize(64, 12));
    EXPECT_EQ(set.Thumbnail(0).pixel(32, 6), qRgb(0, 255, 0));
    test::GrabToPng(set, "palette-editor");
    // Writes the edit, so the editor created next must draw its picture from the file.
    set.Finalize();
    TFrGradientEditSet again(&host);
    again.Init(folders);
    EXPECT_EQ(again.Thumbnail(0).pixel(32, 6), qRgb(0, 255, 0)) << "read back from the stored palette";
}

} // namespace
} // namespace quillora
