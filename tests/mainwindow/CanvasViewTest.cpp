// The canvas draws through the screen cache: at pixel scale 1, unturned, the paper shows the
// renderer's picture of the same painting; at any zoom and turn the paper lies where the camera
// puts it and shows its relief; after a resize the next frame is complete; a recording played in
// the window and dried shows the render tool's picture of the same recording.
#include "gl/GLContext.h"  // epoxy before any Qt OpenGL header

#include "mainwindow/FormMain.h"

#include "UiTestSupport.h"
#include "engine/artwork/LayerManager.h"
#include "engine/display/ArtworkRenderer.h"
#include "engine/session/PaintingSession.h"
#include "engine/sim/ModPaintSim.h"
#include "engine/sim/SimStepper.h"
#include "foundation/Bitmap32.h"
#include "foundation/TestTempDir.h"
#include "gl/GLTextureTransfer.h"
#include "input/InputTestUtil.h"
#include "input/StrokeFile.h"
#include "mainwindow/FormMainCommands.h"
#include "mainwindow/FormRecorder.h"
#include "foundation/ui/ModalAnswerer.h"
#include "params/EngineSettings.h"
#include "params/SettingsModel.h"
#include "params/SettingsTable.h"
#include "view/CacheManager.h"
#include "view/ScreenCache.h"
#include "view/ViewCache.h"
#include "view/ViewCacheScene.h"

#include <QDir>
#include <QAction>
#include <QImage>
#include <QPointingDevice>
#include <QTabletEvent>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

namespace quillora {
namespace {

using test::WaitUntil;

struct TDiff {
    double Mean = 255;
    double WithinThree = 0;
};

// The paper's part of a canvas picture (top-left corner at x0, y0) against the renderer's picture.
TDiff Compare(const QImage& canvas, int x0, int y0, const TBitmap32& expected)
{
    TDiff d;
    if (x0 < 0 || y0 < 0 || x0 + expected.Width() > canvas.width() || y0 + expected.Height() > canvas.height()) return d;
    double sum = 0;
    std::size_t within = 0;
    for (int y = 0; y < expected.Height(); ++y)
        for (int x = 0; x < expected.Width(); ++x) {
            const QRgb c = canvas.pixel(x0 + x, y0 + y);
            const TColor32 e = expected.Pixel(x, y);
            const int diff[3] = {std::abs(qRed(c) - int((e >> 16) & 0xFF)), std::abs(qGreen(c) - int((e >> 8) & 0xFF)),
                                 std::abs(qBlue(c) - int(e & 0xFF))};
            sum += diff[0] + diff[1] + diff[2];
            within += std::max({diff[0], diff[1], diff[2]}) <= 3 ? 1 : 0;
        }
    const double n = double(expected.Width()) * double(expected.Height());
    d.Mean = sum / (3.0 * n);
    d.WithinThree = double(within) / n;
    return d;
}

double StdDev(const std::vector<double>& v)
{
    double m = 0, s = 0;
    for (double x : v) m += x;
    m /= double(v.size());
    for (double x : v) s += (x - m) * (x - m);
    return std::sqrt(s / double(v.size()));
}

class CanvasView : public testing::Test {
protected:
    void SetUp() override
    {
        TPaintingSessionOptions options;
        options.Width = 512;
        options.Height = 384;
        options.DryMaskRatio = 1;
        Form = MakeMainWindow(options, TWindowPanels::None());
        Form->resize(760, 560);
        Form->show();
        ASSERT_TRUE(WaitUntil([&] { return Form->Session() != nullptr && Form->ScreenCaching() != nullptr; }, 30000));
        // The painting is compared, so the brush over it and the drying flash are left out.
        Form->Session()->Settings().SetChecked(TSettingId::sCheckBox_TuftMesh_Visible, false);
        Form->Session()->Settings().SetChecked(TSettingId::sCheckBox_Display_Handle, false);
        Form->Session()->Settings().SetValue(TSettingId::sFrameSlider_Flash, 0);
        // The frames stop: the test paints the painting itself.
        Form->PushPauseGPU();
        QCoreApplication::processEvents();  // what was queued before the pause has run
    }
    void TearDown() override
    {
        TModalAnswerer::SetHandler({});
        Form->PopPauseGPU();
        Form.reset();
    }

    TPaintingSession& S() { return *Form->Session(); }

    // A stroke on the active layer across the paper at depth z.
    void Paint(float z)
    {
        Form->Canvas()->makeCurrent();
        TBrushPose p;
        p.Pitch = -12;
        auto pose = [&](float x, float pressure) {
            p.Pos = {x, 0.05f - 0.45f * pressure, z};
            p.Pressure = pressure;
            S().SetBrushPose(p, true);
            S().Step();
        };
        for (int i = 0; i < 6; ++i) pose(-3, 0);
        S().StrokeDown();
        for (int i = 0; i <= 30; ++i) pose(-3.0f + 6.0f * float(i) / 30, 0.8f);
        S().StrokeUp();
        for (int i = 0; i < 6; ++i) pose(3, 0);
    }

    QImage Grab()
    {
        Form->UpdateAllCache();
        return Form->Canvas()->grabFramebuffer();
    }
    TBitmap32 Reference()
    {
        Form->Canvas()->makeCurrent();
        return S().Renderer().RenderBitmap();
    }
    glm::ivec2 PaperTopLeft() const
    {
        const glm::vec2 h = Form->Camera().PaperSize() * 0.5f;
        return glm::ivec2(glm::round(Form->Camera().SceneToScreen({-h.x, -h.y})));
    }

    std::unique_ptr<TFormMain> Form;
};

struct TMatchRow {
    const char* Name;
    bool ThreeStack;
    int Layers;
};
std::ostream& operator<<(std::ostream& os, const TMatchRow& r) { return os << r.Name; }
const TMatchRow MatchRows[] = {{"PerLayerOne", false, 1}, {"PerLayerThree", false, 3},
                               {"ThreeStackOne", true, 1}, {"ThreeStackThree", true, 3}};

class CanvasViewMatch : public CanvasView, public testing::WithParamInterface<TMatchRow> {};

// Painted, dried, viewed at pixel scale 1 unturned: the canvas is the renderer's picture, with the
// active layer at each position.
TEST_P(CanvasViewMatch, CanvasIsTheRenderersPicture)
{
    const TMatchRow& r = GetParam();
    TLayerManager& lm = S().Layers();
    Form->Canvas()->makeCurrent();
    lm.SetLayerCount(r.Layers);
    for (int i = lm.Count() - 1; i >= 0; --i) {
        lm.SetActiveLayerIndex(i);
        Paint(-2.0f + 1.6f * float(i));
    }
    S().SettleUntilDry(600);
    Form->ScreenCaching()->SetThreeStackMode(r.ThreeStack);
    Form->Camera().SetPixelScale(1.0f);
    Form->Camera().SetAngleDeg(0);
    for (int a = 0; a < lm.Count(); ++a) {
        Form->Canvas()->makeCurrent();
        lm.SetActiveLayerIndex(a);
        const QImage canvas = Grab();
        const glm::ivec2 tl = PaperTopLeft();
        const TDiff d = Compare(canvas, tl.x, tl.y, Reference());
        EXPECT_LE(d.Mean, 1.0) << "active " << a;
        EXPECT_GE(d.WithinThree, 0.999) << "active " << a;
        if (r.Layers == 3 && r.ThreeStack && a == 1) {
            test::GrabToPng(*Form, "canvas_view_match");
            // What X shows is what the grab holds.
            QTest::qWait(300);  // the frame asked for by the grab reaches the X screen, which tells no one
            const QString file = QDir::temp().filePath("quillora_canvas_root.png");
            if (QProcess::execute("import", {"-window", "root", file}) == 0) {
                QImage root(file);
                const QPoint at = Form->Canvas()->mapToGlobal(QPoint(0, 0));
                const TDiff x = Compare(root, at.x() + tl.x, at.y() + tl.y, Reference());
                EXPECT_LE(x.Mean, 1.0) << "import -window root";
            }
        }
    }
}
INSTANTIATE_TEST_SUITE_P(Rows, CanvasViewMatch, testing::ValuesIn(MatchRows),
                         [](const auto& info) { return std::string(info.param.Name); });

// At pixel scale 0.5, 2 and 4, turned by 37 degrees, the paper's corners lie where the camera
// projects them: just inside each corner the paper shows, just outside the workspace; the blank
// paper shows its relief as the renderer does.
TEST_F(CanvasView, AnyZoomAndTurnPlacesThePaper)
{
    Form->Camera().SetPixelScale(1.0f);
    const QImage flat = Grab();
    const glm::ivec2 tl = PaperTopLeft();
    const TBitmap32 ref = Reference();
    std::vector<double> a, b;
    for (int y = 0; y < ref.Height(); ++y)
        for (int x = 0; x < ref.Width(); ++x) {
            a.push_back(qGray(flat.pixel(tl.x + x, tl.y + y)));
            const TColor32 e = ref.Pixel(x, y);
            b.push_back(qGray(int((e >> 16) & 0xFF), int((e >> 8) & 0xFF), int(e & 0xFF)));
        }
    EXPECT_NEAR(StdDev(a), StdDev(b), 0.25 * StdDev(b)) << "relief";
    const QRgb workspace = flat.pixel(2, 2);
    for (float scale : {0.5f, 2.0f, 4.0f}) {
        Form->Camera().Reset();
        Form->Camera().SetPixelScale(scale);
        Form->Camera().SetAngleDeg(37);
        const QImage img = Grab();
        if (scale == 2.0f) test::GrabToPng(*Form, "canvas_view_turned");
        const glm::vec2 h = Form->Camera().PaperSize() * 0.5f;
        const glm::vec2 centre = Form->Camera().SceneToScreen({0, 0});
        int checked = 0;
        for (glm::vec2 corner : {glm::vec2(-h.x, -h.y), glm::vec2(h.x, -h.y), glm::vec2(-h.x, h.y), glm::vec2(h.x, h.y)}) {
            const glm::vec2 p = Form->Camera().SceneToScreen(corner);
            const glm::vec2 in = p + glm::normalize(centre - p) * 3.0f, out = p - glm::normalize(centre - p) * 3.0f;
            if (!img.rect().contains(int(out.x), int(out.y)) || !img.rect().contains(int(in.x), int(in.y))) continue;
            ++checked;
            EXPECT_NE(img.pixel(int(in.x), int(in.y)), workspace) << "scale " << scale << " inside " << in.x << "," << in.y;
            EXPECT_EQ(img.pixel(int(out.x), int(out.y)), workspace) << "scale " << scale << " outside " << out.x << "," << out.y;
        }
        if (scale < 1.0f) {
            EXPECT_EQ(checked, 4);
        }
    }
}

// After a resize the next frame shows the whole paper as the renderer does.
TEST_F(CanvasView, AfterAResizeTheNextFrameIsComplete)
{
    Paint(0.0f);
    Form->resize(700, 620);
    ASSERT_TRUE(WaitUntil([&] { return Form->size() == QSize(700, 620); }, 5000));
    Form->Camera().Reset();
    Form->Camera().SetPixelScale(1.0f);
    const QImage canvas = Form->Canvas()->grabFramebuffer();
    const glm::ivec2 tl = PaperTopLeft();
    const TDiff d = Compare(canvas, tl.x, tl.y, Reference());
    EXPECT_LE(d.Mean, 1.0);
}

// While the engine holds the canvas frozen (nested, as a layer rebuild inside an export asks) the
// canvas keeps its last picture though the painting changes; the outermost melt shows the painting.
TEST_F(CanvasView, AFrozenCanvasKeepsItsLastPicture)
{
    Form->Camera().SetPixelScale(1.0f);
    const QImage before = Grab();
    TEngineSettings& engine = S().Engine();
    engine.ScreenCacheBeforeRenderToBitmap(true);
    engine.ScreenCacheBeforeRenderToBitmap(true);
    EXPECT_TRUE(Form->Canvas()->Frozen());
    Paint(0.0f);
    EXPECT_TRUE(Grab() == before) << "frozen: the last picture stays";
    engine.ScreenCacheAfterRenderToBitmap(true);
    EXPECT_TRUE(Grab() == before) << "still frozen after the inner melt";
    engine.ScreenCacheAfterRenderToBitmap(true);
    EXPECT_FALSE(Form->Canvas()->Frozen());
    const QImage after = Grab();
    EXPECT_FALSE(after == before) << "melted: the stroke shows";
    const glm::ivec2 tl = PaperTopLeft();
    EXPECT_LE(Compare(after, tl.x, tl.y, Reference()).Mean, 1.0);
}

// ---- the canvas after commands

QPointingDevice* TestEraserPen()
{
    static QPointingDevice* pen = new QPointingDevice(
        "test eraser", 4343, QInputDevice::DeviceType::Stylus, QPointingDevice::PointerType::Eraser,
        QInputDevice::Capability::Position | QInputDevice::Capability::Pressure, 1, 3, QString(),
        QPointingDeviceUniqueId::fromNumericId(78));
    return pen;
}

// Each command of the Paper and Layers menus, an import and a stroke of the pen's eraser end,
// one after another on a painting: the canvas's next frame is the renderer's picture of what the
// command made, without any other change of the view to refresh it.
class CanvasAfterCommands : public CanvasView {
protected:
    void Run(const char* action)
    {
        QAction* a = Form->Commands().Action(QString::fromLatin1(action));
        ASSERT_NE(a, nullptr) << action;
        ASSERT_TRUE(a->isEnabled()) << action;
        a->trigger();
    }
    void Tablet(QEvent::Type type, glm::vec2 scene, double pressure, Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        const QPointF pos = Form->GetCursorPosFromScenePos(scene);
        QTabletEvent e(type, TestEraserPen(), pos, Form->Canvas()->mapToGlobal(pos), pressure, 0, 0, 0, 0, 0,
                       Qt::NoModifier, button, buttons);
        QApplication::sendEvent(Form->Canvas(), &e);
    }
    void Frames(int n)
    {
        QCoreApplication::processEvents();
        for (int i = 0; i < n; ++i) {
            ClockNs += qint64(TPaintingSession::FrameSec * 1e9);
            Form->AdvanceSimAndVisual();
        }
    }
    // The pen turned round: a stroke of its eraser end across the middle of the paper.
    void EraserStroke(float z)
    {
        Tablet(QEvent::TabletEnterProximity, {-3, z}, 0, Qt::NoButton, Qt::NoButton);
        Tablet(QEvent::TabletPress, {-3, z}, 0.9, Qt::LeftButton, Qt::LeftButton);
        Frames(3);
        for (int i = 1; i <= 30; ++i) {
            Tablet(QEvent::TabletMove, {-3.0f + 6.0f * float(i) / 30, z}, 0.9, Qt::NoButton, Qt::LeftButton);
            Frames(2);
        }
        Tablet(QEvent::TabletRelease, {3, z}, 0, Qt::LeftButton, Qt::NoButton);
        Frames(3);
        Tablet(QEvent::TabletLeaveProximity, {3, z}, 0, Qt::NoButton, Qt::NoButton);
    }
    // What the canvas's next frame shows against the renderer: the frame is asked for as the
    // program asks for one after a command, no cache refreshed by the test.
    TDiff Shown(const std::string& name)
    {
        const QImage canvas = Form->Canvas()->grabFramebuffer();
        const glm::ivec2 tl = PaperTopLeft();
        if (Grabs) canvas.save(QDir::temp().filePath(QString::fromStdString("quillora_after_" + name + ".png")));
        return Compare(canvas, tl.x, tl.y, Reference());
    }
    qint64 ClockNs = 0;
    bool Grabs = std::getenv("QUILLORA_TEST_GRABS") != nullptr;
};

TEST_F(CanvasAfterCommands, EachCommandShowsWhatItMadeAtTheNextFrame)
{
    Form->Pointer().SetPointerClock([this] { return ClockNs; });
    TModalAnswerer::SetHandler([](const TModalQuestion& q) { return q.Default.isEmpty() ? QStringLiteral("OK") : q.Default; });
    Form->Camera().SetPixelScale(1.0f);
    Form->Camera().SetAngleDeg(0);
    Paint(-1.0f);
    Paint(1.2f);
    (void)Grab();  // the view caches start from the painting
    struct TStep {
        const char* Name;
        std::function<void()> Do;
    };
    const std::string pic = QDir::temp().filePath("quillora_canvas_import.png").toStdString();
    ASSERT_EQ(QProcess::execute("convert", {"-size", "96x64", "xc:#2040C0", QString::fromStdString(pic)}), 0);
    const std::vector<TStep> steps = {
        {"settle paint", [&] { Run("Action_SettlePaint"); }},
        {"fresh stroke", [&] { Paint(0.2f); }},
        {"lift paint", [&] { Run("Action_LiftPaint"); }},
        {"dry all", [&] { Run("Action_DryCompletely"); }},
        {"flip", [&] { Run("ActionFlipH"); }},
        {"clear settled paint only", [&] { Run("Action_ClearActiveLayerSettledPaintOnly"); }},
        {"undo", [&] { Run("Action_Undo"); }},
        {"add layer", [&] { Run("Action_LayerAdd"); }},
        {"paint on the new layer", [&] { Paint(-2.0f); S().SettleUntilDry(600); }},
        {"cycle layers", [&] { Run("ActionLayerCycle"); }},
        {"swap layers", [&] { Run("Action_Layer_Swap"); }},
        {"duplicate layer", [&] { Run("Action_Layer_Duplicate"); }},
        {"merge layers", [&] { Run("Action_Layer_Merge"); }},
        {"delete layer", [&] { Run("Action_LayerDelete"); }},
        {"import as settled paint",
         [&] {
             TModalAnswerer::SetHandler([&](const TModalQuestion& q) {
                 return q.Caption.startsWith("Image Import") ? QStringLiteral("Settled Paint") : QString::fromStdString(pic);
             });
             Run("Action_ImportAsReference");
             TModalAnswerer::SetHandler([](const TModalQuestion& q) { return q.Default.isEmpty() ? QStringLiteral("OK") : q.Default; });
         }},
        {"eraser stroke", [&] { EraserStroke(0.0f); }},
        {"clear active layer", [&] { Run("Action_Clear_Active_Layer"); }},
        {"redo", [&] { Run("Action_Undo"); Run("Action_Redo"); }},
        {"clear all layers", [&] { Run("Action_Clear_Artwork"); }},
    };
    for (const TStep& step : steps) {
        const TBitmap32 before = Reference();
        Form->Canvas()->makeCurrent();
        step.Do();
        const bool changed = !(Reference() == before);
        const TDiff d = Shown(step.Name);
        EXPECT_LE(d.Mean, 1.0) << step.Name << (changed ? "" : " (the painting did not change)");
        EXPECT_GE(d.WithinThree, 0.999) << step.Name;
    }
}

// ---- the canvas composes only what changed

struct TCompositeRow {
    const char* Name;
    float PixelScale;
    float AngleDeg;
    int Layers;  // the active one in the middle
};
std::ostream& operator<<(std::ostream& os, const TCompositeRow& r) { return os << r.Name; }
const TCompositeRow CompositeRows[] = {{"pixel scale 1", 1.0f, 0.0f, 1},
                                       {"zoomed and turned", 1.7f, 25.0f, 1},
                                       {"between two layers", 1.0f, 0.0f, 3}};

// A pen stroke painted frame by frame on dry paper, each frame shown: the canvas composes again
// only the part the stroke and its water changed, at the refreshes' pace while the stroke paints
// (a frame between two refreshes shows the picture as it was), and what it shows is, pixel for
// pixel, the picture composed whole from the same painting, at each refresh of the stroke and
// while its water spreads.
class CanvasComposite : public CanvasAfterCommands, public testing::WithParamInterface<TCompositeRow> {
protected:
    void Pen(QEvent::Type type, glm::vec2 scene, double pressure, Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        static QPointingDevice* pen = new QPointingDevice(
            "test pen", 4244, QInputDevice::DeviceType::Stylus, QPointingDevice::PointerType::Pen,
            QInputDevice::Capability::Position | QInputDevice::Capability::Pressure, 1, 3, QString(),
            QPointingDeviceUniqueId::fromNumericId(79));
        const QPointF pos = Form->GetCursorPosFromScenePos(scene);
        QTabletEvent e(type, pen, pos, Form->Canvas()->mapToGlobal(pos), pressure, 0, 0, 0, 0, 0, Qt::NoModifier, button,
                       buttons);
        QApplication::sendEvent(Form->Canvas(), &e);
    }
    // n frames, each drawn on the canvas as the window draws it after a step; the view caches
    // refresh in every third, as their pace has them do while a stroke paints.
    void FramesShown(int n)
    {
        for (int i = 0; i < n; ++i) {
            const std::uint64_t stacks = Form->ScreenCaching()->CompositeStacksContent();
            const int painted = Form->PaintedFrames();
            const int activePasses = Form->ScreenCaching()->ActivePasses();
            Frames(1);
            if (++FrameCount % 3 == 0) Form->ScreenCaching()->SetRenderFlag(true);
            Form->Canvas()->repaint();
            if (OnFrameShown) OnFrameShown(Form->ScreenCaching()->ActivePasses() != activePasses);
            const bool refreshed = Form->ScreenCaching()->CompositeStacksContent() != stacks;
            const std::int64_t view = std::int64_t(Form->Canvas()->width()) * Form->Canvas()->height();
            // A busy machine may leave a frame unpainted: what the last paint composed counts once.
            const std::int64_t composed = Form->PaintedFrames() != painted ? Form->ViewScene()->ComposedPixels() : 0;
            if (composed > 0) LeastComposedShare = std::min(LeastComposedShare, double(composed) / double(view));
            if (Form->Stroking() && !refreshed && composed > 0) ++ComposedBetweenRefreshes;
            // Against the view pixels of the box that holds all the water and paint still moving,
            // over the frames since one last composed (a frame composes what they all changed).
            // A frame that composes the whole paper (where the moving paper was not known yet)
            // is not held to it.
            const std::optional<TScissorBox> box =
                PaperRectToViewBox(Form->Camera(), S().Sim().Stepper().Active.Box(), 1);
            const TDim2D size = S().Sim().GridDim(TSimGrid::sgPaint);
            const std::optional<TScissorBox> paper =
                PaperRectToViewBox(Form->Camera(), TMyRect::Create(0, 0, size.Width, size.Height), 1);
            const bool wholePaper = paper && double(composed) >= 0.9 * double(paper->Width) * double(paper->Height);
            if (box) MovingSinceComposed = MovingSinceComposed ? Union(*MovingSinceComposed, *box) : *box;
            if (MovingSinceComposed && composed > 0 && composed < view && !wholePaper)
                MostComposedOfBox = std::max(MostComposedOfBox, double(composed) / (double(MovingSinceComposed->Width) *
                                                                                    double(MovingSinceComposed->Height)));
            if (composed > 0) MovingSinceComposed.reset();
        }
    }
    static TScissorBox Union(const TScissorBox& a, const TScissorBox& b)
    {
        const int x = std::min(a.X, b.X), y = std::min(a.Y, b.Y);
        return {x, y, std::max(a.X + a.Width, b.X + b.Width) - x, std::max(a.Y + a.Height, b.Y + b.Height) - y};
    }
    // The canvas as the frames left it against the canvas composed whole from the same view
    // caches; refreshed first while a stroke paints (it shows the water as the last refresh
    // found it).
    void ExpectComposedWhole(const std::string& when)
    {
        if (Form->Stroking()) Form->ScreenCaching()->SetRenderFlag(true);
        const QImage kept = Form->Canvas()->grabFramebuffer();
        Form->ViewScene()->ForgetCanvasPicture();
        ExpectTheSame(kept, Form->Canvas()->grabFramebuffer(), "composite", when);
    }
    void ExpectTheSame(const QImage& kept, const QImage& whole, const std::string& kind, const std::string& when)
    {
        ASSERT_EQ(kept.size(), whole.size());
        int differ = 0;
        for (int y = 0; y < kept.height(); ++y)
            for (int x = 0; x < kept.width(); ++x) differ += kept.pixel(x, y) != whole.pixel(x, y) ? 1 : 0;
        EXPECT_EQ(differ, 0) << when;
        if (Grabs) {
            const std::string name = std::string(GetParam().Name) + ", " + when;
            kept.save(QDir::temp().filePath(QString::fromStdString("quillora_" + kind + "_kept_" + name + ".png")));
            whole.save(QDir::temp().filePath(QString::fromStdString("quillora_" + kind + "_whole_" + name + ".png")));
        }
    }
    // The canvas as the frames left it against the canvas refreshed and composed whole.
    void ExpectRefreshedWhole(const std::string& when)
    {
        const QImage kept = Form->Canvas()->grabFramebuffer();
        Form->Canvas()->makeCurrent();
        Form->ScreenCaching()->RenderNow(true);
        Form->ViewScene()->ForgetCanvasPicture();
        ExpectTheSame(kept, Form->Canvas()->grabFramebuffer(), "refresh", when);
    }
    // A pen stroke up the paper at x, frame by frame, in that many moves; afterMove(i) after the
    // frames of move i.
    void StrokeUp(float x, int moves = 8, const std::function<void(int)>& afterMove = {})
    {
        Pen(QEvent::TabletEnterProximity, {x, -1.5f}, 0, Qt::NoButton, Qt::NoButton);
        Pen(QEvent::TabletPress, {x, -1.5f}, 0.9, Qt::LeftButton, Qt::LeftButton);
        FramesShown(2);
        for (int i = 1; i <= moves; ++i) {
            Pen(QEvent::TabletMove, {x, -1.5f + 3.0f * float(i) / float(moves)}, 0.9, Qt::NoButton, Qt::LeftButton);
            FramesShown(2);
            if (afterMove) afterMove(i);
        }
        Pen(QEvent::TabletRelease, {x, 1.5f}, 0, Qt::LeftButton, Qt::NoButton);
        Pen(QEvent::TabletLeaveProximity, {x, 1.5f}, 0, Qt::NoButton, Qt::NoButton);
    }
    // The row's view: the pointer's clock, modal questions answered, its layers (the active one
    // in the middle), its zoom and turn.
    void ViewOfRow(const TCompositeRow& row)
    {
        Form->Pointer().SetPointerClock([this] { return ClockNs; });
        TModalAnswerer::SetHandler([](const TModalQuestion& q) { return q.Default.isEmpty() ? QStringLiteral("OK") : q.Default; });
        for (int i = 1; i < row.Layers; ++i) Run("Action_LayerAdd");
        if (row.Layers > 1) Run("ActionLayerCycle");
        Form->Camera().SetPixelScale(row.PixelScale);
        Form->Camera().SetAngleDeg(row.AngleDeg);
    }
    // After each frame shown, whether the active layer was refreshed in it.
    std::function<void(bool refreshedActive)> OnFrameShown;
    double LeastComposedShare = 1.0;  // of the frames that composed
    double MostComposedOfBox = 0.0;  // of the frames that composed part of the view
    std::optional<TScissorBox> MovingSinceComposed;
    int ComposedBetweenRefreshes = 0;  // frames of a stroke between two refreshes that composed
    int FrameCount = 0;
};

TEST_P(CanvasComposite, ShowsThePictureComposedWhole)
{
    const TCompositeRow& row = GetParam();
    Form->Pointer().SetPointerClock([this] { return ClockNs; });
    TModalAnswerer::SetHandler([](const TModalQuestion& q) { return q.Default.isEmpty() ? QStringLiteral("OK") : q.Default; });
    for (int i = 1; i < row.Layers; ++i) Run("Action_LayerAdd");
    if (row.Layers > 1) Run("ActionLayerCycle");
    Paint(-2.0f);  // paint on the layer below or the active one, dried
    S().SettleUntilDry(600);
    Form->Camera().SetPixelScale(row.PixelScale);
    Form->Camera().SetAngleDeg(row.AngleDeg);
    FramesShown(3);  // the new view composed whole once
    Pen(QEvent::TabletEnterProximity, {-3, 0.5f}, 0, Qt::NoButton, Qt::NoButton);
    Pen(QEvent::TabletPress, {-3, 0.5f}, 0.9, Qt::LeftButton, Qt::LeftButton);
    FramesShown(3);
    for (int i = 1; i <= 30; ++i) {
        Pen(QEvent::TabletMove, {-3.0f + 6.0f * float(i) / 30, 0.5f + 0.8f * std::sin(float(i) * 0.3f)}, 0.9, Qt::NoButton,
            Qt::LeftButton);
        FramesShown(2);
        if (i % 10 == 0) ExpectComposedWhole("stroke " + std::to_string(i));
    }
    Pen(QEvent::TabletRelease, {3, 0.5f}, 0, Qt::LeftButton, Qt::NoButton);
    Pen(QEvent::TabletLeaveProximity, {3, 0.5f}, 0, Qt::NoButton, Qt::NoButton);
    FramesShown(20);  // the water spreads
    ExpectComposedWhole("after the stroke");
    EXPECT_LT(LeastComposedShare, 0.5) << "every frame of the stroke that composed composed half the view or more";
    EXPECT_EQ(ComposedBetweenRefreshes, 0) << "frames of the stroke between two refreshes composed";
}

// Two strokes far apart, the second painted while the first one's water still spreads: the
// canvas refreshes and composes again the parts of the paper they change, not the box that spans
// both, without waiting for a read-back in any frame of the stroke, and shows, pixel for pixel,
// the picture refreshed and composed whole.
TEST_P(CanvasComposite, StrokesApartRedrawTheirPartsAlone)
{
    const TCompositeRow& row = GetParam();
    ViewOfRow(row);
    FramesShown(3);
    StrokeUp(-3.5f);
    FramesShown(4);
    ExpectComposedWhole("after the first stroke");
    MostComposedOfBox = 0.0;
    // The paint map changes at every step of it: no frame waits to read it back.
    const std::uint64_t waits = ReadBackWaits();
    StrokeUp(3.5f);
    EXPECT_EQ(ReadBackWaits(), waits) << "a frame of the second stroke waited for a read-back";
    FramesShown(10);  // both strokes' water spreads
    ExpectComposedWhole("after the second stroke");
    ExpectRefreshedWhole("after the second stroke");
    EXPECT_GT(MostComposedOfBox, 0.0) << "no frame composed part of the view";
    // A turned view shows each part of the paper by the larger box around it: only an unturned
    // one is held to the share.
    if (row.AngleDeg == 0.0f) {
        EXPECT_LT(MostComposedOfBox, 0.6) << "a frame composed most of the box that spans both strokes";
    }
}

// A stroke on a sheet wet all over: the water moves everywhere, but the picture only where the
// pigment lies, so the refreshes redraw the stroke's part of the paper, not the wet sheet, and
// show, pixel for pixel, the picture refreshed whole.
TEST_P(CanvasComposite, OnAWetSheetRefreshesWhereThePigmentLies)
{
    const TCompositeRow& row = GetParam();
    ViewOfRow(row);
    // Long feathers: the streaks read paint farther from where it lies than the refresh's margin.
    for (TSettingId id : {TSettingId::sFrameSlider_Streak_Perturb_Factor, TSettingId::sFrameSlider_Streak_Perturb_Factor2})
        S().Settings().SetValue(id, 1.0);
    for (TSettingId id : {TSettingId::sFrameSlider_Render_Enhance_Master, TSettingId::sFrameSlider_Render_Enhance_Master2})
        S().Settings().SetValue(id, 1.0);
    ASSERT_TRUE(S().Moisten(2));
    Paint(-2.0f);  // pigment afloat on the wet sheet
    FramesShown(6);
    // The refreshes of the active layer limited to a region while the stroke paints, and those
    // of them that drew less than half the view's box of the paper.
    TScreenCache& cache = *Form->ScreenCaching();
    const TDim2D size = S().Sim().GridDim(TSimGrid::sgPaint);
    const std::optional<TScissorBox> paper = PaperRectToViewBox(Form->Camera(), TMyRect::Create(0, 0, size.Width, size.Height), 1);
    ASSERT_TRUE(paper);
    const double paperPixels = double(paper->Width) * double(paper->Height);
    int strokeRefreshes = 0, smallRefreshes = 0;
    OnFrameShown = [&](bool refreshedActive) {
        if (!refreshedActive || !Form->Stroking() || !cache.LastActivePassLimited()) return;
        ++strokeRefreshes;
        smallRefreshes += double(cache.LastActivePassPixels()) < 0.5 * paperPixels ? 1 : 0;
    };
    // A stroke up the paper, the picture refreshed now and then against one refreshed whole.
    StrokeUp(-3.5f, 9, [&](int move) {
        if (move % 3 != 0) return;
        cache.SetRenderFlag(true);
        ExpectRefreshedWhole("a stroke on a wet sheet, move " + std::to_string(move));
    });
    FramesShown(6);
    OnFrameShown = nullptr;
    ExpectRefreshedWhole("after a stroke on a wet sheet");
    // The first two refreshes of the stroke follow its start, which the region learns anew (the
    // probe after the pen-down answers a step later). A turned view shows each part of the paper
    // by the larger box around it: only an unturned one is held to the share.
    if (row.AngleDeg == 0.0f) {
        EXPECT_GE(smallRefreshes, strokeRefreshes - 2) << "refreshes of the stroke drew most of the wet sheet";
        EXPECT_GE(smallRefreshes, 3);
    }
}

// Between two layers, the pass of the layer below the active one also shows the active layer's
// settled paint: a stroke leaves that paint as it is, so its refreshes draw the active layer
// alone, and the canvas still shows, pixel for pixel, the picture refreshed whole.
TEST_P(CanvasComposite, AStrokeLeavesThePassBelowTheActiveLayer)
{
    const TCompositeRow& row = GetParam();
    if (row.Layers < 2) GTEST_SKIP() << "no layer below the active one";
    ViewOfRow(row);
    TScreenCache& cache = *Form->ScreenCaching();
    ASSERT_TRUE(Form->ViewScene()->ActiveShownBelow(cache));
    FramesShown(3);
    int strokeRefreshes = 0, passesBelow = 0, before = cache.OtherLayerPasses();
    OnFrameShown = [&](bool refreshedActive) {
        if (refreshedActive && Form->Stroking()) {
            ++strokeRefreshes;
            passesBelow += cache.OtherLayerPasses() - before;
        }
        before = cache.OtherLayerPasses();
    };
    StrokeUp(-1.0f);
    OnFrameShown = nullptr;
    ExpectRefreshedWhole("after the stroke");
    EXPECT_GE(strokeRefreshes, 3);
    EXPECT_EQ(passesBelow, 0) << "refreshes of the stroke drew the layers below again";
}

INSTANTIATE_TEST_SUITE_P(Rows, CanvasComposite, testing::ValuesIn(CompositeRows));

// ---- the render tool's picture of a played recording

// The crossing strokes as a stroke file.
std::string WriteCanvasRecording(const std::string& dir)
{
    TStrokeFrameList frames;
    AddCrossingStrokes(frames);
    const std::string file = (std::filesystem::path(dir) / "canvas.qst").string();
    std::ofstream(file, std::ios::binary) << StrokeFileText(frames, 0, frames.Count() - 1, "2026-01-01 00:00:00");
    return file;
}

// The render tool run on the recording, writing its picture on the window's paper, dried.
// Started before the window plays the same recording, so both run at once.
std::unique_ptr<QProcess> StartRenderTool(const std::string& recording, const std::string& png)
{
    auto tool = std::make_unique<QProcess>();
    tool->start(QUILLORA_RENDER_TOOL, {QString::fromStdString(recording), "-o", QString::fromStdString(png), "--size", "512x384",
                                       "--dry-mask-ratio", "1", "--until-dry", "-q"});
    return tool;
}

// Its picture once it has finished; empty when the tool could not run.
TBitmap32 RenderToolPicture(QProcess& tool, const std::string& png)
{
    TBitmap32 picture;
    if (!tool.waitForFinished(600000) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0) return picture;
    bool alpha = false;
    LoadPNGFileIntoBitmap32(picture, png, alpha, 4096);
    return picture;
}

// The recording plays into a one-layer painting, as in the render tool; then, row by row, two
// blank layers are added and the painted one moved to the row's place.
struct TRecordingRow {
    const char* Name;
    int Layers;
    int PaintedAt;
};
const TRecordingRow RecordingRows[] = {
    {"one layer", 1, 0}, {"three layers, painted first", 3, 0}, {"three layers, painted middle", 3, 1}, {"three layers, painted last", 3, 2}};

// A recording played through the window's recorder on a 512 x 384 paper and dried, viewed at pixel
// scale 1 unturned with the heads-up hidden, in both layouts and with the active layer at each
// place: the paper on the canvas is the window renderer's picture of the painting and the render
// tool's picture of the recording, also once the painted layer has been stored away by
// activating another and loaded back, and once it has moved among blank layers.
class CanvasRecording : public CanvasView {};

TEST_F(CanvasRecording, ShowsTheRenderToolsPictureWhereverItsLayerLies)
{
    const TTempDir dir;
    const std::string recording = WriteCanvasRecording(dir.Path());
    const std::string png = (std::filesystem::path(dir.Path()) / "tool.png").string();
    const std::unique_ptr<QProcess> process = StartRenderTool(recording, png);

    Form->HUD().Visible = false;
    TLayerManager& lm = S().Layers();
    TFormRecorder& recorder = EnsureRecorderForm(*Form, nullptr, true);
    ASSERT_TRUE(recorder.LoadStrokeFile(recording));
    recorder.PerformWholeStrokeFile(false, false);
    recorder.hide();
    Form->Canvas()->makeCurrent();
    S().SettleUntilDry(3000);
    EXPECT_LE(S().TotalWater(), TPaintingSession::DryWaterLimit) << "dried";

    const TBitmap32 tool = RenderToolPicture(*process, png);
    ASSERT_EQ(tool.Width(), 512) << "the render tool wrote no picture";
    ASSERT_EQ(tool.Height(), 384);

    Form->Camera().Reset();
    Form->Camera().SetPixelScale(1.0f);
    Form->Camera().SetAngleDeg(0);
    int paintedAt = 0;
    for (const TRecordingRow& r : RecordingRows) {
        Form->Canvas()->makeCurrent();
        lm.SetLayerCount(r.Layers);
        if (r.PaintedAt != paintedAt) {
            ASSERT_TRUE(S().MoveLayer(paintedAt, r.PaintedAt)) << r.Name;
            paintedAt = r.PaintedAt;
        }
        for (bool threeStack : {false, true}) {
            Form->ScreenCaching()->SetThreeStackMode(threeStack);
            for (int a = 0; a < lm.Count(); ++a) {
                Form->Canvas()->makeCurrent();
                lm.SetActiveLayerIndex(a);
                const QImage canvas = Grab();
                const glm::ivec2 tl = PaperTopLeft();
                const std::string where =
                    std::string(r.Name) + ", " + (threeStack ? "three stacks" : "per layer") + ", active " + std::to_string(a);
                const TDiff own = Compare(canvas, tl.x, tl.y, Reference());
                EXPECT_LE(own.Mean, 1.0) << where << " against the renderer";
                EXPECT_GE(own.WithinThree, 0.999) << where << " against the renderer";
                const TDiff d = Compare(canvas, tl.x, tl.y, tool);
                EXPECT_LE(d.Mean, 1.0) << where << " against the render tool";
                EXPECT_GE(d.WithinThree, 0.999) << where << " against the render tool";
                if (r.Layers == 1 && threeStack) {
                    test::GrabToPng(*Form, "canvas_view_recording");
                    // What X shows is what the grab holds, once the window has drawn its next frame.
                    Form->Canvas()->update();
                    QTest::qWait(300);  // as above: the X screen tells no one when it shows the frame
                    const QString file = QDir::temp().filePath("quillora_canvas_recording_root.png");
                    if (QProcess::execute("import", {"-window", "root", file}) == 0) {
                        const QImage root(file);
                        const QPoint at = Form->Canvas()->mapToGlobal(QPoint(0, 0));
                        const TDiff x = Compare(root, at.x() + tl.x, at.y() + tl.y, tool);
                        EXPECT_LE(x.Mean, 1.0) << "import -window root";
                        EXPECT_GE(x.WithinThree, 0.999) << "import -window root";
                    }
                }
            }
        }
    }
}

} // namespace
} // namespace quillora
