// What the brush panel's controls do to a painted stroke: one scripted stroke painted without a
// window for each setting, and a measure of the paint that must move the named way. Also: a
// brush preset played as "T" paints as applying it through the panel's road does.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "brush/BrushHead.h"
#include "brush/BrushPresets.h"
#include "engine/session/PaintingSession.h"
#include "foundation/TestTempDir.h"
#include "gl/GLTestContext.h"
#include "input/StrokeFile.h"
#include "params/BrushRules.h"
#include "params/PresetManagers.h"
#include "params/SettingsModel.h"
#include "playback/HeadlessPlayer.h"
#include "SceneScaleBrush.h"

namespace quillora {
namespace {

namespace fs = std::filesystem;
using enum TSettingId;

constexpr int PaperW = 128, PaperH = 96;

// A stroke along x across the paper's middle at z = 0; wetness w (0..1, the 'w' command's scale
// ×10 is not used: master wetness is set directly), a dark colour, pressure p while drawing.
std::string StrokeText(float pressure, const std::vector<std::pair<char, std::vector<float>>>& leading = {})
{
    TStrokeFrameList frames;
    auto command = [&](char c, const std::vector<float>& p) { frames.AddCommand(c, std::span<const float>(p.data(), p.size())); };
    for (const auto& [c, p] : leading) command(c, p);
    command('l', {0, 20, 20, 40});
    command('l', {1, 20, 20, 40});
    auto pose = [&](float x, float pr) {
        TBrushPost p;
        p.Pos = {x, 0.05f - 0.45f * pr, 0};
        p.Pitch = -12;
        p.Pressure = pr;
        frames.Add(TStrokeFrame::Pose(p));
    };
    for (int i = 0; i < 8; ++i) pose(-2.5f, 0);
    for (int i = 0; i <= 40; ++i) pose(-2.5f + 5.0f * float(i) / 40, pressure);
    for (int i = 0; i < 10; ++i) pose(2.5f, 0);
    return StrokeFileText(frames, 0, frames.Count() - 1, "2026-01-01 00:00:00");
}

// Pigment (alpha of the wet and the settled paint) of texel (x, y) of the paint map.
struct TPaint {
    std::vector<float> A;
    int W = 0, H = 0;
    float At(int x, int y) const { return A[std::size_t(y) * std::size_t(W) + std::size_t(x)]; }
    bool Painted(int x, int y) const { return At(x, y) > 0.02f; }
    double Total() const { double s = 0; for (float a : A) s += a; return s; }
    int PaintedCount() const { return int(std::count_if(A.begin(), A.end(), [](float a) { return a > 0.02f; })); }
    // Rows painted in the middle column: the stroke's cross-section.
    int CrossSection() const
    {
        int n = 0;
        for (int y = 0; y < H; ++y) n += Painted(W / 2, y) ? 1 : 0;
        return n;
    }
    // Separate spots of paint (4-connected painted texels).
    int Spots() const
    {
        std::vector<char> seen(A.size(), 0);
        int spots = 0;
        for (int start = 0; start < W * H; ++start) {
            if (seen[std::size_t(start)] || !Painted(start % W, start / W)) continue;
            ++spots;
            std::vector<int> todo{start};
            seen[std::size_t(start)] = 1;
            while (!todo.empty()) {
                const int i = todo.back();
                todo.pop_back();
                const int x = i % W, y = i / W;
                for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
                    const int nx = x + dx, ny = y + dy;
                    if (nx < 0 || ny < 0 || nx >= W || ny >= H) continue;
                    const int n = ny * W + nx;
                    if (!seen[std::size_t(n)] && Painted(nx, ny)) {
                        seen[std::size_t(n)] = 1;
                        todo.push_back(n);
                    }
                }
            }
        }
        return spots;
    }
    // Texels inside the painted rows' span over the middle half of the stroke that hold less
    // than a third of the span's median pigment: paper the dry hairs skipped.
    int BareInsideHull() const
    {
        int bare = 0;
        for (int x = W * 3 / 8; x < W * 5 / 8; ++x) {
            int lo = H, hi = -1;
            for (int y = 0; y < H; ++y)
                if (Painted(x, y)) { lo = std::min(lo, y); hi = std::max(hi, y); }
            if (hi < lo) continue;
            std::vector<float> span;
            for (int y = lo; y <= hi; ++y) span.push_back(At(x, y));
            std::nth_element(span.begin(), span.begin() + std::ptrdiff_t(span.size() / 2), span.end());
            const float median = span[span.size() / 2];
            for (int y = lo; y <= hi; ++y) bare += At(x, y) < median / 3 ? 1 : 0;
        }
        return bare;
    }
};

TPaint PaintOf(const std::vector<TMapDump>& maps, const std::vector<std::string>& names = {"PaintMap", "SupPaintMap"})
{
    TPaint p;
    for (const TMapDump& m : maps) {
        if (std::find(names.begin(), names.end(), m.Name) == names.end()) continue;
        if (p.A.empty()) { p.W = m.Width; p.H = m.Height; p.A.assign(std::size_t(m.Width) * std::size_t(m.Height), 0); }
        if (m.Width != p.W || m.Height != p.H) continue;
        for (std::size_t i = 0; i < p.A.size(); ++i) p.A[i] += m.Texels[i * 4 + 3];
    }
    return p;
}

// A distinctive brush as preset "Broad": broad, open, rigid, with a tapered tuft.
void AddBroadPreset(TProfileSet& set)
{
    TBrushMesh m, l;
    TBrushHead head(5, 6, m, l);
    TSettingsModel model;
    TBrushRuleBinding rules(model);
    model.SetValue(sFrameSlider_Brush_Size, 6);
    model.SetValue(sFrameImageSlider_Brush_Spread_Easy, 1);
    model.SetValue(sFrameImageSlider_Brush_Stiffness, 1);
    head.ApplySettings(model);
    ApplyTuftShape(*head.Tufts, std::vector<TGraphPoint>{{0, 1}, {0.1, 1}, {0.3, 0.8}, {0.5, 0.6}, {0.7, 0.4}, {0.9, 0.2}});
    SaveBrushProfile(set, set.AddProfile("Broad"), model, head);
}

class BrushEffectsGL : public test::TGLSuite {
protected:
    // Paints the stroke after setup has changed the brush as the panel would; returns the paint.
    static TPaint Paint(const std::function<void(TPaintingSession&)>& setup, float pressure = 0.8f,
                        float wetness = 0.6f, int strokes = 1, const std::function<void(TPaintingSession&)>& between = {})
    {
        const TTempDir dir;
        const fs::path file = fs::path(dir.Path()) / "stroke.qst";
        std::ofstream(file, std::ios::binary) << StrokeText(pressure);
        THeadlessPlayerOptions options;
        options.Width = PaperW;
        options.Height = PaperH;
        // The stroke's heights are in scene units for the brush's size on the default paper.
        THeadlessPlayer player(test::WithSceneScaleBrush(options));
        TPaintingSession& s = player.Session();
        s.SetMasterWetness(wetness, true);
        if (setup) setup(s);
        for (int k = 0; k < strokes; ++k) {
            if (k > 0 && between) between(s);
            player.PlayFile(file.string());
        }
        player.Settle(5);
        return PaintOf(player.ReadMaps(), Maps);
    }
    static inline std::vector<std::string> Maps{"PaintMap", "SupPaintMap"};
    static void Set(TPaintingSession& s, TSettingId id, double v)
    {
        s.Settings().SetValue(id, v);
        s.Head().ApplySettings(s.Settings());
        s.Head().ApplyModeButtons(s.Settings());
    }
};

TEST_F(BrushEffectsGL, SizeWidensTheCrossSectionWithTheRadius)
{
    int last = 0;
    float lastRadius = 0;
    for (int size : {2, 4, 7}) {
        float radius = 0;
        const TPaint p = Paint([&](TPaintingSession& s) {
            s.SetBrushSize(size);
            radius = s.Head().AbsoluteRadius();
        });
        EXPECT_GT(p.CrossSection(), last) << "size " << size;
        EXPECT_GT(radius, lastRadius) << "size " << size;
        last = p.CrossSection();
        lastRadius = radius;
    }
}

TEST_F(BrushEffectsGL, SpreadOpenPaintsWiderThanClosed)
{
    const TPaint closed = Paint([](TPaintingSession& s) { Set(s, sFrameImageSlider_Brush_Spread_Easy, 0); });
    const TPaint open = Paint([](TPaintingSession& s) { Set(s, sFrameImageSlider_Brush_Spread_Easy, 1); });
    EXPECT_GT(open.CrossSection(), closed.CrossSection());
}

// A dry brush lays its paint straight into the settled paint; scratchiness lets the dry hairs
// skip paper. Measured over the same hull for both strokes (the rows either painted, column by
// column), a scratchy stroke leaves more of it bare.
TEST_F(BrushEffectsGL, ScratchinessLeavesMoreBarePaperOnADryBrush)
{
    auto scratch = [](double e) {
        return [e](TPaintingSession& s) {
            UpdateFeibai(s.Settings(), e, s.Head().BrushLoading->MasterWetness().Value);
            s.Head().ApplySettings(s.Settings());
        };
    };
    Maps = {"DryPaintMap"};
    const TPaint smooth = Paint(scratch(0), 0.8f, 0.1f);
    const TPaint scratchy = Paint(scratch(1), 0.8f, 0.1f);
    Maps = {"PaintMap", "SupPaintMap"};
    ASSERT_GT(smooth.PaintedCount(), 0);
    ASSERT_EQ(smooth.W, scratchy.W);
    int hull = 0, bareSmooth = 0, bareScratchy = 0;
    for (int x = smooth.W * 3 / 8; x < smooth.W * 5 / 8; ++x) {
        int lo = smooth.H, hi = -1;
        for (int y = 0; y < smooth.H; ++y)
            if (smooth.Painted(x, y) || scratchy.Painted(x, y)) { lo = std::min(lo, y); hi = std::max(hi, y); }
        for (int y = lo; y <= hi; ++y) {
            ++hull;
            bareSmooth += smooth.Painted(x, y) ? 0 : 1;
            bareScratchy += scratchy.Painted(x, y) ? 0 : 1;
        }
    }
    ASSERT_GT(hull, 0);
    EXPECT_GT(bareScratchy, bareSmooth + hull / 10)
        << "hull " << hull << ", painted " << smooth.PaintedCount() << " / " << scratchy.PaintedCount();
}

TEST_F(BrushEffectsGL, RigidAndFlexibleLeaveDifferentFootprints)
{
    const TPaint flexible = Paint([](TPaintingSession& s) { s.SetBrushStiffness(0); });
    const TPaint rigid = Paint([](TPaintingSession& s) { s.SetBrushStiffness(1); });
    EXPECT_NE(flexible.PaintedCount(), rigid.PaintedCount());
}

TEST_F(BrushEffectsGL, TheEraserRemovesPaint)
{
    const TPaint painted = Paint({});
    const TPaint erased = Paint({}, 0.8f, 0.6f, 2, [](TPaintingSession& s) { Set(s, sSpeedButton_Eraser, 1); });
    ASSERT_GT(painted.Total(), 0);
    EXPECT_LT(erased.Total(), painted.Total());
}

// The airbrush sprays drops: its paint lies in many separate spots where the brush lays one band.
TEST_F(BrushEffectsGL, SprayerLaysDropsNotABand)
{
    const TPaint band = Paint({});
    const TPaint drops = Paint([](TPaintingSession& s) { s.SetSprayerMode(true); });
    ASSERT_GT(band.PaintedCount(), 0);
    ASSERT_GT(drops.PaintedCount(), 0) << "the sprayer laid nothing";
    EXPECT_LE(band.Spots(), 3);
    EXPECT_GE(drops.Spots(), 10);
}

TEST_F(BrushEffectsGL, TipOnlyLowersThePressRange)
{
    float normal = 0, tip = 0;
    const TPaint a = Paint([&](TPaintingSession& s) {
        Set(s, sSpeedButton_Brush_Tip_Only, 0);
        normal = s.Head().PressRange.GetPressRange(0.8f, 0);
    });
    const TPaint b = Paint([&](TPaintingSession& s) {
        Set(s, sSpeedButton_Brush_Tip_Only, 1);
        ApplyTipOnlyRule(s.Settings(), true);
        s.Head().ApplyModeButtons(s.Settings());
        tip = s.Head().PressRange.GetPressRange(0.8f, 0);
    });
    EXPECT_LT(tip, normal);
    EXPECT_LE(b.CrossSection(), a.CrossSection());
}

// Applying a preset a second time changes nothing: the brush and its stroke are those of one
// application.
TEST_F(BrushEffectsGL, ApplyingAPresetTwicePaintsAsOnce)
{
    TProfileSet set(BrushProfileKind);
    AddBroadPreset(set);
    auto describe = [](TPaintingSession& s) {
        std::string d = "size " + std::to_string(s.Head().Size()) + " radius " + std::to_string(s.Head().AbsoluteRadius()) +
                        " length " + std::to_string(s.Head().AbsoluteLength()) + " shape";
        for (const TGraphPoint& g : TuftShapeOf(s.Head().MainTuft())) d += " " + std::to_string(g.X) + "/" + std::to_string(g.Y);
        return d;
    };
    std::string once, twice;
    const TPaint a = Paint([&](TPaintingSession& s) {
        ASSERT_TRUE(ApplyBrushProfile(set, 0, s.Settings(), s.Head()).Applied);
        once = describe(s);
    });
    const TPaint b = Paint([&](TPaintingSession& s) {
        ASSERT_TRUE(ApplyBrushProfile(set, 0, s.Settings(), s.Head()).Applied);
        ASSERT_TRUE(ApplyBrushProfile(set, 0, s.Settings(), s.Head()).Applied);
        twice = describe(s);
    });
    EXPECT_EQ(once, twice);
    ASSERT_GT(a.Total(), 0);
    EXPECT_TRUE(a.A == b.A) << "pigment " << a.Total() << " / " << b.Total();
}

// A preset played as "T" paints as the same preset applied once by ApplyBrushProfile (the panel's
// road), although a painting recording applies the first preset of its set when it loads and then
// again for the "T".
TEST_F(BrushEffectsGL, PlayingTPaintsAsSelectingThePreset)
{
    const TTempDir dir;
    TProfileSet source(BrushProfileKind);
    AddBroadPreset(source);
    const fs::path config = fs::path(dir.Path()) / "Config";
    fs::create_directories(config);
    source.SaveToFile((config / "Brush.cfg").string());

    THeadlessPlayerOptions options;
    options.Width = PaperW;
    options.Height = PaperH;
    std::vector<TMapDump> played, applied;
    {
        const fs::path file = fs::path(dir.Path()) / "t.QPT";
        WritePaintingRecording(file.string(), config.string(), StrokeText(0.8f, {{'T', {0}}}));
        THeadlessPlayer player(options);
        player.PlayFile(file.string());
        player.Settle(5);
        played = player.ReadMaps();
        EXPECT_EQ(player.Session().Head().Size(), 6);
    }
    {
        const fs::path file = fs::path(dir.Path()) / "plain.qst";
        std::ofstream(file, std::ios::binary) << StrokeText(0.8f, {{'q', {}}});
        THeadlessPlayer player(options);
        TProfileSet set(BrushProfileKind);
        set.LoadFromFile((config / "Brush.cfg").string());
        ASSERT_TRUE(ApplyBrushProfile(set, 0, player.Session().Settings(), player.Session().Head()).Applied);
        player.PlayFile(file.string());
        player.Settle(5);
        applied = player.ReadMaps();
    }
    ASSERT_EQ(played.size(), applied.size());
    for (std::size_t i = 0; i < played.size(); ++i) EXPECT_TRUE(played[i] == applied[i]) << played[i].Name;
}

} // namespace
} // namespace quillora
