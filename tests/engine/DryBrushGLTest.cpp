// Dry-brush marks: a brush low on water leaves streaks along its path in the dry mask (bristles
// that touch, gaps between them); a wet brush leaves no marks there at all.

#include "SimTestFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace quillora {
namespace {

// A brush footprint as the tuft surface gives it: a band across the stroke (z) of `width` scene
// units and `length` along it (x), whose surface coordinate x runs 0..1 across the bristles.
std::unique_ptr<TGLMesh> MakeBand(float cx, float cz, float width, float length)
{
    auto mesh = std::make_unique<TGLMesh>(std::vector<TGLVertexAttribute>{{0, 3}, {1, 2}});
    const float x0 = cx - length / 2, x1 = cx + length / 2, z0 = cz - width / 2, z1 = cz + width / 2;
    // (x, z, across)
    const float corners[6][3] = {{x0, z0, 0}, {x1, z0, 0}, {x1, z1, 1}, {x0, z0, 0}, {x1, z1, 1}, {x0, z1, 1}};
    std::vector<float> v;
    for (const auto& c : corners) v.insert(v.end(), {c[0], 0.01f, c[1], c[2], 0.5f});
    mesh->SetVertices(std::move(v));
    return mesh;
}

struct TBrushCase {
    const char* Name;
    float Wetness;  // the brush's wetness as simulation input
    bool Streaks;
};
std::ostream& operator<<(std::ostream& os, const TBrushCase& c) { return os << c.Name; }

const TBrushCase BrushCases[] = {
    {"NearlyDry", 0.05f, true},
    {"NoWaterLeft", 0.0f, true},
    {"Wet", 1.0f, false},
};

class DryBrushMarks : public test::TSimSuiteWithParam<TBrushCase> {};

TEST_P(DryBrushMarks, OnlyADryBrushLeavesStreaksAlongItsPath)
{
    const TBrushCase& c = GetParam();
    InitSim(128, 64);  // paper 10 x 5 scene units, 12.8 texels a unit
    TSimBrushInput& b = Sim->Brush;
    b.Stroking = b.TouchesPaper = true;
    b.WetnessOrStrength = c.Wetness;
    b.MasterWetnessOrStrength = std::max(c.Wetness, 0.1f);
    b.Pressure = 1.0f;
    b.MotionAlpha = 1.0f;
    b.Inking = 1.0f;
    // Drag the band from x = -3 to x = 3 along the paper's middle.
    std::unique_ptr<TGLMesh> band;
    for (int step = 0; step <= 24; ++step) {
        const float x = -3.0f + 0.25f * float(step);
        band = MakeBand(x, 0.0f, 3.0f, 0.3f);
        Sim->ClearBrushMeshes();
        Sim->AddBrushMesh(*band);
        b.DepositRect = {x - 0.3f, -1.6f, x + 0.3f, 1.6f};
        b.StrokeRect = {-3.3f, -1.6f, x + 0.3f, 1.6f};
        Sim->Render(Sim->FBODryMaskUpdate);
        b.FirstFrameOfStroke = false;
    }
    TGLTexture& dm = Sim->DryPaintSet().Read("DryMaskMap");
    const auto px = test::ReadFloats(dm);
    const int w = dm.Width();
    auto coverage = [&](int x, int y) { return px[(std::size_t(y) * std::size_t(w) + std::size_t(x)) * 4 + 1]; };
    // Profiles across the stroke (rows inside the band) at two places along it.
    std::vector<float> a, bprof;
    for (int y = 16; y < 48; ++y) {
        a.push_back(coverage(40, y));
        bprof.push_back(coverage(88, y));
    }
    const float lo = *std::min_element(a.begin(), a.end()), hi = *std::max_element(a.begin(), a.end());
    if (!c.Streaks) {
        for (int y = 0; y < dm.Height(); ++y)
            for (int x = 0; x < w; ++x) ASSERT_EQ(coverage(x, y), 0.0f) << "a wet brush marks nothing at " << x << "," << y;
        return;
    }
    EXPECT_GT(lo, 0.0f) << "the gaps still record that a dry brush passed";
    EXPECT_LT(lo, 0.2f) << "some bristles skipped the paper";
    EXPECT_GT(hi, 0.6f) << "other bristles touched it";
    // Streaks run along the stroke: the same bristle marks the same line all the way.
    const float meanA = std::accumulate(a.begin(), a.end(), 0.0f) / float(a.size());
    const float meanB = std::accumulate(bprof.begin(), bprof.end(), 0.0f) / float(bprof.size());
    float cov = 0, va = 0, vb = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        cov += (a[i] - meanA) * (bprof[i] - meanB);
        va += (a[i] - meanA) * (a[i] - meanA);
        vb += (bprof[i] - meanB) * (bprof[i] - meanB);
    }
    EXPECT_GT(cov / std::sqrt(va * vb), 0.6f) << "profiles across the stroke agree along it";
    EXPECT_EQ(coverage(4, 4), 0.0f) << "outside the stroke nothing changes";
}
INSTANTIATE_TEST_SUITE_P(Brushes, DryBrushMarks, ::testing::ValuesIn(BrushCases),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace
} // namespace quillora
