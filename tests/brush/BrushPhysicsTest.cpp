/*
 * Checks the brush simulation at three levels: the energy of one posed tuft, the placement and
 * count of tufts, and whole frames run through a scripted brush. Energy tests change node
 * variables, update the skeleton, evaluate, and then read the terms left in the evaluator. Stroke
 * tests feed a prepared stroke frame by frame and log the result, and several of them share one
 * log. The physics step tests change input flags or spoil an energy weight between frames to force
 * one path; the frames before that supply the touch state and bent shape they depend on. Distances
 * from the paper are negative above it, and a solve may end at most 1e-3 inside.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "TuftTestRig.h"
#include "brush/BrushPhysics.h"
#include "brush/Tuft.h"

namespace quillora {
namespace {

using tufttest::DownFrame;
using tufttest::PressedStroke;
using tufttest::TFakeTuft;
using tufttest::TScriptedBrush;
using tufttest::TStrokeFrame;

// ---------------------------------------------------------------- energy terms

// A free six-segment tuft hanging straight, far above the paper.
struct TEnergyFixture {
    // Tuft and Settings are declared before Skeleton because its constructor takes both.
    TFakeTuft Tuft;
    TSkeletonSettings Settings;
    TTuftSkeleton Skeleton{Tuft, 6, TLateralMode::lmFull, 0, Settings};
    TBaseTuftSurface Surface;   // never built: its lowest point is far above the paper
    TEnergyEvaluator Energy;

    // Bone lengths and base frame come before straightening, and Update comes last so that it
    // works from the final pose. The tests repeat Update after each change to the variables,
    // before they evaluate.
    TEnergyFixture()
    {
        Skeleton.SetBoneLengthRatio(0.65f);
        Skeleton.SetBaseFrame(DownFrame());
        Skeleton.Straighten(false);
        Skeleton.Update(true);
    }
    // Besides returning the total, this leaves the single terms in Energy, where the tests read
    // them. Those fields describe the latest call only.
    float Evaluate() { return Energy.GetTotalEnergy(Skeleton, Surface, 1, 1, 1); }
};

// Which stored term a perturbation must raise.
enum class TTerm { Bend, DeltaTurn, RootDeltaTurn, AbsTurn, Twist, Stretch, SideBend };

// Node counts from the tip, 0, to the root end, 5. Variable is an index into the pointer array in
// the test: 0 bend, 1 turn, 2 lateral line angle, 3 left and 4 right widening.
struct TPerturbCase {
    const char* Name;
    int Node;
    int Variable;
    // Must be complete: a term that is not listed here is required to stay at exactly zero.
    std::vector<TTerm> Raised;
};
std::ostream& operator<<(std::ostream& os, const TPerturbCase& c) { return os << c.Name; }

// The switch handles every enumerator; the return after it serves only a value outside the enum.
float TermValue(const TEnergyEvaluator& e, TTerm t)
{
    switch (t) {
    case TTerm::Bend: return e.RawBendEn;
    case TTerm::DeltaTurn: return e.RawDeltaTurnEn;
    case TTerm::RootDeltaTurn: return e.RawRootDeltaTurnEn;
    case TTerm::AbsTurn: return e.RawAbsTurnEn;
    case TTerm::Twist: return e.LatTwistEn;
    case TTerm::Stretch: return e.StretchEn;
    case TTerm::SideBend: return e.SideBendEn;
    }
    return 0;
}

// The same turn is charged differently by place: at node 2 it raises the delta and absolute terms,
// at node 5 only the root term.
const TPerturbCase PerturbCases[] = {
    // Bending also squeezes the sides apart, which the stretch and side-bend terms see.
    {"BendMiddle", 2, 0, {TTerm::Bend, TTerm::Stretch, TTerm::SideBend}},
    {"TurnMiddle", 2, 1, {TTerm::DeltaTurn, TTerm::AbsTurn}},
    {"TurnRoot", 5, 1, {TTerm::RootDeltaTurn}},
    {"TwistTip", 0, 2, {TTerm::Twist}},
    {"WidenLeft", 3, 3, {TTerm::Stretch, TTerm::SideBend}},
    {"WidenRight", 1, 4, {TTerm::Stretch, TTerm::SideBend}},
};

class EnergyTerms : public ::testing::TestWithParam<TPerturbCase> {};

// Starts from a pose shown to have no energy, so whatever appears after the change comes from that
// one variable.
TEST_P(EnergyTerms, PerturbingOneVariableRaisesItsTerm)
{
    const TPerturbCase& c = GetParam();
    TEnergyFixture f;
    EXPECT_NEAR(f.Evaluate(), 0.0, 1e-9) << "a straight free tuft is at rest";
    TNodeOptVariables& v = f.Skeleton.Spine.Nodes[std::size_t(c.Node)].OptData.Current;
    // The order must match the Variable column of the table. The pointers lead into the node's
    // current values, so writing through one changes the skeleton's own data.
    float* vars[] = {&v.BendAngle, &v.TurnAngle, &v.LatLineAngle, &v.LtLatDelta, &v.RtLatDelta};
    *vars[c.Variable] = 0.2f;
    // Carries the new variable into the rest of the skeleton before the energy is taken.
    f.Skeleton.Update(false);
    const float total = f.Evaluate();
    EXPECT_GT(total, 0.0f);
    for (TTerm t : {TTerm::Bend, TTerm::DeltaTurn, TTerm::RootDeltaTurn, TTerm::AbsTurn, TTerm::Twist, TTerm::Stretch,
                    TTerm::SideBend}) {
        const bool raised = std::find(c.Raised.begin(), c.Raised.end(), t) != c.Raised.end();
        if (raised)
            EXPECT_GT(TermValue(f.Energy, t), 0.0f) << "term " << int(t);
        else
            EXPECT_EQ(TermValue(f.Energy, t), 0.0f) << "term " << int(t);
    }
    EXPECT_EQ(f.Energy.FrictEn, 0.0f);
    // The total must be the sum of the four weighted groups, which would expose a term that is
    // left out or counted twice.
    EXPECT_FLOAT_EQ(total, f.Energy.BendEn + f.Energy.TurnEn + f.Energy.LatEn + f.Energy.FrictEn);
}

INSTANTIATE_TEST_SUITE_P(Cases, EnergyTerms, ::testing::ValuesIn(PerturbCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// Bending is measured from the plastic rest angle, not from straight. With both at 0.05 the
// difference is 0 and the bent node costs nothing.
TEST(EnergyTerms, PlasticRestShapeIsFreeOfBendEnergy)
{
    TEnergyFixture f;
    TManagedNodeOptVariables& d = f.Skeleton.Spine.Nodes[3].OptData;
    d.Current.BendAngle = 0.05f;
    d.Plastic.BendAngle = 0.05f;
    f.Skeleton.Update(false);
    f.Evaluate();
    EXPECT_EQ(f.Energy.RawBendEn, 0.0f);
}

// Sets up touch, normal force and movement by hand, then shows that they are still not enough
// while the surface is above the paper.
TEST(EnergyTerms, FrictionNeedsContactAndMotion)
{
    TEnergyFixture f;
    TSpineNode& tip = f.Skeleton.Spine.Nodes[0];
    tip.TouchProps[TTouchNode::tnAny] = 1;
    tip.NormalForce = 0.5f;
    // The previous position is placed 0.1 behind and 0.3 below. If the vertical part counted, the
    // path would be about 0.316 instead of 0.1.
    tip.LastPos = tip.Pos - TVector3f{0.1f, 0.3f, 0};    // only the horizontal 0.1 counts
    f.Evaluate();
    EXPECT_EQ(f.Energy.RawFrictEn, 0.0f) << "above the paper nothing rubs";
    // The surface was never built, so its lowest point is written directly; just below zero is
    // enough to switch friction on.
    f.Surface.LowestHeight = -0.01f;
    f.Evaluate();
    // Worked out, 1.4 * 0.1 * 0.5 is 0.07 before weighting, and the weight of 8 makes it 0.56.
    EXPECT_NEAR(f.Energy.RawFrictEn, 1.4 * 0.1 * 0.5, 1e-6);
    EXPECT_NEAR(f.Energy.FrictEn, 8 * 1.4 * 0.1 * 0.5, 1e-5);
}

struct TFrictScaleCase {
    const char* Name;
    float Scale;
    float Weight;
};
std::ostream& operator<<(std::ostream& os, const TFrictScaleCase& c) { return os << c.Name; }

// The weight is full up to scale 1 and gone from 5 onward. Scale 3 lies halfway between and keeps
// half, 0.16; scale 9 shows that it does not go below zero.
const TFrictScaleCase FrictScaleCases[] = {
    {"Small", 0.5f, 0.32f}, {"One", 1, 0.32f}, {"Three", 3, 0.16f}, {"Five", 5, 0}, {"Huge", 9, 0},
};

class EnergyFrictionScale : public ::testing::TestWithParam<TFrictScaleCase> {};

TEST_P(EnergyFrictionScale, LargerBrushesSlide)
{
    const TFrictScaleCase& c = GetParam();
    TMainEnergyWeights w;
    w.SetFrictWT(0.32f);
    w.UpdateFrictWTMod(c.Scale);
    EXPECT_FLOAT_EQ(w.FrictWT, c.Weight);
    // The unscaled weight is kept apart, so a later scale starts from 0.32 again and not from an
    // already reduced value.
    EXPECT_EQ(w.FrictWTRaw, 0.32f);
}

INSTANTIATE_TEST_SUITE_P(Scales, EnergyFrictionScale, ::testing::ValuesIn(FrictScaleCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// Locking swaps in a weight of 1000 and keeps the old one aside. Were the second lock to save
// again, it would store 1000 and the unlock would bring that back. 123.25 has an exact float form,
// so equality can be strict.
TEST(EnergyRootLock, UnlockRestoresTheWeightExactly)
{
    TEnergyEvaluator e;
    e.TurningEnergyWeights.RootDeltaTurnWT = 123.25f;
    e.SetRootTurnLocked(true);
    EXPECT_EQ(e.TurningEnergyWeights.RootDeltaTurnWT, 1000.0f);
    e.SetRootTurnLocked(true);   // no change: the saved weight must survive
    e.SetRootTurnLocked(false);
    EXPECT_EQ(e.TurningEnergyWeights.RootDeltaTurnWT, 123.25f);
}

// ---------------------------------------------------------------- tufts

TEST(TuftPlacement, SideTuftsTakeTheRadiusOfTheirSide)
{
    // One frame without pressure is enough to place the roots of all five tufts around the main
    // one.
    TScriptedBrush b(5);
    b.Frame({0, 0});
    const TTuftSkeleton& main = b.Tufts.MainTuft().Skeleton;
    float minor, left, right;
    main.GetRadii(main.Spine.FixNodeIndex(), minor, left, right);
    const TVector3f origin = b.Tufts.Host.BaseOrigin;
    const TVector3f e2 = main.BaseFrame().e2;
    // The expected positions below measure the tuft angles from an unturned e2, so they hold only
    // while the root turn is close to zero; otherwise the test stops here.
    ASSERT_NEAR(main.Spine.RootTurn(), 0.0f, 1e-3);
    // Tuft 1 (angle 0) sits along +e2 at 0.85 of the right radius, tuft 2 (angle pi) along -e2.
    EXPECT_NEAR(b.Tufts[1].GetRootPosition().z, origin.z + 0.85f * right * e2.z, 1e-5);
    EXPECT_NEAR(b.Tufts[2].GetRootPosition().z, origin.z - 0.85f * left * e2.z, 1e-5);
    // Tuft 3 lies on the same side as tuft 1 but closer in, at 0.5 of the radius.
    EXPECT_NEAR(b.Tufts[3].GetRootPosition().z, origin.z + 0.5f * right * e2.z, 1e-5);
}

// The left radius of 0.3 and the right one of 0.2 are kept apart so that choosing the wrong side
// shows in the length.
TEST(TuftPlacement, SmallPositiveRootTurnKeepsTheSide)
{
    // Only the sign of cos d decides: angle pi minus a tiny turn still lies behind e2.
    const T3DFrame frame = DownFrame();
    TBaseShift shift;
    shift.Assign(Pi, 0.85f);
    for (float turn : {0.0f, 1e-7f, 0.01f, -0.01f}) {
        // The turn is subtracted in float, as wide as the angle itself. For turn 0 the result is
        // 0.85 * 0.3 = 0.255.
        const TVector3f v = shift.GetBaseShiftVector(frame, 0.1f, 0.3f, 0.2f, turn);
        // e2 of the down frame is -z: behind it means +z, at the left radius 0.3.
        EXPECT_NEAR(v.z, 0.85 * 0.3 * std::cos(double(float(Pi - turn))) * -1, 1e-6) << turn;
        // With the right radius the value would be 0.17, so this bound alone tells the two sides
        // apart.
        EXPECT_GT(v.z, 0.25f) << turn;
    }
    shift.Assign(0, 0.85f);
    EXPECT_NEAR(shift.GetBaseShiftVector(frame, 0.1f, 0.3f, 0.2f, 0.01f).z, -0.85 * 0.2 * std::cos(-0.01), 1e-6);
}

// A new list has one active tuft, and the count can be set from 1 up to the number the list holds.
// A rejected count returns false and leaves the earlier 3 in force.
TEST(TuftList, ActiveCountAndLength)
{
    TBrushMesh mainMesh, linkMesh;
    TTuftList tufts(5, 6, mainMesh, linkMesh);
    EXPECT_EQ(tufts.ActiveCount(), 1);
    EXPECT_FALSE(tufts[1].Enabled());
    EXPECT_TRUE(tufts.SetActiveCount(3));
    EXPECT_TRUE(tufts[2].Enabled());
    EXPECT_FALSE(tufts[3].Enabled());
    EXPECT_FALSE(tufts.SetActiveCount(6)) << "more tufts than the list holds";
    EXPECT_FALSE(tufts.SetActiveCount(0));
    EXPECT_EQ(tufts.ActiveCount(), 3);
    tufts.SetTuftLength(0.5f);
    EXPECT_EQ(tufts.TuftLength(), 0.5f);
    // The fixed node's bone is a tenth of the tuft length. It is read from an inactive tuft, since
    // the length goes to all of them.
    EXPECT_NEAR(tufts[4].Skeleton.Spine.FixNode().BoneLength, 0.05, 1e-7);
    EXPECT_EQ(tufts[0].Radius(), 1.0f);
    EXPECT_EQ(tufts[1].Radius(), 0.25f);
}

// ---------------------------------------------------------------- the scripted stroke

struct TStrokeLog {
    std::vector<float> MaxDist;       // g0 of the main tuft after each frame
    // Stored flat, frame after frame with one entry per active tuft, so an index k stands for
    // frame k / tufts and tuft k % tufts.
    std::vector<float> SolveDist;     // g0 of every tuft after every solve
    std::vector<float> Curvature;
    std::vector<float> TipX, RootX;
    std::vector<float> FrictEn;
    // Both count solves of single tufts, not frames: five active tufts add up to five per frame.
    int Solves = 0, OneAttemptSolves = 0;
    std::vector<int> ActConst;
    // One entry per frame, with eight floats for each node: three for the position and five
    // variables.
    std::vector<std::vector<float>> Spines;   // every node position and variable of every tuft
};

// A negative weight leaves the friction at its default. It cannot be 0 for that purpose, because 0
// is a real request for a stroke without friction.
TStrokeLog RunStroke(int activeTufts, float frictionWeight = -1)
{
    TScriptedBrush b(activeTufts);
    if (frictionWeight >= 0)
        for (int t = 0; t < b.Tufts.Count(); ++t) b.Tufts[t].EnergyEvaluator.MainEnergyWeights.SetFrictWT(frictionWeight);
    TStrokeLog log;
    for (const TStrokeFrame& f : PressedStroke()) {
        b.Frame(f);
        TTuft& main = b.Tufts.MainTuft();
        for (int t = 0; t < activeTufts; ++t) {
            log.SolveDist.push_back(b.Tufts[t].Skeleton.GetMaxDistFromPaper());
            // Zero attempts mean that the tuft was not solved in this frame, so it counts toward
            // neither total.
            const int attempts = b.Physics.LastAttempts(t);
            log.Solves += attempts > 0 ? 1 : 0;
            log.OneAttemptSolves += attempts == 1 ? 1 : 0;
        }
        log.MaxDist.push_back(main.Skeleton.GetMaxDistFromPaper());
        log.Curvature.push_back(main.Skeleton.GetCurvature());
        log.TipX.push_back(main.TipPos().x);
        log.RootX.push_back(main.RootPos().x);
        log.FrictEn.push_back(main.EnergyEvaluator.FrictEn);
        log.ActConst.push_back(b.Solver.Problem(0).ActConstCount());
        std::vector<float> state;
        // Covers the inactive tufts as well, so the rerun comparison also notices a change in a
        // tuft that takes no part in the stroke.
        for (int t = 0; t < b.Tufts.Count(); ++t)
            for (const TSpineNode& n : b.Tufts[t].Skeleton.Spine.Nodes) {
                state.insert(state.end(), {n.Pos.x, n.Pos.y, n.Pos.z});
                const TNodeOptVariables& v = n.OptData.Current;
                state.insert(state.end(), {v.BendAngle, v.TurnAngle, v.LatLineAngle, v.LtLatDelta, v.RtLatDelta});
            }
        log.Spines.push_back(std::move(state));
    }
    return log;
}

// The function-local statics run each stroke once and hand the same log to every test here. The
// first call runs both strokes, whichever count it asks for. Any count other than 1 gets the
// five-tuft log, so the suite may only be instantiated with 1 and 5.
class ScriptedStroke : public ::testing::TestWithParam<int> {
protected:
    static const TStrokeLog& Log(int tufts)
    {
        static const TStrokeLog one = RunStroke(1);
        static const TStrokeLog five = RunStroke(5);
        return tufts == 1 ? one : five;
    }
};

TEST_P(ScriptedStroke, PaperConstraintHolds)
{
    const TStrokeLog& log = Log(GetParam());
    for (std::size_t f = 0; f < log.MaxDist.size(); ++f) EXPECT_LE(log.MaxDist[f], 1e-3f) << "frame " << f;
    // Every solve of every tuft, the thin side tufts included: a run that the iteration limit
    // stops just after a step into the paper ends on the last shape that was out of it.
    for (std::size_t k = 0; k < log.SolveDist.size(); ++k)
        EXPECT_LE(log.SolveDist[k], 1e-3f) << "frame " << k / std::size_t(GetParam()) << ", tuft " << k % std::size_t(GetParam());
}

// Stops at the first value that is not finite, because such a value would spread and flood the
// report from there on.
TEST_P(ScriptedStroke, NoNaNAnywhere)
{
    const TStrokeLog& log = Log(GetParam());
    for (std::size_t f = 0; f < log.Spines.size(); ++f)
        for (float v : log.Spines[f]) ASSERT_TRUE(std::isfinite(v)) << "frame " << f;
}

TEST_P(ScriptedStroke, CurvatureGrowsWithPressure)
{
    const TStrokeLog& log = Log(GetParam());
    // Pressing down on the spot (frames 10..59): the tuft only ever bends further. The slack
    // absorbs solves that the iteration limit ends a few hundredths short.
    int firstBent = -1;
    // Starts at 11 because each frame is compared with the one before, and frame 10 is the first
    // of the pressing phase.
    for (int f = 11; f < 60; ++f) {
        EXPECT_GE(log.Curvature[std::size_t(f)], log.Curvature[std::size_t(f - 1)] - 0.03f) << "frame " << f;
        if (firstBent < 0 && log.Curvature[std::size_t(f)] > 0.3f) firstBent = f;
    }
    EXPECT_GT(log.Curvature[59], log.Curvature[10] + 0.3f);
    // The search begins at frame 11, so this fails only when no frame bent beyond 0.3 and
    // firstBent is still -1.
    EXPECT_GT(firstBent, 10);
}

// Lag is the distance the root covers minus the distance the tip covers over the same frames, so a
// positive value means the tip fell behind.
TEST_P(ScriptedStroke, TipTrailsTheMotion)
{
    const TStrokeLog& log = Log(GetParam());
    // Moving along +x under pressure (frames 60..179) the paper holds the tip back: it covers
    // less ground than the root. Without friction it keeps up better.
    auto lag = [](const TStrokeLog& l) {
        return (l.RootX[179] - l.RootX[60]) - (l.TipX[179] - l.TipX[60]);
    };
    EXPECT_GT(lag(log), 0.05f);
    EXPECT_GT(log.FrictEn[150], 0.0f);
    // Runs a separate stroke with friction at 0 and all else equal, which ties the lag to friction
    // and not merely to the motion.
    const TStrokeLog slippery = RunStroke(GetParam(), 0);
    EXPECT_LT(lag(slippery), lag(log) - 0.02f);
}

// In the first ten frames the brush hovers, so its distance must be strictly negative and not
// merely within the tolerance used for contact.
TEST_P(ScriptedStroke, AboveThePaperNoFrictionAndNoActiveConstraint)
{
    const TStrokeLog& log = Log(GetParam());
    for (int f = 0; f < 10; ++f) {
        EXPECT_EQ(log.FrictEn[std::size_t(f)], 0.0f) << "frame " << f;
        EXPECT_EQ(log.ActConst[std::size_t(f)], 0) << "frame " << f;
        EXPECT_LT(log.MaxDist[std::size_t(f)], 0.0f) << "frame " << f;
    }
}

// The stroke has 200 frames and every active tuft is solved in each, above the paper too. With
// five tufts that makes 1000 solves, of which at least 950 must need no recovery.
TEST_P(ScriptedStroke, MostFramesSolveInOneAttempt)
{
    const TStrokeLog& log = Log(GetParam());
    EXPECT_EQ(log.Solves, 200 * GetParam());
    EXPECT_GE(log.OneAttemptSolves, log.Solves * 95 / 100);
}

// Repeats the whole simulation with a new brush. Comparing bytes is stricter than comparing
// floats, as it also separates 0 from -0; sizes are checked first because memcmp needs equal
// lengths.
TEST_P(ScriptedStroke, RerunIsBitIdentical)
{
    const TStrokeLog& first = Log(GetParam());
    const TStrokeLog again = RunStroke(GetParam());
    ASSERT_EQ(first.Spines.size(), again.Spines.size());
    for (std::size_t f = 0; f < first.Spines.size(); ++f) {
        ASSERT_EQ(first.Spines[f].size(), again.Spines[f].size());
        ASSERT_EQ(std::memcmp(first.Spines[f].data(), again.Spines[f].data(), first.Spines[f].size() * sizeof(float)), 0)
            << "frame " << f;
    }
}

INSTANTIATE_TEST_SUITE_P(Tufts, ScriptedStroke, ::testing::Values(1, 5),
                         [](const auto& info) { return std::to_string(info.param) + "Tufts"; });

// The same stroke drawn slower, faster, lighter and harder with all five tufts: no solve of any
// tuft ends inside the paper.
struct TStrokeVariant {
    // Speed and Pressure are targets, not factors; the test turns them into factors against the
    // standard stroke.
    const char* Name;
    float Speed;      // scene units per frame while moving
    float Pressure;   // while moving
};
std::ostream& operator<<(std::ostream& os, const TStrokeVariant& c) { return os << c.Name; }

const TStrokeVariant StrokeVariantCases[] = {
    {"SlowPressed", 0.002f, 0.8f},
    {"Light", 0.004f, 0.5f},
    {"FastLight", 0.008f, 0.5f},
    {"VeryFastFullPressure", 0.016f, 1.0f},
};

class StrokeVariants : public ::testing::TestWithParam<TStrokeVariant> {};

TEST_P(StrokeVariants, PaperConstraintHoldsAfterEverySolve)
{
    const TStrokeVariant& c = GetParam();
    TScriptedBrush b(5);
    int frame = 0;
    // Takes each frame by value, because it is rescaled before use.
    for (TStrokeFrame f : PressedStroke()) {
        // The standard stroke moves 0.004 per frame at pressure 0.8. Scaling the positions scales
        // the speed: VeryFastFullPressure multiplies X by 4 and the pressure by 1.25.
        f.X *= c.Speed / 0.004f;
        f.Pressure *= c.Pressure / 0.8f;
        b.Frame(f);
        for (int t = 0; t < b.Tufts.ActiveCount(); ++t)
            EXPECT_LE(b.Tufts[t].Skeleton.GetMaxDistFromPaper(), 1e-3f) << "frame " << frame << ", tuft " << t;
        ++frame;
    }
}
INSTANTIATE_TEST_SUITE_P(Strokes, StrokeVariants, ::testing::ValuesIn(StrokeVariantCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// ---------------------------------------------------------------- physics step paths

TEST(PhysicsSettings, SolverReadsTheSettingsWindow)
{
    // The values written differ from those the solver is constructed with, such as 14 iterations
    // against 30, so a setting that is not passed on shows.
    TSettingsModel model;
    TSQPSolver solver(30, 0, 1, 1);
    model.SetValue(TSettingId::sSpinEdit_SQPTol, 0.002);
    model.SetValue(TSettingId::sFrameSlider_SQP_IterationLimit, 14);
    model.SetChecked(TSettingId::sCheckBox_ContHessianUpdate, true);
    ApplySolverSettings(model, solver);
    EXPECT_FLOAT_EQ(solver.Settings().SQPTol, 0.002f);
    EXPECT_FLOAT_EQ(solver.Settings().DTol, 0.0001f);
    EXPECT_EQ(solver.Settings().MaxIttSQP, 14);
    EXPECT_TRUE(solver.Settings().ContUpdate);
}

// Some rows change units on the way, as 3 becomes 300 for the root turn and 2 becomes 0.2 for side
// bend. Others are clamped: 2 sectors and a depth delta of 0 both end at their minimum constants.
// Reading the last tuft shows that the values go beyond the main one.
TEST(PhysicsSettings, PanelValuesReachEveryTuft)
{
    TSettingsModel model;
    TBrushMesh mainMesh, linkMesh;
    TTuftList tufts(5, 6, mainMesh, linkMesh);
    TBrushPhysicsInput input;
    model.SetValue(TSettingId::sFrameSlider_RootDeltaTurnWT, 3);
    model.SetValue(TSettingId::sFrameSlider_SideBendWT, 2);
    model.SetValue(TSettingId::sFrameSlider_BrushMesh_Sectors, 2);
    model.SetValue(TSettingId::sFrameSlider_Depth_Max_Delta, 0);
    model.SetChecked(TSettingId::sCheckBox_ConstrainTip, true);
    // Locked before the settings are applied, so that applying them meets a tuft that is already
    // locked.
    tufts[3].SetRootTurnLocked(true);
    ApplyBrushSettings(model, tufts, input);
    EXPECT_TRUE(input.UseTipConstraint);
    EXPECT_FLOAT_EQ(tufts[4].EnergyEvaluator.MainEnergyWeights.FrictWT, 0.32f);
    EXPECT_FLOAT_EQ(tufts[4].EnergyEvaluator.TurningEnergyWeights.RootDeltaTurnWT, 300);
    EXPECT_FLOAT_EQ(tufts[4].EnergyEvaluator.LateralEnergyWeights.SideBendWT, 0.2f);
    EXPECT_FLOAT_EQ(tufts[4].EnergyEvaluator.AdhesionFactor, 0.002f);
    EXPECT_NEAR(tufts[4].Skeleton.Spine.Nodes[5].BoneLength, 0.3785, 1e-4);
    EXPECT_EQ(tufts[4].Surface.Slices(), MinSurfaceSlices);
    EXPECT_EQ(tufts[4].Surface.LinkMesh.Settings().DepthMaxDelta, MinDepthMaxDelta);
    EXPECT_FLOAT_EQ(tufts[4].Surface.LinkStripe.MaxWidth(), 0.15f);
    // A locked root keeps its lock weight; unlocking brings the panel's value.
    EXPECT_EQ(tufts[3].EnergyEvaluator.TurningEnergyWeights.RootDeltaTurnWT, LockedRootDeltaTurnWT);
    // The unlock yields 300 and not the weight from before the lock, so new settings must reach
    // the saved weight while the lock holds.
    tufts[3].SetRootTurnLocked(false);
    EXPECT_FLOAT_EQ(tufts[3].EnergyEvaluator.TurningEnergyWeights.RootDeltaTurnWT, 300);
}

// The first frame gives the tuft a solved shape. The second moves and presses harder, yet the
// optimisation data must stay equal to the copy, since freezing keeps the shape.
TEST(PhysicsStep, FrozenBrushOnlyRebuildsSurfaces)
{
    TScriptedBrush b(1);
    b.Frame({0, 0.5f});
    const std::vector<float> before = b.Tufts.MainTuft().Skeleton.SQPDataArray;
    b.Input.Freezed = true;
    b.Frame({0.05f, 0.8f});
    EXPECT_EQ(b.Physics.LastAttempts(0), 0);
    EXPECT_EQ(b.Tufts.MainTuft().Skeleton.SQPDataArray, before);
}

// The pose does not change between the frames, so contact continues and the state of the previous
// frame can be checked too. An unchanged mesh version stands for the absence of a rebuild.
TEST(PhysicsStep, SimpleBendTuftOnlyUpdatesTheTouchState)
{
    TScriptedBrush b(1);
    b.Frame({0, 0.5f});
    ASSERT_TRUE(b.Physics.IsTouching());
    const auto version = b.MainMesh.StructureVersion();
    b.Input.EffectorType = TEffectorType::etSimpleBendTuft;
    b.Frame({0, 0.5f});
    EXPECT_EQ(b.Physics.LastAttempts(0), 0);
    EXPECT_EQ(b.MainMesh.StructureVersion(), version) << "no surface was rebuilt";
    EXPECT_TRUE(b.Physics.IsTouching());
    EXPECT_TRUE(b.Physics.WasTouching());
}

// Here the mesh version must rise although nothing is solved. The scale is read from tuft 4, which
// is inactive, to show that it reaches tufts that are not rebuilt.
TEST(PhysicsStep, SkippedDeformationRebuildsSurfacesAtTheRigidScale)
{
    TScriptedBrush b(2);
    b.Frame({0, 0.5f});
    const auto version = b.MainMesh.StructureVersion();
    b.Input.SkipDeform = true;
    b.Input.EffectorType = TEffectorType::etFixedTuft;
    b.Input.RigidScaleFactor = 0.7f;
    b.Frame({0, 0.5f});
    EXPECT_EQ(b.Physics.LastAttempts(0), 0);
    EXPECT_GT(b.MainMesh.StructureVersion(), version) << "the enabled tufts rebuilt";
    EXPECT_EQ(b.Tufts[4].Surface.RadiusScaleFactor(), 0.7f);
}

// A tip bend of 0.01 is what a straightened spine holds, so finding it in spite of the pressure
// shows that no solve moved the tip. Current and Last must agree, as the pose is applied even
// without a solve.
TEST(PhysicsStep, SimDisabledAppliesWithoutSolving)
{
    TScriptedBrush b(1);
    b.Input.SimEnabled = false;
    b.Frame({0, 0.5f});
    EXPECT_EQ(b.Physics.LastAttempts(0), 0);
    EXPECT_EQ(b.Tufts.MainTuft().Skeleton.Spine.Tip().OptData.Current.BendAngle, 0.01f);
    EXPECT_EQ(b.Tufts.MainTuft().Skeleton.Spine.Tip().OptData.Last.BendAngle, 0.01f);
}

// Two sound frames come first, so that the tufts are bent and straightening one of them makes a
// visible difference.
TEST(PhysicsStep, FailedSolveStraightensThatTuftOnly)
{
    TScriptedBrush b(3);
    b.Solver.SetContUpdate(true);   // keeps the Hessian between frames: four attempts are possible
    std::vector<std::string> log;
    // Copies each line into a string, because the view is only lent for the duration of the call.
    b.Physics.OnLog = [&](std::string_view s) { log.emplace_back(s); };
    b.Frame({0, 0.5f});
    b.Frame({0, 0.6f});
    // An energy that is not a number: every attempt of the third tuft's solve fails.
    b.Tufts[2].EnergyEvaluator.MainEnergyWeights.BendWT = std::numeric_limits<float>::quiet_NaN();
    // Drops the lines of the earlier frames, so the message found below must come from the failing
    // one.
    log.clear();
    b.Frame({0.01f, 0.6f});
    EXPECT_EQ(b.Physics.LastAttempts(2), 4);
    EXPECT_EQ(b.Physics.LastAttempts(0), 1);
    ASSERT_FALSE(log.empty());
    EXPECT_NE(std::find(log.begin(), log.end(), "4 attempts for tuft 2"), log.end());
    const TSpine& spine = b.Tufts[2].Skeleton.Spine;
    for (int i = 0; i < spine.NodeCount(); ++i) {
        // A straightened spine is not all zeros: the tip and the active root keep a bend of 0.01,
        // and the nodes between them have none.
        const float bend = (i == 0 || i == spine.ActRootIndex()) ? 0.01f : 0.0f;
        EXPECT_EQ(spine.Nodes[std::size_t(i)].OptData.Current, (TNodeOptVariables{bend, 0, 0, 0, 0})) << i;
    }
    // The main tuft keeps its bend, so the fallback stays with the tuft that failed.
    EXPECT_GT(b.Tufts[0].Skeleton.GetCurvature(), 0.1f);
}

// A solve that fails at first but that a recovery run settles keeps the settled shape: a pressed
// brush must not snap straight (and its footprint narrow) in mid-stroke.
struct TRecoveryCase {
    const char* Name;
    bool ContUpdate;
    const char* HealedBefore;   // the recovery whose run first sees a sound energy
    int Attempts;
};
std::ostream& operator<<(std::ostream& os, const TRecoveryCase& c) { return os << c.Name; }

// Attempts include the first run. With the Hessian kept, the second recovery is attempt 3 and the
// third is attempt 4; with it restarted, the third recovery is already attempt 3, so one recovery
// fewer is run.
const TRecoveryCase RecoveryCases[] = {
    {"ResetProblemWithHessianKept", true, "; 2nd recovery attempt", 3},
    {"ResetAllWithHessianKept", true, "; 3rd recovery attempt", 4},
    {"ResetAllWithHessianRestarted", false, "; 3rd recovery attempt", 3},
};

class PhysicsRecovery : public testing::TestWithParam<TRecoveryCase> {};

// Makes the energy of one tuft unusable and repairs it at a chosen recovery, so that the solve
// fails first and then settles.
TEST_P(PhysicsRecovery, ASettledRecoveryKeepsTheTuftsShape)
{
    const TRecoveryCase& c = GetParam();
    TScriptedBrush b(3);
    b.Solver.SetContUpdate(c.ContUpdate);
    b.Frame({0, 0.5f});
    b.Frame({0, 0.6f});
    TMainEnergyWeights& w = b.Tufts[2].EnergyEvaluator.MainEnergyWeights;
    const float bend = w.BendWT;
    w.BendWT = std::numeric_limits<float>::quiet_NaN();
    // The solver's log serves as the trigger: the weight is put back when the line for the chosen
    // recovery appears. This relies on that line being logged before the recovery runs, and on its
    // exact ending.
    b.Solver.OnLog = [&](std::string_view line) {
        if (line.ends_with(c.HealedBefore)) w.BendWT = bend;
    };
    b.Frame({0.01f, 0.6f});
    ASSERT_EQ(b.Physics.LastAttempts(2), c.Attempts);
    ASSERT_TRUE(IsSQPSuccess(b.Solver.Problem(2).LastStatus()));
    EXPECT_GT(b.Tufts[2].Skeleton.GetCurvature(), 0.1f) << "the settled bend is kept";
    // Straightening would leave node 1 with all variables at zero, so any other value shows that
    // the solved shape was kept.
    EXPECT_NE(b.Tufts[2].Skeleton.Spine.Nodes[1].OptData.Current, (TNodeOptVariables{0, 0, 0, 0, 0}));
}

INSTANTIATE_TEST_SUITE_P(Runs, PhysicsRecovery, ::testing::ValuesIn(RecoveryCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// The first-frame flag is true only in the frame where contact begins, not throughout the stroke.
// A lowest vertex with negative y lies below the paper.
TEST(PhysicsStep, TouchStateFollowsTheTufts)
{
    TScriptedBrush b(1);
    b.Frame({0, 0});
    EXPECT_FALSE(b.Physics.IsTouching());
    b.Frame({0, 0.5f});
    EXPECT_TRUE(b.Physics.IsTouching());
    EXPECT_TRUE(b.Physics.IsFirstFrameOfStroke());
    b.Frame({0, 0.5f});
    EXPECT_FALSE(b.Physics.IsFirstFrameOfStroke());
    EXPECT_LT(b.Physics.TouchRecord.LowestVertex.y, 0.0f);
}

TEST(PhysicsStep, TipConstraintHoldsTheTipBack)
{
    // A tuft tapering to its tip (the tuft-structure graph), so the tip reaches the paper, pressed
    // down on the spot: the tip slides out ahead of the root unless the pores hold it.
    auto leadAfterPress = [](bool useTipConstraint) {
        TScriptedBrush b(1);
        TTuft& tuft = b.Tufts.MainTuft();
        // The radius factor grows evenly from 0.15 at the tip to 1.0 at node 5.
        for (int i = 0; i < 6; ++i) tuft.Skeleton.Spine.Nodes[std::size_t(i)].SetRadiusFactor(0.15f + 0.17f * i, tuft.Radius());
        b.Input.UseTipConstraint = useTipConstraint;
        // The tip constraint raises the number of constraints from 1 to 2, so the counts must be
        // set and the problems recreated before the first frame; P() confirms that they took
        // effect.
        b.Solver.SetVariableCounts(VariableCount(TLateralMode::lmFull, 6), 0, useTipConstraint ? 2 : 1);
        b.Physics.OnRecreateSQPProblems();
        EXPECT_EQ(b.Solver.Problem(0).P(), useTipConstraint ? 2 : 1);
        const std::vector<TStrokeFrame> stroke = PressedStroke();
        // Stops at frame 60, where the sideways motion begins, so the lead measured comes from
        // pressing alone.
        for (int f = 0; f < 60; ++f) {
            b.Frame(stroke[std::size_t(f)]);
            EXPECT_TRUE(std::isfinite(tuft.TipPos().x)) << f;
            EXPECT_LE(tuft.Skeleton.GetMaxDistFromPaper(), 1e-3f) << f;
        }
        return tuft.TipPos().x - tuft.RootPos().x;
    };
    const float free = leadAfterPress(false);
    const float held = leadAfterPress(true);
    // The free tip must have slid noticeably first; otherwise a shorter lead with the constraint
    // would say little.
    EXPECT_GT(free, 0.1f);
    EXPECT_LT(held, free - 0.03f);
}

} // namespace
} // namespace quillora
