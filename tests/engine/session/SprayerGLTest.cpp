// The sprayer painting through the session: drops in the air paint nothing, landed drops paint
// where they landed and nowhere else, within the dispersion, and a sprayed run repeats bit for
// bit.
#include "SceneScaleBrush.h"
#include "SimTestFixture.h"

#include "brush/BrushHead.h"
#include "engine/sim/ModPaintSim.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace quillora {
namespace {

class SprayerGL : public test::TSimSuite {
protected:
    static constexpr float Pressure = 0.6f;

    // The spray's heights and reaches below are in scene units, for the brush's size on the
    // default paper (SceneScaleBrush.h).
    void InitSprayerSim(int w, int h) { InitSim(test::WithSceneScaleBrush(Options(w, h))); }
    void StartSpraying(float x = 0.0f, float z = 0.0f)
    {
        Session->SetSprayerMode(true);
        TBrushPose pose;
        pose.Pos = {x, 0.0f, z};
        pose.Pressure = Pressure;
        Session->SetBrushPose(pose, true);
        Session->StrokeDown();
    }
    void StopSpraying()
    {
        TBrushPose pose = Session->BrushPose();
        pose.Pressure = 0;
        Session->SetBrushPose(pose, true);
        Session->StrokeUp();
    }
    TSprayer& Sprayer() { return Session->Head().Sprayer; }
};

TEST_F(SprayerGL, DropsInTheAirPaintNothing)
{
    InitSprayerSim(128, 128);
    const std::vector<TMapDump> before = Session->ReadMaps();
    StartSpraying();
    // The source hovers several units up; at 15 units a second no drop lands in five ticks.
    for (int i = 0; i < 5; ++i) Session->Step();
    ASSERT_GT(Sprayer().PFXMan().Count(), 0);
    for (const TParticle& p : Sprayer().PFXMan().Particles()) ASSERT_GT(p.Position.y, 0.0f);
    EXPECT_EQ(Session->ReadMaps(), before);
}

// One second at emission 0.5 sprays about 300 drops; the stroke's pigment lies only under
// drops that landed, and all of it within the spray's reach around the brush.
TEST_F(SprayerGL, PaintLiesOnlyWhereDropsLanded)
{
    InitSprayerSim(256, 256);
    const float cx = 1.0f, cz = -0.5f;
    StartSpraying(cx, cz);
    struct TMark {
        float X, Z, Radius;
    };
    std::vector<TMark> marks;
    const glm::vec2 paper = Sim->PaperSize();
    const float texel = paper.x / float(Sim->GridDim(TSimGrid::sgLBM).Width);
    const float minSize = 0.7072f * texel / 0.8f;
    auto collect = [&] {
        for (const TParticle& p : Sprayer().PFXMan().Particles())
            if (TSprayer::IsLanded(p)) marks.push_back({p.Position.x, p.Position.z, 0.8f * std::max(TSprayer::InkDropSize(p), minSize)});
    };
    for (int i = 0; i < 60; ++i) {
        Session->Step();
        collect();
    }
    EXPECT_NEAR(double(Sprayer().PFXMan().EmittedCount()), 300.0, 2.0);
    StopSpraying();
    // The drops still in the air land.
    for (int i = 0; i < 40; ++i) {
        Session->Step();
        collect();
    }
    ASSERT_EQ(Sprayer().PFXMan().Count(), 0);
    ASSERT_GT(marks.size(), 250u);

    const TDim2D P = Sim->GridDim(TSimGrid::sgPaint);
    const std::vector<float> sup = test::ReadFloats(Sim->SupPaintMap());
    const float pTexel = paper.x / float(P.Width);
    // The reach: the brush radius plus the velocity spread over the fall, with room for the drop.
    const float height = TSprayer::GetSourceHeight(Session->Head().AbsoluteSize()) + Session->Head().AbsoluteLength();
    const float reach = Session->Head().AbsoluteRadius() + Sprayer().SourceDispersion() * (height + 0.5f) / (15.0f - Sprayer().SourceDispersion()) + 0.1f;
    int painted = 0, stray = 0, beyond = 0;
    for (int row = 0; row < P.Height; ++row)
        for (int col = 0; col < P.Width; ++col) {
            const float a = sup[(std::size_t(row) * std::size_t(P.Width) + std::size_t(col)) * 4 + 3];
            if (!(a > 0.0f)) continue;
            ++painted;
            // Texel centre in scene space: column 0 at x = -w/2, row 0 at z = +h/2.
            const float x = -paper.x / 2 + (float(col) + 0.5f) * pTexel;
            const float z = paper.y / 2 - (float(row) + 0.5f) * pTexel;
            bool under = false;
            for (const TMark& m : marks)
                under = under || std::hypot(x - m.X, z - m.Z) <= m.Radius + 1.5f * pTexel;
            if (!under) ++stray;
            if (std::hypot(x - cx, z - cz) > reach) ++beyond;
        }
    EXPECT_GT(painted, 100) << "the landed drops paint";
    EXPECT_EQ(stray, 0) << "texels painted where no drop landed";
    EXPECT_EQ(beyond, 0) << "texels painted beyond the spray's reach of " << reach;
}

// A sprayed stroke, painted twice in fresh sessions, leaves the same maps bit for bit; the
// second stroke of a session sprays other drops than its first.
TEST_F(SprayerGL, SprayedStrokesRepeatBitForBit)
{
    auto paint = [&] {
        InitSprayerSim(128, 96);
        for (int stroke = 0; stroke < 2; ++stroke) {
            StartSpraying(-1.0f + 1.5f * float(stroke), 0.0f);
            for (int i = 0; i < 20; ++i) {
                TBrushPose pose = Session->BrushPose();
                pose.Pos.x += 0.05f;
                Session->SetBrushPose(pose, true);
                Session->Step();
            }
            StopSpraying();
        }
        Session->Settle(40);
        return Session->ReadMaps();
    };
    const std::vector<TMapDump> first = paint();
    const std::vector<TMapDump> second = paint();
    EXPECT_TRUE(first == second);
    bool anyPaint = false;
    for (const TMapDump& m : first)
        if (m.Name == "PaintMap")
            for (std::size_t i = 3; i < m.Texels.size(); i += 4) anyPaint = anyPaint || m.Texels[i] > 0.0f;
    EXPECT_TRUE(anyPaint);
}

} // namespace
} // namespace quillora
