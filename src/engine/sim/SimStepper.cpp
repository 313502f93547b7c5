/*
 * Decides on every simulation step which render passes run and in what order, and fires them
 * through ISimPassHost. Progress gates a step and catches its errors; Step then runs the brush
 * deposition, the end of a stroke, the water and colour passes and finally blur and stamping.
 * Settings are mirrored in fields that a subscription refreshes. To save work, the flow passes are
 * narrowed to an active and a pigment region, which probes of the maps establish, BeforePass and
 * AfterPass keep valid around each pass, and FlowRects and PigmentRects hand out. A write that
 * AfterPass has not accounted for makes both regions unknown until a new probe answers.
 */
#include "engine/sim/SimStepper.h"

#include "engine/gpu/UniformGroups.h"
#include "params/SettingsModel.h"
#include "params/SimulationSettings.h"

#include <algorithm>

#include <cmath>
#include <span>

namespace quillora {

using enum TSettingId;

namespace {

// StepInProgress is true exactly while a step runs: cleared on every exit, a throwing pass included.
struct TStepGuard {
    bool& Flag;
    explicit TStepGuard(bool& flag) : Flag(flag) { Flag = true; }
    ~TStepGuard() { Flag = false; }
};

} // namespace

TSimStepper::TSimStepper(ISimPassHost& host) : FHost(host)
{
    ReadSettings();
    // ReadSettings caches values, so a setting newly cached there needs a case here as well;
    // otherwise its old value stays in use until one of the listed settings changes.
    FSettingsToken = FHost.Settings().Subscribe([this](TSettingId id, double) {
        switch (id) {
        case sCheckBox_Color_Advection_Enabled:
        case sCheckBox_Mask_Evolution_Enabled:
        case sCheckBox_Dry_Mask_Evolution_Enabled:
        case sCheckBox_WaterFlow_LBM_Enabled:
        case sCheckBox_ScissorFlow:
        case sFrameSlider_FlowSimFreq:
        case sFrameSlider_WetMask_Sync_Interval:
        case sComboBoxEx_Advection_Scheme:
        case sComboBox_Blur_Mode:
        case sCheckBox_BlurPassEnabled:
        case sSpinEdit_Blur_Pass_Count: ReadSettings(); break;
        default: break;
        }
    });
}

// The callback captures this object, so it must be gone before the object is.
TSimStepper::~TSimStepper() { FHost.Settings().Unsubscribe(FSettingsToken); }

void TSimStepper::ReadSettings()
{
    const TSettingsModel& m = FHost.Settings();
    AdvectionEnabled = m.Checked(sCheckBox_Color_Advection_Enabled);
    WetMaskEnabled = m.Checked(sCheckBox_Mask_Evolution_Enabled);
    DryMaskEnabled = m.Checked(sCheckBox_Dry_Mask_Evolution_Enabled);
    WaterFlowEnabled = m.Checked(sCheckBox_WaterFlow_LBM_Enabled);
    ScissorFlow = m.Checked(sCheckBox_ScissorFlow);
    // Kept at 1 or more because the periods serve as divisors of StepCount.
    FlowSimPeriod = std::max(1, m.IntValue(sFrameSlider_FlowSimFreq));
    WetMaskSyncPeriod = std::max(1, m.IntValue(sFrameSlider_WetMask_Sync_Interval));
    SetAdvectionScheme(m.ItemIndex(sComboBoxEx_Advection_Scheme));
    const TBlurKernelSettings blur = BlurKernelSettings(m);
    BlurKernel.Mode = blur.Mode;
    BlurKernel.Level = blur.Level;
    BlurKernel.Period = blur.Frames;
    BlurKernel.Enabled = m.Checked(sCheckBox_BlurPassEnabled);
    BlurKernel.SetPassCount(m.IntValue(sSpinEdit_Blur_Pass_Count));
}

void TSimStepper::SetAdvectionScheme(int scheme) { AdvectionScheme = std::clamp(scheme, 0, 2); }

// OnDryCompletely fires only when a lock is released: going from 2 to 0 calls it, while 2 to 1 or
// 0 to 1 does not.
void TSimStepper::SetWetAreaLock(int mode)
{
    if (mode == WetAreaLock) return;
    const bool wasOn = WetAreaLock > 0;
    WetAreaLock = mode;
    if (wasOn && mode <= 0 && OnDryCompletely) OnDryCompletely();
}

// A quick stroke makes a step economical, which leaves out the water passes, blur, stamping and
// extras; the pusher, the pigment adjuster and SpeedModulusFlag each rule it out.
bool TSimStepper::IsEconomyFrame() const
{
    const TSimBrushInput& b = FHost.BrushInput();
    return FHost.Environment().QuickStrokeMode && !b.PusherMode && !b.PigmentAdjusterMode && !SpeedModulusFlag;
}

// Forcing only overrides a cleared RunNextFrame; the step itself still runs unforced. An
// EQuilloraError ends the step early, so StepCount and WasStroking keep their values and the same
// step number is tried again.
void TSimStepper::Progress(double deltaTimeSec, bool force)
{
    if (!RunNextFrame && !force) return;
    try {
        Step(deltaTimeSec, false);
    } catch (const EQuilloraError& e) {
        if (OnGPUException) OnGPUException(e.what());
    }
}

void TSimStepper::Step(double deltaTimeSec, bool force)
{
    // Tested before SkipFrames, so calls made while the paper is busy do not use up the frames to
    // skip.
    if (IsPaperBusy && IsPaperBusy()) return;
    if (SkipFrames > 0) {
        --SkipFrames;
        return;
    }
    DeltaTime = deltaTimeSec;
    TStepGuard guard(StepInProgress);
    const TSimBrushInput& b = FHost.BrushInput();
    // WasStroking lets deposition run for one more step after pen-up, so the last stretch of the
    // stroke still lands; StrokeEnded comes after it so that its blur includes that stretch.
    if (((b.Stroking || WasStroking || b.SprayerMode || b.DripperMode) && FHost.UseFootprintBuffer() && !FHost.Environment().LayerPanning) || force)
        RunDeposition(force);
    if (WasStroking && !b.Stroking) StrokeEnded();
    RunPostDepositionPasses(force, IsEconomyFrame());

    if (StraightenRequest) {
        if (OnStraighten) OnStraighten();
        StraightenRequest = false;
    }
    // In single-frame mode this stops Progress after one step until RunNextFrame is set again or
    // the call is forced.
    RunNextFrame = !SingleFrameMode;
    ++StepCount;
    // The counter is raised before the test, so the flag survives ten completed steps and is
    // cleared on the eleventh.
    if (SkipEarlyExit && ++EarlyExitSkippedFrameCount > 10) {
        SkipEarlyExit = false;
        EarlyExitSkippedFrameCount = 0;
    }
    // Updated only after the deposition and stroke-end tests, which compare this step's pen state
    // with the previous one.
    WasStroking = b.Stroking;
    if (OnFinishStep) OnFinishStep();
}

bool TSimStepper::StrokeTailPending() const { return WasStroking && !FHost.BrushInput().Stroking; }

// Finishes a lifted stroke without waiting for the next step. StepCount does not advance and no
// water passes run; clearing WasStroking at the end keeps the next step from ending the same
// stroke twice.
void TSimStepper::RunStrokeTail()
{
    // Within a step the step itself runs it.
    if (!StrokeTailPending() || StepInProgress) return;
    const TSimBrushInput& b = FHost.BrushInput();
    TStepGuard guard(StepInProgress);
    // As the step's own deposition would run it, then its end of the stroke.
    if (FHost.UseFootprintBuffer() && !FHost.Environment().LayerPanning) RunDeposition(false);
    StrokeEnded();
    WasStroking = b.Stroking;
}

void TSimStepper::RunDeposition(bool /*force*/)
{
    const TSettingsModel& m = FHost.Settings();
    const TSimBrushInput& b = FHost.BrushInput();
    // Scissored passes keep the rest of each map current themselves (TModPaintSim::Render), so
    // no whole-map copy precedes them.
    const float w = NewStrokeWetness(m, {b.WetnessOrStrength, b.EraserOrPigmentAdjuster(), b.PigmentAdjusterMode,
                                         FHost.LiteMode()});
    const bool multi = w < 0.5f || b.EraserOn() || FHost.LiteMode();
    // With a wetness of 0.1 both multi and update hold; at 0.3 multi still holds, but the dry mask
    // is left alone unless it is set to update always, the eraser is on or a pass is forced. Lock
    // mode 1 blocks the update unless Ctrl is held, while mode 2 does not block it here.
    const bool update = (w < 0.2f || m.Checked(sCheckBoxAlwaysUpdateDryMask)) &&
                        !((WetAreaLock == 1 && !FHost.Environment().CtrlPressed) || b.PusherMode);
    if ((DryMaskEnabled && (update || b.EraserOn())) || ForceDryMaskPass) {
        DryMaskPassMs = DryMaskPass(m.Checked(sCheckBox_MultiPass_FB) && multi);
        // The request is good for one pass, and is cleared only after the pass has returned.
        ForceDryMaskPass = false;
    }
    if (!b.PigmentAdjusterMode && (!b.Erasing() || m.Checked(sSwitch_Brush_ApplyTo_ActivePaint)))
        FootprintPassMs = FootprintPass(m.Checked(sCheckBox_MultiPass_Footprint) && multi && update && FHost.FullMode());
    if (b.OnStrokeProgress) b.OnStrokeProgress(std::hypot(b.MotionVector.x, b.MotionVector.z));
}

// The back surface is drawn first in a pass of its own and the front follows, the only one that
// may carry the stripe. The mesh selection is put back to the plain front afterwards. The result
// is elapsed time in milliseconds: 5000 ticks at 10,000,000 per second give 0.5.
double TSimStepper::DryMaskPass(bool multiPass)
{
    TStopWatch watch(true);
    const TSimBrushInput& b = FHost.BrushInput();
    if (multiPass) {
        if (b.SelectMeshes) b.SelectMeshes(TMeshInUse::uhBack, TStripeUse::usNone);
        FHost.RenderPass(TSimPass::spDryMask);
    }
    if (b.SelectMeshes) b.SelectMeshes(TMeshInUse::uhFront, b.RenderStripe ? TStripeUse::usNormal : TStripeUse::usNone);
    FHost.RenderPass(TSimPass::spDryMask);
    if (b.SelectMeshes) b.SelectMeshes(TMeshInUse::uhFront, TStripeUse::usNone);
    return double(watch.ElapsedTicks()) * 1000.0 / double(watch.Frequency());
}

// Unlike the dry mask, multi-pass here means a single render with back and front selected
// together.
double TSimStepper::FootprintPass(bool multiPass)
{
    TStopWatch watch(true);
    const TSimBrushInput& b = FHost.BrushInput();
    if (b.SelectMeshes)
        b.SelectMeshes(multiPass ? TMeshInUse::uhBackAndFront : TMeshInUse::uhFront,
                       b.RenderStripe ? TStripeUse::usAA : TStripeUse::usNone);
    FHost.RenderPass(TSimPass::spFootprint);
    if (b.SelectMeshes) b.SelectMeshes(TMeshInUse::uhFront, TStripeUse::usNone);
    return double(watch.ElapsedTicks()) * 1000.0 / double(watch.Frequency());
}

void TSimStepper::RunPostDepositionPasses(bool force, bool economy)
{
    const TSimBrushInput& b = FHost.BrushInput();
    // With a sync period of 5 this is true on steps 0, 5, 10 and so on, and on even steps too
    // while a moisture delta applies. It is worked out anew each step, so a request nobody took
    // does not carry over.
    WetMaskSyncStep = FHost.FullMode() && WetAreaLock == 0 &&
                      (StepCount % std::max(1, WetMaskSyncPeriod) == 0 ||
                       (FHost.Environment().ApplyingMoistureDelta && StepCount % 2 == 0));
    if (!b.PigmentAdjusterMode && !b.BlenderMode && (FlowSimPeriod <= 1 || StepCount % FlowSimPeriod == 0))
        RunWaterPasses(economy);
    if (!FHost.FullMode() || economy) return;

    // In mode 2 StrokeEnded loads the number of passes and one is spent on each matching step: 3
    // passes with a period of 4 run on the next three step counts divisible by 4. A forced step
    // blurs whatever the mode.
    if (BlurKernel.Enabled &&
        (force || (BlurKernel.RemainingPasses > 0 && BlurKernel.Mode == 2 && StepCount % std::max(1, BlurKernel.Period) == 0))) {
        BlurWetPaint(1, true, force);
        --BlurKernel.RemainingPasses;
    }
    if (b.PigmentAdjusterMode) {
        AdjusterTime += DeltaTime;
        ++AdjusterFrames;
        // DeltaTime is in seconds, so the setting counts hundredths of a second: at 50 the copies
        // are renewed once more than 0.5 s has built up. This comes before the stamp, so the stamp
        // works on the renewed copies.
        if (AdjusterTime * 100.0 > FHost.Settings().Value(sFrameSlider_rubber_Sync_Freq)) {
            FHost.SyncAdjusterMaps();
            AdjusterTime = 0.0;
            AdjusterFrames = 0;
        }
        if (b.TouchesPaper) FHost.RenderPass(TSimPass::spStamp2D);
    }
    if (b.BlenderMode && b.TouchesPaper) FHost.RenderPass(TSimPass::spStamp2D);
    if (OnExtrasStep) OnExtrasStep(StepCount);
}

void TSimStepper::RunWaterPasses(bool economy)
{
    const TSimBrushInput& b = FHost.BrushInput();
    // Done before the economy exit, so the scissor rectangle follows the stroke even on steps that
    // draw no water.
    if (ScissorFlow) {
        FlowRect = SceneRectToTexels(b.StrokeRect, FHost.PaperSize(), FHost.GridDim(TSimGrid::sgPaint));
        ScissorBox = {FlowRect.Left, FlowRect.Top, FlowRect.GetWidth(), FlowRect.GetHeight()};
    }
    if (economy) return;
    const bool limited = LimitToActiveRegion && WaterStaysLocal();
    // While water may appear anywhere, a region found earlier proves nothing, so both are dropped
    // and the passes cover the whole paper, or the scissor rectangle.
    if (!limited) {
        Active.Invalidate();
        Pigment.Invalidate();
    }
    // The answer is asked for only after ProbeAnswerDelay steps: issued at step 100 with a delay
    // of 3, from step 103 on. If none has come yet, the probe stays pending and is asked again on
    // a later run.
    if (Active.ProbePending() && StepCount - FProbeIssuedStep >= ProbeAnswerDelay)
        if (std::optional<TMyRect> a = FProbe.Answer(true)) {
            Active.ProbeAnswered(Active.PendingProbe(), *a, &FProbe.AnswerRuns());
            // The paper beyond the box the probe read may hold pigment anywhere.
            const TDim2D P = FHost.GridDim(TSimGrid::sgPaint);
            const TMyRect probed = FProbe.TileBox();
            std::vector<TMyRect> runs = FProbe.PigmentRuns();
            TMyRect box = FProbe.PigmentBox();
            // Everything outside the probed box is added as if it held pigment. On a paper 1000
            // wide where only the left 400 columns were probed, the right 600 become an extra run
            // and the box grows to the full width. An empty probed box takes nothing away, so the
            // whole paper is added.
            for (const TMyRect& r : RectMinus(TMyRect::Create(0, 0, P.Width, P.Height), std::span(&probed, probed.IsEmpty() ? 0 : 1))) {
                runs.push_back(r);
                box.Union(r);
            }
            Pigment.ProbeAnswered(Pigment.PendingProbe(), box, &runs);
            // Which texels count as pigment depends on the alpha mode, so the mode is kept for
            // KnownPigmentRects to compare.
            FPigmentAlphaMode = FProbe.AlphaMode();
        }
    // Lite mode needs this pass only while the paint load carries wetness.
    if ((FHost.FullMode() || b.LoadWetness > 0.0f) && WetMaskEnabled) {
        FHost.RenderPass(TSimPass::spWetMask);
        if (b.TickExpression) b.TickExpression();
    }
    if (AdvectionEnabled) {
        if (AdvectionScheme == 1) {
            FHost.RenderPass(TSimPass::spAdvectPass1);
            FHost.RenderPass(TSimPass::spAdvectPass2);
        } else {
            FHost.RenderPass(TSimPass::spColorUpdate);
        }
    }
    if (WaterFlowEnabled) {
        // The dry-up flags must be at this step before the water pass reads them.
        FHost.RunDryUp();
        FHost.RenderPass(TSimPass::spWaterFlow);
    }
    // Probing comes last so that it reads the maps as this step's passes left them. An unknown
    // region is probed at once, a known one every ProbePeriod steps, and there is never more than
    // one probe pending.
    if (limited && !Active.ProbePending() && (!Active.Known() || StepCount % std::max(1, ProbePeriod) == 0))
        ProbeActiveRegion();
}

// Water stays where it is wet unless the dryer wets the whole paper (negative evaporation) or
// re-wets what the stroke painted, or a special effect's map is a source or sink anywhere; the
// lite modes keep their water in the wet mask alone.
bool TSimStepper::WaterStaysLocal() const
{
    const TSimEnvironment& env = FHost.Environment();
    if (FHost.LiteMode() || env.SFXApply) return false;
    if (env.ApplyingMoistureDelta && env.MoistureDelta > 0.0f) return false;
    return EvaporationVector(FHost.Settings(), env.NonIdleFPS, env.Drying, env.SFXSink).x >= 0.0f;
}

TMyRect TSimStepper::FlowRegion()
{
    const TDim2D P = FHost.GridDim(TSimGrid::sgPaint);
    TMyRect r = LimitToActiveRegion ? Active.Box() : TMyRect::Create(0, 0, P.Width, P.Height);
    if (ScissorFlow) r.Intersect(FlowRect);
    // Whatever coordinates an empty intersection ends up with, callers get the default rectangle.
    return r.IsEmpty() ? TMyRect{} : r;
}

// The margin applies only to probed rectangles; an unknown region comes back as one rectangle
// without it. Clipping follows the growth, so the margin cannot reach past the scissor rectangle,
// and rectangles clipped to nothing are dropped, which may leave the list empty.
std::vector<TMyRect> TSimStepper::FlowRects(int margin)
{
    if (!FlowRegionKnown()) return {FlowRegion()};
    std::vector<TMyRect> rects = Active.Rects(margin);
    if (ScissorFlow)
        for (TMyRect& r : rects) r.Intersect(FlowRect);
    std::erase_if(rects, [](const TMyRect& r) { return r.IsEmpty(); });
    return rects;
}

// No value means that nothing is known and the caller must draw the whole flow region; an empty
// list means that no place can hold pigment and there is nothing to draw. The two must not be
// confused.
std::optional<std::vector<TMyRect>> TSimStepper::KnownPigmentRects(float alphaMode, int margin) const
{
    if (!FlowRegionKnown() || !Pigment.Known() || alphaMode != FPigmentAlphaMode) return std::nullopt;
    return Pigment.Rects(margin);
}

std::vector<TMyRect> TSimStepper::PigmentRects(int flowMargin, int pigmentMargin, float alphaMode)
{
    std::vector<TMyRect> flow = FlowRects(flowMargin);
    const std::optional<std::vector<TMyRect>> pigment = KnownPigmentRects(alphaMode, pigmentMargin);
    return pigment ? RectsIntersect(*pigment, flow) : flow;
}

// A change of paper size is handled first, because the regions are measured in paint-map texels
// and mean nothing on another grid. After that the highest map serial tells whether anything was
// written since the last AfterPass; Active decides for both regions, which are accounted for
// together.
bool TSimStepper::BeforePass()
{
    const TDim2D P = FHost.GridDim(TSimGrid::sgPaint);
    if (!Active.Fits(P.Width, P.Height)) {
        Active.Reset(P.Width, P.Height);
        Pigment.Reset(P.Width, P.Height);
    }
    if (Active.Untouched(FHost.FlowMapsSerial())) return false;
    Active.Invalidate();
    Pigment.Invalidate();
    return true;
}

// The wet front reaches one texel further per pass; water one water cell, which the texels of
// the cells it leaves already cover but for the cell's other texels. Pigment moves a texel per
// colour pass; the pigment region grows with the active region too, so that paper the probe did
// not read stays in it wherever the active region reaches.
void TSimStepper::AfterPass(TSimPass pass, bool flowPass, const TMyRect& writtenP)
{
    if (flowPass) {
        int grown = 0;
        if (pass == TSimPass::spWetMask) grown = 1;
        // With a ratio of 4 a water cell spans 4 texels, so the region grows by the 3 others; a
        // ratio of 1 adds nothing.
        if (pass == TSimPass::spWaterFlow) grown = std::max(1, FHost.LBMRatio()) - 1;
        Active.Grow(grown);
        const bool colour = pass == TSimPass::spAdvectPass1 || pass == TSimPass::spAdvectPass2 || pass == TSimPass::spColorUpdate;
        // A colour pass moves pigment by one texel while the active region stays as it is; the
        // other flow passes grow both regions alike.
        Pigment.Grow(colour ? 1 : grown);
    } else {
        Active.AddWritten(writtenP);
        Pigment.AddWritten(writtenP);
    }
    // Read after the pass has written, so its own writes count as known; without this the next
    // BeforePass would take them for foreign ones and drop both regions.
    Active.AccountFor(FHost.FlowMapsSerial());
    Pigment.AccountFor(FHost.FlowMapsSerial());
}

// Both regions are told of the probe because its one answer later serves both. Only the active box
// is read, which is why the answer has to be completed with the paper around it.
void TSimStepper::ProbeActiveRegion()
{
    Active.ProbeIssued();
    Pigment.ProbeIssued();
    FProbeIssuedStep = StepCount;
    FHost.IssueActiveProbe(FProbe, Active.Box());
}

// The first step after pen-up: "On Up" blurs the wet paint now; the periodic blur is re-armed.
void TSimStepper::StrokeEnded()
{
    // Mode 1 runs all its passes at once and over the whole map, but unforced, so the wetness
    // threshold below can still suppress them.
    if (BlurKernel.Mode == 1 && BlurKernel.Enabled && FHost.FullMode()) BlurWetPaint(BlurKernel.PassCount, false, false);
    if (BlurKernel.Mode == 2) BlurKernel.RemainingPasses = BlurKernel.PassCount;
}

// A load wetter than the threshold suppresses the blur, unless the blur is forced or the wet area
// is locked.
void TSimStepper::BlurWetPaint(int count, bool scissored, bool force)
{
    if (!force && WetAreaLock <= 0 &&
        FHost.BrushInput().LoadWetness > FHost.Settings().ValueF(sFrameSlider_Blur_Wetness_Thres))
        return;
    for (int i = 0; i < count; ++i) FHost.RenderPass(TSimPass::spColorBlur, scissored);
}

TSimStepView TSimStepper::View() const
{
    TSimStepView v;
    v.StepCount = StepCount;
    v.DeltaTime = DeltaTime;
    v.WetAreaLock = WetAreaLock;
    v.WetMaskSyncStep = WetMaskSyncStep;
    v.AdvectionScheme = AdvectionScheme;
    v.AdjusterOffset = AdjusterOffset;
    v.BlurPassCount = BlurKernel.CurrentPassCount;
    v.BlurEnabled = BlurKernel.Enabled;
    return v;
}

// Reading clears the request, so a second bind in the same step gets false, and so does View()
// from then on.
bool TSimStepper::TakeWetMaskSync()
{
    const bool sync = WetMaskSyncStep;
    WetMaskSyncStep = false;
    return sync;
}

} // namespace quillora
