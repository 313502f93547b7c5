// Switching paper presets on a 1920 x 1080 paper: reloading a preset's 2048 x 2048 paper picture
// (decode, upload of both pictures, the paper texture map made again), next to what it is
// measured against: one decode of the same JPEG alone, and one preparation of the paper texture
// map alone. The picture is made once per run by ImageMagick's convert.
#include "engine/artwork/FactoryPaper.h"
#include "engine/artwork/PaperFolder.h"
#include "engine/sim/ModPaintSim.h"
#include "foundation/GlobalPaths.h"
#include "BenchSim.h"

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace quillora {
namespace {

namespace fs = std::filesystem;

// A preset folder holding a 2048 x 2048 grey paper picture, removed when the run ends; Path is
// "" when it cannot be made.
struct TPresetFolder {
    fs::path Dir = fs::temp_directory_path() / ("quillora-paper-bench-" + std::to_string(::getpid()));
    std::string Path;
    TPresetFolder()
    {
        std::error_code ec;
        fs::create_directories(Dir, ec);
        const std::string picture = (Dir / "PaperData1.qim").string();
        const std::string command = "convert -size 2048x2048 -seed 7 plasma:grey40-grey80 -colorspace Gray -quality 92 jpg:'" +
                                    picture + "' 2>/dev/null";
        if (std::system(command.c_str()) == 0 && fs::is_regular_file(picture, ec)) Path = Dir.string() + "/";
    }
    ~TPresetFolder()
    {
        std::error_code ec;
        fs::remove_all(Dir, ec);
    }
};

const std::string& PresetFolder()
{
    static const TPresetFolder folder;
    return folder.Path;
}

std::vector<std::uint8_t> Bytes(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// 0 a preset's paper reloaded, 1 its JPEG decoded alone, 2 the paper texture map prepared alone.
void BM_PaperPresetReload(benchmark::State& state)
{
    bench::TBenchSim* b = bench::FullHDBenchSim(state);
    if (!b) return;
    const std::string& folder = PresetFolder();
    const std::string factory = FindDefaultDataFolder();
    if (folder.empty() || factory.empty()) {
        state.SkipWithError("no 2048 x 2048 picture (convert) or no factory data folder");
        return;
    }
    TModPaintSim& sim = *b->Sim;
    const std::vector<std::uint8_t> jpeg = Bytes(folder + "PaperData1.qim");
    const int what = int(state.range(0));
    auto run = [&] {
        switch (what) {
        case 0: benchmark::DoNotOptimize(LoadPaperTextures(sim, folder, factory, 1)); break;
        case 1: benchmark::DoNotOptimize(DecodeJPEG(jpeg, "PaperData1.qim", 4096)); break;
        default: sim.PrepPaperTextureMap();
        }
    };
    run();
    glFinish();
    for (auto _ : state) {
        run();
        glFinish();
    }
}
BENCHMARK(BM_PaperPresetReload)->DenseRange(0, 2)->ArgNames({"reload_decode_prep"})->Unit(benchmark::kMillisecond);

} // namespace
} // namespace quillora
