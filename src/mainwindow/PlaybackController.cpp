#include "gl/GLContext.h"  // epoxy before any Qt OpenGL header

#include "mainwindow/PlaybackController.h"
#include "panels/FrBrush.h"
#include "panels/colors/FrColors.h"
#include "panels/paper/FrPaperOp.h"

#include "brush/BrushHead.h"
#include "engine/artwork/Paper.h"
#include "engine/support/PaperDryer.h"
#include "engine/support/SimSupport.h"
#include "foundation/Console.h"
#include "input/StrokePlayer.h"
#include "input/StrokeRecorder.h"
#include "params/PresetManagers.h"
#include "playback/EnginePlaybackTarget.h"

namespace quillora {

namespace {

// The engine target with the operations panels own handed to the panels when the window has
// them. Each panel operation ends in the model write or brush call the engine target makes, so
// the painting comes out the same; what the panel adds is its own display.
class TWindowPlaybackTarget : public TEnginePlaybackTarget {
public:
    TWindowPlaybackTarget(TPlaybackHost& form, TPlaybackController& playback)
        : TEnginePlaybackTarget(*form.Session()), FForm(form), FPlayback(playback)
    {
    }

    void ApplyBrushPost(const TBrushPost& brushPost, bool updatePhysics) override { FPlayback.OnRecorderApplyBrushPost(brushPost, updatePhysics); }
    void ApplyBrushConfig(const TSpineConfig& brushConfig) override { FPlayback.OnRecorderApplyBrushConfig(brushConfig); }
    void StrokeDown() override { FPlayback.OnRecorderBrushDown(); }
    void StrokeUp() override { FPlayback.OnRecorderBrushUp(); }
    bool CanUndoRedoNow() const override { return FForm.CanUndoRedoNow(); }
    void Undo() override { FForm.DoUserUndo(); }
    void Redo() override { FForm.DoUserRedo(); }
    // 'k' through the paper operations window, so its lock button and menu follow.
    void SetLockAreaMode(int mode) override
    {
        if (TFrPaperOp* panel = FForm.PaperOpPanel()) panel->SetLockAreaMode(mode);
        else TEnginePlaybackTarget::SetLockAreaMode(mode);
    }
    void ClearPaper() override { FForm.ClearPaperByRecording(); }
    void SetMasterWetness(float wetness, bool applyToEasyLevel) override
    {
        FPlayback.OnRecorderApplyWetness(wetness);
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
    TPlaybackHost& FForm;
    TPlaybackController& FPlayback;
};

} // namespace

TPlaybackController::TPlaybackController(TPlaybackHost& host) : FHost(host) {}

TPlaybackController::~TPlaybackController() = default;

TStrokeRecorder& TPlaybackController::Recorder()
{
    if (!FRecorder) {
        FRecorder = std::make_unique<TStrokeRecorder>();
        FTimerMomentAfterStroke.setSingleShot(true);
        FTimerMomentAfterStroke.setInterval(500);
        QObject::connect(&FTimerMomentAfterStroke, &QTimer::timeout, &FTimerMomentAfterStroke,
                         [this] { FWithinMomentSinceStroking = false; });
    }
    if (FHost.Session() && !FRecorderBinding) BindRecorder();
    return *FRecorder;
}

TEnginePlaybackTarget& TPlaybackController::PlaybackTarget()
{
    Recorder();
    if (!FPlaybackTarget) throw EQuilloraError("No painting to play into");
    return *FPlaybackTarget;
}

void TPlaybackController::BindRecorder()
{
    FPlaybackTarget = std::make_unique<TWindowPlaybackTarget>(FHost, *this);
    FPlaybackTarget->OnNote = [](const std::string& line) {
        if (auto* c = Console()) c->Display(line);
    };
    FRecorderBinding = std::make_unique<TStrokePlayer>(*FRecorder, *FPlaybackTarget);
    // The painting's own commands while recording: drying and wetting, layer cycles, moves and
    // swaps.
    TStrokeRecorder* recorder = FRecorder.get();
    TPaintingSession* session = FHost.Session();
    session->Dryer().IsRecording = [recorder] { return recorder->IsRecording(); };
    session->Dryer().OnRecordCommand = [recorder](char command, double value) {
        recorder->RecordCommand(command, {float(value)});
    };
    session->Support().OnRecordCommand = [recorder](char command, std::initializer_list<float> values) {
        recorder->RecordCommand(command, std::span<const float>(values.begin(), values.size()));
    };
    session->OnRecordSkeleton = [recorder](const TSpineConfig& config) { recorder->RecordSkeleton(config); };
    // A drag of layer content: its begin, each move and its end.
    session->Paper().OnRecordTranslate = [recorder](char letter, float a, float b) { recorder->RecordCommand(letter, {a, b}); };
}

void TPlaybackController::RecordColorLoadingAtStrokeStart()
{
    // A colour loaded since the last stroke is recorded before the stroke that paints with it.
    TFrColors* panel = FHost.ColorPanel();
    if (FRecorder && FRecorder->IsRecording() && panel && panel->RecordingColorLoadingPending())
        panel->RecordColorLoading();
}

bool TPlaybackController::RecorderInControl() const { return FRecorder && FRecorder->IsInControl(); }

bool TPlaybackController::NeedProgress() const { return FRecorder && FRecorder->NeedProgress(); }

void TPlaybackController::UnbindPainting()
{
    FRecorderBinding.reset();
    FPlaybackTarget.reset();
}

void TPlaybackController::OnRecorderApplyBrushPost(const TBrushPost& brushPost, bool updatePhysics)
{
    if (updatePhysics) FHost.SetPointerStepSpan(brushPost.StepSpan);  // the hand's pace as it was recorded
    FHost.SetBrush6DOF(BrushPoseOf(brushPost), false, updatePhysics);
}

void TPlaybackController::OnRecorderApplyBrushConfig(const TSpineConfig& brushConfig)
{
    if (FPlaybackTarget) FPlaybackTarget->TEnginePlaybackTarget::ApplyBrushConfig(brushConfig);
    FHost.ResetIdle();
}

void TPlaybackController::OnRecorderBrushDown()
{
    TPaintingSession* session = FHost.Session();
    if (!session) return;
    FHost.SetStroking(true);
    FHost.NotePaintingChange();
    session->StartStroke();  // as the press started it
}

void TPlaybackController::OnRecorderBrushUp()
{
    // Playback's end ends a stroke still running; without one there is nothing to end.
    TPaintingSession* session = FHost.Session();
    if (!session || !FHost.Stroking()) return;
    FHost.SetStroking(false);
    session->StrokeUp();
    UpdateStateWithinMomentSinceStroking();
}

void TPlaybackController::OnRecorderCommand(char command, std::span<const float> params)
{
    Recorder();
    if (FRecorderBinding) FRecorderBinding->OnRecorderCommand(command, params);
}

void TPlaybackController::OnRecorderStop() { UpdateStateWithinMomentSinceStroking(); }

void TPlaybackController::OnRecorderApplyWetness(float wetness)
{
    if (TPaintingSession* session = FHost.Session()) session->SetMasterWetness(wetness, false);
}

void TPlaybackController::UpdateStateWithinMomentSinceStroking()
{
    Recorder();
    FWithinMomentSinceStroking = true;
    FTimerMomentAfterStroke.start();  // a running count starts again from now
}

// The recorder's share of the input step. Playing: one recorded frame sets the pose and runs
// its commands, and the paper dryer counts frames, not wall-clock time, so the frame steps
// paint what a headless run paints. True when the recorder drove the brush this frame (also
// the frame its playback ended in).
bool TPlaybackController::RecorderStep()
{
    FRecorderDroveFrame = false;
    if (!FRecorder) return false;
    const bool inControl = FRecorder->IsInControl();
    FHost.Session()->SetPlayingRecording(inControl);
    if (OnBrush6DOF) OnBrush6DOF(FHost.GetBrush6DOF());
    if (FRecorder->IsPlaying() && !FHost.UserPanning()) {
        FRecorder->ProgressPlaying();
        FHost.ResetIdle();
        FHost.RepaintCanvas();
    }
    FRecorderDroveFrame = inControl;
    return inControl;
}

void TPlaybackController::RecordStep()
{
    if (!FRecorder || !FRecorder->IsRecording() || FHost.UserPanning()) return;
    const TBrushPose& pose = FHost.Session()->BrushPose();
    TBrushPost post;
    post.Pos = {pose.Pos.x, pose.Pos.y, pose.Pos.z};
    post.Pitch = pose.Pitch;
    post.Turn = pose.Turn;
    post.Roll = pose.Roll;
    post.Pressure = pose.Pressure;
    post.StepSpan = FHost.PointerStepSpan();
    FRecorder->RecordPost(post);
}

} // namespace quillora
