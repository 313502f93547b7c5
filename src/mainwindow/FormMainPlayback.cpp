// The main window as the stroke recorder's playback target and recording source: the frame
// step records the brush pose while recording and plays one frame while playing; played poses,
// strokes and commands take the paths the pen, the panels and the commands take.
#include "gl/GLContext.h"  // epoxy before any Qt OpenGL header

#include "mainwindow/FormMain.h"
#include "panels/paper/FrPaperOp.h"

#include "brush/BrushHead.h"
#include "engine/artwork/Paper.h"
#include "engine/support/PaperDryer.h"
#include "engine/support/SimSupport.h"
#include "foundation/Console.h"
#include "input/StrokePlayer.h"
#include "input/StrokeRecorder.h"
#include "params/PresetManagers.h"

namespace quillora {

namespace {

// The engine target with the operations panels own handed to the panels when the window has
// them. Each panel operation ends in the model write or brush call the engine target makes, so
// the painting comes out the same; what the panel adds is its own display.
class TWindowPlaybackTarget : public TEnginePlaybackTarget {
public:
    explicit TWindowPlaybackTarget(TFormMain& form) : TEnginePlaybackTarget(*form.Session()), FForm(form) {}

    void ApplyBrushPost(const TBrushPost& brushPost, bool updatePhysics) override { FForm.OnRecorderApplyBrushPost(brushPost, updatePhysics); }
    void ApplyBrushConfig(const TSpineConfig& brushConfig) override { FForm.OnRecorderApplyBrushConfig(brushConfig); }
    void StrokeDown() override { FForm.OnRecorderBrushDown(); }
    void StrokeUp() override { FForm.OnRecorderBrushUp(); }
    bool CanUndoRedoNow() const override { return FForm.CanUndoRedoNow(); }
    void Undo() override { FForm.DoUserUndo(); }
    void Redo() override { FForm.DoUserRedo(); }
    // 'k' through the paper operations window, so its lock button and menu follow.
    void SetLockAreaMode(int mode) override
    {
        if (TFrPaperOp* panel = FForm.PaperOpPanel()) panel->SetLockAreaMode(mode);
        else TEnginePlaybackTarget::SetLockAreaMode(mode);
    }
    void ClearPaper() override
    {
        FForm.Commands().UserClearPaper(false, false, {TPaperClearFlag::pcWetPaint, TPaperClearFlag::pcSettledPaint});
    }
    void SetMasterWetness(float wetness, bool applyToEasyLevel) override
    {
        FForm.OnRecorderApplyWetness(wetness);
        if (applyToEasyLevel) Session().Head().BrushLoading->ApplyMasterWetnessToEasyLevel();
    }

    // ---- the brush panel's
    void SetBrushSize(int size) override
    {
        if (TFrBrush* panel = FForm.BrushPanel()) panel->SetBrushSize(size);
        else TEnginePlaybackTarget::SetBrushSize(size);
    }
    void SetBrushProfile(int index) override
    {
        TFrBrush* panel = FForm.BrushPanel();
        if (panel && index >= 0 && index < panel->BrushProfileManager().Set().ProfileCount()) panel->UserSetBrushProfile(index);
        else TEnginePlaybackTarget::SetBrushProfile(index);
    }
    void SetBrushStiffness(float stiffness) override
    {
        if (TFrBrush* panel = FForm.BrushPanel()) panel->SetUserBrushStiffness(stiffness);
        else TEnginePlaybackTarget::SetBrushStiffness(stiffness);
    }
    void CommandBrushMode(int control, float value) override
    {
        if (TFrBrush* panel = FForm.BrushPanel()) panel->CommandBrushMode(control, value);
        else TEnginePlaybackTarget::CommandBrushMode(control, value);
    }

    // ---- the colour panel's
    void SelectColorPreset(int index) override
    {
        // The colour panel keeps its own preset list; a recording's presets (a painting
        // recording's loaded set) are the session's, which the panel does not hold.
        TFrColors* panel = FForm.ColorPanel();
        if (panel && Session().Presets().Colors.ProfileCount() == 0 && panel->SelectColorProfile(index)) return;
        TEnginePlaybackTarget::SelectColorPreset(index);
        if (panel) panel->RefreshLoadingBars();
    }
    void LoadColorLoadingNode(int stop, int r, int g, int b) override
    {
        TFrColors* panel = FForm.ColorPanel();
        if (!panel) return TEnginePlaybackTarget::LoadColorLoadingNode(stop, r, g, b);
        panel->LoadColorLoadingNode(stop, r, g, b);
        Session().Head().NotifyColorChange();
    }
    void AdjustColor(int type, float value) override
    {
        TFrColors* panel = FForm.ColorPanel();
        if (!panel) return TEnginePlaybackTarget::AdjustColor(type, value);
        panel->PerformAdjustComand(type, value);
        Session().Head().NotifyColorChange();
    }
    void SetDepositionParam(int type, float value) override
    {
        if (TFrColors* panel = FForm.ColorPanel()) panel->SetDepositionParam(type, value);
        else TEnginePlaybackTarget::SetDepositionParam(type, value);
    }

private:
    TFormMain& FForm;
};

} // namespace

TStrokeRecorder& TFormMain::Recorder()
{
    if (!FRecorder) {
        FRecorder = std::make_unique<TStrokeRecorder>();
        FTimerMomentAfterStroke.setSingleShot(true);
        FTimerMomentAfterStroke.setInterval(500);
        QObject::connect(&FTimerMomentAfterStroke, &QTimer::timeout, this, [this] { FWithinMomentSinceStroking = false; });
    }
    if (FSession && !FRecorderBinding) BindRecorder();
    return *FRecorder;
}

TEnginePlaybackTarget& TFormMain::PlaybackTarget()
{
    Recorder();
    if (!FPlaybackTarget) throw EQuilloraError("No painting to play into");
    return *FPlaybackTarget;
}

void TFormMain::BindRecorder()
{
    FPlaybackTarget = std::make_unique<TWindowPlaybackTarget>(*this);
    FPlaybackTarget->OnNote = [](const std::string& line) {
        if (auto* c = Console()) c->Display(line);
    };
    FRecorderBinding = std::make_unique<TStrokePlayer>(*FRecorder, *FPlaybackTarget);
    // The painting's own commands while recording: drying and wetting, layer cycles, moves and
    // swaps.
    TStrokeRecorder* recorder = FRecorder.get();
    FSession->Dryer().IsRecording = [recorder] { return recorder->IsRecording(); };
    FSession->Dryer().OnRecordCommand = [recorder](char command, double value) {
        recorder->RecordCommand(command, {float(value)});
    };
    FSession->Support().OnRecordCommand = [recorder](char command, std::initializer_list<float> values) {
        recorder->RecordCommand(command, std::span<const float>(values.begin(), values.size()));
    };
}

void TFormMain::RecordColorLoadingAtStrokeStart()
{
    // A colour loaded since the last stroke is recorded before the stroke that paints with it.
    if (FRecorder && FRecorder->IsRecording() && FColorPanel && FColorPanel->RecordingColorLoadingPending())
        FColorPanel->RecordColorLoading();
}

bool TFormMain::RecorderInControl() const { return FRecorder && FRecorder->IsInControl(); }

void TFormMain::OnRecorderApplyBrushPost(const TBrushPost& brushPost, bool updatePhysics)
{
    SetBrush6DOF(BrushPoseOf(brushPost), false, updatePhysics);
}

void TFormMain::OnRecorderApplyBrushConfig(const TSpineConfig& brushConfig)
{
    if (FPlaybackTarget) FPlaybackTarget->TEnginePlaybackTarget::ApplyBrushConfig(brushConfig);
    ResetIdle();
}

void TFormMain::OnRecorderBrushDown()
{
    if (!FSession) return;
    FStroking = true;
    FCommands->NoteChange();
    FSession->StrokeDown();
}

void TFormMain::OnRecorderBrushUp()
{
    // Playback's end ends a stroke still running; without one there is nothing to end.
    if (!FSession || !FStroking) return;
    FStroking = false;
    FSession->StrokeUp();
    UpdateStateWithinMomentSinceStroking();
}

void TFormMain::OnRecorderCommand(char command, std::span<const float> params)
{
    Recorder();
    if (FRecorderBinding) FRecorderBinding->OnRecorderCommand(command, params);
}

void TFormMain::OnRecorderStop() { UpdateStateWithinMomentSinceStroking(); }

void TFormMain::OnRecorderApplyWetness(float wetness)
{
    if (FSession) FSession->SetMasterWetness(wetness, false);
}

void TFormMain::UpdateStateWithinMomentSinceStroking()
{
    Recorder();
    FWithinMomentSinceStroking = true;
    FTimerMomentAfterStroke.start();  // a running count starts again from now
}

// The recorder's share of the input step. Playing: one recorded frame sets the pose and runs
// its commands, and the paper dryer counts frames, not wall-clock time, so the frame steps
// paint what a headless run paints. True when the recorder drove the brush this frame (also
// the frame its playback ended in).
bool TFormMain::RecorderStep()
{
    if (!FRecorder) return false;
    const bool inControl = FRecorder->IsInControl();
    FSession->SetPlayingRecording(inControl);
    if (OnBrush6DOF) OnBrush6DOF(GetBrush6DOF());
    if (FRecorder->IsPlaying() && !FUserPanning) {
        FRecorder->ProgressPlaying();
        ResetIdle();
        FCanvas->update();
    }
    return inControl;
}

void TFormMain::RecordStep()
{
    if (!FRecorder || !FRecorder->IsRecording() || FUserPanning) return;
    const TBrushPose& pose = FSession->BrushPose();
    TBrushPost post;
    post.Pos = {pose.Pos.x, pose.Pos.y, pose.Pos.z};
    post.Pitch = pose.Pitch;
    post.Turn = pose.Turn;
    post.Roll = pose.Roll;
    post.Pressure = pose.Pressure;
    FRecorder->RecordPost(post);
}

} // namespace quillora
