#pragma once
// The ink drops of the sprayer and the dripper in the simulation: one drop shape, a solid of
// revolution of a five-node profile through a cubic spline, drawn for every landed drop with the
// footprint pass's tuft program, so the drop deposits as the bristles do, in its drop colour.
// Drops still in the air are never drawn there.
//
// Needs the GL context current for drawing; construction fills CPU lists only.

#include <vector>

#include <glm/mat4x4.hpp>

#include "brush/Sprayer.h"
#include "gl/GLScene.h"

namespace quillora {

class TModPaintSim;
class TGLSLShader;

// The drop's outline (radius, height) before the spline: from the point at the bottom through
// the widest part back to the axis at the top.
inline constexpr TVector2f InkDropProfile[] = {{0.0f, 0.0f}, {0.3f, 0.01f}, {0.8f, 0.25f}, {0.35f, 0.5f}, {0.0f, 0.75f}};
inline constexpr int InkDropSplineDivision = 3;
inline constexpr int InkDropSlices = 16;

// Vertices of the drop (x, y, z, u, v per vertex, triangles), around the y axis; u goes around,
// v runs up the profile. Allocates.
std::vector<float> InkDropVertices();
// Model matrix of a drop: at its position, its axis along its velocity, scaled by size.
glm::mat4 InkDropMatrix(const TParticle& p, float size);

class TInkDrops {
public:
    // Draws the landed drops of sprayer and dripper in the passes that deposit them (installs
    // the simulation's particle hook). Both must outlive this object.
    TInkDrops(TModPaintSim& sim, TSprayer& sprayer, TDripper& dripper);
    ~TInkDrops();
    TInkDrops(const TInkDrops&) = delete;
    TInkDrops& operator=(const TInkDrops&) = delete;

    // The smallest drop drawn, scene units: a landed drop always covers at least one texel of
    // the water lattice, the coarser grid its pass writes.
    float MinDropSize() const;
    // Drops drawn since construction (each landed drop counts once a pass).
    long long DrawnCount() const { return FDrawn; }
    // Before a step: the simulation's particle rectangle := the scene rectangle the landed drops
    // cover as drawn (empty when none landed), which the deposit passes scissor to.
    void UpdateParticleRect();

private:
    void Render(TGLSLShader& program);
    float DrawnSize(const TParticle& p) const;
    void RenderDrops(TGLSLShader& program, TSprayer& owner, bool eraserColor);

    TModPaintSim& FSim;
    TSprayer& FSprayer;
    TDripper& FDripper;
    TGLMesh FMesh{std::vector<TGLVertexAttribute>{{0, 3}, {1, 2}}};
    long long FDrawn = 0;
};

} // namespace quillora
