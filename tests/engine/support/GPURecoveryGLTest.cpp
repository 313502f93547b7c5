// A fault of a pass in the middle of a stroke: the stroke ends, every layer's maps are as the last
// completed pass left them, bit for bit, and the next stroke paints. When the textures cannot be
// made anew, the paper falls back to the safe size after every layer's maps were written as
// loadable texture dumps.
#include "SimTestFixture.h"

#include "brush/BrushHead.h"
#include "engine/artwork/LayerManager.h"
#include "engine/gpu/GPUTextureBuffer.h"
#include "engine/session/PaintingSession.h"
#include "engine/support/GPURecovery.h"
#include "engine/support/SimSupport.h"
#include "engine/undo/UndoManager.h"
#include "foundation/Files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>

#include <unistd.h>

namespace quillora::test {
namespace {

namespace fs = std::filesystem;

class GPURecovery : public TSimSuite {
protected:
    void SetUp() override
    {
        TSimSuite::SetUp();
        InitSim(64, 64, 1, 2);
        // The inactive layers hold paint of their own.
        for (int i = 1; i < Session->Layers().Count(); ++i) {
            FillValue(Session->Layers().Layer(i).BufferTex(layer_maps::LyPaintMap), {0.1f * float(i), 0.2f, 0.3f, 0.4f});
            FillValue(Session->Layers().Layer(i).BufferTex(layer_maps::LyDryPaintMap), {0.3f, 0.1f * float(i), 0.2f, 0.5f});
        }
    }
    TSimSupport& Support() { return Session->Support(); }

    void Pose(float x, float pressure)
    {
        Session->SetBrushPose({{x, 0.05f - 0.45f * pressure, 0.0f}, -20.0f, 0.0f, 0.0f, pressure}, true);
        Session->Step();
    }
    // Every map of every layer as the painting holds it.
    std::vector<TMapDump> AllMaps()
    {
        std::vector<TMapDump> maps = Session->ReadMaps();
        TLayerManager& layers = Session->Layers();
        for (int i = 0; i < layers.Count(); ++i) {
            if (i == layers.ActiveLayerIndex()) continue;
            TGLMaterialLibrary& lib = layers.Layer(i).MatLib();
            for (int k = 0; k < lib.Count(); ++k) {
                TGLTexture& t = lib.At(k).Texture();
                maps.push_back({layers.Layer(i).FolderName() + "/" + lib.At(k).Name(), t.Width(), t.Height(), ReadFloats(t)});
            }
        }
        return maps;
    }
    // Paints until the fault: the hook throws in the given pass of the stroke's frames, after
    // noting what the maps were when that pass began.
    std::vector<TMapDump> StrokeWithFault(int faultPass)
    {
        for (int i = 0; i < 3; ++i) Pose(-2.0f, 0.0f);
        Session->StrokeDown();
        std::vector<TMapDump> atFault;
        int passes = 0;
        Sim->OnPassDrawn = [&](TGLFBORenderer& fbo) {
            if (++passes != faultPass) return;
            atFault = AllMaps();
            throw EGLError("injected fault in " + fbo.Name());
        };
        for (int i = 0; i < 12 && atFault.empty(); ++i) Pose(-2.0f + 0.3f * float(i), 0.8f);
        Sim->OnPassDrawn = nullptr;
        return atFault;
    }
};

TEST_F(GPURecovery, AFaultMidStrokeEndsItKeepsEveryMapAndLaterStrokesPaint)
{
    const std::vector<TMapDump> atFault = StrokeWithFault(40);
    ASSERT_FALSE(atFault.empty()) << "the stroke never reached the faulting pass";
    EXPECT_FALSE(Session->Head().IsStroking());
    EXPECT_FALSE(Sim->Brush.Stroking);
    EXPECT_FALSE(Session->Undo().StrokeInProgress());
    EXPECT_NE(std::find(Host.Calls.begin(), Host.Calls.end(), "brush up"), Host.Calls.end());
    const std::vector<TMapDump> after = AllMaps();
    ASSERT_EQ(after.size(), atFault.size());
    for (std::size_t i = 0; i < after.size(); ++i) EXPECT_TRUE(after[i] == atFault[i]) << after[i].Name;
    EXPECT_EQ(Sim->Dimensons().GetPaintMapDim().Width, 64);
    EXPECT_EQ(Support().GPURecovery().ErrorCount(), 1);

    // The painting goes on: a new stroke lays pigment.
    const std::vector<float> before = ReadFloats(Sim->PaintMapSet().Read("PaintMap"));
    for (int i = 0; i < 3; ++i) Pose(1.0f, 0.0f);
    Session->StrokeDown();
    for (int i = 0; i < 8; ++i) Pose(1.0f + 0.2f * float(i), 0.8f);
    Session->StrokeUp();
    Pose(3.0f, 0.0f);
    const std::vector<float> later = ReadFloats(Sim->PaintMapSet().Read("PaintMap"));
    double added = 0;
    for (std::size_t i = 3; i < later.size(); i += 4) added += std::max(0.0f, later[i] - before[i]);
    EXPECT_GT(added, 1.0);
    // The interrupted stroke is one undo step of its own.
    EXPECT_GE(Session->Undo().UndoCount(), 2);
}

// When the maps cannot be kept, the paper is made anew cleared at the painting's own size and
// grids, after dumps of every layer that load back as they were.
TEST_F(GPURecovery, AFailedRecreationClearsThePaperAtItsSizeAfterLoadableDumps)
{
    // Not in the temporary folder: other suites count its entries while they run.
    const char* home = std::getenv("XDG_DATA_HOME");
    const fs::path root = (home ? fs::path(home) : fs::temp_directory_path()) / ("quillora-recovery-" + std::to_string(::getpid()));
    Support().GPURecovery().RecoveryRoot = root.string();
    Support().GPURecovery().OnBeforeRecreate = [] { throw EGLError("injected: no texture can be made"); };
    const std::vector<TMapDump> atFault = StrokeWithFault(25);
    ASSERT_FALSE(atFault.empty());
    EXPECT_EQ(Sim->Dimensons().GetPaintMapDim().Width, 64);
    EXPECT_EQ(Sim->Dimensons().GetPaintMapDim().Height, 64);
    EXPECT_EQ(Sim->Dimensons().GetDryMaskDim().Width, 128);
    EXPECT_EQ(Sim->Dimensons().LBMRatio, 1);
    EXPECT_EQ(Sim->DryPaintSet().Read("DryMaskMap").Width(), 128);
    EXPECT_EQ(Session->Undo().UndoCount(), 0);
    const std::string folder = Support().GPURecovery().LastDumpFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_TRUE(std::any_of(Host.Calls.begin(), Host.Calls.end(),
                            [&](const std::string& c) {
                                return c.find("notify GPU recovery") == 0 && c.find("64 x 64") != std::string::npos &&
                                       c.find(folder) != std::string::npos;
                            }));
    // Every layer's maps are there and load back as they were.
    int checked = 0;
    for (const TMapDump& m : atFault) {
        const std::string name = m.Name.find('/') == std::string::npos ? "Ly00/" + m.Name : m.Name;
        const fs::path file = fs::path(folder) / (name + ".raw");
        ASSERT_TRUE(fs::exists(file)) << file;
        std::ifstream in(file, std::ios::binary);
        // The dump's component size tells the map's format: bytes, halves or floats.
        const std::int64_t bytes = std::int64_t(fs::file_size(file));
        const std::int64_t perChannel = (bytes - TGPUTextureBuffer::DumpHeaderBytes) / (std::int64_t(m.Width) * m.Height * 4);
        const TGLTextureFormat format = perChannel == 1   ? TGLTextureFormat::tfRGBA
                                        : perChannel == 2 ? TGLTextureFormat::tfRGBAFloat16
                                                          : TGLTextureFormat::tfRGBAFloat32;
        TGLTexture t(m.Width, m.Height, format);
        TGPUTextureBuffer b;
        b.Init(false, nullptr);
        b.LoadDump(in, bytes, t, false);
        EXPECT_EQ(ReadFloats(t), m.Texels) << name;
        ++checked;
    }
    EXPECT_GE(checked, 6);
    fs::remove_all(root);
}

TEST_F(GPURecovery, TheMemoryLineNamesItsPartsInOrder)
{
    // The free memory as measured, or "unknown" while no driver query has answered.
    for (const int freeMB : {0, 700}) {
        Support().LastGPUAvailableMemoryMB = freeMB;
        const std::string line = Support().ReportArtworkMemoryUsage();
        const std::string free = freeMB > 0 ? R"(\d+ MB)" : "unknown";
        EXPECT_TRUE(std::regex_match(line, std::regex(R"(Act: \d+ MB Inact: \d+ MB Cch: \d+ MB Thm: \d+ MB Undo: \d+ MB Free: )" + free)))
            << line;
    }
    Support().LastGPUAvailableMemoryMB = 0;
}

// The settings' maintenance button: the dry mask's free channels go, apart and coverage stay.
TEST_F(GPURecovery, ClearingTheDryMaskFreeChannelsKeepsApartAndCoverage)
{
    FillValue(Sim->DryPaintSet().Read("DryMaskMap"), {0.25f, 0.5f, 0.75f, 1.0f});
    Support().ClearDryMaskZWChannels();
    for (TGLTexture* t : {&Sim->DryPaintSet().Read("DryMaskMap"), &Sim->DryPaintSet().Write("DryMaskMap")}) {
        const std::vector<float> m = ReadFloats(*t);
        EXPECT_NEAR(m[0], 0.25f, 1.0f / 255.0f);
        EXPECT_NEAR(m[1], 0.5f, 1.0f / 255.0f);
        EXPECT_EQ(m[2], 0.0f);
        EXPECT_EQ(m[3], 0.0f);
    }
}

} // namespace
} // namespace quillora::test
