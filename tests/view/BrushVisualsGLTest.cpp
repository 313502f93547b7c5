// The brush over the canvas, drawn through the canvas camera into a picture: the tufts' outline
// rim as wide as asked outside the silhouette (none at width 0), the ferrule as wide as the
// fitted profile and hidden with the handle, and the skeleton views with their three axes told
// apart by colour; the sprayer's aim mark following the brush axis, its drops in flight and on
// the paper in their own colours, its ring and its red and dark aim rings.
#include "GLTargetSuite.h"

#include "brush/Footprint.h"
#include "brush/TuftSkeleton.h"
#include "gl/CanvasCamera.h"
#include "gl/GLName.h"
#include "gl/GLTexture.h"
#include "view/BrushVisuals.h"
#include "brush/Particles.h"

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <cmath>
#include <vector>

namespace quillora {
namespace {

constexpr int W = 200, H = 200;

using TRGB = std::array<int, 3>;

class BrushVisualsGL : public test::TGLTargetSuite {
protected:
    BrushVisualsGL() : TGLTargetSuite(W, H) {}
    void SetUp() override
    {
        TGLTargetSuite::SetUp();
        if (!TargetReady()) return;
        // 10 scene units over 200 pixels: 20 pixels per unit.
        Camera.SetPaper({10.0f, 10.0f}, {W, H});
        Camera.SetViewport({W, H});
    }
    void Clear()
    {
        glBindFramebuffer(GL_FRAMEBUFFER, Fbo.Id());
        glViewport(0, 0, W, H);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    void Read() { ReadTarget(); }
    bool Background(int x, int y) const { return At(x, y) == TRGB{0, 0, 0}; }
    // The window composes the canvas by its alpha: see-through drawing must leave it opaque.
    bool StaysOpaque() const
    {
        for (std::size_t i = 3; i < Pixels.size(); i += 4)
            if (Pixels[i] != 255) return false;
        return true;
    }
    static TRGB Rgb(const glm::vec4& c)
    {
        return {int(std::lround(c.r * 255)), int(std::lround(c.g * 255)), int(std::lround(c.b * 255))};
    }
    static bool Near(TRGB a, TRGB b, int tol = 2)
    {
        for (int k = 0; k < 3; ++k)
            if (std::abs(a[std::size_t(k)] - b[std::size_t(k)]) > tol) return false;
        return true;
    }

    TCanvasCamera Camera;
};

// A tuft lying on the paper along x: a tube of radius r from x = -1 to 1, as the brush builds its
// tubes (one strip alternating between the two ends, normals pointing out).
TBrushMesh LyingTube(float r)
{
    TBrushMesh mesh;
    mesh.AddObject("CurrentMesh");
    TMeshObject& o = mesh.Object(0);
    constexpr int Around = 32;
    for (int j = 0; j <= Around; ++j) {
        const float a = 2.0f * 3.14159265f * float(j) / Around;
        const TVector3f n(0.0f, std::cos(a), std::sin(a));
        for (const float x : {-1.0f, 1.0f}) {
            o.Vertices.emplace_back(x, r * n.y + r, r * n.z);
            o.Normals.push_back(n);
            o.TexCoords.emplace_back((x + 1) / 2, float(j) / Around, 0.0f);
        }
    }
    // A hidden tube of the other buffer and a link mesh are not drawn.
    mesh.AddObject("LastMesh");
    mesh.Object(1).Visible = false;
    mesh.Object(1).Vertices = {TVector3f(3, 0, 3), TVector3f(4, 0, 3), TVector3f(3, 0, 4)};
    mesh.AddObject("LinkMeshFront");
    mesh.Object(2).Vertices = mesh.Object(1).Vertices;
    return mesh;
}

// Rows covered beyond the silhouette's edge, counted outwards from each side of the tube in the
// middle column.
struct TRim {
    int Above = 0, Below = 0;
};

class TuftOutline : public BrushVisualsGL, public ::testing::WithParamInterface<int> {};

TEST_P(TuftOutline, RimAsWideAsTheWidthOutsideTheSilhouette)
{
    const int width = GetParam();
    TTuftView view;
    view.Update(LyingTube(0.5f));
    ASSERT_EQ(view.TriangleCount(), 64) << "only the shown tube";
    bool outlinePass = false;
    auto draw = [&](int w) {
        Clear();
        view.Render(Camera.ViewProjection(), {W, H}, Camera.PixelsPerUnit(), w, {}, outlinePass);
        Read();
        EXPECT_FALSE(outlinePass) << "reset after the passes";
    };
    draw(0);
    std::vector<bool> silhouette(std::size_t(W * H));
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) silhouette[std::size_t(y * W + x)] = !Background(x, y);
    // The tube is 1 unit = 20 px wide and 2 units = 40 px long.
    int top = H, bottom = -1;
    for (int y = 0; y < H; ++y)
        if (silhouette[std::size_t(y * W + W / 2)]) top = std::min(top, y), bottom = std::max(bottom, y);
    ASSERT_NEAR(bottom - top + 1, 20, 1);
    draw(width);
    const TRGB rim = Rgb(view.OutlineColor), fill = Rgb(view.FillColor);
    for (int x = W / 2 - 10; x <= W / 2 + 10; ++x) {
        TRim r;
        for (int y = top - 1; y >= 0 && !Background(x, y); --y, ++r.Above) EXPECT_TRUE(Near(At(x, y), rim)) << x << "," << y;
        for (int y = bottom + 1; y < H && !Background(x, y); ++y, ++r.Below) EXPECT_TRUE(Near(At(x, y), rim)) << x << "," << y;
        EXPECT_NEAR(r.Above, width, width == 0 ? 0 : 1) << "column " << x;
        EXPECT_NEAR(r.Below, width, width == 0 ? 0 : 1) << "column " << x;
        // Inside, the front faces cover the silhouette pass.
        EXPECT_TRUE(Near(At(x, (top + bottom) / 2), fill)) << x;
    }
    // Nowhere else does anything appear: the hidden tube and the link mesh stay undrawn.
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            if (!Background(x, y)) {
                ASSERT_LT(std::abs(x - W / 2), 20 + width + 2) << x << "," << y;
            }
}
INSTANTIATE_TEST_SUITE_P(Widths, TuftOutline, ::testing::Values(0, 1, 4, 7),
                         [](const auto& info) { return "Width" + std::to_string(info.param); });

TEST_F(BrushVisualsGL, GivenProgramsDrawTheFillAndTheSurface)
{
    const char* vs = R"(#version 330 core
layout(location = 0) in vec3 aPos;
uniform mat4 uViewProjection;
void main() { gl_Position = uViewProjection * vec4(aPos, 1.0); })";
    TGLSLShader fill("Fill"), surface("Surface");
    fill.SetSources(vs, "#version 330 core\nout vec4 c; void main() { c = vec4(1.0, 0.0, 0.0, 1.0); }");
    // A half-faded brush: the surface is see-through.
    surface.SetSources(vs, "#version 330 core\nout vec4 c; void main() { c = vec4(0.0, 0.0, 1.0, 0.5); }");
    TTuftView view;
    view.Update(LyingTube(0.5f));
    bool outlinePass = false;
    Clear();
    view.Render(Camera.ViewProjection(), {W, H}, Camera.PixelsPerUnit(), 3, {&fill, &surface}, outlinePass);
    Read();
    // The surface pass comes last: over the middle of the tube its colour shows over the fill.
    EXPECT_TRUE(Near(At(W / 2, H / 2), {128, 0, 128})) << At(W / 2, H / 2)[0] << " " << At(W / 2, H / 2)[2];
    EXPECT_TRUE(Near(At(W / 2 + 15, H / 2), {128, 0, 128}));
    EXPECT_TRUE(StaysOpaque());
}

// ---- ferrule

struct TFerruleRow {
    const char* Name;
    float BrushRadius;
    bool Keep;
};
std::ostream& operator<<(std::ostream& os, const TFerruleRow& r) { return os << r.Name; }

class FerruleView : public BrushVisualsGL, public ::testing::WithParamInterface<TFerruleRow> {};

TEST_P(FerruleView, DrawnAsWideAsTheFittedProfile)
{
    TFerruleView view;
    view.Fit(GetParam().BrushRadius, GetParam().Keep);
    float widest = 0;
    for (const TProfileNode& n : view.Profile()) widest = std::max(widest, n.Radius);
    // The brush upright over the paper's centre: e1 points down to the tip.
    T3DFrame frame;
    frame.e1 = {0, -1, 0};
    frame.e2 = {0, 0, -1};
    view.Update(frame, {0, 1, 0});
    Camera.SetSceneScale(8.0f);  // 160 px per unit
    Clear();
    view.Render(Camera.ViewProjection());
    Read();
    int left = W, right = -1;
    for (int x = 0; x < W; ++x)
        if (!Background(x, H / 2)) left = std::min(left, x), right = std::max(right, x);
    EXPECT_NEAR((right - left + 1) / 2.0, widest * Camera.PixelsPerUnit(), 1.0);

    view.Scaler.SetHandleVisible(false);
    Clear();
    view.Render(Camera.ViewProjection());
    Read();
    EXPECT_TRUE(Background(W / 2, H / 2)) << "no handle, no ferrule";
}
const TFerruleRow FerruleRows[] = {
    {"Thin", 0.05f, false}, {"Reference", 0.1f, false}, {"WideningCapped", 0.6f, false}, {"Kept", 0.6f, true},
};
INSTANTIATE_TEST_SUITE_P(Rows, FerruleView, ::testing::ValuesIn(FerruleRows),
                         [](const auto& info) { return std::string(info.param.Name); });

// ---- skeleton

TSpine BentSpine()
{
    TSpine spine;
    spine.SetNodeCount(5, 0.1f);
    for (int i = 0; i < spine.NodeCount(); ++i) {
        TSpineNode& n = spine.Nodes[std::size_t(i)];
        n.Pos = {-1.0f + 0.5f * float(i), 0.2f, 0.3f * float(i % 2)};
        n.Frame = T3DFrame{};
        n.TouchProps[TTouchNode::tnAny] = i >= 3 ? 1.0f : 0.0f;
        n.LateralNodes.Left.LatPos = n.Pos + TVector3f(0, 0, 0.4f);
        n.LateralNodes.Right.LatPos = n.Pos - TVector3f(0, 0, 0.4f);
    }
    return spine;
}

TEST(SkeletonLines, OneStripPerTuftAxesOfTheirLengthAndContactSplit)
{
    const TSpine spine = BentSpine();
    TSkeletonLines lines;
    TSkeletonView::AddSpine(spine, lines);
    TSkeletonView::AddSpine(spine, lines);
    ASSERT_EQ(lines.StripStarts, (std::vector<int>{0, 5}));
    ASSERT_EQ(lines.Strip.size(), 10u);
    EXPECT_EQ(lines.Strip[2], spine.Nodes[2].Pos);
    EXPECT_EQ(lines.Touching.size(), 4u) << "nodes 3 and 4 of both tufts";
    EXPECT_EQ(lines.Free.size(), 6u);
    const TVector3f axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int k = 0; k < 3; ++k) {
        ASSERT_EQ(lines.Axes[k].size(), 20u);
        const TVector3f d = lines.Axes[k][7] - lines.Axes[k][6] - axes[k] * TSkeletonView::AxisLength;
        EXPECT_LT(glm::length(d), 1e-6f) << k;
    }
    EXPECT_EQ(lines.Lateral.size(), 40u);
    EXPECT_EQ(lines.Lateral[1], spine.Nodes[0].LateralNodes.Left.LatPos);
}

TEST_F(BrushVisualsGL, SkeletonShowsItsThreeAxesInTheirColours)
{
    // Axes drawn from the top: e1 points up at the viewer, so lay the frames' axes in the paper.
    TSpine spine = BentSpine();
    for (TSpineNode& n : spine.Nodes) {
        n.Frame.e0 = {1, 0, 0};
        n.Frame.e1 = {0, 0, 1};
        n.Frame.e2 = {0.7071f, 0, -0.7071f};
    }
    TSkeletonLines lines;
    TSkeletonView::AddSpine(spine, lines);
    TSkeletonView view;
    // 80 px per unit: the axes are 4 px long, longer than half a 3 px point.
    Camera.SetSceneScale(4.0f);
    Clear();
    view.Render(lines, Camera.ViewProjection(), {W, H}, Camera.PixelsPerUnit(), 3.0f);
    Read();
    auto count = [&](TRGB c) {
        int n = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) n += Near(At(x, y), c) ? 1 : 0;
        return n;
    };
    for (int k = 0; k < 3; ++k) EXPECT_GT(count(Rgb(TSkeletonView::AxisColors[k])), 0) << "axis " << k;
    EXPECT_GT(count(Rgb(TSkeletonView::SpineColor)), 0);
    EXPECT_GT(count(Rgb(TSkeletonView::TouchingColor)), 0);
    EXPECT_GT(count(Rgb(TSkeletonView::FreeColor)), 0);
    EXPECT_GT(count(Rgb(TSkeletonView::LateralColor)), 0);
}

// ---- sprayer

struct TAimRow {
    const char* Name;
    TVector3f Origin, Axis;
    std::optional<glm::vec2> Hit;
};
std::ostream& operator<<(std::ostream& os, const TAimRow& r) { return os << r.Name; }
class SprayerAimPoint : public ::testing::TestWithParam<TAimRow> {};

TEST_P(SprayerAimPoint, WhereTheAxisMeetsThePaper)
{
    const TAimRow& r = GetParam();
    const std::optional<glm::vec2> hit = TSprayerAim::AimPoint(r.Origin, r.Axis);
    ASSERT_EQ(hit.has_value(), r.Hit.has_value());
    if (hit) {
        EXPECT_NEAR(hit->x, r.Hit->x, 1e-5f);
        EXPECT_NEAR(hit->y, r.Hit->y, 1e-5f);
    }
}
const TAimRow AimRows[] = {
    {"Upright", {2, 5, 1}, {0, -1, 0}, glm::vec2(2, 1)},
    {"LeaningToPlusX", {0, 4, 0}, {1, -1, 0}, glm::vec2(4, 0)},
    {"UnnormalisedAxis", {1, 2, -1}, {0, -4, 2}, glm::vec2(1, 0)},
    {"AlongThePaper", {0, 4, 0}, {1, 0, 0}, std::nullopt},
    {"PointingUp", {0, 4, 0}, {0, 1, 0}, std::nullopt},
};
INSTANTIATE_TEST_SUITE_P(Rows, SprayerAimPoint, ::testing::ValuesIn(AimRows),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(SprayerAim, EasesToTheAimGrowsWithDistanceAndStretchesAlongTheLean)
{
    TSprayerAim aim;
    const TVector3f upright(0, -1, 0);
    aim.Progress(0.1, {2, 5, 1}, upright, 2.0f, 1.0f, true);
    EXPECT_NEAR(aim.Pos.x, 1.0f, 1e-5f) << "half way at 5 x dt";
    EXPECT_NEAR(aim.Pos.y, 0.5f, 1e-5f);
    aim.Progress(1.0, {2, 5, 1}, upright, 2.0f, 1.0f, true);
    EXPECT_NEAR(aim.Pos.x, 2.0f, 1e-5f) << "a long frame lands on the aim, not past it";
    EXPECT_NEAR(aim.Pos.y, 1.0f, 1e-5f);
    // Spread 2 and scale 1 at a height of 5: (2 x 2 + 0.2) x 5 / 4.
    EXPECT_NEAR(aim.Scale.x, 5.25f, 1e-4f);
    EXPECT_NEAR(aim.Scale.z, 5.25f, 1e-4f) << "an upright brush sprays a circle";
    EXPECT_EQ(aim.Scale.y, 1.0f);

    // Leaning 45 degrees toward +x from 4 above the paper: the mark's long side follows the lean.
    TSprayerAim lean;
    const TVector3f axis = glm::normalize(TVector3f(1, -1, 0));
    lean.Progress(1.0, {0, 4, 0}, axis, 2.0f, 1.0f, true);
    const float s = (2 * 2 + 0.2f) * std::sqrt(32.0f) / 4;
    EXPECT_NEAR(lean.Scale.x, s, 1e-3f);
    EXPECT_NEAR(lean.Scale.z, s * std::sqrt(2.0f), 1e-3f);
    const glm::vec4 longSide = lean.Matrix() * glm::vec4(0, 0, 1, 0);
    EXPECT_NEAR(longSide.x, s * std::sqrt(2.0f), 1e-3f) << "stretched along +x";
    EXPECT_NEAR(longSide.z, 0.0f, 1e-3f);

    // A recording driving the brush moves the mark but keeps its shape; near the paper the mark
    // never shrinks below its own size.
    const glm::vec3 kept = lean.Scale;
    const float turn = lean.TurnDeg;
    lean.Progress(1.0, {3, 0.5f, 0}, upright, 0.0f, 0.0f, false);
    EXPECT_NEAR(lean.Pos.x, 3.0f, 1e-5f);
    EXPECT_EQ(lean.Scale, kept);
    EXPECT_EQ(lean.TurnDeg, turn);
    lean.Progress(1.0, {3, 0.5f, 0}, upright, 0.0f, 0.0f, true);
    EXPECT_EQ(lean.Scale, glm::vec3(1.0f));

    // No hit: the mark stays where it was.
    lean.Progress(1.0, {9, 4, 9}, {1, 0, 0}, 2.0f, 1.0f, true);
    EXPECT_NEAR(lean.Pos.x, 3.0f, 1e-5f);
}

class SprayerViewGL : public BrushVisualsGL {
protected:
    // The pixel (from the top left) a scene point projects to.
    glm::ivec2 Px(const glm::vec3& p) const
    {
        const glm::vec4 c = Camera.ViewProjection() * glm::vec4(p, 1.0f);
        const glm::vec2 ndc = glm::vec2(c) / c.w;
        return {int(std::floor((ndc.x * 0.5f + 0.5f) * W)), int(std::floor((0.5f - ndc.y * 0.5f) * H))};
    }
    void ClearGrey()
    {
        Clear();
        glClearColor(0.5f, 0.5f, 0.5f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    TSprayerView View;
};

TEST_F(SprayerViewGL, DropsInFlightAndOnThePaperShowInTheirColours)
{
    TParticleManager drops;
    TParticle flying, landed;
    flying.Position = {-2, 3, 0};
    flying.Velocity = {0, -15, 0};
    flying.Tag = 510;   // size 0.8: a disc of 0.64 units seen from above
    flying.CreationTime = 1;
    landed.Position = {2, -0.05f, 2};
    landed.Velocity = {0, -1e-5f, 0};
    landed.Tag = 511;
    landed.CreationTime = -1;
    drops.Particles() = {flying, landed};
    Clear();
    View.RenderDrops(Camera.ViewProjection(), drops, [](int tag) {
        return tag == 510 ? glm::vec4(1, 0, 0, 1) : glm::vec4(0, 0, 1, 1);
    });
    Read();
    for (const auto& [p, channel] : {std::pair{flying.Position, 0}, {landed.Position, 2}}) {
        const glm::ivec2 at = Px(p);
        const TRGB c = At(at.x, at.y);
        EXPECT_GE(c[std::size_t(channel)], 120) << "drop at " << at.x << "," << at.y;
        EXPECT_EQ(c[1], 0);
        // 0.64 units across is 12.8 pixels: 20 pixels away is paper again.
        EXPECT_TRUE(Background(at.x + 20, at.y));
    }
    EXPECT_TRUE(Background(W / 2, H / 2));
}

TEST_F(SprayerViewGL, RingGlowsRedAndTheAimShowsARedRingAroundADarkOne)
{
    TSprayerAim aim;
    aim.Pos = {-2, -2};
    aim.Scale = glm::vec3(5.0f);  // red ring 0.8 to 1.0 units, the dark one 0.64 to 0.8
    View.AimAlpha = 0.6f;
    ClearGrey();
    View.RenderAim(Camera.ViewProjection(), aim);
    Read();
    const glm::ivec2 c = Px({-2, 0, -2});
    const TRGB red = At(c.x + 18, c.y), dark = At(c.x, c.y + 14), inside = At(c.x + 5, c.y), outside = At(c.x + 24, c.y);
    EXPECT_GT(red[0], red[1] + 30) << "red ring";
    EXPECT_LT(dark[0], 100) << "dark ring";
    EXPECT_LT(dark[1], 100);
    EXPECT_TRUE(Near(inside, {128, 128, 128})) << "the mark is a ring";
    EXPECT_TRUE(Near(outside, {128, 128, 128}));
    const std::size_t redAt = std::size_t(((H - 1 - c.y) * W + c.x + 18) * 4);
    EXPECT_EQ(Pixels[redAt + 3], 255) << "the canvas stays opaque under the see-through mark";

    // The ring at the brush's base: 1.5 to 1.9 brush radii across the axis.
    T3DFrame frame;
    frame.e1 = {0, -1, 0};
    frame.e2 = {0, 0, -1};
    const glm::ivec2 b = Px({2, 0, 2});
    for (const auto& [emission, glowing] : {std::pair{TVector4f(1, 0, 0, 1), true}, {TVector4f(0, 0, 0, 1), false}}) {
        ClearGrey();
        View.RenderRing(Camera.ViewProjection(), frame, {2, 3, 2}, 1.0f, emission);
        Read();
        const TRGB ring = At(b.x + 34, b.y);
        EXPECT_EQ(ring[0] > ring[1] + 30, glowing) << ring[0] << " " << ring[1];
        EXPECT_TRUE(Near(At(b.x + 20, b.y), {128, 128, 128})) << "inside the ring";
    }
}

// ---- shadow

// Every point slides along the light onto the plane: points on one light ray share a shadow
// point, points on the plane keep their place.
TEST(TuftShadow, PointsOnOneLightRayShareTheirShadowOnThePlane)
{
    const glm::vec3 light = TTuftView::ShadowLightDirection;
    ASSERT_LT(light.y, 0.0f) << "the light points down";
    for (const float planeY : {0.0f, 0.25f, -0.5f}) {
        const glm::mat4 m = TTuftView::ShadowMatrix(light, planeY);
        for (const glm::vec3 p : {glm::vec3(0, planeY, 0), glm::vec3(1.5f, planeY, -2.0f)}) {
            const glm::vec4 onPlane = m * glm::vec4(p, 1.0f);
            EXPECT_LT(glm::length(glm::vec3(onPlane) - p), 1e-5f) << planeY;
            for (const float t : {0.5f, 3.0f}) {
                const glm::vec4 q = m * glm::vec4(p - light * t, 1.0f);
                EXPECT_LT(glm::length(glm::vec3(q) - p), 1e-5f) << planeY << " " << t;
                EXPECT_FLOAT_EQ(q.w, 1.0f);
            }
        }
    }
}

// The shadow of a tube lifted over the paper: each covered pixel darkened once although the
// flattened front and back faces overlap, reaching beyond the tube along the light.
TEST_F(BrushVisualsGL, ShadowDarkensEachPixelOnceAlongTheLight)
{
    TGLRenderbufferName stencil;
    GLuint id = 0;
    glGenRenderbuffers(1, &id);
    stencil.Reset(id);
    glBindRenderbuffer(GL_RENDERBUFFER, id);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, W, H);
    glBindFramebuffer(GL_FRAMEBUFFER, Fbo.Id());
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, id);
    ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
    TTuftView view;
    view.Update(LyingTube(0.5f));  // 1 unit high: its shadow reaches 1 unit along the light
    glViewport(0, 0, W, H);
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    const glm::mat4 vp = Camera.ViewProjection();
    view.RenderShadow(vp, 0.0f, nullptr, {0.0f, 0.0f, 0.0f, 0.5f});
    EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST)) << "the stencil test is put back";
    Read();
    EXPECT_TRUE(StaysOpaque());
    auto pixel = [&](glm::vec3 p) {
        const glm::vec4 c = vp * glm::vec4(p, 1.0f);
        const glm::vec2 ndc = glm::vec2(c) / c.w;
        return At(int((ndc.x + 1) / 2 * W), H - 1 - int((ndc.y + 1) / 2 * H));
    };
    int shadowed = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            if (At(x, y) == TRGB{255, 255, 255}) continue;
            ++shadowed;
            ASSERT_TRUE(Near(At(x, y), {128, 128, 128})) << x << "," << y << " darkened more than once";
        }
    EXPECT_GT(shadowed, 800);
    // How far the shadow moves over the paper per unit of height.
    glm::vec3 reach = TTuftView::ShadowLightDirection / -TTuftView::ShadowLightDirection.y;
    reach.y = 0;
    EXPECT_TRUE(Near(pixel({0, 0, 0}), {128, 128, 128})) << "under the tube";
    EXPECT_TRUE(Near(pixel(glm::vec3(1, 0, 0) + reach * 0.7f), {128, 128, 128})) << "beyond its end along the light";
    EXPECT_EQ(pixel(glm::vec3(-1, 0, 0) - reach * 0.5f), (TRGB{255, 255, 255})) << "nothing against the light";
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
}

// The link mesh's rims: each footprint's hull closed into a loop; the brush's rectangle too.
TEST(SkeletonLines, FootprintRimsAndTheBoundsAreClosedLoops)
{
    TEllipseNodes nodes;
    for (const TVector3f p : {TVector3f(0, 0, 0), TVector3f(1, 0, 0), TVector3f(1, 0, 1), TVector3f(0, 0, 1), TVector3f(0.5f, 0, 0.5f)}) {
        nodes.Positions.push_back(p);
        nodes.Colors.emplace_back(0);
        nodes.Normals.emplace_back(0, 1, 0);
        nodes.TexCoords.emplace_back(0);
    }
    TMotionVector3f motion;
    motion.Update({1, 0, 0});
    TFootprint f;
    f.Update(nodes, motion, 0.0f, TFootprintSettings{});
    TSkeletonLines lines;
    TSkeletonView::AddFootprintRim(f, lines);
    ASSERT_EQ(lines.Rims.size(), 8u) << "the four hull corners, the inner point dropped";
    for (std::size_t i = 0; i < lines.Rims.size(); i += 2) EXPECT_EQ(lines.Rims[i + 1], lines.Rims[(i + 2) % lines.Rims.size()]);
    TSceneSpaceRect r;
    r.Left = -1, r.Right = 2, r.Bottom = -0.5f, r.Top = 0.5f;
    TSkeletonView::AddBounds(r, 0.1f, lines);
    ASSERT_EQ(lines.Bounds.size(), 8u);
    for (std::size_t i = 0; i < 8; i += 2) EXPECT_EQ(lines.Bounds[i + 1], lines.Bounds[(i + 2) % 8]);
    EXPECT_EQ(lines.Bounds[0], glm::vec3(-1, 0.1f, -0.5f));
    TSkeletonView::AddBounds(TSceneSpaceRect{}, 0.0f, lines);
    EXPECT_EQ(lines.Bounds.size(), 8u) << "an empty rectangle draws nothing";
}

TEST_F(BrushVisualsGL, SkeletonShowsTheRimsAndTheBounds)
{
    TSkeletonLines lines;
    TSkeletonView::AddSpine(BentSpine(), lines);
    lines.Rims = {{-2, 0, -2}, {2, 0, -2}};
    TSceneSpaceRect r;
    r.Left = -3, r.Right = 3, r.Bottom = -3, r.Top = 3;
    TSkeletonView::AddBounds(r, 0.0f, lines);
    TSkeletonView view;
    Clear();
    view.Render(lines, Camera.ViewProjection(), {W, H}, Camera.PixelsPerUnit(), 3.0f);
    Read();
    int rim = 0, bounds = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            rim += Near(At(x, y), Rgb(TSkeletonView::RimColor)) ? 1 : 0;
            bounds += Near(At(x, y), Rgb(TSkeletonView::BoundsColor)) ? 1 : 0;
        }
    // A 4-unit rim line and a 6-unit square at 20 px per unit, 4 px wide.
    EXPECT_NEAR(rim, 80 * 4, 40);
    EXPECT_NEAR(bounds, 4 * 120 * 4, 200);
}

} // namespace
} // namespace quillora
