// The eye-dropper on a painted state: the overlay, each layer's wet then dry paint and the
// underlay are probed in that order, and the first real colour wins.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/brushlink/EyeDropperProbes.h"
#include "engine/artwork/LayerManager.h"
#include "engine/brushlink/PaperSampler.h"
#include "SimTestFixture.h"

namespace quillora {
namespace {

using TColorOpt = std::optional<glm::vec4>;

// One row of the table: the paint put into each source and the name of the probe that should win.
// An overlay or underlay given as std::nullopt is passed on as a null texture, which differs from
// a texture that is present but too faint to count.
struct TProbeCase {
    const char* Name;
    TColorOpt Overlay;
    bool OverlayMultiply;
    glm::vec4 ActiveWet, ActiveDry, SecondWet, SecondDry;
    TColorOpt Underlay;
    float SecondAlpha;
    bool IncludeLayers;
    const char* Expected;   // probe name, or "" for none (the empty-paper colour)
};
// Lets GoogleTest print a failing row by its name instead of dumping the struct's raw bytes.
std::ostream& operator<<(std::ostream& os, const TProbeCase& c) { return os << c.Name; }

constexpr glm::vec4 Empty{0.0f};
constexpr glm::vec4 Red{204 / 255.0f, 0, 0, 1}, Green{0, 153 / 255.0f, 0, 1}, Blue{0, 0, 1, 1}, Grey{0.4f, 0.4f, 0.4f, 1};
// Ochre and Faint lie on either side of the opacity the rows rely on: alpha 0.6 is expected to
// count as a colour, alpha 0.1 to fall through. In multiply mode the rows expect the tint to
// decide instead, so Faint counts there and opaque White does not.
constexpr glm::vec4 Ochre{0.8f, 0.6f, 0.2f, 0.6f};
constexpr glm::vec4 Faint{0.2f, 0.2f, 0.2f, 0.1f}, White{1, 1, 1, 1};

// Sources below the expected winner mostly stay filled with other colours, so a probe taken out of
// order shows up as a wrong name and usually as a wrong colour too.
const TProbeCase ProbeCases[] = {
    {"OpaqueOverlayFirst", Ochre, false, Red, Green, Blue, Grey, White, 1, true, "Overlay"},
    {"FaintOverlayFallsThrough", Faint, false, Red, Green, Blue, Grey, White, 1, true, "Layer0.Wet"},
    {"WhiteOverlayInMultiplyFallsThrough", White, true, Red, Green, Blue, Grey, White, 1, true, "Layer0.Wet"},
    {"TintedOverlayInMultiplyCounts", Faint, true, Red, Green, Blue, Grey, White, 1, true, "Overlay"},
    {"ActiveDryUnderNoWetPaint", std::nullopt, false, Empty, Green, Blue, Grey, White, 1, true, "Layer0.Dry"},
    {"SecondLayerWet", std::nullopt, false, Empty, Empty, Blue, Grey, White, 1, true, "Layer1.Wet"},
    {"SecondLayerDry", std::nullopt, false, Empty, Empty, Empty, Grey, White, 1, true, "Layer1.Dry"},
    {"HiddenLayerSkipped", std::nullopt, false, Empty, Empty, Blue, Grey, Ochre, 0, true, "Underlay"},
    {"LayersExcluded", std::nullopt, false, Red, Green, Blue, Grey, Ochre, 1, false, "Underlay"},
    {"FaintUnderlayIsNoColour", std::nullopt, false, Empty, Empty, Empty, Empty, Faint, 1, true, ""},
    {"NothingAtAll", std::nullopt, false, Empty, Empty, Empty, Empty, std::nullopt, 1, true, ""},
};

class EyeDropperGL : public test::TSimSuiteWithParam<TProbeCase> {
protected:
    TLayerManager* Layers = nullptr;

    void SetUp() override
    {
        TSimSuiteWithParam::SetUp();
        // A skip raised in the base SetUp only returns from that function, so without this check
        // the code below would go on to set up a simulation in a skipped test.
        if (IsSkipped()) return;
        InitSim(64, 64);
        // Two layers: the active one and one below it.
        Layers = &Session->Layers();
        Layers->SetLayerCount(2);
    }
    void Fill(TGLTexture& t, const glm::vec4& c) { Sim->TextureOp().ClearTexture(t, c); }
};

TEST_P(EyeDropperGL, ProbeOrderOnAPaintedState)
{
    const TProbeCase& c = GetParam();
    // The fills below need exactly this arrangement: layer 1 must exist, and layer 0 must be the
    // active one for the simulation's own maps to stand for it.
    ASSERT_EQ(Layers->Count(), 2);
    ASSERT_TRUE(Layers->Layer(0).IsActive());
    Layers->Layer(0).PaintLayerInfo.LayerAlpha = 1;
    Layers->Layer(1).PaintLayerInfo.LayerAlpha = c.SecondAlpha;
    Fill(Sim->PaintMapSet().Read("PaintMap"), c.ActiveWet);
    Fill(Sim->DryPaintSet().Read("DryPaintMap"), c.ActiveDry);
    // Layer 1 is not active, so its paint goes into the layer's stored buffers and not into the
    // simulation's maps filled above.
    Fill(Layers->Layer(1).BufferTex(layer_maps::LyPaintMap), c.SecondWet);
    Fill(Layers->Layer(1).BufferTex(layer_maps::LyDryPaintMap), c.SecondDry);
    // Each texture is filled with one colour, so 4 x 4 texels are enough although the sources give
    // the paper's size as their extent.
    TGLTexture overlay(4, 4), underlay(4, 4);
    if (c.Overlay) Fill(overlay, *c.Overlay);
    if (c.Underlay) Fill(underlay, *c.Underlay);

    TEyeDropperSources src;
    src.Overlay = c.Overlay ? &overlay : nullptr;
    src.OverlayInMultiplyMode = c.OverlayMultiply;
    src.OverlayDim = Sim->PaperSize();
    src.Underlay = c.Underlay ? &underlay : nullptr;
    src.UnderlayDim = Sim->PaperSize();
    src.IncludePaintLayers = c.IncludeLayers;
    TPaperSampler sampler(Sim->TextureOp());
    // Any position on the paper would do, since each source that is filled has the same colour
    // everywhere.
    const std::vector<TEyeDropperProbe> probes = MakeEyeDropperProbes(sampler, *Sim, Layers, src, {1.0f, -0.5f});
    TEyeDropper dropper;
    const glm::vec4 clear = Sim->GetPaintMapClearColor();
    const int accepted = dropper.SampleColor(probes, clear, false);
    // A negative index means that no probe was accepted; it becomes the empty name, which is how
    // the table writes that outcome.
    const std::string name = accepted >= 0 ? probes[std::size_t(accepted)].Name : "";
    EXPECT_EQ(name, c.Expected);
    // Stays the clear colour when no probe wins, so the rows with an empty name also check the
    // colour the dropper falls back to.
    glm::vec4 expected = clear;
    if (name == "Overlay") expected = *c.Overlay;
    else if (name == "Layer0.Wet") expected = c.ActiveWet;
    else if (name == "Layer0.Dry") expected = c.ActiveDry;
    else if (name == "Layer1.Wet") expected = c.SecondWet;
    else if (name == "Layer1.Dry") expected = c.SecondDry;
    else if (name == "Underlay") expected = *c.Underlay;
    // The tolerance is just over half an 8-bit step: Faint's alpha of 0.1 is 25.5 steps, so it may
    // come back as 25 or 26, while an error of a whole step fails.
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(dropper.CurrentColor()[k], expected[k], 0.6f / 255) << "channel " << k;
    EXPECT_EQ(dropper.SampleTextureEnabled(), accepted < 0);
}
INSTANTIATE_TEST_SUITE_P(Table, EyeDropperGL, ::testing::ValuesIn(ProbeCases),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace
} // namespace quillora
