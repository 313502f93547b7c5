#pragma once
// TPlaybackController: the window as the stroke recorder's playback target and recording source.
// The frame step records the brush pose while recording and plays one frame while playing;
// played poses, strokes and commands take the paths the pen, the panels and the commands take,
// through the window that hosts it.

#include "engine/session/PaintingSession.h"
#include "input/StrokeFrame.h"

#include <QTimer>

#include <functional>
#include <memory>
#include <span>

namespace quillora {

class TEnginePlaybackTarget;
class TFrBrush;
class TFrColors;
class TFrPaperOp;
class TStrokePlayer;
class TStrokeRecorder;

class TPlaybackHost {
public:
    virtual ~TPlaybackHost() = default;
    // The painting; null until it exists and after shutdown.
    virtual TPaintingSession* Session() const = 0;
    // The brush takes a pose as the pen gives it.
    virtual void SetBrush6DOF(const TBrushPose& brushPose, bool ignoreOrientation, bool updatePhysics) = 0;
    virtual TBrushPost GetBrush6DOF() const = 0;
    // The pointer's time of this frame's brush move, in simulation steps: read with each pose
    // recorded; a played pose sets it for the step that moves the brush there.
    virtual float PointerStepSpan() const = 0;
    virtual void SetPointerStepSpan(float span) = 0;
    virtual bool Stroking() const = 0;
    virtual void SetStroking(bool stroking) = 0;
    // The painter pans the view: nothing is recorded or played meanwhile.
    virtual bool UserPanning() const = 0;
    virtual void ResetIdle() = 0;
    virtual void RepaintCanvas() = 0;
    // ---- the commands a recording gives
    virtual bool CanUndoRedoNow() const = 0;
    virtual bool DoUserUndo() = 0;
    virtual bool DoUserRedo() = 0;
    // The painting changed since it was saved.
    virtual void NotePaintingChange() = 0;
    // The recording's clear: wet and settled paint of the paper.
    virtual void ClearPaperByRecording() = 0;
    // ---- the panels played operations go through; null while a panel does not exist
    virtual TFrBrush* BrushPanel() const = 0;
    virtual TFrColors* ColorPanel() const = 0;
    virtual TFrPaperOp* PaperOpPanel() const = 0;
};

class TPlaybackController {
public:
    explicit TPlaybackController(TPlaybackHost& host);
    ~TPlaybackController();
    TPlaybackController(const TPlaybackController&) = delete;
    TPlaybackController& operator=(const TPlaybackController&) = delete;

    // The stroke recorder the frame step records into and plays from; its pose, configuration,
    // stroke and command events are bound to the handlers below once the painting exists.
    TStrokeRecorder& Recorder();
    // What recordings played in the window act on (the panels follow them).
    TEnginePlaybackTarget& PlaybackTarget();
    // The handlers a played recording reaches the painting through: the same operations the
    // pen, the panels and the commands cause.
    void OnRecorderApplyBrushPost(const TBrushPost& brushPost, bool updatePhysics);
    void OnRecorderApplyBrushConfig(const TSpineConfig& brushConfig);
    void OnRecorderBrushDown();
    void OnRecorderBrushUp();
    void OnRecorderCommand(char command, std::span<const float> params);
    void OnRecorderStop();
    void OnRecorderApplyWetness(float wetness);
    // Restarts the moment after a stroke (its 500 ms count starts now).
    void UpdateStateWithinMomentSinceStroking();
    bool WithinMomentSinceStroking() const { return FWithinMomentSinceStroking; }
    QTimer& TimerMomentAfterStroke() { return FTimerMomentAfterStroke; }
    // The recorder plays or is paused: the pen does not drive the brush.
    bool RecorderInControl() const;
    // The recorder has frames to play: the loop may not idle.
    bool NeedProgress() const;
    // Each frame while the recorder is visible and shows the brush pose (the recorder window).
    std::function<void(const TBrushPost&)> OnBrush6DOF;

    // ---- the frame loop's share
    // Plays one frame while playing; true when the recorder drove the brush this frame (also the
    // frame its playback ended in).
    bool RecorderStep();
    bool DroveFrame() const { return FRecorderDroveFrame; }
    // A colour loaded since the last stroke is recorded before the stroke that paints with it.
    void RecordColorLoadingAtStrokeStart();
    // Records the brush pose while recording.
    void RecordStep();
    // The painting goes away: what was bound to it goes too.
    void UnbindPainting();

private:
    void BindRecorder();
    TPlaybackHost& FHost;
    std::unique_ptr<TStrokeRecorder> FRecorder;
    std::unique_ptr<TEnginePlaybackTarget> FPlaybackTarget;
    std::unique_ptr<TStrokePlayer> FRecorderBinding;
    QTimer FTimerMomentAfterStroke;
    bool FWithinMomentSinceStroking = false;
    bool FRecorderDroveFrame = false;
};

} // namespace quillora
