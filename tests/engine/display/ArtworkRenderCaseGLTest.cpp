// The renderer's programs compiled for the case at hand draw what the general programs draw:
// texel for texel in a float target, within float rounding (a known constant folded into the
// arithmetic moves a value by a few 1e-5, never an 8-bit step), over a table of documents (alpha modes, active layer,
// shifted settled paint, layers hidden or half shown, flat paper, transparent paper, one layer,
// dry layers whose paint maps hold nothing, then wet paint laid into them; on screen, water with
// and without wet darkening, an overlay picture).

#include "DisplayTestFixture.h"

#include "foundation/Finally.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <optional>
#include <string>

namespace quillora {
namespace {

using test::OverWhite;
using test::Premultiplied;

struct TCaseDocument {
    const char* Name;
    int AlphaMode;          // artwork alpha mode value of the fixture (0 alpha from RGB)
    int Layers;             // 1 or 3
    int Active;
    bool Shifted;           // shifted settled paint (the cache render mode)
    bool Export;
    bool TransparentPaper;  // exported with alpha
    float TextureDegree;
    float MiddleAlpha;      // opacity of layer 1 (0 hides it)
    float Blend;
    bool Dry;               // the paint maps hold nothing: settled paint only
    // On screen: water under part of the paper, the wet darkening slider (negative: its
    // default), an overlay picture at half alpha.
    bool Water = false;
    double WetDarkening = -1.0;
    bool Overlay = false;
    // Layers known to hold no paint: the copies of the layers above Painted keep their clear
    // values (from Painted on they hold paint), the active layer's settled paint its clear value
    // with BlankActiveSettled; an underlay picture under the paper. The passes of such layers are
    // left out where they add nothing: LayerPasses is how many are drawn (-1: every one).
    int Painted = 1;
    bool BlankActiveSettled = false, Underlay = false;
    int LayerPasses = -1;
};
std::ostream& operator<<(std::ostream& os, const TCaseDocument& c) { return os << c.Name; }

const TCaseDocument CaseDocuments[] = {
    {"PremultipliedTopActive", 1, 3, 0, false, true, false, 0.8f, 1.0f, 0.5f, false},
    {"PremultipliedShifted", 1, 3, 0, true, true, false, 0.8f, 1.0f, 0.5f, false},
    {"AlphaFromRGBMiddleActive", 0, 3, 1, false, true, false, 0.8f, 1.0f, 0.0f, false},
    {"AlphaFromRGBShiftedBottomActive", 0, 3, 2, true, true, false, 0.8f, 1.0f, 1.0f, false},
    {"FlatPaperMiddleHalf", 1, 3, 0, false, true, false, 0.0f, 0.5f, 0.5f, false},
    {"TransparentPaperMiddleHidden", 1, 3, 1, true, true, true, 0.8f, 0.0f, 0.3f, false},
    {"OneLayer", 1, 1, 0, false, true, false, 0.8f, 1.0f, 0.5f, false},
    {"OneLayerTransparentFlat", 0, 1, 0, true, true, true, 0.0f, 1.0f, 0.5f, false},
    {"ScreenShifted", 1, 3, 0, true, false, false, 0.8f, 1.0f, 0.5f, false},
    {"DryPremultiplied", 1, 3, 1, true, true, false, 0.8f, 1.0f, 0.5f, true},
    {"DryAlphaFromRGB", 0, 3, 0, false, true, false, 0.8f, 1.0f, 0.5f, true},
    {"DryOneLayerTransparent", 1, 1, 0, false, true, true, 0.8f, 1.0f, 0.5f, true},
    {"ScreenWetBottomActive", 0, 3, 2, false, false, false, 0.8f, 1.0f, 0.5f, false, true},
    {"ScreenNoWetDarkeningTopActive", 1, 3, 0, false, false, false, 0.8f, 1.0f, 0.0f, false, true, 0.0},
    {"ScreenTransparentPaperWet", 1, 3, 1, true, false, true, 0.8f, 0.5f, 0.5f, false, true},
    {"ScreenFlatOneLayerOverlay", 1, 1, 0, false, false, false, 0.0f, 1.0f, 0.5f, false, false, -1.0, true},
    {"ScreenDryTransparentOverlay", 0, 3, 1, false, false, true, 0.8f, 1.0f, 0.5f, true, true, -1.0, true},
    // A new painting's blank layers: no layer pass at all, also where the active layer's settled
    // paint would be drawn in the pass below it; drawn where that paint shows and for a layer
    // that may hold paint (the top layer's copies are written when the middle one is made active),
    // over the underlay picture too.
    {"BlankBelowTopActive", 1, 3, 0, false, true, false, 0.8f, 1.0f, 0.5f, false, false, -1.0, false, 3, false, false, 0},
    {"BlankAboveAndBelowRGB", 0, 3, 1, false, false, false, 0.8f, 1.0f, 0.5f, false, true, -1.0, false, 3, false, false, 1},
    {"BlankShiftedNoSettled", 1, 3, 0, true, true, false, 0.8f, 1.0f, 0.5f, false, false, -1.0, false, 3, true, false, 0},
    {"BlankShiftedSettledShown", 0, 3, 0, true, true, false, 0.8f, 1.0f, 0.5f, false, false, -1.0, false, 3, false, false, 1},
    {"BlankOverUnderlayPicture", 1, 3, 1, false, false, true, 0.8f, 1.0f, 0.5f, false, false, -1.0, false, 3, false, true, 1},
    {"BlankMiddleOverPaintedBottom", 1, 3, 0, false, true, false, 0.8f, 0.0f, 0.5f, false, false, -1.0, false, 2, false, false, 1},
};

class ArtworkRenderCase : public test::TDisplaySuite, public ::testing::WithParamInterface<TCaseDocument> {
protected:
    // Wet paint with edges (so the boundary and its clean-paper reads matter), settled paint, and
    // dry-brush coverage on part of the paper, different on every layer; with `dry`, settled
    // paint on every layer and paint maps holding exactly nothing.
    void Paint(const TCaseDocument& c, bool dry)
    {
        const glm::vec3 colors[3] = {{0.9f, 0.1f, 0.1f}, {0.15f, 0.35f, 0.85f}, {0.1f, 0.7f, 0.2f}};
        const auto paint = [&](int layer) {
            return [&c, dry, color = colors[layer], layer](int x, int y) {
                const bool inside = !dry && (x + 7 * layer) % 29 > 9 && (y + 3 * layer) % 23 > 5;
                const float amount = 0.25f + 0.02f * float((x * 7 + y * 3 + layer) % 25);
                if (!inside) return glm::vec4(c.AlphaMode == 0 ? glm::vec4(1.0f, 1.0f, 1.0f, 0.0f) : glm::vec4(0.0f));
                return c.AlphaMode == 0 ? OverWhite(color, amount) : Premultiplied(color, amount);
            };
        };
        test::Fill(ActivePaint(), paint(0));
        if (!c.BlankActiveSettled)
            test::Fill(ActiveSettled(), [&](int x, int y) {
                const float amount = x > 40 && y < 30 ? 0.4f : 0.0f;
                return c.AlphaMode == 0 ? OverWhite({0.2f, 0.2f, 0.5f}, amount) : Premultiplied({0.2f, 0.2f, 0.5f}, amount);
            });
        test::Fill(Sim->DryPaintSet().Read("DryMaskMap"), [](int x, int) { return glm::vec4(0.0f, x < 20 ? 0.6f : 0.0f, 0.0f, 0.0f); });
        for (int i = c.Painted; i < c.Layers; ++i) test::Fill(StoredPaint(i), paint(i));
        if (!dry) return;
        for (int i = c.Painted; i < c.Layers; ++i)
            test::Fill(Paper->LayerManager.Layer(i).BufferTex(layer_maps::LyDryPaintMap), [&c, i](int x, int) {
                const float amount = (x + 9 * i) % 31 > 12 ? 0.5f : 0.0f;
                return c.AlphaMode == 0 ? OverWhite({0.6f, 0.3f, 0.1f}, amount) : Premultiplied({0.6f, 0.3f, 0.1f}, amount);
            });
    }

    // Texels of the fixed-case render that differ from the general programs' render.
    int DifferingFromGeneral(const TCaseDocument& c)
    {
        Renderer->FixedCasePrograms = false;
        const auto general = RenderFloats(c.Export);
        Renderer->FixedCasePrograms = true;
        const auto fixed = RenderFloats(c.Export);
        // Every layer pass drawn, the active layer's and the composite took a fixed case.
        EXPECT_EQ(Renderer->FixedCasePasses(), (c.LayerPasses < 0 ? c.Layers - 1 : c.LayerPasses) + 1 + 1);
        int differing = 0;
        constexpr float rounding = 1e-4f;  // under a tenth of an 8-bit step, under a half-float step
        for (std::size_t i = 0; i < general.size(); ++i) {
            const glm::vec4 d = glm::abs(general[i] - fixed[i]);
            differing += std::max(std::max(d.x, d.y), std::max(d.z, d.w)) > rounding;
        }
        // The document shows paint (the comparison is not between two empty pictures).
        int painted = 0;
        for (const glm::vec4& p : general) painted += test::Luminance(p) < 0.8f;
        EXPECT_GT(painted, int(general.size()) / 10);
        return differing;
    }
};

TEST_P(ArtworkRenderCase, FixedCaseProgramsDrawWhatTheGeneralProgramsDraw)
{
    const TCaseDocument& c = GetParam();
    InitDisplay(96, 64, c.AlphaMode);
    if (c.Layers == 1) Paper->LayerManager.DeleteLayers(2);
    ASSERT_EQ(Paper->LayerManager.Count(), c.Layers);
    Paper->LayerManager.SetActiveLayerIndex(c.Active);
    Paper->ArtworkInfo.LayerBlend = {c.Blend, 0.0f, 0.0f};
    Paper->ArtworkInfo.SetTextureDegree(c.TextureDegree);
    Paper->ArtworkInfo.SetAlphaMode(c.TransparentPaper ? TAlphaMode::amTranslucent : TAlphaMode::amNoAlpha);
    if (c.Layers > 1) Paper->LayerManager.Layer(1).PaintLayerInfo.LayerAlpha = c.MiddleAlpha;
    Sim->Engine().SetRenderCacheMode(c.Shifted ? TRenderCacheMode::rmCache : TRenderCacheMode::rmRaw);
    ASSERT_EQ(Sim->Engine().GetApplyShiftedSettledPaintShader(false), c.Shifted);
    Paint(c, c.Dry);
    if (c.Water) test::Fill(ActiveWater(), [](int x, int y) { return glm::vec4((x + y) % 17 > 6 ? 0.4f : 0.0f, 0.0f, 0.05f, 0.0f); });
    if (c.WetDarkening >= 0.0) Model->SetValue(TSettingId::sFrameSlider_wetDarkening, c.WetDarkening);
    TGLTexture overlay{8, 8, TGLTextureFormat::tfRGBAFloat32};
    if (c.Overlay) {
        test::Fill(overlay, [](int x, int y) { return (x + y) % 2 ? glm::vec4(0.9f, 0.6f, 0.1f, 1.0f) : glm::vec4(0.2f, 0.5f, 0.8f, 0.5f); });
        Display->Overlay.Loaded = true;
        Display->Overlay.Alpha = 0.5f;
        Display->OverlayImage = &overlay;
    }
    TFinally noOverlay{[&] { Display->OverlayImage = nullptr; }};
    TGLTexture underlay{8, 8, TGLTextureFormat::tfRGBAFloat32};
    if (c.Underlay) {
        test::Fill(underlay, [](int x, int y) { return (x + 2 * y) % 3 ? glm::vec4(0.3f, 0.8f, 0.4f, 1.0f) : glm::vec4(0.7f, 0.2f, 0.6f, 0.8f); });
        Display->Underlay.Loaded = true;
        Display->Underlay.Alpha = 0.7f;
        Display->UnderlayImage = &underlay;
    }
    TFinally noUnderlay{[&] {
        Display->Underlay = {};
        Display->UnderlayImage = nullptr;
    }};
    EXPECT_EQ(DifferingFromGeneral(c), 0);
    if (c.Dry) {
        // Wet paint laid into the maps a picture found empty is shown by the next picture.
        Paint(c, false);
        EXPECT_EQ(DifferingFromGeneral(c), 0) << "after wet paint was laid";
    }
    // A general render after a fixed one is the same again: the variant was put back.
    Renderer->FixedCasePrograms = false;
    const auto general = RenderFloats(c.Export);
    Renderer->FixedCasePrograms = true;
    RenderFloats(c.Export);
    Renderer->FixedCasePrograms = false;
    EXPECT_TRUE(RenderFloats(c.Export) == general);
    EXPECT_TRUE(Sim->Shader("ShLayerRender").Defines().empty());
}
INSTANTIATE_TEST_SUITE_P(Documents, ArtworkRenderCase, ::testing::ValuesIn(CaseDocuments),
                         [](const auto& info) { return std::string(info.param.Name); });

// How far from the paint the feathering streaks read it where water flows, in texels of a map
// 512 texels on its larger side: nothing without streaks, everywhere in the visualising modes,
// each factor's shift (at most a tenth of the paper) in the feathering ones.
TEST(StreakWaterReach, FollowsTheFactorsThatMoveTheReads)
{
    const float inf = std::numeric_limits<float>::infinity();
    struct TRow {
        glm::vec4 Streak, On;  // "uEm" (streak, dither, 0, mode), "uEo" (feather, dither, inactive, unit flow)
        std::optional<int> Reach;
    } rows[] = {
        {{0.0f, 0.0f, 0.0f, 2.0f}, {1, 1, 0, 0}, 0},              // no factor
        {{0.01f, 0.02f, 0.0f, 3.0f}, {0, 0, 0, 0}, 0},            // both switched off
        {{0.01f, 0.02f, 0.0f, 2.0f}, {1, 1, 1, 0}, 0},            // an inactive layer shows none
        {{0.01f, 0.0f, 0.0f, 1.0f}, {1, 1, 0, 0}, std::nullopt},  // visualising the flow
        {{0.01f, 0.0f, 0.0f, 0.0f}, {1, 1, 0, 0}, std::nullopt},
        {{0.01f, 0.0f, 0.0f, 2.0f}, {1, 1, 0, 0}, 7},             // 0.01 x 512 = 5.12: 6, and one
        {{0.01f, 0.02f, 0.0f, 4.0f}, {1, 1, 0, 0}, 17},           // both: 15.36
        {{0.01f, 0.02f, 0.0f, 4.0f}, {0, 1, 0, 0}, 12},           // the dither alone: 10.24
        {{5.0f, 5.0f, 0.0f, 2.0f}, {1, 1, 0, 0}, 104},            // each held to 0.1 of the paper
        {{inf, 0.01f, 0.0f, 2.0f}, {1, 1, 0, 0}, 7},              // a non-finite factor moves nothing
    };
    for (const TRow& r : rows) {
        SCOPED_TRACE(testing::Message() << "mode " << r.Streak.w << ", factors " << r.Streak.x << " " << r.Streak.y);
        EXPECT_EQ(StreakWaterReach(r.Streak, r.On, 512), r.Reach);
    }
}

} // namespace
} // namespace quillora
