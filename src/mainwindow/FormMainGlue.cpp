// The main window's accessors and small event handlers: the brush pose and quarter, the user
// commands' failures, the artwork file filter, the background packing progress, the system
// pause, the display and mode setters, size changes and the OpenGL debug output of the
// canvas's context.
#include "gl/GLContext.h"  // epoxy before any Qt OpenGL header
#include "gl/GLTargetOps.h"
#include "foundation/ui/UIHelpers.h"

#include "mainwindow/FormMain.h"
#include "mainwindow/BrushPen.h"
#include "mainwindow/DialCapture.h"
#include "mainwindow/MainWindowRules.h"
#include "mainwindow/PenIdentity.h"
#include "input/InputManager.h"
#include "mainwindow/WindowBatchHost.h"
#include "foundation/ui/MessageForm.h"

#include "engine/session/PaintingSession.h"
#include "brush/BrushHead.h"
#include "foundation/Console.h"
#include "foundation/Formatting.h"
#include "foundation/Language.h"
#include "gl/GLCadencer.h"
#include "params/SettingsTable.h"
#include "view/ScreenCache.h"

#include <QResizeEvent>
#include <QScreen>

#include <cstring>
#include <iostream>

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

void TFormMain::RunUserCommand(std::string_view what, const std::function<void()>& command)
{
    std::string failure;
    try {
        command();
        return;
    } catch (const std::bad_alloc&) {
        failure = "there was not enough memory for it";
    } catch (const std::exception& e) {
        failure = e.what();
    } catch (...) {
        failure = "an unexpected error";
    }
    ConsoleSay(std::string(what) + " failed: " + failure);
    ShowErrorDialog(Tr("Error"), QString::fromStdString(std::string(what) + " failed: " + failure), false);
}

std::unique_ptr<IBatchHost> TFormMain::MakeBatchHost(std::function<TSnapshotParams()> params)
{
    return std::make_unique<TWindowBatchHost>(*this, std::move(params));
}

void TFormMain::NoteSnapshotSaved()
{
    if (UsageCounters) UsageCounters->LogSaveSnap();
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

// ---------------------------------------------------------------- settings

void TFormMain::SetNeedPromptSave(bool value)
{
    // The commands keep the one unsaved-changes state (the auto saver follows it there).
    if (FCommands) FCommands->SetNeedPromptSave(value);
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
    FLife.OnFormDestroy.push_back([this] {
        FCanvas->makeCurrent();  // the meshes and programs go with the context current
        FBrushVisuals.FreeViews();
        FCanvas->doneCurrent();
    });
}

// ---------------------------------------------------------------- size changes

void TFormMain::resizeEvent(QResizeEvent* e)
{
    QMainWindow::resizeEvent(e);
    FLayout.Resized();
    FDevices.NoteScreenOrientation();
    ResetIdle();
}

// ---- the devices' host

void TFormMain::BindDial() { BindDialAndCapture(*this); }

void TFormMain::BindPen()
{
    // Pens told apart by serial: the digitizer's reports feed the pen identity.
    FPointer.InputManager().PenRawInput.OnReport = [this](std::span<const std::uint8_t> report) {
        ReadPenID(report, FPointer.InputManager().Stylus.WacomPenID);
    };
    FPointer.InputManager().PenRawInput.RegisterPenRawInput();
    BindBrushPen(*this);
}

} // namespace quillora
