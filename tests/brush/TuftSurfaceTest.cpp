#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "TuftTestRig.h"
#include "brush/CubicSpline.h"
#include "brush/TuftSurface.h"

namespace quillora {
namespace {

using tufttest::DownFrame;
using tufttest::TFakeTuft;

double Len(const TVector3f& v) { return std::sqrt(double(v.x) * v.x + double(v.y) * v.y + double(v.z) * v.z); }

bool Finite(const TVector3f& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// A six-segment tuft of length 1 whose tip hangs at tipHeight above the paper.
struct TSurfaceFixture {
    TFakeTuft Tuft;
    TSkeletonSettings Settings;
    TTuftSkeleton Skeleton{Tuft, 6, TLateralMode::lmFull, 0, Settings};
    TBrushMesh MainMesh, LinkMesh;
    TTuftSurface Surface{Skeleton, 6, MainMesh, LinkMesh};
    TMotionVector3f Motion;

    explicit TSurfaceFixture(float tipHeight = 0.1f, float radius = 0.1f)
    {
        Skeleton.SetBoneLengthRatio(0.65f);
        Surface.NotifyTexCoordChange();   // the fake tuft does not pass the change on
        SetRadius(radius);
        Surface.OnGetColorAt = [](float s) { return TVector4f{s, 0, 0, 1}; };
        Place(0, tipHeight);
    }
    void SetRadius(float r)
    {
        Tuft.Radius = r;
        Skeleton.Spine.NotifyNodesPreCalChanges(r);
    }
    void Place(float x, float tipHeight)
    {
        Tuft.Root = {x, 1 + tipHeight, 0};
        Skeleton.SetBaseFrame(DownFrame());
        Skeleton.Update(true);
    }
    void Build(float soakedness = 0) { Surface.UpdateMesh(soakedness, Motion, 0.5f, 0); }
    // The tube built last: after the build it sits at LastMesh's place.
    const TMeshObject& Built() const { return MainMesh.Object(Surface.LastMesh.MeshObjectIndex()); }
};

// ---------------------------------------------------------------- spline

TEST(CubicSpline, PassesExactlyThroughEveryNode)
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> dist(-3, 3);
    std::vector<TVector3f> values(8);
    for (TVector3f& v : values) v = {dist(rng), dist(rng), dist(rng)};
    TCubicSpline spline(8);
    spline.Build(values);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(spline.Evaluate(float(i)), values[std::size_t(i)]) << "node " << i;
    // Outside the node range the ends hold.
    EXPECT_EQ(spline.Evaluate(-1), values.front());
    EXPECT_EQ(spline.Evaluate(9), values.back());
    // A straight line stays a straight line between the nodes.
    for (int i = 0; i < 8; ++i) values[std::size_t(i)] = {2.0f * i, 1, -float(i)};
    spline.Build(values);
    EXPECT_NEAR(spline.Evaluate(2.5f).x, 5.0, 1e-6);
    EXPECT_NEAR(spline.Evaluate(6.25f).z, -6.25, 1e-6);
}

// ---------------------------------------------------------------- structure

struct TStructureCase {
    const char* Name;
    int Division;
    int Slices;
    int Bands;
    int Vertices;
};
std::ostream& operator<<(std::ostream& os, const TStructureCase& c) { return os << c.Name; }

const TStructureCase StructureCases[] = {
    {"Defaults", 0, 0, 21, 546},
    {"Division4", 4, 12, 28, 728},
    // The settings allow 2 sectors and 1 division: sectors are raised to 4, one division works.
    {"TooFewSectors", 3, 2, 21, 210},
    {"OneDivision", 1, 12, 7, 182},
};

class SurfaceStructure : public ::testing::TestWithParam<TStructureCase> {};

TEST_P(SurfaceStructure, BandsRowsAndVertices)
{
    const TStructureCase& c = GetParam();
    TSurfaceFixture f(-0.1f);
    f.Surface.SetSwellWithPressure(true);   // reads the length table at the node index
    f.Build();
    if (c.Division > 0) f.Surface.SetDivision(c.Division);
    if (c.Slices > 0) f.Surface.SetSlices(c.Slices);
    EXPECT_EQ(f.Surface.MeshUpdate().Has(TMeshUpdateFlag::muRecreate), c.Division > 0);
    f.Build();
    EXPECT_EQ(f.Skeleton.Spine.NodeCount(), 8);
    EXPECT_EQ(f.Surface.TotalDivisions(), c.Bands);
    EXPECT_EQ(f.Surface.VertexRows().RowCount(), c.Bands + 1);
    EXPECT_EQ(f.Built().Count(), c.Vertices);
    EXPECT_EQ(f.MainMesh.Object(f.Surface.CurrentMesh.MeshObjectIndex()).Count(), c.Vertices);
    for (int i = 0; i < f.Built().Count(); ++i) {
        ASSERT_TRUE(Finite(f.Built().Vertices[std::size_t(i)])) << i;
        ASSERT_TRUE(Finite(f.Built().Normals[std::size_t(i)])) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SurfaceStructure, ::testing::ValuesIn(StructureCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(SurfaceRows, RingsAreClosedAndTheLastRowEndsAtTheTip)
{
    TSurfaceFixture f(0.1f);
    f.Skeleton.Spine.Nodes[3].OptData.Current.BendAngle = 0.4f;
    f.Skeleton.Spine.Nodes[1].OptData.Current.TurnAngle = 0.3f;
    f.Skeleton.Update(true);
    f.Build();
    const TVertexRows& rows = f.Surface.VertexRows();
    for (const TVertexRow& row : rows.Rows) {
        EXPECT_EQ(row.VertexRowNodes.front().pos, row.VertexRowNodes.back().pos);
        EXPECT_EQ(row.VertexRowNodes.front().normal, row.VertexRowNodes.back().normal);
    }
    // The row parameter reaches the tip node exactly, so the last ring is centred on it.
    EXPECT_EQ(rows.Rows.back().Center, f.Skeleton.Spine.Tip().Pos);
    EXPECT_EQ(rows.Rows.front().Center, f.Skeleton.Spine.FixNode2().Pos);
}

// ---------------------------------------------------------------- normals

struct TNormalCase {
    const char* Name;
    float Radius;
    float Soakedness;
    bool CheckOutward;
};
std::ostream& operator<<(std::ostream& os, const TNormalCase& c) { return os << c.Name; }

const TNormalCase NormalCases[] = {
    {"Round", 0.1f, 0, true},
    {"Soaked", 0.1f, 1, true},
    // A tuft of zero radius: the ring is a point (dry) or a needle of the expansion radius.
    {"ZeroRadiusDry", 0, 0, false},
    {"ZeroRadiusSoaked", 0, 1, true},
};

class SurfaceNormals : public ::testing::TestWithParam<TNormalCase> {};

TEST_P(SurfaceNormals, UnitFiniteAndOutward)
{
    const TNormalCase& c = GetParam();
    TSurfaceFixture f(-0.1f, c.Radius);
    f.Skeleton.Spine.Nodes[2].OptData.Current.BendAngle = 0.3f;
    f.Skeleton.Update(true);
    f.Build(c.Soakedness);
    const TMeshObject& mesh = f.Built();
    for (int i = 0; i < mesh.Count(); ++i) {
        const TVector3f& n = mesh.Normals[std::size_t(i)];
        ASSERT_TRUE(Finite(n)) << "vertex " << i;
        EXPECT_NEAR(Len(n), 1.0, 1e-5) << "vertex " << i;
    }
    if (!c.CheckOutward) return;
    const TVertexRows& rows = f.Surface.VertexRows();
    for (int r = 1; r + 1 < rows.RowCount(); ++r) {
        const TVertexRow& row = rows.Rows[std::size_t(r)];
        for (const TNodeData& node : row.VertexRowNodes) {
            const TVector3f out = node.pos - row.Center;
            const double dot = double(out.x) * node.normal.x + double(out.y) * node.normal.y + double(out.z) * node.normal.z;
            EXPECT_GT(dot, -1e-7) << "row " << r;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SurfaceNormals, ::testing::ValuesIn(NormalCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(SurfaceRows, ZeroRadiusTubeHasTheExpansionRadius)
{
    TSurfaceFixture f(0.1f, 0);
    f.Build(1);
    const int td = f.Surface.TotalDivisions();
    const int r = td / 2;
    const TVertexRow& row = f.Surface.VertexRows().Rows[std::size_t(r)];
    const double expected = 0.005 * std::sqrt(double(r) / td);
    for (const TNodeData& node : row.VertexRowNodes) EXPECT_NEAR(Len(node.pos - row.Center), expected, 1e-6);
    // Dry: every ring is a point on the spine.
    f.Build(0);
    for (const TNodeData& node : row.VertexRowNodes) EXPECT_NEAR(Len(node.pos - row.Center), 0.0, 1e-7);
}

// ---------------------------------------------------------------- ground

TEST(SurfaceGround, LowestHeightIsTheLowestVertex)
{
    TSurfaceFixture f(-0.15f);
    f.Skeleton.Spine.Nodes[4].OptData.Current.BendAngle = 0.5f;
    f.Skeleton.Update(true);
    f.Build();
    const TMeshObject& mesh = f.Built();
    float lowest = 1e30f;
    int lowestIndex = 0;
    for (int i = 0; i < mesh.Count(); ++i)
        if (mesh.Vertices[std::size_t(i)].y < lowest) lowest = mesh.Vertices[std::size_t(i)].y, lowestIndex = i;
    EXPECT_EQ(f.Surface.LowestHeight, lowest);
    EXPECT_EQ(f.Surface.LowestHeightRowIndex, lowestIndex / (2 * 13));
    EXPECT_FALSE(f.Surface.TuftFootprintBoundingRect().IsEmpty());
    EXPECT_TRUE(f.Surface.TouchRecord.Touching);
    EXPECT_GT(f.Surface.LinkMesh.CurrFootprint().Count(), 0);
    EXPECT_GE(f.Surface.LowestPtColorIndex(), 0.0f);
    EXPECT_LT(f.Surface.LowestPtColorIndex(), 1.0f);
}

TEST(SurfaceGround, AboveTheGroundTheFootprintIsEmpty)
{
    TSurfaceFixture f(0.05f);
    f.Build();
    EXPECT_TRUE(f.Surface.TuftFootprintBoundingRect().IsEmpty());
    EXPECT_GT(f.Surface.LowestHeight, 0.0f);
    EXPECT_NEAR(f.Surface.LowestHeight, 0.05f, 0.02f);
    EXPECT_FALSE(f.Surface.TouchRecord.Touching);
    for (int b = 0; b < f.Surface.TotalDivisions(); ++b)
        for (const TTouchRecord& r : f.Surface.Band(b).Records) EXPECT_FALSE(r.Touching) << "band " << b;
    EXPECT_EQ(f.Surface.LinkMesh.CurrFootprint().Count(), 0);
    f.Surface.UpdateTouchProportions(f.Skeleton.Spine);
    for (const TSpineNode& n : f.Skeleton.Spine.Nodes) EXPECT_EQ(n.TouchProps.Any(), 0.0f);
}

TEST(SurfaceGround, PressedTipTouchesAndRootDoesNot)
{
    TSurfaceFixture f(-0.1f);
    f.Build();
    f.Surface.UpdateTouchProportions(f.Skeleton.Spine);
    const TSpine& spine = f.Skeleton.Spine;
    EXPECT_GT(spine.Tip().TouchProps.Any(), 0.0f);
    EXPECT_EQ(spine.Nodes[5].TouchProps.Any(), 0.0f);
    EXPECT_EQ(spine.FixNode().TouchProps.Any(), 0.0f);
    for (const TSpineNode& n : spine.Nodes) EXPECT_LE(n.TouchProps.Any(), 1.0f);
}

// ---------------------------------------------------------------- colour and buffers

TEST(SurfaceColor, RunsFromRootToTip)
{
    TSurfaceFixture f(0.1f);
    f.Build();
    const TMeshObject& mesh = f.Built();
    const int perBand = 2 * 13;
    EXPECT_FLOAT_EQ(mesh.Colors.front().x, 1.0f);               // row 0
    EXPECT_FLOAT_EQ(mesh.Colors[std::size_t(mesh.Count() - 2)].x, 0.0f);   // tip row
    float previous = 2;
    for (int band = 0; band < f.Surface.TotalDivisions(); ++band) {
        const float c = mesh.Colors[std::size_t(band * perBand + 1)].x;   // row band + 1
        EXPECT_LE(c, previous) << "band " << band;
        previous = c;
    }
    for (const TVector4f& a : mesh.Attribs) EXPECT_EQ(a, (TVector4f{0.1f, 0, 0, 0}));
}

TEST(SurfaceColor, ChangeReachesBothMeshObjectsInOneBuild)
{
    TSurfaceFixture f(0.1f);
    f.Build();
    f.Build();
    f.Surface.OnGetColorAt = [](float) { return TVector4f{0, 1, 0, 1}; };
    f.Build();
    EXPECT_EQ(f.Built().Colors.front(), (TVector4f{1, 0, 0, 1})) << "colours follow only a notified change";
    f.Surface.NotifyColorChange();
    f.Build();
    for (int k : {f.Surface.CurrentMesh.MeshObjectIndex(), f.Surface.LastMesh.MeshObjectIndex()})
        for (const TVector4f& c : f.MainMesh.Object(k).Colors) ASSERT_EQ(c, (TVector4f{0, 1, 0, 1}));
}

TEST(SurfaceBuffers, SwapFeedsTheLinkWithBothTubes)
{
    TSurfaceFixture f(-0.1f);
    f.Surface.SetMeshInUse(TMeshInUse::uhBackAndFront);
    f.Build();
    const std::vector<TVector3f> first = f.Built().Vertices;
    f.Place(0.2f, -0.1f);
    f.Motion.Update({0.2f, 0, 0});
    f.Build();
    const TMeshObject& older = f.MainMesh.Object(f.Surface.CurrentMesh.MeshObjectIndex());
    const TMeshObject& newer = f.Built();
    EXPECT_EQ(older.Vertices, first);
    EXPECT_FALSE(older.Visible);
    EXPECT_TRUE(newer.Visible);
    for (int i = 0; i < newer.Count(); ++i)
        EXPECT_NEAR(newer.Vertices[std::size_t(i)].x, first[std::size_t(i)].x + 0.2f, 1e-5);
    // The link cut both tubes: the last footprint around x = 0, the current one around x = 0.2.
    const TSceneSpaceRect& last = f.Surface.LinkMesh.LastFootprint().FullHull.BoundingRect();
    const TSceneSpaceRect& curr = f.Surface.LinkMesh.CurrFootprint().FullHull.BoundingRect();
    EXPECT_NEAR(last.Center().x, 0.0, 0.05);
    EXPECT_NEAR(curr.Center().x, 0.2, 0.05);
    EXPECT_GE(f.Surface.BoundingRect().Right, curr.Right);
    EXPECT_LE(f.Surface.BoundingRect().Left, last.Left);
}

TEST(SurfaceBuffers, DebugVerticesListsTheObjectAtCurrentMesh)
{
    TSurfaceFixture f(0.1f);
    f.Build();
    std::vector<std::string> log;
    f.Surface.OnLog = [&](std::string_view s) { log.emplace_back(s); };
    f.Surface.DebugVertices();
    const TMeshObject& mesh = f.MainMesh.Object(f.Surface.CurrentMesh.MeshObjectIndex());
    ASSERT_EQ(int(log.size()), 1 + mesh.Count());
    EXPECT_EQ(log[0], "Printing out all vertices of " + mesh.Name);
    char expected[80];
    std::snprintf(expected, sizeof expected, "%d %.4f, %.4f, %.4f", 1, double(mesh.Vertices[1].x),
                  double(mesh.Vertices[1].y), double(mesh.Vertices[1].z));
    EXPECT_EQ(log[2], expected);
}

TEST(SurfaceBuffers, NoColourHandlerLeavesTheMeshesUntouched)
{
    TSurfaceFixture f(0.1f);
    f.Surface.OnGetColorAt = nullptr;
    const auto version = f.MainMesh.StructureVersion();
    f.Build();
    EXPECT_EQ(f.Built().Count(), 0);
    EXPECT_EQ(f.MainMesh.StructureVersion(), version);
}

// ---------------------------------------------------------------- direct ellipse mode

TEST(SurfaceDirectMode, FanFromTheEllipseAndLinksBetweenEllipses)
{
    TSurfaceFixture f(0.1f);
    std::vector<std::string> log;
    f.Surface.OnLog = [&](std::string_view s) { log.emplace_back(s); };
    auto fill = [](TEllipseNodes& e, float cx) {
        e.Clear();
        for (int j = 0; j < 8; ++j) {
            const double a = 2 * 3.14159265358979 * j / 8;
            e.Positions.push_back({cx + 0.1f * float(std::cos(a)), 0, 0.05f * float(std::sin(a))});
            e.Colors.push_back({1, 0, 0, 1});
            e.TexCoords.push_back({0.5f, float(j) / 8, 0});
            e.Normals.push_back({0, 1, 0});
        }
        e.Positions.push_back({cx, 0, 0});   // the centre comes last
        e.Colors.push_back({0, 0, 1, 1});
        e.TexCoords.push_back({0.5f, 0.5f, 0});
        e.Normals.push_back({0, 1, 0});
    };
    f.Surface.SetDirectEllipseMode(true);
    f.Surface.FlagOnStrokeDown = true;
    fill(f.Surface.EllipseNodes(), 0);
    f.Build();
    const TMeshObject& fan = f.Built();
    ASSERT_EQ(fan.Count(), 1 + 2 * 9);
    EXPECT_EQ(fan.Vertices[0], (TVector3f{0, -0.01f, 0}));
    EXPECT_EQ(fan.Colors[0], (TVector4f{0, 0, 1, 1}));
    EXPECT_EQ(fan.Vertices[1].y, -0.01f);
    EXPECT_EQ(fan.Normals[1], (TVector3f{0, 1, 0}));
    EXPECT_EQ(fan.Vertices[2], fan.Vertices[0]);
    EXPECT_FALSE(f.Surface.FlagOnStrokeDown);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0], "LinkUpdate with both current ellipse");
    // The first contact links the ellipse to itself: both footprints are the same place.
    EXPECT_EQ(f.Surface.LinkMesh.LastFootprint().FullHull.BoundingRect(),
              f.Surface.LinkMesh.CurrFootprint().FullHull.BoundingRect());
    // The sets were swapped: the next sample goes into the other set, and the link joins them.
    fill(f.Surface.EllipseNodes(), 0.3f);
    f.Build();
    EXPECT_NEAR(f.Surface.LinkMesh.LastFootprint().FullHull.BoundingRect().Center().x, 0.0, 1e-6);
    EXPECT_NEAR(f.Surface.LinkMesh.CurrFootprint().FullHull.BoundingRect().Center().x, 0.3, 1e-6);
    EXPECT_EQ(log.size(), 1u);
    // Back to the tube: the full rebuild is forced by the changed vertex count.
    f.Surface.SetDirectEllipseMode(false);
    f.Build();
    EXPECT_EQ(f.Built().Count(), 546);
}

// ---------------------------------------------------------------- bands

TEST(SurfaceBand, TargetNodeSplitsTheRing)
{
    EXPECT_EQ(TSurfaceBand::TargetNode(3, 7), TTouchNode::tnSpine);
    // 16 slices: b = 2, left 2..5, right 10..13.
    const TTouchNode expected[16] = {TTouchNode::tnSpine, TTouchNode::tnSpine, TTouchNode::tnLeft,  TTouchNode::tnLeft,
                                     TTouchNode::tnLeft,  TTouchNode::tnLeft,  TTouchNode::tnSpine, TTouchNode::tnSpine,
                                     TTouchNode::tnSpine, TTouchNode::tnSpine, TTouchNode::tnRight, TTouchNode::tnRight,
                                     TTouchNode::tnRight, TTouchNode::tnRight, TTouchNode::tnSpine, TTouchNode::tnSpine};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(TSurfaceBand::TargetNode(i, 16), expected[i]) << i;
    EXPECT_EQ(TSurfaceBand::TargetNode(300, 512), TTouchNode::tnSpine);
}

} // namespace
} // namespace quillora
