// The water and colour passes cover only the active region of the paper (as a few rectangles
// where it is far from a box, the colour passes with their faces written out): the maps come
// out the same, bit for bit, as when they cover the whole paper, while the wet area grows, while
// a brush moves, after water is written straight into the maps, and as the paper dries; a dry
// sheet renders no water pass at all.
#include "SimTestFixture.h"

#include "engine/sim/ActiveRegion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace quillora {
namespace {

using namespace test;
using enum TSettingId;

// ---- the box bookkeeping alone (no GL)

TEST(ActiveRegion, UnknownUntilAProbeAnswersThenGrowsByWhatPassesSpreadAndWrite)
{
    TActiveRegion r;
    r.Reset(100, 80);
    EXPECT_FALSE(r.Known());
    EXPECT_EQ(r.Box(), TMyRect::Create(0, 0, 100, 80));
    const int probe = r.ProbeIssued();
    r.Grow(1);                                        // a pass ran before the answer came
    r.AddWritten(TMyRect::Create(90, 70, 95, 75));    // and a stroke wrote here
    r.ProbeAnswered(probe, TMyRect::Create(40, 30, 50, 40));
    ASSERT_TRUE(r.Known());
    // The answer, one texel of neighbours and one of spread; the written rectangle and its
    // neighbours, grown by nothing since it came after the pass.
    EXPECT_EQ(r.Box(), TMyRect::Create(38, 28, 96, 76));
    r.Grow(3);
    EXPECT_EQ(r.Box(), TMyRect::Create(35, 25, 99, 79));
    r.Grow(10);
    EXPECT_EQ(r.Box(), TMyRect::Create(25, 15, 100, 80)) << "clipped to the paper";
}

TEST(ActiveRegion, InvalidationDropsTheProbeInFlightAndAnEmptyAnswerEmptiesTheBox)
{
    TActiveRegion r;
    r.Reset(64, 64);
    const int stale = r.ProbeIssued();
    r.Invalidate();
    r.ProbeAnswered(stale, TMyRect::Create(1, 1, 2, 2));
    EXPECT_FALSE(r.Known()) << "an answer about maps changed since must not count";
    r.ProbeAnswered(r.ProbeIssued(), TMyRect{});
    EXPECT_TRUE(r.Known());
    EXPECT_TRUE(r.Box().IsEmpty());
    r.Grow(5);
    EXPECT_TRUE(r.Box().IsEmpty()) << "nothing active spreads nowhere";
}

// The rectangles the passes draw: they cover every texel of the region (the probe's runs and
// what was written, each grown by what spread since, plus the margin asked for), never overlap,
// stay on the paper, and leave out what lies between runs far apart.
TEST(ActiveRegion, RectanglesCoverTheRegionWithoutOverlapAndSkipWhatLiesBetween)
{
    const int w = 300, h = 140;
    TActiveRegion r;
    r.Reset(w, h);
    EXPECT_EQ(r.Rects(), std::vector<TMyRect>{TMyRect::Create(0, 0, w, h)}) << "unknown: the whole paper";
    const int probe = r.ProbeIssued();
    r.Grow(2);
    r.AddWritten(TMyRect::Create(280, 120, 300, 140));  // at the paper's corner
    // A ring's runs: the two sides of a band, a full row below, and the ring's far side.
    const std::vector<TMyRect> runs{TMyRect::Create(20, 20, 40, 24), TMyRect::Create(200, 20, 220, 24),
                                    TMyRect::Create(20, 60, 220, 64), TMyRect::Create(20, 24, 40, 60),
                                    TMyRect::Create(200, 24, 220, 60)};
    TMyRect box;
    for (const TMyRect& run : runs) box.Union(run);
    r.ProbeAnswered(probe, box, &runs);
    r.Grow(1);
    for (int margin : {0, 1, 3}) {
        SCOPED_TRACE(margin);
        const std::vector<TMyRect> rects = r.Rects(margin);
        std::vector<int> hits(std::size_t(w) * h, 0);
        for (const TMyRect& c : rects) {
            ASSERT_FALSE(c.IsEmpty());
            ASSERT_TRUE(c.Left >= 0 && c.Top >= 0 && c.Right <= w && c.Bottom <= h) << "off the paper";
            for (int y = c.Top; y < c.Bottom; ++y)
                for (int x = c.Left; x < c.Right; ++x) ++hits[std::size_t(y) * w + std::size_t(x)];
        }
        EXPECT_EQ(*std::max_element(hits.begin(), hits.end()), 1) << "rectangles overlap";
        // Runs grown by the pass before the answer, the answer's neighbour and the pass after;
        // the written rectangle by its neighbour and the pass after.
        std::vector<std::pair<TMyRect, int>> needed;
        for (const TMyRect& run : runs) needed.push_back({run, 2 + 1 + 1 + margin});
        needed.push_back({TMyRect::Create(280, 120, 300, 140), 1 + 1 + margin});
        for (auto [rect, grow] : needed) {
            rect.Inflate(grow, grow);
            rect.Intersect(TMyRect::Create(0, 0, w, h));
            for (int y = rect.Top; y < rect.Bottom; ++y)
                for (int x = rect.Left; x < rect.Right; ++x)
                    ASSERT_EQ(hits[std::size_t(y) * w + std::size_t(x)], 1) << "texel " << x << ", " << y << " left out";
        }
        // Between the ring's sides and between the ring and the written corner nothing is drawn.
        EXPECT_EQ(hits[std::size_t(20) * w + 120], 0);
        EXPECT_EQ(hits[std::size_t(100) * w + 260], 0);
        EXPECT_LT(rects.size(), std::size_t(12)) << "a draw per rectangle: runs in a band and like bands are joined";
    }
    r.ProbeAnswered(r.ProbeIssued(), TMyRect{});
    EXPECT_TRUE(r.Rects(2).empty()) << "nothing active: nothing to draw";
}

// ---- limited and whole-paper steps side by side

struct TRegionCase {
    const char* Name;
    int LbmRatio;
    bool MovingBrush;   // a stroke moves across the paper for the first steps
    bool LateDrop;      // water written straight into the map between steps
    bool Drying;        // evaporation dries the paper within the run
    bool WetPaper = false;      // the whole sheet moistened first: pigment only where the brush laid it
    bool PigmentAhead = false;  // pigment lying on dry paper beside the drop, which the drop reaches
};
std::ostream& operator<<(std::ostream& os, const TRegionCase& c) { return os << c.Name; }

class ActiveRegionGL : public TSimSuiteWithParam<TRegionCase> {
protected:
    // Standing water over a disc of radius r texels (paint map at the lattice size).
    static void Drop(TModPaintSim& sim, float cx, float cy, float r, float water)
    {
        TGLTexture& d0 = sim.LBMSet().Read("Dist0Map");
        auto w = ReadFloats(d0);
        const int lw = d0.Width(), lh = d0.Height();
        for (int y = 0; y < lh; ++y)
            for (int x = 0; x < lw; ++x)
                if (std::hypot(x + 0.5f - cx, y + 0.5f - cy) <= r) w[(std::size_t(y) * lw + std::size_t(x)) * 4 + 2] += water;
        WriteTextureRect(d0, {0, 0, lw, lh}, GL_FLOAT, std::as_bytes(std::span(w)));
    }
    // Every map of the step after the run, with the passes limited or not.
    // Steps whose water passes covered part of the paper only.
    int PartSteps = 0;
    // Steps whose water passes drew the region as several rectangles.
    int SplitSteps = 0;
    // Steps whose colour passes wrote the four faces out (over a probed region) instead of looping.
    int WrittenOutSteps = 0;
    // Steps whose colour passes drew fewer texels than the wet-front pass (only where pigment is).
    int PigmentSteps = 0;
    // Pigment written straight into the paint map beside the drop, before the first step.
    static void PigmentPatch(TModPaintSim& sim, const TMyRect& rect)
    {
        TGLTexture& pm = sim.PaintMapSet().Read("PaintMap");
        auto p = ReadFloats(pm);
        const bool white = p[0] == 1.0f;  // no pigment is stored as white with alpha from colour
        for (int y = rect.Top; y < rect.Bottom; ++y)
            for (int x = rect.Left; x < rect.Right; ++x) {
                float* q = &p[(std::size_t(y) * std::size_t(pm.Width()) + std::size_t(x)) * 4];
                const float amount[4] = {0.3f, 0.2f, 0.1f, 0.4f};
                for (int i = 0; i < 4; ++i) q[i] = white && i < 3 ? 1.0f - amount[i] : amount[i];
            }
        WriteTextureRect(pm, {0, 0, pm.Width(), pm.Height()}, GL_FLOAT, std::as_bytes(std::span(p)));
    }
    // Texels a pass drew (the first target's grid).
    static double Drawn(const TPassTraceEntry& e)
    {
        if (e.Rects.empty()) return double(e.Region.GetWidth()) * e.Region.GetHeight();
        double n = 0.0;
        for (const TMyRect& r : e.Rects) n += double(r.GetWidth()) * r.GetHeight();
        return n;
    }
    std::vector<std::vector<float>> Run(const TRegionCase& c, bool limited, int* stepsWithoutWater = nullptr,
                                        int probeAnswerDelay = 1)
    {
        InitSim(128, 96, c.LbmRatio, 1);
        WrittenOutSteps = 0;
        PigmentSteps = 0;
        Sim->Stepper().LimitToActiveRegion = limited;
        Sim->Stepper().ProbeAnswerDelay = probeAnswerDelay;
        Model->SetValue(sFrameSlider_evapor_Surf, c.Drying ? 0.3 : 0.0);
        Model->SetValue(sFrameSlider_EvaporBoundary, c.Drying ? 0.02 : 0.0);
        Drop(*Sim, 40.0f / float(c.LbmRatio), 40.0f / float(c.LbmRatio), 6.0f / float(c.LbmRatio), 0.8f);
        if (c.WetPaper) Drop(*Sim, 0.0f, 0.0f, 1000.0f, 0.3f);
        if (c.PigmentAhead) {
            Drop(*Sim, 40.0f, 40.0f, 6.0f, 3.0f);
            PigmentPatch(*Sim, TMyRect::Create(56, 30, 76, 50));
        }
        for (int step = 0; step < 160; ++step) {
            if (c.MovingBrush && step < 24) {
                StartStroke(0.4f);
                Disc = MakeDisc(-2.0f + 0.15f * float(step), 1.0f, 0.4f);
                Sim->ClearBrushMeshes();
                Sim->AddBrushMesh(*Disc);
                const float x = -2.0f + 0.15f * float(step);
                Sim->Brush.DepositRect = {x - 0.4f, 0.6f, x + 0.4f, 1.4f};
                Sim->Brush.StrokeRect = {-2.4f, 0.6f, x + 0.4f, 1.4f};
            } else if (c.MovingBrush && step == 24) {
                Sim->Brush.Stroking = Sim->Brush.TouchesPaper = false;
                Sim->ClearBrushMeshes();
            }
            if (c.LateDrop && step == 70) Drop(*Sim, 90.0f / float(c.LbmRatio), 60.0f / float(c.LbmRatio), 4.0f, 1.0f);
            TPassTrace trace;
            Sim->SetPassTrace(&trace);
            Sim->Stepper().Step(1.0 / 60.0, false);
            Sim->SetPassTrace(nullptr);
            if (stepsWithoutWater && trace.empty()) ++*stepsWithoutWater;
            if (std::any_of(trace.begin(), trace.end(), [](const TPassTraceEntry& e) { return e.Rects.size() > 1; }))
                ++SplitSteps;
            const auto& defines = Sim->Shader("ShColorFlow2").Defines();
            if (std::find(defines.begin(), defines.end(), "QUILLORA_FACES_WRITTEN_OUT") != defines.end()) ++WrittenOutSteps;
            double frontTexels = 0.0, colourTexels = 0.0;
            for (const TPassTraceEntry& e : trace) {
                if (e.Pass.starts_with("FBOWetMaskUpdate")) frontTexels += Drawn(e);
                if (e.Pass.starts_with("FBOAdvectPass2")) colourTexels += Drawn(e);
            }
            if (colourTexels < frontTexels) ++PigmentSteps;
            const TMyRect region = Sim->Stepper().FlowRegion();
            if (limited && !region.IsEmpty() && region.GetWidth() * region.GetHeight() < 128 * 96) ++PartSteps;
        }
        std::vector<std::vector<float>> maps;
        for (TGLTexture* t : Sim->StepMaps()) maps.push_back(ReadFloats(*t));
        return maps;
    }
};

TEST_P(ActiveRegionGL, LimitedPassesGiveTheWholePaperMaps)
{
    const TRegionCase& c = GetParam();
    int idle = 0;
    const auto limited = Run(c, true, &idle);
    // The drying case wets and dries the whole paper for a while; 100 of its 160 steps stay partial
    // (a sheet wet all over is the whole paper to the water passes).
    if (!c.WetPaper) {
        EXPECT_GE(PartSteps, 100) << "the passes hardly ever rendered less than the whole paper";
    }
    const int pigmentSteps = PigmentSteps;
    // The probed region is drawn with the colour passes' faces written out, the whole paper with
    // their loop: the same maps either way.
    EXPECT_GE(WrittenOutSteps, 100);
    std::vector<std::string> labels;
    for (TGLTexture* t : Sim->StepMaps()) labels.push_back(t->Label());
    const auto whole = Run(c, false);
    EXPECT_EQ(WrittenOutSteps, 0);
    ASSERT_EQ(limited.size(), whole.size());
    for (std::size_t i = 0; i < whole.size(); ++i)
        EXPECT_EQ(std::memcmp(limited[i].data(), whole[i].data(), whole[i].size() * sizeof(float)), 0) << labels[i];
    if (c.Drying && !c.WetPaper) {  // a sheet wet all over takes longer than the run to dry
        EXPECT_GT(idle, 0) << "the dry paper still rendered water passes";
    }
    if (c.LateDrop && c.LbmRatio == 1) {
        EXPECT_GT(SplitSteps, 20) << "two drops far apart were drawn as one box";
    }
    if (c.WetPaper) {
        // (The drying sheet is wet all over for a third of the run.)
        EXPECT_GE(pigmentSteps, 50) << "the colour passes drew the whole wet sheet, not where the pigment is";
    }
}

// The probe's answer arrives after a fixed number of steps; however late it comes, the maps are
// the same, so neither a slow GPU nor a busy machine can change a replay.
TEST_P(ActiveRegionGL, ProbeAnswerDelayChangesNoMap)
{
    const TRegionCase& c = GetParam();
    const auto prompt = Run(c, true, nullptr, 1);
    const auto late = Run(c, true, nullptr, 7);
    ASSERT_EQ(prompt.size(), late.size());
    std::size_t i = 0;
    for (TGLTexture* t : Sim->StepMaps()) {
        EXPECT_EQ(std::memcmp(prompt[i].data(), late[i].data(), late[i].size() * sizeof(float)), 0) << t->Label();
        ++i;
    }
}

const TRegionCase RegionCases[] = {
    {"GrowingDrop", 1, false, false, false},
    {"MovingBrush", 1, true, false, false},
    {"LateDrop", 1, false, true, false},
    {"Drying", 1, true, false, true},
    {"CoarseLattice", 2, true, true, false},
    {"WetPaperStroke", 1, true, false, false, true},
    {"PigmentAhead", 1, false, false, false, false, true},
    {"WetPaperDrying", 1, true, true, true, true, true},
};
INSTANTIATE_TEST_SUITE_P(Cases, ActiveRegionGL, ::testing::ValuesIn(RegionCases),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace
} // namespace quillora
