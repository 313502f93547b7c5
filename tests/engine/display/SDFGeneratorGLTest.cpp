// Layer distance fields: one map per layer that follows the layers, and a field that is high
// inside a layer's wet area and low outside it, for the active layer and a stored one alike.
#include "SimTestFixture.h"

#include "engine/artwork/LayerManager.h"
#include "engine/display/PaintDisplay.h"
#include "engine/display/SDFGenerator.h"
#include "engine/session/PaintingSession.h"
#include "engine/support/SimSupport.h"

#include <gtest/gtest.h>

namespace quillora::test {
namespace {

class LayerSDF : public TSimSuite {
protected:
    void SetUp() override
    {
        TSimSuite::SetUp();
        InitSim(64, 64, 2, 2);
    }
    TSDFGenerator& Gen() { return Session->Display().SDFGenerator(); }
    // A disc of stored water (or wet mask) of radius r texels at the centre of t.
    static void Disc(TGLTexture& t, float value)
    {
        std::vector<float> v(std::size_t(t.Width()) * std::size_t(t.Height()) * 4, 0.0f);
        for (int y = 0; y < t.Height(); ++y)
            for (int x = 0; x < t.Width(); ++x)
                if (std::hypot(x + 0.5f - t.Width() / 2.0f, y + 0.5f - t.Height() / 2.0f) < t.Width() / 4.0f)
                    v[(std::size_t(y) * std::size_t(t.Width()) + std::size_t(x)) * 4] = value;
        WriteTextureRect(t, {0, 0, t.Width(), t.Height()}, GL_FLOAT, std::as_bytes(std::span(v)));
    }
    static float At(TGLTexture& t, int x, int y) { return ReadFloats(t)[(std::size_t(y) * std::size_t(t.Width()) + std::size_t(x)) * 4]; }
};

TEST_F(LayerSDF, OneMapPerLayerFollowingAddAndDelete)
{
    const int layers = Session->Layers().Count();
    EXPECT_EQ(Gen().LayerSDFMap(layers), nullptr);
    ASSERT_NE(Session->Display().LayerSDFMap(layers - 1), nullptr);
    EXPECT_EQ(Session->Display().LayerSDFMap(0)->Width(), 64);
    Session->Layers().AppendNewLayer();
    ASSERT_NE(Gen().LayerSDFMap(layers), nullptr);
    EXPECT_EQ(Gen().MatLib().At(layers).Name(), TSDFGenerator::MapName(layers));
    EXPECT_EQ(TSDFGenerator::MapName(3), "SDFMap03");
    // Deleting map 1 moves the maps after it down, their fields with them.
    TGLTexture* third = Gen().LayerSDFMap(2);
    const GLuint handle = third->Handle();
    Gen().DeleteLayerMaterial(1);
    EXPECT_EQ(Gen().MatLib().At(1).Texture().Handle(), handle);
    EXPECT_EQ(Gen().MatLib().At(1).Name(), "SDFMap01");
}

TEST_F(LayerSDF, FieldsRiseInsideTheWetAreaOfActiveAndStoredLayers)
{
    TLayerManager& layers = Session->Layers();
    Disc(Sim->WetMaskSet().Read("MaskMap"), 1.0f);
    const int stored = layers.ActiveLayerIndex() == 0 ? 1 : 0;
    Disc(layers.Layer(stored).BufferTex(layer_maps::LyFlowMap), 0.3f);
    Session->Support().GenerateAllLayerSDF();
    for (int i : {layers.ActiveLayerIndex(), stored}) {
        TGLTexture& f = *Gen().LayerSDFMap(i);
        EXPECT_GT(At(f, 32, 32), 0.9f) << i;
        EXPECT_LT(At(f, 2, 2), 0.1f) << i;
    }
    // The colour flow reads the active layer's field as the simulation's first map.
    TGLTexture& own = Sim->MLTempSDF().At(0).Texture();
    EXPECT_GT(At(own, own.Width() / 2, own.Height() / 2), 0.9f);
    EXPECT_LT(At(own, 1, 1), 0.1f);
}

// Expansion grows the simulation's own field outward (its edge moves a texel a pass), only
// inside the brush's stroke rectangle when asked; no pass changes nothing.
TEST_F(LayerSDF, ExpansionGrowsTheFieldWhereAsked)
{
    Disc(Sim->WetMaskSet().Read("MaskMap"), 1.0f);
    Session->Support().GenerateLayerSDF(Session->Layers().ActiveLayerIndex());
    TGLTexture& own = Sim->MLTempSDF().At(0).Texture();
    const std::vector<float> before = ReadFloats(own);
    Gen().ExpandSDF(0, false);
    EXPECT_EQ(ReadFloats(own), before);
    // The disc's edge runs about 16 texels from the centre: two passes move it two texels out.
    const float edgeBefore = At(own, 32 + 17, 32);
    Gen().ExpandSDF(2, false);
    EXPECT_GT(At(own, 32 + 17, 32), edgeBefore);
    // Limited to a stroke rectangle over the right half (scene x > 0): the left side stays.
    const std::vector<float> grown = ReadFloats(own);
    Sim->Brush.StrokeRect = {0.5f, -5.0f, 5.0f, 5.0f};
    Gen().ExpandSDF(3, true);
    const std::vector<float> limited = ReadFloats(own);
    auto at = [&](const std::vector<float>& v, int x, int y) { return v[(std::size_t(y) * 64 + std::size_t(x)) * 4]; };
    EXPECT_EQ(at(limited, 32 - 19, 32), at(grown, 32 - 19, 32));
    EXPECT_GT(at(limited, 32 + 19, 32), at(grown, 32 + 19, 32));
}

} // namespace
} // namespace quillora::test
