#pragma once
// TBrushHead: the simulated brush. Up to five tufts hanging from one ferrule (a main tuft and four
// around it), their shared solver and physics step, the paint load, and everything the rest of
// the program asks about the brush: pressure and height above the paper, size and scale, tool
// mode, wetness, touch, and the rectangles it painted. Each frame the owner turns the pen sample
// into a pose and calls Update; pen down and up reach OnStrokeDown and OnStrokeUp, which save the
// stroke's undo step through the stroke host.
//
// Scene space: paper in the x-z plane at y = 0, y up; lengths in scene units (tuft length 1 at
// scale 1); pressure 0..1; angles in radians. GL thread only.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "brush/BrushFrameState.h"
#include "brush/BrushGeometry.h"
#include "brush/BrushLoading.h"
#include "brush/BrushMesh.h"
#include "brush/BrushPhysics.h"
#include "brush/BrushRecords.h"
#include "brush/BrushStrokeHost.h"
#include "brush/Effectors.h"
#include "brush/SQPSolver.h"
#include "brush/Sprayer.h"
#include "brush/Tuft.h"
#include "params/SettingsTable.h"

namespace quillora {

class TSettingsModel;

enum class TDepositionMode : std::uint8_t { dmNormal, dmSprayer };
enum class TToolMode : std::uint8_t { tmPaint, tmErase, tmLighten, tmDarken, tmPush, tmBlend };
enum class TPigmentAdjusterMode : std::uint8_t { paOff, paLighten, paDarken };
class TBrushHead {
public:
    static constexpr int DefaultTuftCount = 5;
    static constexpr int DefaultSegCount = 6;

    // Creates tuftCount tufts of segCount segments on the two meshes (only the main tuft is
    // enabled), the solver, the physics step and the paint load. A count below 1 throws
    // EQuilloraError; tufts beyond the first five sit on the main tuft's axis. Allocates.
    TBrushHead(int tuftCount, int segCount, TBrushMesh& mainMesh, TBrushMesh& linkMesh,
               TEllipseNodes* ellipseNodes = nullptr, const IBrushPaper* paper = nullptr);
    TBrushHead(const TBrushHead&) = delete;
    TBrushHead& operator=(const TBrushHead&) = delete;
    ~TBrushHead();

    // Writes the brush panel's and the settings window's values into the tufts, the physics
    // input, the solver and the records.
    void ApplySettings(const TSettingsModel& model);
    // The settings window's brush-tuning values alone (dab, root lock, dab load strength, the
    // footprint's cross-chain fix): cheap, for a change of one of them.
    void ApplyTuningSettings(const TSettingsModel& model);
    static bool IsTuningSetting(TSettingId id);
    // The settings window's other values that ApplySettings writes (the skeleton's, the mesh
    // resolution, the solver's, the tip stripe's, the dotted line): the brush panel applies its
    // own rows, so a change of one of these calls for ApplySettings.
    static bool IsWindowBrushSetting(TSettingId id);
    void SetPaper(const IBrushPaper* paper) { FPaper = paper; }
    void SetStrokeHost(IBrushStrokeHost* host) { FStrokeHost = host; }
    // The program's effector manager (3-D tufts or the 2-D stamp); its stamp follows the tip.
    void SetEffectorManager(TEffectorManager* m) { FEffectors = m; }
    TEffectorManager* EffectorManager() const { return FEffectors; }

    void BeginUpdate() { FParamSettingInProgress = true; }
    void EndUpdate();

    // ---- per frame ----
    // Moves the tufts' roots to the pose and runs the physics step (when enabled), then takes the
    // new footprint into the rectangles. Allocates nothing once the meshes have been built.
    void Update(const T3DFrame& newFrame, const TVector3f& newTipPos, const TVector3f& newBasePos, float pitchAngle,
                bool skipDeform, float stripePosLerp = 1, bool useFootprintCenter = false);
    // The pose of a brush whose handle leans by pitchRad toward -x, then turns by turnRad about
    // the vertical, its bristles rolled by rollRad about their own axis: the frame Update takes
    // (e1 from the base to the tip; a stroke recording's pitch, roll and turn, in radians).
    static T3DFrame FrameFromPose(float pitchRad, float turnRad, float rollRad = 0);
    // The pointer's time the next Update's move took, in nominal steps (see
    // TMotionVector3f::Update); used by that Update only, which then goes back to 1.
    void SetMotionStepSpan(float span) { FMotionStepSpan = span; }
    // Update from a base position and the lean of the handle; the tip is one tuft length along e1.
    void UpdateFromPose(const TVector3f& basePos, float pitchRad, float turnRad, float pressure, bool skipDeform);
    // Moves the brush without deforming it.
    void UpdatePosForEffect(const T3DFrame& newFrame, const TVector3f& newPos);
    void PhysicsUpdate(bool skipDeform);
    void UpdateStructure();
    void Straighten(bool autoAdjustHeight);
    std::function<void()> OnAdjustBrushHeightAboveSurface;

    // ---- pressure and height ----
    float Pressure() const { return FPressure; }
    void SetPressure(float v) { FPressure = std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f; }
    static float NormalizedPressureFromPressureHover(float pressure, float hover, float hoverContribution);
    // Target height of the brush base offset for a pen sample: MinBrushPaperSeparation above the
    // collision level at pressure 0, StylusHeightRange lower at full pressure. Without a hover
    // contribution the pen's pressure is used as it is.
    float GetHeightFromPressure(float pressure, float hover, float hoverContribution) const;
    // The height at rest (pressure 0).
    float GetHeightFromPressure() const;
    float GetHeightFromPressureDelta(float pressure, float currentBrushHeight);
    float StylusHeightRange() const;
    float MinBrushPaperSeparation() const { return 0.025f * AbsoluteSize(); }
    float GetUpHeight(float glBrushPosY, bool doUpdateMesh);
    float GetDownHeight();
    float DownHeight() { return GetDownHeight(); }
    // Pressure 0..0.45 of a mouse-driven brush at height; 0 until both heights are known.
    float GetPressureFromHeight(float height, bool mouseInput) const;
    float LowestHeight() const;

    // ---- stroke ----
    void SetStartPoint(const TVector3f& p)
    {
        for (int i = 0; i < Tufts->Count(); ++i) (*Tufts)[i].Surface.SetStartPoint(p);
    }
    void MarkStartPoint() { Tufts->MainTuft().Surface.MarkStartPoint(); }
    void OnStrokeDown(float pressure, bool cursorCanStartStroke, float glPaperWidth, float glPaperHeight);
    void OnStrokeUp(bool applyScissoring, float glPaperWidth, float glPaperHeight, float paperAbsorbance);
    // The rectangle (dry-mask texels) the last stroke end handed to the undo step.
    const TTexelRect& LastStrokeUpRect() const { return FLastStrokeUpRect; }
    void RecoverFromBrushDown()
    {
        FIsStroking = false;
        FPressure = 0;
    }
    void ResetLastUndoActionWasSettle() { FLastUndoActionWasSettle = false; }
    bool IsFirstFrameOfStroke() const { return FPhysics->IsFirstFrameOfStroke(); }
    bool WithinInitialDab();
    bool IsStroking() const { return FIsStroking; }
    bool IsTouching() const { return FPhysics->IsTouching(); }
    bool UpdateInProgress() const { return FUpdateInProgress; }
    bool Straightened() const { return FStraightened; }
    std::function<void(const std::string&)> OnDebugLine;   // debug-mode console lines
    bool DebugMode = false;

    // ---- dimensions ----
    int Size() const { return FSize; }
    void SetSize(int value);
    static float SizeToScale(int size);
    float MaxScale() const { return SizeToScale(MaxSize); }
    float UserScale() const { return FUserScale; }
    void SetUserScale(float v);
    float PaperRelativeScaleFactor() const { return FScaleFactor; }
    void SetPaperRelativeScaleFactor(float v);
    float BrushPenScaleFactor() const { return FBrushPenScaleFactor; }
    void SetBrushPenScaleFactor(float v);
    float BaseWidth() const { return FBaseWidth; }
    void SetBaseWidth(float v);
    float BaseLength() const { return FBaseLength; }
    void SetBaseLength(float v);
    float Width() const { return FWidth; }
    void SetWidth(float v);
    float Length() const { return Tufts->TuftLength(); }
    void SetLength(float v) { Tufts->SetTuftLength(v); }
    float GetScale() const { return FFinalScale; }
    float AbsoluteRadius() const { return Tufts->MainTuft().Radius(); }
    float AbsoluteRadiusInGLSpace() const { return AbsoluteRadius() / FScaleFactor; }
    float AbsoluteLength() const { return Tufts->TuftLength(); }
    float AbsoluteLengthInGLSpace() const { return AbsoluteLength() / FScaleFactor; }
    float AbsoluteSize() const { return std::max(2 * AbsoluteRadius(), AbsoluteLength()); }
    float PaperRelativeScale() const { return FPaper ? FPaper->RelativeScale() : 1.0f; }
    float RelativeSize() const { return AbsoluteSize() * PaperRelativeScale(); }
    float DimLengthScale() const { return AbsoluteLength() * PaperRelativeScale() / 0.75f; }
    float DimRadiusScale() const { return AbsoluteRadius() * PaperRelativeScale() / 0.1f; }
    float MaxDimScale() const { return std::max(DimLengthScale(), DimRadiusScale()); }
    float FrictModulation() const { return (1 - 0.5f * FSlantedAngle) / MaxDimScale(); }
    float GetNormalizedSize(bool acrossAllBrushes) const;
    TTuft& MainTuft() { return Tufts->MainTuft(); }
    const TTuft& MainTuft() const { return Tufts->MainTuft(); }
    const T3DFrame& BaseFrame() const { return Tufts->MainTuft().Skeleton.BaseFrame(); }
    const TVector3f& BaseOrigin() const { return FBaseOrigin; }
    float SlantedAngle() const { return FSlantedAngle; }
    float MotionAlpha() const;
    TVector2f FootprintCenter() const { return Tufts->MainTuft().Surface.FootprintCenter(); }
    float Aparture() const { return std::max(BoundingRect.Aparture(), 0.5f); }
    float GetSideStrokeDegree() const;
    int ActiveTuftCount() const { return Tufts->ActiveCount(); }
    void SetActiveTuftCount(int n);
    // The panel's "Nodes": active segments of every tuft but the first, which keeps its own.
    void SetSideTuftsActSegCount(int n);

    // ---- tool modes ----
    TEffectorType EffectorType() const { return FEffectorType; }
    void SetEffectorType(TEffectorType t);
    bool IsSimulatedTuft() const { return FEffectorType == TEffectorType::etDeformableTuft; }
    bool IsSimpleTuft() const { return FEffectorType == TEffectorType::etFixedTuft; }
    bool IsStick() const { return FEffectorType == TEffectorType::etFixedStick; }
    bool IsTuft() const;
    bool IsRigid() const { return Tufts->MainTuft().Skeleton.IsRigid(); }
    void ToggleSprayer();
    bool IsInSprayerMode() const { return FDepositionMode == TDepositionMode::dmSprayer; }
    void SetIsInSprayerMode(bool v) { if (v != IsInSprayerMode()) ToggleSprayer(); }
    TDepositionMode DepositionMode() const { return FDepositionMode; }
    void SetDepositionMode(TDepositionMode m);
    bool IsInDripperMode() const { return FIsInDripperMode; }
    void SetIsInDripperMode(bool v) { FIsInDripperMode = v; }
    TPigmentAdjusterMode PigmentAdjusterMode() const { return FPigmentAdjusterMode; }
    void SetPigmentAdjusterMode(TPigmentAdjusterMode m);
    void CyclePigmentAmountAdjuster();
    void TogglePigmentAmountAdjusterDec();
    void TogglePigmentAmountAdjusterInc();
    void DisablePigmentAmountAdjuster() { SetPigmentAdjusterMode(TPigmentAdjusterMode::paOff); }
    bool PusherMode() const { return FPusherMode; }
    void SetPusherMode(bool v);
    bool BlenderMode() const { return FBlenderMode; }
    void SetBlenderMode(bool v);
    bool Rewetting() const { return FRewetting; }
    void SetRewetting(bool v) { FRewetting = v; }
    // The brush panel's mode buttons, all at once: the eraser button erases; else the pigment
    // adjuster rubs unless the sprayer is on; else the eraser is off. Sprayer and pusher modes
    // follow their buttons, the press range's low end the tip-only rule's row.
    void ApplyModeButtons(const TSettingsModel& model);
    // The panel's press range (low end, high end, transit point).
    void ApplyPressRange(const TSettingsModel& model);
    // Run when the eraser control changed (the eraser's mode event is bound to it).
    void UpdateToolMode();
    bool GetEraserOrPigmentAdjusterMode() const { return Eraser.IsOn(); }
    bool BrushModeNeedsSettling() const { return !GetEraserOrPigmentAdjusterMode() && !FPusherMode; }
    // The tool the brush acts as now, from the eraser, adjuster, pusher and blender modes.
    TToolMode ToolMode() const;

    // ---- wetness ----
    void SetMasterWetness(float v) { BrushLoading->MasterWetness().SetValue(v); }
    void AdjustMasterWetness(float d) { SetMasterWetness(BrushLoading->MasterWetness().Value + d); }
    float MasterWetnessOrStrength();
    float WetnessOrStrengthAsSimInput();
    bool IsWetstroke() { return MasterWetnessOrStrength() > 0.06f; }
    unsigned GetIdleCheckTime() const;
    void UpdateIdleModuation(float wetness, float brushSizeScale);
    int IdleModuation() const { return FIdleModuation; }

    // ---- structure ----
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool v);
    bool SimEnabled() const { return FPhysicsInput.SimEnabled; }
    void SetSimEnabled(bool v) { FPhysicsInput.SimEnabled = v; }
    bool Freezed() const { return FPhysicsInput.Freezed; }
    void SetFreezed(bool v) { FPhysicsInput.Freezed = v; }
    bool DabEnabled() const { return FDabEnabled; }
    void SetDabEnabled(bool v) { FDabEnabled = v; }
    bool AutoRootTurnLock() const { return FAutoRootTurnLock; }
    void SetAutoRootTurnLock(bool v) { FAutoRootTurnLock = v; }
    bool AutoSplit() const { return FAutoSplit; }
    void SetAutoSplit(bool v) { FAutoSplit = v; }
    float RigidScaleFactor() const { return FPhysicsInput.RigidScaleFactor; }
    void SetRigidScaleFactor(float v) { FPhysicsInput.RigidScaleFactor = v; }
    void SetRootTurnLocked(bool v);
    TMeshInUse MeshInUse() const { return FMeshInUse; }
    void SetMeshInUse(TMeshInUse m);
    int MinAparture() const { return FMinAparture; }
    void SetMinAparture(int v) { FMinAparture = v; BoundingRect.MinAparture = v; }
    bool UseTipConstraint() const { return FPhysicsInput.UseTipConstraint; }
    void SetUseTipConstraint(bool v);
    void SetPlasticity(float value);
    bool IsPlastic() const { return FIsPlastic; }
    // Every enabled tuft surface takes the new colours and rebuilds its mesh.
    void NotifyColorChange();
    bool HasManualSpread() const { return Tufts->MainTuft().Skeleton.Flatness() > 0; }
    // Stripes are off in sprayer mode, with manual spread, when switched off, for a large
    // plastic brush and while the brush is slanted or streaky beyond the thresholds.
    void UpdateStripeEnabled();
    bool StripeEnabled() const { return FStripeEnabled; }
    // The main tuft's tight footprint rectangle in texels of a mapDim map.
    TTexelRect TightFootprintRect(TDim2D mapDim, float glPaperWidth, float glPaperHeight) const;
    // Decides between the thin stripe and the main mesh for this frame: the stripe below
    // rectSizeThres texels of tight footprint, the main mesh above rectSizeThresForMainMesh.
    TStripeRendering ShouldUseStripe(TDim2D dryMaskDim, float glPaperWidth, float glPaperHeight, int rectSizeThres,
                                     int rectSizeThresForMainMesh, float stripeNultiplier);
    // Every tuft's tip stripe lays its widths times scale (the paper's stripe scale).
    void SetStripeWidthScale(float scale);
    // The step's choice, kept in StripeRendering: the stripe enabling recomputed, then
    // ShouldUseStripe; a stripe to be laid joins the deposit and stroke rectangles.
    void ChooseStripes(TDim2D dryMaskDim, float glPaperWidth, float glPaperHeight, int rectSizeThres,
                       int rectSizeThresForMainMesh, float stripeNultiplier);
    // The main mesh dabs while the brush stands still or has barely moved, when it is wet.
    bool ShouldRenderMainMesh();
    void ApplySpineConfig(const TSpineConfig& c) { Tufts->MainTuft().Skeleton.Spine.SetConfiguration(c); }
    TSpineConfig SpineConfig() const { return Tufts->MainTuft().Skeleton.Spine.Configuration(); }
    // What the deposition passes read of the brush this frame (after Update). Runs the speed
    // modulation and the dab decision once.
    TBrushFrameState GetFrameState();
    // Once per simulation step, before the deposition: the dry-brush state follows the brush.
    void UpdateFeibaiVariation();

    // ---- events ----
    std::function<void()> OnBrushDimChange, OnDepositModeChange, OnToolModeChange;
    std::function<void(bool)> OnEnabledChange, OnBlenderModeChange;
    std::function<void(TPigmentAdjusterMode, bool switchedOn)> OnPigmentAdjusterModeChange;
    std::function<void(TEffectorType)> OnEffectorTypeChange;

    // ---- parts ----
    std::unique_ptr<TTuftList> Tufts;
    std::unique_ptr<TSQPSolver> SQPSolver;
    std::unique_ptr<TBrushLoading> BrushLoading;
    TBrushPhysics& Physics() { return *FPhysics; }
    TGroundLevel GroundLevel;
    TEraser Eraser;
    TFeibai Feibai;
    TMotionVector3f MotionVector;
    TPressRange PressRange;
    TBrushBoundingRect BoundingRect;
    TTipStripeManager TipStripeManager;
    TExpression Expression;
    TVeryEasyWetness VeryEasyWetness;
    TStrokeDistance StrokeDistance;
    TStripeSettings StripeSettings;   // dotted-line dashes of the tip stripe
    TSprayer Sprayer;
    TDripper Dripper;   // its calls light the sprayer's ring
    // The pore resistance the brush panel sets (angle and kinetic lead); it replaces the paper's
    // two values when the tip constraint is on.
    float TipConstraintAngleUpLimit = 1.884956f;   // radians, 108 degrees
    float TipConstraintKineticLead = 0.2f;
    float StripeMul = 1, StripeThresLow = 0, StripeThresUp = 1;   // the settings window's stripe sliders
    int MaxSize = 7;
    int TightFootprintSize = 0;
    TStripeRendering StripeRendering;   // this step's choice (ChooseStripes)
    bool AutoSettleEnabled = false;
    bool StrokeTailAllowed = false;
    float MotionThreshold = 0.025f;

private:
    void ApplyScaleChain();
    void UpdateHostState();
    // Builds each tuft's own footprint hull while the brush lands (see the definition).
    void UpdateSelfHulls();
    TBrushUndoAction StrokeUndoAction() const;
    float SpeedForModulation() const { return MotionVector.GetSmoothedHorizontalSpeed(1); }
    float FMotionStepSpan = 1.0f;

    // The paper of a brush made alone (module tests, benchmarks); the painting session gives
    // every brush it makes its own paper.
    struct TUnitPaper : IBrushPaper {
        float RelativeScale() const override { return 1; }
        TBrushPoreParameters PoreParameters() const override { return {}; }
        float Absorbance() const override { return 0.5f; }
    };

    const IBrushPaper* FPaper;
    TUnitPaper FUnitPaper;
    IBrushStrokeHost* FStrokeHost = nullptr;
    TEffectorManager* FEffectors = nullptr;
    std::unique_ptr<TBrushPhysics> FPhysics;
    TBrushPhysicsInput FPhysicsInput;
    int FSegCount;

    TVector3f FBaseOrigin{0, 0, 0};
    TEffectorType FEffectorType = TEffectorType::etDeformableTuft;
    bool FUpdateInProgress = false;
    float FPressure = 0;
    float FLastPressure = 0;
    bool FIsStroking = false;
    TDepositionMode FDepositionMode = TDepositionMode::dmNormal;
    TDepositionMode SaveDepositionModeForSprayer = TDepositionMode::dmNormal;
    int FSize = 4;
    bool FEnabled = true;
    bool FAutoSplit = false;
    bool FStraightened = true;
    int FMinAparture = 1;
    float FSlantedAngle = 0;
    float FWidth = 0, FBaseWidth = 0.2f, FBaseLength = 1;
    bool FParamSettingInProgress = false;
    TMeshInUse FMeshInUse = TMeshInUse::uhFront;
    float FUpHeight = 0, FDownHeight = 0;
    bool FUpHeightKnown = false, FDownHeightKnown = false;
    float FUserScale = 1, FScaleFactor = 1, FFinalScale = 1, FBrushPenScaleFactor = 1;
    bool FAutoRootTurnLock = false;
    TVector3f FStrokeStartPos{0, 0, 0};
    bool FStartofStroke = false, FWithinInitialDab = false;
    float FAbsStrokeDistance = 0;
    bool FIsPlastic = false;
    TPigmentAdjusterMode FPigmentAdjusterMode = TPigmentAdjusterMode::paOff;
    bool FPusherMode = false;
    int FIdleModuation = 1;
    bool FIsInDripperMode = false;
    bool FRewetting = false, FBlenderMode = false;
    bool FLastUndoActionWasSettle = false;
    bool FDabEnabled = true;
    bool FStripeEnabled = false;
    TTexelRect FLastStrokeUpRect;
};

} // namespace quillora
