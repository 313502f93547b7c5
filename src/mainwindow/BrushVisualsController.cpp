#include "gl/GLContext.h"  // epoxy before any Qt OpenGL header

#include "mainwindow/BrushVisualsController.h"

#include "brush/BrushHead.h"
#include "brush/BrushLoading.h"
#include "brush/Tuft.h"
#include "engine/brushlink/BrushSimLink.h"
#include "engine/display/PaintDisplay.h"
#include "engine/session/PaintingSession.h"
#include "engine/sim/ModPaintSim.h"
#include "foundation/Console.h"
#include "gl/CanvasCamera.h"
#include "params/SettingsModel.h"
#include "params/SettingsTable.h"
#include "view/CanvasScene.h"

namespace quillora {

namespace {

// The shadow's alpha for the brush's opacity: a faint darkening of the paper under the brush.
constexpr float ShadowAlphaPerOpacity = 0.03f;

// The brush head's switching, passed on to the brush visuals after whatever handled it before.
struct TBrushEnabledHook {
    TBrushVisualsController* Visuals;
    std::function<void(bool)> Before;
    void operator()(bool on) const
    {
        if (Before) Before(on);
        Visuals->OnBrushEnabledChange(on);
    }
};

// The scene's handle model picked and scaled for the brush's radius, posed at the brush's root
// with its axis away from the tip, drawn over the canvas.
void RenderHandleModel(TCanvasScene& scene, const TBrushHead& head, const glm::mat4& viewProjection)
{
    scene.SetBrushHandleModel(head.AbsoluteRadius(), 1.0f, 0);
    const T3DFrame& frame = head.BaseFrame();
    scene.PoseBrush(head.BaseOrigin(), -frame.e1, frame.e0);
    scene.RenderBrushHandle(TSceneRenderInfo{viewProjection, glm::mat4(1.0f), 0});
}

} // namespace

TBrushVisualsController::TBrushVisualsController(TBrushVisualsHost& host) : FHost(host) {}

TBrushVisualsController::~TBrushVisualsController() = default;

void TBrushVisualsController::FreeViews()
{
    FTuftView.reset();
    FFerruleView.reset();
    FSkeletonView.reset();
    FSprayerView.reset();
}

void TBrushVisualsController::OnBrushEnabledChange(bool value)
{
    FBrushVisible = value;
    if (FFerruleView) FFerruleView->Scaler.SetHandleVisible(value);
    FHost.RepaintCanvas();
}

void TBrushVisualsController::RenderBrushVisuals()
{
    TPaintingSession* session = FHost.Session();
    if (!session) return;
    if (!FTuftView) {
        FTuftView = std::make_unique<TTuftView>();
        FFerruleView = std::make_unique<TFerruleView>();
        FSkeletonView = std::make_unique<TSkeletonView>();
        FSprayerView = std::make_unique<TSprayerView>();
    }
    TPaintingSession& s = *session;
    const TCanvasCamera& camera = FHost.Camera();
    TBrushHead& head = s.Head();
    // A new brush (a reset makes one) gets the handler too; one set before stays called first.
    if (head.OnEnabledChange.target<TBrushEnabledHook>() == nullptr) {
        head.OnEnabledChange = TBrushEnabledHook{this, head.OnEnabledChange};
        OnBrushEnabledChange(head.Enabled());
    }
    // Drops still in the air land after the brush has faded.
    RenderSprayer(camera.ViewProjection());
    const float opacity = FHost.BrushOpacity();
    if (!FBrushVisible || opacity <= 0) return;
    const TSettingsModel& m = s.Settings();
    const glm::mat4 vp = camera.ViewProjection();
    const glm::ivec2 view = camera.Viewport();
    const float ppu = camera.PixelsPerUnit();
    // The effectors' switches as they stand: with the 2-D stamp in use the square it presses
    // shows, and the 3-D brush (tufts, handle, skeleton) is put away while it is off.
    if (const TEffectorManager* effectors = head.EffectorManager()) {
        if (effectors->Stamp2DEnabled()) {
            const TStamp2D& stamp = effectors->Stamp2D;
            TSceneSpaceRect square;
            square.PrepareForUpdate();
            square.UpdateBounds(stamp.ScenePos().x, stamp.ScenePos().y, stamp.PlaneScaling(), stamp.PlaneScaling());
            TSkeletonLines lines;
            TSkeletonView::AddBounds(square, 0.0f, lines);
            FSkeletonView->Render(lines, vp, view, ppu, camera.SceneScale());
        }
        if (!effectors->Brush3DEnabled()) return;
    }
    if (m.Checked(TSettingId::sCheckBox_TuftMesh_Visible) && !FHost.TuftsHiddenByBrushPen()) {
        FTuftView->Update(s.MainMesh());
        TPaintDisplay::TBrushDisplay& b = s.Display().BrushDisplay;
        b.TuftColor = &s.Link().LoadingTexture().Texture();
        b.Opacity = opacity;
        FTuftView->Shader = Shader;
        TTuftView::TPrograms programs;
        if (!FTuftProgramsFailed) programs = {&s.Sim().Shader("ShTuftSimple"), &s.Sim().Shader("ShTuftVis")};
        try {
            // The shadow first, on the paper under the brush; it fades with the brush.
            if (m.Checked(TSettingId::sCheckBox_Shadow)) {
                b.ShadowColor.a = opacity * ShadowAlphaPerOpacity;
                FTuftView->RenderShadow(vp, 0.0f, FTuftProgramsFailed ? nullptr : &s.Sim().Shader("ShTuftShadow"), b.ShadowColor);
            }
            FTuftView->Render(vp, view, ppu, OutlineWidth, programs, b.OutlineDrawn);
        } catch (const std::exception& e) {
            // The brush still shows, in the plain programs.
            FTuftProgramsFailed = true;
            if (auto* c = Console()) c->Display(std::string("Brush display programs failed, plain brush: ") + e.what());
        }
    }
    if (m.Checked(TSettingId::sCheckBox_Display_Handle)) {
        FFerruleView->Fit(head.AbsoluteRadius(), false);
        FFerruleView->Update(head.BaseFrame(), head.BaseOrigin());
        // The handle model for this brush's size, posed from the brush, with the ferrule as its
        // collar: the two share one depth, so each hides the other where it lies nearer.
        TCanvasScene* scene = FHost.CanvasScene();
        FFerruleView->DepthTested = scene && FFerruleView->Scaler.HandleVisible() && !HandleIndicativeOnly;
        if (FFerruleView->DepthTested) RenderHandleModel(*scene, head, vp);
        FFerruleView->Render(vp);
    }
    // The skeleton: the spines, link-mesh rims and footprint ("Skel"), or the link meshes'
    // rims alone ("Link").
    const bool skeleton = m.Checked(TSettingId::sCheckBox_Debug_Skeleton);
    if (skeleton || m.Checked(TSettingId::sCheckBox_Debug_Link)) {
        TSkeletonLines lines;
        for (int i = 0; i < head.Tufts->ActiveCount(); ++i)
            if ((*head.Tufts)[i].Enabled()) {
                if (skeleton) TSkeletonView::AddSpine((*head.Tufts)[i].Skeleton.Spine, lines);
                TSkeletonView::AddLinkMeshRims((*head.Tufts)[i].Surface.LinkMesh, lines);
            }
        if (skeleton) TSkeletonView::AddBounds(head.BoundingRect.FootprintRect, 0.0f, lines);
        FSkeletonView->Render(lines, vp, view, ppu, camera.SceneScale());
    }
}

// ---- sprayer over the canvas

void TBrushVisualsController::SprayerAimStep()
{
    TPaintingSession* session = FHost.Session();
    if (!session) return;
    TBrushHead& head = session->Head();
    if (!head.IsInSprayerMode()) return;
    // A playing recording moves the mark but leaves its shape as the pen last set it.
    const bool cursorDrives = !FHost.RecordingDrivesBrush();
    FSprayerAim.Progress(TPaintingSession::FrameSec, head.BaseOrigin(), head.BaseFrame().e1, head.Sprayer.SourceDispersion(),
                         head.GetScale(), cursorDrives);
}

void TBrushVisualsController::RenderSprayer(const glm::mat4& vp)
{
    TPaintingSession& s = *FHost.Session();
    TBrushHead& head = s.Head();
    const TBrushLoading& loading = *head.BrushLoading;
    // Each drop in the colour it lays: the paint load's along the bristles by its tag, the
    // sprayer's drops pale while it erases.
    const auto loadColor = [&loading](int tag) { return glm::vec4(loading.GetColorAt(float(tag % 20) / 25.0f)); };
    const bool erasing = s.Sim().Brush.EraserOn();
    FSprayerView->RenderDrops(vp, head.Sprayer.PFXMan(), [&](int tag) { return erasing ? glm::vec4(0.9f, 0.9f, 0.9f, 0.5f) : loadColor(tag); });
    FSprayerView->RenderDrops(vp, head.Dripper.PFXMan(), loadColor);
    if (!head.IsInSprayerMode() || !FBrushVisible) return;
    FSprayerView->AimAlpha = SprayAimAlpha();
    FSprayerView->RenderRing(vp, head.BaseFrame(), head.BaseOrigin(), head.AbsoluteRadius(), head.Sprayer.RingEmission);
    FSprayerView->RenderAim(vp, FSprayerAim);
}

} // namespace quillora
