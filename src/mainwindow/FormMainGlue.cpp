// The main window's accessors and small event handlers: the brush pose and quarter, the copy
// question, the artwork file filter, the background packing progress, the system pause and
// the display and mode setters.
#include "gl/GLContext.h"  // epoxy before any Qt OpenGL header
#include "foundation/ui/UIHelpers.h"

#include "mainwindow/FormMain.h"
#include "mainwindow/MainWindowRules.h"
#include "mainwindow/TaskDialog.h"

#include "engine/session/PaintingSession.h"
#include "brush/BrushHead.h"
#include "foundation/Console.h"
#include "foundation/Formatting.h"
#include "foundation/Language.h"
#include "gl/GLCadencer.h"
#include "params/SettingsTable.h"
#include "view/ScreenCache.h"

#include <QScreen>

namespace quillora {

namespace {

} // namespace

// ---------------------------------------------------------------- brush and view

TBrushPost TFormMain::GetBrush6DOF() const
{
    TBrushPost post;
    if (!FSession) return post;
    const TBrushPose& pose = FSession->BrushPose();
    post.Pos = {pose.Pos.x, pose.Pos.y, pose.Pos.z};
    post.Pitch = pose.Pitch;
    post.Roll = pose.Roll;
    post.Turn = pose.Turn;
    post.Pressure = FSession->Head().Pressure();
    return post;
}

TQuarter TFormMain::BrushQuarter() const
{
    if (!FSession) return TQuarter::qtTopLeft;
    const TBrushPose& pose = FSession->BrushPose();
    return QuarterOf(pose.Pos.x, pose.Pos.z);
}

void TFormMain::PositionBrushToScreenCenter()
{
    if (!FSession) return;
    const glm::ivec2 view = FCamera.Viewport();
    TBrushPose pose = FSession->BrushPose();
    const glm::vec2 p = FCamera.ScreenToScene({view.x * 0.5f, view.y * 0.5f});
    pose.Pos.x = p.x;
    pose.Pos.z = p.y;
    FSession->SetBrushPose(pose, false);
}

void TFormMain::RenderTouchCursor()
{
    if (!LastPointerIsTouch && !FSceneCursor.IsBrushPen) return;
    if (FSceneCursor.TouchWidth <= 0) return;
    if (!FTouchCursor) FTouchCursor = std::make_unique<TTouchCursorRenderer>();
    const glm::ivec2 view = FCamera.Viewport();
    if (FSceneCursor.IsBrushPen) FSceneCursor.RenderTouchEllipse(*FTouchCursor, view.x, view.y, FCanvas->devicePixelRatioF());
    else FSceneCursor.RenderTouchCursor(*FTouchCursor, view.x, view.y, FCanvas->devicePixelRatioF());
}

// ---------------------------------------------------------------- questions

int TFormMain::ShowCopyChoiceDialog(bool dontAsk, const std::string& text)
{
    if (dontAsk) return 0;
    const QStringList buttons{Tr("Settled Paint"), Tr("Artwork"), Tr("Show Export Options"), Tr("Cancel")};
    SetPauseForDialogInteraction(true);
    const TTaskDialogResult r = ShowTaskDialog(this, QStringLiteral("Quillora"), Tr("Copy to clipboard"),
                                               QString::fromStdString(text), buttons, 0);
    SetPauseForDialogInteraction(false);
    return r.Button == buttons.size() - 1 ? -1 : r.Button;
}

QString TFormMain::ArtworkFileFilter()
{
    // The description as the file dialogs show it, then the patterns the toolkit filters by.
    return QStringLiteral("Quillora ") + Tr("Artwork files") + QStringLiteral(" (*.qaw; Preview *.jpg) (*.qaw *.jpg)");
}

// ---------------------------------------------------------------- background packing

void TFormMain::OnSaveCompressThreadProgress(int position, int total)
{
    // Any thread: only the latest percentage matters; one queued call shows it.
    FPacking = true;
    FPackingPercent = PackingPercent(position, total);
    if (FPackingReportQueued.exchange(true)) return;
    QMetaObject::invokeMethod(this, [this] { ApplyPackingProgress(); }, Qt::QueuedConnection);
}

void TFormMain::ApplyPackingProgress()
{
    FPackingReportQueued = false;
    if (!FPacking) return;
    SetCaptionMsg(Tr("File packing in background %d%%").replace("%d%%", QString::number(FPackingPercent.load()) + "%").toStdString());
}

void TFormMain::OnSaveThreadTerminate()
{
    FPacking = false;
    QMetaObject::invokeMethod(this, [this] { SetCaptionMsg({}); }, Qt::QueuedConnection);
}

// ---------------------------------------------------------------- pause

void TFormMain::SetPauseSystem(bool value, bool pauseStylus, bool doGSensor)
{
    (void)pauseStylus;  // the stylus is not paused apart
    if (FFatalError) return;
    // A pause asked during a frame applies at the next one: nothing waits for the frame's end.
    FFrames.ApplyPause();
    const bool paused = SystemPaused();
    if (paused == FLastPauseSystem && !doGSensor) return;
    FLastPauseSystem = paused;
    for (const auto& hook : OnPauseSystem) hook(value, doGSensor);
}

void TFormMain::SetPauseDeposition(bool value)
{
    if (value == FPauseDeposition) return;
    FPauseDeposition = value;
    if (value) FPauseDepositionTimer.start();
    else FPauseDepositionTimer.stop();
}

// ---------------------------------------------------------------- settings

void TFormMain::SetNeedPromptSave(bool value)
{
    // The commands keep the one unsaved-changes state (the auto saver follows it there).
    if (FCommands) FCommands->SetNeedPromptSave(value);
    if (value && OnChangeSinceLastSave) OnChangeSinceLastSave();
}

void TFormMain::SetMouseControlMode(TMouseControlMode mode)
{
    FMouseControlMode = mode;
    if (mode == TMouseControlMode::mcSceneSpace && FInitRan) PositionBrushToScreenCenter();
}

void TFormMain::SetUseBrushLayer(bool value) { FUseBrushLayer = value; }

void TFormMain::UpdateUseBrushLayer(bool usingSeparateLayer, int brushUILevel)
{
    SetUseBrushLayer(usingSeparateLayer && brushUILevel > 2);
}

void TFormMain::SetBrushOpacity(float value) { FBrushOpacity = value; }

void TFormMain::SetBrushVisualShader(TBrushShader shader)
{
    FBrushVisuals.Shader = shader;
    RepaintCanvas();
}

void TFormMain::ApplyBrushUILook(const TBrushUILook& look, int level, bool moveBrushToCentre)
{
    SetDotCursorVisible(look.DotCursorVisible);
    FBrushVisuals.HandleIndicativeOnly = look.HandleIndicativeOnly;
    SetBrushVisualShader(look.Shader);
    UpdateUseBrushLayer(look.Transparent, level);
    // The brush fades while idle only where it is shown at all, and only with "Auto hide".
    FHUD.SetBrushDetailsLook(look.FaderEnabled, look.ViewerArrow);
    if (TScreenCache* cache = ScreenCaching()) cache->SetNeedBrushLayer(look.NeedBrushLayer);
    if (moveBrushToCentre && FMouseControlMode == TMouseControlMode::mcSceneSpace) PositionBrushToScreenCenter();
    RepaintCanvas();
}

void TFormMain::SetDotCursorSize(float size)
{
    FDotCursorSize = size;
    QScreen* s = screen();
    FDotCursorPixels = quillora::DotCursorPixels(size, s ? s->logicalDotsPerInch() : 96.0);
    FHUD.SetDotCursorPixels(DotCursorPixels());
    RepaintCanvas();
}

void TFormMain::SetDotCursorVisible(bool value)
{
    FDotCursorVisible = value;
    FHUD.SetDotCursorPixels(DotCursorPixels());
}

void TFormMain::SetClientDimensions(int newClientWidth, int newClientHeight)
{
    resize(width() + newClientWidth - FCanvas->width(), height() + newClientHeight - FCanvas->height());
    UpdateFPSOrZoomDisplay();
}

// ---------------------------------------------------------------- the playback's host

void TFormMain::NotePaintingChange() { FCommands->NoteChange(); }

void TFormMain::ClearPaperByRecording()
{
    FCommands->UserClearPaper(false, false, {TPaperClearFlag::pcWetPaint, TPaperClearFlag::pcSettledPaint});
}

// ---------------------------------------------------------------- brush visuals

void TFormMain::CreateBrushVisuals()
{
    // Before the heads-up widgets, which stay on top of the brush.
    RenderHooks.insert(RenderHooks.begin(), [this] { FBrushVisuals.RenderBrushVisuals(); });
    FrameSteps.push_back([this] { FBrushVisuals.SprayerAimStep(); });
    OnFormDestroy.push_back([this] {
        FCanvas->makeCurrent();  // the meshes and programs go with the context current
        FBrushVisuals.FreeViews();
        FCanvas->doneCurrent();
    });
}

} // namespace quillora
