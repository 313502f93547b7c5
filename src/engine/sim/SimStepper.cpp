#include "engine/sim/SimStepper.h"

#include "engine/sim/ModPaintSim.h"

#include <cmath>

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

TSimStepper::TSimStepper(TModPaintSim& owner) : Owner(owner)
{
    ReadSettings();
    FSettingsToken = Owner.Settings().Subscribe([this](TSettingId id, double) {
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

TSimStepper::~TSimStepper() { Owner.Settings().Unsubscribe(FSettingsToken); }

void TSimStepper::ReadSettings()
{
    const TSettingsModel& m = Owner.Settings();
    AdvectionEnabled = m.Checked(sCheckBox_Color_Advection_Enabled);
    WetMaskEnabled = m.Checked(sCheckBox_Mask_Evolution_Enabled);
    DryMaskEnabled = m.Checked(sCheckBox_Dry_Mask_Evolution_Enabled);
    WaterFlowEnabled = m.Checked(sCheckBox_WaterFlow_LBM_Enabled);
    ScissorFlow = m.Checked(sCheckBox_ScissorFlow);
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

void TSimStepper::SetWetAreaLock(int mode)
{
    if (mode == WetAreaLock) return;
    const bool wasOn = WetAreaLock > 0;
    WetAreaLock = mode;
    if (wasOn && mode <= 0 && OnDryCompletely) OnDryCompletely();
}

bool TSimStepper::ScissoringInUse() const
{
    return Owner.Settings().Checked(sCheckBox_Scissoring) && !Owner.Brush.SprayerMode;
}

bool TSimStepper::IsEconomyFrame() const
{
    const TSimBrushInput& b = Owner.Brush;
    return Owner.Env.QuickStrokeMode && !b.PusherMode && !b.PigmentAdjusterMode && !SpeedModulusFlag;
}

void TSimStepper::Progress(double deltaTimeSec, bool force)
{
    if (Owner.Env.UserPanning) {
        if (OnUserPanning) OnUserPanning();
        return;
    }
    if (RunNextFrame || force) {
        try {
            Step(deltaTimeSec, false);
        } catch (const EQuilloraError& e) {
            if (OnGPUException) OnGPUException(e.what());
        }
    }
    if (OnAfterProgress) OnAfterProgress();
}

void TSimStepper::Step(double deltaTimeSec, bool force)
{
    if (IsPaperBusy && IsPaperBusy()) return;
    if (SkipFrames > 0) {
        --SkipFrames;
        return;
    }
    DeltaTime = deltaTimeSec;
    TStepGuard guard(StepInProgress);
    const TSimBrushInput& b = Owner.Brush;
    if (((b.Stroking || WasStroking || b.SprayerMode) && Owner.UseFootprintBuffer() && !Owner.Env.LayerPanning) || force)
        RunDeposition(force);
    if (WasStroking && !b.Stroking) StrokeEnded();
    RunPostDepositionPasses(force, IsEconomyFrame());

    if (StraightenRequest) {
        if (OnStraighten) OnStraighten();
        StraightenRequest = false;
    }
    RunNextFrame = !SingleFrameMode;
    ++StepCount;
    if (SkipEarlyExit && ++EarlyExitSkippedFrameCount > 10) {
        SkipEarlyExit = false;
        EarlyExitSkippedFrameCount = 0;
    }
    WasStroking = b.Stroking;
    if (OnFinishStep) OnFinishStep();
}

void TSimStepper::RunDeposition(bool /*force*/)
{
    const TSettingsModel& m = Owner.Settings();
    const TSimBrushInput& b = Owner.Brush;
    // Scissored passes keep the rest of each map current themselves (TModPaintSim::Render), so
    // no whole-map copy precedes them.
    const float w = NewStrokeWetness(m, {b.WetnessOrStrength, b.EraserOrPigmentAdjuster(), b.PigmentAdjusterMode,
                                         Owner.LiteMode()});
    const bool multi = w < 0.5f || b.EraserOn() || Owner.LiteMode();
    const bool update = (w < 0.2f || m.Checked(sCheckBoxAlwaysUpdateDryMask)) &&
                        !((WetAreaLock == 1 && !Owner.Env.CtrlPressed) || b.PusherMode);
    if ((DryMaskEnabled && (update || b.EraserOn())) || ForceDryMaskPass) {
        DryMaskPassMs = DryMaskPass(m.Checked(sCheckBox_MultiPass_FB) && multi);
        ForceDryMaskPass = false;
    }
    if (!b.PigmentAdjusterMode && (!b.Erasing() || m.Checked(sSwitch_Brush_ApplyTo_ActivePaint)))
        FootprintPassMs = FootprintPass(m.Checked(sCheckBox_MultiPass_Footprint) && multi && update && Owner.FullMode());
    if (b.OnStrokeProgress) b.OnStrokeProgress(std::hypot(b.MotionVector.x, b.MotionVector.z));
}

double TSimStepper::DryMaskPass(bool multiPass)
{
    TStopWatch watch(true);
    const TSimBrushInput& b = Owner.Brush;
    if (multiPass) {
        if (b.SelectMeshes) b.SelectMeshes(TMeshInUse::uhBack, TStripeUse::usNone);
        Owner.Render(Owner.FBODryMaskUpdate);
    }
    if (b.SelectMeshes) b.SelectMeshes(TMeshInUse::uhFront, b.UseStripe ? TStripeUse::usNormal : TStripeUse::usNone);
    Owner.Render(Owner.FBODryMaskUpdate);
    if (b.SelectMeshes) b.SelectMeshes(TMeshInUse::uhFront, TStripeUse::usNone);
    return double(watch.ElapsedTicks()) * 1000.0 / double(watch.Frequency());
}

double TSimStepper::FootprintPass(bool multiPass)
{
    TStopWatch watch(true);
    const TSimBrushInput& b = Owner.Brush;
    if (b.SelectMeshes)
        b.SelectMeshes(multiPass ? TMeshInUse::uhBackAndFront : TMeshInUse::uhFront,
                       b.UseStripe ? TStripeUse::usAA : TStripeUse::usNone);
    Owner.Render(Owner.FBOFootprintUpdate);
    if (b.SelectMeshes) b.SelectMeshes(TMeshInUse::uhFront, TStripeUse::usNone);
    return double(watch.ElapsedTicks()) * 1000.0 / double(watch.Frequency());
}

void TSimStepper::RunPostDepositionPasses(bool force, bool economy)
{
    const TSimBrushInput& b = Owner.Brush;
    WetMaskSyncStep = Owner.FullMode() && WetAreaLock == 0 &&
                      (StepCount % std::max(1, WetMaskSyncPeriod) == 0 ||
                       (Owner.Env.ApplyingMoistureDelta && StepCount % 2 == 0));
    if (!b.PigmentAdjusterMode && !b.BlenderMode && (FlowSimPeriod <= 1 || StepCount % FlowSimPeriod == 0))
        RunWaterPasses(economy);
    if (!Owner.FullMode() || economy) return;

    if (BlurKernel.Enabled &&
        (force || (BlurKernel.RemainingPasses > 0 && BlurKernel.Mode == 2 && StepCount % std::max(1, BlurKernel.Period) == 0))) {
        BlurWetPaint(1, true, force);
        --BlurKernel.RemainingPasses;
    }
    if (b.PigmentAdjusterMode) {
        AdjusterTime += DeltaTime;
        ++AdjusterFrames;
        if (AdjusterTime * 100.0 > Owner.Settings().Value(sFrameSlider_rubber_Sync_Freq)) {
            TTextureOp& op = Owner.TextureOp();
            op.CopyTexture(Owner.DryPaintMapFloat(), Owner.DryPaintSet().Read("DryPaintMap"));
            op.CopyTexture(Owner.SupPaintMap(), Owner.PaintMapSet().Read("PaintMap"));
            AdjusterTime = 0.0;
            AdjusterFrames = 0;
        }
        if (b.TouchesPaper) Owner.Render(Owner.FBOStamp2D);
    }
    if (b.BlenderMode && b.TouchesPaper) Owner.Render(Owner.FBOStamp2D);
    if (OnExtrasStep) OnExtrasStep(StepCount);
}

void TSimStepper::RunWaterPasses(bool economy)
{
    const TSimBrushInput& b = Owner.Brush;
    if (ScissorFlow) {
        FlowRect = SceneRectToTexels(b.StrokeRect, Owner.PaperSize(), Owner.GridDim(TSimGrid::sgPaint));
        ScissorBox = {FlowRect.Left, FlowRect.Top, FlowRect.GetWidth(), FlowRect.GetHeight()};
    }
    if (economy) return;
    const bool limited = LimitToActiveRegion && WaterStaysLocal();
    if (!limited) Active.Invalidate();
    if (Active.ProbePending())
        if (std::optional<TMyRect> a = FProbe.Answer()) Active.ProbeAnswered(Active.PendingProbe(), *a);
    if ((Owner.FullMode() || b.LoadWetness > 0.0f) && WetMaskEnabled) {
        Owner.Render(Owner.FBOWetMaskUpdate);
        if (b.TickExpression) b.TickExpression();
    }
    if (AdvectionEnabled) {
        if (AdvectionScheme == 1) {
            Owner.Render(Owner.FBOAdvectPass1);
            Owner.Render(Owner.FBOAdvectPass2);
        } else {
            Owner.Render(Owner.FBOColorUpdate);
        }
    }
    if (WaterFlowEnabled) Owner.Render(Owner.FBOLBMUpdate);
    if (limited && !Active.ProbePending() && (!Active.Known() || StepCount % std::max(1, ProbePeriod) == 0))
        ProbeActiveRegion();
}

// Water stays where it is wet unless the dryer wets the whole paper (negative evaporation) or
// re-wets what the stroke painted, or a special effect's map is a source or sink anywhere; the
// lite modes keep their water in the wet mask alone.
bool TSimStepper::WaterStaysLocal() const
{
    const TSimEnvironment& env = Owner.Env;
    if (Owner.LiteMode() || env.SFXApply) return false;
    if (env.ApplyingMoistureDelta && env.MoistureDelta > 0.0f) return false;
    return EvaporationVector(Owner.Settings(), env.NonIdleFPS, env.Drying, env.SFXSink).x >= 0.0f;
}

TMyRect TSimStepper::FlowRegion()
{
    const TDim2D P = Owner.GridDim(TSimGrid::sgPaint);
    TMyRect r = LimitToActiveRegion ? Active.Box() : TMyRect::Create(0, 0, P.Width, P.Height);
    if (ScissorFlow) r.Intersect(FlowRect);
    return r.IsEmpty() ? TMyRect{} : r;
}

// The highest content serial of the maps the water and colour passes read: any write since the
// region last accounted for them raises it.
std::uint64_t TSimStepper::MapsSerial()
{
    std::uint64_t s = 0;
    auto take = [&s](TGLTexture& t) { s = std::max(s, t.ContentSerial()); };
    for (TGLMatLibPingPong* set : {&Owner.PaintMapSet(), &Owner.LBMSet(), &Owner.WetMaskSet()})
        for (int i = 0; i < set->TextureCount(); ++i) {
            take(set->Read(i));
            take(set->Write(i));
        }
    take(Owner.SupPaintMap());
    take(Owner.SeepMap());
    take(Owner.InputTexture("PaperHeightField"));
    take(Owner.InputTexture("DisorderMap"));
    return s;
}

bool TSimStepper::BeforePass()
{
    const TDim2D P = Owner.GridDim(TSimGrid::sgPaint);
    if (!Active.Fits(P.Width, P.Height)) Active.Reset(P.Width, P.Height);
    if (Active.Untouched(MapsSerial())) return false;
    Active.Invalidate();
    return true;
}

// The wet front reaches one texel further per pass; water one water cell, which the texels of
// the cells it leaves already cover but for the cell's other texels.
void TSimStepper::AfterPass(const void* renderer, bool flowPass, const TMyRect& writtenP)
{
    if (flowPass) {
        if (renderer == &Owner.FBOWetMaskUpdate) Active.Grow(1);
        if (renderer == &Owner.FBOLBMUpdate) Active.Grow(std::max(1, Owner.Dimensons().LBMRatio) - 1);
    } else {
        Active.AddWritten(writtenP);
    }
    Active.AccountFor(MapsSerial());
}

void TSimStepper::ProbeActiveRegion()
{
    Active.ProbeIssued();
    FProbe.Issue(Owner.TextureOp(), Owner.WetMaskSet().Read("MaskMap"), Owner.LBMSet().Read("Dist0Map"),
                 Owner.SupPaintMap(), Active.Box());
}

// The first step after pen-up: "On Up" blurs the wet paint now; the periodic blur is re-armed.
void TSimStepper::StrokeEnded()
{
    if (BlurKernel.Mode == 1 && BlurKernel.Enabled && Owner.FullMode()) BlurWetPaint(BlurKernel.PassCount, false, false);
    if (BlurKernel.Mode == 2) BlurKernel.RemainingPasses = BlurKernel.PassCount;
}

void TSimStepper::BlurWetPaint(int count, bool scissored, bool force)
{
    if (!force && WetAreaLock <= 0 &&
        Owner.Brush.LoadWetness > Owner.Settings().ValueF(sFrameSlider_Blur_Wetness_Thres))
        return;
    Owner.BlurScissored = scissored;
    for (int i = 0; i < count; ++i) Owner.Render(Owner.FBOColorBlur);
    Owner.BlurScissored = false;
}

} // namespace quillora
