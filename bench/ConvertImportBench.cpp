// Format conversion and picture import on a 1920 x 1080 paper (dry-mask ratio 2), each against
// the floor of one plain copy pass over the maps it writes: the three-layer RGBA conversion
// (every layer's wet and settled paint) and the full import of a 3000 x 2000 picture (nine
// stages over the three settled maps, no growth of the paper).
#include "engine/artwork/Paper.h"
#include "engine/support/FormatConverter.h"
#include "engine/support/ImageImporter.h"
#include "engine/support/SimSupport.h"
#include "gl/GLTextureTransfer.h"
#include "BenchSim.h"

#include <benchmark/benchmark.h>
#include <epoxy/egl.h>

#include <memory>
#include <vector>

namespace quillora {
namespace {

// Every layer's wet and settled paint: the active maps and the others' copies.
std::vector<TGLTexture*> PaintMaps(TModPaintSim& sim, TLayerManager& layers)
{
    std::vector<TGLTexture*> maps{&sim.PaintMapSet().Read("PaintMap"), &sim.DryPaintSet().Read("DryPaintMap")};
    for (int i = 0; i < layers.Count(); ++i)
        if (i != layers.ActiveLayerIndex())
            for (auto name : {layer_maps::LyPaintMap, layer_maps::LyDryPaintMap}) maps.push_back(&layers.Layer(i).BufferTex(name));
    return maps;
}

// 0 RGBA conversion of three layers, 1 one copy pass over each map it writes.
void BM_ConvertToRGBA(benchmark::State& state)
{
    bench::TBenchSim* b = bench::FullHDBenchSim(state);
    if (!b) return;
    TModPaintSim& sim = *b->Sim;
    TSimSupport& support = b->Session->Support();
    std::vector<TGLTexture*> maps = PaintMaps(sim, b->Session->Paper().LayerManager);
    std::vector<TGLTexture> scratch(maps.size());
    for (std::size_t i = 0; i < maps.size(); ++i) scratch[i].InitFormatSize(maps[i]->Width(), maps[i]->Height(), maps[i]->Format());
    auto run = [&] {
        if (state.range(0) == 0) {
            support.FormatConverter().ConvertFormatToRGBA(0.0f);
        } else {
            for (std::size_t i = 0; i < maps.size(); ++i) sim.TextureOp().CopyTexture(scratch[i], *maps[i]);
        }
    };
    run();
    glFinish();
    for (auto _ : state) {
        run();
        glFinish();
    }
}
BENCHMARK(BM_ConvertToRGBA)->DenseRange(0, 1)->ArgNames({"convert_copy"})->Unit(benchmark::kMillisecond);

// 0 the full import of a 3000 x 2000 picture, 1 one copy pass over the three settled maps.
void BM_ImportPicture(benchmark::State& state)
{
    bench::TBenchSim* b = bench::FullHDBenchSim(state);
    if (!b) return;
    TModPaintSim& sim = *b->Sim;
    TSimSupport& support = b->Session->Support();
    TGLTexture picture(3000, 2000, TGLTextureFormat::tfRGBA);
    std::vector<std::uint8_t> texels(std::size_t(3000) * 2000 * 4, 128);
    WriteTextureRect(picture, {0, 0, 3000, 2000}, GL_UNSIGNED_BYTE, std::as_bytes(std::span(texels)));
    TGLMatLibPingPong& dry = sim.DryPaintSet();
    auto run = [&] {
        if (state.range(0) == 0) {
            support.ImageImporter().ImportImage(picture, 0, false);
        } else {
            for (int i = 0; i < dry.TextureCount(); ++i) sim.TextureOp().CopyTexture(dry.Write(i), dry.Read(i));
        }
    };
    run();
    glFinish();
    for (auto _ : state) {
        run();
        glFinish();
    }
}
BENCHMARK(BM_ImportPicture)->DenseRange(0, 1)->ArgNames({"import_copy"})->Unit(benchmark::kMillisecond);

} // namespace
} // namespace quillora
