#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "TuftTestRig.h"
#include "brush/TuftSkeleton.h"

namespace quillora {
namespace {

using tufttest::DownFrame;
using tufttest::TFakeTuft;

constexpr double PiD = 3.14159265358979323846;

// A six-segment skeleton hanging from (0, 1, 0) with radius 0.1 and length 1.
struct TSkeletonFixture {
    TFakeTuft Tuft;
    TSkeletonSettings Settings;
    TTuftSkeleton Skeleton{Tuft, 6, TLateralMode::lmFull, 0, Settings};

    TSkeletonFixture()
    {
        Skeleton.SetBaseFrame(DownFrame());
        Skeleton.Straighten(false);
        Skeleton.Update(true);
    }
    TSpineNode& Node(int i) { return Skeleton.Spine.Nodes[std::size_t(i)]; }
};

// ---------------------------------------------------------------- bone lengths

struct TBoneCase {
    const char* Name;
    float Ratio;
    std::vector<float> FreeBonesFromRoot;   // nodes N-3 down to 0
};
std::ostream& operator<<(std::ostream& os, const TBoneCase& c) { return os << c.Name; }

const TBoneCase BoneCases[] = {
    {"PanelDefault", 0.65f, {0.3785f, 0.2461f, 0.1599f, 0.1040f, 0.0676f, 0.0439f}},
    {"InitialRatio", 6.5f, {0, 0, 0, 0, 0, 0.8462f}},   // only the tip bone is checked: 0.8462
    {"Equal", 1.0f, {1 / 6.f, 1 / 6.f, 1 / 6.f, 1 / 6.f, 1 / 6.f, 1 / 6.f}},
};

class SkeletonBoneLengths : public ::testing::TestWithParam<TBoneCase> {};

TEST_P(SkeletonBoneLengths, FollowRatioAndSumToLength)
{
    const TBoneCase& c = GetParam();
    TSkeletonFixture f;
    f.Skeleton.SetBoneLengthRatio(c.Ratio);
    const TSpine& spine = f.Skeleton.Spine;
    ASSERT_EQ(spine.NodeCount(), 8);
    double sum = 0;
    for (int k = 0; k < 6; ++k) {
        const float bone = spine.Nodes[std::size_t(5 - k)].BoneLength;
        sum += bone;
        if (c.Ratio != 6.5f || k == 5) {
            EXPECT_NEAR(bone, c.FreeBonesFromRoot[std::size_t(k)], 1e-4) << "bone " << k;
        }
    }
    EXPECT_NEAR(sum, 1.0, 1e-6);
    if (c.Ratio == 6.5f) {
        for (int i = 0; i < 5; ++i) EXPECT_GT(spine.Nodes[std::size_t(i)].BoneLength, spine.Nodes[std::size_t(i + 1)].BoneLength);
    }
    EXPECT_FLOAT_EQ(spine.FixNode().BoneLength, 0.1f);
    EXPECT_EQ(spine.FixNode2().BoneLength, 0.0f);
    EXPECT_EQ(f.Tuft.TexCoordChanges, 1) << "the surface must hear that its texture coordinates moved";
}

INSTANTIATE_TEST_SUITE_P(Ratios, SkeletonBoneLengths, ::testing::ValuesIn(BoneCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(SkeletonSprings, NodesNextToTheFerruleAreStiffer)
{
    TSkeletonFixture f;
    const TSpine& spine = f.Skeleton.Spine;
    EXPECT_EQ(spine.Nodes[4].BendCoefF, 16.0f);
    EXPECT_EQ(spine.Nodes[5].BendCoefF, 32.0f);
    EXPECT_EQ(spine.Nodes[4].TurnCoefF, 6.0f);
    EXPECT_EQ(spine.Nodes[5].TurnCoefF, 8.0f);
    EXPECT_EQ(spine.Nodes[3].BendCoefF, 1.0f);
    const TSpineNode& n = spine.Nodes[5];
    EXPECT_FLOAT_EQ(n.SpringCoeff.BendCoef, 32 * n.BoneRatio);
    EXPECT_FLOAT_EQ(n.SpringCoeff.TurnAbsCoef, 100 * n.SpringCoeff.TurnCoef);
}

// ---------------------------------------------------------------- geometry

TEST(SkeletonGeometry, StraightSpineHangsAlongTheFrame)
{
    TSkeletonFixture f;
    const TSpine& spine = f.Skeleton.Spine;
    EXPECT_EQ(spine.FixNode().Pos, (TVector3f{0, 1, 0}));
    EXPECT_NEAR(spine.FixNode2().Pos.y, 1.1f, 1e-6);
    double y = 1;
    for (int i = 5; i >= 0; --i) {
        const TSpineNode& n = spine.Nodes[std::size_t(i)];
        y -= n.BoneLength;
        EXPECT_NEAR(n.Pos.y, y, 1e-6) << "node " << i;
        EXPECT_NEAR(n.Pos.x, 0, 1e-7);
        EXPECT_NEAR(n.Frame.e1.y, -1, 1e-7);
        // Sides at the rest radius across the bone, along e2 (lateral line angle 0).
        EXPECT_NEAR(n.LateralNodes.Left.LatPos.z, -0.1, 1e-6);
        EXPECT_NEAR(n.LateralNodes.Right.LatPos.z, 0.1, 1e-6);
        EXPECT_FLOAT_EQ(n.LateralNodes.Left.DistFrSpine, 0.1f);
        EXPECT_FLOAT_EQ(n.MinorRadius, 0.1f);
        EXPECT_FLOAT_EQ(n.LateralNodes.Left.SideSlope, 0.0f);
    }
    EXPECT_NEAR(spine.Tip().Pos.y, 0.0, 1e-6);
    EXPECT_EQ(f.Skeleton.GetCurvature(), 0.0f);
}

TEST(SkeletonGeometry, BendTiltsTheChainTowardsE0)
{
    TSkeletonFixture f;
    f.Node(5).OptData.Current.BendAngle = 0.3f;
    f.Skeleton.Update(false);
    const TSpine& spine = f.Skeleton.Spine;
    EXPECT_GT(spine.Tip().Pos.x, 0.2f);
    // Every bone keeps its length.
    for (int i = 0; i <= 5; ++i) {
        const TVector3f d = spine.Nodes[std::size_t(i)].Pos - spine.Nodes[std::size_t(i + 1)].Pos;
        EXPECT_NEAR(std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z), spine.Nodes[std::size_t(i)].BoneLength, 1e-6);
    }
    EXPECT_FLOAT_EQ(f.Skeleton.GetCurvature(), 0.3f);
}

TEST(SkeletonStraighten, SmallInitialBendAtTipAndLastActiveNode)
{
    TSkeletonFixture f;
    for (TSpineNode& n : f.Skeleton.Spine.Nodes) n.OptData.Current.SetAll(0.5f), n.OptData.Plastic.SetAll(0.5f);
    f.Skeleton.SetActSegCount(4);
    f.Skeleton.Straighten(true);
    for (int i = 0; i < 8; ++i) {
        const TManagedNodeOptVariables& d = f.Node(i).OptData;
        const float bend = (i == 0 || i == 3) ? 0.01f : 0.0f;
        EXPECT_EQ(d.Current, (TNodeOptVariables{bend, 0, 0, 0, 0})) << "node " << i;
        EXPECT_EQ(d.Plastic, TNodeOptVariables{}) << "node " << i;
    }
    EXPECT_EQ(f.Skeleton.SQPDataArray[0], 0.01f);
    EXPECT_EQ(f.Skeleton.SQPDataArray[15], 0.01f);
}

TEST(SkeletonStraighten, StraightTuftFollowsTheViewRotation)
{
    TSkeletonFixture f;
    f.Settings.ViewRotateAngle = 0.25f;
    T3DFrame tilted = DownFrame().DeriveNextFrame(0, 0.4f);   // e1 leans towards +x
    f.Skeleton.SetBaseFrame(tilted);
    const float expected = 0.25f - FastArcTan2(tilted.e1.z, -tilted.e1.x);
    EXPECT_FLOAT_EQ(f.Skeleton.Spine.RootTurn(), expected);
    EXPECT_FLOAT_EQ(f.Node(6).OptData.Plastic.TurnAngle, expected);
    // A rigid skeleton keeps its root turn.
    f.Skeleton.SetIsRigid(true);
    f.Settings.ViewRotateAngle = 1;
    f.Skeleton.SetBaseFrame(tilted);
    EXPECT_FLOAT_EQ(f.Skeleton.Spine.RootTurn(), expected);
}

// ---------------------------------------------------------------- packing

TEST(SkeletonPacking, PackUnpackRoundTripAndLayout)
{
    for (TLateralMode mode : {TLateralMode::lmFull, TLateralMode::lmNone}) {
        TFakeTuft tuft;
        TSkeletonSettings settings;
        TTuftSkeleton s(tuft, 6, mode, 0, settings);
        const int per = mode == TLateralMode::lmFull ? 5 : 3;
        ASSERT_EQ(int(s.SQPDataArray.size()), 6 * per);
        for (int i = 0; i < 6; ++i)
            s.Spine.Nodes[std::size_t(i)].OptData.Current = {0.1f * i, 0.2f + i, -0.3f * i, 0.01f * i, -0.02f * i};
        s.UpdateSQPDataArray();
        EXPECT_EQ(s.SQPDataArray[std::size_t(3 * per + 1)], 3.2f);
        const TSQPDataVector packed = s.SQPDataArray;
        for (TSpineNode& n : s.Spine.Nodes) n.OptData.Current.SetAll(9);
        s.Update(packed, false);
        for (int i = 0; i < 6; ++i) {
            const TNodeOptVariables& v = s.Spine.Nodes[std::size_t(i)].OptData.Current;
            EXPECT_EQ(v.BendAngle, 0.1f * i);
            EXPECT_EQ(v.TurnAngle, 0.2f + i);
            EXPECT_EQ(v.LatLineAngle, -0.3f * i);
            EXPECT_EQ(v.LtLatDelta, per == 5 ? 0.01f * i : 9.0f);
        }
    }
}

TEST(SkeletonPacking, ConfigurationRestoresSixNodesWhole)
{
    TSkeletonFixture f;
    TSpineConfig config;
    for (int k = 0; k < 6; ++k) config.Data[std::size_t(k)] = {0.1f * k, -0.1f * k, 0.05f, 0.01f, 0.02f};
    const TManagedNodeOptVariables fixedBefore = f.Node(6).OptData;
    f.Skeleton.Spine.SetConfiguration(config);
    for (int k = 0; k < 6; ++k) {
        const TManagedNodeOptVariables& d = f.Node(k).OptData;
        EXPECT_EQ(d.Current, config.Data[std::size_t(k)]);
        EXPECT_EQ(d.Plastic, config.Data[std::size_t(k)]);
        EXPECT_EQ(d.Last, config.Data[std::size_t(k)]);
    }
    EXPECT_EQ(f.Node(6).OptData, fixedBefore);
    EXPECT_EQ(f.Skeleton.GetConfiguration(), config);
}

// ---------------------------------------------------------------- angles

struct TAngleCase {
    const char* Name;
    float In;
    double Out;
};
std::ostream& operator<<(std::ostream& os, const TAngleCase& c) { return os << c.Name; }

const TAngleCase AngleCases[] = {
    {"Zero", 0, 0},
    {"InsideRange", 3.0f, 3.0},
    {"JustAbovePi", 4.0f, 4.0 - 2 * PiD},
    {"JustBelowMinusPi", -4.0f, -4.0 + 2 * PiD},
    {"OverOneTurn", 7.0f, 7.0 - 2 * PiD},
    {"OneAndAHalfTurns", float(3 * PiD + 0.1), -PiD + 0.1},
    {"ManyTurnsNegative", -20.0f, -20.0 + 3 * 2 * PiD},
};

class SkeletonNormalizeAngles : public ::testing::TestWithParam<TAngleCase> {};

TEST_P(SkeletonNormalizeAngles, WrapsIntoMinusPiToPi)
{
    const TAngleCase& c = GetParam();
    EXPECT_NEAR(NormalizeAngle(c.In), c.Out, 1e-5);
}

INSTANTIATE_TEST_SUITE_P(Angles, SkeletonNormalizeAngles, ::testing::ValuesIn(AngleCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(SkeletonNormalizeAnglesSpine, WrapsAllThreeSetsOfActiveNodesOnly)
{
    TSkeletonFixture f;
    f.Skeleton.SetActSegCount(3);
    for (TSpineNode& n : f.Skeleton.Spine.Nodes) {
        n.OptData.Current = {7, 7, 7, 7, 7};
        n.OptData.Plastic = n.OptData.Last = n.OptData.Current;
    }
    f.Skeleton.Spine.NormalizeAngles();
    const float wrapped = float(7.0 - 2 * PiD);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(f.Node(i).OptData.Current, (TNodeOptVariables{wrapped, wrapped, wrapped, 7, 7}));
        EXPECT_EQ(f.Node(i).OptData.Plastic, f.Node(i).OptData.Current);
        EXPECT_EQ(f.Node(i).OptData.Last, f.Node(i).OptData.Current);
    }
    EXPECT_EQ(f.Node(3).OptData.Current.BendAngle, 7.0f);
}

// ---------------------------------------------------------------- paper constraint

struct TLowerCase {
    const char* Name;
    float TipHeight;   // y of the straight tuft's tip
    float Radius;
};
std::ostream& operator<<(std::ostream& os, const TLowerCase& c) { return os << c.Name; }

const TLowerCase LowerCases[] = {
    {"Above", 0.05f, 0.1f},   {"Touching", 0.0f, 0.1f}, {"Lowered5", -0.05f, 0.1f},
    {"Lowered20", -0.2f, 0.1f}, {"ThinLowered", -0.1f, 0.02f},
};

class SkeletonPaperConstraint : public ::testing::TestWithParam<TLowerCase> {};

TEST_P(SkeletonPaperConstraint, DepthOfTheCollisionSphere)
{
    const TLowerCase& c = GetParam();
    TSkeletonFixture f;
    f.Tuft.Radius = c.Radius;
    f.Skeleton.Spine.NotifyNodesPreCalChanges(c.Radius);
    f.Tuft.Root = {0, 1 + c.TipHeight, 0};
    f.Skeleton.SetBaseFrame(DownFrame());
    f.Skeleton.Update(true);
    // The tip is the deepest node; its collision sphere of 0.2 r reaches below its centre.
    EXPECT_NEAR(f.Skeleton.GetMaxDistFromPaper(), -c.TipHeight + 0.2f * c.Radius, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Heights, SkeletonPaperConstraint, ::testing::ValuesIn(LowerCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// ---------------------------------------------------------------- tip lead

struct TTipCase {
    const char* Name;
    TVector3f TipDir;       // tip node e1
    TVector3f Move;         // tip position minus last position
    float LastHeight;       // y of the last position
    bool Satisfied;
    std::uint8_t Status;
};
std::ostream& operator<<(std::ostream& os, const TTipCase& c) { return os << c.Name; }

constexpr std::uint8_t Inactive = std::uint8_t(TTipConsStatus::tcInactive);
constexpr std::uint8_t OffAngle = std::uint8_t(TTipConsStatus::tcOffAngle);
constexpr std::uint8_t OffHeight = std::uint8_t(TTipConsStatus::tcOffHeight);

const TTipCase TipCases[] = {
    // A vertical tip is steeper than the 30 degree limit, but standing still it leads nothing.
    {"StillVertical", {0, -1, 0}, {0, 0, 0}, 0, true, Inactive},
    // Running far ahead along its own direction breaks the lead (the vertical tip's direction is -x).
    {"RunAheadVertical", {0, -1, 0}, {-1, 0, 0}, 0, false, OffAngle},
    // Tip lying along +x (no z component): the across component must stay finite.
    {"AlongXAhead", {0.7071068f, -0.7071068f, 0}, {0.5f, 0, 0}, 0, false, 0},
    {"AlongXBehind", {0.7071068f, -0.7071068f, 0}, {-0.5f, 0, 0}, 0, true, Inactive},
    // Off the paper in the last frame: always satisfied.
    {"LastFrameOffPaper", {0.7071068f, -0.7071068f, 0}, {0.5f, 0, 0}, 0.01f, true, OffHeight},
};

class SkeletonTipLead : public ::testing::TestWithParam<TTipCase> {};

TEST_P(SkeletonTipLead, StatusAndSign)
{
    const TTipCase& c = GetParam();
    TSkeletonFixture f;
    TSpineNode& tip = f.Node(0);
    tip.Frame.e1 = c.TipDir;
    tip.LastPos = {0, c.LastHeight, 0};
    tip.Pos = tip.LastPos + c.Move;
    TBrushPoreParameters pore;
    const float value = f.Skeleton.GetTipConstraintLead(pore);
    ASSERT_TRUE(std::isfinite(value));
    EXPECT_EQ(value <= 0, c.Satisfied) << value;
    EXPECT_EQ(f.Skeleton.TipCons.Status.Bits, c.Status);
    if (c.LastHeight > 0.005f) {
        EXPECT_EQ(value, -0.0001f);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SkeletonTipLead, ::testing::ValuesIn(TipCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(SkeletonTipLead, AlongXValueIsTheLeadDistance)
{
    TSkeletonFixture f;
    TSpineNode& tip = f.Node(0);
    tip.Frame.e1 = {0.7071068f, -0.7071068f, 0};
    tip.LastPos = {0, 0, 0};
    tip.Pos = {0.5f, 0, 0};
    TBrushPoreParameters pore;   // kinetic margin 0.2: the tip may lead by 0.2 x 0.5
    EXPECT_NEAR(f.Skeleton.GetTipConstraintLead(pore), 0.5 - 0.1, 1e-6);
}

// ---------------------------------------------------------------- forces

TEST(SkeletonNormalForces, NothingTouchingGivesNoForce)
{
    TSkeletonFixture f;
    f.Node(2).OptData.Current.BendAngle = 0.4f;
    f.Skeleton.Update(true);
    EXPECT_EQ(f.Skeleton.Spine.FirstTouching(), -1);
    for (const TSpineNode& n : f.Skeleton.Spine.Nodes) EXPECT_EQ(n.NormalForce, 0.0f);
}

TEST(SkeletonNormalForces, FirstTouchingNodeCarriesTheMomentAbove)
{
    TSkeletonFixture f;
    for (int i = 0; i <= 5; ++i) f.Node(i).OptData.Current.BendAngle = 0.2f;
    f.Node(0).TouchProps[TTouchNode::tnAny] = 1;
    f.Node(1).TouchProps[TTouchNode::tnAny] = 0.5f;
    f.Skeleton.Update(true);
    EXPECT_EQ(f.Skeleton.Spine.FirstTouching(), 1);
    double above = 0;
    for (int i = 1; i <= 5; ++i) above += f.Node(i).VerticalForce;
    // Half of it (the touching share) moves on to node 2.
    EXPECT_NEAR(f.Node(1).NormalForce, above * 0.5, 1e-6);
    EXPECT_NEAR(f.Node(2).NormalForce, above * 0.5, 1e-6);
    EXPECT_EQ(f.Node(0).NormalForce, f.Node(0).VerticalForce);
    EXPECT_GT(f.Node(0).NormalForce, 0.0f);
}

// ---------------------------------------------------------------- plastic shape

struct TPlasticCase {
    const char* Name;
    TNodeOptVariables Current;
    float RadiusFactor;
    TNodeOptVariables Plastic;
};
std::ostream& operator<<(std::ostream& os, const TPlasticCase& c) { return os << c.Name; }

const TPlasticCase PlasticCases[] = {
    {"InsideLimits", {0.05f, 0.3f, -0.05f, 0.05f, -0.05f}, 1, {0.05f, 0.3f, -0.05f, 0.05f, -0.05f}},
    {"ClampedAbove", {0.5f, 3.0f, 0.4f, 0.3f, 0.2f}, 1, {0.1f, 3.0f, 0.1f, 0.1f, 0.1f}},
    {"ClampedBelow", {-0.5f, -3.0f, -0.4f, -0.3f, -0.2f}, 1, {-0.1f, -3.0f, -0.1f, -0.1f, -0.1f}},
    // Thinner nodes keep less bend and twist; widening limits do not scale.
    {"ThinNode", {0.5f, 0.0f, 0.4f, 0.3f, 0.2f}, 0.5f, {0.05f, 0.0f, 0.05f, 0.1f, 0.1f}},
};

class SkeletonPlastic : public ::testing::TestWithParam<TPlasticCase> {};

TEST_P(SkeletonPlastic, ClampsEachVariableToItsLimit)
{
    const TPlasticCase& c = GetParam();
    TManagedNodeOptVariables d;
    d.Current = c.Current;
    d.UpdatePlasticValues(TNodeOptVariables{0.1f, 0.1f, 0.1f, 0.1f, 0.1f}, c.RadiusFactor);
    EXPECT_FLOAT_EQ(d.Plastic.BendAngle, c.Plastic.BendAngle);
    EXPECT_FLOAT_EQ(d.Plastic.TurnAngle, c.Plastic.TurnAngle);
    EXPECT_FLOAT_EQ(d.Plastic.LatLineAngle, c.Plastic.LatLineAngle);
    EXPECT_FLOAT_EQ(d.Plastic.LtLatDelta, c.Plastic.LtLatDelta);
    EXPECT_FLOAT_EQ(d.Plastic.RtLatDelta, c.Plastic.RtLatDelta);
}

INSTANTIATE_TEST_SUITE_P(Cases, SkeletonPlastic, ::testing::ValuesIn(PlasticCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(SkeletonPlastic, PlasticityScalesTheLimits)
{
    TSkeletonFixture f;
    f.Tuft.DimRadiusScale = 2;
    f.Skeleton.SetPlasticity(0.5f);
    const TSpineNode& n = f.Node(3);
    EXPECT_FLOAT_EQ(n.Plasticity.BendAngle, 0.05f);
    EXPECT_FLOAT_EQ(n.Plasticity.LatLineAngle, 0.05f);
    EXPECT_FLOAT_EQ(n.Plasticity.LtLatDelta, 1.0f);
    EXPECT_FLOAT_EQ(n.Plasticity.TurnAngle, 0.1f);
}

// ---------------------------------------------------------------- post-physics

TEST(SkeletonPostPhysics, JumpRevertsToTheLastShape)
{
    for (bool jumpCheck : {true, false}) {
        TSkeletonFixture f;
        f.Settings.JumpCheck = jumpCheck;
        f.Node(0).TouchProps[TTouchNode::tnAny] = 1;
        f.Skeleton.PostPhysicsUpdate();   // the straight shape becomes Last
        std::vector<std::string> log;
        f.Skeleton.OnLog = [&](std::string_view s) { log.emplace_back(s); };
        // The left side of node 2 flies out to 8 radii: a jump, not a shape.
        f.Node(2).OptData.Current.LtLatDelta = std::sqrt(0.8f);
        f.Skeleton.Update(true);
        f.Skeleton.PostPhysicsUpdate();
        if (jumpCheck) {
            ASSERT_FALSE(log.empty());
            EXPECT_EQ(log.front().rfind("Detected Jump at 2 (", 0), 0u) << log.front();
            EXPECT_EQ(f.Node(2).OptData.Current.LtLatDelta, 0.0f);
            EXPECT_FLOAT_EQ(f.Node(2).LateralNodes.Left.DistFrSpine, 0.1f);
        } else {
            EXPECT_TRUE(log.empty());
            EXPECT_FLOAT_EQ(f.Node(2).OptData.Current.LtLatDelta, std::sqrt(0.8f));
        }
        EXPECT_EQ(f.Node(2).OptData.Last, f.Node(2).OptData.Current);
    }
}

TEST(SkeletonPostPhysics, StoresLastPositionsAndTipAngle)
{
    TSkeletonFixture f;
    f.Node(0).OptData.Current.BendAngle = 0.5f;   // tip leans towards +x
    f.Skeleton.Update(false);
    f.Skeleton.PostPhysicsUpdate();
    EXPECT_EQ(f.Node(0).LastPos, f.Node(0).Pos);
    EXPECT_EQ(f.Node(0).LateralNodes.Left.LastLatPos, f.Node(0).LateralNodes.Left.LatPos);
    EXPECT_NEAR(f.Tuft.TipAngle, FastArcTan2(0, -1), 1e-6);
    // The spine's own node keeps no orientation: only a copy was measured.
    EXPECT_EQ(f.Node(0).OriAngle, 0.0f);
}

} // namespace
} // namespace quillora
