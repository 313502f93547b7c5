// Dry-brush marks: a brush low on water leaves streaks along its path in the dry mask (bristles
// that touch, gaps between them); a wet brush leaves no marks there at all. The dry brush's
// pigment settles at once where its bristles touched: broken streaks on the picture that never
// move and never enter the water.

#include "BrushStrokeRig.h"
#include "DisplayTestFixture.h"
#include "SimTestFixture.h"
#include "engine/brushlink/BrushSimLink.h"
#include "engine/sim/SimStepper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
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
    // Profiles across the stroke (rows inside the band) at two places a quarter of a scene unit
    // apart along it (streaks break and merge over longer runs as bristles run out of paint).
    std::vector<float> a, bprof;
    for (int y = 16; y < 48; ++y) {
        a.push_back(coverage(40, y));
        bprof.push_back(coverage(43, y));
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
    // Streaks run along the stroke: nearby, the same bristle marks the same line.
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

// A straight stroke of the brush head through the simulation, then two seconds with the brush up;
// the picture against the blank paper.
struct TStrokeCase {
    const char* Name;
    float Wetness;  // the brush's master wetness
    bool Dry;       // below the dry-brush wetness: no water, settled streaks
};
std::ostream& operator<<(std::ostream& os, const TStrokeCase& c) { return os << c.Name; }

const TStrokeCase StrokeCases[] = {
    {"DryBrush", 0.05f, true},
    {"WetBrush", 0.6f, false},
};

class DryBrushDeposit : public test::TDisplaySuite, public ::testing::WithParamInterface<TStrokeCase> {
protected:
    TBrushSimLink* Link = nullptr;
    void Step(test::TBrushStrokeRig& rig)
    {
        Link->Frame(rig.State(), rig.MainMesh(), rig.LinkMesh(), rig.Loading());
        Sim->Stepper().Step(1.0 / 60.0, false);
    }
    static double Total(const std::vector<glm::vec4>& px)
    {
        double sum = 0;
        for (const glm::vec4& v : px) sum += double(v.r + v.g + v.b + v.a);
        return sum;
    }
};

TEST_P(DryBrushDeposit, DryBrushLeavesSettledStreaksThatStayPut)
{
    const TStrokeCase& c = GetParam();
    InitDisplay(256, 128);  // a 10 x 5 paper: 25.6 texels per scene unit
    Link = &Session->Link();
    const std::vector<glm::vec4> blank = RenderFloats();
    const std::vector<glm::vec4> emptySettled = test::ReadTexels(ActiveSettled());

    test::TBrushStrokeRig rig(*Session, 6, c.Wetness);
    rig.StraightStroke(-2.5f, 2.5f, 0.0f, 0.8f, 0.8f, [&] { Step(rig); });
    const std::vector<glm::vec4> settledAtEnd = test::ReadTexels(ActiveSettled());
    for (int f = 0; f < 120; ++f) Step(rig);
    const std::vector<glm::vec4> settled = test::ReadTexels(ActiveSettled());
    const double wetPigment = Total(test::ReadTexels(ActivePaint())) + Total(test::ReadTexels(Sim->SupPaintMap()));
    const std::vector<glm::vec4> picture = RenderFloats();
    if (const char* dir = std::getenv("QUILLORA_TEST_PICTURES"); dir && *dir)
        Renderer->RenderToPNG(std::string(dir) + "/" + c.Name + "-stroke.png");

    if (!c.Dry) {
        EXPECT_TRUE(settled == emptySettled) << "a wet brush settles nothing by itself";
        EXPECT_GT(wetPigment, 1.0) << "its pigment went into the water";
        return;
    }
    EXPECT_TRUE(settled == settledAtEnd) << "settled dry-brush pigment never moves";
    EXPECT_EQ(wetPigment, 0.0) << "a dry brush's pigment never enters the water maps";
    EXPECT_EQ(Total(test::ReadTexels(ActiveWater())), 0.0) << "a dry brush lays no water";

    // Inside the stroke (its middle, away from the ends where the brush pressed on the spot):
    // the texels that show paint, and a profile across the stroke at its centre.
    const TMyRect box = SceneRectToTexels(rig.StrokeRect(), Sim->PaperSize(), {256, 128});
    ASSERT_FALSE(box.IsEmpty());
    auto painted = [&](int x, int y) { return test::Luminance(At(blank, x, y)) - test::Luminance(At(picture, x, y)) > 0.05f; };
    int shown = 0, all = 0;
    for (int y = box.Top; y < box.Bottom; ++y)
        for (int x = box.Left + 20; x < box.Right - 20; ++x) {
            shown += painted(x, y) ? 1 : 0;
            ++all;
        }
    const double coverage = double(shown) / double(all);
    EXPECT_GT(coverage, 0.15) << "the dry brush's pigment shows on the picture";
    EXPECT_LT(coverage, 0.85) << "in broken streaks, not a solid band";
    int streaks = 0;
    bool inStreak = false;
    for (int y = box.Top; y < box.Bottom; ++y) {
        const bool p = painted(128, y);
        if (p && !inStreak) ++streaks;
        inStreak = p;
    }
    EXPECT_GE(streaks, 2) << "the profile across the stroke alternates between paint and paper";

    // Under the bristles that touched, the pigment sits on the paper's peaks: the settled texels
    // lie higher than the bare ones beside them.
    const std::vector<glm::vec4> marks = test::ReadTexels(Sim->DryPaintSet().Read("DryMaskMap"));
    double high = 0, low = 0;
    int nHigh = 0, nLow = 0;
    for (int y = box.Top; y < box.Bottom; ++y)
        for (int x = box.Left + 20; x < box.Right - 20; ++x) {
            const std::size_t i = std::size_t(y) * 256 + std::size_t(x);
            if (marks[i].y < 0.5f) continue;
            (settled[i].a > 0.0f ? high : low) += Height(x, y);
            ++(settled[i].a > 0.0f ? nHigh : nLow);
        }
    ASSERT_GT(nHigh, 0);
    ASSERT_GT(nLow, 0) << "the deepest valleys stay bare even under the bristles";
    EXPECT_GT(high / nHigh, low / nLow + 0.1) << "settled on the peaks";
}
INSTANTIATE_TEST_SUITE_P(Brushes, DryBrushDeposit, ::testing::ValuesIn(StrokeCases),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace
} // namespace quillora
