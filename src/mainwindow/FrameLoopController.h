#pragma once
// TFrameLoopController: the window's frames. A single-shot timer ticks the frame clock once the
// last frame is on screen; each frame takes the input, runs the frame steps and one simulation
// step, and asks for a repaint. With nothing wet, moving or coming in the loop rests until input
// wakes it. Pause sources (the GPU stack, a modal dialog, shutdown) hold it; a frame that fails
// is logged, ends the stroke and shows one box per message. The frame-rate samples of the
// caption and the session report are taken here. The window hosts it: the painting, the input
// step, the canvas.

#include "mainwindow/FrameStatus.h"

#include <QElapsedTimer>
#include <QTimer>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace quillora {

class TGLCadencer;
class TPaintingSession;
enum class TGLCadencerMode;

class TFrameLoopHost {
public:
    virtual ~TFrameLoopHost() = default;
    // The painting; null until it exists and after shutdown.
    virtual TPaintingSession* Session() const = 0;
    // The painting could not be made: nothing runs again.
    virtual bool FatalError() const = 0;
    // The frame's input: the pen, a playing recording or the pointer moves the brush.
    virtual void FrameInput() = 0;
    // A stroke, a pressed pointer or a recording that plays keeps the frames running.
    virtual bool InputHoldsFrames() const = 0;
    // One simulation step of the painting, the brush where the frame's input put it.
    virtual void StepPainting() = 0;
    virtual void MakeCanvasCurrent() = 0;
    virtual void RepaintCanvas() = 0;
    virtual void UpdateFPSOrZoomDisplay() = 0;
    // The once-a-second status tick's checks (before a dialog's pause holds the rest of it).
    virtual void StatusTick() = 0;
    // The artwork's memory use measured again and shown on the console's status line (nothing
    // while the brush strokes).
    virtual void ReportMemoryUse() = 0;
    // A frame failed: a stroke in progress ends there.
    virtual void RecoverFromBrushDown() = 0;
    // The frames run again after a rest (the heads-up clock takes its own pace again).
    virtual void FramesWokeUp() = 0;
    // A box about a failed frame shows: the frames and what runs with them wait for its answer.
    virtual void SetPauseForDialogInteraction(bool value) = 0;
};

class TFrameLoopController {
public:
    explicit TFrameLoopController(TFrameLoopHost& host);
    ~TFrameLoopController();
    TFrameLoopController(const TFrameLoopController&) = delete;
    TFrameLoopController& operator=(const TFrameLoopController&) = delete;

    // Milliseconds without input before the loop may rest.
    static constexpr int NoInputIdleMs = 1000;
    // Frames between two reads of the paper's water (reading it back stalls the pipeline).
    static constexpr int DryCheckPeriod = 15;

    // Extra work run inside each frame's guard, in order (heads-up widgets and tools hook in).
    std::vector<std::function<void()>> FrameSteps;
    // Draw callbacks run after the picture, in order, with the canvas's context current.
    std::vector<std::function<void()>> RenderHooks;
    // Told when the loop goes to rest (true) and at every input (false).
    std::vector<std::function<void(bool resting)>> RestHooks;

    // The painting exists (frames may run) or is gone (shutdown ended).
    bool Running() const { return FRunning; }
    void SetRunning(bool running) { FRunning = running; }
    // The frame clock and the frame-rate timer start, unless a pause holds them.
    void StartClocks();
    // The clock follows the pause sources (the window shows, a pause ended).
    void EnableClock();
    bool ClockEnabled() const;
    // Shutdown: the pause that never ends, the timers stopped.
    void Shutdown();

    // The last frame is on screen: the next one is timed from the clock's minimum step (none
    // while the clock is manual).
    void ArmFrameTimer();
    bool FrameTimerArmed() const { return FFrameTimer.isActive(); }
    // How the clock progresses while the loop runs (the painter's "Cadencer" list, taken at each
    // pointer move): manual stops the frames until another mode is asked for. A resting loop
    // takes the mode its wake-up gives.
    TGLCadencerMode ClockMode() const;
    void SetClockMode(TGLCadencerMode mode);
    // Runs one frame now, whatever the clock's timing.
    void AdvanceSimAndVisual();
    void NotePaintedFrame() { ++FPaintedFrames; }
    int CadencerCount() const { return FCadencerCount; }
    int PaintedFrames() const { return FPaintedFrames; }

    // ---- rest
    // Input came: the rest ends and its count starts again.
    void ResetIdle();
    bool CanGoIdle();
    bool Idling() const { return FIdling; }
    void SetIdling(bool value);
    // Rests now, whatever still moves (the brush faded out by a right click).
    void GoIdle();
    // Milliseconds since the last input.
    qint64 SinceInputMs() const { return FSinceInput.elapsed(); }

    // ---- pauses
    TPauseSources& Pause() { return FPause; }
    const TPauseSources& Pause() const { return FPause; }
    bool SystemPaused() const;
    // A pause asked during a frame takes effect at the next one: nothing waits here.
    void ApplyPause();
    // Frames are skipped while set (a long operation runs its own steps).
    bool CadencerPaused() const { return FCadencerPaused; }
    void SetCadencerPaused(bool value) { FCadencerPaused = value; }
    void SetFPSLimit(double limit);
    double FPSLimit() const { return FFPSLimit; }
    void SetSimulationPausedByUser(bool paused);
    bool SimulationPausedByUser() const { return FPausedByUser; }
    double CadencerMinDeltaTime() const;

    // ---- frame rate and failures
    float NonIdleFPS() const { return FNonIdleFPS; }
    const TAverageFPS& AverageFPS() const { return FAverageFPS; }
    // The caption shows the rate: while frames run for input, the sample counts (stroking apart).
    void SampleShownFrameRate(bool stroking, bool powerSaving);
    // Frame failures logged so far ("CadencerProgress: ..."), and the boxes shown for them.
    const std::vector<std::string>& FrameErrors() const { return FFrameErrors; }
    int FrameErrorBoxes() const { return FFrameErrorBoxes; }
    // A frame failed, in its step or its drawing: logged, the stroke ended, one box a message.
    void FrameFailed(const std::string& message);

private:
    void FrameTimerTimeout();
    void Progress();
    void WakeUp();
    bool PaperDry();
    void MeasureFrameRate();

    TFrameLoopHost& FHost;
    std::unique_ptr<TGLCadencer> FCadencer;
    QTimer FFrameTimer, FRateTimer;
    QElapsedTimer FSinceInput, FFPSClock;
    TPauseSources FPause;
    bool FRunning = false;
    bool FIdling = false;
    bool FPausedByUser = false;
    bool FCadencerPaused = false;
    double FFPSLimit = 200;
    int FCadencerCount = 0;
    int FPaintedFrames = 0, FFramesAtMeasure = 0;
    int FRateTicks = 0;
    float FNonIdleFPS = 0;
    TAverageFPS FAverageFPS;
    bool FPaperDry = false;
    int FFramesSinceDryCheck = 0;
    std::vector<std::string> FFrameErrors;
    std::set<std::string> FShownFrameErrors;
    int FFrameErrorBoxes = 0;
};

} // namespace quillora
