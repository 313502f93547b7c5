// Quick-stroke mode in the assembled program: ticked in the system settings dialog as a painter
// does, a stroke of the mouse is drawn alone over a picture of the canvas frozen at its start
// (only the stroke's rectangle anew with "QSM Scissoring"), the steps skip the water's passes but
// on the frames the continuous flow marks, and the whole composition comes back at the stroke's
// end. (An executable of its own: its user folder starts fresh.)
#include "ProgramFixture.h"

#include "brush/BrushHead.h"
#include "engine/sim/ModPaintSim.h"
#include "engine/sim/SimStepper.h"
#include "mainwindow/HUDController.h"
#include "mainwindow/PointerInputController.h"
#include "settings/DialogSystemSettings.h"
#include "settings/FormSettings.h"
#include "view/CanvasScene.h"
#include "view/HUDScene.h"
#include "view/ScreenCache.h"

#include <QCheckBox>
#include <QMouseEvent>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace quillora::test {
namespace {

class QuickStrokeProgram : public TProgramFixture {
protected:
    TQuickStrokeMode& Quick() { return Window().HUD().Scene().QuickStrokeMode; }
    TCanvasScene& Scene() { return *Window().CanvasScene(); }

    // Opens the system settings as the painter does (F2, then "More options"), sets the boxes by
    // clicking those that are not as wanted, and closes the dialog with "OK".
    void SetBoxes(const std::vector<std::pair<const char*, bool>>& boxes)
    {
        WithSystemSettingsDialog([&](TDialogSystemSettings& d) {
            for (const auto& [name, on] : boxes) {
                auto* box = qobject_cast<QCheckBox*>(d.Control(name));
                EXPECT_NE(box, nullptr) << name;
                if (!box) continue;
                if (box->isChecked() != on) box->click();
                EXPECT_EQ(box->isChecked(), on) << name;
            }
        });
    }

    QImage Grab() { return Window().Canvas()->grabFramebuffer().convertToFormat(QImage::Format_RGB32); }
    // A point of the paper in the grabbed picture's pixels.
    QPointF Pixel(glm::vec2 scene)
    {
        return Window().GetCursorPosFromScenePos(scene) * Window().Canvas()->devicePixelRatioF();
    }
    // A rectangle of the paper in the grabbed picture's pixels.
    QRect PixelRect(glm::vec2 a, glm::vec2 b)
    {
        const QPointF p = Pixel(a), q = Pixel(b);
        return QRectF(QPointF(std::min(p.x(), q.x()), std::min(p.y(), q.y())), QPointF(std::max(p.x(), q.x()), std::max(p.y(), q.y())))
            .toAlignedRect();
    }
    static int Lightness(QRgb p) { return (qRed(p) + qGreen(p) + qBlue(p)) / 3; }
    static int Apart(QRgb p, QRgb q)
    {
        return std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
    }
    // The mean lightness along the way from a to b, at n points.
    double LightnessAlong(const QImage& image, glm::vec2 a, glm::vec2 b, int n = 24)
    {
        double sum = 0;
        for (int i = 0; i < n; ++i) {
            const QPoint p = Pixel(a + (b - a) * (float(i) / float(n - 1))).toPoint();
            sum += Lightness(image.pixel(std::clamp(p.x(), 0, image.width() - 1), std::clamp(p.y(), 0, image.height() - 1)));
        }
        return sum / n;
    }

    // A stroke of the mouse from `from` to `to` on frames run here, one per move, the window's
    // own frames held meanwhile and the pointer's clock a nominal step per move; halfway, with
    // the button still down, duringStroke runs. The frames stay held when it returns, three
    // frames after the release.
    void HeldStroke(glm::vec2 from, glm::vec2 to, int moves, const std::function<void(int)>& eachFrame,
                    const std::function<void()>& duringStroke)
    {
        TFormMain& w = Window();
        TGLSceneViewer* canvas = w.Canvas();
        const QPointF a = w.GetCursorPosFromScenePos(from), b = w.GetCursorPosFromScenePos(to);
        auto send = [&](QEvent::Type type, QPointF p, Qt::MouseButton button, Qt::MouseButtons buttons) {
            QMouseEvent e(type, p, canvas->mapToGlobal(p), button, buttons, Qt::NoModifier);
            QApplication::sendEvent(canvas, &e);
        };
        const qint64 stepNs = qint64(TPaintingSession::FrameSec * 1e9);
        send(QEvent::MouseButtonPress, a, Qt::LeftButton, Qt::LeftButton);
        FClockNs += stepNs;
        w.AdvanceSimAndVisual();
        ASSERT_TRUE(w.Stroking()) << "no stroke";
        for (int i = 1; i <= moves; ++i) {
            FClockNs += stepNs;
            send(QEvent::MouseMove, a + (b - a) * (double(i) / moves), Qt::NoButton, Qt::LeftButton);
            w.AdvanceSimAndVisual();
            eachFrame(i);
            if (i == moves / 2) duringStroke();
        }
        send(QEvent::MouseButtonRelease, b, Qt::LeftButton, Qt::NoButton);
        for (int i = 0; i < 4; ++i) {
            FClockNs += stepNs;
            w.AdvanceSimAndVisual();
        }
        ASSERT_FALSE(w.Stroking()) << "the stroke did not end";
    }
    // A stroke of the mouse from `from` to `to` through the window's own frames, a frame per
    // move; halfway, with the button still down, halfway runs.
    void PointerStroke(glm::vec2 from, glm::vec2 to, const std::function<void()>& halfway)
    {
        TFormMain& w = Window();
        TGLSceneViewer* canvas = w.Canvas();
        const QPointF a = w.GetCursorPosFromScenePos(from), b = w.GetCursorPosFromScenePos(to);
        QTest::mousePress(canvas, Qt::LeftButton, {}, a.toPoint());
        ASSERT_TRUE(WaitUntil([&] { return w.Stroking(); }, 10000)) << "no stroke";
        const int moves = 24;
        for (int i = 1; i <= moves; ++i) {
            const QPointF p = a + (b - a) * (double(i) / moves);
            QMouseEvent move(QEvent::MouseMove, p, canvas->mapToGlobal(p), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(canvas, &move);
            ASSERT_TRUE(RunFrames(1));
            if (i == moves / 2) halfway();
        }
        QTest::mouseRelease(canvas, Qt::LeftButton, {}, b.toPoint());
        ASSERT_TRUE(WaitUntil([&] { return !w.Stroking(); }, 10000)) << "the stroke did not end";
        ASSERT_TRUE(RunFrames(2));
    }
    void HoldFrames()
    {
        Window().Pointer().SetPointerClock([this] { return FClockNs; });
        Window().PushPauseGPU();
    }
    void ReleaseFrames()
    {
        Window().PopPauseGPU();
        Window().Pointer().SetPointerClock({});
    }

    qint64 FClockNs = 0;
};

// Per case: the boxes ticked, then a stroke across a painted canvas.
TEST_F(QuickStrokeProgram, StrokeDrawnAloneOverTheFrozenCanvasThenTheWholeCompositionComesBack)
{
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    TFormMain& w = Window();
    TModPaintSim& sim = w.Session()->Sim();
    // Something to freeze: a stroke across the paper in the normal display.
    ASSERT_NO_FATAL_FAILURE(MouseStroke({-2.0f, 0.6f}, {2.0f, 0.6f}));
    EXPECT_FALSE(sim.Env.QuickStrokeMode);

    struct TCase {
        const char* Name;
        bool Scissor, ContinuousFlow;
        float Z;  // the stroke's depth on the paper
    };
    const TCase cases[] = {
        {"scissored", true, false, -0.3f},
        {"whole view, continuous flow", false, true, -1.0f},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_NO_FATAL_FAILURE(SetBoxes({{"CheckBox_QuickStrokeMode", true},
                                          {"CheckBox_QuickStrokeModeScissor", c.Scissor},
                                          {"CheckBox_QSM_ContinuousFlow", c.ContinuousFlow}}));
        EXPECT_TRUE(Quick().Enabled());
        // The economy steps last as long as a quick stroke: at rest the paint flows fully.
        EXPECT_FALSE(sim.Env.QuickStrokeMode);
        EXPECT_FALSE(sim.Stepper().IsEconomyFrame());
        EXPECT_TRUE(w.ScreenCaching()->ExtraBufferEnabled());
        // "QSM Scissoring" shows the scissor hooks and the frozen picture under them.
        for (const char* node : {"DGLBeforeNewStrokeRender", "DGLAfterNewStrokeRender", "HUDNewStrokeBG"})
            EXPECT_EQ(Scene().Node(node).Visible(), c.Scissor) << node;
        ASSERT_TRUE(RunFrames(3));

        const glm::vec2 from{-2.2f, c.Z}, to{2.2f, c.Z};
        // Where the brush has been by halfway, away from where it is then.
        const glm::vec2 early = from + (to - from) * 0.1f, passed = from + (to - from) * 0.35f;
        const QImage before = Grab();
        const double bare = LightnessAlong(before, early, passed);
        QImage during;
        QRect strokeBox;
        bool frozenShown = false;
        ASSERT_NO_FATAL_FAILURE(PointerStroke(from, to, [&] {
            frozenShown = !Scene().Node("DCNormalRender").Visible() && Scene().Node("DCNewStrokeRender").Visible();
            EXPECT_TRUE(Quick().Active);
            EXPECT_TRUE(w.ScreenCaching()->NewStrokeMode());
            EXPECT_TRUE(sim.Env.NewStrokeMode);
            EXPECT_TRUE(sim.Env.QuickStrokeMode);
            // The screen cache refreshes the new stroke at its own pace.
            const bool shown = WaitUntil(
                [&] {
                    during = Grab();
                    return LightnessAlong(during, early, passed) < bare - 20;
                },
                15000);
            EXPECT_TRUE(shown) << "the new stroke does not show while it is painted: " << LightnessAlong(during, early, passed)
                               << " along it, " << bare << " before";
            const TSceneSpaceRect& r = w.Session()->Head().BoundingRect.StrokeRectScene;
            strokeBox = PixelRect({r.Left, r.Bottom}, {r.Right, r.Top});
        }));
        EXPECT_TRUE(frozenShown) << "the canvas did not switch to the new-stroke display";

        // On the paper outside the stroke's rectangle (and the brush and its hints beside the
        // pointer) the picture is the one frozen at the stroke's start. (The heads-up icons at
        // the left edge rest while a stroke runs.) The continuous flow's refreshes freeze it
        // anew, with the paint flowed meanwhile.
        ASSERT_EQ(during.size(), before.size());
        ASSERT_FALSE(strokeBox.isEmpty());
        const glm::vec2 half = sim.PaperSize() * 0.5f;
        const int iconBar = int(100 * w.Canvas()->devicePixelRatioF());
        const QRect paper = PixelRect(-half, half).intersected(during.rect().adjusted(iconBar, 0, -iconBar, 0));
        const QRect spared = strokeBox.adjusted(-80, -80, 80, 80);
        int compared = 0, changed = 0;
        QRect where;
        for (int y = paper.top(); y <= paper.bottom(); ++y)
            for (int x = paper.left(); x <= paper.right(); ++x) {
                if (spared.contains(x, y)) continue;
                ++compared;
                if (Apart(during.pixel(x, y), before.pixel(x, y)) <= 3) continue;
                ++changed;
                where |= QRect(x, y, 1, 1);
            }
        EXPECT_GT(compared, 10000);
        if (!c.ContinuousFlow) {
            EXPECT_LE(changed, compared / 1000) << changed << " of " << compared << " pixels outside the stroke moved, within ("
                                                << where.left() << ", " << where.top() << ") - (" << where.right() << ", "
                                                << where.bottom() << "); the stroke's box (" << strokeBox.left() << ", "
                                                << strokeBox.top() << ") - (" << strokeBox.right() << ", " << strokeBox.bottom() << ")";
        }

        // The stroke ended: the normal display again, showing the stroke in the whole composition.
        EXPECT_FALSE(Quick().Active);
        EXPECT_TRUE(Scene().Node("DCNormalRender").Visible());
        EXPECT_FALSE(Scene().Node("DCNewStrokeRender").Visible());
        EXPECT_FALSE(w.ScreenCaching()->NewStrokeMode());
        EXPECT_FALSE(sim.Env.NewStrokeMode);
        EXPECT_FALSE(sim.Env.QuickStrokeMode);
        EXPECT_FALSE(sim.Stepper().SpeedModulusFlag);
        EXPECT_FALSE(sim.Stepper().IsEconomyFrame());
        HoldFrames();
        const QImage after = Grab();
        w.UpdateAllCache();
        const QImage normal = Grab();
        ReleaseFrames();
        EXPECT_LT(MeanDifference(after, normal), 0.5) << "the canvas after the stroke is not the whole composition";
        EXPECT_LT(LightnessAlong(after, early, passed), bare - 20) << "the stroke is not in the picture after its end";
        // To look at: the three pictures of each case, where QUILLORA_TEST_GRABS names a folder.
        if (const QString look = qEnvironmentVariable("QUILLORA_TEST_GRABS"); !look.isEmpty()) {
            const QString stem = look + (c.Scissor ? "/qsm-scissored-" : "/qsm-whole-");
            before.save(stem + "before.png");
            during.save(stem + "during.png");
            after.save(stem + "after.png");
        }

        // The economy steps (a stroke on frames run here, so that each is seen): the water's
        // passes run only on the frames the continuous flow marks.
        int flowFrames = 0, economyFrames = 0;
        HoldFrames();
        ASSERT_NO_FATAL_FAILURE(HeldStroke(
            {-2.2f, c.Z + 0.4f}, {2.2f, c.Z + 0.4f}, 90,
            [&](int) {
                flowFrames += sim.Stepper().SpeedModulusFlag ? 1 : 0;
                economyFrames += sim.Stepper().IsEconomyFrame() ? 1 : 0;
            },
            [] {}));
        ReleaseFrames();
        EXPECT_FALSE(sim.Stepper().IsEconomyFrame()) << "the economy steps outlast the stroke";
        if (c.ContinuousFlow) {
            EXPECT_GT(flowFrames, 0) << "the continuous flow never let the water's passes run";
            EXPECT_GT(economyFrames, 45);
        } else {
            EXPECT_EQ(flowFrames, 0);
            EXPECT_GE(economyFrames, 89) << "every frame of the stroke is an economy frame";
        }

        ASSERT_TRUE(RunFrames(3));
    }

    // An erasing stroke keeps the whole display, recomposed as it erases: what it takes away
    // goes from the picture while the pen is down.
    auto eraser = [&](bool on) {
        for (int i = 0; i < 4 && sim.Brush.EraserOn() != on; ++i) {
            PressKey(Qt::Key_E);
            ASSERT_TRUE(RunFrames(2));
        }
        ASSERT_EQ(sim.Brush.EraserOn(), on) << "E did not switch the eraser";
    };
    ASSERT_NO_FATAL_FAILURE(eraser(true));
    {
        const glm::vec2 from{-1.8f, 0.6f}, to{1.8f, 0.6f};  // along the first stroke
        const glm::vec2 early = from + (to - from) * 0.1f, passed = from + (to - from) * 0.35f;
        const double inked = LightnessAlong(Grab(), early, passed);
        bool erasedLive = false;
        ASSERT_NO_FATAL_FAILURE(PointerStroke(from, to, [&] {
            EXPECT_TRUE(Quick().Active);
            EXPECT_TRUE(Scene().Node("DCNormalRender").Visible());
            EXPECT_FALSE(Scene().Node("DCNewStrokeRender").Visible());
            EXPECT_TRUE(w.ScreenCaching()->NewStrokeMode());
            EXPECT_TRUE(w.ScreenCaching()->NewStrokeEraserMode);
            erasedLive = WaitUntil([&] { return LightnessAlong(Grab(), early, passed) > inked + 20; }, 15000);
        }));
        EXPECT_TRUE(erasedLive) << "the erasing stroke did not show while it erased (" << inked << " before)";
        EXPECT_FALSE(w.ScreenCaching()->NewStrokeEraserMode);
        EXPECT_FALSE(Quick().Active);
    }
    ASSERT_NO_FATAL_FAILURE(eraser(false));

    // Switched off, a stroke draws the normal display throughout.
    ASSERT_NO_FATAL_FAILURE(SetBoxes({{"CheckBox_QuickStrokeMode", false}}));
    EXPECT_FALSE(sim.Env.QuickStrokeMode);
    HoldFrames();
    bool normalThroughout = true;
    ASSERT_NO_FATAL_FAILURE(HeldStroke(
        {-2.0f, 1.0f}, {2.0f, 1.0f}, 20,
        [&](int) { normalThroughout = normalThroughout && Scene().Node("DCNormalRender").Visible() && !sim.Stepper().IsEconomyFrame(); },
        [&] { EXPECT_FALSE(w.ScreenCaching()->NewStrokeMode()); }));
    ReleaseFrames();
    EXPECT_TRUE(normalThroughout);
}

} // namespace
} // namespace quillora::test
