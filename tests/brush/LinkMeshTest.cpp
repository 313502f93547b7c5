/*
 * Checks two generators of brush geometry: one that bridges a previous and a current footprint
 * with strips, and one that draws a flat quad behind a moving point. The link tests pass tuft
 * tubes or ready-made ellipses plus a motion to Update, then read the result back from the
 * TBrushMesh that the link registered its objects in. Object indices therefore matter: the front
 * pair comes first, then the back pair, then the self link. The stripe tests depend on call order,
 * because each Update starts from the end point the previous call left behind.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include <glm/geometric.hpp>

#include "BrushTestMeshes.h"
#include "brush/LinkMesh.h"

namespace quillora {
namespace {

using testmeshes::Ellipse;
using testmeshes::FillCylinder;
using testmeshes::Motion;

// Looks at positions only, not normals or texture coordinates. An object without vertices passes,
// so a test that needs geometry must check the count as well.
bool AllFinite(const TMeshObject& o)
{
    for (const TVector3f& v : o.Vertices)
        if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) return false;
    return true;
}

// The two footprints of a link, as tuft tubes in a brush mesh.
struct TLinkFixture {
    // Members are built in declaration order, and Link registers its objects in LinkMesh while it
    // is constructed, so LinkMesh has to stay above Link. Keeping the tubes in a separate mesh
    // leaves indices 0 to 4 of LinkMesh to the link alone.
    TBrushMesh TubeMesh, LinkMesh;
    TTuftMeshComponent Last, Curr;
    TLinkMesh Link{nullptr, LinkMesh};
    TLinkFixture()
    {
        Last.Init(TubeMesh, "LastMesh");
        Curr.Init(TubeMesh, "CurrentMesh");
        // The self flag is not set here, so tests using this fixture cover the front and back
        // strips only.
        Link.SetFrontHullEnabled(true);
        Link.SetBackHullEnabled(true);
    }
};

TEST(LinkMesh, CreatesItsFiveObjectsHiddenUntilTheirFlagsAreSet)
{
    TBrushMesh mesh;
    TLinkMesh link(nullptr, mesh);
    // Asserted rather than expected, since the Object(i) calls below need all five entries to
    // exist.
    ASSERT_EQ(mesh.ObjectCount(), 5);
    EXPECT_EQ(mesh.Object(0).Name, "LinkMeshFront");
    EXPECT_EQ(mesh.Object(2).Name, "LinkMeshBack");
    EXPECT_EQ(mesh.Object(4).Name, "LinkMeshSelf");
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(mesh.Object(i).Visible);

    link.SetFrontHullEnabled(true);
    EXPECT_TRUE(link.MeshFront(0).Visible());
    EXPECT_TRUE(link.MeshFront(1).Visible());
    EXPECT_FALSE(link.MeshBack(0).Visible());
    link.SetVisible(false);   // stored only; the objects follow at the next flag change
    EXPECT_TRUE(link.MeshFront(0).Visible());
    // Changing one flag refreshes the other objects too: the front pair, visible until now, picks
    // up the stored SetVisible(false), and the self link stays hidden although its own flag is now
    // set.
    link.SetSelfHullEnabled(true);
    EXPECT_FALSE(link.MeshFront(0).Visible());
    EXPECT_FALSE(link.MeshSelf().Visible());
}

TEST(LinkMesh, TubesAboveTheGroundEmitNothing)
{
    TLinkFixture f;
    FillCylinder(f.Last.MeshObject(), -0.3f, 0.3f, 4, 0.1f, 0.5f, 24);
    FillCylinder(f.Curr.MeshObject(), -0.2f, 0.4f, 4, 0.1f, 0.5f, 24);
    // Taken before Update, because an update that leaves the objects empty must still raise the
    // structure version.
    const auto version = f.LinkMesh.StructureVersion();
    f.Link.Update(f.Last, f.Curr, Motion(1, 0), 0);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(f.LinkMesh.Object(i).Count(), 0);
    EXPECT_TRUE(f.Link.BoundingRect().IsEmpty());
    EXPECT_GT(f.LinkMesh.StructureVersion(), version);
}

struct TSpanCase {
    const char* Name;
    float CurrHalfWidth;   // lateral half-width of the current footprint; the last one's is 0.1
    // Has to agree with CurrHalfWidth: 0.05 is less than 0.1, so the current chain runs out of
    // nodes first.
    bool CurrShorter;
};
// Lets GoogleTest print the case name in failure messages instead of the raw bytes of the struct.
std::ostream& operator<<(std::ostream& os, const TSpanCase& c) { return os << c.Name; }

const TSpanCase SpanCases[] = {{"EqualSpans", 0.1f, false}, {"NarrowerCurrent", 0.05f, true}};

class LinkParts : public ::testing::TestWithParam<TSpanCase> {};

TEST_P(LinkParts, ZipTheLastAndCurrentHalvesByLateralPosition)
{
    TBrushMesh mesh;
    TLinkMesh link(nullptr, mesh);
    link.SetFrontHullEnabled(true);
    // The last footprint sits at x = 0.05 and the current one at x = -0.05, which matches the
    // motion along -x below.
    const TEllipseNodes last = Ellipse(0.05f, 0, 0.1f, 0.1f, 32);
    const TEllipseNodes curr = Ellipse(-0.05f, 0, 0.1f, GetParam().CurrHalfWidth, 32);
    // Along -x, and long enough that the fast angle is exactly 0: the rotation is then the
    // identity and equal lateral extremes stay exactly equal.
    const TMotionVector3f motion = Motion(-1e7f, 0);
    ASSERT_EQ(motion.GetSmoothedAngle(0), 0);
    link.Update(last, curr, motion, 0);

    for (int k = 0; k < 2; ++k) {
        const TMeshObject& o = link.MeshFront(k).MeshObject();
        ASSERT_GT(o.Count(), 0);
        // The loop reads nodes in pairs, so an odd count would make i + 1 run past the end.
        ASSERT_EQ(o.Count() % 2, 0);
        // The strip alternates last (r = 0) and current (r = 1) nodes.
        int repeats = 0;
        for (int i = 0; i < o.Count(); i += 2) {
            EXPECT_EQ(o.TexCoords[std::size_t(i)].z, 0);
            EXPECT_EQ(o.TexCoords[std::size_t(i + 1)].z, 1);
            // Current nodes sit at odd indices, so the previous one is two places back: at i = 2,
            // vertex 3 is compared with vertex 1.
            if (i >= 2 && o.Vertices[std::size_t(i + 1)] == o.Vertices[std::size_t(i - 1)]) ++repeats;
            if (i >= 2) {
                EXPECT_NE(o.Vertices[std::size_t(i)], o.Vertices[std::size_t(i - 2)]) << "the last chain is the longer";
            }
        }
        if (GetParam().CurrShorter) {
            EXPECT_GT(repeats, 0) << "the current part repeats its last node";
        } else {
            EXPECT_EQ(repeats, 0);
        }
        // Both parts start at the same lateral position (the middle).
        EXPECT_NEAR(o.Vertices[0].z, o.Vertices[1].z, 1e-4);
    }
    EXPECT_FALSE(link.BoundingRect().IsEmpty());
    EXPECT_EQ(link.FootprintBoundingRect(), link.CurrFootprint().HalfHullFront.BoundingRect());
    // Only the front flag was set, yet the back strip has nodes: for these strips the flag
    // controls visibility, not whether they are built.
    EXPECT_GT(link.MeshBack(0).Count(), 0);
}
INSTANTIATE_TEST_SUITE_P(Spans, LinkParts, ::testing::ValuesIn(SpanCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(LinkMesh, SelfLinkIsBuiltOnlyWhenItsObjectIsShown)
{
    TBrushMesh mesh;
    TLinkMesh link(nullptr, mesh);
    const TEllipseNodes e = Ellipse(0, 0, 0.1f, 0.1f, 16);
    // With the flag off the self link is not even generated, unlike the back strips, so the count
    // itself stays 0. A further Update after setting the flag fills it.
    link.Update(e, e, Motion(0, 1), 0);
    EXPECT_EQ(link.MeshSelf().Count(), 0);
    link.SetSelfHullEnabled(true);
    link.Update(e, e, Motion(0, 1), 0);
    EXPECT_GT(link.MeshSelf().Count(), 0);
    EXPECT_TRUE(AllFinite(link.MeshSelf().MeshObject()));
}

TEST(LinkMesh, PressedTubesGiveFiniteLinksAndARerunIsBitIdentical)
{
    // Builds the meshes and the link from scratch on each call, so the two runs share no state and
    // any difference comes from the computation itself.
    auto build = [] {
        TLinkFixture f;
        FillCylinder(f.Last.MeshObject(), -0.3f, 0.3f, 7, 0.1f, 0.05f, 24, 0.2f);
        FillCylinder(f.Curr.MeshObject(), -0.25f, 0.35f, 7, 0.1f, 0.04f, 24, 0.2f);
        TMotionVector3f m = Motion(0.05f, 0.01f);
        f.Link.Update(f.Last, f.Curr, m, 0);
        std::vector<TVector3f> out;
        // Stops before index 4, the self link, which the fixture leaves disabled.
        for (int i = 0; i < 4; ++i) {
            EXPECT_TRUE(AllFinite(f.LinkMesh.Object(i)));
            out.insert(out.end(), f.LinkMesh.Object(i).Vertices.begin(), f.LinkMesh.Object(i).Vertices.end());
        }
        return out;
    };
    const auto a = build(), b = build();
    // Two empty results would also compare equal, so this rules out a comparison of nothing.
    ASSERT_FALSE(a.empty());
    EXPECT_EQ(a, b);
}

// ---------------------------------------------------------------- stripe

TEST(LinkStripe, ZeroLengthStartStaysFiniteAndFollowsTheFirstRealMove)
{
    TBrushMesh mesh;
    TLinkStripe stripe(nullptr, mesh);
    ASSERT_EQ(mesh.ObjectCount(), 2);
    EXPECT_TRUE(stripe.Mesh().Visible());
    EXPECT_FALSE(stripe.WideMesh().Visible());

    // At x = z = 4 the 1e-7 offset of a fresh start vanishes in single precision.
    stripe.SetStartPoint(TVector3f{4, 0, 4});
    EXPECT_EQ(stripe.StripeNodePair.StartPt.Center, stripe.StripeNodePair.EndPt.Center);
    stripe.MarkStartPoint();
    // Updating at the start position gives a zero-length segment. Normalising it would divide by
    // zero, so the direction must stay (0, 0) and the vertices finite.
    stripe.Update(TVector3f{4, 0, 4}, 0.5f);
    EXPECT_FALSE(stripe.StartPoint());
    EXPECT_EQ(stripe.StripeNodePair.StartPt.Center, stripe.StripeNodePair.EndPt.Center);
    EXPECT_TRUE(AllFinite(stripe.Mesh().MeshObject()));
    EXPECT_TRUE(AllFinite(stripe.WideMesh().MeshObject()));
    EXPECT_EQ(stripe.StripeNodePair.Direction, TVector2f(0, 0));

    // The move is 0.5 along z, which normalises to (0, 1): the 2D direction holds x and z.
    stripe.Update(TVector3f{4, 0, 4.5f}, 1);
    EXPECT_EQ(stripe.StripeNodePair.Direction, TVector2f(0, 1));
    stripe.Update(TVector3f{4, 0, 4.5f}, 1);   // standing still keeps the direction
    EXPECT_EQ(stripe.StripeNodePair.Direction, TVector2f(0, 1));
    EXPECT_TRUE(AllFinite(stripe.Mesh().MeshObject()));
}

TEST(LinkStripe, WidthFollowsPressureAndTheQuadSpansIt)
{
    TBrushMesh mesh;
    TLinkStripe stripe(nullptr, mesh);
    stripe.SetStartPoint(TVector3f{0, 0, 0});
    // Pressure 0 here and 1 in the next call, so the final segment runs from the minimum to the
    // maximum width. Index 0 is its start and index 1 its end.
    stripe.Update(TVector3f{0.1f, 0, 0}, 0);
    stripe.Update(TVector3f{0.2f, 0, 0}, 1);
    EXPECT_FLOAT_EQ(stripe.GetWidths(0), stripe.MinWidth());
    EXPECT_FLOAT_EQ(stripe.GetWidths(1), stripe.MaxWidth());

    const TMeshObject& o = stripe.Mesh().MeshObject();
    ASSERT_EQ(o.Count(), 4);
    for (const TVector3f& v : o.Vertices) EXPECT_EQ(v.y, 0);
    // The stripe runs along +x, so its width lies along z.
    EXPECT_NEAR(std::fabs(o.Vertices[2].z - o.Vertices[3].z), 2 * stripe.MaxWidth(), 1e-6);
    EXPECT_NEAR(std::fabs(o.Vertices[0].z - o.Vertices[1].z), 2 * stripe.MinWidth(), 1e-6);
    EXPECT_EQ(o.TexCoords[3], TVector3f(1, 1, 0));
    // The normal slot carries the running direction. The quad lies flat at y = 0, so a geometric
    // normal would point along y instead.
    EXPECT_EQ(o.Normals[2], TVector3f(1, 0, 0));
    EXPECT_FALSE(stripe.BoundingRect().IsEmpty());

    stripe.SetWideMeshEnabled(true);
    EXPECT_TRUE(stripe.WideMesh().Visible());
    // No Update follows the flag change, so the wide quad must already have its vertices at this
    // point.
    const TMeshObject& wide = stripe.WideMesh().MeshObject();
    EXPECT_NEAR(std::fabs(wide.Vertices[2].z - wide.Vertices[3].z), 2 * stripe.WidthAA(), 1e-6);
}

} // namespace
} // namespace quillora
