// The shape meshes: each lies where its parameters put it, is whole triangles with unit normals
// facing out of the shape.
#include "gl/SceneShapes.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include <algorithm>
#include <functional>
#include <limits>

namespace quillora {
namespace {

// Builds each shape of a table and checks its triangle count, its bounds and the normal of each
// vertex, then checks separately that a copied plane node keeps its properties. A row holds a
// function that makes the mesh, so the mesh is built when its test runs, and another that gives
// the outward direction at a point.
struct TShapeRow {
    const char* Name;
    std::function<TShapeVertices()> Make;
    glm::vec3 Min, Max;
    int Triangles;
    // A point from which every vertex's normal points away (or along, for flat shapes: the normal).
    std::function<glm::vec3(glm::vec3 p)> Outward;
};
std::ostream& operator<<(std::ostream& os, const TShapeRow& r) { return os << r.Name; }

// A cylinder segment gives two triangles and there are no caps: 12 * 2 = 24. A disk without a hole
// needs one a segment, a ring two. The sphere loses one a segment in both pole rows: 144 - 24 =
// 120. The cone's small upward part matters at the apex, where the radial direction is zero and
// the dot product could not be positive.
const TShapeRow ShapeRows[] = {
    {"Cylinder", [] { return CylinderVertices(0.5f, 0.5f, 2.0f, 12); }, {-0.5f, 0, -0.5f}, {0.5f, 2, 0.5f}, 24,
     [](glm::vec3 p) { return glm::vec3(p.x, 0, p.z); }},
    {"Cone", [] { return CylinderVertices(1.0f, 0.0f, 1.0f, 8); }, {-1, 0, -1}, {1, 1, 1}, 16,
     [](glm::vec3 p) { return glm::vec3(p.x, 0, p.z) + glm::vec3(0, 0.01f, 0); }},
    {"Disk", [] { return DiskVertices(0.0f, 1.5f, 16); }, {-1.5f, 0, -1.5f}, {1.5f, 0, 1.5f}, 16,
     [](glm::vec3) { return glm::vec3(0, 1, 0); }},
    {"Ring", [] { return DiskVertices(0.5f, 1.0f, 16); }, {-1, 0, -1}, {1, 0, 1}, 32, [](glm::vec3) { return glm::vec3(0, 1, 0); }},
    {"Sphere", [] { return SphereVertices(0.75f, 12, 6); }, {-0.75f, -0.75f, -0.75f}, {0.75f, 0.75f, 0.75f}, 2 * 12 * 6 - 2 * 12,
     [](glm::vec3 p) { return p; }},
    {"Plane", [] { return PlaneVertices(4.0f, 3.0f); }, {-2, 0, -1.5f}, {2, 0, 1.5f}, 2, [](glm::vec3) { return glm::vec3(0, 1, 0); }},
};

class ShapeMeshes : public ::testing::TestWithParam<TShapeRow> {};

TEST_P(ShapeMeshes, LieWithinTheirSizeWithOutwardUnitNormals)
{
    const TShapeRow& r = GetParam();
    const TShapeVertices v = r.Make();
    // Three vertices of position and normal make 18 floats. This must stop the test on failure, as
    // the loop below reads six at a time and could run past the end.
    ASSERT_EQ(v.size() % 18, 0u) << "whole triangles of six floats a vertex";
    EXPECT_EQ(int(v.size() / 18), r.Triangles);
    // The lower start is the negated maximum because min() of a float type is its smallest
    // positive normal value, not its most negative one.
    glm::vec3 lo(std::numeric_limits<float>::max()), hi(-std::numeric_limits<float>::max());
    for (std::size_t i = 0; i < v.size(); i += 6) {
        const glm::vec3 p(v[i], v[i + 1], v[i + 2]), n(v[i + 3], v[i + 4], v[i + 5]);
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
        EXPECT_NEAR(glm::length(n), 1.0f, 1e-5f) << "vertex " << i / 6;
        EXPECT_GT(glm::dot(n, r.Outward(p)), 0.0f) << "vertex " << i / 6 << " faces in";
    }
    for (int a = 0; a < 3; ++a) {
        EXPECT_NEAR(lo[a], r.Min[a], 1e-5f) << "axis " << a;
        EXPECT_NEAR(hi[a], r.Max[a], 1e-5f) << "axis " << a;
    }
}
INSTANTIATE_TEST_SUITE_P(Rows, ShapeMeshes, ::testing::ValuesIn(ShapeRows), [](const auto& info) { return std::string(info.param.Name); });

TEST(ShapeNodes, CopyKeepsShapeColourAndVisibility)
{
    TGLPlaneNode plane("Template", nullptr);
    plane.Color = {0.1f, 0.2f, 0.3f, 1.0f};
    plane.SetSize({3, 4});
    plane.SetVisible(false);
    const auto copy = plane.Copy("Copy");
    EXPECT_EQ(copy->Name(), "Copy");
    EXPECT_EQ(copy->Kind(), TShapeKind::skPlane);
    EXPECT_EQ(copy->Color, plane.Color);
    EXPECT_FALSE(copy->Visible());
    // Stops the test if the copy is of another type, so the static_cast below is not reached with
    // a wrong object.
    ASSERT_NE(dynamic_cast<TGLPlaneNode*>(copy.get()), nullptr);
    EXPECT_EQ(static_cast<TGLPlaneNode&>(*copy).Size(), glm::vec2(3, 4));
}

} // namespace
} // namespace quillora
