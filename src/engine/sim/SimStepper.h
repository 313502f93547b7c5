#pragma once
// TSimStepper: one simulation step per frame. Deposition (dry mask, footprint) while a stroke is
// on the paper, then the water and colour passes (wet mask, colour advection, water flow) every
// FlowSimPeriod steps, then in Full mode the extras (wet-paint blur, pigment adjuster, blender),
// and the bookkeeping. The passes themselves are the simulation's (ISimPassHost::RenderPass); the
// passes see the step through ISimStep.

#include "engine/sim/ActiveRegion.h"
#include "engine/sim/SimStepInterfaces.h"
#include "foundation/MyRect.h"
#include "foundation/StopWatch.h"

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quillora {

// The wet-paint blur: mode 0 off, 1 at stroke end, 2 every Period steps while passes remain.
struct TBlurKernel {
    int Level = 1;
    bool Enabled = true;
    int Mode = 0;
    int Period = 3;
    int RemainingPasses = 0;
    int PassCount = 3, CurrentPassCount = 3;
    void SetPassCount(int n) { PassCount = CurrentPassCount = n; }
};

class TSimStepper : public ISimStep {
public:
    // Reads its settings now and follows their changes (the settings panel writes them).
    explicit TSimStepper(ISimPassHost& host);
    ~TSimStepper() override;
    TSimStepper(const TSimStepper&) = delete;
    TSimStepper& operator=(const TSimStepper&) = delete;

    // Per-tick entry of the forced steps (layer, file, dryer and benchmark work): steps when
    // running (or forced); a pass's EQuilloraError goes to OnGPUException and the next tick steps
    // again.
    void Progress(double deltaTimeSec, bool force);
    void ForceStep() { Progress(1.0, true); }
    // One step (see the class comment); StepInProgress is cleared on every exit.
    void Step(double deltaTimeSec, bool force);
    void StepOnce() { RunNextFrame = true; }
    // The step after a stroke's last one lays the stroke's last dab and ends its blur: the
    // stroke's tail. It belongs to the stroke, so an edit, undo or redo that comes before the
    // next step runs it first (on the layer the stroke painted, inside the stroke's undo step),
    // and a cancelled stroke drops it. True while a tail waits.
    bool StrokeTailPending() const;
    void RunStrokeTail();
    void DropStrokeTail() { WasStroking = false; }
    void SetSingleFrameProgress(bool on) { SingleFrameMode = on; RunNextFrame = !on; }
    void SetSpeedModulus(bool flag) { SpeedModulusFlag = flag; }
    // 0 first order (one pass), 1 second order (two passes), 2 none.
    void SetAdvectionScheme(int scheme);
    // Going from on to off dries the paper (OnDryCompletely).
    void SetWetAreaLock(int mode);
    // Count blur passes into PaintMap and MaskMap, limited to the stroke box when scissored.
    void BlurWetPaint(int count, bool scissored, bool force);
    // Reads the step's settings (enable flags, periods, scissor flow, scheme, blur) from the model.
    void ReadSettings();
    bool IsEconomyFrame() const;

    int AdvectionScheme = 1;
    int StepCount = 0;
    bool WasStroking = false;
    bool StraightenRequest = false;
    int WetAreaLock = 0;
    bool ForceDryMaskPass = true;
    bool SingleFrameMode = false;
    bool RunNextFrame = true;
    double AdjusterTime = 0.0;
    int AdjusterFrames = 0;
    bool SpeedModulusFlag = false;
    bool ScissorFlow = false;
    glm::ivec4 ScissorBox{0};  // x, y, width, height in paint-map texels
    TMyRect FlowRect;          // the same as a rectangle
    double DeltaTime = 0.0;
    bool StepInProgress = false;
    bool AdvectionEnabled = true, WetMaskEnabled = true, DryMaskEnabled = true, WaterFlowEnabled = true;
    int FlowSimPeriod = 1;
    bool WetMaskSyncStep = false;
    glm::vec2 AdjusterOffset{0.0f};
    int WetMaskSyncPeriod = 5;
    int SkipFrames = 0;          // set after layer cycles; each step only counts it down
    int EarlyExitSkippedFrameCount = 0;
    bool SkipEarlyExit = false;
    TBlurKernel BlurKernel;
    double DryMaskPassMs = 0.0, FootprintPassMs = 0.0;

    // Water and colour passes cover the active region alone (false: the whole paper, or the
    // stroke box with ScissorFlow); the maps come out the same either way.
    bool LimitToActiveRegion = true;
    // Steps between probes of the active texels (the box grows by a step's spread meanwhile).
    int ProbePeriod = 4;
    // Steps between issuing a probe and taking its answer. Fixed, so the box (and with it every
    // pass's scissor) follows the steps alone, never how busy the machine was: a replay stays
    // bit-identical. A whole step of passes is far more than the probe's read-back, so the wait
    // at the answer practically never blocks.
    int ProbeAnswerDelay = 1;
    TActiveRegion Active;
    // Within it, the texels whose paint the colour passes may change: where a probe found
    // pigment (or the stroke's pigment waiting), what passes wrote since, grown by what the
    // colour passes spread, and, beyond the box the probe read, wherever the active region grew.
    TActiveRegion Pigment;
    // ISimStep: what the passes read of the step, and the active region's bookkeeping around
    // every pass.
    TSimStepView View() const override;
    bool TakeWetMaskSync() override;
    TMyRect FlowRegion() override;
    bool FlowRegionKnown() const override { return LimitToActiveRegion && Active.Known(); }
    std::vector<TMyRect> FlowRects(int margin) override;
    std::vector<TMyRect> PigmentRects(int flowMargin, int pigmentMargin, float alphaMode) override;
    // The pigment region's rectangles (paint-map texels, `margin` larger) when a probe answered
    // it for paint read in `alphaMode` and the flow passes follow it; nullopt otherwise.
    std::optional<std::vector<TMyRect>> KnownPigmentRects(float alphaMode, int margin) const;
    bool BeforePass() override;
    void AfterPass(TSimPass pass, bool flowPass, const TMyRect& writtenP) override;

    // Hooks of the parts around the step; unset ones do nothing.
    std::function<bool()> IsPaperBusy;          // the paper's exclusive operations: no step
    std::function<void(const std::string&)> OnGPUException;
    std::function<void()> OnDryCompletely;
    std::function<void(int stepCount)> OnExtrasStep;  // flow-mask generator, paint lifter
    std::function<void()> OnFinishStep;         // distance-field refresh, caption, effects tick
    std::function<void()> OnStraighten;

private:
    void RunDeposition(bool force);
    void RunPostDepositionPasses(bool force, bool economy);
    void RunWaterPasses(bool economy);
    double DryMaskPass(bool multiPass);
    double FootprintPass(bool multiPass);
    bool WaterStaysLocal() const;
    void ProbeActiveRegion();
    void StrokeEnded();

    ISimPassHost& FHost;
    std::uint32_t FSettingsToken = 0;
    TActiveProbe FProbe;
    int FProbeIssuedStep = 0;
    float FPigmentAlphaMode = 0.0f;  // the alpha mode the pigment region's answer read the paint in
};

} // namespace quillora
