// Pen, mouse and touch on the main window's canvas: tablet strokes whose width follows the
// pressure (through the user's curve, on the packet and the sub-pixel pointer path), the mouse
// stroke's pressure, the view transforms about a point, a gesture during a stroke, and the
// dispatch and cursor rules.
#include "gl/GLContext.h"  // epoxy before any Qt OpenGL header

#include "mainwindow/FormMain.h"
#include "mainwindow/PointerClock.h"

#include "UiTestSupport.h"
#include "brush/BrushHead.h"
#include "engine/SceneScaleBrush.h"
#include "engine/session/PaintingSession.h"
#include "engine/undo/UndoManager.h"
#include "foundation/ui/ModalAnswerer.h"
#include "input/AdjustmentCurve.h"
#include "params/SettingsModel.h"
#include "params/SettingsTable.h"

#include <QImage>
#include <QPointingDevice>
#include <QTabletEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <numbers>
#include <numeric>

namespace quillora {
namespace {

using test::WaitUntil;

QPointingDevice* TestPen()
{
    static QPointingDevice* pen = new QPointingDevice(
        "test pen", 4242, QInputDevice::DeviceType::Stylus, QPointingDevice::PointerType::Pen,
        QInputDevice::Capability::Position | QInputDevice::Capability::Pressure | QInputDevice::Capability::XTilt |
            QInputDevice::Capability::YTilt,
        1, 3, QString(), QPointingDeviceUniqueId::fromNumericId(77));
    return pen;
}

QPointingDevice* TestTouchScreen()
{
    static QPointingDevice* dev = QTest::createTouchDevice();
    return dev;
}

double RankCorrelation(const std::vector<double>& a, const std::vector<double>& b);

class PenInputTest : public testing::Test {
protected:
    void SetUp() override
    {
        AdjustmentCurve().Reset(false);
        TPaintingSessionOptions options;
        options.Width = 192;
        options.Height = 128;
        // The strokes' widths below are measured for the brush's size on the default paper
        // against the scene; this paper is a quarter as long (engine/SceneScaleBrush.h).
        Form = MakeMainWindow(test::WithSceneScaleBrush(options), TWindowPanels::None());
        Form->Pointer().SetPointerClock([this] { return FrameClockNs; });
        Form->resize(900, 640);
        Form->show();
        ASSERT_TRUE(WaitUntil([&] { return Form->Session() != nullptr; }, 20000)) << "no painting session";
        LiveFrames(1);
    }
    void TearDown() override
    {
        TModalAnswerer::SetHandler({});
        Form.reset();
        AdjustmentCurve().Reset(false);
    }

    TGLSceneViewer* Canvas() { return Form->Canvas(); }
    // Each sample gets exactly its frames whatever the machine's speed: the frame clock is held
    // during a pen stroke and the test runs the frames itself, and the pointer's clock moves on a
    // frame per frame, so a busy machine paints the same.
    // Waits until the window's own frame loop ran n more frames (woken first); the bound
    // guards against a stopped loop only.
    void LiveFrames(int n)
    {
        Form->ResetIdle();
        const int before = Form->CadencerCount();
        EXPECT_TRUE(WaitUntil([&] { return Form->CadencerCount() >= before + n; }, 20000)) << "the frame loop stopped";
    }
    void WaitFrames(int n)
    {
        QCoreApplication::processEvents();
        for (int i = 0; i < n; ++i) {
            FrameClockNs += qint64(TPaintingSession::FrameSec * 1e9);
            Form->AdvanceSimAndVisual();
            if (Form->Stroking()) StrokePoses.push_back(Form->Session()->BrushPose());
        }
    }
    std::vector<TBrushPose> StrokePoses;  // the brush at every frame of the strokes
    qint64 FrameClockNs = 0;              // the pointer's time, a frame per frame run
    void Tablet(QEvent::Type type, QPointF pos, double pressure, Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        QTabletEvent e(type, TestPen(), pos, Canvas()->mapToGlobal(pos), pressure, 0, 0, 0, 0, 0, Qt::NoModifier, button,
                       buttons);
        QApplication::sendEvent(Canvas(), &e);
    }
    // A pen stroke along the paper's x at depth z, its pressure from the position's share t.
    void PenStroke(float x0, float x1, float z, const std::function<double(double)>& pressure, int steps = 40,
                   const std::function<void()>& midway = {})
    {
        const QPointF a = Form->GetCursorPosFromScenePos({x0, z});
        Form->PushPauseGPU();
        Tablet(QEvent::TabletEnterProximity, a, 0, Qt::NoButton, Qt::NoButton);
        Tablet(QEvent::TabletPress, a, pressure(0), Qt::LeftButton, Qt::LeftButton);
        WaitFrames(3);
        for (int i = 1; i <= steps; ++i) {
            const double t = double(i) / steps;
            Tablet(QEvent::TabletMove, Form->GetCursorPosFromScenePos({float(x0 + (x1 - x0) * t), z}), pressure(t),
                   Qt::NoButton, Qt::LeftButton);
            WaitFrames(2);
            if (midway && i == steps / 2) midway();
        }
        Tablet(QEvent::TabletRelease, Form->GetCursorPosFromScenePos({x1, z}), 0, Qt::LeftButton, Qt::NoButton);
        WaitFrames(3);
        Form->PopPauseGPU();
        LiveFrames(1);
    }
    // A pen stroke as a slow frame hands it over: the hand of PenStroke (a move every two
    // nominal steps, each with its own pressure), but `perFrame` moves between frames, the
    // release with the last bunch.
    void BunchedPenStroke(float x0, float x1, float z, const std::function<double(double)>& pressure, int steps,
                          int perFrame)
    {
        const qint64 stepNs = qint64(TPaintingSession::FrameSec * 1e9);
        const QPointF a = Form->GetCursorPosFromScenePos({x0, z});
        Form->PushPauseGPU();
        Tablet(QEvent::TabletEnterProximity, a, 0, Qt::NoButton, Qt::NoButton);
        Tablet(QEvent::TabletPress, a, pressure(0), Qt::LeftButton, Qt::LeftButton);
        WaitFrames(3);
        for (int i = 1; i <= steps; ++i) {
            const double t = double(i) / steps;
            FrameClockNs += 2 * stepNs;
            const QPointF p = Form->GetCursorPosFromScenePos({float(x0 + (x1 - x0) * t), z});
            Tablet(QEvent::TabletMove, p, pressure(t), Qt::NoButton, Qt::LeftButton);
            if (i == steps) Tablet(QEvent::TabletRelease, p, 0, Qt::LeftButton, Qt::NoButton);
            if (i % perFrame == 0 || i == steps) {
                Form->AdvanceSimAndVisual();
                if (Form->Stroking()) StrokePoses.push_back(Form->Session()->BrushPose());
            }
        }
        WaitFrames(3);
        // No frame of the window's own comes before the caller goes on: how many would come
        // depends on the machine's load, and each moves the wet paint on.
        Form->PopPauseGPU();
    }
    // How the width of a stroke from x0 to x1 at depth 0 follows a pressure rising from 0.1 to
    // 0.9: the rank correlation over its body, and its widths near the start and the end.
    struct TRamp {
        double Rho = 0, Start = 0, End = 0;
        std::string Widths;
    };
    TRamp RampAlong(const QImage& before, const QImage& after, float x0, float x1, double endAt = 0.99)
    {
        std::vector<double> pressure, width;
        for (int i = 2; i <= 38; ++i) {
            const double t = i / 40.0;
            pressure.push_back(0.1 + 0.8 * t);
            width.push_back(Width(before, after, float(x0 + (x1 - x0) * t), 0));
        }
        TRamp r;
        r.Rho = RankCorrelation(pressure, width);
        r.Start = Width(before, after, float(x0 + (x1 - x0) * 0.125), 0);
        r.End = Width(before, after, float(x0 + (x1 - x0) * endAt), 0);
        for (double w : width) r.Widths += std::to_string(std::lround(w)) + " ";
        std::printf("    pen: width against pressure, rank correlation %.3f, end/start %.2f, widths %s\n", r.Rho,
                    r.End / r.Start, r.Widths.c_str());
        return r;
    }
    void DryAndPaint()
    {
        Canvas()->makeCurrent();
        Form->Session()->SettleUntilDry(900);
        LiveFrames(2);  // the dried paper reaches the canvas
    }
    // The canvas without the brush over it: the tufts would read as paint where they hang.
    QImage GrabPaper()
    {
        Form->BrushVisuals().OnBrushEnabledChange(false);
        const QImage paper = Canvas()->grabFramebuffer();
        Form->BrushVisuals().OnBrushEnabledChange(true);
        return paper;
    }
    // Width of the ink across the stroke at scene x about depth z, in device pixels of full
    // darkening: the darkening summed down each column, averaged over the columns within a tenth
    // of a scene unit. One widest column would catch a single hair of the fringe or a dried-edge
    // streak; the mean over the band follows the body, and a lighter fringe counts for its share.
    double Width(const QImage& before, const QImage& after, float x, float z)
    {
        const double dpr = Canvas()->devicePixelRatioF();
        const QPointF c = Form->GetCursorPosFromScenePos({x, z}) * dpr;
        const int reach = int(0.5 * Form->Camera().PixelsPerUnit());
        const int band = std::max(2, int(0.1 * Form->Camera().PixelsPerUnit()));
        const int y0 = std::max(0, int(c.y()) - reach), y1 = std::min(after.height() - 1, int(c.y()) + reach);
        double ink = 0;
        int columns = 0;
        for (int col = int(c.x()) - band; col <= int(c.x()) + band; ++col) {
            if (col < 0 || col >= after.width()) continue;
            for (int y = y0; y <= y1; ++y) ink += std::max(0, qGray(before.pixel(col, y)) - qGray(after.pixel(col, y))) / 255.0;
            ++columns;
        }
        return columns > 0 ? ink / columns : 0;
    }

    std::unique_ptr<TFormMain> Form;
};

double RankCorrelation(const std::vector<double>& a, const std::vector<double>& b)
{
    auto ranks = [](const std::vector<double>& v) {
        std::vector<std::size_t> idx(v.size());
        std::iota(idx.begin(), idx.end(), 0);
        std::sort(idx.begin(), idx.end(), [&](std::size_t i, std::size_t j) { return v[i] < v[j]; });
        std::vector<double> r(v.size());
        for (std::size_t k = 0; k < idx.size();) {
            std::size_t e = k;
            while (e + 1 < idx.size() && v[idx[e + 1]] == v[idx[k]]) ++e;
            for (std::size_t m = k; m <= e; ++m) r[idx[m]] = (double(k) + double(e)) / 2;
            k = e + 1;
        }
        return r;
    };
    const auto ra = ranks(a), rb = ranks(b);
    const double ma = std::accumulate(ra.begin(), ra.end(), 0.0) / ra.size();
    const double mb = std::accumulate(rb.begin(), rb.end(), 0.0) / rb.size();
    double num = 0, da = 0, db = 0;
    for (std::size_t i = 0; i < ra.size(); ++i) {
        num += (ra[i] - ma) * (rb[i] - mb);
        da += (ra[i] - ma) * (ra[i] - ma);
        db += (rb[i] - mb) * (rb[i] - mb);
    }
    return num / std::sqrt(da * db);
}

TEST_F(PenInputTest, ATabletStrokeWidensAsThePressureRises)
{
    // A drier brush: the width then follows the brush's contact more than the water's spread.
    Canvas()->makeCurrent();
    Form->Session()->SetMasterWetness(0.5f, true);
    const QImage before = GrabPaper();
    const float x0 = -3.8f, x1 = 3.8f;
    PenStroke(x0, x1, 0, [](double t) { return 0.1 + 0.8 * t; }, 60);
    EXPECT_GT(Form->InputManager().Stylus.LastTablet6DOF().Pressure, -1.0f);
    DryAndPaint();
    const QImage after = GrabPaper();
    test::GrabToPng(*Form, "pen_pressure_ramp");
    const TRamp ramp = RampAlong(before, after, x0, x1);
    const double rho = ramp.Rho, w02 = ramp.Start, w09 = ramp.End;
    const std::string& widths = ramp.Widths;
    // The samples reach the brush in order, one per move, every frame: position and pressure
    // never step back along the stroke.
    ASSERT_GT(StrokePoses.size(), 100u);
    for (std::size_t i = 1; i < StrokePoses.size(); ++i) {
        ASSERT_GE(StrokePoses[i].Pos.x, StrokePoses[i - 1].Pos.x) << "frame " << i;
        ASSERT_GE(StrokePoses[i].Pressure, StrokePoses[i - 1].Pressure) << "frame " << i;
    }
    // The width is flat while the tip alone touches and ripples where the water runs and the
    // fringe feathers (measured 0.91-0.94); the ends differ by half again (measured twice).
    EXPECT_GE(rho, 0.9) << widths;
    EXPECT_GT(w02, 0) << widths;
    EXPECT_GE(w09, 1.5 * w02) << widths;
}

// The same rising pressure on frames so slow that each hands over a dozen moves or more: the
// brush walks each bunch with every move's own pressure, so the stroke still widens as the
// pressure rises and ends as wide, and the brush never steps back along it.
TEST_F(PenInputTest, ABunchedTabletStrokeStillWidensAsThePressureRises)
{
    Canvas()->makeCurrent();
    Form->Session()->SetMasterWetness(0.5f, true);
    const QImage before = GrabPaper();
    const float x0 = -3.8f, x1 = 3.8f;
    BunchedPenStroke(x0, x1, 0, [](double t) { return 0.1 + 0.8 * t; }, 60, 12);
    DryAndPaint();
    const QImage after = GrabPaper();
    test::GrabToPng(*Form, "pen_pressure_ramp_bunched");
    // The pen lifts with the last bunch, at full speed and its firmest: the bent tufts trail the
    // hand, so the ink ends short of the lift point by about a brush's width and tapers there
    // (with the last bunch's pressure held at its start's, 0.74 against the hand's 0.9, it did
    // not). The end is read just before that taper.
    const TRamp ramp = RampAlong(before, after, x0, x1, 0.97);
    for (std::size_t i = 1; i < StrokePoses.size(); ++i) {
        ASSERT_GE(StrokePoses[i].Pos.x, StrokePoses[i - 1].Pos.x) << "frame " << i;
        ASSERT_GE(StrokePoses[i].Pressure, StrokePoses[i - 1].Pressure) << "frame " << i;
    }
    // The walked stroke is a little coarser where the water runs than one painted a step per
    // sample (measured 0.832-0.844, end/start 1.70 read at 0.97); walked in eight steps a bunch, its width
    // stayed flat through the middle (0.35, 1.27).
    EXPECT_GE(ramp.Rho, 0.75) << ramp.Widths;
    EXPECT_GT(ramp.Start, 0) << ramp.Widths;
    EXPECT_GE(ramp.End, 1.5 * ramp.Start) << ramp.Widths;
}

// A pressure that swells and eases within each bunch a slow frame hands over, or eases and swells
// again: every move keeps the pen's own pressure on the trail, so the width follows it along the
// way. A stroke whose bunches each start and end light but swell between is wider than one held
// light throughout, one that eases between firm ends narrower than one held firm; and within the
// bunches the width rises and falls with the hand (a frame's one reading would paint each bunch at
// its end's pressure, the held stroke's).
TEST_F(PenInputTest, APressureThatChangesWithinOneBunchShowsInTheWidth)
{
    Canvas()->makeCurrent();
    Form->Session()->SetMasterWetness(0.5f, true);
    const QImage before = GrabPaper();
    constexpr int Moves = 60, PerFrame = 12, Bunches = Moves / PerFrame, Samples = 60;
    const float x0 = -3.8f, x1 = 3.8f;
    struct TRow {
        const char* Name;
        float Z;
        double Edge, Middle;  // the pressure where the bunches meet and half way through each
    };
    const TRow rows[] = {{"swells", -2.1f, 0.15, 0.9},
                         {"held light", -0.7f, 0.15, 0.15},
                         {"eases", 0.7f, 0.9, 0.15},
                         {"held firm", 2.1f, 0.9, 0.9}};
    for (const TRow& r : rows) {
        // Within each bunch the pressure runs from Edge to Middle and back, along a sine.
        BunchedPenStroke(x0, x1, r.Z, [&r](double t) {
            const double u = t * Bunches - std::floor(t * Bunches);
            return r.Edge + (r.Middle - r.Edge) * std::sin(u * std::numbers::pi);
        }, Moves, PerFrame);
    }
    DryAndPaint();
    const QImage after = GrabPaper();
    test::GrabToPng(*Form, "pen_pressure_within_bunches");
    // Over the inner bunches (the first is where the brush lands, the last where it lifts): the
    // mean width, and the widest and narrowest of the widths each phase of a bunch has on average.
    struct TWidths {
        double Mean = 0, Swing = 0;
        std::string Profile;
    };
    std::vector<TWidths> w;
    for (const TRow& r : rows) {
        const int per = Samples / Bunches;
        std::vector<double> phase(per, 0.0);
        TWidths m;
        for (int i = per; i < Samples - per; ++i) {
            const double width = Width(before, after, float(x0 + (x1 - x0) * i / Samples), r.Z);
            phase[i % per] += width / (Bunches - 2);
            m.Mean += width / (Samples - 2 * per);
            m.Profile += std::to_string(std::lround(width)) + (i % per == per - 1 ? " | " : " ");
        }
        const auto [lo, hi] = std::minmax_element(phase.begin(), phase.end());
        m.Swing = *hi / std::max(*lo, 1e-9);
        std::printf("    pen %s: mean width %.1f, swing within a bunch %.2f (%s)\n", r.Name, m.Mean, m.Swing,
                    m.Profile.c_str());
        w.push_back(m);
    }
    const TWidths &swells = w[0], &light = w[1], &eases = w[2], &firm = w[3];
    EXPECT_GT(light.Mean, 0) << light.Profile;
    EXPECT_GE(swells.Mean, 1.2 * light.Mean) << swells.Profile << " against " << light.Profile;
    EXPECT_LE(eases.Mean, 0.85 * firm.Mean) << eases.Profile << " against " << firm.Profile;
    // Measured 1.48 and 1.87 against 1.09 and 1.06 held.
    for (const TWidths* changing : {&swells, &eases})
        EXPECT_GE(changing->Swing, 1.25) << changing->Profile;
}

TEST_F(PenInputTest, TheCurveActsOnPacketsAndPointerEventsAndTheMouseMatchesThePen)
{
    // What reaches the brush in mid-stroke: its pressure and its height over the paper.
    struct TAt {
        float Pressure = -1, Height = 0;
    };
    auto sample = [&](TAt& at) {
        return [&] {
            at.Pressure = Form->Session()->BrushPose().Pressure;
            at.Height = Form->Session()->BrushPose().Pos.y;
        };
    };
    const float x0 = -3.2f, x1 = 3.2f;
    TAt identity, packets, pointer, mouse, pen;
    PenStroke(x0, x1, -2.4f, [](double) { return 128.0 / 255; }, 30, sample(identity));
    AdjustmentCurve().SetPressureAdjustmentSimple(-1);
    PenStroke(x0, x1, -1.2f, [](double) { return 32.0 / 255; }, 30, sample(packets));
    TStylusHandler& stylus = Form->InputManager().Stylus;
    stylus.SetSubPixelAccuracy(true);
    stylus.SetCursorOnSubPixelAccuracy(true);
    ASSERT_TRUE(stylus.IsUsingSubPixelAccuracy());
    PenStroke(x0, x1, 0.0f, [](double) { return 32.0 / 255; }, 30, sample(pointer));
    stylus.SetCursorOnSubPixelAccuracy(false);
    AdjustmentCurve().Reset(false);
    EXPECT_NEAR(identity.Pressure, 128.0f / 255, 0.01f);
    EXPECT_NEAR(packets.Pressure / identity.Pressure, 1.0f, 0.02f);
    EXPECT_NEAR(pointer.Pressure / identity.Pressure, 1.0f, 0.02f);
    EXPECT_NEAR(packets.Height, identity.Height, 0.02f * std::abs(identity.Height) + 1e-4f);
    EXPECT_NEAR(pointer.Height, identity.Height, 0.02f * std::abs(identity.Height) + 1e-4f);

    // The mouse in screen-space driving presses the brush to its down pressure within 30 frames
    // and holds it as low as the pen at that pressure.
    ASSERT_EQ(Form->Display().MouseControlMode(), TDisplaySettingsController::TMouseControlMode::mcScreenSpace);
    const QPointF a = Form->GetCursorPosFromScenePos({x0, 1.2f}), b = Form->GetCursorPosFromScenePos({x1, 1.2f});
    QTest::mousePress(Canvas(), Qt::LeftButton, {}, a.toPoint());
    const int start = Form->CadencerCount();
    ASSERT_TRUE(WaitUntil([&] { return Form->CadencerCount() - start >= 31; }, 20000));
    const float downPressure = 0.8f;
    EXPECT_NEAR(Form->SceneCursor().Pressure, downPressure, 0.01f * downPressure);
    for (int i = 0; i <= 30; ++i) {
        const QPointF p = a + (b - a) * (i / 30.0);
        QMouseEvent move(QEvent::MouseMove, p, Canvas()->mapToGlobal(p), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(Canvas(), &move);
        LiveFrames(1);
        if (i == 15) sample(mouse)();
    }
    QTest::mouseRelease(Canvas(), Qt::LeftButton, {}, b.toPoint());
    LiveFrames(2);
    PenStroke(x0, x1, 2.4f, [&](double) { return double(downPressure); }, 30,
              sample(pen));
    EXPECT_NEAR(mouse.Pressure, pen.Pressure, 0.01f);
    EXPECT_NEAR(mouse.Height, pen.Height, 0.02f * std::abs(pen.Height) + 1e-4f);
    test::GrabToPng(*Form, "pen_curve_rows");
}

// ---------------------------------------------------------------- view table

enum class TViewOp { ZoomIn, ZoomOut, Dial, Rotate, DragPan, Pinch };
struct TViewRow {
    const char* Name;
    TViewOp Op;
    double Px, Py;  // the point, as a share of the canvas
};
class PenInputView : public PenInputTest, public testing::WithParamInterface<std::tuple<TViewRow, float>> {};

TEST_P(PenInputView, ThePaperPointUnderThePointerStays)
{
    const auto& [row, angle] = GetParam();
    const QPointF centre(Canvas()->width() / 2.0, Canvas()->height() / 2.0);
    Form->View().ResetView(0);
    Form->View().RotateViewAbout(centre, angle);
    ASSERT_NEAR(Form->Camera().AngleDeg(), angle == 180 ? 180 : angle, 1e-3);
    const double dpr = Canvas()->devicePixelRatioF();
    const QPointF p(Canvas()->width() * row.Px, Canvas()->height() * row.Py);
    auto paperAt = [&](QPointF q) { return Form->Camera().ScreenToScene({float(q.x() * dpr), float(q.y() * dpr)}); };
    auto screenOf = [&](glm::vec2 s) {
        const glm::vec2 d = Form->Camera().SceneToScreen(s);
        return QPointF(d.x / dpr, d.y / dpr);
    };
    glm::vec2 held = paperAt(p);
    QPointF target = p;
    switch (row.Op) {
    case TViewOp::ZoomIn: Form->View().ZoomViewAbout(p, 1.12f); break;
    case TViewOp::ZoomOut: Form->View().ZoomViewAbout(p, 0.88f); break;
    case TViewOp::Dial: Form->View().ZoomByWheelDelta(p, 250); break;
    case TViewOp::Rotate: Form->View().RotateViewAbout(p, 23); break;
    case TViewOp::DragPan: {
        const QPointF d(37, -21);
        held = paperAt(p.toPoint());
        QTest::mousePress(Canvas(), Qt::MiddleButton, {}, p.toPoint());
        for (int i = 1; i <= 4; ++i) {
            const QPointF q = p.toPoint() + d * (i / 4.0);
            QMouseEvent move(QEvent::MouseMove, q, Canvas()->mapToGlobal(q), Qt::NoButton, Qt::MiddleButton, Qt::NoModifier);
            QApplication::sendEvent(Canvas(), &move);
        }
        QTest::mouseRelease(Canvas(), Qt::MiddleButton, {}, (p.toPoint() + d).toPoint());
        target = p.toPoint() + d;
        break;
    }
    case TViewOp::Pinch: {
        // Two fingers about p spread and turn: the paper under the first follows it.
        const QPoint f1 = (p + QPointF(-40, 0)).toPoint(), f2 = (p + QPointF(40, 0)).toPoint();
        held = paperAt(f1);
        QTest::touchEvent(Canvas(), TestTouchScreen()).press(0, f1).press(1, f2);
        QPoint g1 = f1, g2 = f2;
        for (int i = 1; i <= 6; ++i) {
            const double a = 0.05 * i, r = 40 + 5 * i;
            g1 = (p + QPointF(-r * std::cos(a), -r * std::sin(a))).toPoint();
            g2 = (p + QPointF(r * std::cos(a), r * std::sin(a))).toPoint();
            QTest::touchEvent(Canvas(), TestTouchScreen()).move(0, g1).move(1, g2);
        }
        QTest::touchEvent(Canvas(), TestTouchScreen()).release(0, g1).release(1, g2);
        target = g1;
        break;
    }
    }
    const QPointF now = screenOf(held);
    EXPECT_LT(std::hypot(now.x() - target.x(), now.y() - target.y()), 0.5)
        << "now (" << now.x() << ", " << now.y() << ") target (" << target.x() << ", " << target.y() << ")";
    EXPECT_FALSE(Form->Stroking());
}

INSTANTIATE_TEST_SUITE_P(
    Rows, PenInputView,
    testing::Combine(testing::Values(TViewRow{"zoom_in_top_left", TViewOp::ZoomIn, 0.03, 0.04},
                                     TViewRow{"zoom_in_top_right", TViewOp::ZoomIn, 0.97, 0.04},
                                     TViewRow{"zoom_in_bottom_left", TViewOp::ZoomIn, 0.03, 0.96},
                                     TViewRow{"zoom_in_bottom_right", TViewOp::ZoomIn, 0.97, 0.96},
                                     TViewRow{"zoom_in_centre", TViewOp::ZoomIn, 0.5, 0.5},
                                     TViewRow{"zoom_out_corner", TViewOp::ZoomOut, 0.9, 0.15},
                                     TViewRow{"dial", TViewOp::Dial, 0.3, 0.7},
                                     TViewRow{"rotate_about_point", TViewOp::Rotate, 0.2, 0.3},
                                     TViewRow{"drag_pan", TViewOp::DragPan, 0.6, 0.4},
                                     TViewRow{"pinch", TViewOp::Pinch, 0.45, 0.55}),
                     testing::Values(0.0f, 37.0f, -90.0f, 180.0f)),
    [](const auto& info) {
        const float a = std::get<1>(info.param);
        return std::string(std::get<0>(info.param).Name) + "_at_" + (a < 0 ? "minus" : "") +
               std::to_string(int(std::abs(a)));
    });

TEST_F(PenInputTest, ResetCycleZoomLimitsAndTheAngleSnap)
{
    const QPointF centre(Canvas()->width() / 2.0, Canvas()->height() / 2.0);
    Form->View().ZoomViewAbout(centre, 1.3f);
    ASSERT_EQ(Form->View().InZoomToAll(), -1);
    const std::vector<std::pair<int, float>> cycle = {{0, Form->Camera().FitScale()}, {1, 1.0f}, {2, 2.0f}, {0, Form->Camera().FitScale()}};
    for (const auto& [level, pixelScale] : cycle) {
        Form->View().ResetViewCycle();
        EXPECT_EQ(Form->View().InZoomToAll(), level);
        EXPECT_NEAR(Form->GetPixelScaling(), pixelScale, 1e-4);
    }
    // Limits: out to half of min(fit, 1.75); in to 40; a factor of 0 or less (a wheel or dial
    // delta of -1000 or below) stops at the minimum instead of a zero scale.
    for (float f : {0.01f, 0.5f, 0.0f, -3.0f}) {
        Form->View().ZoomViewAbout(centre, f);
        EXPECT_NEAR(Form->GetPixelScaling(), Form->View().MinPixelScale(), 1e-5) << f;
    }
    Form->View().ZoomByWheelDelta(centre, -1000);
    EXPECT_NEAR(Form->GetPixelScaling(), Form->View().MinPixelScale(), 1e-5);
    EXPECT_GT(Form->GetPixelScaling(), 0);
    EXPECT_NEAR(Form->View().MinPixelScale(), std::min(Form->Camera().FitScale(), 1.75f) / 2, 1e-6);
    for (int i = 0; i < 80; ++i) Form->View().ZoomViewAbout(centre, 1.5f);
    EXPECT_NEAR(Form->GetPixelScaling(), 40.0f, 1e-3);
    Form->View().PanViewByScreenDelta(QPointF(12, 7));  // finite after the limits
    EXPECT_TRUE(std::isfinite(Form->Camera().Center().x));
    // A turn back to within 0.001 degrees snaps to 0; a drag's end snaps below 1 degree.
    Form->View().ResetView(0);
    Form->View().RotateViewAbout(centre, 10);
    Form->View().RotateViewAbout(centre, -10.0005f);
    EXPECT_EQ(Form->Camera().AngleDeg(), 0.0f);
    Form->View().RotateViewAbout(centre, 0.6f);
    Form->View().SnapToRightAngles(1);
    EXPECT_EQ(Form->Camera().AngleDeg(), 0.0f);
    Form->View().RotateViewAbout(centre, 3);
    Form->View().SnapToRightAngles(1);
    EXPECT_NEAR(Form->Camera().AngleDeg(), 3.0f, 1e-4);
}

// ---------------------------------------------------------------- gesture during a stroke

TEST_F(PenInputTest, ATwoFingerGestureDuringAStrokeTakesItBackWhole)
{
    Canvas()->makeCurrent();
    const std::vector<TMapDump> before = Form->Session()->ReadMaps();
    const int undoBefore = Form->Session()->Undo().UndoCount();
    const QPoint p = Form->GetCursorPosFromScenePos({-1.0f, 0.5f}).toPoint();
    QTest::touchEvent(Canvas(), TestTouchScreen()).press(0, p);
    for (int i = 1; i <= 8; ++i) {
        QTest::touchEvent(Canvas(), TestTouchScreen()).move(0, p + QPoint(6 * i, 2 * i));
        LiveFrames(1);
    }
    ASSERT_TRUE(Form->Stroking()) << "the finger paints";
    const QPoint f1 = p + QPoint(48, 16), f2 = f1 + QPoint(120, 40);
    QTest::touchEvent(Canvas(), TestTouchScreen()).move(0, f1).press(1, f2);
    EXPECT_FALSE(Form->Stroking());
    for (int i = 1; i <= 5; ++i) {
        QTest::touchEvent(Canvas(), TestTouchScreen()).move(0, f1 - QPoint(4 * i, 0)).move(1, f2 + QPoint(4 * i, 3 * i));
        LiveFrames(1);
    }
    QTest::touchEvent(Canvas(), TestTouchScreen()).release(0, f1 - QPoint(20, 0)).release(1, f2 + QPoint(20, 15));
    LiveFrames(3);
    EXPECT_FALSE(Form->Stroking());
    Canvas()->makeCurrent();
    // The paint the stroke laid is taken back with its undo step: the dry paint is as before,
    // now and once the paper has dried.
    auto expectDryPaintAsBefore = [&](const char* when) {
        const std::vector<TMapDump> now = Form->Session()->ReadMaps();
        ASSERT_EQ(now.size(), before.size());
        int compared = 0;
        for (std::size_t i = 0; i < now.size(); ++i) {
            ++compared;
            std::size_t n = 0;
            for (std::size_t k = 0; k < now[i].Texels.size() && k < before[i].Texels.size(); ++k) n += now[i].Texels[k] != before[i].Texels[k];
            EXPECT_TRUE(now[i] == before[i]) << when << ": " << now[i].Name << " " << n;
        }
        EXPECT_GE(compared, 2);
    };
    expectDryPaintAsBefore("after the gesture");
    Form->Session()->SettleUntilDry(900);
    expectDryPaintAsBefore("dried");
    EXPECT_EQ(Form->Session()->Undo().UndoCount(), undoBefore);
}

// The same on a paper still wet from the last stroke, its water flowing: the cancelled stroke's
// restore puts back every map as it was when the finger came down, the water's populations and
// the last stroke's unreleased pigment included (the frames are held, so nothing else moves).
TEST_F(PenInputTest, AGestureOnAWetPaperPutsEveryMapBackExactly)
{
    PenStroke(-2.0f, 2.0f, -1.0f, [](double) { return 0.7; }, 20);
    Form->PushPauseGPU();
    struct TPop {
        TFormMain& F;
        ~TPop() { F.PopPauseGPU(); }
    } pop{*Form};
    WaitFrames(6);  // the water runs on
    Canvas()->makeCurrent();
    const std::vector<TMapDump> before = Form->Session()->ReadMaps();
    const int undoBefore = Form->Session()->Undo().UndoCount();
    const QPoint p = Form->GetCursorPosFromScenePos({-1.5f, -0.6f}).toPoint();
    QTest::touchEvent(Canvas(), TestTouchScreen()).press(0, p);
    WaitFrames(1);
    ASSERT_TRUE(Form->Stroking()) << "the finger paints";
    for (int i = 1; i <= 8; ++i) {
        QTest::touchEvent(Canvas(), TestTouchScreen()).move(0, p + QPoint(8 * i, 2 * i));
        WaitFrames(2);
    }
    const QPoint f1 = p + QPoint(64, 16), f2 = f1 + QPoint(120, 40);
    QTest::touchEvent(Canvas(), TestTouchScreen()).move(0, f1).press(1, f2);
    EXPECT_FALSE(Form->Stroking());
    Canvas()->makeCurrent();
    const std::vector<TMapDump> now = Form->Session()->ReadMaps();
    ASSERT_EQ(now.size(), before.size());
    bool wet = false;
    for (std::size_t i = 0; i < now.size(); ++i) {
        std::size_t n = 0;
        for (std::size_t k = 0; k < now[i].Texels.size() && k < before[i].Texels.size(); ++k)
            n += now[i].Texels[k] != before[i].Texels[k];
        EXPECT_TRUE(now[i] == before[i]) << now[i].Name << ": " << n << " values differ";
        if (now[i].Name == "Dist1Map" || now[i].Name == "SupPaintMap")
            wet = wet || std::any_of(before[i].Texels.begin(), before[i].Texels.end(), [](float v) { return v != 0.0f; });
    }
    EXPECT_TRUE(wet) << "the paper was wet when the finger came down";
    EXPECT_EQ(Form->Session()->Undo().UndoCount(), undoBefore);
    QTest::touchEvent(Canvas(), TestTouchScreen()).release(0, f1).release(1, f2);
}

// ---------------------------------------------------------------- dispatch and cursor

TEST_F(PenInputTest, TheSettingsTiltSlidersAndQueuingReachTheStylus)
{
    LiveFrames(1);  // a frame binds them
    TSettingsModel& m = Form->Session()->Settings();
    TStylusHandler& s = Form->InputManager().Stylus;
    EXPECT_FLOAT_EQ(s.FilteredTiltLerp, TiltLerpFromSlider(m.ValueF(TSettingId::sFrameSlider_Tilt_Stabilizer)));
    m.SetValue(TSettingId::sFrameSlider_Tilt_Amplifier, 10);
    m.SetValue(TSettingId::sFrameSlider_Tilt_Stabilizer, 0);
    m.SetChecked(TSettingId::sCheckBox_Stylus_Packet_Queuing, true);
    EXPECT_FLOAT_EQ(s.TiltExaggerate, 10.0f);
    EXPECT_FLOAT_EQ(s.FilteredTiltLerp, 1.0f);
    EXPECT_TRUE(s.Queue.Enabled);
}

TEST_F(PenInputTest, DispatchRules)
{
    const QPointF on = Form->GetCursorPosFromScenePos({0.5f, 0.5f});
    // A second press while one is held is ignored.
    Form->Pointer().CatchAllPointerDown(ssLeft, on, TPointerType::ptMouse);
    ASSERT_TRUE(Form->SceneCursor().Pressed);
    const glm::vec2 first = Form->SceneCursor().Point;
    Form->Pointer().CatchAllPointerDown(ssLeft | ssPen, Form->GetCursorPosFromScenePos({2.0f, 1.0f}), TPointerType::ptPen);
    EXPECT_EQ(Form->SceneCursor().Point, first);
    Form->Pointer().CatchAllPointerUp(ssLeft, on, TPointerType::ptMouse);
    EXPECT_FALSE(Form->SceneCursor().Pressed);
    // A press off the paper starts no stroke.
    Form->Pointer().CatchAllPointerDown(ssLeft, QPointF(2, 2), TPointerType::ptMouse);
    EXPECT_FALSE(Form->SceneCursor().Pressed);
    Form->Pointer().CatchAllPointerUp(ssLeft, QPointF(2, 2), TPointerType::ptMouse);
    // One-finger painting off: the finger pans, no stroke.
    Form->Pointer().OneFingerTouch.Paint = false;
    QTest::touchEvent(Canvas(), TestTouchScreen()).press(0, on.toPoint());
    EXPECT_FALSE(Form->SceneCursor().Pressed);
    const glm::vec2 centre = Form->Camera().Center();
    QTest::touchEvent(Canvas(), TestTouchScreen()).move(0, on.toPoint() + QPoint(30, 0));
    QTest::touchEvent(Canvas(), TestTouchScreen()).release(0, on.toPoint() + QPoint(30, 0));
    EXPECT_NE(Form->Camera().Center(), centre);
    // Once the pan has been drawn, a painting finger paints.
    Form->Pointer().OneFingerTouch.Paint = true;
    const int frames = Form->CadencerCount();
    ASSERT_TRUE(WaitUntil([&] { return Form->CadencerCount() > frames; }, 10000));
    QTest::touchEvent(Canvas(), TestTouchScreen()).press(0, on.toPoint());
    EXPECT_TRUE(Form->SceneCursor().Pressed);
    QTest::touchEvent(Canvas(), TestTouchScreen()).release(0, on.toPoint());
    EXPECT_FALSE(Form->SceneCursor().Pressed);
    // A middle click within 2 pixels (Manhattan) is a click; further is a pan.
    QTest::mousePress(Canvas(), Qt::MiddleButton, {}, on.toPoint());
    QTest::mouseRelease(Canvas(), Qt::MiddleButton, {}, on.toPoint() + QPoint(1, 1));
    EXPECT_EQ(Form->Pointer().MiddleClicks(), 1);
    QTest::mousePress(Canvas(), Qt::MiddleButton, {}, on.toPoint());
    QMouseEvent move(QEvent::MouseMove, on + QPointF(2, 1), Canvas()->mapToGlobal(on + QPointF(2, 1)), Qt::NoButton,
                     Qt::MiddleButton, Qt::NoModifier);
    QApplication::sendEvent(Canvas(), &move);
    QTest::mouseRelease(Canvas(), Qt::MiddleButton, {}, on.toPoint() + QPoint(2, 1));
    EXPECT_EQ(Form->Pointer().MiddleClicks(), 1);
}

// The sprayer's share of the dispatch: in sprayer mode the left press opens the source for as
// long as it is held; a pan (middle) or tilt (right) press sprays nothing, nor does the left
// press of the plain brush.
struct TSprayRow {
    const char* Name;
    bool Sprayer;
    Qt::MouseButton Button;
    bool Emits;
};
std::ostream& operator<<(std::ostream& os, const TSprayRow& r) { return os << r.Name; }
const TSprayRow SprayRows[] = {
    {"BrushLeft", false, Qt::LeftButton, false},
    {"SprayerLeft", true, Qt::LeftButton, true},
    {"SprayerMiddle", true, Qt::MiddleButton, false},
    {"SprayerRight", true, Qt::RightButton, false},
};
class DispatchSprayer : public PenInputTest, public testing::WithParamInterface<TSprayRow> {};

TEST_P(DispatchSprayer, TheSourceOpensWhileTheLeftButtonHolds)
{
    const TSprayRow& r = GetParam();
    TPaintingSession& s = *Form->Session();
    Canvas()->makeCurrent();
    s.SetSprayerMode(r.Sprayer);
    ASSERT_EQ(s.Head().IsInSprayerMode(), r.Sprayer);
    const QPoint on = Form->GetCursorPosFromScenePos({0.5f, 0.5f}).toPoint();
    Form->PushPauseGPU();
    QTest::mousePress(Canvas(), r.Button, {}, on);
    WaitFrames(40);
    EXPECT_EQ(s.Head().Sprayer.IsEmitting(), r.Emits);
    QTest::mouseRelease(Canvas(), r.Button, {}, on);
    WaitFrames(5);
    EXPECT_FALSE(s.Head().Sprayer.IsEmitting()) << "released";
    Form->PopPauseGPU();
}
INSTANTIATE_TEST_SUITE_P(Rows, DispatchSprayer, testing::ValuesIn(SprayRows),
                         [](const auto& info) { return std::string(info.param.Name); });

// What the painter sees of the sprayer: the aim mark settles where the brush axis meets the
// paper, and the window shows the red aim ring and the glowing ring while the source is open.
// QUILLORA_SPRAYER_SHOT names a PNG to keep the window's picture in.
TEST_F(PenInputTest, SprayerShowsItsAimAndRingWhileSpraying)
{
    TPaintingSession& s = *Form->Session();
    Canvas()->makeCurrent();
    s.SetSprayerMode(true);
    const QPoint on = Form->GetCursorPosFromScenePos({0.5f, 0.5f}).toPoint();
    Form->PushPauseGPU();
    QTest::mousePress(Canvas(), Qt::LeftButton, {}, on);
    WaitFrames(90);
    const TBrushHead& head = s.Head();
    const std::optional<glm::vec2> aim = TSprayerAim::AimPoint(head.BaseOrigin(), head.BaseFrame().e1);
    ASSERT_TRUE(aim.has_value());
    EXPECT_NEAR(Form->BrushVisuals().SprayerAim().Pos.x, aim->x, 0.02f);
    EXPECT_NEAR(Form->BrushVisuals().SprayerAim().Pos.y, aim->y, 0.02f);
    EXPECT_GE(Form->BrushVisuals().SprayerAim().Scale.x, 1.0f);
    EXPECT_GT(head.Sprayer.RingEmission.r, 0.9f) << "the ring has eased to red";
    const QImage shot = Form->grab().toImage().convertToFormat(QImage::Format_RGB32);
    if (const char* file = std::getenv("QUILLORA_SPRAYER_SHOT")) shot.save(QString::fromLocal8Bit(file));
    // Red shows only where the mark and the ring are drawn: the paper and the panels are not red.
    const QPoint mark = Form->GetCursorPosFromScenePos({aim->x, aim->y}).toPoint();
    int red = 0;
    for (int y = std::max(0, mark.y() - 80); y < std::min(shot.height(), mark.y() + 80); ++y)
        for (int x = std::max(0, mark.x() - 80); x < std::min(shot.width(), mark.x() + 80); ++x) {
            const QColor c = shot.pixelColor(x, y);
            red += c.red() > c.green() + 40 && c.red() > c.blue() + 40;
        }
    EXPECT_GT(red, 50) << "red aim and ring near the brush";
    QTest::mouseRelease(Canvas(), Qt::LeftButton, {}, on);
    WaitFrames(5);
    Form->PopPauseGPU();
}

struct TKeyRow {
    const char* Name;
    bool Space, Ctrl, Alt, Shift, Middle, PanIcon, Hidden;
    TSceneCursorId Cursor;
    bool Interact;
};
class CursorModes : public testing::TestWithParam<TKeyRow> {};

TEST_P(CursorModes, KeysGiveTheModeAndTheCursor)
{
    const TKeyRow& r = GetParam();
    TCursorManager m;
    m.SetShowCursor(true);
    m.SetViewPanIconDown(r.PanIcon);
    m.SetActiveLayerNotVisible(r.Hidden);
    TSceneCursorId shown = TSceneCursorId::Hidden;
    m.OnSetCursor = [&](TSceneCursorId id) { shown = id; };
    m.UpdateKeyPressed(r.Space, r.Ctrl, r.Alt, r.Shift, r.Middle, false, false);
    EXPECT_EQ(m.SceneCursor(), r.Cursor);
    EXPECT_EQ(shown, r.Cursor);
    EXPECT_EQ(m.InInteractState(), r.Interact);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, CursorModes,
    testing::Values(TKeyRow{"none", false, false, false, false, false, false, false, TSceneCursorId::Default, false},
                    TKeyRow{"shift_moves", false, false, false, true, false, false, false, TSceneCursorId::Move, true},
                    TKeyRow{"shift_alt_no_move", false, false, true, true, false, false, false, TSceneCursorId::Default, false},
                    TKeyRow{"space_ctrl_zoom", true, true, false, false, false, false, false, TSceneCursorId::Zoom, true},
                    TKeyRow{"space_alt_rotate", true, false, true, false, false, false, false, TSceneCursorId::Rotate, true},
                    TKeyRow{"space_pans", true, false, false, false, false, false, false, TSceneCursorId::Panning, true},
                    TKeyRow{"middle_pans", false, false, false, false, true, false, false, TSceneCursorId::Panning, true},
                    TKeyRow{"pan_icon", false, false, false, false, false, true, false, TSceneCursorId::Panning, true},
                    TKeyRow{"hidden_layer", false, false, false, false, false, false, true, TSceneCursorId::No, false}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(CursorModesAlt, ReleasingAltAfterSpaceAltWaitsASecondForALoneAlt)
{
    double now = 10;
    TCursorManager m;
    m.SetClock([&] { return now; });
    m.UpdateKeyPressed(true, false, true, false, false, false, false);
    EXPECT_FALSE(m.ReadyToAcceptSingleAlt());
    m.UpdateKeyPressed(false, false, false, false, false, false, false);
    now += 0.9;
    m.PollResetTimer(now);
    EXPECT_FALSE(m.ReadyToAcceptSingleAlt());
    now += 0.2;
    m.PollResetTimer(now);
    EXPECT_TRUE(m.ReadyToAcceptSingleAlt());
}

} // namespace
} // namespace quillora

namespace quillora {
namespace {

// The pointer's time a step reads, in nominal steps: a press starts the stroke's time, so the
// press's step reads only the moves made since the press, whatever the pointer did before (a
// long rest, a hover) or whatever clock timed it; a clock given anew is read afresh.
TEST(PointerClock, APressStartsTheStrokesTime)
{
    const qint64 step = qint64(TPaintingSession::FrameSec * 1e9);
    struct TRow {
        const char* Name;
        qint64 RestBeforeNs;   // the pointer's rest between its last hover move and the press
        bool NewClockAtPress;  // a new clock, starting at 0, is given just before the press
        int MovesWithPress;    // moves one step apart that reach the press's frame too
    };
    const TRow rows[] = {{"pressed at once", 0, false, 0},
                         {"pressed after a long rest", qint64(5e9), false, 0},
                         {"pressed after a short rest", 20 * step, false, 0},
                         {"moves in the press's frame", 20 * step, false, 3},
                         {"a new clock at the press", qint64(10e9), true, 0},
                         {"a new clock, moves in the press's frame", qint64(10e9), true, 2}};
    for (const TRow& r : rows) {
        SCOPED_TRACE(r.Name);
        qint64 first = 1000 * step, second = 0;
        bool useSecond = false;
        TPointerClock clock;
        clock.SetClock([&] { return useSecond ? second : first; });
        qint64& now = first;
        // A hover that moves a step a frame, then rests.
        for (int i = 0; i < 5; ++i) {
            clock.NoteEventTime(0, false);
            clock.NoteSample();
            now += step;
            clock.TakeStepSpan();
            clock.TakeFrameSpan();
        }
        now += r.RestBeforeNs;
        clock.TakeStepSpan();
        clock.TakeFrameSpan();
        if (r.NewClockAtPress) {
            clock.SetClock([&] { return useSecond ? second : first; });
            useSecond = true;
        }
        qint64& t = useSecond ? second : first;
        clock.NoteEventTime(0, true);
        clock.NoteSample();
        for (int i = 0; i < r.MovesWithPress; ++i) {
            t += step;
            clock.NoteEventTime(0, false);
            clock.NoteSample();
        }
        t += step;
        EXPECT_FLOAT_EQ(clock.TakeStepSpan(), float(r.MovesWithPress)) << "the press's step";
        if (r.NewClockAtPress) EXPECT_FLOAT_EQ(clock.TakeFrameSpan(), 1.0f) << "the first frame on the new clock";
        else clock.TakeFrameSpan();
        // The next moves read from the last one the brush took.
        t += 2 * step;
        clock.NoteEventTime(0, false);
        clock.NoteSample();
        t += step;
        EXPECT_FLOAT_EQ(clock.TakeStepSpan(), 3.0f) << "the move after the press";
        EXPECT_FLOAT_EQ(clock.TakeFrameSpan(), 3.0f);
    }
}

} // namespace
} // namespace quillora
