#pragma once
// The brush drawn over the canvas: the tufts with their silhouette outline, the metal collar
// (ferrule) at the tufts' root, the developer views of the bristle skeleton, and the sprayer's
// drops, ring and aim mark. Each draws into the bound framebuffer through the canvas camera's
// view-projection; none changes the painting.

#include "brush/BrushGeometry.h"
#include "brush/BrushMesh.h"
#include "brush/FerruleScaler.h"
#include "brush/Particles.h"
#include "brush/LinkMesh.h"
#include "gl/GLSLShader.h"
#include "gl/GLScene.h"
#include "gl/LineRenderer.h"
#include "gl/SceneShapes.h"
#include "params/BrushDetails.h"

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <functional>
#include <optional>
#include <vector>

namespace quillora {

class TSpine;

// The tufts in three passes: the back faces pushed out along their normals by the outline width
// in pixels (the silhouette), the back faces filled, then the front faces with the surface
// program. The core profile has no wide lines, so the push replaces them; width 0 draws no rim.
class TTuftView {
public:
    TTuftView();

    // The programs of passes 2 and 3; unset, a flat fill of FillColor is used. Their vertex input
    // is position (location 0) and surface coordinate (1); "uViewProjection" is set when present.
    struct TPrograms {
        TGLSLShader* Fill = nullptr;
        TGLSLShader* Surface = nullptr;
    };
    glm::vec4 OutlineColor{0.1f, 0.1f, 0.1f, 1.0f};
    glm::vec4 FillColor{0.55f, 0.55f, 0.55f, 1.0f};
    // The wireframe's lines, and the faint fill behind them.
    glm::vec4 WireColor{0.12f, 0.12f, 0.12f, 1.0f};
    glm::vec4 WireFillColor{0.85f, 0.85f, 0.85f, 0.35f};
    // How Render draws: outlined (the outline rim, the back faces with the fill program, the
    // front faces with the surface program), simple (both faces with the fill program, no
    // outline), or mesh (the triangles' edges, those behind the tufts' own faces left out).
    TBrushShader Shader = TBrushShader::bsOutlined;

    // Takes the shown tube objects of the brush's main mesh (triangle strips become triangles).
    void Update(const TBrushMesh& mesh);
    int TriangleCount() const { return FMesh.VertexCount() / 3; }

    // Draws the passes of Shader; outlinePass is true while they run (the tuft programs read
    // it). pixelsPerUnit converts the normals' screen length to pixels. The outlined and simple
    // ways draw without depth test; the mesh takes the target's depth buffer (it is left
    // cleared) to leave out the hidden lines.
    void Render(const glm::mat4& viewProjection, glm::ivec2 viewportPx, float pixelsPerUnit, int outlineWidth,
                const TPrograms& programs, bool& outlinePass);

    // The light the shadow falls by: from above, a little from the upper left of the paper.
    static const glm::vec3 ShadowLightDirection;
    // Flattens the scene onto the plane y = planeY along lightDirection (which must point down).
    static glm::mat4 ShadowMatrix(const glm::vec3& lightDirection, float planeY);
    // The tufts' shadow on the paper (y = planeY): the tufts flattened along the light and drawn
    // with program (its vertex input as the surface program's; unset, a flat fill of color).
    // The stencil, when the framebuffer has one, darkens each pixel once though the flattened
    // front and back faces overlap; it is left cleared.
    void RenderShadow(const glm::mat4& viewProjection, float planeY, TGLSLShader* program, const glm::vec4& color);

private:
    void DrawWith(TGLSLShader& program, const glm::mat4& viewProjection, const glm::vec4& color);
    void RenderMesh(const glm::mat4& viewProjection);

    TGLSLShader FOutline{"TuftOutline"};
    TGLSLShader FFlat{"TuftFlat"};
    TGLMesh FMesh{{{0, 3}, {1, 2}, {2, 3}}};
};

// The collar at the root of the brush: a solid of revolution of the profile (radius, height up
// the handle), fitted to the brush radius by TFerruleScaler and drawn only while the handle is.
class TFerruleView {
public:
    TFerruleView();

    // The ferrule at the reference radius (TFerruleScaler::TemplateRadius).
    static const TRevolutionProfile& Template();
    static constexpr int Segments = 24;

    TFerruleScaler Scaler;
    glm::vec4 Color{0.72f, 0.66f, 0.5f, 1.0f};
    // Drawn against the depth already in the target (the handle model's), writing its own: the
    // collar then hides and is hidden by the handle's parts where they lie.
    bool DepthTested = false;

    // Refits the profile to the brush radius (keep: the template's shape).
    void Fit(float brushRadius, bool keep);
    const TRevolutionProfile& Profile() const { return FProfile; }
    // Rebuilds the solid; the profile's axis is frame.e1 reversed (away from the tip), from root.
    void Update(const T3DFrame& frame, const TVector3f& root);
    void Render(const glm::mat4& viewProjection);

private:
    TRevolutionProfile FProfile;
    TGLShapeProgram FProgram;
    TGLMesh FMesh{{{0, 3}, {1, 3}}};
};

// The developer views of the skeleton: spine nodes as points and a line strip, each node's local
// axes, and the lateral lines to the side points.
struct TSkeletonLines {
    std::vector<glm::vec3> Strip;          // the spine, root to tip, one strip per tuft
    std::vector<int> StripStarts;          // where each tuft's strip starts in Strip
    std::vector<glm::vec3> Touching, Free; // nodes with a positive contact value, the rest
    std::vector<glm::vec3> Axes[3];        // segment pairs along e0, e1 and e2
    std::vector<glm::vec3> Lateral;        // segment pairs from the node to its side points
    std::vector<glm::vec3> Rims;           // segment pairs around the link meshes' two footprints
    std::vector<glm::vec3> Bounds;         // segment pairs around the brush's footprint rectangle
};

class TSkeletonView {
public:
    static constexpr float AxisLength = 0.05f;
    static constexpr float LineWidthPx = 4.0f;
    static constexpr float MaxPointSizePx = 10.0f;
    // Told apart by hue: e0 red, e1 green, e2 blue.
    static const glm::vec4 AxisColors[3];
    static const glm::vec4 SpineColor, TouchingColor, FreeColor, LateralColor, RimColor, BoundsColor;

    // Appends one tuft's spine.
    static void AddSpine(const TSpine& spine, TSkeletonLines& lines);
    // Appends the outlines of a tuft's link mesh: the last and the current footprint it joins.
    static void AddLinkMeshRims(const TLinkMesh& link, TSkeletonLines& lines);
    // Appends one footprint's hull as a closed outline.
    static void AddFootprintRim(const TFootprint& footprint, TSkeletonLines& lines);
    // Appends the rectangle (x and z of the paper plane) at height y.
    static void AddBounds(const TSceneSpaceRect& rect, float y, TSkeletonLines& lines);
    // Points are squares of the scene scale in pixels, at most MaxPointSizePx.
    void Render(const TSkeletonLines& lines, const glm::mat4& viewProjection, glm::ivec2 viewportPx,
                float pixelsPerUnit, float sceneScale);

private:
    TGLLineRenderer FLines;
};

// ---- sprayer

// The sprayer's aim mark on the paper. It eases toward the point where the brush axis meets the
// paper; while the pen or mouse drives the brush it also turns to the brush's lean and grows with
// the brush's distance and the drops' spread, stretched along the lean as the brush tilts, so it
// outlines where the drops will land.
class TSprayerAim {
public:
    // Where a ray from origin along axis meets the paper (y = 0), as (x, z); nothing when the ray
    // runs along the paper or away from it.
    static std::optional<glm::vec2> AimPoint(const TVector3f& origin, const TVector3f& axis);

    // One frame of dt seconds. axis runs from the brush's base toward its tip; spread is the
    // source's velocity dispersion (four times the panel's value). Without a hit the mark stays.
    void Progress(double dt, const TVector3f& baseOrigin, const TVector3f& axis, float spread, float brushScale,
                  bool cursorDrives);
    // The mark's model matrix: at Pos on the paper, turned about the paper's normal, scaled.
    glm::mat4 Matrix() const;

    glm::vec2 Pos{0.0f};     // x, z
    float TurnDeg = 0.0f;    // about +y; local z then runs along the brush's lean
    glm::vec3 Scale{1.0f};
};

// The drops in flight and on the paper, the ring around the brush's base (glowing red while the
// sprayer emits) and the aim mark: a red ring around a near-black one.
class TSprayerView {
public:
    TSprayerView();

    // The ring's and the aim mark's opacity.
    float AimAlpha = 0.2f;
    // Radii of the ring in brush radii: just outside the ferrule's widest part.
    static constexpr float RingInner = 1.5f, RingOuter = 1.9f;
    // The aim disk's ring (radii 0.4 to 0.5 of the unit mark), drawn at these two scales.
    static constexpr float AimInner = 0.4f, AimOuter = 0.5f, AimRedScale = 0.4f, AimDarkScale = 0.32f;
    static const glm::vec3 AimRed, AimDark;

    // Every drop of the manager, each its own size (TSprayer::InkDropSize) in colorOfTag(tag).
    void RenderDrops(const glm::mat4& viewProjection, const TParticleManager& drops,
                     const std::function<glm::vec4(int tag)>& colorOfTag);
    // The ring across the brush axis (frame.e1) at the base, in the ring's eased colour.
    void RenderRing(const glm::mat4& viewProjection, const T3DFrame& frame, const TVector3f& base, float brushRadius,
                    const TVector4f& emission);
    void RenderAim(const glm::mat4& viewProjection, const TSprayerAim& aim);

private:
    // Runs draw with the shape program applied, over the canvas, without depth test or culling.
    void WithShapeProgram(const std::function<void()>& draw);
    // One shape with the program applied.
    void DrawShape(TGLMesh& mesh, const glm::mat4& viewProjection, const glm::mat4& model, const glm::vec4& color);

    TGLShapeProgram FProgram;
    TGLMesh FDrop{{{0, 3}, {1, 3}}};
    TGLMesh FRing{{{0, 3}, {1, 3}}};
    TGLMesh FAimDisk{{{0, 3}, {1, 3}}};
};

} // namespace quillora
