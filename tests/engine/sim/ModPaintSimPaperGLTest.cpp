// Map maintenance of the water maps: clearing the stroke's pigment where the paper is dry,
// softening the flow aggregate, resetting the active layer's maps, rebuilding the populations;
// loading a preset's paper pictures.
#include "SimTestFixture.h"
#include "engine/artwork/PaperFolder.h"
#include "foundation/GlobalPaths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <unistd.h>

namespace quillora {
namespace {

using test::FillValue;
using test::ReadFloats;

class ModPaintSimPaperGL : public test::TSimSuite {
protected:
    void SetUp() override
    {
        TSimSuite::SetUp();
        if (IsSkipped()) return;
        InitSim(64, 64);
    }
    // Writes value into texel (x, y) of t (float maps).
    static void Poke(TGLTexture& t, int x, int y, const glm::vec4& v)
    {
        auto data = ReadFloats(t);
        const std::size_t i = (std::size_t(y) * std::size_t(t.Width()) + std::size_t(x)) * 4;
        for (int c = 0; c < 4; ++c) data[i + std::size_t(c)] = v[c];
        WriteTextureRect(t, {0, 0, t.Width(), t.Height()}, GL_FLOAT, std::as_bytes(std::span(data)));
    }
    static glm::vec4 At(TGLTexture& t, int x, int y)
    {
        const auto data = ReadFloats(t);
        const std::size_t i = (std::size_t(y) * std::size_t(t.Width()) + std::size_t(x)) * 4;
        return {data[i], data[i + 1], data[i + 2], data[i + 3]};
    }
};

TEST_F(ModPaintSimPaperGL, SupplementaryPigmentStaysOnlyWhereWaterRemains)
{
    FillValue(Sim->SupPaintMap(), {0.2f, 0.4f, 0.6f, 0.8f});
    Poke(Sim->LBMSet().Read("Dist0Map"), 5, 6, {0.3f, 0.0f, 0.1f, 0.0f});
    Sim->ClearSupPaintMapLeavingWetBits();
    const glm::vec4 wet = At(Sim->SupPaintMap(), 5, 6), dry = At(Sim->SupPaintMap(), 20, 20);
    EXPECT_NEAR(wet.a, 0.8f, 1.0f / 255.0f);
    EXPECT_EQ(dry, glm::vec4(0.0f));
}

TEST_F(ModPaintSimPaperGL, SofteningPullsASpikeTowardsItsNeighboursAndZeroPassesChangeNothing)
{
    TGLTexture& ag = Sim->LBMSet().Read("AggreMap");
    Poke(ag, 10, 10, {1.0f, 0.5f, 0.5f, 1.0f});
    const auto before = ReadFloats(Sim->LBMSet().Read("AggreMap"));
    Sim->SmoothenAggreMap(0);
    EXPECT_EQ(ReadFloats(Sim->LBMSet().Read("AggreMap")), before);
    Sim->SmoothenAggreMap(1);
    const glm::vec4 spike = At(Sim->LBMSet().Read("AggreMap"), 10, 10);
    EXPECT_LT(spike.x, 0.6f);
    EXPECT_GT(spike.x, 0.4f);
    // Both copies agree: the next step reads what was softened, whichever copy it takes.
    EXPECT_EQ(ReadFloats(Sim->LBMSet().Read("AggreMap")), ReadFloats(Sim->LBMSet().Write("AggreMap")));
}

TEST_F(ModPaintSimPaperGL, ResetEmptiesTheActiveLayersMaps)
{
    FillValue(Sim->LBMSet().Read("Dist0Map"), {0.5f, 0.1f, 0.2f, 0.1f});
    FillValue(Sim->WetMaskSet().Read("MaskMap"), glm::vec4(1.0f));
    FillValue(Sim->PaintMapSet().Read("PaintMap"), glm::vec4(0.5f));
    Sim->ResetSimTextureMap();
    for (float v : ReadFloats(Sim->LBMSet().Read("Dist0Map"))) ASSERT_EQ(v, 0.0f);
    for (float v : ReadFloats(Sim->WetMaskSet().Read("MaskMap"))) ASSERT_EQ(v, 0.0f);
    const glm::vec4 empty = Sim->GetPaintMapClearColor();
    EXPECT_EQ(At(Sim->PaintMapSet().Read("PaintMap"), 3, 3), empty);
}

TEST_F(ModPaintSimPaperGL, RebuiltPopulationsHoldTheWaterAndItsMomentum)
{
    Poke(Sim->LBMSet().Read("Dist0Map"), 7, 9, {0.6f, 0.05f, 0.0f, -0.02f});
    Sim->RebuildDistributions();
    const glm::vec4 f14 = At(Sim->LBMSet().Read("Dist1Map"), 7, 9), f58 = At(Sim->LBMSet().Read("Dist2Map"), 7, 9);
    const float sum = f14.x + f14.y + f14.z + f14.w + f58.x + f58.y + f58.z + f58.w;
    EXPECT_GT(sum, 0.0f);
    EXPECT_LT(sum, 0.6f) << "the rest population f0 = rho - sum stays positive";
    // Momentum along x and y keeps the velocity's signs.
    EXPECT_GT(f14.x + f58.x + f58.w - f14.z - f58.y - f58.z, 0.0f);
    EXPECT_LT(f14.y + f58.x + f58.y - f14.w - f58.z - f58.w, 0.0f);
    for (float v : ReadFloats(Sim->LBMSet().Read("Dist1Map"))) ASSERT_GE(v, 0.0f);
}

// A load of the pictures the paper already holds (the painting's factory paper when the paper
// preset it starts with names no pictures of its own) does no work; any other picture, a picture
// file changed on disk, or a texture changed since, loads them anew. The steps run in order.
TEST_F(ModPaintSimPaperGL, LoadingThePicturesThePaperHoldsAgainDoesNoWork)
{
    namespace fs = std::filesystem;
    const std::string factory = FindDefaultDataFolder();
    if (factory.empty()) GTEST_SKIP() << "no factory data folder";
    InitSim(64, 64);  // with the factory paper, sheet 1
    const fs::path preset = fs::temp_directory_path() / ("quillora-paper-preset-" + std::to_string(::getpid()));
    fs::remove_all(preset);
    fs::create_directories(preset);
    TGLTexture& paper = Sim->MLInput().ByName("PaperHeightField")->Texture();
    TGLTexture& disorder = Sim->MLInput().ByName("DisorderMap")->Texture();
    struct TStep {
        const char* Name;
        std::function<void()> Before;
        bool OwnFolder;  // else no preset folder: the factory pictures
        int LOD;
        bool Loads;
    };
    const auto copyOver = [&](int sheet) {
        fs::copy_file(FactoryPaperFile(factory, sheet), preset / "PaperData1.qim", fs::copy_options::overwrite_existing);
    };
    const TStep steps[] = {
        {"the factory paper the painting was made with", {}, false, 1, false},
        {"another level of detail", {}, false, 2, true},
        {"that level again", {}, false, 2, false},
        {"back to the first level", {}, false, 1, true},
        {"the paper prepared since", [&] { Sim->PrepPaperTextureMap(); }, false, 1, true},
        {"the disorder map drawn over since", [&] { disorder.NoteContentChanged(); }, false, 1, true},
        {"the preset's own picture", [&] { copyOver(2); }, true, 1, true},
        {"the same picture file", {}, true, 1, false},
        {"that file replaced by another picture", [&] { copyOver(3); }, true, 1, true},
    };
    for (const TStep& step : steps) {
        SCOPED_TRACE(step.Name);
        if (step.Before) step.Before();
        const std::uint64_t paperBefore = paper.ContentSerial(), disorderBefore = disorder.ContentSerial();
        const TPaperTexturesLoaded loaded = LoadPaperTextures(*Sim, step.OwnFolder ? preset.string() + "/" : "", factory, step.LOD);
        EXPECT_EQ(paper.ContentSerial() != paperBefore, step.Loads);
        EXPECT_EQ(disorder.ContentSerial() != disorderBefore, step.Loads);
        EXPECT_EQ(loaded.DefaultTexture, !step.OwnFolder);
        EXPECT_FLOAT_EQ(loaded.AspectRatio, float(paper.Width()) / float(paper.Height()));
    }
    fs::remove_all(preset);
}

} // namespace
} // namespace quillora
