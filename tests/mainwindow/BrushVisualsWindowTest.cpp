// The brush over the window's canvas: the tufts with their outline rim, the handle model posed
// from the brush with the ferrule fitted to the brush radius, the skeleton views, each shown by
// its setting and only around the brush; a switched-off brush shows nothing.
#include "gl/GLContext.h"  // epoxy before any Qt OpenGL header

#include "mainwindow/FormMain.h"

#include "UiTestSupport.h"
#include "brush/BrushHead.h"
#include "engine/SceneScaleBrush.h"
#include "engine/session/PaintingSession.h"
#include "params/SettingsModel.h"
#include "params/SettingsTable.h"
#include "view/CanvasScene.h"

#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace quillora {
namespace {

using test::WaitUntil;

class BrushVisualsWindow : public testing::Test {
protected:
    void SetUp() override
    {
        TPaintingSessionOptions options;
        options.Width = 192;
        options.Height = 128;
        // The brush's outlines are looked for where its strokes are laid out in scene units, for
        // its size on the default paper; this paper is a quarter as long.
        Form = MakeMainWindow(test::WithSceneScaleBrush(options), TWindowPanels::None());
        Form->resize(760, 560);
        Form->show();
        ASSERT_TRUE(WaitUntil([&] { return Form->Session() != nullptr; }, 20000)) << "no painting session";
        ASSERT_TRUE(WaitUntil([&] { return Form->CadencerCount() > 1; }, 20000)) << "the first frames ran";
        Form->HUD().Visible = false;
        // Large enough that the tufts cover many pixels.
        Form->View().SetPixelScale(Form->GetPixelScaling() * 3);
    }
    void TearDown() override { Form.reset(); }

    TGLSceneViewer* Canvas() { return Form->Canvas(); }
    void Setting(TSettingId id, bool on) { Form->Session()->Settings().SetChecked(id, on); }
    void Show(bool tufts, bool handle, bool skeleton)
    {
        Setting(TSettingId::sCheckBox_TuftMesh_Visible, tufts);
        Setting(TSettingId::sCheckBox_Display_Handle, handle);
        Setting(TSettingId::sCheckBox_Debug_Skeleton, skeleton);
    }
    // The brush rests over the paper point, leaning (so its spine shows from above): the
    // pointer there, frames run.
    void PlaceBrush(glm::vec2 scene)
    {
        At = Form->GetCursorPosFromScenePos(scene);
        TBrushPose pose = Form->Session()->BrushPose();
        pose.Pitch = -40;
        Form->Session()->SetBrushPose(pose, false);
        QTest::mouseMove(Canvas(), At.toPoint());
        Form->PushPauseGPU();
        for (int i = 0; i < 20; ++i) Form->AdvanceSimAndVisual();
        Form->PopPauseGPU();
    }
    QImage Grab() { return Canvas()->grabFramebuffer().convertToFormat(QImage::Format_RGB32); }
    // Pixels that differ, and the farthest of them from the brush (device pixels).
    struct TDiff {
        int Count = 0;
        double Farthest = 0;
    };
    TDiff Diff(const QImage& a, const QImage& b) const
    {
        TDiff d;
        const double dpr = Form->Canvas()->devicePixelRatioF();
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x)
                if (a.pixel(x, y) != b.pixel(x, y)) {
                    ++d.Count;
                    d.Farthest = std::max(d.Farthest, std::hypot(x - At.x() * dpr, y - At.y() * dpr));
                }
        return d;
    }
    int CountColour(const QImage& img, const glm::vec4& c) const
    {
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const QRgb p = img.pixel(x, y);
                if (std::abs(qRed(p) - int(c.r * 255)) <= 3 && std::abs(qGreen(p) - int(c.g * 255)) <= 3 &&
                    std::abs(qBlue(p) - int(c.b * 255)) <= 3)
                    ++n;
            }
        return n;
    }

    std::unique_ptr<TFormMain> Form;
    QPointF At;
};

TEST_F(BrushVisualsWindow, EachPartShowsByItsSettingAroundTheBrush)
{
    PlaceBrush({0.5f, 0.3f});
    const TBrushHead& head = Form->Session()->Head();
    ASSERT_TRUE(Form->BrushVisuals().BrushVisible());
    // Everything the brush could cover, with a margin for the outline.
    const double reach = (head.AbsoluteSize() + 0.3) * Form->Camera().PixelsPerUnit() + 10;

    Show(false, false, false);
    const QImage none = Grab();
    Show(true, false, false);
    const QImage tufts = Grab();
    const TDiff t = Diff(none, tufts);
    EXPECT_GT(t.Count, 30) << "the tufts show";
    EXPECT_LT(t.Farthest, reach) << "and nowhere but at the brush";
    Form->BrushVisuals().OutlineWidth = 0;
    const QImage bareTufts = Grab();
    const TDiff bare = Diff(none, bareTufts);
    Form->BrushVisuals().OutlineWidth = 4;
    EXPECT_LT(bare.Count, t.Count) << "the outline rim widens the tufts";
    EXPECT_GT(bare.Count, 0);
    // The rim lies outside the bare tufts, 4 +- 1 px deep: the real tube's normals point out.
    int rim = 0, deepest = 0, tooFar = 0;
    for (int y = 0; y < tufts.height(); ++y)
        for (int x = 0; x < tufts.width(); ++x) {
            if (tufts.pixel(x, y) == none.pixel(x, y) || bareTufts.pixel(x, y) != none.pixel(x, y)) continue;
            ++rim;
            int nearest = 99;
            for (int dy = -6; dy <= 6; ++dy)
                for (int dx = -6; dx <= 6; ++dx) {
                    const int u = x + dx, v = y + dy;
                    if (u < 0 || v < 0 || u >= tufts.width() || v >= tufts.height()) continue;
                    if (bareTufts.pixel(u, v) != none.pixel(u, v))
                        nearest = std::min(nearest, int(std::ceil(std::hypot(dx, dy))));
                }
            tooFar += nearest > 5 ? 1 : 0;
            deepest = std::max(deepest, nearest);
        }
    EXPECT_GT(rim, 0);
    EXPECT_EQ(tooFar, 0);
    EXPECT_GE(deepest, 3);

    Show(false, true, false);
    const QImage handle = Grab();
    const TDiff f = Diff(none, handle);
    EXPECT_GT(f.Count, 30) << "the handle shows";
    // The handle model reaches from the brush's root up its axis to the top ball.
    const double handleLength = (TCanvasScene::HandleTopY + 0.9) * head.AbsoluteRadius();
    EXPECT_LT(f.Farthest, reach + handleLength * Form->Camera().PixelsPerUnit());
    ASSERT_NE(Form->CanvasScene(), nullptr);
    TCanvasScene& scene = *Form->CanvasScene();
    EXPECT_EQ(scene.CurrentBrushHandleModel, &scene.GetGLBrushHandle(head.AbsoluteRadius())) << "the model for this radius";
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(scene.BrushTopPos[i], head.BaseOrigin()[i], 1e-4f) << "posed at the brush's root, axis " << i;
    ASSERT_NE(Form->BrushVisuals().FerruleView(), nullptr);
    TRevolutionProfile fitted = TFerruleView::Template();
    TFerruleScaler::ScaleFerrule(head.AbsoluteRadius(), fitted, TFerruleView::Template(), false);
    EXPECT_EQ(Form->BrushVisuals().FerruleView()->Profile(), fitted) << "fitted to this brush's radius";

    Show(false, false, true);
    const QImage skeleton = Grab();
    for (int k = 0; k < 3; ++k) EXPECT_GT(CountColour(skeleton, TSkeletonView::AxisColors[k]), 0) << "axis " << k;
    EXPECT_GT(CountColour(skeleton, TSkeletonView::SpineColor), 0);

    Show(true, true, true);
    test::GrabToPng(*Form, "brush_visuals");
    // A switched-off brush shows nothing and hides its handle.
    Form->BrushVisuals().OnBrushEnabledChange(false);
    EXPECT_EQ(Diff(none, Grab()).Count, 0);
    EXPECT_FALSE(Form->BrushVisuals().FerruleView()->Scaler.HandleVisible());
    Form->BrushVisuals().OnBrushEnabledChange(true);
    EXPECT_GT(Diff(none, Grab()).Count, 0);
}

// The brush's shadow: a faint darkening of the paper that reaches beyond the tufts along the
// light, only while the shadow setting is on, and never a lightening.
TEST_F(BrushVisualsWindow, TheShadowFaintlyDarkensThePaperBesideTheTufts)
{
    PlaceBrush({0.5f, 0.3f});
    Show(false, false, false);
    const QImage none = Grab();
    Show(true, false, false);
    Setting(TSettingId::sCheckBox_Shadow, false);
    const QImage plain = Grab();
    Setting(TSettingId::sCheckBox_Shadow, true);
    const QImage shadowed = Grab();
    int darker = 0, beyond = 0, deepest = 0;
    for (int y = 0; y < plain.height(); ++y)
        for (int x = 0; x < plain.width(); ++x) {
            const QRgb a = plain.pixel(x, y), b = shadowed.pixel(x, y);
            if (a == b) continue;
            const int d[3] = {qRed(a) - qRed(b), qGreen(a) - qGreen(b), qBlue(a) - qBlue(b)};
            for (const int v : d) {
                ASSERT_GE(v, 0) << x << "," << y << " lighter under the shadow";
                deepest = std::max(deepest, v);
            }
            ++darker;
            beyond += plain.pixel(x, y) == none.pixel(x, y) ? 1 : 0;
        }
    EXPECT_GT(beyond, 30) << "the shadow lies on the paper beside the tufts";
    EXPECT_GE(darker, beyond);
    EXPECT_LE(deepest, 10) << "a faint shadow";
    Show(true, true, true);
    test::GrabToPng(*Form, "brush_shadow_skeleton");
}

// Pressed onto the paper, the brush leaves footprints: the skeleton view outlines them (the link
// mesh's rims).
TEST_F(BrushVisualsWindow, SkeletonOutlinesTheFootprintsWhileTheBrushTouches)
{
    PlaceBrush({0.5f, 0.3f});
    Show(true, false, true);
    QTest::mousePress(Canvas(), Qt::LeftButton, {}, At.toPoint());
    ASSERT_TRUE(WaitUntil([&] { return Form->Stroking(); }, 5000));
    // Frames until the pressed brush has its footprints (a loaded machine takes more of them).
    int rims = 0;
    Form->PushPauseGPU();
    WaitUntil([&] {
        Form->AdvanceSimAndVisual();
        rims = CountColour(Grab(), TSkeletonView::RimColor);
        return rims > 20;
    }, 10000);
    Form->PopPauseGPU();
    test::GrabToPng(*Form, "brush_skeleton_touching");
    QTest::mouseRelease(Canvas(), Qt::LeftButton, {}, At.toPoint());
    // The footprint rectangle is checked by the skeleton view's own test.
    EXPECT_GT(rims, 20) << "footprint outlines";
}

} // namespace
} // namespace quillora
