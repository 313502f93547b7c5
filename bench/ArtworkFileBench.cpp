// Saving and loading a painted 1920 x 1080 artwork of three layers until the bytes are on disk,
// beside zlib at level 1 on the same dump bytes in the same run (the cost of deflating alone).
// Arguments: dry-mask ratio (2, and 4 for the large case); the water lattice at ratio 1.
#include "BenchSim.h"

#include "engine/artwork/Paper.h"
#include "engine/display/ArtworkRenderer.h"
#include "files/Container.h"
#include "files/FileIOManager.h"
#include "foundation/Files.h"
#include "gl/GLTextureTransfer.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>

namespace quillora {
namespace {

namespace fs = std::filesystem;

// Prepares one painted document per dry-mask ratio and times saving it, loading it and deflating
// its raw bytes. The first benchmark to ask for a ratio builds the fixture, which writes a
// reference archive and its unpacked entries; later benchmarks reuse both. Member order matters:
// IO is given pointers to Paper and File, and Passes is given File, so destruction in reverse
// order removes IO first and the session in the base last.
struct TBenchDocument : bench::TBenchSim {
    TCurrentArtworkFile File;
    std::unique_ptr<TLayerPasses> Passes;
    TPaper Paper;
    std::unique_ptr<TFileIOManager> IO;
    std::string Folder, Dumps;
    ~TBenchDocument()
    {
        // Folder stays empty if building fails before the temporary folder exists, and then there
        // is nothing to delete.
        if (!Folder.empty()) DeleteFolder(Folder);
    }
};

// Paint as strokes leave it: washes of a few colours with granulation noise over empty paper.
void PaintLike(TGLTexture& t, unsigned seed)
{
    // A fixed seed repeats the same picture on each run, so file sizes and timings stay
    // comparable.
    std::mt19937 rng(seed);
    std::vector<std::uint8_t> px(std::size_t(t.Width()) * std::size_t(t.Height()) * 4, 0);
    for (int s = 0; s < 40; ++s) {
        const int cx = int(rng() % unsigned(t.Width())), cy = int(rng() % unsigned(t.Height()));
        // A 1920-wide map gives radii from 20 to 211; the max keeps the modulus above zero for
        // maps narrower than 10 texels.
        const int r = 20 + int(rng() % unsigned(std::max(1, t.Width() / 10)));
        const std::uint8_t c[4] = {std::uint8_t(rng()), std::uint8_t(rng()), std::uint8_t(rng()), std::uint8_t(128 + rng() % 128)};
        for (int y = std::max(0, cy - r); y < std::min(t.Height(), cy + r); ++y)
            for (int x = std::max(0, cx - r); x < std::min(t.Width(), cx + r); ++x) {
                // Trims the clamped square to a disc; later discs overwrite earlier ones without
                // blending.
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) > r * r) continue;
                std::uint8_t* p = &px[(std::size_t(y) * std::size_t(t.Width()) + std::size_t(x)) * 4];
                // The XOR touches the three low bits: a channel of 200 lands between 200 and 207,
                // so washes keep their colour but are not flat runs that deflate to almost
                // nothing.
                for (int k = 0; k < 4; ++k) p[k] = std::uint8_t(c[k] ^ (rng() & 7));
            }
    }
    WriteTextureRect(t, {0, 0, t.Width(), t.Height()}, GL_UNSIGNED_BYTE, std::as_bytes(std::span(px)));
}

bench::TBenchCache<int, TBenchDocument>& BenchDocuments()
{
    static bench::TBenchCache<int, TBenchDocument> items([](const int& dryRatio) {
        auto b = std::make_unique<TBenchDocument>();
        b->Make(1920, 1080, dryRatio);
        TModPaintSim& sim = *b->Sim;
        // The fixture lives on the heap, so the addresses handed out here and in parts stay valid
        // when the pointer moves into the cache.
        b->Passes = std::make_unique<TLayerPasses>(
            TActiveLayerMLPPSet{&sim.PaintMapSet(), &sim.LBMSet(), &sim.WetMaskSet(), &sim.DryPaintSet(), &sim.FlowMaskSet()},
            sim.Shaders(), sim.TextureOp(), b->File, sim.Settings());
        b->Passes->ClearColors.PaintMap = sim.GetPaintMapClearColor();
        b->Paper.Init(*b->Passes);
        b->Paper.PaintSimDimensons.Assign(sim.Dimensons());
        b->Paper.LayerManager.SetLayerCount(3);
        // Seeds differ per map, for example 21 for layer 2, map 1, so no two layers hold the same
        // paint while a layer has at most ten maps.
        for (int l = 0; l < 3; ++l)
            for (int i = 0; i < b->Paper.LayerManager.Layer(l).MatLib().Count(); ++i)
                PaintLike(b->Paper.LayerManager.Layer(l).MatLib().At(i).Texture(), unsigned(l * 10 + i));
        b->Paper.LayerManager.ConvertLayerToActive(0);
        TArtworkDocumentParts parts;
        parts.Paper = &b->Paper;
        parts.Sim = &sim;
        parts.ArtworkFile = &b->File;
        b->IO = std::make_unique<TFileIOManager>(parts);
        // Set before the reference save, so that file and the timed ones are written with the same
        // options.
        b->IO->ZipManager.UseThread = false;
        b->IO->FlagSavePreviewFile = false;
        b->Folder = CreateTempFolder("qbench");
        // The dumps as the save writes them, kept for the zlib reference.
        b->Dumps = b->Folder + "dumps.bin";
        // The path goes in without its extension and the file appears as ref.qaw. A throw here
        // reaches the cache's Get, which returns null and leaves the slot empty, so the next
        // request builds again.
        if (!b->IO->SaveArtworkToFile(b->Folder + "ref")) throw EQuilloraError(b->IO->LastErrorMsg);
        auto reader = TArchiveReader::Open(b->Folder + "ref.qaw");
        std::ofstream out(b->Dumps, std::ios::binary);
        // Entries are joined in archive order without the container around them.
        for (std::size_t i = 0; i < reader->Entries().size(); ++i) out << reader->ExtractToMemory(i, 1u << 30);
        return b;
    });
    return items;
}

void BM_ArtworkSave(benchmark::State& state)
{
    TBenchDocument* b = BenchDocuments().Get(int(state.range(0)));
    if (!b) {
        state.SkipWithError(BenchDocuments().Error().c_str());
        return;
    }
    // Each pass rewrites doc.qaw and leaves ref.qaw alone for the load benchmark.
    for (auto _ : state)
        if (!b->IO->SaveArtworkToFile(b->Folder + "doc")) state.SkipWithError(b->IO->LastErrorMsg.c_str());
    state.counters["DocumentMB"] = double(fs::file_size(b->Folder + "doc.qaw")) / 1048576.0;
    state.counters["DumpMB"] = double(fs::file_size(b->Dumps)) / 1048576.0;
}
// Wall time includes waiting for disk and GPU, which CPU time would miss.
BENCHMARK(BM_ArtworkSave)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_ArtworkLoad(benchmark::State& state)
{
    TBenchDocument* b = BenchDocuments().Get(int(state.range(0)));
    if (!b) {
        state.SkipWithError(BenchDocuments().Error().c_str());
        return;
    }
    for (auto _ : state) {
        // Reads the fixture's own file, so loading works even when the save benchmark is filtered
        // out.
        if (!b->IO->LoadArtworkFromFile(b->Folder + "ref")) state.SkipWithError(b->IO->LastErrorMsg.c_str());
        // Waits for queued GL work, so texture uploads count towards the load.
        glFinish();
    }
}
BENCHMARK(BM_ArtworkLoad)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The reference: the same dump bytes deflated at level 1 on one thread and written out.
void BM_ArtworkZlibLevel1(benchmark::State& state)
{
    TBenchDocument* b = BenchDocuments().Get(int(state.range(0)));
    if (!b) {
        state.SkipWithError(BenchDocuments().Error().c_str());
        return;
    }
    std::ifstream in(b->Dumps, std::ios::binary);
    // Read before the loop, which keeps reading the dumps out of the timing.
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    for (auto _ : state) {
        const auto z = DeflateZlib(std::as_bytes(std::span(bytes.data(), bytes.size())), 1);
        // Reopening truncates the previous result, and the stream closes inside the timed pass.
        std::ofstream out(b->Folder + "level1.z", std::ios::binary);
        out.write(reinterpret_cast<const char*>(z.data()), std::streamsize(z.size()));
        out.flush();
        state.counters["CompressedMB"] = double(z.size()) / 1048576.0;
    }
}
BENCHMARK(BM_ArtworkZlibLevel1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace
} // namespace quillora
