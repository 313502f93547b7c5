/*
 * Turns the pen's pose and pressure into a moving tuft brush and hands the simulation a snapshot
 * of it. Settings and scale setters shape the tufts; Update then runs once a frame, measuring the
 * base's motion, posing the skeletons and surfaces, solving the bending and gathering the deposit
 * rectangle. The step next calls UpdateFeibaiVariation and ChooseStripes, whose results
 * GetFrameState reads. OnStrokeDown and OnStrokeUp bracket a stroke and drive the undo saves,
 * while the tool-mode setters keep eraser, pigment adjuster and pusher from being on together. The
 * tufts see the head's state through a shared host record that UpdateHostState refreshes, so it
 * has to run before they are rebuilt.
 */
#include "brush/BrushHead.h"

#include <cassert>
#include <cstdio>
#include <numbers>

#include "foundation/MathUtils.h"
#include "foundation/QuilloraError.h"
#include "foundation/StopWatch.h"
#include "params/SettingsModel.h"
#include "params/SimulationSettings.h"

namespace quillora {

namespace {
// Placement of tufts 1..4 around the main tuft: (angle from e2, share of the main radius).
constexpr float SideTuftShifts[4][2] = {{0, 0.85f}, {3.1415927f, 0.85f}, {0, 0.5f}, {3.1415927f, 0.5f}};
// Radius of a side tuft as a share of the main one. A brush 0.6 wide has a main radius of 0.3 and
// side radii of 0.33 * 0.3 = 0.099.
constexpr float SideTuftRadiusShare = 0.33f;
} // namespace

// Builds the parts in dependency order: the loading before whatever reads its wetness or colour,
// the tufts before the solver and physics that work on them, and the scale chain last because it
// writes sizes into the tufts. Several callbacks capture this, so the head has to stay at one
// address for as long as its parts live.
TBrushHead::TBrushHead(int tuftCount, int segCount, TBrushMesh& mainMesh, TBrushMesh& linkMesh,
                       TEllipseNodes* ellipseNodes, const IBrushPaper* paper)
    : FPaper(paper), FSegCount(segCount)
{
    // Checked before anything is built: the main tuft is used without a test throughout this
    // class, so a count of zero cannot be allowed through.
    if (tuftCount < 1 || segCount < 1)
        throw EQuilloraError("Brush head: " + std::to_string(tuftCount) + " tufts of " + std::to_string(segCount) +
                             " segments asked; at least one tuft of one segment is needed");
    BrushLoading = std::make_unique<TBrushLoading>();
    Dripper.RingOwner = &Sprayer;
    VeryEasyWetness.Init(BrushLoading->MasterWetness());
    Tufts = std::make_unique<TTuftList>(tuftCount, segCount, mainMesh, linkMesh, TLateralMode::lmFull, ellipseNodes);
    // Tufts past the four side places stay on the main tuft's axis: a brush of fewer or more
    // tufts than five still builds.
    for (int i = 1; i < tuftCount && i <= 4; ++i)
        (*Tufts)[i].SetBaseShift(SideTuftShifts[i - 1][0], SideTuftShifts[i - 1][1]);
    // The colour is looked up through the head at call time, so a mesh rebuilt after a colour
    // change picks up the new load without setting the callback again.
    for (int i = 0; i < tuftCount; ++i) {
        (*Tufts)[i].Surface.OnGetColorAt = [this](float t) { return BrushLoading->GetColorAt(t); };
        (*Tufts)[i].Surface.SetMeshInUse(FMeshInUse);   // the link hulls the deposition draws
    }
    // The solver gets one problem per tuft that could ever be active, but starts with a single
    // active one; SetActiveTuftCount raises that number. The constraint count of 1 becomes 2 when
    // SetUseTipConstraint turns the tip constraint on.
    SQPSolver = std::make_unique<TSQPSolver>(VariableCount(TLateralMode::lmFull, segCount), 0, 1, tuftCount);
    FPhysics = std::make_unique<TBrushPhysics>(*Tufts, *SQPSolver);
    SQPSolver->SetActiveProblemCount(1);

    PressRange.Init(0.25f, 0.34f, 0.5f, 1);
    GroundLevel.SetCollision(0);
    GroundLevel.SetInking(0.05f);
    // A callback rather than a number, so that the ground level follows later changes of brush
    // size.
    GroundLevel.MaxDimScale = [this] { return MaxDimScale(); };
    Eraser.Strength = 0.85f;
    // A change of eraser mode comes back into UpdateToolMode. The setters below that call
    // Eraser.SetControl must therefore store their own mode first, since the update reads it.
    Eraser.EraserModeChange = [this](TEraserControl, bool) { UpdateToolMode(); };
    BoundingRect.Init();
    BoundingRect.MinAparture = FMinAparture;
    Expression.Init();

    BrushLoading->OnColorsChanged = [this] { NotifyColorChange(); };
    // Progress along the stroke feeds the distance that ShouldRenderMainMesh reads, and uses up
    // wetness only while consumption is switched on.
    BrushLoading->OnStrokeProgressHook = [this](float d) {
        StrokeDistance.OnStrokeProgress(d);
        if (VeryEasyWetness.UseConsumption) VeryEasyWetness.ConsumeProgress(d);
    };
    // Returns whether the step was handled here. With consumption off nothing changes and false is
    // returned; a positive dir goes up one step, zero or negative goes down one.
    BrushLoading->OnVeryEasyWetnessStep = [this](int dir) {
        if (!VeryEasyWetness.UseConsumption) return false;
        if (dir > 0) VeryEasyWetness.IncrementByOneStep();
        else VeryEasyWetness.DecrementByOneStep();
        return true;
    };
    // Comes last because it sets the radius and length of tufts that must already exist.
    ApplyScaleChain();
}

TBrushHead::~TBrushHead() = default;

// Names the ids that ApplyTuningSettings reads, one for one. A setting added there has to be added
// here as well, or this test will not report it.
bool TBrushHead::IsTuningSetting(TSettingId id)
{
    using enum TSettingId;
    switch (id) {
    case sCheckBox_DabEnabled: case sCheckBox_RootTurn_Lock: case sFrBarSpinEdit_DabLoadStrength:
    case sCheckBox_Fix_Cross_Chain:
        return true;
    default:
        return false;
    }
}

// A plain membership test, disjoint from IsTuningSetting: none of the four tuning ids appears in
// this list.
bool TBrushHead::IsWindowBrushSetting(TSettingId id)
{
    using enum TSettingId;
    switch (id) {
    case sCheckBox_NormalizeAngles: case sFrameSlider_Jump_Threshold: case sCheckBox_Brush_Avoid_Spread_Fluctuate:
    case sCheckBox_Tail_Lock: case sFrameSlider_BrushMesh_Sectors: case sFrameSlider_BrushMesh_Divisions:
    case sFrameSlider_Depth_Max_Delta: case sCheckBox_ContHessianUpdate: case sFrameSlider_SQP_IterationLimit:
    case sSpinEdit_SQPTol: case sSpinEdit_SQP_FD_Tol: case sSpinEdit_SQP_Mach_EPS: case sFrameSlider_Stripe_AA_Width:
    case sFrameSlider_Stripe_Max_Width: case sFrameSlider_Stripe_Min_Width: case sFrameSlider_Stripe_Mul:
    case sFrameSlider_Stripe_Thres_Low: case sFrameSlider_Stripe_Thres_Up: case sCheckBox_Dotted_Line:
    case sFrameSlider_Dotted_Line: case sCheckBox_LinkStripe_Enabled: case sFrameSlider_Motion_Thres:
    case sFrameSlider_Motion_Vector_Lerp: case sFrameSlider_Motion_Vector_Lerp_Feibai_Speed:
        return true;
    default:
        return false;
    }
}

// Applies the small group of settings that can change without touching the brush's structure. The
// root turn lock is only remembered here; the next Update passes it on to the tufts.
void TBrushHead::ApplyTuningSettings(const TSettingsModel& model)
{
    using I = TSettingId;
    FDabEnabled = model.Checked(I::sCheckBox_DabEnabled);
    FAutoRootTurnLock = model.Checked(I::sCheckBox_RootTurn_Lock);
    BrushLoading->DabLoadStrength = model.ValueF(I::sFrBarSpinEdit_DabLoadStrength);
    for (int i = 0; i < Tufts->Count(); ++i) {
        TLinkMesh& mesh = (*Tufts)[i].Surface.LinkMesh;
        // Copied out, changed in one field and set back, so the other footprint settings keep what
        // ApplyBrushSettings or an earlier call gave them.
        TFootprintSettings footprint = mesh.Settings();
        footprint.FixCrossChain = model.Checked(I::sCheckBox_Fix_Cross_Chain);
        mesh.SetSettings(footprint);
    }
}

// Applies a whole settings model. The order matters: plasticity, feibai value and size are set
// before the closing UpdateStripeEnabled that reads them, and the structure is compared only after
// tuft count, effector and dimensions have their new values.
void TBrushHead::ApplySettings(const TSettingsModel& model)
{
    using I = TSettingId;
    // The tufts' settings depend on their structure (count, effector, radius): when a later
    // line changes it, they are applied again, so one application gives the brush that two give.
    struct TStructure {
        int Tufts;
        TEffectorType Effector;
        float Radius, Length;
        bool operator==(const TStructure&) const = default;
    };
    auto structure = [this] { return TStructure{ActiveTuftCount(), FEffectorType, AbsoluteRadius(), AbsoluteLength()}; };
    // Taken before the first setter runs; taken any later, a change of structure could go
    // unnoticed and the second application would be skipped.
    const TStructure before = structure();
    ApplyBrushSettings(model, *Tufts, FPhysicsInput);
    ApplySolverSettings(model, *SQPSolver);
    FIsPlastic = model.ValueF(I::sFrameSlider_Brush_Plasticity) > 0;
    Feibai.FeiBaiValue = model.ValueF(I::sFrameSlider_Feibai);
    Feibai.SpeedVarDeg = model.ValueF(I::sFrameSlider_Feibai_Speed);
    Feibai.PressVarDeg = model.ValueF(I::sFrameSlider_Feibai_Pressure);
    Feibai.SideStrokeStreakiness = model.ValueF(I::sFrameSlider_Feibai_SideStroke_Streak);
    Expression.SpeedModDegree = model.ValueF(I::sFrameSlider_WetnessMod_via_Speed);
    TipStripeManager.ThresFeibai = model.ValueF(I::sFrameSlider_HideTip_Thres_Feibai);
    BrushLoading->SetEasyWetnessLevels(model.Checked(I::sCheckBox_Brush_Easy_Wetness_Levels));
    ApplyTuningSettings(model);
    StripeMul = model.ValueF(I::sFrameSlider_Stripe_Mul);
    StripeThresLow = model.ValueF(I::sFrameSlider_Stripe_Thres_Low);
    StripeThresUp = model.ValueF(I::sFrameSlider_Stripe_Thres_Up);
    // The slider counts in tenths: a value of 5 gives a scale of 0.5.
    StripeSettings.SetScale(model.ValueF(I::sFrameSlider_Dotted_Line) * 0.1f);
    StripeSettings.DottedLine = model.Checked(I::sCheckBox_Dotted_Line);
    TipStripeManager.MasterStripeEnabled = model.Checked(I::sCheckBox_LinkStripe_Enabled);
    TipStripeManager.ThresSlantAngle = model.ValueF(I::sFrameSlider_HideTip_Thres_Angle);
    // The speed at which the brush counts as moving: its still dab and its deposit fade with it.
    MotionThreshold = quillora::MotionThreshold(model);
    // How much of each new move the smoothed motions take: the footprints' and links' direction,
    // and the speed the dry-brush streaks read.
    MotionVector.Smoothed[0].LerpFactor = model.ValueF(I::sFrameSlider_Motion_Vector_Lerp);
    MotionVector.Smoothed[1].LerpFactor = model.ValueF(I::sFrameSlider_Motion_Vector_Lerp_Feibai_Speed);
    // The press range, the collision level and the eraser strength stay the brush's own until
    // the panel's controls or a preset change them (ApplyPressRange, the panel).
    GroundLevel.SetInking(model.ValueF(I::sFrameSlider_GroundLevelInking) * 0.05f);
    SetRigidScaleFactor(model.ValueF(I::sFrameSlider_Rigid_Scaling));
    SetAutoSplit(model.Checked(I::sCheckBox_Splitting_Auto));
    // The model holds degrees and the physics takes radians: 90 becomes about 1.571. The
    // conversion is done in double and narrowed once.
    TipConstraintAngleUpLimit = float(model.Value(I::sFrameSlider_TipConstraint_AngleUpperLimit) * std::numbers::pi / 180);
    TipConstraintKineticLead = model.ValueF(I::sFrameSlider_TipConstraint_KineticLead);
    Sprayer.SetDispersion(model.ValueF(I::sFrameImageSlider_Sprayer_Dispersion));
    Sprayer.SetEmission(model.ValueF(I::sFrameImageSlider_Sprayer_Emission));
    Sprayer.SetSizeVariation(model.ValueF(I::sFrameImageSlider_Sprayer_Size_Variation));
    Sprayer.SetGaussian(model.Checked(I::sSpdBtn_Sprayer_Gaussian));
    SetActiveTuftCount(model.IntValue(I::sJvSpinEdit_Tuft_Count));
    {
        // Only a real change: the list of five effectors ends at "3D SimpleBend".
        const int item = model.ItemIndex(I::sComboBox_Effector_Type);
        // The combo index is cast straight to the enum, so the item order must match
        // TEffectorType. An index outside 0..4, such as -1 for no selection, falls back to the
        // deformable tuft.
        const TEffectorType type = item >= 0 && item <= 4 ? TEffectorType(item) : TEffectorType::etDeformableTuft;
        if (type != FEffectorType) SetEffectorType(type);
    }
    // Width, length and size each run the scale chain. The bracket keeps SetWidth from raising
    // OnBrushDimChange for the intermediate sizes; EndUpdate raises it once.
    BeginUpdate();
    SetBaseWidth(model.ValueF(I::sFrameSlider_BrushWidth));
    SetBaseLength(model.ValueF(I::sFrameSlider_BrushLength));
    // nearbyint rounds halves to even in the default rounding mode, so 4.5 becomes size 4 and 5.5
    // becomes size 6.
    SetSize(int(std::nearbyint(model.Value(I::sFrameSlider_Brush_Size))));
    EndUpdate();
    if (!(structure() == before)) ApplyBrushSettings(model, *Tufts, FPhysicsInput);
    UpdateStripeEnabled();
}

// Ends the bracket and notifies even when no dimension changed. The flag is cleared first, so a
// handler that resizes the brush gets its own notifications. There is no nesting: one call ends
// the bracket however often it was opened.
void TBrushHead::EndUpdate()
{
    FParamSettingInProgress = false;
    if (OnBrushDimChange) OnBrushDimChange();
}

// ---- per frame ----

void TBrushHead::UpdateHostState()
{
    // These are copies: a new pressure, base position or effector does not show in this record
    // until the method runs again. That is why it is called after the fields change and before
    // skeletons, physics or meshes are updated.
    TTuftHostState& host = Tufts->Host;
    host.BaseOrigin = FBaseOrigin;
    host.DimRadiusScale = DimRadiusScale();
    host.Pressure = FPressure;
    host.MotionVector = MotionVector;
    host.GroundLevel = GroundLevel.GetCollision();
    host.Soakedness = BrushLoading->MasterWetness().GetSoakedness();
    host.EffectorType = FEffectorType;
}

namespace {

// The 2-D stamp stands where the tip meets the paper, whichever effector is in use: the pickup
// reads the paint under it, and a switch to the stamp finds it under the pen.
void PlaceStamp(TEffectorManager* effectors, const TVector3f& tip)
{
    // The pair holds scene x and z; the tip's height is dropped because the stamp lies flat in the
    // paper plane. Without effectors there is nothing to place.
    if (effectors) effectors->Stamp2D.UpdatePos({tip.x, tip.z});
}

} // namespace

// The per-frame pass: motion first, then skeletons and surfaces, then physics, then the deposit
// rectangle. Each stage reads what the one before it stored, so the stages cannot be swapped
// freely.
void TBrushHead::Update(const T3DFrame& newFrame, const TVector3f& newTipPos, const TVector3f& newBasePos, float pitchAngle,
                        bool skipDeform, float stripePosLerp, bool useFootprintCenter)
{
    FUpdateInProgress = true;
    // Must run while FBaseOrigin still holds the previous position; after the assignment below the
    // move would be zero. A move of 0.2 with a span of 2 counts as 0.1 per nominal step for the
    // speed copy.
    MotionVector.Update(newBasePos - FBaseOrigin, FMotionStepSpan);
    // A span serves one update. Back at 1, a following call for which no span was set reads as a
    // plain single step.
    FMotionStepSpan = 1.0f;
    // OnStrokeDown receives no position, so the stroke's origin is taken from the first update
    // after it, and the distance in that frame is zero.
    if (FStartofStroke) {
        FStrokeStartPos = newBasePos;
        FStartofStroke = false;
    }
    // The straight-line distance from the start, height included, not the length of the path. It
    // shrinks again when the pen returns, which is why WithinInitialDab remembers that it has
    // ended.
    FAbsStrokeDistance = glm::length(newBasePos - FStrokeStartPos);
    // Repeated in each update, so a tuft whose lock was changed elsewhere goes back to the
    // configured state.
    SetRootTurnLocked(FAutoRootTurnLock);
    FBaseOrigin = newBasePos;
    PlaceStamp(FEffectors, newTipPos);
    StripeSettings.Advance(newTipPos.x, newTipPos.z);
    // Placed after motion and base have changed and before the first skeleton update, so that the
    // tufts work with this frame's values.
    UpdateHostState();
    for (int i = 0; i < Tufts->Count(); ++i) {
        TTuft& tuft = (*Tufts)[i];
        if (!tuft.Enabled()) continue;
        // Frame and pitch are set before the skeleton update, and the skeleton before the surface,
        // because the deformable branch reads the curvature that comes from it.
        tuft.Skeleton.SetBaseFrame(newFrame);
        tuft.Skeleton.SetPitchAngle(pitchAngle);
        tuft.Skeleton.Update(true);
        if (FEffectorType == TEffectorType::etDeformableTuft)
            tuft.Surface.UpdateStripePosDeformable(newTipPos, tuft.Skeleton.GetCurvature(), tuft.Skeleton.Plasticity() >= 1,
                                                   stripePosLerp, useFootprintCenter);
        else
            tuft.Surface.UpdateStripePos(newTipPos);
    }
    const TVector3f& e1 = newFrame.e1;
    // The lean of the spine from straight down: 0 when e1 is -y, pi/2 when level, more when it
    // points upward. A pose with pitch 0.5 has a horizontal part of sin 0.5 and a downward part of
    // cos 0.5, which gives 0.5 back. The physics and the stripe choice both read it.
    FSlantedAngle = std::atan2(std::sqrt(e1.x * e1.x + e1.z * e1.z), -e1.y);
    // Runs before the physics on purpose: IsTouching still tells the previous frame's contact, so
    // the hull is already switched on in the frame where the brush lands.
    UpdateSelfHulls();
    if (FEnabled) PhysicsUpdate(skipDeform);

    TSceneSpaceRect footprint;
    if (FEffectors && FEffectors->Stamp2DEnabled()) {
        footprint = FEffectors->Stamp2D.GetFloatBoundingRect();
    } else {
        // What the deposition draws of each tuft: the tube in the paper and the links. The tip
        // stripe joins them when the step lays it (ChooseStripes); a stripe never drawn would
        // widen the deposit and undo rectangles by its width.
        footprint.PrepareForUpdate();
        for (int i = 0; i < Tufts->Count(); ++i) {
            const TTuft& tuft = (*Tufts)[i];
            if (!tuft.Enabled()) continue;
            footprint.Union(tuft.Surface.TuftFootprintBoundingRect());
            footprint.Union(tuft.Surface.LinkMesh.BoundingRect());
        }
        // With no enabled tuft, or none with a footprint, the extent is still inverted. It becomes
        // the zero rectangle before it reaches BoundingRect.
        if (footprint.IsEmpty()) footprint.Zero();
    }
    BoundingRect.UpdateSceneRects(footprint);
    FUpdateInProgress = false;
}

// Builds the orthonormal frame for a pose in three turns: lean, turn about the vertical, then roll
// about the spine. At pitch pi/2 the brush lies level, with e1 = (-1, 0, 0) at turn 0 and (0, 0,
// 1) at turn pi/2.
T3DFrame TBrushHead::FrameFromPose(float pitchRad, float turnRad, float rollRad)
{
    // Straight down: e1 = -y. Leaning by pitch turns e1 about z toward -x, then the whole frame
    // turns about the vertical.
    const float cp = std::cos(pitchRad), sp = std::sin(pitchRad);
    const float ct = std::cos(turnRad), st = std::sin(turnRad);
    auto turn = [&](TVector3f v) { return TVector3f{v.x * ct + v.z * st, v.y, -v.x * st + v.z * ct}; };
    T3DFrame f;
    f.e0 = turn({cp, -sp, 0});
    f.e1 = turn({-sp, -cp, 0});
    f.e2 = turn({0, 0, -1});
    // Roll mixes e0 and e2 and leaves the spine direction e1 alone. Both are copied first, because
    // f.e0 is overwritten before f.e2 is computed from the old value.
    if (rollRad != 0) {
        const float cr = std::cos(rollRad), sr = std::sin(rollRad);
        const TVector3f e0 = f.e0, e2 = f.e2;
        f.e0 = e0 * cr + e2 * sr;
        f.e2 = e2 * cr - e0 * sr;
    }
    return f;
}

// Derives the tip by following the unbent spine from the base: with length 2, pitch 0 and a base
// at height 3, the tip is at height 1. The pressure is stored before Update, which copies it into
// the host record.
void TBrushHead::UpdateFromPose(const TVector3f& basePos, float pitchRad, float turnRad, float pressure, bool skipDeform)
{
    SetPressure(pressure);
    const T3DFrame f = FrameFromPose(pitchRad, turnRad);
    Update(f, basePos + f.e1 * AbsoluteLength(), basePos, pitchRad, skipDeform);
}

// Moves the stamp and the enabled skeletons without physics, surfaces, rectangles, motion or
// stroke distance. Since the base origin moves too, the next Update measures its motion from the
// position given here.
void TBrushHead::UpdatePosForEffect(const T3DFrame& newFrame, const TVector3f& newPos)
{
    FBaseOrigin = newPos;
    PlaceStamp(FEffectors, newPos + newFrame.e1 * AbsoluteLength());
    UpdateHostState();
    for (int i = 0; i < Tufts->Count(); ++i) {
        TTuft& tuft = (*Tufts)[i];
        if (!tuft.Enabled()) continue;
        tuft.Skeleton.SetBaseFrame(newFrame);
        tuft.Skeleton.Update(true);
    }
}

void TBrushHead::PhysicsUpdate(bool skipDeform)
{
    FPhysicsInput.SkipDeform = skipDeform;
    FPhysicsInput.EffectorType = FEffectorType;
    // Without a paper of its own the head uses FUnitPaper, so the physics input can be filled
    // either way. The slant angle has to be this frame's, which Update computes just before the
    // call.
    FPhysicsInput.SetFromPaper(AbsoluteLength(), AbsoluteRadius(), FSlantedAngle, FPaper ? *FPaper : FUnitPaper);
    FPhysicsInput.Pore.EffIncidAngleUpLimit = TipConstraintAngleUpLimit;
    FPhysicsInput.Pore.KineticMargin = TipConstraintKineticLead;
    UpdateHostState();
    FPhysics->PhysicsUpdate(FPhysicsInput);
    // Once the paper has bent the brush, it counts as no longer straight and Straighten has work
    // to do again.
    if (FPhysics->ConstraintWasActive()) FStraightened = false;
}

// Rebuilds the enabled tufts from their present joint state without solving the physics. The
// skeleton comes first, because the surface mesh is laid around it.
void TBrushHead::UpdateStructure()
{
    if (!FEnabled) return;
    UpdateHostState();
    for (int i = 0; i < Tufts->Count(); ++i) {
        TTuft& tuft = (*Tufts)[i];
        if (!tuft.Enabled()) continue;
        tuft.Skeleton.Update(true);
        tuft.UpdateSurfaceMesh();
    }
}

// Returns the brush to its unbent shape. The flag makes repeated calls cheap: after the first,
// nothing happens until PhysicsUpdate reports an active constraint.
void TBrushHead::Straighten(bool autoAdjustHeight)
{
    if (!FEnabled || FStraightened) return;
    FStraightened = true;
    UpdateHostState();
    // Disabled tufts are straightened too, so one that is activated later does not come back with
    // an old bend.
    for (int i = 0; i < Tufts->Count(); ++i) (*Tufts)[i].Straighten(true);
    // An automatic split ends with the bend that caused it. The count drops before
    // UpdateStructure, so the meshes of the tufts switched off are not rebuilt.
    if (FAutoSplit) SetActiveTuftCount(1);
    UpdateStructure();
    if (autoAdjustHeight && OnAdjustBrushHeightAboveSurface) OnAdjustBrushHeightAboveSurface();
}

// ---- pressure and height ----

float TBrushHead::NormalizedPressureFromPressureHover(float pressure, float hover, float hoverContribution)
{
    // Blends from the pen's pressure at contribution 0 to the hover term at 1. Pressure 0.6, hover
    // 0.3 and contribution 0.5 give 0.6 + (0.5 - 0.6) * 0.5 = 0.55. From a hover of 0.8 upward the
    // hover term is 0.
    return pressure + (std::max(0.8f - hover, 0.0f) - pressure) * hoverContribution;
}

// The range is taken at the stored FPressure, not at the pressure passed to the callers below, so
// their result can depend on the last SetPressure as well as on their argument.
float TBrushHead::StylusHeightRange() const { return AbsoluteLength() * PressRange.GetPressRange(FPressure, 0); }

float TBrushHead::GetHeightFromPressure(float pressure, float hover, float hoverContribution) const
{
    // Without a hover contribution the pen's own pressure presses the brush down; only with one
    // does the hover height blend in.
    const float a = hoverContribution > 0 ? NormalizedPressureFromPressureHover(pressure, hover, hoverContribution) : pressure;
    // Pressing lowers the base from its resting height. With the ground at 0, a separation of 0.1,
    // a range of 0.5 and a pressure of 0.4, the result is 0.1 - 0.2 = -0.1.
    return GroundLevel.GetCollision() + MinBrushPaperSeparation() - StylusHeightRange() * a;
}

// The resting height, equal to the overload above at pressure 0.
float TBrushHead::GetHeightFromPressure() const { return GroundLevel.GetCollision() + MinBrushPaperSeparation(); }

// Works on changes instead of absolute pressure: going from 0.2 to 0.5 with a range of 0.4 lowers
// a height of 1 to 0.88. The pressure is remembered between calls, so calling twice with the same
// value moves the brush once.
float TBrushHead::GetHeightFromPressureDelta(float pressure, float currentBrushHeight)
{
    float h = currentBrushHeight;
    if (pressure != FLastPressure) h = currentBrushHeight - (pressure - FLastPressure) * StylusHeightRange();
    FLastPressure = pressure;
    return h;
}

// Finds the base height at which the brush just clears the paper and keeps it for
// GetPressureFromHeight. When the lowest vertex is not used for this, the fixed resting height
// stands in.
float TBrushHead::GetUpHeight(float glBrushPosY, bool doUpdateMesh)
{
    if (Tufts->MainTuft().Surface.DirectEllipseMode() || FEffectorType != TEffectorType::etDeformableTuft) {
        FUpHeight = GroundLevel.GetCollision() + MinBrushPaperSeparation();
    } else {
        if (doUpdateMesh) UpdateStructure();
        // The bracketed difference makes this the reach from the base to the lowest vertex plus
        // the separation. Base at 3, lowest vertex at 1, separation 0.1 and ground 0 give 2.1,
        // where the lowest vertex is 0.1 above the ground.
        FUpHeight = GroundLevel.GetCollision() + glBrushPosY - (LowestHeight() - MinBrushPaperSeparation());
    }
    FUpHeightKnown = true;
    return FUpHeight;
}

// The height of a firmly pressed brush, taken at a fixed pressure of 0.5 so that it does not vary
// with the pen. Length 2 and a press range of 0.3 give -0.3. It is the other end of the span in
// GetPressureFromHeight.
float TBrushHead::GetDownHeight()
{
    FDownHeight = -0.5f * AbsoluteLength() * PressRange.GetPressRange(0.5f, 0);
    FDownHeightKnown = true;
    return FDownHeight;
}

float TBrushHead::GetPressureFromHeight(float height, bool /*MouseInput*/) const
{
    // Before both heights are known, or with no span between them, the mouse presses nothing.
    const float span = FUpHeight - FDownHeight;
    // Written as !(span > 0) so that a NaN span is caught together with zero and negative ones.
    if (!FUpHeightKnown || !FDownHeightKnown || !(span > 0)) return 0;
    // Linear from 0 at the up height to 0.45 at the down height. With up 0.1, down -0.3 and height
    // -0.1 the result is (1 - 0.5) * 0.45 = 0.225. Below the down height it goes on rising; there
    // is no upper clamp.
    const float p = (1 - (height - FDownHeight) / span) * 0.45f;
    // Heights above the up height give negative values, which end as 0 along with tiny and
    // non-finite ones.
    return p < 0.001f || !std::isfinite(p) ? 0.0f : p;
}

float TBrushHead::LowestHeight() const
{
    if (FEffectorType == TEffectorType::etDeformableTuft) {
        // This start value is also the answer when no tuft is enabled or none has a vertex lower
        // than 1000.
        float lowest = 1000;
        for (int i = 0; i < Tufts->Count(); ++i)
            if ((*Tufts)[i].Enabled()) lowest = std::min(lowest, (*Tufts)[i].Surface.LowestHeight);
        return lowest;
    }
    // Other effectors have no bent mesh to measure, so the end of the straight spine stands for
    // the lowest point.
    return (FBaseOrigin + Tufts->TuftLength() * BaseFrame().e1).y;
}

// ---- stroke ----

TBrushUndoAction TBrushHead::StrokeUndoAction() const
{
    // The order is the precedence when several are on: eraser, then rewetting, then automatic
    // settling. A plain painting stroke takes the last action.
    if (Eraser.IsOn()) return TBrushUndoAction::uaActiveLayer;
    if (FRewetting) return TBrushUndoAction::uaLift;
    if (AutoSettleEnabled) return TBrushUndoAction::uaSettle;
    return TBrushUndoAction::uaActiveLayerSanSP;
}

// Resets the stroke's state and, when the cursor may start a stroke, saves the undo state before
// any paint is laid. The distance, dab and rectangle resets also happen when the stroke may not
// start.
void TBrushHead::OnStrokeDown(float pressure, bool cursorCanStartStroke, float /*GLPaperWidth*/, float /*GLPaperHeight*/)
{
    if (!FEnabled) return;
    FAbsStrokeDistance = 0;
    FWithinInitialDab = true;
    FStartofStroke = true;
    SetPressure(pressure);
    StrokeDistance.Reset();
    if (cursorCanStartStroke) {
        FIsStroking = true;
        // A host that saves on stroke up is skipped here; OnStrokeUp makes that save instead, so a
        // stroke is saved once.
        if (FStrokeHost && !FStrokeHost->FlagSaveUndoOnStrokeUp()) {
            TStopWatch watch;
            watch.Start();
            const TBrushUndoAction action = StrokeUndoAction();
            // Settling a stroke settles the whole dry mask once; the next settled stroke adds to it.
            bool wholeDryMask = false;
            if (action == TBrushUndoAction::uaSettle) {
                // True for the first settling stroke after a stroke of another kind. Settle,
                // settle, paint, settle gives true, false, false, true.
                wholeDryMask = !FLastUndoActionWasSettle;
                FLastUndoActionWasSettle = true;
            } else {
                FLastUndoActionWasSettle = false;
            }
            FStrokeHost->SaveToUndo(action, wholeDryMask);
            watch.Stop();
            if (DebugMode && OnDebugLine) {
                char buf[48];
                std::snprintf(buf, sizeof buf, "Save Undo %d ms", int(watch.ElapsedMilliseconds()));
                OnDebugLine(buf);
            }
        }
    }
    BoundingRect.PrepareForStrokeRectUpdate();
}

// Closes the stroke: works out the texels it may have changed, completes the undo record with them
// and clears the stroking flag. The flag is cleared near the end because the rectangle, the undo
// and the mask copy all depend on it.
void TBrushHead::OnStrokeUp(bool applyScissoring, float glPaperWidth, float glPaperHeight, float paperAbsorbance)
{
    if (!FEnabled) return;
    FPressure = 0;
    TTexelRect rect;
    const TDim2D dm = FStrokeHost ? FStrokeHost->DryMaskDim() : TDim2D{};
    if (applyScissoring || FIsStroking) {
        // Above 0.8 the raw wetness sets a margin in texels: 0.9 with an absorbance of 0.5 gives
        // 0.9 * 84 * 0.5 = 37.8, rounded to 38. At 0.8 or less there is no margin.
        const float w = BrushLoading->MasterWetness().Value;
        // A very wet stroke keeps spreading after the pen is up: its undo rectangle takes the room.
        const int margin = w > 0.8f ? int(std::nearbyint(double(w) * 84 * paperAbsorbance)) : 0;
        if (IsInSprayerMode()) {
            rect = {0, 0, dm.Width, dm.Height};
        } else {
            rect = BoundingRect.GetStrokeRect(dm, glPaperWidth, glPaperHeight);
            // An empty stroke stays empty. Expanding the zero rectangle by 38 and clipping it
            // would otherwise leave a 38 x 38 block at the map's corner that the stroke did not
            // touch.
            if (rect != TTexelRect{}) {
                rect.Expand(margin);
                rect = ClipTexelRect(rect, dm.Width, dm.Height);
            }
        }
    }
    FLastStrokeUpRect = rect;
    if (FIsStroking && FStrokeHost) {
        // The late save has to precede SaveToUndoPart2, which completes the record with the
        // rectangle.
        if (FStrokeHost->FlagSaveUndoOnStrokeUp()) FStrokeHost->SaveToUndo(StrokeUndoAction(), false);
        FStrokeHost->SaveToUndoPart2(rect);
    }
    // Follows both undo calls, so they are made while the two dry masks are still as the stroke
    // left them.
    if (applyScissoring && FIsStroking && FStrokeHost) FStrokeHost->CopyDryMaskPingToPong(rect);
    if (Tufts->SkeletonSettings.NormalizeAngles)
        for (int i = 0; i < Tufts->Count(); ++i)
            if ((*Tufts)[i].Enabled()) (*Tufts)[i].Skeleton.Spine.NormalizeAngles();
    if (Eraser.IsErasing() && FStrokeHost) FStrokeHost->ClearSurfaceWetness();
    FIsStroking = false;
    if (DebugMode && OnDebugLine) OnDebugLine("OnStrokeUp FIsStroking := false");
}

// The tube is drawn only where it dips into the paper, a crescent open at the tip, and the links
// reach back only to the last footprint's front edge: where the brush lands, or is pressed down on
// the spot, the inside of its footprint is covered by neither. The footprint's own hull covers it,
// so it is built from the frame that may be the first contact (the brush off the paper before
// this frame) to the end of the stroke's initial dab; it is drawn with the dab.
void TBrushHead::UpdateSelfHulls()
{
    // FPhysics still holds the result of the previous frame here. When the brush was off the paper
    // the || skips WithinInitialDab, so the dab state is not advanced by this call.
    const bool landing = !FPhysics->IsTouching() || WithinInitialDab();
    for (int i = 0; i < Tufts->Count(); ++i) {
        TTuftSurface& surface = (*Tufts)[i].Surface;
        surface.LinkMesh.SetSelfHullEnabled(FMeshInUse == TMeshInUse::uhSelf || landing);
    }
}

bool TBrushHead::WithinInitialDab()
{
    // Once the dab has ended it stays ended until the next OnStrokeDown, even if the pen comes
    // back to its start. For a brush of size 0.3 it ends at a distance of 0.1. The test changes
    // state, so the method is not const.
    if (FWithinInitialDab && FAbsStrokeDistance >= AbsoluteSize() / 3) FWithinInitialDab = false;
    return FWithinInitialDab;
}

// ---- dimensions ----

float TBrushHead::SizeToScale(int size)
{
    switch (size) {
    case 1: return 0.25f;
    case 2: return 0.5f;
    case 3: return 0.75f;
    case 4: return 1;
    case 5: return 1.5f;
    case 6: return 2;
    case 7: return 3;
    case 8: return 4.5f;
    case 9: return 6;
    // Past the table the scale grows by 2 per size: 10 gives 8 and 11 gives 10. Zero and negative
    // sizes give 0.1, so the brush keeps some width.
    default: return size > 9 ? float(2 * size - 12) : 0.1f;
    }
}

void TBrushHead::SetSize(int value)
{
    FSize = value;
    SetUserScale(SizeToScale(value));
}

void TBrushHead::SetUserScale(float v)
{
    FUserScale = v;
    ApplyScaleChain();
}

void TBrushHead::SetPaperRelativeScaleFactor(float v)
{
    // A zero factor would collapse the width and length to nothing. Debug builds stop here; with
    // asserts compiled out the call is ignored and the old factor stays.
    assert(v != 0 && "TBrushHead::SetPaperRelativeScaleFactor: zero factor");
    if (v == 0) return;
    FScaleFactor = v;
    ApplyScaleChain();
}

void TBrushHead::SetBrushPenScaleFactor(float v)
{
    assert(v != 0 && "TBrushHead::SetBrushPenScaleFactor: zero factor");
    if (v == 0) return;
    FBrushPenScaleFactor = v;
    ApplyScaleChain();
}

void TBrushHead::SetBaseWidth(float v)
{
    FBaseWidth = v;
    ApplyScaleChain();
}

void TBrushHead::SetBaseLength(float v)
{
    FBaseLength = v;
    ApplyScaleChain();
}

// Recomputes width and length from the base values and all three factors, so repeated changes do
// not build up on each other. Base width 0.2 with user scale 1.5, paper factor 2 and pen factor 1
// gives 0.6. The friction weights follow the same final scale.
void TBrushHead::ApplyScaleChain()
{
    FFinalScale = FUserScale * FScaleFactor * FBrushPenScaleFactor;
    SetWidth(FBaseWidth * FFinalScale);
    SetLength(FBaseLength * FFinalScale);
    for (int i = 0; i < Tufts->Count(); ++i) (*Tufts)[i].EnergyEvaluator.MainEnergyWeights.UpdateFrictWTMod(FFinalScale);
}

void TBrushHead::SetWidth(float v)
{
    // An unchanged width skips both the radius updates and the notification, which matters because
    // the scale chain runs for every change of length or factor too.
    if (v == FWidth) return;
    FWidth = v;
    for (int i = 0; i < Tufts->Count(); ++i) (*Tufts)[i].SetRadius(i == 0 ? v / 2 : SideTuftRadiusShare * v / 2);
    if (!FParamSettingInProgress && OnBrushDimChange) OnBrushDimChange();
}

float TBrushHead::GetNormalizedSize(bool acrossAllBrushes) const
{
    // Two references: one fixed base width of 0.2 for comparing different brushes, or this brush's
    // own base width. For a width of 0.3, base width 0.1, MaxScale() of 6 and paper scale 1, that
    // is 0.3 / 1.2 = 0.25 across brushes and 0.3 / 0.6 = 0.5 within its own range.
    const float denom = acrossAllBrushes ? 0.2f * MaxScale() : FBaseWidth * MaxScale();
    return denom > 0 ? PaperRelativeScale() * FWidth / denom : 0.0f;
}

float TBrushHead::MotionAlpha() const
{
    // Without a positive threshold there is nothing to divide by, so the fade becomes a switch: 1
    // at rest, 0 at the slightest horizontal move.
    if (!(MotionThreshold > 0)) return MotionVector.HorizontalSpeed() > 0 ? 0.0f : 1.0f;
    // 1 at rest, falling to 0 at the threshold: a speed of 0.005 against a threshold of 0.02 gives
    // 0.75.
    return 1 - std::clamp(MotionVector.HorizontalSpeed() / MotionThreshold, 0.0f, 1.0f);
}

float TBrushHead::GetSideStrokeDegree() const
{
    const TTuft& main = Tufts->MainTuft();
    const float x = FEffectorType == TEffectorType::etDeformableTuft ? main.TipAngle : main.Skeleton.Spine.FixNode().OriAngle;
    const float m = MotionVector.GetSmoothedAngle(1);
    // Folds the angle between brush and motion into a triangle wave: a difference of 0 or pi gives
    // 1, pi/2 or 3 pi/2 gives 0, and pi/4 gives 0.5. The result stays within 0..1 as long as the
    // difference is no more than 2 pi.
    return std::fabs(std::fabs(std::fabs(x - m) / (Pi / 2) - 2) - 1);
}

void TBrushHead::SetActiveTuftCount(int n)
{
    // A count out of range is ignored, not clamped: asking for 6 of 5 tufts leaves the present
    // number active.
    if (n < 1 || n > Tufts->Count()) return;
    Tufts->SetActiveCount(n);
    // Tufts and solver problems go in pairs, so the two counts must change together.
    SQPSolver->SetActiveProblemCount(n);
}

// Brings the tool modes in line with the panel's buttons. The eraser button outranks the pigment
// adjuster, which rubs only while the sprayer is off. The pusher is applied last, and turning it
// on clears both eraser and adjuster, so it wins when several buttons are down.
void TBrushHead::ApplyModeButtons(const TSettingsModel& model)
{
    using I = TSettingId;
    const bool sprayer = model.Checked(I::sSpeedButton_Sprayer);
    TEraserControl control = TEraserControl::ecOff;
    if (model.Checked(I::sSpeedButton_Eraser))
        control = TEraserControl::ecErase;
    else if (FPigmentAdjusterMode != TPigmentAdjusterMode::paOff && !sprayer)
        control = TEraserControl::ecRub;
    Eraser.SetControl(control);
    ApplyPressRange(model);
    SetIsInSprayerMode(sprayer);
    SetPusherMode(model.Checked(I::sSpeedButton_Pusher));
}

void TBrushHead::ApplyPressRange(const TSettingsModel& model)
{
    using I = TSettingId;
    PressRange.RangeLo = model.ValueF(I::sFrameSlider_Press_Range);
    PressRange.RangeHi = model.ValueF(I::sFrameSlider_Press_Range_High);
    PressRange.LoPt = model.ValueF(I::sFrameSlider_Press_Range_LowPt);
}

// Changes the segments in use of the side tufts and leaves the main tuft alone. The number is
// clamped to each skeleton's own range: 0 becomes 1, and a number too large becomes that
// skeleton's maximum.
void TBrushHead::SetSideTuftsActSegCount(int n)
{
    for (int i = 1; i < Tufts->Count(); ++i) {
        TTuftSkeleton& skeleton = (*Tufts)[i].Skeleton;
        const int segs = std::clamp(n, 1, skeleton.MaxSegCount());
        if (segs != skeleton.ActSegCount()) skeleton.SetActSegCount(segs);
    }
}

// ---- tool modes ----

void TBrushHead::SetEffectorType(TEffectorType t)
{
    FEffectorType = t;
    // The fixed tuft counts as a tuft in IsTuft but is rigid here; only the two bending effectors
    // keep movable joints.
    const bool deformable = t == TEffectorType::etDeformableTuft || t == TEffectorType::etSimpleBendTuft;
    for (int i = 0; i < Tufts->Count(); ++i) (*Tufts)[i].Skeleton.SetIsRigid(!deformable);
    if (OnEffectorTypeChange) OnEffectorTypeChange(t);
}

bool TBrushHead::IsTuft() const
{
    return FEffectorType == TEffectorType::etDeformableTuft || FEffectorType == TEffectorType::etFixedTuft ||
           FEffectorType == TEffectorType::etSimpleBendTuft;
}

void TBrushHead::ToggleSprayer()
{
    if (!FEnabled) return;
    if (FDepositionMode == TDepositionMode::dmSprayer) {
        // Leaves the sprayer for the mode in use when it was entered, not for a fixed default.
        FDepositionMode = SaveDepositionModeForSprayer;
    } else {
        SaveDepositionModeForSprayer = FDepositionMode;
        FDepositionMode = TDepositionMode::dmSprayer;
        // The brush is straightened on entry; false leaves its height alone.
        Straighten(false);
    }
    if (OnDepositModeChange) OnDepositModeChange();
    UpdateStripeEnabled();
}

void TBrushHead::SetDepositionMode(TDepositionMode m)
{
    FDepositionMode = m;
    if (OnDepositModeChange) OnDepositModeChange();
}

void TBrushHead::SetPigmentAdjusterMode(TPigmentAdjusterMode m)
{
    // The same mode again does nothing, so handlers are not told of a change that did not happen.
    if (m == FPigmentAdjusterMode) return;
    const bool wasOff = FPigmentAdjusterMode == TPigmentAdjusterMode::paOff;
    // Stored before Eraser.SetControl below, because that can call UpdateToolMode, which reads
    // this field.
    FPigmentAdjusterMode = m;
    if (m != TPigmentAdjusterMode::paOff) {
        FPusherMode = false;
        Eraser.SetControl(TEraserControl::ecRub);
    } else if (!Eraser.IsErasing()) {
        Eraser.SetControl(TEraserControl::ecOff);
    }
    // The second argument is true only when the adjuster comes on from off; a switch from lighten
    // to darken passes false.
    if (OnPigmentAdjusterModeChange) OnPigmentAdjusterModeChange(m, wasOff && m != TPigmentAdjusterMode::paOff);
}

void TBrushHead::CyclePigmentAmountAdjuster()
{
    switch (FPigmentAdjusterMode) {
    case TPigmentAdjusterMode::paOff: SetPigmentAdjusterMode(TPigmentAdjusterMode::paLighten); break;
    case TPigmentAdjusterMode::paLighten: SetPigmentAdjusterMode(TPigmentAdjusterMode::paDarken); break;
    case TPigmentAdjusterMode::paDarken: SetPigmentAdjusterMode(TPigmentAdjusterMode::paOff); break;
    }
}

void TBrushHead::TogglePigmentAmountAdjusterDec()
{
    // From darken this goes straight to lighten; only a second call turns the adjuster off.
    SetPigmentAdjusterMode(FPigmentAdjusterMode == TPigmentAdjusterMode::paLighten ? TPigmentAdjusterMode::paOff
                                                                                   : TPigmentAdjusterMode::paLighten);
}

void TBrushHead::TogglePigmentAmountAdjusterInc()
{
    SetPigmentAdjusterMode(FPigmentAdjusterMode == TPigmentAdjusterMode::paDarken ? TPigmentAdjusterMode::paOff
                                                                                  : TPigmentAdjusterMode::paDarken);
}

void TBrushHead::SetPusherMode(bool v)
{
    FPusherMode = v;
    if (v) {
        // The pusher excludes the adjuster and the eraser, so both are turned off before the flag
        // is set for good.
        SetPigmentAdjusterMode(TPigmentAdjusterMode::paOff);
        Eraser.SetControl(TEraserControl::ecOff);
        FPusherMode = true;   // the eraser's tool-mode update must not take it back
    }
    if (OnToolModeChange) OnToolModeChange();
}

void TBrushHead::SetBlenderMode(bool v)
{
    if (v == FBlenderMode) return;
    FBlenderMode = v;
    if (OnBlenderModeChange) OnBlenderModeChange(v);
}

// Settles conflicts after the eraser's mode has changed: erasing turns off the adjuster and the
// pusher, and an active adjuster turns off the pusher. With neither active the pusher keeps its
// state.
void TBrushHead::UpdateToolMode()
{
    if (Eraser.IsErasing()) {
        if (FPigmentAdjusterMode != TPigmentAdjusterMode::paOff) {
            FPigmentAdjusterMode = TPigmentAdjusterMode::paOff;
            if (OnPigmentAdjusterModeChange) OnPigmentAdjusterModeChange(FPigmentAdjusterMode, false);
        }
        FPusherMode = false;
    }
    if (FPigmentAdjusterMode != TPigmentAdjusterMode::paOff) FPusherMode = false;
    if (OnToolModeChange) OnToolModeChange();
}

// The first match wins, from erasing down to painting. The blender flag is not cleared by the
// other tools, so a blender hidden behind one of them shows again when that tool is turned off.
TToolMode TBrushHead::ToolMode() const
{
    if (Eraser.IsErasing()) return TToolMode::tmErase;
    if (FPigmentAdjusterMode == TPigmentAdjusterMode::paLighten) return TToolMode::tmLighten;
    if (FPigmentAdjusterMode == TPigmentAdjusterMode::paDarken) return TToolMode::tmDarken;
    if (FPusherMode) return TToolMode::tmPush;
    if (FBlenderMode) return TToolMode::tmBlend;
    return TToolMode::tmPaint;
}

// ---- wetness ----

float TBrushHead::MasterWetnessOrStrength()
{
    // While erasing, the eraser's strength takes the place of the wetness, and both are modulated
    // by speed alike.
    const float w = Eraser.IsErasing() ? Eraser.Strength : BrushLoading->MasterWetness().Value;
    return Expression.SpeedModulated(SpeedForModulation(), w);
}

float TBrushHead::WetnessOrStrengthAsSimInput()
{
    // Differs from MasterWetnessOrStrength in the wetness it reads: the value converted for the
    // simulation instead of the raw one. The eraser strength is the same in both.
    const float w = Eraser.IsErasing() ? Eraser.Strength : BrushLoading->MasterWetness().AsSimInput();
    return Expression.SpeedModulated(SpeedForModulation(), w);
}

unsigned TBrushHead::GetIdleCheckTime() const
{
    const float w = BrushLoading->MasterWetness().AsSimInput();
    // A dry or NaN wetness gives the base time, which also keeps the conversion to unsigned below
    // from seeing a negative product.
    if (!(w > 0)) return 1000;
    // Larger and wetter brushes wait longer: MaxDimScale 2 and wetness 0.5 give 1000 + 3000 =
    // 4000.
    return 1000u + unsigned(std::nearbyint(double(MaxDimScale()) * w * 3000));
}

void TBrushHead::UpdateIdleModuation(float wetness, float brushSizeScale)
{
    // Wetness 0.5 at scale 0.1 gives 10. The lower bound of 1 keeps a dry or tiny brush from
    // yielding 0.
    FIdleModuation = std::max(int(std::nearbyint(double(wetness) * brushSizeScale * 200)), 1);
}

// ---- structure ----

void TBrushHead::SetEnabled(bool v)
{
    if (v == FEnabled) return;
    FEnabled = v;
    if (OnEnabledChange) OnEnabledChange(v);
}

void TBrushHead::SetRootTurnLocked(bool v)
{
    for (int i = 0; i < Tufts->Count(); ++i)
        if ((*Tufts)[i].RootTurnLocked() != v) (*Tufts)[i].SetRootTurnLocked(v);
}

void TBrushHead::SetMeshInUse(TMeshInUse m)
{
    if (m == FMeshInUse) return;
    // Also kept in the head, because UpdateSelfHulls compares it with uhSelf in each update.
    FMeshInUse = m;
    for (int i = 0; i < Tufts->Count(); ++i) (*Tufts)[i].Surface.SetMeshInUse(m);
}

void TBrushHead::SetUseTipConstraint(bool v)
{
    if (v == FPhysicsInput.UseTipConstraint) return;
    FPhysicsInput.UseTipConstraint = v;
    // The second constraint changes the size of the solver's problems, so the counts are set first
    // and the physics then recreates its problems to match. The early return above spares that
    // work when nothing changes.
    SQPSolver->SetVariableCounts(VariableCount(TLateralMode::lmFull, FSegCount), 0, v ? 2 : 1);
    FPhysics->OnRecreateSQPProblems();
}

void TBrushHead::SetPlasticity(float value)
{
    FIsPlastic = value > 0;
    for (int i = 0; i < Tufts->Count(); ++i) (*Tufts)[i].Skeleton.SetPlasticity(value);
}

// Colours are part of the surface meshes, so the enabled tufts rebuild them. The skeletons are not
// updated, since a new colour does not change the shape.
void TBrushHead::NotifyColorChange()
{
    UpdateHostState();
    for (int i = 0; i < Tufts->Count(); ++i) {
        TTuft& tuft = (*Tufts)[i];
        if (!tuft.Enabled()) continue;
        tuft.Surface.NotifyColorChange();
        tuft.UpdateSurfaceMesh();
    }
}

void TBrushHead::UpdateStripeEnabled()
{
    bool enabled;
    if (IsInSprayerMode() || HasManualSpread() || !TipStripeManager.MasterStripeEnabled) enabled = false;
    else if (FIsPlastic && AbsoluteSize() > 0.75f) enabled = false;
    else enabled = !TipStripeManager.ShouldDisable(FSlantedAngle, Feibai.FeiBaiValue);
    FStripeEnabled = enabled;
    for (int i = 0; i < Tufts->Count(); ++i) (*Tufts)[i].Surface.LinkStripe.SetVisible(enabled);
}

TTexelRect TBrushHead::TightFootprintRect(TDim2D mapDim, float glPaperWidth, float glPaperHeight) const
{
    // Measures the main tuft alone; side tufts do not count toward the size that selects the
    // stripe. An empty footprint gives the zero rectangle and so a size of 0.
    const TSceneSpaceRect& r = Tufts->MainTuft().Surface.TuftFootprintBoundingRect();
    if (r.IsEmpty()) return {};
    return r.AsTexelRect(mapDim.Width, mapDim.Height, glPaperWidth, glPaperHeight);
}

TStripeRendering TBrushHead::ShouldUseStripe(TDim2D dryMaskDim, float glPaperWidth, float glPaperHeight, int rectSizeThres,
                                             int rectSizeThresForMainMesh, float stripeNultiplier)
{
    // Kept in a member because GetFrameState compares it with 4 texels to set UseStripe.
    TightFootprintSize = TightFootprintRect(dryMaskDim, glPaperWidth, glPaperHeight).Size();
    TStripeRendering r;
    // The two choices are independent. A footprint of 10 texels with thresholds of 16 for the
    // stripe and 8 for the main mesh asks for both, and without pressure there is no stripe at any
    // size.
    r.ShouldRenderStripe = TightFootprintSize < rectSizeThres && stripeNultiplier > 0 && FPressure > 0;
    r.ShouldRenderMainMesh = TightFootprintSize > rectSizeThresForMainMesh;
    return r;
}

void TBrushHead::SetStripeWidthScale(float scale)
{
    for (int i = 0; i < Tufts->Count(); ++i) (*Tufts)[i].Surface.LinkStripe.SetWidthScale(scale);
}

// Belongs between Update and GetFrameState: it measures the footprint Update built and adds the
// stripe to the rectangle Update set, and the frame state reads the choice. When no stripe is laid
// the rectangle stays as it was.
void TBrushHead::ChooseStripes(TDim2D dryMaskDim, float glPaperWidth, float glPaperHeight, int rectSizeThres,
                               int rectSizeThresForMainMesh, float stripeNultiplier)
{
    UpdateStripeEnabled();
    StripeRendering = ShouldUseStripe(dryMaskDim, glPaperWidth, glPaperHeight, rectSizeThres, rectSizeThresForMainMesh,
                                      stripeNultiplier);
    if (!FStripeEnabled || !StripeRendering.ShouldRenderStripe) return;
    TSceneSpaceRect stripes;
    stripes.PrepareForUpdate();
    for (int i = 0; i < Tufts->Count(); ++i)
        if ((*Tufts)[i].Enabled()) stripes.Union((*Tufts)[i].Surface.LinkStripe.BoundingRect());
    BoundingRect.Include(stripes);
}

bool TBrushHead::ShouldRenderMainMesh()
{
    if (!FDabEnabled) return false;
    // The dab is drawn while the brush rests, or within the first 0.01 of the stroke even if it
    // moves, and only with some wetness or strength. An alpha of exactly 1 means practically no
    // horizontal speed when the threshold is positive.
    return (MotionAlpha() == 1 || StrokeDistance.Value() < 0.01f) && WetnessOrStrengthAsSimInput() > 0;
}

// ---- what the simulation reads ----

void TBrushHead::UpdateFeibaiVariation()
{
    // The old values are saved before they are overwritten: GetFrameState hands out both, as
    // FeibaiBefore and FeibaiNow. A second call in the same step would lose the previous step's
    // values.
    Feibai.SaveLastFeibaiVariation();
    Feibai.UpdateFeibaiVariation(FPressure, SpeedForModulation(), GetSideStrokeDegree(), Aparture());
}

// Collects what the simulation needs for one step. It is not const, because asking
// WithinInitialDab can end the dab. The stripe and feibai fields are as recent as the last
// ChooseStripes and UpdateFeibaiVariation.
TBrushFrameState TBrushHead::GetFrameState()
{
    TBrushFrameState s;
    s.Stroking = FIsStroking;
    s.TouchesPaper = IsTouching();
    s.SprayerMode = IsInSprayerMode();
    s.DripperMode = IsInDripperMode();
    s.PusherMode = FPusherMode;
    s.PigmentAdjusterMode = FPigmentAdjusterMode != TPigmentAdjusterMode::paOff;
    s.AdjusterDarken = FPigmentAdjusterMode == TPigmentAdjusterMode::paDarken;
    s.BlenderMode = FBlenderMode;
    s.EraserControl = std::uint8_t(Eraser.Control);
    s.WetnessOrStrength = WetnessOrStrengthAsSimInput();
    s.MasterWetnessOrStrength = MasterWetnessOrStrength();
    s.LoadWetness = BrushLoading->MasterWetness().Value;
    s.Pressure = FPressure;
    s.MotionVector = MotionVector.Smoothed[0].Vector;
    s.MotionAlpha = MotionAlpha();
    // Packs a rectangle as least x, least z, greatest x, greatest z. An empty one becomes four
    // zeros, so inverted extents do not leave the head.
    auto asVec = [](const TSceneSpaceRect& r) {
        return r.IsEmpty() ? glm::vec4(0.0f) : glm::vec4(r.Left, r.Bottom, r.Right, r.Top);
    };
    s.DepositRect = asVec(BoundingRect.DepositRectScene);
    s.StrokeRect = asVec(BoundingRect.StrokeRectScene);
    s.EffectorMatrix = FEffectors ? FEffectors->GetEffectorModelMatrix() : glm::mat4(1.0f);
    s.Stamp2DEnabled = FEffectors && FEffectors->Stamp2DEnabled();
    s.Inking = GroundLevel.GetScaledInking();
    s.GroundLevel = GroundLevel.GetCollision();
    // Small footprints lay the tip stripe with their front surfaces, and the tubes dab only on
    // a footprint above the main-mesh threshold: the step's stripe choice measured it.
    s.RenderStripe = FStripeEnabled && StripeRendering.ShouldRenderStripe;
    // UseStripe narrows RenderStripe to footprints of at most 4 texels; a footprint of 10 can have
    // the stripe rendered with UseStripe still false.
    s.UseStripe = s.RenderStripe && TightFootprintSize <= 4;
    s.Stripe = s.RenderStripe ? glm::vec3(StripeSettings.GetStripeValue(StripeMul), StripeThresLow, StripeThresUp)
                              : glm::vec3(0.0f);
    s.DepositColorPM = BrushLoading->DepositColorRGBAPM();
    s.TipColor = BrushLoading->GetColorAt(0);
    s.LowestPtColorIndex = MainTuft().Surface.LowestPtColorIndex();
    s.SideStrokeDegree = GetSideStrokeDegree();
    s.TipSpread = MainTuft().TipSpread();
    s.FeibaiNow = {Feibai.BulkVariation, Feibai.SideStreakiness, Feibai.Aparture};
    s.FeibaiBefore = {Feibai.LastBulkVariation, Feibai.LastSideStreakiness, Feibai.LastAparture};
    const TVector3f root = MainTuft().RootPos();
    s.FirstTuftRoot = {root.x, root.z};
    s.FirstFrameOfStroke = IsFirstFrameOfStroke();
    s.WithinInitialDab = WithinInitialDab();
    // Needs both tests: the brush rests or has just started, and its footprint is above the
    // main-mesh threshold ChooseStripes was given.
    s.MainMeshDab = ShouldRenderMainMesh() && StripeRendering.ShouldRenderMainMesh;
    s.FineSplitTCMultipler = BrushLoading->FineSplitTCMultipler();
    s.SpeedModFactor = Expression.SpeedModFactor;
    s.Rewetting = FRewetting ? 1.0f : 0.0f;
    s.TempNoColor = BrushLoading->TempNoColor() ? 1.0f : 0.0f;
    s.MaxDimScale = MaxDimScale();
    // The callbacks below hold this raw pointer, and one holds the head itself, so the frame state
    // must not be used after the head is destroyed.
    TBrushLoading* loading = BrushLoading.get();
    s.ColorAt = [loading](float t) { return loading->GetColorAt(t); };
    s.OnStrokeProgress = [loading](float d) { loading->OnStrokeProgress(d); };
    s.TickExpression = [this] { Expression.Tick(); };
    return s;
}

} // namespace quillora
