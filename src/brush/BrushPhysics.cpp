/*
 * Runs the brush's physics step: a tuft's shape is scored as a weighted sum of energies, the SQP
 * solver searches for a cheap shape, and the touch state of the enabled tufts is then merged. Tuft
 * i is paired with solver problem i through callbacks that capture the physics object and the tuft
 * by address, so both must stay in place while the callbacks are in use. PhysicsUpdate stores its
 * input first because the objective reads that copy during the solve. The two functions at the end
 * carry panel values into the tufts, the step's input and the solver.
 */
#include "brush/BrushPhysics.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "brush/Tuft.h"
#include "params/SettingsModel.h"

namespace quillora {

namespace {

// Nested as Sq(Sq(v)) below, it gives a fourth power, which is very flat near zero and steep
// further out: 0.1 gives 0.0001, 2 gives 16.
double Sq(double v) { return v * v; }

// Smallest brush width scale the stretch term divides by: a zero scale would make it infinite.
constexpr double MinBrushWidthScale = 1e-6;

} // namespace

// ---------------------------------------------------------------- weights

void TMainEnergyWeights::SetFrictWT(float value)
{
    // The raw weight is kept apart from the modifier, so either can change at any time without the
    // products piling up in FrictWT.
    FrictWTRaw = value;
    FrictWT = float(double(FrictWTRaw) * FrictWTMod);
}

void TMainEnergyWeights::SetFrictWTMod(float value)
{
    FrictWTMod = value;
    FrictWT = float(double(FrictWTRaw) * FrictWTMod);
}

void TMainEnergyWeights::UpdateFrictWTMod(float brushScale)
{
    // Fades friction out linearly as the brush grows: a scale up to 1 gives 1, 3 gives 0.5, and 5
    // or more gives 0.
    SetFrictWTMod(float(1.0 - std::clamp((double(brushScale) - 1) / 4, 0.0, 1.0)));
}

void TEnergyEvaluator::SetRootTurnLocked(bool v)
{
    // A repeated lock must stop here: it would save the locked weight over the real one, and
    // unlocking could no longer restore it.
    if (v == FRootTurnLocked) return;
    FRootTurnLocked = v;
    if (v) {
        FSavedRootTurnWeight = TurningEnergyWeights.RootDeltaTurnWT;
        TurningEnergyWeights.RootDeltaTurnWT = LockedRootDeltaTurnWT;
    } else {
        TurningEnergyWeights.RootDeltaTurnWT = FSavedRootTurnWeight;
    }
}

// ---------------------------------------------------------------- energy

float TEnergyEvaluator::GetTotalEnergy(TTuftSkeleton& skeleton, const TBaseTuftSurface& surface, float /*brushScale*/,
                                       float brushWidthScale, float frictModulation)
{
    // Nodes run from 0 to R, the active root. The loops differ in whether they include R, so keep
    // their bounds when changing a term.
    TSpine& spine = skeleton.Spine;
    const int R = spine.ActRootIndex();
    auto node = [&](int i) -> TSpineNode& { return spine.Nodes[std::size_t(i)]; };

    double bend = 0;
    // Bending is measured from the plastic angle, so a tuft resting in its plastic shape costs
    // nothing here. The root is included.
    for (int i = 0; i <= R; ++i) {
        const TSpineNode& n = node(i);
        bend += double(n.SpringCoeff.BendCoef) * n.WeakenFactor *
                Sq(double(n.OptData.Current.BendAngle) - n.OptData.Plastic.BendAngle);
    }
    RawBendEn = float(bend);

    double deltaTurn = 0, absTurn = 0;
    // Stops before the root, whose turn has its own term and weight below. The delta part is
    // measured from the plastic angle, the absolute part from zero, and the latter grows with the
    // fourth power.
    for (int i = 0; i < R; ++i) {
        const TSpineNode& n = node(i);
        const double turn = n.OptData.Current.TurnAngle;
        deltaTurn += double(n.SpringCoeff.TurnCoef) * Sq(turn - n.OptData.Plastic.TurnAngle);
        absTurn += double(n.SpringCoeff.TurnAbsCoef) * Sq(Sq(turn));
    }
    const TSpineNode& root = node(R);
    RawDeltaTurnEn = float(deltaTurn);
    RawRootDeltaTurnEn =
        float(double(root.SpringCoeff.TurnRootCoef) *
              Sq(Sq(double(root.OptData.Current.TurnAngle) - root.OptData.Plastic.TurnAngle)));
    RawAbsTurnEn = float(absTurn);
    DeltaTurnEn = float(double(TurningEnergyWeights.DeltaTurnWT) * RawDeltaTurnEn);
    RootDeltaTurnEn = float(double(TurningEnergyWeights.RootDeltaTurnWT) * RawRootDeltaTurnEn);
    AbsTurnEn = float(double(TurningEnergyWeights.AbsTurnWT) * RawAbsTurnEn);
    // The three parts already carry their own weights here; TurnWT then scales the sum once more,
    // so a part's final weight is the product of both.
    RawTurnEn = float(double(DeltaTurnEn) + RootDeltaTurnEn + AbsTurnEn);

    const double w = std::max(double(brushWidthScale), MinBrushWidthScale);
    const float tuftRadius = skeleton.TuftRadius();
    double twist = 0, stretch = 0, sideBend = 0;
    for (int i = 0; i <= R; ++i) {
        const TNodeOptVariables& c = node(i).OptData.Current;
        twist += Sq(Sq(double(c.LatLineAngle) - node(i).OptData.Plastic.LatLineAngle));
        // Both sides of the difference are divided by w, so the cost vanishes when the squared
        // lateral delta equals the squeeze spread, whatever the width. With w = 1 and a spread of
        // 0.04, a delta of 0.2 costs nothing. Halving w doubles the difference and quadruples the
        // cost.
        const double s = spine.SqueezeSpread(i, tuftRadius) / w;
        stretch += (Sq(Sq(double(c.LtLatDelta)) / w - s) + Sq(Sq(double(c.RtLatDelta)) / w - s)) * node(i).BoneRatio;
    }
    // Compares the side slopes of neighbouring nodes, hence the start at R - 1. With R = 0 there
    // is no pair and the term stays zero.
    for (int i = R - 1; i >= 0; --i) {
        const TLateralNodes& a = node(i).LateralNodes;
        const TLateralNodes& b = node(i + 1).LateralNodes;
        sideBend += (Sq(double(a.Left.SideSlope) - b.Left.SideSlope) + Sq(double(a.Right.SideSlope) - b.Right.SideSlope)) *
                    node(i).BoneRatio;
    }
    LatTwistEn = float(double(LateralEnergyWeights.TwistWT) * twist);
    StretchEn = float(double(LateralEnergyWeights.StretchWT) * stretch);
    SideBendEn = float(double(LateralEnergyWeights.SideBendWT) * sideBend);
    RawLatEn = float(double(LatTwistEn) + StretchEn + SideBendEn);

    double friction = 0;
    // A surface whose lowest point is above zero touches nothing, so the node loop is skipped and
    // friction stays 0.
    if (!(surface.LowestHeight > 0)) {
        for (int i = 0; i <= R; ++i) {
            const TSpineNode& n = node(i);
            const double a = n.TouchProps.Any();
            // Written as a negation so that a NaN contact value is skipped as well and can't spoil
            // the sum.
            if (!(a > 0)) continue;
            // Adhesion adds drag even where the normal force is zero. The contact amount enters
            // here and again in the product below, so the adhesive part grows with its square.
            const double force = double(AdhesionFactor) * a + n.NormalForce;
            // Movement since the last position counts in the x-z plane; lifting or pressing along
            // y causes no friction by itself.
            const double dx = double(n.Pos.x) - n.LastPos.x, dz = double(n.Pos.z) - n.LastPos.z;
            const double d = std::sqrt(dx * dx + dz * dz);
            // For d = 0.1, force = 2 and a = 0.5 this adds 1.4 * 0.1 * 2 * 0.5 = 0.14.
            friction += 1.4 * d * force * a;   // the displacement once in full and twice at 0.2
        }
    }
    RawFrictEn = float(friction * frictModulation);

    BendEn = float(double(MainEnergyWeights.BendWT) * RawBendEn);
    TurnEn = float(double(MainEnergyWeights.TurnWT) * RawTurnEn);
    LatEn = float(double(MainEnergyWeights.LatWT) * RawLatEn);
    FrictEn = float(double(MainEnergyWeights.FrictWT) * RawFrictEn);
    TotalEnergy = float(double(BendEn) + TurnEn + LatEn + FrictEn);
    return TotalEnergy;
}

// ---------------------------------------------------------------- scales

TBrushScales TBrushScales::From(float absoluteLength, float absoluteRadius, float relativeScale, float slantedAngleRad)
{
    // A length of 0.75 and a radius of 0.1 at relative scale 1 give scales of 1. A length of 1.5
    // with radius 0.1 gives 2 and 1, so the maximum is 2, and a slant of 0.5 rad makes the
    // friction modulation (1 - 0.25) / 2 = 0.375. The larger scale must not be zero, since it is
    // the divisor.
    TBrushScales s;
    s.DimLengthScale = float(double(absoluteLength) * relativeScale / 0.75);
    s.DimRadiusScale = float(double(absoluteRadius) * relativeScale / 0.1);
    s.MaxDimScale = std::max(s.DimLengthScale, s.DimRadiusScale);
    s.FrictModulation = float((1 - 0.5 * slantedAngleRad) / s.MaxDimScale);
    return s;
}

void TBrushPhysicsInput::SetFromPaper(float absoluteLength, float absoluteRadius, float slantedAngleRad,
                                      const IBrushPaper& paper)
{
    // Fills in the paper-dependent fields alone; the switches and the effector data of the input
    // keep their values.
    const TBrushScales s = TBrushScales::From(absoluteLength, absoluteRadius, paper.RelativeScale(), slantedAngleRad);
    DimLengthScale = s.DimLengthScale;
    FrictModulation = s.FrictModulation;
    Pore = paper.PoreParameters();
}

// ---------------------------------------------------------------- physics step

TBrushPhysics::TBrushPhysics(TTuftList& tufts, TSQPSolver& solver)
    : FTufts(tufts), FSolver(solver), FLastAttempts(std::size_t(tufts.Count()), 0)
{
    // Installed before the problems are set up, so a later change of a tuft's segment count
    // resizes its problem too. FLastAttempts is sized once, from the tuft count at construction.
    for (int i = 0; i < FTufts.Count(); ++i)
        FTufts[i].Skeleton.OnSetActNodeCount = [this](int tuftIndex, int segCount) {
            OnSetActNodeCount(tuftIndex, segCount);
        };
    OnRecreateSQPProblems();
}

void TBrushPhysics::OnRecreateSQPProblems()
{
    // Tufts beyond the solver's problem count get no objective, and PhysicsUpdate leaves them out
    // of the solve by the same minimum.
    const int count = std::min(FTufts.Count(), FSolver.ProbCount());
    for (int i = 0; i < count; ++i) {
        TSQPProblem& problem = FSolver.Problem(i);
        TTuft* tuft = &FTufts[i];
        problem.ObjectiveFunction = [this, tuft](std::span<float> g, std::span<const float> x, bool isFirstFrame) {
            return tuft->EvaluateEnergy(g, x, isFirstFrame, FInput);
        };
        // Sizes the problem at once, since the segment count callback fires on later changes and
        // wouldn't cover the present count.
        OnSetActNodeCount(i, tuft->Skeleton.ActSegCount());
    }
}

void TBrushPhysics::OnSetActNodeCount(int tuftIndex, int segCount)
{
    if (tuftIndex < 0 || tuftIndex >= FSolver.ProbCount()) return;
    TSQPProblem& problem = FSolver.Problem(tuftIndex);
    // The variable count depends on lateral mode and segment count, capped at the problem's
    // capacity: 40 wanted with room for 32 gives 32. The constraint count P is passed back
    // unchanged.
    const int n = std::min(VariableCount(FTufts[tuftIndex].Skeleton.LateralMode(), segCount), problem.MaxN());
    problem.SetSizes(n, problem.P());
}

void TBrushPhysics::Log(std::string_view line) const
{
    if (OnLog) OnLog(line);
}

void TBrushPhysics::PhysicsUpdate(const TBrushPhysicsInput& input)
{
    // Must precede the solve: the objectives read FInput, not the argument.
    FInput = input;
    FConstraintWasActive = false;
    // Clears old counts first, so a disabled tuft or a frame without solving reports 0 attempts.
    std::fill(FLastAttempts.begin(), FLastAttempts.end(), 0);
    TTuft& main = FTufts.MainTuft();
    // Without deformation the solver is bypassed and the surfaces are rebuilt from the present
    // skeletons. The radius factor is applied before that rebuild so that it shows in the same
    // frame.
    if (input.SkipDeform || main.Skeleton.IsRigid() || input.Freezed) {
        if (input.EffectorType == TEffectorType::etFixedTuft && input.RigidScaleFactor > 0)
            for (int i = 0; i < FTufts.Count(); ++i) FTufts[i].Surface.SetRadiusScaleFactor(input.RigidScaleFactor);
        FTufts.UpdateTuftSurfaces();
    } else if (input.EffectorType != TEffectorType::etSimpleBendTuft) {
        const bool first = IsFirstFrameOfStroke();
        const int count = std::min(FTufts.Count(), FSolver.ProbCount());
        std::array<char, 64> line{};
        for (int i = 0; i < count; ++i) {
            TTuft& tuft = FTufts[i];
            if (!tuft.Enabled()) continue;
            int attempts = 0;
            if (!tuft.Skeleton.DeformationLocked()) {
                TSQPProblem& problem = FSolver.Problem(i);
                // The order matters: the skeleton's state goes into the data array, Solve works on
                // that array, and PostPhysicsUpdate follows with the outcome.
                tuft.Skeleton.UpdateSQPDataArray();
                // Without continuous update, each solve asks for an identity start. With it, just
                // the first frame of a stroke does, and later frames carry on from the earlier
                // matrix.
                const bool setLxxIdentity = !problem.ContinuousUpdate() || first;
                if (problem.ContinuousUpdate() && first) Log("CHU: setting id");
                if (input.SimEnabled) attempts = problem.Solve(tuft.Skeleton.SQPDataArray, setLxxIdentity);
                // With the simulation off, a constraint count left from an earlier solve must not
                // count as active. PostPhysicsUpdate still runs.
                const bool active = input.SimEnabled && problem.ActConstCount() > 0;
                tuft.PostPhysicsUpdate(active);
                FConstraintWasActive = FConstraintWasActive || active;
            }
            FLastAttempts[std::size_t(i)] = attempts;
            if (attempts > 1) {
                const int n = std::snprintf(line.data(), line.size(), "%d attempts for tuft %d", attempts, i);
                // snprintf returns the length it wanted, which may exceed the buffer, or a
                // negative value on failure. The clamp keeps the view between 0 and 63 characters.
                Log(std::string_view(line.data(), std::size_t(std::clamp(n, 0, int(line.size()) - 1))));
            }
            // A shape a recovery run did settle is kept: straightening it would snap the tuft and
            // its footprint mid-stroke (a pressed brush suddenly a third narrower).
            if (attempts > 2 && !IsSQPSuccess(FSolver.Problem(i).LastStatus())) {
                // The solver could not settle the shape: start the next frame from a straight tuft.
                tuft.Skeleton.Straighten(true);
                // Runs after Straighten, so the logged values are those the next frame starts
                // from.
                for (int k = 0; k <= tuft.Skeleton.Spine.ActRootIndex(); ++k) {
                    const TNodeOptVariables& v = tuft.Skeleton.Spine.Nodes[std::size_t(k)].OptData.Current;
                    const int m = std::snprintf(line.data(), line.size(), "%d: %.4f %.4f %.4f %.4f %.4f", k,
                                                double(v.BendAngle), double(v.TurnAngle), double(v.LatLineAngle),
                                                double(v.LtLatDelta), double(v.RtLatDelta));
                    Log(std::string_view(line.data(), std::size_t(std::clamp(m, 0, int(line.size()) - 1))));
                }
            }
        }
    }

    // Save the previous state before clearing the flag, or the change between touching and not
    // touching would be lost. This part also runs when the solve was skipped.
    FWasTouching = FIsTouching;
    FIsTouching = false;
    // Starts afresh from the main tuft's ground level, then takes in the lowest vertex of each
    // enabled tuft; one touching tuft makes the whole brush touch.
    TouchRecord.Init(main.Surface.TouchRecord.GroundLevel);
    for (int i = 0; i < FTufts.Count(); ++i) {
        const TTuft& tuft = FTufts[i];
        if (!tuft.Enabled()) continue;
        TouchRecord.UpdateWithVertex(tuft.Surface.TouchRecord.LowestVertex);
        if (TouchRecord.Touching) FIsTouching = true;
    }
}

// ---------------------------------------------------------------- settings

void ApplyBrushSettings(const TSettingsModel& model, TTuftList& tufts, TBrushPhysicsInput& input)
{
    using I = TSettingId;
    // A reference into the tuft list, so these four switches are shared by the tufts and set once,
    // outside the loop.
    TSkeletonSettings& sk = tufts.SkeletonSettings;
    sk.NormalizeAngles = model.Checked(I::sCheckBox_NormalizeAngles);
    sk.JumpThreshold = model.ValueF(I::sFrameSlider_Jump_Threshold);
    sk.AvoidSpreadFluctuate = model.Checked(I::sCheckBox_Brush_Avoid_Spread_Fluctuate);
    sk.TailLock = model.Checked(I::sCheckBox_Tail_Lock);

    input.SimEnabled = model.Checked(I::sCheckBox_BrushSimEnabled);
    input.UseTipConstraint = model.Checked(I::sCheckBox_ConstrainTip);

    const float plasticity = model.ValueF(I::sFrameSlider_Brush_Plasticity);
    const float boneRatio = model.ValueF(I::sFrameSlider_BoneProportion);
    const int slices = model.IntValue(I::sFrameSlider_BrushMesh_Sectors);
    const int division = model.IntValue(I::sFrameSlider_BrushMesh_Divisions);
    TFootprintSettings footprint;
    // The slider reaches 0, by which the footprint depth would be divided.
    footprint.DepthMaxDelta = std::max(model.ValueF(I::sFrameSlider_Depth_Max_Delta), MinDepthMaxDelta);
    for (int i = 0; i < tufts.Count(); ++i) {
        TTuft& tuft = tufts[i];
        TEnergyEvaluator& e = tuft.EnergyEvaluator;
        e.MainEnergyWeights.BendWT = model.ValueF(I::sFrameSlider_BendWT);
        e.MainEnergyWeights.TurnWT = model.ValueF(I::sFrameSlider_TurnWT);
        e.MainEnergyWeights.LatWT = model.ValueF(I::sFrameSlider_LatWT);
        // Goes through the setter so that the modifier derived from the brush scale stays applied;
        // writing FrictWT directly would drop it.
        e.MainEnergyWeights.SetFrictWT(model.ValueF(I::sFrameSlider_FrictWT));
        e.TurningEnergyWeights.AbsTurnWT = model.ValueF(I::sFrameSlider_AbsTurnWT);
        e.TurningEnergyWeights.DeltaTurnWT = model.ValueF(I::sFrameSlider_DeltaTurnWT);
        const float rootWeight = float(model.Value(I::sFrameSlider_RootDeltaTurnWT) * 100);
        // While the root is locked the panel's weight is what unlocking restores.
        if (e.RootTurnLocked()) {
            // Unlocking first lets the new weight be written as the normal one, and locking again
            // saves it. Written while locked, it would replace the locked weight and be lost at
            // the next unlock.
            e.SetRootTurnLocked(false);
            e.TurningEnergyWeights.RootDeltaTurnWT = rootWeight;
            e.SetRootTurnLocked(true);
        } else {
            e.TurningEnergyWeights.RootDeltaTurnWT = rootWeight;
        }
        e.LateralEnergyWeights.TwistWT = model.ValueF(I::sFrameSlider_LatTwistWT);
        // Several sliders are rescaled on the way in: a value of 0.5 becomes 5 for stretch, 0.05
        // for side bend and 0.005 for adhesion.
        e.LateralEnergyWeights.StretchWT = float(model.Value(I::sFrameSlider_LatStretchWT) * 10);
        e.LateralEnergyWeights.SideBendWT = float(model.Value(I::sFrameSlider_SideBendWT) / 10);
        e.AdhesionFactor = float(model.Value(I::sFrameSlider_Adhesion) / 100);

        TSpine& spine = tuft.Skeleton.Spine;
        spine.BendWeakening = model.ValueF(I::sFrameSlider_Bend_Weakening);
        spine.SetBendSpreadFactor(float(model.Value(I::sFrameSlider_Buckle_Factor) * 3), tuft.Radius());
        spine.SetSqueezeFactor(model.ValueF(I::sFrameSlider_Squeeze));
        spine.SetRootStiffnessBoost(model.ValueF(I::sFrameSlider_Root_Stiff));
        spine.SetWeakerTowardsTip(model.ValueF(I::sFrameSlider_WeakerTowardsTip));
        // Compared first so that an unchanged ratio doesn't touch the skeleton when some other
        // setting is applied.
        if (spine.BoneLengthRatio() != boneRatio) tuft.Skeleton.SetBoneLengthRatio(boneRatio);
        tuft.Skeleton.SetFlatness(model.ValueF(I::sFrameSlider_Manual_Spread));
        tuft.Skeleton.SetPlasticity(plasticity);

        TTuftSurface& surface = tuft.Surface;
        surface.SetBendSwell(model.ValueF(I::sFrameSlider_Bend_Swell));
        footprint.FixCrossChain = model.Checked(I::sCheckBox_Fix_Cross_Chain);
        surface.LinkMesh.SetSettings(footprint);
        surface.LinkStripe.SetMinWidth(model.ValueF(I::sFrameSlider_Stripe_Min_Width));
        surface.LinkStripe.SetMaxWidth(model.ValueF(I::sFrameSlider_Stripe_Max_Width));
        surface.LinkStripe.SetWidthAA(model.ValueF(I::sFrameSlider_Stripe_AA_Width));
        surface.LinkStripe.SetVisible(model.Checked(I::sCheckBox_LinkStripe_Enabled));

        // Only a real change rebuilds the mesh from scratch.
        if (std::max(slices, MinSurfaceSlices) != tuft.Surface.Slices()) tuft.Surface.SetSlices(slices);
        // The slider value is raised to 1 before the comparison, so a slider at 0 with a division
        // of 1 already in place causes no rebuild.
        if (std::max(division, 1) != tuft.Surface.Division()) tuft.Surface.SetDivision(division);
    }
}

void ApplySolverSettings(const TSettingsModel& model, TSQPSolver& solver)
{
    using I = TSettingId;
    // Starts from the solver's current settings, so fields that the panel doesn't cover keep their
    // values.
    TSQPSettings s = solver.Settings();
    s.SQPTol = model.ValueF(I::sSpinEdit_SQPTol);
    s.DTol = model.ValueF(I::sSpinEdit_SQP_FD_Tol);
    s.MachEps = model.ValueF(I::sSpinEdit_SQP_Mach_EPS);
    // Keeps the limit at one iteration or more, even with the slider at 0.
    s.MaxIttSQP = std::max(model.IntValue(I::sFrameSlider_SQP_IterationLimit), 1);
    s.ContUpdate = model.Checked(I::sCheckBox_ContHessianUpdate);
    solver.SetSettings(s);
}

} // namespace quillora
