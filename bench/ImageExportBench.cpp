// The image export: a 1920 x 1080 PNG export (render, read back, encode, write aside) against
// libpng writing the same pixels in the same run, and a 4000 x 4000 tiled HQ export with the
// outside converter's share of its time.
#include "engine/artwork/Paper.h"
#include "engine/display/ArtworkRenderer.h"
#include "engine/support/SimSupport.h"
#include "files/ArtworkExport.h"
#include "files/ImageConverter.h"
#include "files/ImageFiles.h"
#include "foundation/Files.h"
#include "gl/GLTextureUtils.h"
#include "BenchSim.h"

#include <benchmark/benchmark.h>
#include <png.h>

#include <algorithm>
#include <chrono>
#include <memory>

namespace quillora {
namespace {

struct TBenchExport : bench::TBenchSim {
    std::unique_ptr<TSnapshotter> Snap;
    std::unique_ptr<TArtworkExport> Export;
    std::string Folder;
    ~TBenchExport()
    {
        if (!Folder.empty()) DeleteFolder(Folder);
    }
};

bench::TBenchCache<std::pair<int, int>, TBenchExport>& BenchExports()
{
    static bench::TBenchCache<std::pair<int, int>, TBenchExport> items([](const std::pair<int, int>& size) {
        auto b = std::make_unique<TBenchExport>();
        b->Make(size.first, size.second, 2);
        b->Session->Paper().ArtworkInfo.SetTextureDegree(0.8f);
        b->Snap = std::make_unique<TSnapshotter>(*b->Session);
        b->Export = std::make_unique<TArtworkExport>(*b->Snap);
        b->Export->MaxTextureSize = 16384;
        b->Folder = CreateTempFolder("bench");
        b->Session->Renderer().RenderBitmap(TArtworkRenderOptions{true});  // programs built outside the timing
        return b;
    });
    return items;
}

TOutputParam Param(TBenchExport& b, bool tiled, bool hq)
{
    return TOutputParam::Create({TAlphaMode::amTranslucent, TPaperTexMode::ptFullPaperTex, TPaperColorMode::pcFullColor},
                                tiled, hq, b.Session->Paper().LayerManager.Count());
}

void BM_ExportPNG(benchmark::State& state)
{
    TBenchExport* b = BenchExports().Get({1920, 1080});
    if (b == nullptr) {
        state.SkipWithError(BenchExports().Error().c_str());
        return;
    }
    for (auto _ : state) {
        if (b->Export->SaveArtworkAppearanceToFile(b->Folder + "export", {1920, 1080}, Param(*b, false, false), false,
                                                   TImageFileType::ftPNG, nullptr) != TFileIOResult::srSuccess)
            state.SkipWithError(b->Export->LastExportError.c_str());
    }
}
BENCHMARK(BM_ExportPNG)->Unit(benchmark::kMillisecond)->UseRealTime();

// libpng alone, as it writes by default: the same picture's pixels encoded and written.
void BM_LibpngWriteSamePixels(benchmark::State& state)
{
    TBenchExport* b = BenchExports().Get({1920, 1080});
    if (b == nullptr) {
        state.SkipWithError(BenchExports().Error().c_str());
        return;
    }
    const TBitmap32 picture = b->Session->Renderer().RenderBitmap(TArtworkRenderOptions{true});
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(picture.Width());
    image.height = png_uint_32(picture.Height());
    image.format = PNG_FORMAT_BGRA;  // a TColor32 in memory
    const std::string file = b->Folder + "libpng.png";
    for (auto _ : state)
        if (!png_image_write_to_file(&image, file.c_str(), 0, picture.Pixels().data(), 0, nullptr))
            state.SkipWithError(image.message);
    state.counters["bytes"] = double(GetFileSizeByName(file));
}

// Our writer alone on the same pixels (filtered and deflated on every core).
void BM_EncodePNGSamePixels(benchmark::State& state)
{
    TBenchExport* b = BenchExports().Get({1920, 1080});
    if (b == nullptr) {
        state.SkipWithError(BenchExports().Error().c_str());
        return;
    }
    const TBitmap32 picture = b->Session->Renderer().RenderBitmap(TArtworkRenderOptions{true});
    std::size_t bytes = 0;
    double encode = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        const std::string png = EncodePNG(picture, true);
        encode += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        bytes = png.size();
        WriteFileAside(b->Folder + "ours.png", png);
    }
    state.counters["bytes"] = double(bytes);
    state.counters["encode_ms"] = encode / double(std::max<benchmark::IterationCount>(1, state.iterations()));
}
BENCHMARK(BM_EncodePNGSamePixels)->Unit(benchmark::kMillisecond)->UseRealTime();

// Where the export's time goes, part by part in one fixture: the GPU passes of the picture, the
// read-back into a kept picture, the PNG encoded, and its file written aside (mean milliseconds
// each). The same passes
// drawn with the general programs (no case fixed at compile time) run in the same loop, for the
// gain of the fixed-case programs under the same load.
void BM_ExportPNGParts(benchmark::State& state)
{
    TBenchExport* b = BenchExports().Get({1920, 1080});
    if (b == nullptr) {
        state.SkipWithError(BenchExports().Error().c_str());
        return;
    }
    TGLTexture target(1920, 1080, TGLTextureFormat::tfRGBA);
    TBitmap32 picture;
    std::vector<std::byte> filtered;
    double render = 0, renderGeneral = 0, readBack = 0, encode = 0, write = 0;
    using TClock = std::chrono::steady_clock;
    const auto ms = [](TClock::time_point from, TClock::time_point to) {
        return std::chrono::duration<double, std::milli>(to - from).count();
    };
    for (auto _ : state) {
        const auto t0 = TClock::now();
        b->Session->Renderer().Render(target, TArtworkRenderOptions{true});
        glFinish();
        const auto t1 = TClock::now();
        TextureToBitmap32(&target, picture);
        const auto t2 = TClock::now();
        const std::string png = EncodePNG(picture, true, filtered);
        const auto t3 = TClock::now();
        WriteFileAside(b->Folder + "parts.png", png);
        const auto t4 = TClock::now();
        render += ms(t0, t1), readBack += ms(t1, t2), encode += ms(t2, t3), write += ms(t3, t4);
        state.PauseTiming();
        b->Session->Renderer().FixedCasePrograms = false;
        const auto g0 = TClock::now();
        b->Session->Renderer().Render(target, TArtworkRenderOptions{true});
        glFinish();
        renderGeneral += ms(g0, TClock::now());
        b->Session->Renderer().FixedCasePrograms = true;
        state.ResumeTiming();
    }
    const double n = double(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.counters["render_ms"] = render / n;
    state.counters["render_general_ms"] = renderGeneral / n;
    state.counters["readback_ms"] = readBack / n;
    state.counters["encode_ms"] = encode / n;
    state.counters["write_ms"] = write / n;
}
BENCHMARK(BM_ExportPNGParts)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LibpngWriteSamePixels)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ExportTiledHQ4000(benchmark::State& state)
{
    TBenchExport* b = BenchExports().Get({1000, 1000});
    if (b == nullptr) {
        state.SkipWithError(BenchExports().Error().c_str());
        return;
    }
    const std::int64_t before = ConverterMilliseconds();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        if (b->Export->SaveArtworkAppearanceToFile(b->Folder + "big", {4000, 4000}, Param(*b, true, true), false,
                                                   TImageFileType::ftPNG, nullptr) != TFileIOResult::srSuccess)
            state.SkipWithError(b->Export->LastExportError.c_str());
    }
    const double total = double(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
    state.counters["converter_share"] = total > 0 ? double(ConverterMilliseconds() - before) / total : 0.0;
}
BENCHMARK(BM_ExportTiledHQ4000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// ---- on-canvas aids: the snapshot export of a square paper at its own size (what the window's
// export runs: the snapshot parameters' output record, SaveArtworkImageFile, written aside)
// against the renderer's own PNG of the same paper in the same run. The goal's side is 4096, at
// dry-mask ratio 1 (the smallest dry mask). The label gives the paper's GPU memory as the
// simulation reports it (active maps, inactive layers, undo).
TBenchExport* SquarePaper(benchmark::State& state)
{
    static bench::TBenchCache<int, TBenchExport> items([](const int& side) {
        auto b = std::make_unique<TBenchExport>();
        b->Make(side, side, 1);
        b->Snap = std::make_unique<TSnapshotter>(*b->Session);
        b->Export = std::make_unique<TArtworkExport>(*b->Snap);
        b->Export->MaxTextureSize = 16384;
        b->Folder = CreateTempFolder("bench");
        b->Session->Renderer().RenderBitmap(TArtworkRenderOptions{true});
        return b;
    });
    TBenchExport* b = items.Get(int(state.range(0)));
    if (b == nullptr) state.SkipWithError(items.Error().c_str());
    return b;
}

void BM_SnapshotExportPNGOwnSize(benchmark::State& state)
{
    TBenchExport* b = SquarePaper(state);
    if (b == nullptr) return;
    const int side = int(state.range(0));
    TSnapshotParams params;
    params.OutputDim = {side, side};
    params.RenderMode = MakeOutputRenderMode(TAlphaMode::amNoAlpha, false);
    const TOutputParam out = params.AsOutputParam(b->Snap->LayerCount());
    for (auto _ : state)
        if (b->Export->SaveArtworkImageFile(b->Folder + "snap.png", TImageFileType::ftPNG, params.OutputDim, out, false,
                                            nullptr) != TFileIOResult::srSuccess)
            state.SkipWithError(b->Export->LastExportError.c_str());
    state.SetLabel(b->Session->Support().ReportArtworkMemoryUsage());
}
BENCHMARK(BM_SnapshotExportPNGOwnSize)->Arg(4096)->Arg(2048)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_RendererToPNGOwnSize(benchmark::State& state)
{
    TBenchExport* b = SquarePaper(state);
    if (b == nullptr) return;
    for (auto _ : state) b->Session->Renderer().RenderToPNG(b->Folder + "renderer.png");
}
BENCHMARK(BM_RendererToPNGOwnSize)->Arg(4096)->Arg(2048)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace
} // namespace quillora
