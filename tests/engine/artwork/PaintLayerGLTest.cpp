// Layer copies on the GPU: a layer's maps survive saving into its 8-bit copies and loading back,
// at LBM ratio 1 and 2 (the copies and the maps lie on grids of different sizes), and a merge
// composites the active layer onto the one below over the whole of every grid.

#include "EngineTestUtil.h"
#include "engine/artwork/LayerManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quillora {
namespace {

using namespace layer_maps;
using test::ReadFloats;
using test::TexelAt;

constexpr float PaintStep = 1.0f / 255.0f;
// Half an 8-bit step of each stored quantity, and the rounding of the half-float maps.
constexpr float WaterTolerance = 0.5f * LayerWaterRange / 255.0f + 2e-3f;
constexpr float VelocityTolerance = 0.5f * LayerVelocityRange / 127.0f + 5e-4f;

struct TGridCase {
    const char* Name;
    int LBMRatio, DryMaskRatio;
    int FileVersion;  // -1 new artwork (packed dry mask), 14 older (dry mask copied)
};
std::ostream& operator<<(std::ostream& os, const TGridCase& c) { return os << c.Name; }

// The active maps of a small paper: 12 x 8 paint map.
class TLayerMaps {
public:
    static constexpr int PW = 12, PH = 8;
    int LW, LH, DW, DH;
    TGLMaterialLibrary MLPaintMap{"MLPaintMap"}, MLLBM{"MLLBM"}, MLWetMask{"MLWetMask"}, MLDryPaint{"MLDryPaint"};
    std::unique_ptr<TGLMatLibPingPong> PaintMap, LBM, WetMask, DryPaint;
    TCurrentArtworkFile File;
    TSettingsModel Settings;
    std::unique_ptr<TLayerPasses> Passes;

    TLayerMaps(TShaderSet& shaders, TTextureOp& op, int lbmRatio, int dryRatio, int fileVersion)
        : LW(PW / lbmRatio), LH(PH / lbmRatio), DW(PW * dryRatio), DH(PH * dryRatio)
    {
        MLPaintMap.Add("PaintMap");
        for (const char* n : {"AggreMap", "Dist0Map", "Dist1Map", "Dist2Map"}) MLLBM.Add(n);
        MLWetMask.Add("MaskMap");
        for (const char* n : {"DryPaintMap", "DryMaskMap", "DryAttribMap"}) MLDryPaint.Add(n);
        PaintMap = std::make_unique<TGLMatLibPingPong>(MLPaintMap, op);
        LBM = std::make_unique<TGLMatLibPingPong>(MLLBM, op);
        WetMask = std::make_unique<TGLMatLibPingPong>(MLWetMask, op);
        DryPaint = std::make_unique<TGLMatLibPingPong>(MLDryPaint, op);
        PaintMap->SetSizeAndFormat(PW, PH, TGLTextureFormat::tfRGBAFloat32);
        LBM->SetSizeAndFormat(LW, LH, TGLTextureFormat::tfRGBAFloat16);
        WetMask->SetSizeAndFormat(PW, PH, TGLTextureFormat::tfRGBAFloat16);
        DryPaint->SetSizeAndFormat(DW, DH, TGLTextureFormat::tfRGBA);
        File.FileVersion = fileVersion;
        Passes = std::make_unique<TLayerPasses>(TActiveLayerMLPPSet{PaintMap.get(), LBM.get(), WetMask.get(), DryPaint.get(), nullptr},
                                                shaders, op, File, Settings);
        Passes->ClearColors.PaintMap = glm::vec4(0.0f);
    }

    // Water cell (x, y) of the L grid holds water unless it is one of the dry cells.
    static bool WetCell(int x, int y) { return (x + 2 * y) % 3 != 0; }
    static glm::vec4 Water(int x, int y)  // (rho, u_x, s, u_y)
    {
        if (!WetCell(x, y)) return glm::vec4(0.0f);
        return {0.1f + 0.13f * float((x * 5 + y * 3) % 13), float((x * 7 + y * 3) % 11 - 5) * 0.07f,
                0.2f * float((x + y) % 4), float((x * 3 + y * 5) % 9 - 4) * 0.1f};
    }

    // Fills every active map (ping) with content the physics could hold.
    void Paint(int lbmRatio, float shift = 0.0f)
    {
        test::FillTexture(LBM->Read(Dist0Map), [&](int x, int y) { return Water(x, y) * (1.0f - shift); });
        test::FillTexture(LBM->Read(AggreMap), [](int x, int y) { return glm::vec4(0.3f, 0.1f * float(x % 3), -0.1f, float(y)); });
        test::FillTexture(LBM->Read("Dist1Map"), [](int, int) { return glm::vec4(0.05f); });
        test::FillTexture(PaintMap->Read(layer_maps::PaintMap), [&](int x, int y) { return test::Pattern(x + int(shift * 10), y); });
        test::FillTexture(WetMask->Read(MaskMap), [&](int x, int y) {
            return glm::vec4(WetCell(x / lbmRatio, y / lbmRatio) ? 1.0f : 0.0f, 0.7f, 1.0f, 0.25f);
        });
        test::FillExact(DryPaint->Read(DryPaintMap), [](int x, int y) { return test::Pattern(y, x); });
        test::FillExact(DryPaint->Read(DryMaskMap), [](int x, int y) { return glm::vec4(float(x % 5) / 4.0f, float(y % 3) / 2.0f, 0, 0); });
        test::FillExact(DryPaint->Read(DryAttribMap), [](int x, int y) { return glm::vec4(float((x + y) % 7) / 6.0f, 0.2f, 0, 0); });
    }
};

class PaintLayerRoundTrip : public test::TTextureOpSuiteWithParam<TGridCase> {};

TEST_P(PaintLayerRoundTrip, MapsSurviveTheCopiesWithin8BitPrecision)
{
    const TGridCase& c = GetParam();
    TLayerMaps m(*Shaders, *Op, c.LBMRatio, c.DryMaskRatio, c.FileVersion);
    TLayerList list;
    TCustomPaintLayer& layer = list.Add(TLayerActivity::ltInactive);
    m.Passes->MakeCopies(layer);
    EXPECT_EQ(layer.BufferTex(LyFlowMap).Width(), m.LW);
    EXPECT_EQ(layer.BufferTex(LyDryMaskMap).Width(), m.DW);

    m.Paint(c.LBMRatio);
    const auto water = ReadFloats(m.LBM->Read(Dist0Map));
    const auto paint = ReadFloats(m.PaintMap->Read(PaintMap));
    const auto mask = ReadFloats(m.WetMask->Read(MaskMap));
    const auto dryPaint = test::ReadRaw(m.DryPaint->Read(DryPaintMap));
    const auto dryMask = ReadFloats(m.DryPaint->Read(DryMaskMap));
    const auto dryAttrib = ReadFloats(m.DryPaint->Read(DryAttribMap));

    m.Passes->SaveActive(layer);
    m.Passes->ClearActive(true, true);
    m.Passes->LoadActive(layer);

    for (bool ping : {true, false}) {  // both copies of every set hold the layer
        SCOPED_TRACE(ping ? "ping" : "pong");
        auto get = [ping](TGLMatLibPingPong& s, std::string_view n) -> TGLTexture& { return ping ? s.Read(n) : s.Write(n); };
        const auto w = ReadFloats(get(*m.LBM, Dist0Map));
        const auto ag = ReadFloats(get(*m.LBM, AggreMap));
        for (int y = 0; y < m.LH; ++y)
            for (int x = 0; x < m.LW; ++x) {
                const glm::vec4 a = TexelAt(water, m.LW, x, y), b = TexelAt(w, m.LW, x, y);
                EXPECT_NEAR(b.x, a.x, WaterTolerance) << x << "," << y;
                EXPECT_NEAR(b.z, a.z, WaterTolerance) << x << "," << y;
                EXPECT_NEAR(b.y, a.y, VelocityTolerance) << x << "," << y;
                EXPECT_NEAR(b.w, a.w, VelocityTolerance) << x << "," << y;
                if (a.y == 0.0f) {
                    EXPECT_EQ(b.y, 0.0f) << "water at rest stays at rest";
                }
                EXPECT_NEAR(TexelAt(ag, m.LW, x, y).y, b.y, 1e-3f);
            }
        const auto p = ReadFloats(get(*m.PaintMap, PaintMap));
        const auto mk = ReadFloats(get(*m.WetMask, MaskMap));
        for (int y = 0; y < TLayerMaps::PH; ++y)
            for (int x = 0; x < TLayerMaps::PW; ++x) {
                const glm::vec4 d = TexelAt(p, TLayerMaps::PW, x, y) - TexelAt(paint, TLayerMaps::PW, x, y);
                for (int k = 0; k < 4; ++k) EXPECT_LE(std::abs(d[k]), 0.5f * PaintStep + 1e-6f) << x << "," << y;
                EXPECT_EQ(TexelAt(mk, TLayerMaps::PW, x, y).x, TexelAt(mask, TLayerMaps::PW, x, y).x) << x << "," << y;
            }
        EXPECT_EQ(test::ReadRaw(get(*m.DryPaint, DryPaintMap)), dryPaint);
        const auto dm = ReadFloats(get(*m.DryPaint, DryMaskMap));
        const auto da = ReadFloats(get(*m.DryPaint, DryAttribMap));
        for (std::size_t i = 0; i < dm.size(); ++i) {
            EXPECT_EQ(glm::vec2(dm[i]), glm::vec2(dryMask[i])) << i;
            if (c.FileVersion == -1) {
                EXPECT_EQ(glm::vec2(da[i]), glm::vec2(dryAttrib[i])) << i;
            }
        }
        for (const glm::vec4& f : ReadFloats(get(*m.LBM, "Dist1Map"))) EXPECT_EQ(f, glm::vec4(0.0f));
    }
}

const TGridCase GridCases[] = {
    {"LBMRatio1", 1, 1, -1},
    {"LBMRatio2", 2, 2, -1},
    {"LBMRatio2OlderArtwork", 2, 1, 14},
};
INSTANTIATE_TEST_SUITE_P(Grids, PaintLayerRoundTrip, ::testing::ValuesIn(GridCases),
                         [](const auto& info) { return std::string(info.param.Name); });

class PaintLayerMerge : public test::TTextureOpSuite {};

// Premultiplied paint adds, water adds with velocities weighted by it, settled paint lies over
// the lower layer's; every texel of every grid is merged at LBM ratio 2.
TEST_F(PaintLayerMerge, CompositesOverEveryGrid)
{
    TLayerMaps m(*Shaders, *Op, 2, 2, -1);
    // Multipliers of 1: the settled paint lies over the lower one unchanged (the glaze has its own test).
    m.Settings.SetValue(TSettingId::sFrBarSpinEdit_FB_reduce_multiplier_LayerMerge, 1.0);
    m.Settings.SetValue(TSettingId::sFrBarSpinEdit_FB_reduce_multiplier_top, 1.0);
    TLayerList list;
    TCustomPaintLayer& lower = list.Add(TLayerActivity::ltInactive);
    m.Passes->MakeCopies(lower);
    m.Paint(2);
    m.Passes->SaveActive(lower);
    const auto lowerPaint = ReadFloats(lower.BufferTex(LyPaintMap));
    const auto lowerFlow = ReadFloats(lower.BufferTex(LyFlowMap));

    test::FillTexture(m.PaintMap->Read(PaintMap), [](int, int) { return glm::vec4(0.1f, 0.0f, 0.2f, 0.25f); });
    test::FillTexture(m.LBM->Read(Dist0Map), [](int, int) { return glm::vec4(0.5f, 0.0f, 0.1f, 0.0f); });
    test::FillExact(m.DryPaint->Read(DryPaintMap), [](int x, int) { return x % 2 ? glm::vec4(0.0f) : glm::vec4(0.4f, 0.2f, 0.0f, 0.4f); });
    const auto lowerDry = ReadFloats(lower.BufferTex(LyDryPaintMap));
    m.Passes->MergeActiveInto(lower);

    const auto merged = ReadFloats(lower.BufferTex(LyPaintMap));
    for (std::size_t i = 0; i < merged.size(); ++i) {
        const glm::vec4 want = glm::min(lowerPaint[i] + glm::vec4(0.1f, 0.0f, 0.2f, 0.25f), glm::vec4(1.0f));
        for (int k = 0; k < 4; ++k) EXPECT_NEAR(merged[i][k], want[k], PaintStep) << i;
    }
    const auto flow = ReadFloats(lower.BufferTex(LyFlowMap));
    ASSERT_EQ(flow.size(), std::size_t(m.LW * m.LH));
    for (std::size_t i = 0; i < flow.size(); ++i) {
        // The copy keeps water up to its range.
        const float rho = std::min(lowerFlow[i].x * LayerWaterRange + 0.5f, LayerWaterRange);
        const float s = std::min(lowerFlow[i].w * LayerWaterRange + 0.1f, LayerWaterRange);
        EXPECT_NEAR(flow[i].x * LayerWaterRange, rho, 2.0f * WaterTolerance) << i;
        EXPECT_NEAR(flow[i].w * LayerWaterRange, s, 2.0f * WaterTolerance) << i;
    }
    const auto dry = ReadFloats(lower.BufferTex(LyDryPaintMap));
    for (int y = 0; y < m.DH; ++y)
        for (int x = 0; x < m.DW; ++x) {
            const glm::vec4 low = TexelAt(lowerDry, m.DW, x, y);
            const glm::vec4 top = x % 2 ? glm::vec4(0.0f) : test::Quantize({0.4f, 0.2f, 0.0f, 0.4f}, TGLTextureFormat::tfRGBA);
            const glm::vec4 want = top + (1.0f - top.w) * low;
            for (int k = 0; k < 4; ++k) EXPECT_NEAR(TexelAt(dry, m.DW, x, y)[k], want[k], PaintStep) << x << "," << y;
        }
}

// Settled paint merged over a settled patch of the lower layer glazes as settling does: the
// merge remap's multipliers by how fully the texel is a patch, the lower paint kept whole where
// the settle thresholds preserve it. Each row sets the settings the merge reads on its use.
struct TMergeGlazeCase {
    const char* Name;
    std::vector<std::pair<TSettingId, double>> Settings;
    float PaperWet;    // the active wet state
    float Low, Top;    // the multipliers the settled paint keeps
};
std::ostream& operator<<(std::ostream& os, const TMergeGlazeCase& c) { return os << c.Name; }

class PaintLayerMergeGlaze : public test::TTextureOpSuiteWithParam<TMergeGlazeCase> {};

TEST_P(PaintLayerMergeGlaze, MultipliersAndPreservationFollowTheSettings)
{
    const TMergeGlazeCase& c = GetParam();
    TLayerMaps m(*Shaders, *Op, 1, 2, -1);
    for (const auto& [id, v] : c.Settings) m.Settings.SetValue(id, v);
    TLayerList list;
    TCustomPaintLayer& lower = list.Add(TLayerActivity::ltInactive);
    m.Passes->MakeCopies(lower);
    m.Paint(1);  // every active map holds something; the paint and the wet state follow
    const glm::vec4 low = test::Quantize({0.1f, 0.2f, 0.1f, 0.4f}, TGLTextureFormat::tfRGBA);  // premultiplied
    const glm::vec4 top = test::Quantize({0.2f, 0.1f, 0.0f, 0.3f}, TGLTextureFormat::tfRGBA);
    test::FillExact(lower.BufferTex(LyDryPaintMap), [&](int, int) { return low; });
    test::FillExact(m.DryPaint->Read(DryPaintMap), [&](int x, int) { return x % 3 ? top : glm::vec4(0.0f); });
    test::FillTexture(m.WetMask->Read(MaskMap), [&](int, int) { return glm::vec4(c.PaperWet, 0.0f, 0.0f, 0.0f); });
    m.Passes->MergeActiveInto(lower);

    const auto dry = ReadFloats(lower.BufferTex(LyDryPaintMap));
    for (int y = 0; y < m.DH; ++y)
        for (int x = 0; x < m.DW; ++x) {
            // Where the top layer has no settled paint the lower paint stays as it was.
            const glm::vec4 t = x % 3 ? top * c.Top : glm::vec4(0.0f);
            const glm::vec4 want = t + (1.0f - t.w) * (x % 3 ? low * c.Low : low);
            for (int k = 0; k < 4; ++k) EXPECT_NEAR(TexelAt(dry, m.DW, x, y)[k], want[k], PaintStep) << x << "," << y;
        }
}

using enum TSettingId;
const TMergeGlazeCase MergeGlazeCases[] = {
    {"DryPaperPreservesTheLowerPaint", {}, 0.0f, 1.0f, 0.93f},
    {"NoPreservation", {{sCheckBox_SP_AlphaFix, 0}}, 0.0f, 0.93f, 0.93f},
    {"MergeMultiplier", {{sCheckBox_SP_AlphaFix, 0}, {sFrBarSpinEdit_FB_reduce_multiplier_LayerMerge, 0.5}}, 0.0f, 0.5f, 0.93f},
    {"TopMultiplier", {{sFrBarSpinEdit_FB_reduce_multiplier_top, 0.6}}, 0.0f, 1.0f, 0.6f},
    {"WetterThanTheDryThreshold", {}, 0.5f, 0.93f, 0.93f},
    {"RaisedDryThreshold", {{sFrBarSpinEdit_SP_SettleThre0, 0.6}}, 0.5f, 1.0f, 0.93f},
    {"TopPaintNotThin", {{sFrBarSpinEdit_SP_SettleThre1, 0.2}}, 0.0f, 0.93f, 0.93f},
    {"ThinOnlyOff", {{sFrBarSpinEdit_SP_SettleThre1, 0.2}, {sCheckBox_SP_AlphaFix_thinOnly, 0}}, 0.0f, 1.0f, 0.93f},
    {"LowerPaintBelowThePatchEdges", {{sFrBarSpinEdit_SP_Patch_Remap0, 0.8}, {sFrBarSpinEdit_SP_Patch_Remap1, 0.9}}, 0.5f, 1.0f, 1.0f},
};
INSTANTIATE_TEST_SUITE_P(Rows, PaintLayerMergeGlaze, ::testing::ValuesIn(MergeGlazeCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// The manager over the real passes: a classic swap with the active layer exchanges the paint.
TEST_F(PaintLayerMerge, ClassicSwapExchangesRealContent)
{
    TLayerMaps m(*Shaders, *Op, 2, 1, -1);
    TLayerManager manager;
    manager.Init(*m.Passes);
    manager.SetLayerCount(3);
    m.Paint(2);
    const auto a = ReadFloats(m.PaintMap->Read(PaintMap));
    manager.SwapLayers(0, 2);
    for (const glm::vec4& t : ReadFloats(m.PaintMap->Read(PaintMap))) EXPECT_EQ(t, glm::vec4(0.0f));
    const auto stored = ReadFloats(manager.Layer(2).BufferTex(LyPaintMap));
    for (std::size_t i = 0; i < a.size(); ++i)
        for (int k = 0; k < 4; ++k) EXPECT_NEAR(stored[i][k], a[i][k], 0.5f * PaintStep + 1e-6f) << i;
    EXPECT_EQ(manager.ActiveLayerIndex(), 0);
}

TEST_F(PaintLayerMerge, ClearingSettledPaintOfACopyKeepsItsDryMask)
{
    TLayerMaps m(*Shaders, *Op, 1, 1, -1);
    TLayerList list;
    TCustomPaintLayer& layer = list.Add(TLayerActivity::ltInactive);
    m.Passes->MakeCopies(layer);
    m.Paint(1);
    m.Passes->SaveActive(layer);
    const auto before = ReadFloats(layer.BufferTex(LyDryMaskMap));
    const auto wet = ReadFloats(layer.BufferTex(LyPaintMap));
    m.Passes->ClearCopies(layer, false, true);
    const auto after = ReadFloats(layer.BufferTex(LyDryMaskMap));
    for (std::size_t i = 0; i < after.size(); ++i) {
        EXPECT_EQ(glm::vec2(after[i]), glm::vec2(before[i])) << i;
        EXPECT_NEAR(after[i].z, 0.5f, PaintStep) << i;
    }
    EXPECT_EQ(ReadFloats(layer.BufferTex(LyPaintMap)), wet);
    for (const glm::vec4& t : ReadFloats(layer.BufferTex(LyDryPaintMap))) EXPECT_EQ(t, glm::vec4(0.0f));
}

TEST_F(PaintLayerMerge, CropExpandWidensEachCopyOnItsGrid)
{
    TLayerMaps m(*Shaders, *Op, 2, 4, -1);
    TLayerList list;
    TCustomPaintLayer& layer = list.Add(TLayerActivity::ltInactive);
    m.Passes->MakeCopies(layer);
    m.Passes->CropExpandCopies(layer, {2, 0, 0, 0}, 4, 2);
    EXPECT_EQ(layer.BufferTex(LyPaintMap).Width(), TLayerMaps::PW + 2);
    EXPECT_EQ(layer.BufferTex(LyFlowMap).Width(), m.LW + 1);
    EXPECT_EQ(layer.BufferTex(LyDryMaskMap).Width(), m.DW + 8);
    EXPECT_EQ(layer.BufferTex(LyDryPaintMap).Width(), m.DW + 8);
    // The new margin of the water copy is dry and at rest.
    const auto flow = ReadFloats(layer.BufferTex(LyFlowMap));
    EXPECT_NEAR(flow[0].y, 0.5f, PaintStep);
    EXPECT_EQ(flow[0].x, 0.0f);

    // One texel on each side at ratio 2: 14 paint texels make a lattice of 7, although each
    // margin alone rounds to nothing.
    m.Passes->CropExpandCopies(layer, {1, 0, 1, 0}, 4, 2);
    EXPECT_EQ(layer.BufferTex(LyPaintMap).Width(), TLayerMaps::PW + 4);
    EXPECT_EQ(layer.BufferTex(LyFlowMap).Width(), (TLayerMaps::PW + 4) / 2);
    EXPECT_EQ(layer.BufferTex(LyFlowMap).Height(), m.LH);
}

// A pan of the active layer by whole texels: content moves, the uncovered column takes the clear
// value, and a second move by the same offset does not move it further.
TEST_F(PaintLayerMerge, ActivePanMovesByTheWholeOffsetOnce)
{
    TLayerMaps m(*Shaders, *Op, 1, 1, -1);
    m.Passes->ClearColors.PaintMap = {1.0f, 1.0f, 1.0f, 0.0f};
    m.Paint(1);
    const auto before = ReadFloats(m.PaintMap->Read(PaintMap));
    const glm::vec2 d{1.0f / TLayerMaps::PW, 0.0f};
    m.Passes->TranslateActiveBegin();
    m.Passes->TranslateActive(d);
    m.Passes->TranslateActive(d);
    m.Passes->TranslateActiveEnd();
    const auto after = ReadFloats(m.PaintMap->Read(PaintMap));
    EXPECT_EQ(ReadFloats(m.PaintMap->Write(PaintMap)), after);
    for (int y = 0; y < TLayerMaps::PH; ++y) {
        EXPECT_EQ(TexelAt(after, TLayerMaps::PW, 0, y), glm::vec4(1.0f, 1.0f, 1.0f, 0.0f)) << y;
        for (int x = 1; x < TLayerMaps::PW; ++x)
            EXPECT_EQ(TexelAt(after, TLayerMaps::PW, x, y), TexelAt(before, TLayerMaps::PW, x - 1, y)) << x << "," << y;
    }
}

// A layer is known to hold no paint from its making or a whole clear until anything writes its
// copies; layers only reordered stay known. Expected, per layer: '-' the active layer, 'b' known
// blank, 'p' written (it may hold paint).
struct TBlankCase {
    const char* Name;
    std::function<void(TLayerManager&, TLayerMaps&)> Act;
    const char* Expected;
};
const TBlankCase BlankCases[] = {
    {"NewPainting", [](TLayerManager&, TLayerMaps&) {}, "-bb"},
    {"ActiveLayerChanged", [](TLayerManager& l, TLayerMaps&) { l.SetActiveLayerIndex(1); }, "p-b"},
    {"MergedDown", [](TLayerManager& l, TLayerMaps&) { l.MergeLayers(); }, "-pb"},
    {"EverythingCleared",
     [](TLayerManager& l, TLayerMaps&) {
         l.SetActiveLayerIndex(1);
         l.ClearContent(true, true);
     },
     "b-b"},
    // Part of a copy cleared (the settled paint's half of the packed dry mask) tells nothing.
    {"SettledPaintCleared",
     [](TLayerManager& l, TLayerMaps&) {
         l.SetActiveLayerIndex(1);
         l.ClearContent(false, true);
     },
     "p-p"},
    {"InactiveLayersSwapped", [](TLayerManager& l, TLayerMaps&) { l.SwapLayers(1, 2); }, "-bb"},
    {"InactiveLayerMoved", [](TLayerManager& l, TLayerMaps&) { l.MoveLayer(1, 2); }, "-bb"},
    {"SwappedWithTheActiveLayer", [](TLayerManager& l, TLayerMaps&) { l.SwapLayers(0, 2); }, "-bp"},
    {"Panned", [](TLayerManager& l, TLayerMaps& m) { m.Passes->TranslateCopies(l.Layer(1), {0.25f, 0.0f}); }, "-pb"},
    {"LayerAdded", [](TLayerManager& l, TLayerMaps&) { l.AppendNewLayer(); }, "-bbb"},
};
std::ostream& operator<<(std::ostream& os, const TBlankCase& c) { return os << c.Name; }

class BlankLayer : public test::TTextureOpSuiteWithParam<TBlankCase> {};

TEST_P(BlankLayer, KnownBlankUntilItsCopiesAreWritten)
{
    const TBlankCase& c = GetParam();
    TLayerMaps m(*Shaders, *Op, 2, 1, -1);
    TLayerManager manager;
    manager.Init(*m.Passes);
    manager.SetLayerCount(3);
    m.Paint(2);
    c.Act(manager, m);
    const std::string expected = c.Expected;
    ASSERT_EQ(manager.Count(), int(expected.size()));
    for (int i = 0; i < manager.Count(); ++i) {
        ASSERT_EQ(manager.Layer(i).IsActive(), expected[std::size_t(i)] == '-') << i;
        if (manager.Layer(i).IsActive()) continue;
        const std::optional<glm::vec4> blank = manager.Layer(i).BlankPaint();
        EXPECT_EQ(blank.has_value(), expected[std::size_t(i)] == 'b') << "layer " << i;
        if (!blank) continue;
        EXPECT_EQ(*blank, m.Passes->ClearColors.PaintMap) << i;
        for (const glm::vec4& t : ReadFloats(manager.Layer(i).BufferTex(LyPaintMap))) ASSERT_EQ(t, *blank) << i;
    }
}
INSTANTIATE_TEST_SUITE_P(Operations, BlankLayer, ::testing::ValuesIn(BlankCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// A blank layer's copies take no storage until something asks for them; then all four hold the
// values of the clear that left them blank, even when the clear colours changed since, and a
// mipmapped dry mask set meanwhile samples those values at every level.
struct TPendingCase {
    const char* Name;
    bool AlphaFromRGB;     // the paint's empty value is white (alpha from RGB) or zero
    bool ColoursChanged;   // the clear colours change while the copies are pending
    bool MipMapped;        // the dry-mask copies are mipmapped while pending
};
std::ostream& operator<<(std::ostream& os, const TPendingCase& c) { return os << c.Name; }

class PendingCopies : public test::TTextureOpSuiteWithParam<TPendingCase> {};

TEST_P(PendingCopies, AreMadeOnFirstUseWithTheValuesTheyWereClearedTo)
{
    const TPendingCase& c = GetParam();
    TLayerMaps m(*Shaders, *Op, 2, 2, -1);
    const glm::vec4 paint = c.AlphaFromRGB ? glm::vec4(1.0f, 1.0f, 1.0f, 0.0f) : glm::vec4(0.0f);
    m.Passes->ClearColors.PaintMap = paint;
    const glm::vec4 dryMask = m.Passes->ClearColors.PackedDryMask;
    TLayerManager manager;
    manager.Init(*m.Passes);
    manager.SetLayerCount(3);
    for (int i = 1; i < 3; ++i) {
        TCustomPaintLayer& layer = manager.Layer(i);
        ASSERT_TRUE(layer.CopiesPending()) << i;
        for (int k = 0; k < layer.DescribedCopies().Count(); ++k)
            EXPECT_FALSE(layer.DescribedCopies().At(k).Texture().IsAllocated()) << i << " " << k;
        EXPECT_EQ(layer.BlankPaint(), std::optional<glm::vec4>(paint)) << i;
        EXPECT_GT(layer.DescribedCopies().MemoryBytes(), 0) << "the copies are described";
    }
    if (c.ColoursChanged) m.Passes->ClearColors.PaintMap = glm::vec4(0.25f);
    if (c.MipMapped) manager.SetUseMipMap(true);
    ASSERT_TRUE(manager.Layer(2).CopiesPending()) << "a filter change makes nothing";

    TCustomPaintLayer& layer = manager.Layer(2);
    const std::pair<std::string_view, glm::vec4> expected[] = {
        {LyPaintMap, paint}, {LyDryPaintMap, paint}, {LyFlowMap, TLayerClearColors::FlowCopy}, {LyDryMaskMap, dryMask}};
    for (const auto& [name, value] : expected) {
        SCOPED_TRACE(std::string(name));
        TGLTexture& t = layer.BufferTex(name);
        EXPECT_TRUE(t.IsAllocated());
        for (const glm::vec4& texel : ReadFloats(t))
            for (int ch = 0; ch < 4; ++ch) ASSERT_NEAR(texel[ch], value[ch], PaintStep) << ch;
    }
    EXPECT_FALSE(layer.CopiesPending());
    EXPECT_EQ(layer.BlankPaint(), std::optional<glm::vec4>(paint)) << "made and cleared, still blank";
    EXPECT_TRUE(manager.Layer(1).CopiesPending()) << "only the layer asked for is made";
    if (c.MipMapped) {
        // The smallest level of the dry mask is the mean of the cleared values.
        TGLTexture& dm = layer.BufferTex(LyDryMaskMap);
        ASSERT_EQ(dm.MinFilter(), TGLMinFilter::miLinearMipmapLinear);
        glBindTexture(GL_TEXTURE_2D, dm.Handle());
        const int top = int(std::floor(std::log2(double(std::max(dm.Width(), dm.Height())))));
        float texel[4] = {};
        glGetTexImage(GL_TEXTURE_2D, top, GL_RGBA, GL_FLOAT, texel);
        for (int ch = 0; ch < 4; ++ch) EXPECT_NEAR(texel[ch], dryMask[ch], PaintStep) << ch;
    }
}
INSTANTIATE_TEST_SUITE_P(Clears, PendingCopies,
                         ::testing::Values(TPendingCase{"ZeroPaint", false, false, false},
                                           TPendingCase{"WhitePaperColoursChangedAfter", true, true, false},
                                           TPendingCase{"MipMappedDryMask", false, false, true}),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace
} // namespace quillora
