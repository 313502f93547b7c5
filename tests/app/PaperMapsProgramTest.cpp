// The paper's operations reaching the simulation's own maps and views in the assembled program:
// a clear empties the staging maps and makes the next steps run in full, a flip makes the moved
// layer's distance field anew, and the navigator follows a paper of a new size.

#include "ProgramFixture.h"

#include "engine/artwork/LayerManager.h"
#include "engine/display/PaintDisplay.h"
#include "engine/display/SDFGenerator.h"
#include "engine/sim/ModPaintSim.h"
#include "engine/sim/SimStepper.h"
#include "gl/GLTextureTransfer.h"
#include "mainwindow/FormThumbnail.h"
#include "mainwindow/PointerInputController.h"
#include "mainwindow/ToolWindowsController.h"
#include "panels/paper/DialogSetPaperSize.h"

#include <QComboBox>
#include <QApplication>
#include <QMouseEvent>
#include <QLineEdit>

#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

namespace quillora::test {
namespace {

class PaperMaps : public TProgramFixture {
protected:
    TPaintingSession& S() { return *Window().Session(); }
    // The texture's texels as floats (four a texel), read with the canvas's context current.
    std::vector<float> Texels(TGLTexture& t)
    {
        Window().Canvas()->makeCurrent();
        std::vector<float> data(std::size_t(t.Width()) * std::size_t(t.Height()) * 4);
        ReadTexture(t, GL_FLOAT, std::as_writable_bytes(std::span(data)));
        return data;
    }
    // How many texels differ from value by more than 1/255 in some channel.
    static int TexelsOff(const std::vector<float>& texels, glm::vec4 value)
    {
        int off = 0;
        for (std::size_t i = 0; i + 3 < texels.size(); i += 4)
            for (int c = 0; c < 4; ++c)
                if (std::abs(texels[i + std::size_t(c)] - value[c]) > 1.0f / 255.0f) {
                    ++off;
                    break;
                }
        return off;
    }
    static float MaxDifference(const std::vector<float>& a, const std::vector<float>& b)
    {
        if (a.size() != b.size()) return 1e9f;
        float m = 0.0f;
        for (std::size_t i = 0; i < a.size(); ++i) m = std::max(m, std::abs(a[i] - b[i]));
        return m;
    }
};

// Clearing the active layer (its key, C) empties the advection's intermediate and the stroke's
// supplement map to the paint maps' empty value, so that none of the cleared paint flows back
// through them, and the steps after it run in full.
TEST_F(PaperMaps, ClearingEmptiesTheStagingMapsAndTheNextStepsRunInFull)
{
    StartProgram();
    MouseStroke();
    TModPaintSim& sim = S().Sim();
    const glm::vec4 empty = sim.GetPaintMapClearColor();
    ASSERT_TRUE(WaitUntil([&] {
        RunFrames(1);
        return !sim.Stepper().SkipEarlyExit;
    }, 30000)) << "the steps after the start never ended their full run";
    struct TMap {
        const char* Name;
        TGLTexture& Texture;
    };
    const TMap maps[] = {{"PaintMapBar", sim.PaintMapBar()}, {"SupPaintMap", sim.SupPaintMap()}};
    bool someHeldPaint = false;
    for (const TMap& m : maps) someHeldPaint = someHeldPaint || TexelsOff(Texels(m.Texture), empty) > 0;
    ASSERT_TRUE(someHeldPaint) << "the stroke left nothing in the staging maps";

    PressKey(Qt::Key_C);
    EXPECT_TRUE(sim.Stepper().SkipEarlyExit) << "the step after a clear may exit early";
    for (const TMap& m : maps) EXPECT_EQ(TexelsOff(Texels(m.Texture), empty), 0) << m.Name << " keeps the cleared paint";
}

// A flip (its key, H) mirrors the active layer's paint: its distance field is the flipped
// paint's at once, not the field of the paint before the flip.
TEST_F(PaperMaps, FlippingMakesTheLayersDistanceFieldAnew)
{
    StartProgram();
    MouseStroke({-3.0f, -0.8f}, {-1.0f, 0.2f});  // left of the middle: the flip moves it
    TSDFGenerator& sdf = S().Display().SDFGenerator();
    const int active = S().Layers().ActiveLayerIndex();
    TGLTexture* field = sdf.LayerSDFMap(active);
    ASSERT_NE(field, nullptr);
    Window().PushPauseGPU();  // no step remakes the field meanwhile
    const std::vector<float> before = Texels(*field);

    PressKey(Qt::Key_H);
    const std::vector<float> flipped = Texels(*field);
    sdf.GenerateLayerSDF(active);  // the field of the paint as it is now
    const std::vector<float> expected = Texels(*field);
    Window().PopPauseGPU();
    ASSERT_GT(MaxDifference(expected, before), 0.05f) << "the stroke's field does not change with the flip";
    EXPECT_LT(MaxDifference(flipped, expected), 1.0f / 255.0f) << "the field is not the flipped paint's";
}


// The navigator ("Whole View") shows a new paper of another shape whole and undistorted: its
// picture is made anew at the paper's proportions, without a stroke to ask for it.
TEST_F(PaperMaps, TheNavigatorFollowsANewPaperSize)
{
    StartProgram();
    ASSERT_TRUE(ChooseMenuItem("View", "Action_Show_WholeView"));
    TNavigator* navigator = Window().Tools().Navigator();
    ASSERT_TRUE(navigator && navigator->Window());
    TFormThumbnail& whole = *navigator->Window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&whole));
    auto aspect = [](TDim2D d) { return double(d.Width) / double(d.Height); };
    auto pictureAspect = [&] {
        const QImage& p = whole.Picture();
        return p.isNull() ? 0.0 : double(p.width()) / double(p.height());
    };
    const TDim2D oblong = S().Sim().GridDim(TSimGrid::sgPaint);
    ASSERT_TRUE(WaitUntil([&] { return std::abs(pictureAspect() - aspect(oblong)) < 0.05; }, 20000))
        << "the navigator shows no picture of the paper";

    // New, on a square paper: the size dialog takes 8 x 8 tiles.
    const TDim2D square{512, 512};
    Reply = [&](const TModalQuestion& q) -> QString {
        if (q.Caption != QStringLiteral("Set Paper Size")) return q.Buttons.contains("Discard") ? QString("Discard") : QString();
        auto* d = dynamic_cast<TDialogSetPaperSize*>(QApplication::activeModalWidget());
        if (!d) return QStringLiteral("Cancel");
        for (const char* combo : {"ComboBox_Width", "ComboBox_Height"}) {
            QLineEdit* e = d->findChild<QComboBox*>(combo)->lineEdit();
            e->setFocus();
            e->selectAll();
            QTest::keyClicks(e, QString::number(square.Width / 64));
            QTest::keyClick(e, Qt::Key_Return);
        }
        return QStringLiteral("OK");
    };
    ASSERT_TRUE(ChooseMenuItem("File", "ActionNew"));
    ASSERT_TRUE(WaitUntil([&] { return S().Sim().GridDim(TSimGrid::sgPaint) == square; }, 30000));
    Reply = nullptr;
    EXPECT_TRUE(WaitUntil([&] { return std::abs(pictureAspect() - 1.0) < 0.05; }, 20000))
        << "the navigator still shows the oblong paper's picture (" << pictureAspect() << ")";
    const QRect sprite = whole.SpriteRect();
    EXPECT_NEAR(double(sprite.width()) / sprite.height(), 1.0, 0.05);
    GrabToPng(whole, "navigator-after-new-paper-size");
}

// While the painter pans the view (a middle-button drag over the canvas) the painting holds
// still: however many frames the drag lasts, no simulation step runs and the wet paint's water
// stays where it was; after the release it flows on.
TEST_F(PaperMaps, PanningHoldsTheWetPaintStillUntilTheRelease)
{
    StartProgram();
    MouseStroke();  // wet paint, whose water flows for a while yet
    TModPaintSim& sim = S().Sim();
    TGLSceneViewer* canvas = Window().Canvas();
    const QPoint from = Window().GetCursorPosFromScenePos({0.0f, 1.2f}).toPoint();
    QPoint at = from;
    const auto moveTo = [&](QPoint to) {
        QMouseEvent move(QEvent::MouseMove, to, canvas->mapToGlobal(to), Qt::NoButton, Qt::MiddleButton, Qt::NoModifier);
        QApplication::sendEvent(canvas, &move);
        at = to;
    };
    QTest::mousePress(canvas, Qt::MiddleButton, {}, from);
    moveTo(from + QPoint(20, 10));
    ASSERT_TRUE(Window().Pointer().UserPanning());
    ASSERT_TRUE(RunFrames(2));
    const std::vector<float> water = Texels(sim.LBMSet().Read("Dist0Map"));
    const int steps = sim.Stepper().StepCount;
    // The drag goes on, and frames with it.
    for (int k = 1; k <= 4; ++k) {
        moveTo(at + QPoint(10, 5));
        ASSERT_TRUE(RunFrames(5));
    }
    EXPECT_EQ(sim.Stepper().StepCount, steps) << "steps ran while the view panned";
    EXPECT_EQ(MaxDifference(water, Texels(sim.LBMSet().Read("Dist0Map"))), 0.0f) << "the water moved while the view panned";
    QTest::mouseRelease(canvas, Qt::MiddleButton, {}, at);
    ASSERT_FALSE(Window().Pointer().UserPanning());
    ASSERT_TRUE(RunFrames(10));
    EXPECT_GT(sim.Stepper().StepCount, steps);
    EXPECT_GT(MaxDifference(water, Texels(sim.LBMSet().Read("Dist0Map"))), 0.0f) << "the water did not flow on after the release";
}

} // namespace
} // namespace quillora::test
