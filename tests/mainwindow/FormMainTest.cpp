// The main window with a small paper: the frame loop, painting with the mouse, failed frames and
// closing.
#include "CanvasStroke.h"
#include "FormMainFixture.h"

#include "UiTestSupport.h"
#include "engine/session/PaintingSession.h"
#include "mainwindow/CanvasPresenter.h"
#include "mainwindow/FrameLoopController.h"
#include "mainwindow/ScreenHint.h"
#include "foundation/ui/ModalAnswerer.h"
#include "foundation/ui/SCFormBase.h"
#include "params/EngineSettings.h"
#include "params/SettingsModel.h"
#include "params/SettingsTable.h"

#include <QElapsedTimer>
#include <QImage>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <memory>
#include <stdexcept>

namespace quillora {
namespace {

using test::WaitUntil;

class FormMainTest : public test::TFormMainFixture {
protected:
    void SetUp() override { MakeForm(false); }

    static int Luminance(const QImage& img, QPointF p)
    {
        const QRgb c = img.pixel(int(p.x()), int(p.y()));
        return (qRed(c) + qGreen(c) + qBlue(c)) / 3;
    }

};

TEST_F(FormMainTest, CaptionNamesArtworkPictureSizeAndRate)
{
    ASSERT_TRUE(WaitUntil([&] { return Form->windowTitle().contains("FPS"); }, 5000)) << Form->windowTitle().toStdString();
    const QRegularExpression pattern(R"(^New Artwork \((\d+) x (\d+)\) Zoom \d+\.\dx - (\d+ FPS|Idling) - Quillora$)");
    const auto m = pattern.match(Form->windowTitle());
    ASSERT_TRUE(m.hasMatch()) << Form->windowTitle().toStdString();
    EXPECT_EQ(m.captured(1), "192");  // the picture's own pixels, not the finer dry mask's
    EXPECT_EQ(m.captured(2), "128");
    EXPECT_EQ(Form->Chrome()->Caption(), Form->windowTitle());
}

// Power saving is on from the start: nothing to tell the window.
TEST_F(FormMainTest, IdlesWithoutInputOnDryPaperAndAMouseMoveWakesIt)
{
    ASSERT_TRUE(WaitUntil([&] { return Form->Idling(); }, 5000)) << "never went idle";
    const std::clock_t cpu0 = std::clock();
    EXPECT_EQ(FramesDuring(2000), 0);
    const double cpuSec = double(std::clock() - cpu0) / CLOCKS_PER_SEC;
    // Frames that kept running show in the count above; this bound catches a busy wait. The idle
    // window's few timers take about 0.1 s of CPU here on a loaded machine.
    EXPECT_LT(cpuSec, 0.5) << "an idle window used " << cpuSec << " s of CPU in 2 s";
    ASSERT_TRUE(WaitUntil([&] { return Form->windowTitle().contains("Idling"); }, 3000)) << Form->windowTitle().toStdString();

    QTest::mouseMove(Form->Canvas(), QPoint(100, 100));
    EXPECT_TRUE(WaitUntil([&] { return !Form->Idling(); }, 5000));
    EXPECT_TRUE(AFrameRuns());
}

TEST_F(FormMainTest, WithoutPowerSavingItNeverIdles)
{
    Form->Session()->Engine().SetUserOptionPowerSavingMode(false);
    // Long enough for a window that saves power to rest: twice its delay without input, and
    // frames enough for the paper's water to be read twice. A resting window steps no frames.
    QElapsedTimer since;
    since.start();
    const int before = Form->CadencerCount();
    const int frames = 2 * TFrameLoopController::DryCheckPeriod + 10;
    EXPECT_TRUE(WaitUntil([&] {
        return since.elapsed() > 2 * TFrameLoopController::NoInputIdleMs && Form->CadencerCount() - before > frames;
    }, 60000)) << Form->CadencerCount() - before << " frames in " << since.elapsed() << " ms";
    EXPECT_FALSE(Form->Idling());
}

TEST_F(FormMainTest, PauseSourcesStopFramesUntilAllAreReleased)
{
    ASSERT_TRUE(AFrameRuns());
    Form->PushPauseGPU();
    Form->PushPauseGPU();
    Form->PopPauseGPU();
    EXPECT_EQ(FramesDuring(300), 0);
    Form->SetPauseForDialogInteraction(true);
    Form->PopPauseGPU();
    EXPECT_EQ(FramesDuring(300), 0) << "the GPU pause ending resumed the dialog's pause";
    Form->SetPauseForDialogInteraction(false);
    EXPECT_TRUE(AFrameRuns());

    // A pause asked inside a frame takes effect after it, without waiting.
    bool once = true;
    Form->FrameSteps.push_back([&] {
        if (once) {
            once = false;
            Form->PushPauseGPU();
        }
    });
    ASSERT_TRUE(WaitUntil([&] { return !once; }));
    EXPECT_EQ(FramesDuring(300), 0);
    Form->PopPauseGPU();
    EXPECT_TRUE(AFrameRuns());
}

TEST_F(FormMainTest, AFrameLimitOfZeroWhilePausedByUserStaysFinite)
{
    Form->SetFPSLimit(0);
    Form->SetSimulationPausedByUser(true);
    EXPECT_DOUBLE_EQ(Form->CadencerMinDeltaTime(), 0.033);
    Form->SetSimulationPausedByUser(false);
    EXPECT_DOUBLE_EQ(Form->CadencerMinDeltaTime(), 0.00125);
    EXPECT_TRUE(AFrameRuns());
}

TEST_F(FormMainTest, AThrowingFrameIsLoggedShownOnceAndTheNextFrameRuns)
{
    int throws = 3;
    Form->FrameSteps.push_back([&] {
        if (throws > 0) {
            --throws;
            throw std::runtime_error("injected");
        }
    });
    int boxes = 0;
    TModalAnswerer::SetHandler([&](const TModalQuestion& q) {
        ++boxes;
        EXPECT_TRUE(q.Text.contains("CadencerProgress: injected")) << q.Text.toStdString();
        return QString("OK");
    });
    ASSERT_TRUE(WaitUntil([&] { return throws == 0; }, 5000));
    EXPECT_TRUE(AFrameRuns());
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(Form->FrameErrorBoxes(), 1);
    EXPECT_EQ(Form->FrameErrors().size(), 3u);
    EXPECT_FALSE(Form->PauseForDialogInteraction());
}

TEST_F(FormMainTest, AMouseStrokeDarkensTheCanvasAlongItsPath)
{
    // The paint is measured: the brush, which rests elsewhere before and after, is left out.
    Form->Session()->Settings().SetChecked(TSettingId::sCheckBox_TuftMesh_Visible, false);
    Form->Session()->Settings().SetChecked(TSettingId::sCheckBox_Display_Handle, false);
    // The speed effects stay at their defaults: the brush's speed is read in the pointer's time,
    // so the few frames of a loaded machine do not break the stroke into dry-brush patches.
    TGLSceneViewer* canvas = Form->Canvas();
    ASSERT_TRUE(RunFrames(3));  // the first frames are on the canvas
    const QImage before = canvas->grabFramebuffer();
    const double dpr = canvas->devicePixelRatioF();
    // Off the centre line and slanted, so a mirrored picture or cursor shows.
    const QPointF a = Form->GetCursorPosFromScenePos({-2.5f, -1.0f}), b = Form->GetCursorPosFromScenePos({2.5f, -1.6f});
    const QPointF away(a.x() + (b.x() - a.x()) / 2, (a.y() + b.y()) / 2 + 80 / dpr);

    // The hand's pace is the hand's: a move every 25 ms (a second across), at least a frame
    // apart. Moves sent as fast as the frames come would make a faster window's stroke a faster,
    // drier brush.
    QTest::mousePress(canvas, Qt::LeftButton, {}, a.toPoint());
    QElapsedTimer hand;
    hand.start();
    for (int i = 0; i <= 40; ++i) {
        const QPointF p = a + (b - a) * (i / 40.0);
        QMouseEvent move(QEvent::MouseMove, p, canvas->mapToGlobal(p), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(canvas, &move);
        RunFrames(1);
        while (hand.elapsed() < 25 * (i + 1)) QTest::qWait(1);
    }
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, b.toPoint());
    ASSERT_TRUE(RunFrames(10));  // the stroke's end reaches the picture
    const QImage after = canvas->grabFramebuffer();
    test::GrabToPng(*Form, "mainwindow_stroke");

    int darkened = 0;
    for (int i = 2; i <= 8; ++i) {
        const QPointF p = (a + (b - a) * (i / 10.0)) * dpr;
        if (Luminance(after, p) < Luminance(before, p) - 40) ++darkened;
    }
    EXPECT_GE(darkened, 6) << "of 7 points along the path";
    EXPECT_NEAR(Luminance(after, away * dpr), Luminance(before, away * dpr), 2);
    EXPECT_TRUE(Form->Commands().NeedPromptSave());
}

// The screen over the canvas, as the window system shows it (what lies over the canvas included).
QImage ScreenOver(const QWidget& canvas)
{
    const QPoint at = canvas.mapToGlobal(QPoint(0, 0));
    return canvas.screen()->grabWindow(0, at.x(), at.y(), canvas.width(), canvas.height()).toImage().convertToFormat(QImage::Format_RGB32);
}

int PixelsApart(const QImage& a, const QImage& b)
{
    if (a.size() != b.size()) return a.width() * a.height();
    int apart = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) apart += (a.pixel(x, y) & 0xffffff) != (b.pixel(x, y) & 0xffffff) ? 1 : 0;
    return apart;
}

// A stroke's frames go on screen through the canvas's own window, without the main window being
// composed for them; the screen shows the canvas's picture, and while a hint of the canvas shows
// over it the main window shows both, until the hint hides.
TEST_F(FormMainTest, AStrokesFramesReachTheScreenWithoutComposingTheWindow)
{
    Form->Session()->Settings().SetChecked(TSettingId::sCheckBox_TuftMesh_Visible, false);
    Form->Session()->Settings().SetChecked(TSettingId::sCheckBox_Display_Handle, false);
    TGLSceneViewer* canvas = Form->Canvas();
    ASSERT_TRUE(RunFrames(3));
    // The main window's compositions: its caption's frame rate, once a second, makes one.
    int composed = 0, captions = 0;
    QObject::connect(canvas, &QOpenGLWidget::frameSwapped, canvas, [&] { ++composed; });
    QObject::connect(Form.get(), &QWidget::windowTitleChanged, canvas, [&] { ++captions; });
    const long long presented = canvas->Presenter().Presented();
    const int frames = Form->CadencerCount();
    ASSERT_NO_FATAL_FAILURE(test::MouseStrokeOnCanvas(*Form, {-2.0f, 0.5f}, {2.0f, -0.5f}, 20000));
    ASSERT_TRUE(RunFrames(5));
    const long long shown = canvas->Presenter().Presented() - presented;
    EXPECT_GE(shown, (Form->CadencerCount() - frames) / 2);
    EXPECT_LE(composed, captions + 1) << "the main window was composed for the canvas's frames: " << composed
                                      << " times, " << shown << " frames presented";
    EXPECT_TRUE(canvas->Presenter().Shown());
    EXPECT_EQ(canvas->Presenter().Geometry(), QRect(canvas->mapTo(Form.get(), QPoint(0, 0)), canvas->size()));

    // Held still, the screen shows the picture the canvas drew, stroke and all.
    Form->PushPauseGPU();
    Settle();
    const QImage picture = canvas->grabFramebuffer().convertToFormat(QImage::Format_RGB32);
    QImage screen;
    ASSERT_TRUE(WaitUntil([&] { return PixelsApart(screen = ScreenOver(*canvas), picture) == 0; }, 5000))
        << PixelsApart(screen, picture) << " pixels of the screen differ from the canvas's picture";

    // A hint over the canvas: the main window shows it (and the canvas under it) while it shows.
    TScreenHint& hint = Form->Aids().ScreenHint();
    hint.DisplayHint("A hint over the canvas", false);
    Settle();
    EXPECT_FALSE(canvas->Presenter().Shown());
    ASSERT_TRUE(WaitUntil([&] { return PixelsApart(ScreenOver(*canvas), picture) > 200; }, 5000)) << "the hint does not show";
    hint.HideHint();
    Settle();
    ASSERT_TRUE(WaitUntil([&] { return PixelsApart(screen = ScreenOver(*canvas), picture) == 0; }, 5000))
        << "the hint stayed: " << PixelsApart(screen, picture) << " pixels differ";
    EXPECT_TRUE(canvas->Presenter().Shown());
    Form->PopPauseGPU();
}

// The same mouse gesture on frames that take one pointer sample each and on frames six times
// slower: the brush's speed, which makes the dry-brush streaks and thins the wetness, is read in
// the pointer's time, so the few frames of a slow window do not make it read as a fast brush.
// The frames are stepped here on the pointer's own clock, so the machine's load changes nothing.
TEST_F(FormMainTest, TheBrushSpeedOfAMouseStrokeDoesNotDependOnTheFrameRate)
{
    std::vector<float> speeds;
    bool sampling = false;
    Form->FrameSteps.push_back([&] {
        if (sampling) speeds.push_back(Form->Session()->Head().MotionVector.GetSmoothedHorizontalSpeed(1));
    });
    // One stroke along y of 96 pointer samples a nominal step apart; the median speed of the
    // frames' middle half, where the brush moves steadily.
    auto stroke = [&](int samplesPerFrame, float y) {
        speeds.clear();
        sampling = true;
        test::BunchedMouseStrokeOnCanvas(*Form, {-2.5f, y}, {2.5f, y}, 96, samplesPerFrame);
        sampling = false;
        const std::size_t n = speeds.size();
        std::vector<float> middle(speeds.begin() + std::ptrdiff_t(n / 4), speeds.begin() + std::ptrdiff_t(n - n / 4));
        std::sort(middle.begin(), middle.end());
        return std::pair{middle.empty() ? 0.0f : middle[middle.size() / 2], n};
    };
    const auto [fast, fastFrames] = stroke(1, -0.8f);
    const auto [slow, slowFrames] = stroke(6, 0.8f);
    test::GrabToPng(*Form, "mainwindow_stroke_speed");
    ASSERT_GT(fast, 0) << "the brush never moved";
    ASSERT_LT(slowFrames, fastFrames);
    // 5 scene units in 96 steps: 0.052 units a nominal step.
    EXPECT_NEAR(slow / fast, 1.0, 0.35) << "median speed " << slow << " at " << slowFrames << " frames against " << fast
                                        << " at " << fastFrames;
    EXPECT_NEAR(fast, 5.0 / 96, 0.02);
}

TEST_F(FormMainTest, ACursorOffThePaperKeepsTheLastPoint)
{
    const QPointF on = Form->GetCursorPosFromScenePos({1.0f, 0.5f});
    // Sent straight to the canvas: a move through the window system arrives whenever the
    // server gets to it, too late for the check on a busy machine.
    QMouseEvent onMove(QEvent::MouseMove, on, Form->Canvas()->mapToGlobal(on), Qt::NoButton, Qt::NoButton,
                       Qt::NoModifier);
    QApplication::sendEvent(Form->Canvas(), &onMove);
    ASSERT_TRUE(Form->SceneCursor().Hit);
    const glm::vec2 kept = Form->SceneCursor().Point;
    glm::vec2 p;
    EXPECT_FALSE(Form->GetScenePosFromCursorPos(QPointF(-5, -5), p));
    QMouseEvent move(QEvent::MouseMove, QPointF(-5, -5), Form->Canvas()->mapToGlobal(QPointF(-5, -5)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(Form->Canvas(), &move);
    EXPECT_FALSE(Form->SceneCursor().Hit);
    EXPECT_EQ(Form->SceneCursor().Point, kept);
}

TEST(FormMainFatal, APaintingThatCannotBeMadeIsReportedAndNoFrameRuns)
{
    TPaintingSessionOptions options;
    options.Width = 1 << 20;  // no texture is that wide
    std::unique_ptr<TFormMain> window = MakeMainWindow(options, TWindowPanels::None());
    TFormMain& form = *window;
    std::string reason;
    form.OnFatalError = [&](const std::string& r) { reason = r; };
    form.resize(320, 240);
    form.show();
    ASSERT_TRUE(WaitUntil([&] { return !reason.empty(); }, 20000));
    EXPECT_TRUE(form.FatalError());
    EXPECT_TRUE(form.SystemPaused());
    EXPECT_EQ(form.Session(), nullptr);
    QTest::qWait(300);  // a stretch in which no frame may run
    EXPECT_EQ(form.CadencerCount(), 0);
}

struct TCloseCase {
    const char* Name;
    bool Painted;
    const char* Answer;  // empty: no box expected
    bool Closes;
    const char* Asks = "Save";  // a button the box offers
};

class FormMainClose : public FormMainTest, public testing::WithParamInterface<TCloseCase> {};

TEST_P(FormMainClose, AsksToSaveOnlyUnsavedWorkAndShutsDownOnce)
{
    const TCloseCase& c = GetParam();
    if (c.Painted) {
        const QPoint p = Form->GetCursorPosFromScenePos({0, 0}).toPoint();
        QTest::mousePress(Form->Canvas(), Qt::LeftButton, {}, p);
        // Held until a frame has started the stroke, however long frames take.
        ASSERT_TRUE(WaitUntil([&] { return Form->Stroking(); }, 10000));
        ASSERT_TRUE(RunFrames(3));  // held over frames
        QTest::mouseRelease(Form->Canvas(), Qt::LeftButton, {}, p);
        ASSERT_TRUE(RunFrames(2));
        ASSERT_TRUE(Form->Commands().NeedPromptSave());
    }
    QStringList asked;
    TModalAnswerer::SetHandler([&](const TModalQuestion& q) {
        if (q.Buttons.isEmpty()) return QString();  // the save's file chooser: cancelled
        asked << q.Buttons.join(",");
        return QString(c.Answer);
    });
    Form->close();
    EXPECT_EQ(Form->isVisible(), !c.Closes);
    EXPECT_EQ(asked.size(), *c.Answer ? 1 : 0);
    if (*c.Answer) {
        EXPECT_TRUE(asked[0].contains(c.Asks) && asked[0].contains("Cancel")) << asked[0].toStdString();
        if (c.Painted) {
            EXPECT_TRUE(asked[0].contains("Discard")) << asked[0].toStdString();
        }
    }
    EXPECT_EQ(Form->Life().ShutDownCount(), c.Closes ? 1 : 0);
    if (c.Closes) {
        EXPECT_EQ(Form->Session(), nullptr);
        Form->Life().DoShutDown();
        EXPECT_EQ(Form->Life().ShutDownCount(), 2);  // called twice, ran once: the session stays gone
    } else {
        EXPECT_FALSE(Form->PauseForDialogInteraction());
        EXPECT_TRUE(AFrameRuns());
    }
}

INSTANTIATE_TEST_SUITE_P(MainWindow, FormMainClose,
                         testing::Values(TCloseCase{"nothing_painted_quit", false, "Quit", true, "Quit"},
                                         TCloseCase{"nothing_painted_cancel", false, "Cancel", false, "Quit"},
                                         TCloseCase{"discard", true, "Discard", true},
                                         TCloseCase{"cancel", true, "Cancel", false},
                                         TCloseCase{"save_not_available", true, "Save", false}),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace
} // namespace quillora
