/*
 * Draws the landed drops of the sprayer and the dripper into the simulation's deposition. One drop
 * mesh, a surface of revolution, is built at construction and redrawn for each landed drop with
 * its own matrix and colour, from a hook the simulation calls with its shader program.
 * UpdateParticleRect reports the paper area those drops cover, using the same drawn size as the
 * rendering so that both agree.
 */
#include "engine/brushlink/InkDrops.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <glm/geometric.hpp>

#include "brush/CubicSpline.h"
#include "engine/sim/LaidPigment.h"
#include "engine/sim/ModPaintSim.h"
#include "gl/GLSLShader.h"

namespace quillora {

namespace {

// A texel's centre lies within this many texel widths of any point: a disc this wide covers one.
constexpr float HalfTexelDiagonal = 0.7072f;
// The drop's largest radius at size 1; MinDropSize divides by it to turn a wanted radius into a
// size.
constexpr float ProfileMaxRadius = 0.8f;

} // namespace

// Runs a spline through the profile's nodes and turns the outline around the y axis. The result is
// a plain triangle list of five floats per vertex: position, then u around the drop and v along
// the outline.
std::vector<float> InkDropVertices()
{
    constexpr int nodes = int(std::size(InkDropProfile));
    TCubicSpline spline(nodes);
    std::array<TVector3f, nodes> values{};
    for (int i = 0; i < nodes; ++i) values[std::size_t(i)] = {InkDropProfile[i].x, InkDropProfile[i].y, 0.0f};
    spline.Build(values);
    constexpr int rows = (nodes - 1) * InkDropSplineDivision + 1;
    std::array<TVector2f, rows> outline{};
    for (int k = 0; k < rows; ++k) {
        const TVector3f v = spline.Evaluate(float(k) / float(InkDropSplineDivision));
        // A spline can overshoot its nodes, and a negative radius would carry the surface through
        // the axis to the other side.
        outline[std::size_t(k)] = {std::max(v.x, 0.0f), v.y};
    }
    std::vector<float> out;
    out.reserve(std::size_t(rows - 1) * InkDropSlices * 6 * 5);
    auto vertex = [&](int row, int slice) {
        const float a = 2.0f * Pi * float(slice) / float(InkDropSlices);
        const TVector2f o = outline[std::size_t(row)];
        out.insert(out.end(), {o.x * std::cos(a), o.y, o.x * std::sin(a), float(slice) / float(InkDropSlices),
                               float(row) / float(rows - 1)});
    };
    for (int r = 0; r + 1 < rows; ++r)
        for (int s = 0; s < InkDropSlices; ++s) {
            // Slice s + 1 may equal InkDropSlices: it closes the ring at the full turn with u = 1,
            // where wrapping to slice 0 would squeeze the whole texture backwards into the last
            // slice.
            vertex(r, s), vertex(r + 1, s), vertex(r + 1, s + 1);
            vertex(r, s), vertex(r + 1, s + 1), vertex(r, s + 1);
        }
    return out;
}

// Maps the mesh's y axis onto the direction of flight, scaled by size and moved to the drop's
// position. A drop without velocity stands upright, which also avoids dividing by zero.
glm::mat4 InkDropMatrix(const TParticle& p, float size)
{
    const float len = std::sqrt(p.Velocity.x * p.Velocity.x + p.Velocity.y * p.Velocity.y + p.Velocity.z * p.Velocity.z);
    const TVector3f up = len > 0.0f ? p.Velocity / len : TVector3f{0.0f, 1.0f, 0.0f};
    // Any axis across the drop will do: it is round about its own.
    const TVector3f helper = std::abs(up.x) < 0.9f ? TVector3f{1.0f, 0.0f, 0.0f} : TVector3f{0.0f, 0.0f, 1.0f};
    // The helper choice keeps this cross product well away from zero length, so normalizing is
    // sound; front needs none, being the product of two perpendicular unit vectors.
    TVector3f side = glm::normalize(glm::cross(helper, up));
    const TVector3f front = glm::cross(side, up);
    glm::mat4 m(1.0f);
    m[0] = glm::vec4(side * size, 0.0f);
    m[1] = glm::vec4(up * size, 0.0f);
    m[2] = glm::vec4(front * size, 0.0f);
    m[3] = glm::vec4(p.Position, 1.0f);
    return m;
}

// The hook captures this object, so the destructor clears it, and the simulation must outlive the
// drops.
TInkDrops::TInkDrops(TModPaintSim& sim, TSprayer& sprayer, TDripper& dripper) : FSim(sim), FSprayer(sprayer), FDripper(dripper)
{
    FMesh.SetVertices(InkDropVertices());
    FSim.OnRenderParticles = [this](TGLSLShader& program) { Render(program); };
}

TInkDrops::~TInkDrops() { FSim.OnRenderParticles = nullptr; }

// The smallest size whose disc still covers a texel centre of the sgLBM grid. A paper 2 units wide
// over 1000 texels has texels of 0.002, giving 0.7072 * 0.002 / 0.8 = 0.00177. A grid without
// width sets no lower limit.
float TInkDrops::MinDropSize() const
{
    const TDim2D L = FSim.GridDim(TSimGrid::sgLBM);
    if (L.Width <= 0) return 0.0f;
    const float texel = FSim.PaperSize().x / float(L.Width);
    return HalfTexelDiagonal * texel / ProfileMaxRadius;
}

float TInkDrops::DrawnSize(const TParticle& p) const { return std::max(TSprayer::InkDropSize(p), MinDropSize()); }

void TInkDrops::UpdateParticleRect()
{
    bool any = false;
    glm::vec4 r{0.0f};
    for (const TSprayer* owner : {static_cast<const TSprayer*>(&FSprayer), static_cast<const TSprayer*>(&FDripper)})
        for (const TParticle& p : owner->PFXMan().Particles()) {
            if (!TSprayer::IsLanded(p)) continue;
            // A leaning drop reaches its height (0.75) along its axis plus its radius (0.8) across.
            const float reach = 1.6f * DrawnSize(p);
            // The rectangle is (min x, min z, max x, max z). The first box replaces the zero start
            // value, which would otherwise pull the origin in; with no landed drop the rectangle
            // stays zero.
            const glm::vec4 box{p.Position.x - reach, p.Position.z - reach, p.Position.x + reach, p.Position.z + reach};
            r = any ? glm::vec4(std::min(r.x, box.x), std::min(r.y, box.y), std::max(r.z, box.z), std::max(r.w, box.w)) : box;
            any = true;
        }
    FSim.Brush.ParticleRect = r;
}

void TInkDrops::Render(TGLSLShader& program)
{
    RenderDrops(program, FSprayer, FSim.Brush.EraserOn());
    RenderDrops(program, FDripper, false);
    // Each drop overwrote these two uniforms, so the brush's own matrix and the non-particle
    // setting are put back for whatever the program draws next.
    program.SetUniform("uEffector", FSim.Brush.EffectorMatrix);
    program.SetUniform("uParticle", 0.0f);
}

void TInkDrops::RenderDrops(TGLSLShader& program, TSprayer& owner, bool eraserColor)
{
    for (const TParticle& p : owner.PFXMan().Particles()) {
        // Only drops on the paper deposit; one a hair above it is still in the air.
        if (!TSprayer::IsLanded(p)) continue;
        // The tag spreads the drops over 20 positions of the colour ramp, from 0 to 0.76: tag 37
        // reads at 17 / 25 = 0.68. Without a ramp function every drop takes the tip colour.
        const glm::vec4 color = eraserColor ? glm::vec4(0.9f, 0.9f, 0.9f, 0.5f)
                                            : FSim.Brush.ColorAt ? FSim.Brush.ColorAt(float(p.Tag % 20) / 25.0f)
                                                                 : FSim.Brush.TipColor;
        FSim.ParticleColor = color;
        owner.RenderingSprayerParticle = true;
        program.SetUniform("uEffector", InkDropMatrix(p, DrawnSize(p)));
        program.SetUniform("uParticle", 1.0f);
        // ParticleColor keeps the unconverted colour; only the uniform goes through LaidPigment,
        // and the eraser's fixed colour bypasses it.
        program.SetUniform("uDepositColor", eraserColor ? color : LaidPigment(color, FSim.Env.ArtworkAlphaMode));
        FMesh.Render();
        owner.RenderingSprayerParticle = false;
        ++FDrawn;
    }
}

} // namespace quillora
