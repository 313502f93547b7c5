// The main window's life: start-up order, quitting (AppExit), full screen, layout, the debug
// output of the context, the touch outline, the background packing progress, the copy question.
#include "gl/GLContext.h"  // epoxy before any Qt OpenGL header

#include "FormMainFixture.h"

#include "UiTestSupport.h"
#include "engine/session/PaintingSession.h"
#include "foundation/Console.h"
#include "foundation/TestTempDir.h"
#include "foundation/ui/ModalAnswerer.h"
#include "foundation/ui/SCFormBase.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QWheelEvent>
#include <QtTest/qtestspontaneevent.h>
#include <QImage>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace quillora {
namespace {

using test::WaitUntil;

// No window exists until a test's body makes one, so each test picks its own options and panels,
// and whether the initialisation runs before the show.
class FormMainLife : public test::TFormMainFixture {};

// Builds the window by hand instead of with MakeForm, because the hooks have to be in place before
// InitFirst and Init run. The hooks append to one list, which is compared as a whole at the end,
// so a step that is missing, doubled or out of order fails alike.
TEST_F(FormMainLife, StartUpRunsItsStepsInOrder)
{
    std::vector<std::string> order;
    TPaintingSessionOptions options;
    options.Width = 192;
    options.Height = 128;
    Form = MakeMainWindow(options, TWindowPanels::None());
    int splashSteps = 0;
    // Adds to the order on its first call only, so three calls still leave one "splash" entry. The
    // later check for exactly 3 calls shows that the ticks stop once true is returned.
    Form->Life().OnSplashCloseStep = [&] {
        if (splashSteps++ == 0) order.push_back("splash");
        return splashSteps >= 3;  // gone on the third tick
    };
    // With false returned here, the welcome hook is expected to get loaded as false, hence the
    // plain "welcome" in the expected order.
    Form->Life().OnHandleCommandLine = [&] {
        order.push_back("command line");
        return false;
    };
    Form->Life().OnWelcome = [&](bool loaded) { order.push_back(loaded ? "welcome (artwork)" : "welcome"); };
    Form->Life().AfterAppStartHooks.push_back([&] { order.push_back("after start"); });
    Form->Life().InitFirst();
    Form->Life().Init();
    EXPECT_TRUE(Form->Initialized());
    // The window is not shown yet, and initialisation alone must not step a frame.
    EXPECT_EQ(Form->CadencerCount(), 0);
    Form->resize(640, 480);
    Form->show();
    ASSERT_TRUE(WaitUntil([&] { return Form->Life().AfterFormShow(); }, 20000));
    ASSERT_TRUE(WaitUntil([&] { return Form->Life().AppStarted(); }, 5000));
    EXPECT_EQ(order, (std::vector<std::string>{"splash", "command line", "welcome", "after start"}));
    EXPECT_EQ(splashSteps, 3);
    EXPECT_GE(Form->Layout().RelayoutCount(), 1);
    EXPECT_TRUE(TLifeCycleController::ViewIsReady());
    EXPECT_TRUE(AFrameRuns());
}

// The error is set before Init and the window is not shown. Init must then leave the window
// uninitialised and ask for the program's end within the call itself: the count is checked without
// waiting for events.
TEST_F(FormMainLife, AFatalErrorBeforeInitEndsTheProgramAtOnce)
{
    Form = MakeMainWindow({}, TWindowPanels::None());
    Form->Life().OnTerminate = [this] { ++Terminations; };
    Form->SetFatalError();
    Form->Life().Init();
    EXPECT_FALSE(Form->Initialized());
    EXPECT_EQ(Terminations, 1);
}

// One row of the quit table: the two arguments given to AppExit, the state the window is in, and
// what must follow. Quits is the expected return value and also gives the expected number of
// shutdowns and terminations, 1 or 0.
struct TExitCase {
    const char* Name;
    bool NoNeedPromptSave, NoNeedConfirm, Unsaved, Packing;
    const char* Answer;  // empty: no box expected
    const char* Asks;    // a button of the box
    bool Quits;
};

// Joins the window fixture with the table, so each row runs on a window of its own with
// Terminations starting from 0.
class AppExitTable : public FormMainLife, public testing::WithParamInterface<TExitCase> {};

TEST_P(AppExitTable, AsksWhatItMustAndShutsDownOnce)
{
    const TExitCase& c = GetParam();
    MakeForm(true);
    Form->SetNeedPromptSave(c.Unsaved);
    if (c.Packing) Form->Life().FileSavingInProgress = [] { return true; };
    std::string notified;
    Form->Life().OnNotify = [&](const std::string& title, const std::string&) { notified = title; };
    QStringList asked;
    // Records the buttons of each box and presses the row's answer by its text. A box that comes
    // up in a row expecting none gets an empty answer and is caught by the count of asked below.
    TModalAnswerer::SetHandler([&](const TModalQuestion& q) {
        asked << q.Buttons.join(",");
        return QString(c.Answer);
    });
    EXPECT_EQ(Form->Life().AppExit(c.NoNeedPromptSave, c.NoNeedConfirm), c.Quits);
    // An ASSERT, since the next step reads asked[0], which must exist.
    ASSERT_EQ(asked.size(), *c.Answer ? 1 : 0) << asked.join(" | ").toStdString();
    if (*c.Answer) {
        EXPECT_TRUE(asked[0].contains(c.Asks)) << asked[0].toStdString();
    }
    // The notification stands in for a box: it is expected in the packing row and in no other.
    EXPECT_EQ(notified.empty(), !c.Packing);
    EXPECT_EQ(Form->Life().ShutDownCount(), c.Quits ? 1 : 0);
    EXPECT_EQ(Terminations, c.Quits ? 1 : 0);
    if (c.Quits) {
        EXPECT_TRUE(Form->Life().AppExit(false, false));  // already ending: nothing runs twice
        EXPECT_EQ(Form->Life().ShutDownCount(), 1);
        EXPECT_EQ(Terminations, 1);
        // A paint of the canvas before the program has ended does not make the painting again.
        (void)Form->Canvas()->grabFramebuffer();
        EXPECT_EQ(Form->Session(), nullptr);
    } else {
        // A refused quit must release the pause that its box put on the window, or the frame loop
        // would stay stopped.
        EXPECT_FALSE(Form->PauseForDialogInteraction());
        EXPECT_TRUE(AFrameRuns());
    }
}

// The two flags are separate. In the third row NoNeedConfirm waives the quit question, yet unsaved
// work still brings the save box, and Discard then quits. In the last row both flags are set and
// the quit is refused all the same, because a save is still running.
INSTANTIATE_TEST_SUITE_P(
    MainWindow, AppExitTable,
    testing::Values(TExitCase{"no_prompt_with_unsaved_work", true, false, true, false, "", "", true},
                    TExitCase{"no_confirm_clean", false, true, false, false, "", "", true},
                    TExitCase{"no_confirm_unsaved_still_asks_to_save", false, true, true, false, "Discard", "Save", true},
                    TExitCase{"unsaved_cancel", false, false, true, false, "Cancel", "Discard", false},
                    TExitCase{"clean_quit", false, false, false, false, "Quit", "Quit", true},
                    TExitCase{"clean_cancel", false, false, false, false, "Cancel", "Quit", false},
                    TExitCase{"saving_in_progress_refuses", true, true, true, true, "", "", false}),
    [](const auto& info) { return std::string(info.param.Name); });

// Goes through full screen twice, first from a maximised window and then from a normal one, since
// the state to return to differs. Each change of state is waited for, as the window system may
// apply it some time after the call.
TEST_F(FormMainLife, LeavingFullScreenReturnsTheWindowAsItWas)
{
    MakeForm(true);
    Form->showMaximized();
    ASSERT_TRUE(WaitUntil([&] { return Form->isMaximized(); }, 3000));
    Form->Layout().SetFullScreen(true);
    ASSERT_TRUE(WaitUntil([&] { return Form->isFullScreen(); }, 3000));
    EXPECT_FALSE(Form->Chrome()->CaptionBar()->isVisible());
    EXPECT_EQ(Form->Canvas()->parentWidget(), Form.get()) << "the canvas must keep its parent (and its context)";
    // Compared again after full screen is left. Qt may give a QOpenGLWidget a new context when it
    // moves to another top-level window, and the GL objects made in the old one would go with it.
    const QOpenGLContext* context = Form->Canvas()->context();
    Form->Layout().SetFullScreen(false);
    ASSERT_TRUE(WaitUntil([&] { return !Form->isFullScreen(); }, 3000));
    EXPECT_TRUE(WaitUntil([&] { return Form->isMaximized(); }, 3000)) << "not maximised again";
    EXPECT_TRUE(Form->Chrome()->CaptionBar()->isVisible());
    EXPECT_EQ(Form->Canvas()->context(), context);
    EXPECT_TRUE(AFrameRuns());

    // From a normal window, back to its bounds.
    Form->showNormal();
    Form->setGeometry(40, 50, 600, 420);
    ASSERT_TRUE(WaitUntil([&] { return Form->geometry().size() == QSize(600, 420); }, 5000)) << "the bounds are taken";
    // Read after the wait above, so that it holds the normal bounds and not those of the maximised
    // window still on its way out.
    const QRect before = Form->geometry();
    Form->Layout().SetFullScreen(true);
    ASSERT_TRUE(WaitUntil([&] { return Form->isFullScreen(); }, 3000));
    Form->Layout().SetFullScreen(false);
    // The size is compared and the position is not. Both conditions stand in one wait, because the
    // full-screen state may end before the old size is back.
    ASSERT_TRUE(WaitUntil([&] { return !Form->isFullScreen() && Form->geometry().size() == before.size(); }, 3000))
        << Form->geometry().width() << " x " << Form->geometry().height();
    EXPECT_FALSE(Form->isMaximized());
}

TEST_F(FormMainLife, InitLayoutFillsTheWorkAreaBesideTheSettingsWindow)
{
    MakeForm(true);
    QScreen* screen = Form->screen();
    const QRect work = screen->availableGeometry();
    int askedHeight = 0;
    // Plays the settings window: it notes the height it is offered and answers with the width it
    // takes, 300. The main window must then start 300 to the right of the work area's left edge
    // and be 300 narrower; a work area 1920 wide leaves it 1620.
    Form->Layout().OnLayoutSettingsForm = [&](int defaultHeight, bool, const QRect&) {
        askedHeight = defaultHeight;
        return 300;
    };
    const int before = Form->Layout().RelayoutCount();
    Form->Layout().InitLayout(false, screen, false);
    // The default height is 768 on a landscape work area and 676 otherwise, cut to the work area's
    // height. 1920 x 1080 gives 768, 1080 x 1920 gives 676, and 1024 x 600 gives 600.
    EXPECT_EQ(askedHeight, std::min(work.height(), work.height() < work.width() ? 768 : 676));
    EXPECT_LE(askedHeight, work.height());
    ASSERT_TRUE(WaitUntil([&] { return Form->geometry().width() == work.width() - 300; }, 3000)) << Form->geometry().width();
    EXPECT_EQ(Form->geometry().left(), work.left() + 300);
    EXPECT_GE(Form->Layout().RelayoutCount(), before + 1);
}

TEST_F(FormMainLife, TheResizeHandlerRelaysOutOncePerChange)
{
    MakeForm(true);
    // Lets the layouts that follow the first show pass, so they are not counted as answers to the
    // resize below.
    ASSERT_TRUE(RunFrames(2));
    const int before = Form->Layout().RelayoutCount();
    std::vector<int> widths;
    Form->Layout().RelayoutHooks.push_back([&](int w, int) { widths.push_back(w); });
    Form->resize(700, 500);
    ASSERT_TRUE(WaitUntil([&] { return !widths.empty(); }, 3000));
    EXPECT_EQ(widths.back(), Form->Canvas()->width());
    // The window system may deliver one resize in several steps, so no fixed number is expected.
    // Instead the counter must have grown by as many as the hook was called: one re-layout, one
    // call.
    EXPECT_EQ(Form->Layout().RelayoutCount(), before + int(widths.size()));
    EXPECT_FALSE(Form->SystemPaused()) << "the re-layout left its GPU pause";
}

TEST_F(FormMainLife, ThePaperDraggedOutOfTheViewIsNoLongerWithinIt)
{
    MakeForm(true);
    EXPECT_TRUE(Form->Layout().ArtworkWithinWindow(10));
    const glm::vec2 paper = Form->Camera().PaperSize();
    // Five paper lengths off centre puts the whole paper outside the view. The second move sets x
    // back to 0, so each axis is tested by itself.
    Form->Camera().SetCenter({paper.x * 5, 0});
    EXPECT_FALSE(Form->Layout().ArtworkWithinWindow(10));
    Form->Camera().SetCenter({0, -paper.y * 5});
    EXPECT_FALSE(Form->Layout().ArtworkWithinWindow(10));
}

// The window's own values written at shutdown come back in the next run's window: the inspector's
// "Use Vis Shader" tick, the middle-button menu's item, the view's reset level and the client size.
TEST_F(FormMainLife, ItsOwnValuesComeBackAfterACloseAndReopen)
{
    // Declared first and so destroyed last: the stores and the window that use the file in this
    // directory are gone before it.
    TTempDir dir;
    const std::string file = dir.Path() + "/Config/Norvik.cfg";
    // A failed ASSERT in a lambda leaves the lambda but not the test, which is why each call is
    // wrapped in ASSERT_NO_FATAL_FAILURE. No size is set here, unlike in MakeForm, so that a
    // stored size can show itself.
    auto open = [&](TConfigStore& store) {
        TPaintingSessionOptions options;
        options.Width = 192;
        options.Height = 128;
        Form = MakeMainWindow(options, TWindowPanels::None());
        Form->Life().OnTerminate = [this] { ++Terminations; };
        // Given before InitFirst and Init, so the store is there when the start-up reads its
        // values.
        Form->Stored().FormStorage = &store;
        Form->Life().InitFirst();
        Form->Life().Init();
        Form->show();
        ASSERT_TRUE(WaitUntil([&] { return Form->Life().AfterFormShow(); }, 20000)) << "the window never showed";
    };
    // Looked up anew at each call, since the action of the first window is destroyed with it.
    auto visShader = [&] { return Form->findChild<QAction*>(QStringLiteral("CacheUseVisShader1")); };

    // Both stores are opened on the file before the first window has written to it, so the second
    // needs the Reload further down to see the new values.
    TConfigStore first(file, true), second(file, true);
    // Holds the fixture's pointer by reference, so it closes whichever window is open when the
    // test ends, also when a failed ASSERT ends it early.
    struct TCloseFirst {  // the window writes to its store as it closes: it goes before the stores
        std::unique_ptr<TFormMain>& F;
        ~TCloseFirst() { F.reset(); }
    } closeFirst{Form};
    ASSERT_NO_FATAL_FAILURE(open(first));
    ASSERT_NE(visShader(), nullptr);
    EXPECT_FALSE(visShader()->isChecked()) << "nothing stored yet";
    const int defaultItem = Form->HUD().Scene().MMBMenu.Selected();
    visShader()->setChecked(true);
    // Picks an item that differs from the default, whatever that is: 2, or 3 when the default is
    // 2. A second window that merely started with its defaults would then fail the check.
    Form->HUD().Scene().MMBMenu.SetSelected(defaultItem == 2 ? 3 : 2);
    const int item = Form->HUD().Scene().MMBMenu.Selected();
    Form->resize(700, 520);
    ASSERT_TRUE(WaitUntil([&] { return Form->width() == 700; }, 3000));
    const QSize canvas = Form->Canvas()->size();
    Form->View().ResetView(2);
    Form.reset();  // the shutdown stores the values

    second.Reload();  // read again from the file
    EXPECT_TRUE(second.ReadBool("FormMain", "CacheUseVisShader1.Checked", false));
    ASSERT_NO_FATAL_FAILURE(open(second));
    ASSERT_NE(visShader(), nullptr);
    EXPECT_TRUE(visShader()->isChecked());
    EXPECT_EQ(Form->HUD().Scene().MMBMenu.Selected(), item);
    EXPECT_EQ(Form->View().InZoomToAll(), 2);
    EXPECT_EQ(Form->GetPixelScaling(), 2.0f);
    EXPECT_TRUE(WaitUntil([&] { return Form->Canvas()->size() == canvas; }, 3000))
        << Form->Canvas()->width() << " x " << Form->Canvas()->height() << " against " << canvas.width() << " x " << canvas.height();
    EXPECT_TRUE(AFrameRuns());
}

// With the colour and brush panels docked beside the canvas, the window comes back at the size
// it was closed at, start after start: the panels' width is not lost at each start.
TEST_F(FormMainLife, TheWindowKeepsItsSizeWithItsPanelsOverThreeStarts)
{
    TTempDir dir;
    const std::string file = dir.Path() + "/Config/Norvik.cfg";
    std::unique_ptr<TConfigStore> store;
    struct TCloseFirst {
        std::unique_ptr<TFormMain>& F;
        ~TCloseFirst() { F.reset(); }
    } closeFirst{Form};
    // Replacing the store destroys the previous one, so the previous window must be closed before
    // this is called again; the Form.reset() calls below see to that.
    auto open = [&] {
        store = std::make_unique<TConfigStore>(file, true);
        TPaintingSessionOptions options;
        options.Width = 192;
        options.Height = 128;
        Form = MakeMainWindow(options, TWindowPanels{.AsProgram = false});  // no help or update service here
        Form->Life().OnTerminate = [this] { ++Terminations; };
        Form->Stored().FormStorage = store.get();
        Form->Life().InitFirst();
        Form->Life().Init();
        Form->show();
        ASSERT_TRUE(WaitUntil([&] { return Form->Life().AfterFormShow(); }, 20000)) << "the window never showed";
        test::LayOut();  // the panels' layout settles
    };
    ASSERT_NO_FATAL_FAILURE(open());
    Form->resize(1000, 640);
    ASSERT_TRUE(WaitUntil([&] { return Form->size() == QSize(1000, 640); }, 3000));
    // Guards the test's purpose: with a canvas as wide as the window there would be no panel width
    // to lose.
    ASSERT_LT(Form->Canvas()->width(), 1000) << "the panels take part of the window";
    const QSize canvas = Form->Canvas()->size();
    Form.reset();
    // The open above was start 1. Starts 2, 3 and 4 each read what the one before stored, so a
    // width lost at every start would add up and show.
    for (int start = 2; start <= 4; ++start) {
        ASSERT_NO_FATAL_FAILURE(open());
        EXPECT_TRUE(WaitUntil([&] { return Form->size() == QSize(1000, 640); }, 3000))
            << "start " << start << ": " << Form->width() << " x " << Form->height();
        EXPECT_EQ(Form->Canvas()->size(), canvas) << "start " << start;
        Form.reset();
    }
}

// The caption names the picture's own size (what a one-to-one export writes) and the zoom in
// effect as the view resets step through fit, 1:1 and 2:1.
TEST_F(FormMainLife, TheCaptionShowsThePicturesSizeAndTheZoomInEffect)
{
    MakeForm(true);
    ASSERT_TRUE(WaitUntil([&] { return Form->Life().AfterFormShow(); }, 20000));
    auto title = [&] { return Form->windowTitle().toStdString(); };
    EXPECT_NE(title().find("(192 x 128)"), std::string::npos) << title();
    // The order of the two texts matters: from the fit, the first Home key press goes to 1:1 and
    // the second to 2:1.
    for (const char* zoom : {"Zoom 1.0x", "Zoom 2.0x"}) {
        QTest::keyClick(Form->Canvas(), Qt::Key_Home);
        EXPECT_TRUE(WaitUntil([&] { return title().find(zoom) != std::string::npos; }, 3000)) << title();
    }
    QTest::keyClick(Form->Canvas(), Qt::Key_Home);  // back to the fit
    char fit[32];
    // The fit depends on the window's size, so the expected text is made from the scaling in
    // effect, rounded to one decimal as in the caption: 2.47 gives "Zoom 2.5x".
    std::snprintf(fit, sizeof fit, "Zoom %.1fx", double(Form->GetPixelScaling()));
    EXPECT_TRUE(WaitUntil([&] { return title().find(fit) != std::string::npos; }, 3000)) << title() << " against " << fit;
}

// The wheel over the brush panel scrolls the panel: a control the pointer passes over keeps its
// value; only the control with the focus takes the wheel.
TEST_F(FormMainLife, TheWheelOverTheBrushPanelScrollsItAndLeavesItsControls)
{
    TPaintingSessionOptions options;
    options.Width = 192;
    options.Height = 128;
    Form = MakeMainWindow(options, TWindowPanels{.Colors = false, .Brush = true});
    Form->Life().InitFirst();
    Form->Life().Init();
    // Low enough that the brush panel does not fit and has something to scroll, which is asserted
    // below.
    Form->resize(900, 420);
    Form->show();
    ASSERT_TRUE(WaitUntil([&] { return Form->Life().AfterFormShow(); }, 20000));
    auto* scroll = Form->findChild<QScrollArea*>(QStringLiteral("scScrollBox_Brush"));
    ASSERT_NE(scroll, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return scroll->verticalScrollBar()->maximum() > 0; }, 3000)) << "the panel has nothing to scroll";
    // A plain slider, spin box or list box in view: these take the wheel when they have it.
    QWidget* control = nullptr;
    // Gives the value as text, so that the three kinds of control compare in the same way. The
    // last line relies on the control being a list box when it is neither of the others, which the
    // search below ensures.
    auto value = [&]() -> QString {
        if (auto* b = qobject_cast<QAbstractSpinBox*>(control)) return b->text();
        if (auto* l = qobject_cast<QAbstractSlider*>(control)) return QString::number(l->value());
        return QString::number(qobject_cast<QComboBox*>(control)->currentIndex());
    };
    const QRect view = scroll->viewport()->rect();
    for (QWidget* w : scroll->widget()->findChildren<QWidget*>()) {
        const QString kind = QString::fromLatin1(w->metaObject()->className());
        // Compares the exact class name, where qobject_cast would also accept derived classes,
        // which may treat the wheel in their own way.
        if (kind != "QSlider" && kind != "QSpinBox" && kind != "QDoubleSpinBox" && kind != "QComboBox") continue;
        if (!w->isVisible() || !w->isEnabled()) continue;
        // A widget scrolled out of sight still counts as visible in Qt, so its centre is mapped
        // into the viewport and tested there.
        const QPoint at = w->mapTo(scroll->viewport(), w->rect().center());
        if (!view.contains(at)) continue;
        if (auto* c = qobject_cast<QComboBox*>(w); c && c->count() < 2) continue;
        control = w;
        break;
    }
    ASSERT_NE(control, nullptr) << "no slider, list or spin box in view";
    if (auto* c = qobject_cast<QComboBox*>(control)) c->setCurrentIndex(c->count() / 2);
    // From the middle the value has room to move: a range of 0 to 100 gives 50. At the end of its
    // range a wheel step could leave it unchanged, and the last check would fail for the wrong
    // reason.
    if (auto* b = qobject_cast<QSpinBox*>(control)) b->setValue((b->minimum() + b->maximum()) / 2);
    if (auto* b = qobject_cast<QDoubleSpinBox*>(control)) b->setValue((b->minimum() + b->maximum()) / 2);
    if (auto* l = qobject_cast<QAbstractSlider*>(control)) l->setValue((l->minimum() + l->maximum()) / 2);
    auto wheel = [&](int delta) {
        const QPointF at = QPointF(control->rect().center());
        QWheelEvent e(at, control->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QSpontaneKeyEvent::setSpontaneous(&e);  // as from the window system: it may travel to the parents
        QApplication::sendEvent(control, &e);
    };
    // Takes the focus away from the control, so the first wheel step finds it merely under the
    // pointer.
    Form->Canvas()->setFocus();
    const QString before = value();
    const int scrolled = scroll->verticalScrollBar()->value();
    wheel(-120);
    EXPECT_EQ(value(), before) << control->metaObject()->className() << " " << control->parentWidget()->objectName().toStdString()
                               << " changed under the passing wheel";
    EXPECT_GT(scroll->verticalScrollBar()->value(), scrolled) << "the panel did not scroll";
    control->setFocus();
    ASSERT_TRUE(WaitUntil([&] { return control->hasFocus(); }, 2000));
    wheel(-120);
    EXPECT_NE(value(), before) << "the focused control takes the wheel";
}

// The sign of x picks the side and the sign of z picks top or bottom. With x at exactly 0 the
// brush counts as left; z of 1 is the bottom and z of -1 the top.
TEST_F(FormMainLife, BrushQuarterOnTheCentreLineIsLeft)
{
    MakeForm(false);
    TBrushPose pose = Form->Session()->BrushPose();
    pose.Pos.x = 0;
    pose.Pos.z = 1;
    Form->Session()->SetBrushPose(pose, false);
    EXPECT_EQ(Form->BrushQuarter(), TQuarter::qtBottomLeft);
    pose.Pos.z = -1;
    Form->Session()->SetBrushPose(pose, false);
    EXPECT_EQ(Form->BrushQuarter(), TQuarter::qtTopLeft);
    pose.Pos.x = 0.5f;
    Form->Session()->SetBrushPose(pose, false);
    EXPECT_EQ(Form->BrushQuarter(), TQuarter::qtTopRight);
    EXPECT_FLOAT_EQ(Form->GetBrush6DOF().Pos[0], 0.5f);
}

TEST_F(FormMainLife, PackingProgressFromAWorkerThreadShowsInTheCaption)
{
    MakeForm(false);
    std::thread worker([this] { Form->OnSaveCompressThreadProgress(1, 3); });
    worker.join();
    // Checked right after the join, without running events: the report itself must set this state
    // on the worker's thread. The caption is waited for instead, since it changes later on the
    // window's side. 1 of 3 shows as 33%.
    EXPECT_TRUE(Form->Packing());
    ASSERT_TRUE(WaitUntil([&] { return Form->windowTitle().contains("File packing in background 33%"); }, 3000))
        << Form->windowTitle().toStdString();
    // Sends 29 reports in a rush, faster than the caption need follow. What counts is that the
    // last one, 30 of 30, is what the caption ends on.
    std::thread([this] {
        for (int i = 2; i <= 30; ++i) Form->OnSaveCompressThreadProgress(i, 30);
    }).join();
    ASSERT_TRUE(WaitUntil([&] { return Form->windowTitle().contains("background 100%"); }, 3000))
        << Form->windowTitle().toStdString();
    // Quitting waits while the packing runs.
    EXPECT_FALSE(Form->Life().AppExit(true, true));
    std::thread([this] { Form->OnSaveThreadTerminate(); }).join();
    ASSERT_TRUE(WaitUntil([&] { return !Form->windowTitle().contains("packing"); }, 3000));
    EXPECT_FALSE(Form->Packing());
    // The same call that was refused during the packing now goes through, so the refusal came from
    // the packing alone.
    EXPECT_TRUE(Form->Life().AppExit(true, true));
}

TEST_F(FormMainLife, DebugOutputOfTheLiveContextReachesTheConsole)
{
    TConsole console;
    SetConsole(&console);
    // Takes the global console pointer back before the console, declared earlier, is destroyed, on
    // a failed ASSERT too.
    struct TUnset {
        ~TUnset() { SetConsole(nullptr); }
    } unset;
    MakeForm(true);
    // Asked while frames are stopped: only remembered.
    Form->PushPauseGPU();
    Form->Display().SetDebugContext(true);
    // RelayDebugContext tells what was asked for and DebugContext what is in effect; while frames
    // are stopped the two differ.
    EXPECT_TRUE(Form->Display().RelayDebugContext());
    EXPECT_FALSE(Form->Display().DebugContext());
    Form->PopPauseGPU();
    // The start-up timer applies what was asked.
    ASSERT_TRUE(WaitUntil([&] { return Form->Life().AppStarted(); }, 5000));
    ASSERT_TRUE(Form->Display().DebugContext());
    Form->Canvas()->makeCurrent();
    glEnable(0x7FFF);  // not a capability: GL_INVALID_ENUM
    (void)glGetError();
    EXPECT_FALSE(Form->Display().GLDebugMessages().empty());
    bool logged = false;
    for (const auto& line : console.Lines())
        if (line.Text.find("GL debug") != std::string::npos) logged = true;
    EXPECT_TRUE(logged);
    Form->Display().SetDebugContext(false);
    // Counted after the output is turned off. The same invalid call is then made again and must
    // add no message.
    const size_t count = Form->Display().GLDebugMessages().size();
    Form->Canvas()->makeCurrent();
    glEnable(0x7FFF);
    (void)glGetError();
    EXPECT_EQ(Form->Display().GLDebugMessages().size(), count);
}

TEST_F(FormMainLife, ATouchContactIsOutlinedAndABrushPenIsNot)
{
    MakeForm(false);
    Form->Session()->Engine().SetUserOptionPowerSavingMode(false);
    TSCursor& c = Form->SceneCursorRef();
    const QPointF centre(Form->Canvas()->width() / 2.0, Form->Canvas()->height() / 2.0);
    const double dpr = Form->Canvas()->devicePixelRatioF();
    c.Pos = centre;
    // The size is the full width and height of the contact, so the outline's half axes are 60 and
    // 40: it passes 60 to the right of the centre and 40 above it, where the pixels are read
    // below.
    c.TouchWidth = 120;
    c.TouchHeight = 80;
    Form->LastPointerIsTouch = true;
    ASSERT_TRUE(RunFrames(3));  // the outline is drawn
    const QImage with = Form->Canvas()->grabFramebuffer();
    test::GrabToPng(*Form, "mainwindow_touch_outline");
    // As the window shows it: blue over the paper, the canvas still opaque.
    const QImage shown = Form->grab().toImage();
    const QPointF ringInWindow = Form->Canvas()->mapTo(Form.get(), centre + QPointF(60, 0));
    const QRgb ring = shown.pixel(int(ringInWindow.x() * dpr), int(ringInWindow.y() * dpr));
    EXPECT_GT(qBlue(ring), qRed(ring) + 20) << std::hex << ring;
    EXPECT_EQ(qAlpha(with.pixel(int((centre.x() + 60) * dpr), int(centre.y() * dpr))), 255);
    // How far blue stands above the mean of red and green: 0 for any grey, and 100 for (100, 100,
    // 200). Points are in widget units and are scaled to the image's pixels by dpr.
    auto blueExcess = [&](const QImage& img, QPointF p) {
        const QRgb px = img.pixel(int(p.x() * dpr), int(p.y() * dpr));
        return qBlue(px) - (qRed(px) + qGreen(px)) / 2;
    };
    // The contact's size and the touch flag stay as they were, so it is the pen flag alone that
    // must take the outline away.
    c.IsBrushPen = true;
    ASSERT_TRUE(RunFrames(3));
    const QImage without = Form->Canvas()->grabFramebuffer();
    const QPointF onRing = centre + QPointF(60, 0), onRingTop = centre - QPointF(0, 40);
    EXPECT_GT(blueExcess(with, onRing), blueExcess(without, onRing) + 20);
    EXPECT_GT(blueExcess(with, onRingTop), blueExcess(without, onRingTop) + 20);
    EXPECT_NEAR(blueExcess(with, centre), blueExcess(without, centre), 2) << "the outline is not filled";
    // 80 from the centre lies 20 outside the ring, so nothing may change there.
    EXPECT_NEAR(blueExcess(with, centre + QPointF(80, 0)), blueExcess(without, centre + QPointF(80, 0)), 2);
}

TEST_F(FormMainLife, TheCopyQuestionAsksUnlessToldNotTo)
{
    MakeForm(false);
    QStringList asked;
    QString answer = "Artwork";
    TModalAnswerer::SetHandler([&](const TModalQuestion& q) {
        asked << q.Buttons.join(",");
        return answer;
    });
    EXPECT_EQ(Form->Aids().ShowCopyChoiceDialog(true, "copy"), 0);
    EXPECT_TRUE(asked.isEmpty());
    // The result is the index of the button pressed: "Artwork" is the second, so 1. Cancel gives
    // -1 and not its index 3, and a question that is not asked gives 0.
    EXPECT_EQ(Form->Aids().ShowCopyChoiceDialog(false, "copy"), 1);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0], "Settled Paint,Artwork,Show Export Options,Cancel");
    answer = "Cancel";
    EXPECT_EQ(Form->Aids().ShowCopyChoiceDialog(false, "copy"), -1);
    EXPECT_FALSE(Form->PauseForDialogInteraction());
    EXPECT_TRUE(TFormMain::ArtworkFileFilter().endsWith("(*.qaw *.jpg)"));
}

TEST_F(FormMainLife, ADepositionPauseHoldsTheBrushForHalfASecond)
{
    MakeForm(false);
    // Nothing here ends the pause again; it has to run out by itself, and the wait allows up to 2
    // seconds for it.
    Form->Display().SetPauseDeposition(true);
    EXPECT_TRUE(Form->Display().PauseDeposition());
    EXPECT_TRUE(WaitUntil([&] { return !Form->Display().PauseDeposition(); }, 2000));
}

TEST_F(FormMainLife, TheSystemPauseHooksRunOncePerChange)
{
    MakeForm(true);
    std::vector<bool> calls;
    // Added after the window is up, so pauses during the start are not recorded. The two pushes
    // and two pops take the depth through 1, 2, 1 and 0, and the hook is due just when it leaves 0
    // and when it returns there.
    Form->Display().OnPauseSystem.push_back([&](bool paused, bool) { calls.push_back(paused); });
    Form->PushPauseGPU();
    Form->PushPauseGPU();
    Form->PopPauseGPU();
    Form->PopPauseGPU();
    EXPECT_EQ(calls, (std::vector<bool>{true, false}));
}

} // namespace
} // namespace quillora
