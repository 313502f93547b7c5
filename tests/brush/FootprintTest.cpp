/*
 * Checks how a brush mesh becomes a footprint: TFootprint::Update collects the vertices at or
 * below ground, builds their full hull and splits it into a front and a back half across the
 * motion. The nodes are kept in scene axes and in axes rotated to the motion, where z is the
 * lateral position, and many checks compare the two. Analytic shapes, single strip edges and
 * random sets cover the collecting and splitting. Later tests cover the depth profile, thin mode,
 * the repair of marked nodes, and inserting and removing nodes, which work on halves that Update
 * has already built.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>

#include "BrushTestMeshes.h"
#include "brush/Footprint.h"

namespace quillora {
namespace {

using testmeshes::Ellipse;
using testmeshes::FillCylinder;
using testmeshes::Motion;

// Gives the lateral width when called with rotated nodes. An empty list returns a hugely negative
// span, so it cannot pass for a narrow hull.
float ZSpan(const TCHPointList& l)
{
    float lo = 1e30f, hi = -1e30f;
    for (int i = 0; i < l.Count(); ++i) {
        lo = std::min(lo, l[i].Z());
        hi = std::max(hi, l[i].Z());
    }
    return hi - lo;
}

// ---------------------------------------------------------------- collecting vertices

struct TDepthCase {
    const char* Name;
    // How far the lowest line of the tube lies below the ground; the axis is then at radius minus
    // this depth.
    float DepthH;
};
std::ostream& operator<<(std::ostream& os, const TDepthCase& c) { return os << c.Name; }

const TDepthCase DepthCases[] = {
    {"Touching", 0.005f}, {"Shallow", 0.02f}, {"Half", 0.05f}, {"ToTheAxis", 0.1f},
};

class CylinderFootprint : public ::testing::TestWithParam<TDepthCase> {};

TEST_P(CylinderFootprint, HullWidthIsTheChordAtThatDepth)
{
    constexpr float Radius = 0.1f;
    constexpr int Slices = 360;
    const float h = GetParam().DepthH;
    TMeshObject tube;
    FillCylinder(tube, -0.3f, 0.3f, 4, Radius, Radius - h, Slices);
    TFootprint fp;
    fp.Update(tube, Motion(-1, 0), 0, TFootprintSettings{});

    // Half the chord is sqrt(r^2 - (r - h)^2), which simplifies to sqrt(2rh - h^2). For r = 0.1
    // and h = 0.05 the full width is 2 * sqrt(0.0075), about 0.173.
    const float chord = 2 * std::sqrt(2 * Radius * h - h * h);
    // One slice spans 2 * Pi / 360 of the circle, an arc of about 0.0017, and both sides can miss
    // the true chord by that much.
    const float sliceError = 2 * Radius * 2 * Pi / Slices;   // vertices sit up to one slice inside
    // The motion runs along x, so the lateral axis is scene z and the unrotated nodes can be
    // measured directly.
    const float width = ZSpan(fp.FullHull.Nodes);
    EXPECT_LE(width, chord + 1e-5f);
    EXPECT_GE(width, chord - sliceError);
    for (int i = 0; i < fp.Count(); ++i) {
        EXPECT_LT(fp[i].Data.Vertex.y, 0);
        EXPECT_EQ(fp[i].Type, TFootprintVertexType::vtBelowGround);
        EXPECT_EQ(fp[i].Data.R(), 0);
    }
    // The half hulls run across the whole width.
    EXPECT_NEAR(ZSpan(fp.HalfHullFront.RNodes), width, 1e-5);
    EXPECT_NEAR(ZSpan(fp.HalfHullBack.RNodes), width, 1e-5);
}
INSTANTIATE_TEST_SUITE_P(Depths, CylinderFootprint, ::testing::ValuesIn(DepthCases),
                         [](const auto& info) { return std::string(info.param.Name); });

struct TEdgeCase {
    const char* Name;
    float Y0, Y1;       // the two vertices of one strip edge, ground at 0
    float N0, N1;       // y of their normals
    int Expected;       // footprint vertices
    float ExpectedR;    // TexCoord.r of the first
    float ExpectedX;    // x of the first (vertex 0 at x = 0, vertex 1 at x = 1)
};
std::ostream& operator<<(std::ostream& os, const TEdgeCase& c) { return os << c.Name; }

// The crossing lies at Y0 / (Y0 - Y1) along the edge: for -0.8 and 0.2 that is 0.8, which is kept,
// while 0.9 is dropped. Both normals must point downwards, and a horizontal one is not enough. An
// edge wholly below ground gives only its first vertex, so the second is not counted here.
const TEdgeCase EdgeCases[] = {
    {"CrossingAtHalf", -0.5f, 0.5f, -1, -1, 1, -1, 0.5f},
    {"CrossingUpwardAtHalf", 0.5f, -0.5f, -1, -1, 1, -1, 0.5f},
    {"CrossingNearTheFarEndDropped", -0.9f, 0.1f, -1, -1, 0, 0, 0},
    {"CrossingBelowTheLimit", -0.8f, 0.2f, -1, -1, 1, -1, 0.8f},
    {"CrossingWithNormalsUpSkipped", -0.5f, 0.5f, 1, 1, 0, 0, 0},
    {"CrossingWithOneNormalUpSkipped", -0.5f, 0.5f, -1, 0, 0, 0, 0},
    {"BelowAndFacingDownTaken", -0.5f, -0.2f, -1, -1, 1, 0, 0},
    {"BelowButFacingUpIgnored", -0.5f, -0.2f, 1, 1, 0, 0, 0},
    {"AboveIgnored", 0.5f, 0.2f, -1, -1, 0, 0, 0},
};

class FootprintEdge : public ::testing::TestWithParam<TEdgeCase> {};

TEST_P(FootprintEdge, TakesCrossingsAndBelowGroundVertices)
{
    const TEdgeCase& c = GetParam();
    TMeshObject strip;
    strip.Vertices = {{0, c.Y0, 0}, {1, c.Y1, 0}};
    strip.Normals = {{0, c.N0, 0}, {0, c.N1, 0}};
    // Black at x = 0 and white at x = 1 make the interpolated red equal to x, so one expected
    // number serves for both.
    strip.Colors = {{0, 0, 0, 1}, {1, 1, 1, 1}};
    strip.TexCoords = {{0, 0, 0}, {1, 1, 0}};
    strip.Attribs = {{0, 0, 0, 0}, {0, 0, 0, 0}};
    TFootprint fp;
    fp.Update(strip, Motion(-1, 0), 0, TFootprintSettings{});
    // Stops the test on a wrong count, because the lines below read fp[0].
    ASSERT_EQ(fp.Count(), c.Expected);
    if (c.Expected == 0) {
        EXPECT_EQ(fp.FullHull.Count(), 0);
        EXPECT_EQ(fp.HalfHullFront.Count(), 0);
        EXPECT_EQ(fp.HalfHullBack.Count(), 0);
        return;
    }
    EXPECT_EQ(fp[0].Data.R(), c.ExpectedR);
    EXPECT_NEAR(fp[0].Data.X(), c.ExpectedX, 1e-6);
    // A value of -1 in R marks a point made on a crossing edge; a real vertex below ground carries
    // 0.
    if (c.ExpectedR == -1) {
        EXPECT_EQ(fp[0].Type, TFootprintVertexType::vtCrossingEdge);
        EXPECT_NEAR(fp[0].Data.Vertex.y, 0, 1e-6);   // on the ground
        EXPECT_NEAR(fp[0].Data.Color.r, c.ExpectedX, 1e-6);   // every component interpolated
    }
}
INSTANTIATE_TEST_SUITE_P(Cases, FootprintEdge, ::testing::ValuesIn(EdgeCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(Footprint, TubeAboveTheGroundLeavesEverythingEmpty)
{
    TMeshObject tube;
    // The axis is at 0.5 and the radius is 0.1, so the lowest point stays 0.4 above the ground.
    FillCylinder(tube, -0.3f, 0.3f, 4, 0.1f, 0.5f, 24);
    TFootprint fp;
    fp.Update(tube, Motion(1, 1), 0, TFootprintSettings{});
    EXPECT_EQ(fp.Count(), 0);
    EXPECT_EQ(fp.FullHull.Count(), 0);
    EXPECT_EQ(fp.HalfHullFront.Count(), 0);
    EXPECT_TRUE(fp.HalfHullFront.BoundingRect().IsEmpty());
}

// ---------------------------------------------------------------- half hulls

struct THalfCase {
    const char* Name;
    unsigned Seed;
    int MaxPoints;
};
std::ostream& operator<<(std::ostream& os, const THalfCase& c) { return os << c.Name; }

// The small limit is there for the degenerate hulls: with at most four points, single points,
// pairs and triangles come up often.
const THalfCase HalfCases[] = {{"Few", 11, 4}, {"Some", 12, 12}, {"Many", 13, 60}};

class HalfHullProperty : public ::testing::TestWithParam<THalfCase> {};

TEST_P(HalfHullProperty, HalvesCoverTheHullAndRunAcrossIt)
{
    std::mt19937 rng(GetParam().Seed);
    std::uniform_real_distribution<float> coord(-0.2f, 0.2f), angle(-Pi, Pi);
    std::uniform_int_distribution<int> count(1, GetParam().MaxPoints);
    for (int round = 0; round < 200; ++round) {
        TEllipseNodes nodes;
        const int n = count(rng);
        for (int i = 0; i < n; ++i) {
            // Each point lies below ground with its normal straight down, so none is filtered out
            // and the hull sees the whole set.
            nodes.Positions.push_back({coord(rng), -0.01f, coord(rng)});
            nodes.Normals.push_back({0, -1, 0});
        }
        const float a = angle(rng);
        TFootprint fp;
        fp.Update(nodes, Motion(std::cos(a), std::sin(a)), 0, TFootprintSettings{});
        SCOPED_TRACE(testing::Message() << "round " << round << " points " << n);
        const TFootprintHull& full = fp.FullHull;
        for (const TFootprintHalfHull* half : {&fp.HalfHullFront, &fp.HalfHullBack}) {
            ASSERT_GE(half->Count(), 2);
            EXPECT_EQ(half->Nodes.Count(), half->RNodes.Count());
            for (int i = 0; i < half->Count(); ++i) {
                const TTuftMeshVertexData& p = half->Nodes[i];
                EXPECT_TRUE(std::isfinite(p.Attrib.x) && std::isfinite(p.Depth()));
                EXPECT_GE(p.Attrib.x, 0);
                EXPECT_LE(p.Attrib.x, 1);
                EXPECT_GE(p.Depth(), 0);
                EXPECT_LE(p.Depth(), 1);
                if (i > 0) {
                    EXPECT_GE(half->RNodes[i].Z(), half->RNodes[i - 1].Z()) << "lateral order at " << i;
                    // The lateral fraction must grow in step with the rotated z, so both halves
                    // run from the low end to the high end.
                    EXPECT_GE(p.Attrib.x, half->Nodes[i - 1].Attrib.x);
                }
            }
            // A single point has no lateral span and gets the middle values instead, so the end
            // conditions apply from two nodes up.
            if (full.Count() >= 2) {
                EXPECT_EQ(half->Nodes[0].Attrib.x, 0);
                EXPECT_EQ(half->Nodes[half->Count() - 1].Attrib.x, 1);
                EXPECT_NEAR(half->Nodes[0].Depth(), 0, 1e-6);
                EXPECT_NEAR(half->Nodes[half->Count() - 1].Depth(), 0, 1e-6);
            }
        }
        // Both halves begin and end at the same extreme nodes, which lets them join without a gap.
        EXPECT_EQ(fp.HalfHullFront.Nodes[0].Vertex, fp.HalfHullBack.Nodes[0].Vertex);
        EXPECT_EQ(fp.HalfHullFront.Nodes[fp.HalfHullFront.Count() - 1].Vertex,
                  fp.HalfHullBack.Nodes[fp.HalfHullBack.Count() - 1].Vertex);
        // Together the halves hold every hull node; they share only the two lateral extremes.
        for (int i = 0; i < full.Count(); ++i) {
            // Compares vertices exactly: the halves must hold the hull's own nodes and not
            // recomputed ones.
            auto holds = [&](const TFootprintHalfHull& h) {
                for (int k = 0; k < h.Count(); ++k)
                    if (h.Nodes[k].Vertex == full.Nodes[i].Vertex) return true;
                return false;
            };
            EXPECT_TRUE(holds(fp.HalfHullFront) || holds(fp.HalfHullBack)) << "hull node " << i;
        }
        if (full.Count() >= 3) {
            // The two extremes are counted in both halves, so a hull of 4 nodes gives 6 in total.
            // A single point would give 2 + 2 = 4 instead of 3.
            EXPECT_EQ(fp.HalfHullFront.Count() + fp.HalfHullBack.Count(), full.Count() + 2);
        }
    }
}
INSTANTIATE_TEST_SUITE_P(RandomSets, HalfHullProperty, ::testing::ValuesIn(HalfCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(HalfHull, FrontFacesTheMotionAndBackTrailsIt)
{
    // Moving along -x: the front half is the side of smaller x.
    TFootprint fp;
    fp.Update(Ellipse(0, 0, 0.1f, 0.1f, 32), Motion(-1, 0), 0, TFootprintSettings{});
    // The ellipse is centred on the origin, so the sign of the summed x tells which side a half
    // lies on.
    float frontX = 0, backX = 0;
    for (int i = 0; i < fp.HalfHullFront.Count(); ++i) frontX += fp.HalfHullFront.Nodes[i].X();
    for (int i = 0; i < fp.HalfHullBack.Count(); ++i) backX += fp.HalfHullBack.Nodes[i].X();
    EXPECT_LT(frontX, 0);
    EXPECT_GT(backX, 0);
}

struct TDepthMaxCase {
    const char* Name;
    float DepthMaxDelta;
    float MiddleDepth;
};
std::ostream& operator<<(std::ostream& os, const TDepthMaxCase& c) { return os << c.Name; }

// The middle depth is 1 / DepthMaxDelta: 2 gives 0.5 and 0.5 gives 2, so a depth above 1 is
// possible with such settings. A value of 0 is replaced by the minimum and does not divide by
// zero.
const TDepthMaxCase DepthMaxCases[] = {
    {"One", 1, 1}, {"Two", 2, 0.5f}, {"HalfDoubles", 0.5f, 2}, {"ZeroIsGuarded", 0, 1 / MinDepthMaxDelta},
};

class HalfHullDepth : public ::testing::TestWithParam<TDepthMaxCase> {};

TEST_P(HalfHullDepth, PeaksInTheLateralMiddleAndVanishesAtTheEnds)
{
    TFootprintSettings settings;
    settings.DepthMaxDelta = GetParam().DepthMaxDelta;
    TFootprint fp;
    fp.Update(Ellipse(0, 0, 0.1f, 0.1f, 64), Motion(0, 1), 0, settings);
    const TFootprintHalfHull& h = fp.HalfHullFront;
    // The 64 nodes and the two shared extremes make 66 entries, 33 per half. Index 16 is therefore
    // the exact middle and 0 and 32 are the ends.
    ASSERT_EQ(h.Count(), 33);
    EXPECT_NEAR(h.Nodes[0].Depth(), 0, 1e-6);
    EXPECT_NEAR(h.Nodes[32].Depth(), 0, 1e-6);
    // The tolerance scales with the expected depth, because the guarded case gives a much larger
    // number than the others.
    EXPECT_NEAR(h.Nodes[16].Depth(), GetParam().MiddleDepth, 1e-4 * GetParam().MiddleDepth);
    EXPECT_NEAR(h.Nodes[16].Attrib.x, 0.5f, 1e-5);
    // The depth has to be written to both node lists, as it is compared here without tolerance.
    EXPECT_EQ(h.RNodes[16].Depth(), h.Nodes[16].Depth());
}
INSTANTIATE_TEST_SUITE_P(Settings, HalfHullDepth, ::testing::ValuesIn(DepthMaxCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(HalfHull, MotionAlongPlusZMakesSceneXTheLateralAxis)
{
    TFootprint fp;
    fp.Update(Ellipse(0.3f, -0.2f, 0.1f, 0.05f, 24), Motion(0, 1), 0, TFootprintSettings{});
    EXPECT_FLOAT_EQ(fp.MotionAngle(), Pi / 2);
    for (int i = 0; i < fp.FullHull.Count(); ++i) {
        EXPECT_NEAR(fp.FullHull.RNodes[i].Z(), fp.FullHull.Nodes[i].X(), 1e-6);
        EXPECT_NEAR(fp.FullHull.RNodes[i].X(), -fp.FullHull.Nodes[i].Z(), 1e-6);   // the motion points along -x
    }
    // The front half starts at the low lateral end, which is the smallest scene x of the ellipse:
    // 0.3 - 0.1 = 0.2.
    EXPECT_NEAR(fp.HalfHullFront.RNodes[0].Z(), 0.2f, 1e-6);
}

TEST(HalfHull, SinglePointFootprintIsTheMiddleOfItself)
{
    TEllipseNodes one;
    one.Positions = {{0.25f, -0.01f, 0.5f}};
    one.Normals = {{0, -1, 0}};
    TFootprint fp;
    fp.Update(one, Motion(1, 0), 0, TFootprintSettings{});
    for (const TFootprintHalfHull* h : {&fp.HalfHullFront, &fp.HalfHullBack}) {
        ASSERT_EQ(h->Count(), 2);   // apex0 and, after walking round, apex1: the same point
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(h->Nodes[i].Vertex, TVector3f(0.25f, -0.01f, 0.5f));
            // With no span a lateral fraction would be 0 / 0, so the point counts as the middle:
            // fraction 0.5 at full depth.
            EXPECT_EQ(h->Nodes[i].Depth(), 1);
            EXPECT_EQ(h->Nodes[i].Attrib.x, 0.5f);
        }
        EXPECT_EQ(h->BoundingRect().Width(), 0);
    }
}

TEST(HalfHull, ThinModeTakesOnlyTheTwoExtremes)
{
    TFootprint fp;
    // Must be set before Update, which builds the halves. The mode belongs to one half, so the
    // back keeps its inner nodes.
    fp.HalfHullFront.SetThinMode(true);
    fp.Update(Ellipse(0, 0, 0.1f, 0.1f, 16), Motion(-1, 0), 0, TFootprintSettings{});
    EXPECT_EQ(fp.HalfHullFront.Count(), 2);
    EXPECT_GT(fp.HalfHullBack.Count(), 2);
}

TEST(HalfHull, FixCrossChainGivesMarkedNodesTheTOfTheirUnmarkedNeighbour)
{
    // A tube tilted through the ground: its crossing points are marked, its low vertices not.
    TMeshObject tube;
    FillCylinder(tube, -0.3f, 0.3f, 7, 0.1f, 0.05f, 48, 0.3f);
    TFootprintSettings settings;
    settings.FixCrossChain = true;
    TFootprint fp;
    fp.Update(tube, Motion(-1, 0), 0, settings);
    bool anyMarked = false;
    for (const TFootprintHalfHull* h : {&fp.HalfHullFront, &fp.HalfHullBack}) {
        // The value -2 stands for "no marked node seen yet"; the first marked node then sets the t
        // the others must match.
        float unmarkedT = -2;
        for (int i = 0; i < h->Count(); ++i) {
            if (!h->Nodes[i].IsCrossEdge()) continue;
            anyMarked = true;
            if (unmarkedT == -2) unmarkedT = h->Nodes[i].T();
            EXPECT_EQ(h->Nodes[i].T(), unmarkedT) << "all marked nodes share one t";
        }
        // The index marks where marked and unmarked nodes meet, between k - 1 and k. Which side is
        // unmarked depends on the direction of the change, and the check for > 0 keeps k - 1 in
        // range.
        if (h->SwitchIndex[0] > 0) {
            const int k = h->SwitchIndex[0];
            const int unmarked = h->Nodes[k].IsCrossEdge() ? k - 1 : k;
            EXPECT_EQ(unmarkedT, h->Nodes[unmarked].T());
        }
    }
    // Without a marked node the loops above would check nothing and still pass.
    EXPECT_TRUE(anyMarked);
}

TEST(HalfHull, InsertNodesAddsTheOtherHullsLateralPositions)
{
    TFootprint a, b;
    a.Update(Ellipse(0, 0, 0.1f, 0.1f, 8), Motion(-1, 0), 0, TFootprintSettings{});
    // The shift of 0.013 across the motion and the different node count keep the two sets of
    // lateral positions from simply coinciding.
    b.Update(Ellipse(-0.05f, 0.013f, 0.1f, 0.1f, 12), Motion(-1, 0), 0, TFootprintSettings{});
    TFootprintHalfHull& h = a.HalfHullFront;
    const int before = h.Count();
    h.InsertNodes(b.HalfHullFront.RNodes);
    // The rotated list has to follow the changed nodes, at the angle of hull a, because the checks
    // below read RNodes.
    h.UpdateRotateNodes(a.MotionAngle());
    EXPECT_GT(h.Count(), before);
    EXPECT_EQ(h.SCount, h.Count());
    // The source's two end nodes are left out, since only positions strictly inside the
    // destination are inserted.
    for (int i = 1; i < b.HalfHullFront.Count() - 1; ++i)
        EXPECT_GE(h.RNodes.Find(b.HalfHullFront.RNodes[i].Z()), 0) << "source node " << i;
    for (int i = 1; i < h.Count(); ++i) EXPECT_GE(h.RNodes[i].Z(), h.RNodes[i - 1].Z());

    // Removing every node whose lateral position the original hull does not have undoes it.
    const int inserted = h.Count() - before;
    // The original hull serves as both reference lists, so exactly the inserted positions are
    // missing from them. The return value is the number of nodes removed.
    EXPECT_EQ(h.RemoveExtraNodes(a.FullHull.ONodes, a.FullHull.ONodes), inserted);
    EXPECT_EQ(h.Count(), before);
}

} // namespace
} // namespace quillora
