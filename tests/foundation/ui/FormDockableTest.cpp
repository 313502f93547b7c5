/*
 * Puts the dockable tool windows and their roll-up variant through docking, floating, rolling up,
 * fading, snapping and screen changes, mostly on real windows with a real pointer. Because the
 * display answers late, many steps poll for a state instead of reading it at once. Layout
 * persistence runs across processes: two disabled tests act as child programs, one saving a layout
 * and one restoring it, and a parent test starts them in that order. The parent hands them the INI
 * path, and whether to expect a corrected position, through environment variables.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QCursor>
#include <QDir>
#include <QLabel>
#include <QMainWindow>
#include <QMouseEvent>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>

#include "UiTestSupport.h"
#include "foundation/IniFile.h"
#include "foundation/ui/FormDockable.h"
#include "foundation/ui/UIHelpers.h"

using namespace quillora;

namespace {

// A main window standing in for the settings window that hosts docked panels.
struct THost : QMainWindow {
    THost()
    {
        // The parent test later looks for the saved dock state in an INI section of this same
        // name.
        setObjectName("MainWindow");
        setCentralWidget(new QLabel("canvas"));
        // Covers x 100 to 999 and y 100 to 739. The fade test places its window and pointer by
        // these numbers, so they must change together.
        setGeometry(100, 100, 900, 640);
    }
};

// The name serves as caption and as object name, and the object name is the INI section the
// panel's settings live in. With a null parent the caller owns the panel; otherwise the parent
// deletes it.
TFormDockableRollUp* MakePanel(QWidget* parent, const char* name)
{
    auto* panel = new TFormDockableRollUp(parent);
    panel->setObjectName(name);
    panel->SetCaption(name);
    panel->SetContentFrame(new QTextEdit);
    return panel;
}

// Placed before it shows, the window is made at its place: placed after, the display's answer
// to the show's own sizing may arrive after the placement and size it back for a while.
void FloatAt(TFormDockable& w, const QRect& g)
{
    w.setFloating(true);
    w.setGeometry(g);
    w.show();
}

TEST(FormDockable, ClosingAWindowWithAHostDocksItBackAsATab)
{
    THost host;
    host.show();
    TFormDockable* a = MakePanel(&host, "Brush");
    TFormDockable* b = MakePanel(&host, "Color");
    a->DockToPageControl(&host);
    b->DockToPageControl(&host);
    // Qt lists here the docks that share a tab group with a, so this shows that b joined a's tabs
    // rather than merely the same area.
    EXPECT_TRUE(host.tabifiedDockWidgets(a).contains(b));
    b->UnDock();
    EXPECT_TRUE(b->isFloating());
    // Closing a floating window that has a host does not hide it: the panel returns to the tabs
    // and stays visible.
    b->close();
    EXPECT_TRUE(b->isVisible());
    EXPECT_FALSE(b->isFloating());
    EXPECT_TRUE(b->IsDocked());
    EXPECT_TRUE(host.tabifiedDockWidgets(a).contains(b));
    // "Dock as tab" does the same.
    b->UnDock();
    b->DockasTab1()->trigger();
    EXPECT_FALSE(b->isFloating());
}

TEST(FormDockable, TabPanelAndFloatingRoundTripsKeepThePlacement)
{
    THost host;
    host.show();
    TFormDockable* w = MakePanel(&host, "Paper");
    // Lies wholly to the right of the host. The width of 300 is above the minimum of 265, so that
    // minimum cannot alter the placement when it comes back.
    const QRect placement(1200, 300, 300, 420);
    FloatAt(*w, placement);
    EXPECT_EQ(w->geometry(), placement);
    w->DockToPageControl(&host);
    // DockToPageControl uses the right area and DockToPanel, further down, the top one. The
    // floating placement must survive both.
    EXPECT_EQ(host.dockWidgetArea(w), Qt::RightDockWidgetArea);
    w->UnDock();
    EXPECT_EQ(w->geometry(), placement);
    w->DockToPanel(&host);
    EXPECT_EQ(host.dockWidgetArea(w), Qt::TopDockWidgetArea);
    // The minimum width is dropped while the panel sits in the top area and returns to 265 once it
    // floats again.
    EXPECT_EQ(w->minimumWidth(), 0);
    w->UnDock();
    EXPECT_EQ(w->geometry(), placement);
    EXPECT_EQ(w->minimumWidth(), 265);
}

TEST(FormDockable, AStoredCaptionHeightStartsRolledUpAndUnrollsTo500)
{
    TMemIniFile ini;
    // The stored ClientHeight of 24 is no more than the caption, so it gives no usable open
    // height, and unrolling falls back to 500. The section name must match the object name given
    // to MakePanel below.
    ini.SetText("[Layers]\nLeft=400\nTop=300\nWidth=300\nHeight=25\nAutoRollup1.Checked=1\nClientHeight=24\nAutoFadeDegree=1\n");
    TFormDockableRollUp* w = MakePanel(nullptr, "Layers");
    std::unique_ptr<TFormDockableRollUp> owner(w);
    w->show();
    // The first argument is the height left showing under the caption when rolled up. With 0 only
    // the caption and the frame remain.
    w->Init(0, &ini, 265);
    EXPECT_TRUE(w->RolledUp());
    EXPECT_EQ(w->height(), w->RolledUpHeight());
    EXPECT_TRUE(w->AutoRollUp());
    w->SetRolledUp(false);
    EXPECT_EQ(w->height(), 500);
    w->SetRolledUp(true);
    EXPECT_EQ(w->height(), w->RolledUpHeight());
    EXPECT_EQ(w->RolledUpHeight(), 2 * w->FrameWidth() + TFormDockable::CaptionBarHeight);
    // Rolling up saves the open height, so the useless 24 from the file has now been replaced by
    // 500.
    EXPECT_EQ(w->SavedClientHeight(), 500);
}

TEST(FormDockable, ThePointerOnTheCaptionUnrollsAtOnceButNotDuringAStroke)
{
    TFormDockableRollUp w;
    FloatAt(w, QRect(400, 300, 300, 400));
    // The pointer opens the window because automatic roll-up is on; SetRolledUp below only sets
    // the starting state.
    w.SetAutoRollUp(true);
    w.SetRolledUp(true);
    ASSERT_TRUE(w.RolledUp());
    // Delivered straight to the bar: a synthetic move through the X server may be merged away.
    QWidget* bar = w.Chrome().CaptionBar();
    QMouseEvent hover(QEvent::MouseMove, QPointF(40, 10), bar->mapToGlobal(QPointF(40, 10)), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(bar, &hover);
    // Read straight after the event with no wait: on the caption there is no hover delay.
    EXPECT_FALSE(w.RolledUp());
    EXPECT_EQ(w.height(), 400);

    // Entering the rolled-up window below its caption unrolls it after the hover delay, unless a
    // stroke is on.
    TMemIniFile ini;
    // Leaves 60 pixels showing under the caption when rolled up, which gives the pointer somewhere
    // to rest inside the window without touching the caption.
    w.Init(60, &ini, 265);
    bool stroking = true;
    // Reads the variable at each call, so changing stroking later is enough to end the stroke.
    w.OnGetIsStroking = [&] { return stroking; };
    w.SetRolledUp(true);
    // 30 pixels under the caption's height, so within the 60 that stay visible: inside the
    // rolled-up window, but off the bar that would unroll it at once.
    const QPoint below = w.geometry().topLeft() + QPoint(100, TFormDockable::CaptionBarHeight + 30);
    QCursor::setPos(below);
    ASSERT_TRUE(test::WaitUntil([&] { return w.underMouse(); })) << "the window takes the pointer in";
    QTest::qWait(700);  // longer than the pointer's rest that would unroll it: nothing may happen
    EXPECT_TRUE(w.RolledUp());
    // Ending the stroke is followed by a fresh entry: the pointer goes out to a point clear of the
    // window and comes back, which starts the hover delay anew.
    stroking = false;
    QCursor::setPos(1500, 900);
    // The window sees the pointer go before it comes back: a leave and an enter of one window
    // read from the display in one go cancel out, and the window would never see it enter.
    ASSERT_TRUE(test::WaitUntil([&] { return !w.underMouse(); })) << "the window sees the pointer leave";
    QCursor::setPos(below);
    // A loaded X server delivers the enter late; the bound is for a window that never unrolls.
    EXPECT_TRUE(test::WaitUntil([&] { return !w.RolledUp(); }, 10000));
}

TEST(FormDockable, FollowsTheWorkAreaEdgesItSatAgainstAndStaysOnScreen)
{
    TFormDockable w;
    w.setObjectName("Edges");
    FloatAt(w, QRect(1620, 0, 300, 400));  // flush top-right of a 1920 x 1080 area
    // 1620 + 300 = 1920 touches the old right edge, so the window moves to 1280 - 300 = 980 to
    // touch the new one. The top is 0 in both areas.
    w.RealignOnScreenChange(QRect(0, 0, 1920, 1080), QRect(0, 0, 1280, 1024));
    EXPECT_EQ(w.geometry(), QRect(980, 0, 300, 400));
    // 680 + 400 = 1080 touches the old bottom. The window keeps its y of 680 although it now
    // reaches below 1024.
    w.setGeometry(100, 680, 300, 400);  // flush bottom only: bottoms are not followed
    w.RealignOnScreenChange(QRect(0, 0, 1920, 1080), QRect(0, 0, 1280, 1024));
    EXPECT_EQ(w.geometry(), QRect(100, 680, 300, 400));
    // Left outside the new area, the window is fitted into its monitor's work area.
    w.setGeometry(1500, 300, 300, 400);
    w.MakeFormWithinScreen(QRect(0, 0, 2048, 1280), QRect(0, 0, 1280, 1024));
    // The expected place comes from the real primary screen, not from the rectangles passed in.
    // The window goes to its left edge, keeps its height and is centred vertically: in an area
    // from 0 to 1280 that gives y = (1280 - 400) / 2 = 440.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(w.x(), area.x());
    EXPECT_EQ(w.height(), 400);
    EXPECT_EQ(w.y(), area.y() + (area.height() - 400) / 2);
}

// Checked is the object name of the menu item that must be ticked. A degree outside the known
// ones, such as 7, behaves like 0: full opacity and the Off item.
struct TFadeCase {
    int Degree;
    int Alpha;
    const char* Checked;
};
class FormDockableFade : public ::testing::TestWithParam<TFadeCase> {};

TEST_P(FormDockableFade, DegreeGivesAlphaAndChecksItsItem)
{
    const TFadeCase& c = GetParam();
    TFormDockable w;
    FloatAt(w, QRect(300, 300, 300, 300));
    w.SetFadeAlphaDegree(c.Degree);
    w.SetSemiHidden(true);
    // Opacity is a fraction from 0 to 1, so it is scaled and rounded to compare in steps of 255:
    // 216 stands for about 0.847.
    EXPECT_EQ(Rnd(w.windowOpacity() * 255), c.Alpha);
    EXPECT_TRUE(w.FadeItem(c.Degree)->isChecked());
    EXPECT_EQ(w.FadeItem(c.Degree)->objectName(), c.Checked);
    w.SetSemiHidden(false);
    EXPECT_EQ(Rnd(w.windowOpacity() * 255), 255);
}
INSTANTIATE_TEST_SUITE_P(Degrees, FormDockableFade,
                         ::testing::Values(TFadeCase{0, 255, "MenuItemOff"}, TFadeCase{1, 216, "MenuItemFadeLow"},
                                           TFadeCase{2, 192, "MenuItemFadeHigh"}, TFadeCase{7, 255, "MenuItemOff"}),
                         [](const auto& info) { return "Degree" + std::to_string(info.param.Degree); });

TEST(FormDockable, FadesOverTheMainWindowOnlyWhileThePointerIsElsewhere)
{
    THost host;
    host.show();
    TFormDockable w;
    FloatAt(w, QRect(500, 300, 300, 300));  // over the main window
    // This point lies over both windows. The tool window must stay solid, because the pointer on
    // it counts for more than the overlap.
    QCursor::setPos(650, 450);              // over the tool window
    ASSERT_TRUE(test::WaitUntil([] { return QCursor::pos() == QPoint(650, 450); }));
    w.AutoSemiHide(&host);
    EXPECT_FALSE(w.SemiHidden());
    QCursor::setPos(200, 200);  // over the main window only
    ASSERT_TRUE(test::WaitUntil([] { return QCursor::pos() == QPoint(200, 200); }));
    w.AutoSemiHide(&host);
    EXPECT_TRUE(w.SemiHidden());
    // The pointer stays at (200, 200), so only the lost overlap can bring the window back to full
    // opacity.
    w.move(1300, 300);  // away from the main window
    w.AutoSemiHide(&host);
    EXPECT_FALSE(w.SemiHidden());
}

TEST(FormDockable, SnapsToTheMainWindowFrom7Pixels)
{
    THost host;
    host.show();
    TFormDockable w;
    // Snapping during a move needs this target. The table of cases further down tests the
    // arithmetic alone, without windows.
    w.MagnetTarget = &host;
    FloatAt(w, QRect(1300, 300, 300, 300));
    const QRect m = host.frameGeometry();
    w.move(m.x() + m.width() + 7, 300);
    EXPECT_EQ(w.frameGeometry().x(), m.x() + m.width());
    // 30 pixels is out of reach of the magnet, so the window must stay exactly where it was put.
    w.move(m.x() + m.width() + 30, 300);
    EXPECT_EQ(w.frameGeometry().x(), m.x() + m.width() + 30);
}

struct TSnapCase {
    const char* Name;
    QRect Window;
    QPoint Expected;
};
std::ostream& operator<<(std::ostream& os, const TSnapCase& c) { return os << c.Name; }
class Magnet : public ::testing::TestWithParam<TSnapCase> {};
TEST_P(Magnet, Snaps)
{
    // The main window's edges lie at x 100 and 900 and y 100 and 700. The screen's right edge is
    // 2048.
    const QRect main(100, 100, 800, 600), screen(0, 0, 2048, 1280);
    EXPECT_EQ(SnapToMagnets(GetParam().Window, main, screen), GetParam().Expected);
}
// The main window pulls from up to 10 pixels, the screen edge from up to 5. A gap of 910 - 900 =
// 10 closes and 11 does not; 1743 + 300 = 2043 is 5 short of 2048 and moves to 1748, while 1742
// stays. On the left, -205 + 300 = 95 is pulled to 100, giving x = -200. The window at (908, 1000)
// is only 8 pixels off in x, but lies 300 below the main window, so it is left alone.
INSTANTIATE_TEST_SUITE_P(Edges, Magnet,
                         ::testing::Values(TSnapCase{"RightOfMain10", QRect(910, 200, 300, 300), QPoint(900, 200)},
                                           TSnapCase{"RightOfMain11", QRect(911, 200, 300, 300), QPoint(911, 200)},
                                           TSnapCase{"LeftOfMain", QRect(-205, 200, 300, 300), QPoint(-200, 200)},
                                           TSnapCase{"BelowMain", QRect(300, 706, 300, 300), QPoint(300, 700)},
                                           TSnapCase{"FarBesideMainIgnoresIt", QRect(908, 1000, 100, 100), QPoint(908, 1000)},
                                           TSnapCase{"ScreenEdge5", QRect(1743, 900, 300, 300), QPoint(1748, 900)},
                                           TSnapCase{"ScreenEdge6", QRect(1742, 900, 300, 300), QPoint(1742, 900)},
                                           TSnapCase{"ScreenTop", QRect(1200, 4, 300, 300), QPoint(1200, 0)}),
                         [](const auto& info) { return std::string(info.param.Name); });

// Runs at 100 %, and again with QT_SCALE_FACTOR 1.5 and 1.25.
TEST(FormDockableScaled, RollUpHeightHoldsInDevicePixels)
{
    TMemIniFile ini;
    TFormDockableRollUp w;
    w.setObjectName("Scaled");
    FloatAt(w, QRect(300, 300, 300, 400));
    w.Init(30, &ini, 265);
    const double scale = w.devicePixelRatioF();
    EXPECT_EQ(w.DPIScale(), float(scale));
    const int caption = TFormDockable::CaptionBarHeight;
    // Compared in device pixels, since rounding after scaling is where a pixel could be lost. At
    // 1.5 this reads 81 - 36 = 45.
    EXPECT_EQ(Rnd(w.RollUpHeight() * scale) - Rnd(caption * scale), Rnd(30 * scale));
    if (scale == 1.5) {
        EXPECT_EQ(Rnd(w.RollUpHeight() * scale), 36 + 45);
    }
    w.SetAutoRollUp(true);
    w.SetRolledUp(true);
    // The whole window adds a frame line's width at the top and bottom to the caption and the 30
    // pixels left showing.
    EXPECT_EQ(w.height(), 2 * w.FrameWidth() + caption + 30);
}

// --- persistence across processes ---------------------------------------------------------------

struct TLayout {
    // Both child processes build this same arrangement. The object names must agree between them,
    // as they are what ties a saved entry to its panel.
    THost Host;
    TFormDockableRollUp* Brush;
    TFormDockableRollUp* Color;
    TFormDockableRollUp* Layers;
    TLayout()
    {
        Brush = MakePanel(&Host, "BrushPanel");
        Color = MakePanel(&Host, "ColorPanel");
        Layers = MakePanel(&Host, "LayerPanel");
        Host.show();
    }
};

// Set by the parent test for both children, so that the restoring process reads the file the
// saving one wrote.
QString LayoutFile() { return qEnvironmentVariable("QUILLORA_TEST_LAYOUT_INI"); }

// The DISABLED_ prefix keeps this out of a normal run; the parent test starts it by name in a
// process of its own.
TEST(DockLayoutChild, DISABLED_Save)
{
    TMemIniFile ini;
    TLayout l;
    for (TFormDockableRollUp* w : {l.Brush, l.Color, l.Layers}) w->Init(20, &ini, 265);
    l.Brush->DockToPageControl(&l.Host);
    l.Color->DockToPageControl(&l.Host);
    // All three become tabs first and only then is Layers floated, which leaves Brush and Color as
    // a tab group and Layers as a free window.
    l.Layers->DockToPageControl(&l.Host);
    FloatAt(*l.Layers, QRect(1250, 240, 310, 450));
    l.Layers->SetAutoRollUp(true);
    l.Layers->SetFadeAlphaDegree(2);
    // Comes after FloatAt so that the open height of 450 is there to be remembered; the restoring
    // process unrolls to it.
    l.Layers->SetRolledUp(true);
    // The X server reports each placement asked for on its way to the last one: wait for the last.
    EXPECT_TRUE(test::WaitUntil([&] {
        QGuiApplication::sync();
        return l.Layers->height() == l.Layers->RolledUpHeight();
    }));
    for (TFormDockableRollUp* w : {l.Brush, l.Color, l.Layers}) w->SaveState(ini);
    SaveDockHostState(l.Host, ini);
    // Until this call the layout exists only in this process's memory.
    ini.SaveToFile(LayoutFile().toStdString());
}

TEST(DockLayoutChild, DISABLED_Restore)
{
    TMemIniFile ini(LayoutFile().toStdString());
    TLayout l;
    // TLayout has already created and named the panels, as Qt's own restoreState finds docks by
    // object name. The host's layout comes back before each panel's Init reads its settings.
    ASSERT_TRUE(RestoreDockHostState(l.Host, ini));
    for (TFormDockableRollUp* w : {l.Brush, l.Color, l.Layers}) w->Init(20, &ini, 265);
    // The result is not checked here, because the expectations below report what did not arrive.
    test::WaitUntil([&] {
        QGuiApplication::sync();
        return l.Layers->height() == l.Layers->RolledUpHeight();
    });
    EXPECT_TRUE(l.Host.tabifiedDockWidgets(l.Brush).contains(l.Color));
    EXPECT_FALSE(l.Brush->isFloating());
    ASSERT_TRUE(l.Layers->isFloating());
    EXPECT_TRUE(l.Layers->isVisible());
    EXPECT_TRUE(l.Layers->RolledUp());
    EXPECT_TRUE(l.Layers->AutoRollUp());
    EXPECT_EQ(l.Layers->FadeAlphaDegree(), 2);
    EXPECT_EQ(l.Layers->SavedClientHeight(), 450);
    // What the file says, to be compared with where the window really is.
    const QRect stored(ini.ReadInteger("LayerPanel", "Left", 0), ini.ReadInteger("LayerPanel", "Top", 0),
                       ini.ReadInteger("LayerPanel", "Width", 0), ini.ReadInteger("LayerPanel", "Height", 0));
    const QRect g = l.Layers->geometry();
    // Set only for the run whose saved position was moved off the screen. There the geometry
    // cannot match the file, so only lying within the primary screen's work area is required.
    const QString expected = qEnvironmentVariable("QUILLORA_TEST_EXPECT_ON_SCREEN");
    if (expected.isEmpty()) {
        // The stored height is the rolled-up one, not 450; the open height is kept separately.
        EXPECT_EQ(stored, QRect(1250, 240, 310, l.Layers->RolledUpHeight()));
        EXPECT_NEAR(g.x(), stored.x(), 1);
        EXPECT_NEAR(g.y(), stored.y(), 1);
        EXPECT_NEAR(g.width(), stored.width(), 1);
        EXPECT_NEAR(g.height(), stored.height(), 1);
    } else {
        EXPECT_TRUE(QGuiApplication::primaryScreen()->availableGeometry().contains(g)) << g.x() << "," << g.y() << " " << g.width() << "x" << g.height();
    }
    // Unrolling to 450 proves that the open height crossed from one process to the other, although
    // the window was saved and restored rolled up.
    l.Layers->SetRolledUp(false);
    EXPECT_EQ(l.Layers->height(), 450);
}

TEST(DockLayout, ASecondProcessRestoresTabsFloatingRollUpAndFade)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("Quillora.ini");
    const QStringList env{"QUILLORA_TEST_LAYOUT_INI=" + file};
    test::TChildRun save = test::RunChildTest("DockLayoutChild", "Save", env);
    // Stops here on failure, since the later steps all read the file this child writes.
    ASSERT_EQ(save.ExitCode, 0) << save.Output.toStdString();
    test::TChildRun restore = test::RunChildTest("DockLayoutChild", "Restore", env);
    EXPECT_EQ(restore.ExitCode, 0) << restore.Output.toStdString();

    // Other tools read the file as plain INI.
    QProcess python;
    // Interpolation is off because configparser would otherwise give a percent sign in a value a
    // meaning of its own.
    python.start("python3", {"-c",
                             "import configparser,sys\n"
                             "c=configparser.ConfigParser(interpolation=None)\n"
                             "c.read(sys.argv[1])\n"
                             "p=c['LayerPanel']\n"
                             "print(p['AutoRollup1.Checked'], p['ClientHeight'], p['AutoFadeDegree'], p['Height'],"
                             " len(c['MainWindow']['DockState']) > 0)\n",
                             file});
    ASSERT_TRUE(python.waitForFinished(30000));
    // In order: automatic roll-up on, open height 450, fade degree 2, rolled-up height 46, dock
    // state not empty. The 46 is the caption's 24, the 20 passed to Init and a frame of 1 at the
    // top and bottom.
    EXPECT_EQ(QString::fromUtf8(python.readAllStandardOutput()).trimmed(), "1 450 2 46 True")
        << python.readAllStandardError().toStdString();

    // A placement saved on a monitor that is gone comes back on the primary screen.
    TMemIniFile ini(file.toStdString());
    ini.WriteInteger("LayerPanel", "Left", -6000);
    ini.WriteInteger("LayerPanel", "Top", 5000);
    // Writes the changed position back to disk, where the next child reads it.
    ini.UpdateFile();
    test::TChildRun offScreen = test::RunChildTest("DockLayoutChild", "Restore", env + QStringList{"QUILLORA_TEST_EXPECT_ON_SCREEN=1"});
    EXPECT_EQ(offScreen.ExitCode, 0) << offScreen.Output.toStdString();
}

TEST(FormDockable, Screenshot)
{
    THost host;
    host.show();
    // A child of the host but declared after it, so it is destroyed first and the host never
    // deletes a stack object.
    TFormDockableRollUp w(&host);
    w.setObjectName("Brush");
    w.SetCaption("Brush");
    auto* text = new QTextEdit;
    text->setPlainText("Tuft length 1.00\nBristle stiffness 0.45\nWetness 0.80");
    w.SetContentFrame(text);
    FloatAt(w, QRect(1200, 200, 300, 360));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // A window that does not keep its placement fails here, not in the picture below.
    EXPECT_TRUE(test::WaitUntil([&] { return w.height() >= 300; })) << "the window takes its placement";
    // Taken before rolling up, as its height is the measure for the second picture.
    const QImage open = test::GrabImage(w, "tool-window");
    EXPECT_GE(open.height(), 300) << "the content shows";
    EXPECT_GT(test::DistinctColours(open), 16) << "its caption and text are drawn";
    w.SetAutoRollUp(true);
    w.SetRolledUp(true);
    // Rolled up, only the caption is left.
    QImage rolled;
    // Polls because the display may apply the new height late. An open picture 360 high needs a
    // rolled-up one under 120.
    EXPECT_TRUE(test::WaitUntil([&] {
        rolled = test::GrabImage(w, "tool-window-rolled-up");
        return rolled.height() < open.height() / 3;
    })) << rolled.height() << " of " << open.height();
}

} // namespace
