// The heads-up widgets in the window, driven by synthesized mouse events: icons run once per
// press (also held), a disabled icon shakes and returns to its place, the layout at 600 and 520
// pixels on either side, the hint clamped at the edge, strokes over hidden and shown icons,
// quick-stroke mode switched on after painting, the layer drawn packed against each picture
// drawn alone, a Shift stroke held to the geometric aid, and the middle-button menu shown and
// hidden by releases, the brush fader on the brush and the system cursor, and the texture
// inspector's rows and channels, picked in its caption button's menu.
#include "FormMainFixture.h"

#include "UiTestSupport.h"
#include "engine/brushlink/Stamp2DTextures.h"
#include "engine/display/PaintDisplay.h"
#include "engine/session/PaintingSession.h"
#include "engine/support/SimSupport.h"
#include "engine/undo/UndoManager.h"
#include "gl/GLTextureTransfer.h"
#include "params/SettingsModel.h"
#include "params/SettingsTable.h"
#include "view/ScreenCache.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QImage>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>
#include <QToolButton>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <span>

namespace quillora {
namespace {

using test::WaitUntil;

class HUDWindow : public test::TFormMainFixture {
protected:
    void SetUp() override
    {
        // The switch icons run the brush panel's commands.
        MakeForm(false, TWindowPanels{});
        ASSERT_TRUE(WaitUntil([&] { return Form->Tools().ColorPanel() && Form->Tools().BrushPanel(); }, 10000));
        // Their windows out of the way: the canvas keeps the window's whole width.
        for (QDockWidget* dock : Form->findChildren<QDockWidget*>()) dock->hide();
        Form->Commands().OnActionRun = [this](const QString& name) { Runs.push_back(name.toStdString()); };
        ASSERT_TRUE(WaitUntil([&] { return Form->CadencerCount() > 3; }, 10000));
    }
    TGLSceneViewer* Canvas() { return Form->Canvas(); }
    QPointF IconPos(const char* name) { return ToQ(Form->HUD().IconManager().FindIcon(name)->Position); }
    static QPointF ToQ(glm::vec3 p) { return {p.x, p.y}; }
    void Setting(TSettingId id, double v)
    {
        Form->Session()->Settings().SetValue(id, v);
        Settle();  // the setting reaches its observers
    }
    void Move(QPointF p, Qt::MouseButtons buttons = Qt::NoButton, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QMouseEvent move(QEvent::MouseMove, p, Canvas()->mapToGlobal(p), Qt::NoButton, buttons, mods);
        QApplication::sendEvent(Canvas(), &move);
    }
    // A drag from a to b in steps, waiting a frame or two each.
    void Drag(QPointF a, QPointF b, int steps, Qt::KeyboardModifiers mods = Qt::NoModifier,
              const std::function<QPointF(int)>& wobble = {})
    {
        Move(a, Qt::NoButton, mods);
        QTest::mousePress(Canvas(), Qt::LeftButton, mods, a.toPoint());
        for (int i = 1; i <= steps; ++i) {
            QPointF p = a + (b - a) * (double(i) / steps);
            if (wobble) p += wobble(i);
            Move(p, Qt::LeftButton, mods);
            RunFrames(1);  // the brush steps between the pointer moves
        }
        QTest::mouseRelease(Canvas(), Qt::LeftButton, mods, b.toPoint());
        RunFrames(2);
    }
    // Resizes the window so that the canvas is w x h.
    void CanvasSize(int w, int h)
    {
        Form->resize(Form->width() + w - Canvas()->width(), Form->height() + h - Canvas()->height());
        ASSERT_TRUE(WaitUntil([&] { return Canvas()->width() == w && Canvas()->height() == h; }, 5000))
            << Canvas()->width() << " x " << Canvas()->height();
        Canvas()->update();
        RunFrames(2);
    }
    int RunsOf(const std::string& name) const { return int(std::count(Runs.begin(), Runs.end(), name)); }
    std::vector<std::string> Runs;
};

TEST_F(HUDWindow, HeldPressRunsTheIconOnceAndANewPressAgain)
{
    const QPointF eraser = IconPos("IconEraser");
    ASSERT_TRUE(Form->HUD().IconManager().FindIcon("IconEraser")->Visible());
    Move(eraser);
    QTest::mousePress(Canvas(), Qt::LeftButton, {}, eraser.toPoint());
    RunFrames(10);  // held over many frames
    QTest::mouseRelease(Canvas(), Qt::LeftButton, {}, eraser.toPoint());
    EXPECT_EQ(RunsOf("Action_Cycle_Eraser"), 1);
    QTest::mouseClick(Canvas(), Qt::LeftButton, {}, eraser.toPoint());
    RunFrames(3);
    EXPECT_EQ(RunsOf("Action_Cycle_Eraser"), 2);
    EXPECT_FALSE(Form->Commands().NeedPromptSave()) << "a press on an icon never paints";
    test::GrabToPng(*Form, "hud_icons_hover");
}

TEST_F(HUDWindow, DisabledIconShakesAndReturnsExactlyToItsPlace)
{
    THUDIcon& undo = *Form->HUD().IconManager().FindIcon("IconUndo");
    ASSERT_TRUE(WaitUntil([&] { return !undo.Enabled(); })) << "nothing to undo";
    const float x = undo.Position.x;
    QTest::mouseClick(Canvas(), Qt::LeftButton, {}, IconPos("IconUndo").toPoint());
    EXPECT_TRUE(undo.Rattling());
    bool moved = false;
    ASSERT_TRUE(WaitUntil(
        [&] {
            moved = moved || undo.Position.x != x;
            return !undo.Rattling();
        },
        2000));
    EXPECT_TRUE(moved);
    EXPECT_EQ(undo.Position.x, x);
    EXPECT_EQ(RunsOf("Action_Undo"), 0);
    EXPECT_FALSE(Form->Commands().NeedPromptSave());
}

struct TWindowLayoutRow {
    const char* Name;
    int Height;
    int Display;  // 0 "Left", 1 "Right"
    bool ResetView, Settle, SwitchBrush;
};
std::ostream& operator<<(std::ostream& os, const TWindowLayoutRow& r) { return os << r.Name; }
const TWindowLayoutRow WindowLayoutRows[] = {
    {"Left600", 600, 0, true, false, true},
    {"Right600", 600, 1, true, false, true},
    {"Left520", 520, 0, false, false, false},
    {"Right520", 520, 1, false, false, false},
};
class HUDWindowLayout : public HUDWindow, public ::testing::WithParamInterface<TWindowLayoutRow> {};

TEST_P(HUDWindowLayout, RowsAtTheCanvasHeight)
{
    const TWindowLayoutRow& r = GetParam();
    Setting(TSettingId::sComboBox_ScreenIconDisplay, r.Display);
    CanvasSize(700, r.Height);
    TIconManager& m = Form->HUD().IconManager();
    EXPECT_EQ(m.FindIcon("IconViewReset")->Visible(), r.ResetView);
    EXPECT_EQ(m.FindIcon("IconDry")->Visible(), r.Settle);
    EXPECT_EQ(m.FindIcon("IconBrush")->Visible(), r.SwitchBrush);
    const float x = r.Display == 0 ? 42.0f : 700.0f - 42.0f;
    EXPECT_FLOAT_EQ(m.FindIcon("IconOpen")->Position.x, x);
    EXPECT_FLOAT_EQ(m.FindIcon("IconClear")->Position.y, float(r.Height) - 42.0f);
    test::GrabToPng(*Form, std::string("hud_layout_") + r.Name);
}
INSTANTIATE_TEST_SUITE_P(Rows, HUDWindowLayout, ::testing::ValuesIn(WindowLayoutRows),
                         [](const auto& i) { return std::string(i.param.Name); });

TEST_F(HUDWindow, HintNearTheRightEdgeIsPulledIn)
{
    Setting(TSettingId::sComboBox_ScreenIconDisplay, 1);
    Canvas()->update();
    RunFrames(2);
    const QPointF eraser = IconPos("IconEraser");
    Move(eraser);
    THUDIcon& icon = *Form->HUD().IconManager().FindIcon("IconEraser");
    ASSERT_TRUE(WaitUntil([&] {
        Canvas()->update();
        return icon.IsCursorOnRect() && Form->HUD().IconManager().IconLabel()->Text == "Switch Eraser";
    }));
    RunFrames(2);
    const float half = float(icon.HUDWidth / 2);
    ASSERT_GT(half, 42.0f) << "the hint is wider than the icon's reach to the edge";
    EXPECT_FLOAT_EQ(Form->HUD().IconManager().IconLabel()->Position.x, float(Canvas()->width()) - half);
    test::GrabToPng(*Form, "hud_hint_right_edge");
}

// The icon's hint goes with the pointer: leaving the canvas takes it away at once.
TEST_F(HUDWindow, AnIconsHintGoesWhenThePointerLeavesTheCanvas)
{
    Setting(TSettingId::sComboBox_ScreenIconDisplay, 1);
    ASSERT_TRUE(RunFrames(2));
    Move(IconPos("IconEraser"));
    THUDIcon& icon = *Form->HUD().IconManager().FindIcon("IconEraser");
    ASSERT_TRUE(WaitUntil([&] {
        Canvas()->update();
        return icon.IsCursorOnRect();
    })) << "the hint never showed";
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(Canvas(), &leave);
    EXPECT_TRUE(WaitUntil([&] { return !icon.IsCursorOnRect(); }, 3000)) << "the hint stays after the pointer left";
}

struct TStrokeRow {
    const char* Name;
    const char* Icon;
    int Display;  // 2 "None"
    bool Paints;
};
std::ostream& operator<<(std::ostream& os, const TStrokeRow& r) { return os << r.Name; }
const TStrokeRow StrokeRows[] = {
    {"OverShownIcon", "IconUndo", 0, false},
    {"OverIconWithDisplayNone", "IconUndo", 2, true},
    {"OverAutoHiddenIcon", "IconDry", 0, true},
};
class HUDWindowStroke : public HUDWindow, public ::testing::WithParamInterface<TStrokeRow> {};

TEST_P(HUDWindowStroke, StartingOverAnIcon)
{
    const TStrokeRow& r = GetParam();
    // At 600 px "Settle" is hidden and lies clear of the shown icons.
    CanvasSize(700, 600);
    // The paper fills the view, so every icon lies over it.
    Form->View().SetPixelScale(Form->GetPixelScaling() * 4);
    RunFrames(2);
    Setting(TSettingId::sComboBox_ScreenIconDisplay, r.Display);
    const QPointF at = IconPos(r.Icon);
    glm::vec2 scene;
    ASSERT_TRUE(Form->GetScenePosFromCursorPos(at, scene)) << "the paper is under the icon";
    ASSERT_FALSE(Form->Commands().NeedPromptSave());
    Drag(at, at + QPointF(80, 10), 12);
    EXPECT_EQ(Form->Commands().NeedPromptSave(), r.Paints);
}
INSTANTIATE_TEST_SUITE_P(Rows, HUDWindowStroke, ::testing::ValuesIn(StrokeRows),
                         [](const auto& i) { return std::string(i.param.Name); });

TEST_F(HUDWindow, QuickStrokeSwitchedOnAfterPaintingChangesNothing)
{
    const QPointF a = Form->GetCursorPosFromScenePos({-2.0f, -1.0f}), b = Form->GetCursorPosFromScenePos({2.0f, 1.0f});
    Drag(a, b, 20);
    ASSERT_TRUE(Form->Commands().NeedPromptSave());
    ASSERT_FALSE(Form->HUD().QSMShaderPreloaded());
    // Frames stop, so the paint holds still while the mode is switched on.
    Form->PushPauseGPU();
    Settle();
    Canvas()->makeCurrent();
    const std::vector<TMapDump> before = Form->Session()->ReadMaps();
    const int undo = Form->Session()->Undo().UndoCount(), redo = Form->Session()->Undo().RedoCount();
    Form->HUD().Visible = false;
    const QImage normal = Canvas()->grabFramebuffer();
    Setting(TSettingId::sCheckBox_QuickStrokeMode, 1);
    EXPECT_TRUE(Form->HUD().QSMShaderPreloaded());
    Canvas()->makeCurrent();
    const std::vector<TMapDump> after = Form->Session()->ReadMaps();
    ASSERT_EQ(before.size(), after.size());
    for (std::size_t i = 0; i < before.size(); ++i) EXPECT_TRUE(before[i] == after[i]) << before[i].Name;
    EXPECT_EQ(Form->Session()->Undo().UndoCount(), undo);
    EXPECT_EQ(Form->Session()->Undo().RedoCount(), redo);
    EXPECT_TRUE(Form->Commands().NeedPromptSave());
    // The same canvas drawn in quick-stroke mode.
    const QImage quick = Canvas()->grabFramebuffer();
    ASSERT_EQ(quick.size(), normal.size());
    double sum = 0;
    long within = 0, n = 0;
    for (int y = 0; y < quick.height(); ++y)
        for (int x = 0; x < quick.width(); ++x) {
            const QRgb p = quick.pixel(x, y), q = normal.pixel(x, y);
            const int d = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
            sum += d;
            within += d <= 3;
            ++n;
        }
    EXPECT_LE(sum / double(n), 1.0);
    EXPECT_GE(double(within) / double(n), 0.999);
    Form->HUD().Visible = true;
    Form->PopPauseGPU();
}

// The layer with its real pictures and fonts, everything it can show at once, drawn packed and
// gathered against each picture drawn from its own texture.
TEST_F(HUDWindow, PackedLayerLooksAsEachPictureDrawnAlone)
{
    THUDScene& hud = Form->HUD().Scene();
    THUDIcon& eraser = *Form->HUD().IconManager().FindIcon("IconEraser");
    Move(IconPos("IconEraser"));
    RunFrames(2);
    Form->PushPauseGPU();
    Settle();
    hud.BrushHint.ShowLoadingHint(0.45f);
    hud.MMBMenu.SetVisible(true);
    Form->HUD().IconManager().FindIcon("IconRedo")->SetEnabled(false);
    Form->HUD().IconManager().ProcessInteraction({glm::vec2(eraser.Position), false, false});
    const auto grab = [&](bool shown, bool batched) {
        Form->HUD().Visible = shown;
        hud.BatchedDrawing = batched;
        return Canvas()->grabFramebuffer().convertToFormat(QImage::Format_RGBA8888);
    };
    const QImage none = grab(false, true), each = grab(true, false), packed = grab(true, true);
    test::GrabToPng(*Form, "hud_packed_layer");
    Form->HUD().Visible = true;
    Form->PopPauseGPU();
    ASSERT_EQ(each.size(), packed.size());
    int worst = 0;
    long layer = 0;
    for (int y = 0; y < each.height(); ++y) {
        const uchar* a = each.constScanLine(y);
        const uchar* b = packed.constScanLine(y);
        const uchar* c = none.constScanLine(y);
        for (int x = 0; x < each.width() * 4; ++x) {
            worst = std::max(worst, std::abs(int(a[x]) - int(b[x])));
            layer += x % 4 == 0 && std::memcmp(a + x, c + x, 3) != 0;
        }
    }
    EXPECT_LE(worst, 1);
    EXPECT_GT(layer, 9 * 32 * 32) << "the icons, hints, indicator and menu over the canvas";
}

TEST_F(HUDWindow, ShiftStrokeStaysOnTheRuler)
{
    Setting(TSettingId::sSpdBtn_Show_Rotation_Hint, 1);
    Setting(TSettingId::sGeometricAidAngle, 0.5);
    const double dpr = Canvas()->devicePixelRatioF();
    const TGeometricAid& aid = Form->HUD().Scene().GeometricAid;
    const QPointF dir(aid.Direction.x, aid.Direction.y), across(-dir.y(), dir.x());
    // Three parallel strokes of 250 px: two straight ones, without and with the aid, for the
    // width the brush paints, and a wobbly one (up to 30 px across) with Shift held.
    const QPointF centre(Canvas()->width() / 2.0, Canvas()->height() / 2.0);
    const QPointF a = centre - dir * 125 - across * 120, c = centre - dir * 125, b = centre - dir * 125 + across * 120;
    const QPointF rest = centre + dir * 230 + across * 10;  // where the brush rests for the pictures
    auto grab = [&] {
        Move(rest);
        RunFrames(3);
        Form->HUD().Visible = false;
        const QImage img = Canvas()->grabFramebuffer();
        Form->HUD().Visible = true;
        return img;
    };
    const QImage before = grab();
    Drag(a, a + dir * 250, 40);
    Drag(c, c + dir * 250, 40, Qt::ShiftModifier);
    Drag(b, b + dir * 250, 40, Qt::ShiftModifier, [&](int i) { return across * (30 * std::sin(i * 0.9)); });
    test::GrabToPng(*Form, "hud_geometric_aid_stroke");
    const QImage after = grab();

    // The farthest painted pixel from each stroke's line (device pixels).
    auto lum = [](QRgb c) { return (qRed(c) + qGreen(c) + qBlue(c)) / 3; };
    auto farthest = [&](QPointF from, int& painted) {
        const glm::vec2 p0 = glm::vec2(float(from.x()), float(from.y())) * float(dpr);
        const glm::vec2 d(float(dir.x()), float(dir.y()));
        const glm::vec2 restPx = glm::vec2(float(rest.x()), float(rest.y())) * float(dpr);
        float worst = 0;
        for (int y = 0; y < after.height(); ++y)
            for (int x = 0; x < after.width(); ++x) {
                const glm::vec2 p{float(x), float(y)};
                if (glm::distance(p, restPx) < 60 * float(dpr)) continue;  // the resting brush
                const glm::vec2 q = p - p0;
                const float along = q.x * d.x + q.y * d.y, off = std::abs(q.x * d.y - q.y * d.x);
                if (along < -40 * dpr || along > 290 * dpr || off > 65 * dpr) continue;  // the other stroke
                if (lum(after.pixel(x, y)) >= lum(before.pixel(x, y)) - 40) continue;
                ++painted;
                worst = std::max(worst, off);
            }
        return worst;
    };
    int paintedStraight = 0, paintedStraightAided = 0, paintedAided = 0;
    const float radius = std::max(farthest(a, paintedStraight), farthest(c, paintedStraightAided));
    const float worst = farthest(b, paintedAided);
    EXPECT_GT(paintedStraight, 100);
    EXPECT_GT(paintedStraightAided, 100);
    EXPECT_GT(paintedAided, 100);
    EXPECT_LE(worst, radius + 1.0f) << "the straight stroke paints " << radius << " px either side";
}

// The middle-button menu on mouse releases: a middle click shows or hides it (and a shown one
// puts the dial menu away), a middle drag pans and leaves it, a release inside the shown menu
// closes it, one outside leaves it up.
struct TMMBMenuRow {
    const char* Name;
    bool MenuShown, DialShown;  // before the release
    Qt::MouseButton Button;
    int Travel;  // pixels between press and release
    bool InsideMenu;
    bool MenuAfter, DialAfter;
};
std::ostream& operator<<(std::ostream& os, const TMMBMenuRow& r) { return os << r.Name; }
const TMMBMenuRow MMBMenuRows[] = {
    {"MiddleClickShowsItAndHidesTheDial", false, true, Qt::MiddleButton, 0, false, true, false},
    {"MiddleClickHidesIt", true, false, Qt::MiddleButton, 0, false, false, false},
    {"MiddleClickOnItHidesIt", true, false, Qt::MiddleButton, 0, true, false, false},
    {"MiddleDragLeavesItHidden", false, true, Qt::MiddleButton, 40, false, false, true},
    {"MiddleDragLeavesItShown", true, false, Qt::MiddleButton, 40, false, true, false},
    {"LeftClickInsideClosesIt", true, false, Qt::LeftButton, 0, true, false, false},
    {"LeftClickOutsideLeavesIt", true, false, Qt::LeftButton, 0, false, true, false},
};
class HUDWindowMMBMenu : public HUDWindow, public ::testing::WithParamInterface<TMMBMenuRow> {};

TEST_P(HUDWindowMMBMenu, ReleaseTogglesTheMenu)
{
    const TMMBMenuRow& r = GetParam();
    THUDMenu& menu = Form->HUD().Scene().MMBMenu;
    THUDMenu& dial = Form->HUD().Scene().DialMenu;
    menu.SetVisible(r.MenuShown);
    dial.SetVisible(r.DialShown);
    Canvas()->update();
    RunFrames(2);
    const QPointF inside((menu.BoxLeft() + menu.BoxRight()) / 2, (menu.BoxTop() + menu.BoxBottom()) / 2);
    const QPointF outside(Canvas()->width() / 2.0, Canvas()->height() * 0.85);
    ASSERT_TRUE(menu.PosInsideMenuRect(int(inside.x()), int(inside.y())));
    ASSERT_FALSE(menu.PosInsideMenuRect(int(outside.x()), int(outside.y())));
    const QPointF at = r.InsideMenu ? inside : outside;
    const QPointF to = at + QPointF(0, -r.Travel);
    Move(at);
    QTest::mousePress(Canvas(), r.Button, {}, at.toPoint());
    for (int i = 1; i <= 4 && r.Travel > 0; ++i) Move(at + (to - at) * (i / 4.0), r.Button);
    QTest::mouseRelease(Canvas(), r.Button, {}, to.toPoint());
    RunFrames(2);
    EXPECT_EQ(menu.Visible(), r.MenuAfter);
    EXPECT_EQ(dial.Visible(), r.DialAfter);
    EXPECT_FALSE(Form->Commands().NeedPromptSave()) << "a click on the menu never paints";
    if (std::string(r.Name) == "MiddleClickShowsItAndHidesTheDial") test::GrabToPng(*Form, "hud_mmb_menu");
}
INSTANTIATE_TEST_SUITE_P(Rows, HUDWindowMMBMenu, ::testing::ValuesIn(MMBMenuRows),
                         [](const auto& i) { return std::string(i.param.Name); });

// ---- the brush fader through the window: the real pointer rests and moves, the settings and
// a right click drive it; its alpha reaches the brush, and at 0 the system cursor shows.
class HUDWindowFader : public HUDWindow {
protected:
    void SetUp() override
    {
        HUDWindow::SetUp();
        TGLObjectFader& f = Fader();
        auto window = f.OnSetAlpha;
        f.OnSetAlpha = [this, window](TGLObjectFader& sender) {
            Alphas.push_back(sender.Alpha());
            Times.push_back(Clock.elapsed());
            window(sender);
        };
        Clock.start();
        Form->activateWindow();
        Active = QTest::qWaitForWindowActive(Form.get(), 3000);
        Centre = QPointF(Canvas()->width() / 2.0, Canvas()->height() / 2.0);
        Wiggle();  // the pointer has just moved: the brush is awake
    }
    TGLObjectFader& Fader() { return Form->HUD().Scene().ObjectFader; }
    float FullOpacity() const { return Form->Display().UseBrushLayer() ? 1.0f : 0.5f; }
    // The alphas the fader sets from now until it rests at target.
    std::vector<float> AlphasUntil(float target, int timeoutMs, const std::function<void()>& start = {})
    {
        Alphas.clear();
        Times.clear();
        if (start) start();
        EXPECT_TRUE(WaitUntil([&] { return Fader().Alpha() == target && Fader().FadeState() == TGLObjectFadeState::fsNone; },
                              timeoutMs))
            << "alpha " << Fader().Alpha();
        return Alphas;
    }
    // The cursor over the canvas; the window shows it only while it has the focus.
    void ExpectCursor(Qt::CursorShape shape, int line)
    {
        if (Active) {
            EXPECT_EQ(Canvas()->cursor().shape(), shape) << "line " << line;
        }
    }
    // The real pointer moves a few pixels at a time (the window polls it).
    void Wiggle()
    {
        for (int i = 1; i <= 4; ++i) {
            QCursor::setPos(Canvas()->mapToGlobal((Centre + QPointF(4 * i, 0)).toPoint()));
            RunFrames(1);  // the window polls the pointer once a frame
        }
    }
    void RightClick() { QTest::mouseClick(Canvas(), Qt::RightButton, {}, Centre.toPoint()); }
    std::vector<float> Alphas;
    std::vector<qint64> Times;
    QElapsedTimer Clock;
    bool Active = false;
    QPointF Centre;
};

using ::testing::FloatNear;
using ::testing::Pointwise;
const std::vector<float> FadeOut{0.7f, 0.4f, 0.1f, 0.0f}, FadeIn{0.3f, 0.6f, 0.9f, 1.0f};

TEST_F(HUDWindowFader, RestingFadesTheBrushOutInFourStepsAndMovingBringsItBack)
{
    ExpectCursor(Qt::BlankCursor, __LINE__);  // the brush is the pointer
    const qint64 restStart = Clock.elapsed();
    EXPECT_THAT(AlphasUntil(0.0f, 20000), Pointwise(FloatNear(1e-5f), FadeOut));
    ASSERT_EQ(Times.size(), 4u);
    EXPECT_GE(Times.front() - restStart, 3000) << "not before the pointer rested 3 s";
    EXPECT_GE(Times.back() - Times.front(), 3 * 60 - 10) << "60 ms between steps";
    EXPECT_EQ(Form->Display().BrushOpacity(), 0.0f);
    ExpectCursor(Qt::ArrowCursor, __LINE__);
    EXPECT_THAT(AlphasUntil(1.0f, 5000, [this] { Wiggle(); }), Pointwise(FloatNear(1e-5f), FadeIn));
    EXPECT_FLOAT_EQ(Form->Display().BrushOpacity(), FullOpacity());
    ExpectCursor(Qt::BlankCursor, __LINE__);
}

TEST_F(HUDWindowFader, ForceHiddenStaysHiddenAndClearingShowsAtOnce)
{
    Setting(TSettingId::sCheckBox_Force_Hidden_Brush, 1);
    EXPECT_EQ(Fader().Alpha(), 0.0f);
    EXPECT_EQ(Form->Display().BrushOpacity(), 0.0f);
    ExpectCursor(Qt::ArrowCursor, __LINE__);
    Wiggle();  // fading in is asked for, and its steps change nothing
    QTest::qWait(400);  // the time of a whole fade: none of its steps may change the alpha
    EXPECT_EQ(Fader().Alpha(), 0.0f);
    Alphas.clear();
    Setting(TSettingId::sCheckBox_Force_Hidden_Brush, 0);
    EXPECT_THAT(Alphas, ::testing::Each(1.0f)) << "shown at once, no steps";
    EXPECT_FLOAT_EQ(Form->Display().BrushOpacity(), FullOpacity());
    ExpectCursor(Qt::BlankCursor, __LINE__);
}

TEST_F(HUDWindowFader, RightClickTogglesTheFadeAndDisablingStopsIt)
{
    EXPECT_THAT(AlphasUntil(0.0f, 3000, [this] { RightClick(); }), Pointwise(FloatNear(1e-5f), FadeOut));
    EXPECT_THAT(AlphasUntil(1.0f, 3000, [this] { RightClick(); }), ::testing::Each(1.0f));
    RightClick();
    ASSERT_TRUE(WaitUntil([&] { return Fader().FadeState() != TGLObjectFadeState::fsNone; }, 5000)) << "fading out again";
    Setting(TSettingId::sCheckBox_Brush_AutoHide, 0);
    EXPECT_EQ(Fader().Alpha(), 1.0f);
    EXPECT_EQ(Fader().FadeState(), TGLObjectFadeState::fsNone);
    EXPECT_FLOAT_EQ(Form->Display().BrushOpacity(), FullOpacity());
    RightClick();  // a disabled fader takes no steps
    QTest::qWait(400);  // the time of a whole fade: a disabled fader takes no step in it
    EXPECT_EQ(Fader().Alpha(), 1.0f);
    EXPECT_FALSE(Form->Commands().NeedPromptSave()) << "right clicks never paint";
}

// ---- the texture inspector: every plane shows a texture of the painting, the undo slots too

TEST_F(HUDWindow, TextureInspectorShowsThePaintingsTexturesAndTheUndoSlots)
{
    EXPECT_FALSE(Form->HUD().TextureInspectorVisible()) << "hidden below the developer level";
    Drag({200, 200}, {320, 260}, 8);
    Form->Display().SetUserLevel(3);
    Setting(TSettingId::sComboBox_Debug_Texture_Show_Channel, 1);
    ASSERT_TRUE(Form->HUD().TextureInspectorVisible());
    const TTextureVis& vis = Form->HUD().Scene().TextureVis;
    ASSERT_FALSE(vis.Planes().empty());
    for (const TTextureVisPlane& p : vis.Planes()) {
        EXPECT_TRUE(p.Texture) << p.TexName;
        EXPECT_NE(p.TexName.find(" x "), std::string::npos) << p.TexName;
    }
    EXPECT_FALSE(vis.UndoPlanes().empty()) << "the stroke's undo slot";
    EXPECT_EQ(vis.UndoPlanes().front().LibName.rfind("Undo ", 0), 0u);
    Canvas()->update();
    RunFrames(3);
    test::GrabToPng(*Form, "hud_texture_inspector");
    Setting(TSettingId::sComboBox_Debug_Texture_Show_Channel, 6);
    EXPECT_FALSE(Form->HUD().TextureInspectorVisible());
}

// Each row of the inspector shows the very texture the window or the painting holds, at its own
// size and format, in its place of the layout (x plane widths right, y plane heights down).
struct TInspectorRow {
    const char* LibName;
    const char* TexName;
    float X, Y;
    std::function<TGLTexture&(TFormMain&)> Source;
};
const TInspectorRow InspectorRows[] = {
    {"MLScreenCache", "NewStroke", 6, -3,
     [](TFormMain& f) -> TGLTexture& { return f.ScreenCaching()->MatLibExtras()->ByName("NewStroke")->Texture(); }},
    {"MLScreenCache", "NewStrokeBG", 6, -2,
     [](TFormMain& f) -> TGLTexture& { return f.ScreenCaching()->MatLibExtras()->ByName("NewStrokeBG")->Texture(); }},
    {"MLLayers", "Layer00", 6, 0, [](TFormMain& f) -> TGLTexture& { return *f.ScreenCaching()->TexLayerStack(0); }},
    {"MLPaper", "PaperOverlay", 0, -1, [](TFormMain& f) -> TGLTexture& { return f.Session()->Support().Overlay.Texture; }},
    {"MLPaper", "PaperUnderlay", 1, -1,
     [](TFormMain& f) -> TGLTexture& { return f.Session()->Support().Underlay.Texture; }},
    {"MLStamp2D", "Gaussian", 4, -1,
     [](TFormMain& f) -> TGLTexture& { return f.Session()->Support().Stamp2DTextures().GetHFTexture(true); }},
    {"MLStamp2D", "Brush2DHF", 5, -1,
     [](TFormMain& f) -> TGLTexture& { return f.Session()->Support().Stamp2DTextures().HeightFieldTexture(); }},
};

class HUDInspector : public HUDWindow {
protected:
    void SetUp() override
    {
        HUDWindow::SetUp();
        CanvasSize(1400, 960);
        Setting(TSettingId::sCheckBox_QuickStrokeMode, 1);  // the screen cache's extra buffers
        Form->Canvas()->makeCurrent();
        ASSERT_TRUE(Form->Session()->Support().Overlay.LoadGLTexture(TBitmap32(40, 30, 0xFF2040C0u), false));
        ASSERT_TRUE(Form->Session()->Support().Underlay.LoadGLTexture(TBitmap32(24, 48, 0xFFC04020u), false));
        Form->Canvas()->doneCurrent();
        Form->Display().SetUserLevel(3);
        Setting(TSettingId::sComboBox_Debug_Texture_Show_Channel, 1);  // shown from its change on
        Setting(TSettingId::sComboBox_Debug_Texture_Show_Channel, 0);
        ASSERT_TRUE(Form->HUD().TextureInspectorVisible());
    }
    const TTextureVisPlane* Plane(const std::string& lib, const std::string& tex) const
    {
        for (const TTextureVisPlane& p : Form->HUD().Scene().TextureVis.Planes())
            if (p.LibName == lib && p.TexName.rfind(tex + " (", 0) == 0) return &p;
        return nullptr;
    }
    // The middle of a plane in canvas pixels, as the window lays the planes out.
    QPoint PlaneMiddle(const TTextureVisPlane& p) const
    {
        const float slot = 120, x0 = float(Form->Canvas()->width()) / 2 - slot, y0 = 3.5f * slot;
        return QPoint(int(x0 + (p.X + 0.5f) * slot), int(y0 + (p.Y + 0.5f) * slot));
    }
};

TEST_F(HUDInspector, RowsShowTheRealTexturesAtTheirSizeFormatAndPlace)
{
    for (const TInspectorRow& row : InspectorRows) {
        SCOPED_TRACE(std::string(row.LibName) + " " + row.TexName);
        const TTextureVisPlane* p = Plane(row.LibName, row.TexName);
        ASSERT_TRUE(p);
        TGLTexture& source = row.Source(*Form);
        EXPECT_EQ(p->Texture, &source);
        EXPECT_GT(source.Width(), 0);
        EXPECT_EQ(source.Format(), TGLTextureFormat::tfRGBA);
        EXPECT_EQ(p->TexName, std::string(row.TexName) + " (" + std::to_string(source.Width()) + " x " +
                                  std::to_string(source.Height()) + ")");
        EXPECT_FLOAT_EQ(p->X, row.X);
        EXPECT_FLOAT_EQ(p->Y, row.Y);
    }
    const TScreenCache& cache = *Form->ScreenCaching();
    EXPECT_EQ(Plane("MLLayers", "Layer00")->Texture->Width(), cache.Width());
    EXPECT_EQ(Plane("MLPaper", "PaperOverlay")->TexName, "PaperOverlay (40 x 30)");
    EXPECT_EQ(Plane("MLStamp2D", "Gaussian")->TexName, "Gaussian (128 x 128)");
    EXPECT_FALSE(Plane("MLPaper", "PaperOverlay")->VisShader) << "pictures show as they are";
    EXPECT_TRUE(Plane("MLStamp2D", "Gaussian")->VisShader);
}

struct TChannelRow {
    const char* Name;
    int Choice;
    QColor Expected;
};
const TChannelRow ChannelRows[] = {
    {"RGB", 0, QColor(51, 102, 153)}, {"R", 1, QColor(51, 51, 51)},    {"G", 2, QColor(102, 102, 102)},
    {"B", 3, QColor(153, 153, 153)},  {"A", 4, QColor(204, 204, 204)},
};

// A height field of known values: each channel chosen shows that channel's value on its plane.
TEST_F(HUDInspector, PickedChannelShowsThatChannelsValues)
{
    TGLTexture& hf = Form->Session()->Support().Stamp2DTextures().HeightFieldTexture();
    Form->Canvas()->makeCurrent();
    std::vector<glm::vec4> texels(std::size_t(hf.Width() * hf.Height()), glm::vec4(0.2f, 0.4f, 0.6f, 0.8f));
    WriteTextureRect(hf, {0, 0, hf.Width(), hf.Height()}, GL_FLOAT, std::as_bytes(std::span(texels)));
    Form->Canvas()->doneCurrent();
    const QPoint middle = PlaneMiddle(*Plane("MLStamp2D", "Brush2DHF"));
    for (const TChannelRow& row : ChannelRows) {
        SCOPED_TRACE(row.Name);
        Setting(TSettingId::sComboBox_Debug_Texture_Show_Channel, row.Choice);
        EXPECT_EQ(Form->Session()->Display().DebugTexChannel, row.Choice);
        EXPECT_EQ(Form->HUD().Scene().TextureVis.ChannelLabel(Form->HUD().Scene().TextureVis.Channel), row.Name);
        const QColor seen = Form->Canvas()->grabFramebuffer().pixelColor(middle);
        EXPECT_NEAR(seen.red(), row.Expected.red(), 2);
        EXPECT_NEAR(seen.green(), row.Expected.green(), 2);
        EXPECT_NEAR(seen.blue(), row.Expected.blue(), 2);
        if (row.Choice == 2) test::GrabToPng(*Form, "hud_texture_inspector_green");
    }
    test::GrabToPng(*Form, "hud_texture_inspector_alpha");
    // "Auto Switch" alternates alpha and colour on its own.
    Setting(TSettingId::sComboBox_Debug_Texture_Show_Channel, 5);
    const int first = Form->Session()->Display().DebugTexChannel;
    ASSERT_TRUE(WaitUntil([&] { return Form->Session()->Display().DebugTexChannel != first; }, 4000));
    const int second = Form->Session()->Display().DebugTexChannel;
    EXPECT_TRUE((first == 4 && second == 0) || (first == 0 && second == 4)) << first << " then " << second;
    ASSERT_TRUE(WaitUntil([&] { return Form->Session()->Display().DebugTexChannel == first; }, 4000));
    Setting(TSettingId::sComboBox_Debug_Texture_Show_Channel, 2);
    QTest::qWait(3200);  // longer than a period of the alternation, which must not come
    EXPECT_EQ(Form->Session()->Display().DebugTexChannel, 2) << "a chosen channel stops the alternation";
}

// ---- the inspector's caption button and its menu

// A click on an item of a shown menu, as the painter's mouse gives it; a submenu's item is
// reached by the keys through the submenu's entry first.
void PickMenuItem(QMenu& menu, const char* name)
{
    auto* item = menu.findChild<QAction*>(QString::fromLatin1(name));
    ASSERT_TRUE(item) << name;
    QMenu* owner = &menu;
    for (QObject* w : item->associatedObjects())
        if (auto* m = qobject_cast<QMenu*>(w)) owner = m;
    menu.popup(QPoint(200, 200));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    if (owner != &menu) {
        // Up to the entry with the keys, then right into its submenu.
        for (int i = 0; i < menu.actions().size() && menu.activeAction() != owner->menuAction(); ++i)
            QTest::keyClick(&menu, Qt::Key_Up);
        ASSERT_EQ(menu.activeAction(), owner->menuAction());
        QTest::keyClick(&menu, Qt::Key_Right);
        ASSERT_TRUE(WaitUntil([&] { return owner->isVisible(); }, 3000)) << "the submenu opens";
        ASSERT_TRUE(QTest::qWaitForWindowExposed(owner));
    }
    QTest::mouseClick(owner, Qt::LeftButton, {}, owner->actionGeometry(item).center());
    EXPECT_TRUE(WaitUntil([&] { return !menu.isVisible(); }, 2000)) << "a pick closes the menu";
    QCoreApplication::processEvents();
}

TEST_F(HUDWindow, DebugTextureButtonShowsForDevelopersAndTogglesTheInspector)
{
    QToolButton* button = Form->HUD().DebugTexButton();
    ASSERT_TRUE(button);
    EXPECT_EQ(button->toolTip(), "Debug texture toggle");
    EXPECT_FALSE(button->isVisible()) << "hidden below the developer level";
    EXPECT_FALSE(Form->HUD().TextureInspectorVisible());
    Form->Display().SetUserLevel(3);
    ASSERT_TRUE(WaitUntil([&] { return button->isVisible(); }, 2000));
    // At the developer level the inspector shows while its channel list is not "Off" (6); each
    // click of the button's face turns it off or on.
    const bool on = int(Form->Session()->Settings().Value(TSettingId::sComboBox_Debug_Texture_Show_Channel)) != 6;
    EXPECT_EQ(Form->HUD().TextureInspectorVisible(), on);
    const QPoint face(4, button->height() / 2);  // the button's face, not its menu arrow
    for (bool shown : {!on, on}) {
        QTest::mouseClick(button, Qt::LeftButton, {}, face);
        EXPECT_EQ(Form->HUD().TextureInspectorVisible(), shown);
        if (shown) {
            EXPECT_FALSE(Form->HUD().Scene().TextureVis.Planes().empty());
        }
    }
    Form->Display().SetUserLevel(1);
    EXPECT_FALSE(button->isVisible());
    EXPECT_FALSE(Form->HUD().TextureInspectorVisible()) << "shown below the developer level";
}

struct TDebugTexItemRow {
    const char* Item;
    int Channel;  // the settings' channel list: 5 "Auto Switch"
};
// Each pick changes the channel: none repeats its predecessor's.
const TDebugTexItemRow DebugTexItemRows[] = {
    {"MIR", 1}, {"MIG", 2}, {"MIB", 3}, {"MIA", 4}, {"MIAutoSwitch", 5}, {"MIRGB", 0},
};

TEST_F(HUDInspector, MenuItemsPickTheChannelAndTheCacheProgram)
{
    QMenu& menu = *Form->HUD().DebugTexMenu();
    EXPECT_EQ(menu.objectName(), "PM_DebugTex");
    for (const TDebugTexItemRow& row : DebugTexItemRows) {
        SCOPED_TRACE(row.Item);
        PickMenuItem(menu, row.Item);
        EXPECT_EQ(int(Form->Session()->Settings().Value(TSettingId::sComboBox_Debug_Texture_Show_Channel)), row.Channel);
        for (const TDebugTexItemRow& other : DebugTexItemRows)
            EXPECT_EQ(menu.findChild<QAction*>(other.Item)->isChecked(), other.Channel == row.Channel) << other.Item;
        if (row.Channel < 5) {
            EXPECT_EQ(Form->Session()->Display().DebugTexChannel, row.Channel);
            EXPECT_EQ(Form->HUD().Scene().TextureVis.Channel, row.Channel);
        }
        EXPECT_TRUE(Form->HUD().TextureInspectorVisible());
    }
    // The channel set elsewhere checks its item too.
    Setting(TSettingId::sComboBox_Debug_Texture_Show_Channel, 3);
    EXPECT_TRUE(menu.findChild<QAction*>("MIB")->isChecked());
    EXPECT_FALSE(menu.findChild<QAction*>("MIRGB")->isChecked());

    // "Use Vis Shader": the view caches' planes draw through the inspection program, or not.
    auto* visShader = menu.findChild<QAction*>("CacheUseVisShader1");
    ASSERT_TRUE(visShader);
    EXPECT_FALSE(Plane("MLLayers", "Layer00")->VisShader);
    PickMenuItem(menu, "CacheUseVisShader1");
    EXPECT_TRUE(visShader->isChecked());
    EXPECT_TRUE(Form->HUD().Scene().TextureVis.CacheUseVisShader);
    ASSERT_TRUE(Plane("MLLayers", "Layer00"));
    EXPECT_TRUE(Plane("MLLayers", "Layer00")->VisShader) << "the planes were rebuilt";
    EXPECT_FALSE(Plane("MLPaper", "PaperOverlay")->VisShader) << "pictures stay as they are";
    PickMenuItem(menu, "CacheUseVisShader1");
    EXPECT_FALSE(Form->HUD().Scene().TextureVis.CacheUseVisShader);
    EXPECT_FALSE(Plane("MLLayers", "Layer00")->VisShader);
    test::GrabToPng(*Form, "hud_debug_texture_button");
    menu.popup(QPoint(200, 200));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    test::GrabToPng(menu, "hud_debug_texture_menu");
    menu.hide();
}

} // namespace
} // namespace quillora
