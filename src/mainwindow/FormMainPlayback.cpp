// The main window as the stroke recorder's playback target and recording source: the frame
// step records the brush pose while recording and plays one frame while playing; played poses,
// strokes and commands take the paths the pen, the panels and the commands take.
#include "gl/GLContext.h"  // epoxy before any Qt OpenGL header

#include "mainwindow/FormMain.h"

#include "brush/BrushHead.h"
#include "engine/artwork/Paper.h"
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

    void ApplyBrushPost(const TBrushPost& aBrushPost, bool UpdatePhysics) override { FForm.OnRecorderApplyBrushPost(aBrushPost, UpdatePhysics); }
    void ApplyBrushConfig(const TSpineConfig& aBrushConfig) override { FForm.OnRecorderApplyBrushConfig(aBrushConfig); }
    void StrokeDown() override { FForm.OnRecorderBrushDown(); }
    void StrokeUp() override { FForm.OnRecorderBrushUp(); }
    bool CanUndoRedoNow() const override { return FForm.CanUndoRedoNow(); }
    void Undo() override { FForm.DoUserUndo(); }
    void Redo() override { FForm.DoUserRedo(); }
    void ClearPaper() override
    {
        FForm.Commands().UserClearPaper(false, false, {TPaperClearFlag::pcWetPaint, TPaperClearFlag::pcSettledPaint});
    }
    void SetMasterWetness(float Wetness, bool ApplyToEasyLevel) override
    {
        FForm.OnRecorderApplyWetness(Wetness);
        if (ApplyToEasyLevel) Session().Head().BrushLoading->ApplyMasterWetnessToEasyLevel();
    }

    // ---- the brush panel's
    void SetBrushSize(int Size) override
    {
        if (TFrBrush* panel = FForm.BrushPanel()) panel->SetBrushSize(Size);
        else TEnginePlaybackTarget::SetBrushSize(Size);
    }
    void SetBrushProfile(int Index) override
    {
        TFrBrush* panel = FForm.BrushPanel();
        if (panel && Index >= 0 && Index < panel->BrushProfileManager().Set().ProfileCount()) panel->UserSetBrushProfile(Index);
        else TEnginePlaybackTarget::SetBrushProfile(Index);
    }
    void SetBrushStiffness(float Stiffness) override
    {
        if (TFrBrush* panel = FForm.BrushPanel()) panel->SetUserBrushStiffness(Stiffness);
        else TEnginePlaybackTarget::SetBrushStiffness(Stiffness);
    }
    void CommandBrushMode(int Control, float Value) override
    {
        if (TFrBrush* panel = FForm.BrushPanel()) panel->CommandBrushMode(Control, Value);
        else TEnginePlaybackTarget::CommandBrushMode(Control, Value);
    }

    // ---- the colour panel's
    void SelectColorPreset(int Index) override
    {
        // The colour panel keeps its own preset list; a recording's presets (a painting
        // recording's loaded set) are the session's, which the panel does not hold.
        TFrColors* panel = FForm.ColorPanel();
        if (panel && Session().Presets().Colors.ProfileCount() == 0 && panel->SelectColorProfile(Index)) return;
        TEnginePlaybackTarget::SelectColorPreset(Index);
        if (panel) panel->RefreshLoadingBars();
    }
    void LoadColorLoadingNode(int Stop, int R, int G, int B) override
    {
        TFrColors* panel = FForm.ColorPanel();
        if (!panel) return TEnginePlaybackTarget::LoadColorLoadingNode(Stop, R, G, B);
        panel->LoadColorLoadingNode(Stop, R, G, B);
        Session().Head().NotifyColorChange();
    }
    void AdjustColor(int Type, float Value) override
    {
        TFrColors* panel = FForm.ColorPanel();
        if (!panel) return TEnginePlaybackTarget::AdjustColor(Type, Value);
        panel->PerformAdjustComand(Type, Value);
        Session().Head().NotifyColorChange();
    }
    void SetDepositionParam(int Type, float Value) override
    {
        if (TFrColors* panel = FForm.ColorPanel()) panel->SetDepositionParam(Type, Value);
        else TEnginePlaybackTarget::SetDepositionParam(Type, Value);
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

void TFormMain::BindRecorder()
{
    FPlaybackTarget = std::make_unique<TWindowPlaybackTarget>(*this);
    FPlaybackTarget->OnNote = [](const std::string& line) {
        if (auto* c = Console()) c->Display(line);
    };
    FRecorderBinding = std::make_unique<TStrokePlayer>(*FRecorder, *FPlaybackTarget);
}

bool TFormMain::RecorderInControl() const { return FRecorder && FRecorder->IsInControl(); }

void TFormMain::OnRecorderApplyBrushPost(const TBrushPost& aBrushPost, bool UpdatePhysics)
{
    SetBrush6DOF(BrushPoseOf(aBrushPost), false, UpdatePhysics);
}

void TFormMain::OnRecorderApplyBrushConfig(const TSpineConfig& aBrushConfig)
{
    if (FPlaybackTarget) FPlaybackTarget->TEnginePlaybackTarget::ApplyBrushConfig(aBrushConfig);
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

void TFormMain::OnRecorderCommand(char Command, std::span<const float> Params)
{
    Recorder();
    if (FRecorderBinding) FRecorderBinding->OnRecorderCommand(Command, Params);
}

void TFormMain::OnRecorderStop() { UpdateStateWithinMomentSinceStroking(); }

void TFormMain::OnRecorderApplyWetness(float Wetness)
{
    if (FSession) FSession->SetMasterWetness(Wetness, false);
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
