// Headless playback of the demo recording: frames per second of brush and simulation together
// (pose, brush physics, mesh upload, one simulation step per frame) at 768 x 512 and 1920 x 1080.
// The larger paper plays a shortened part of the recording: its first strokes.
#include "BenchSim.h"
#include "playback/HeadlessPlayer.h"
#include "foundation/GlobalPaths.h"
#include "gl/GLContext.h"
#include "gl/GLError.h"

#include <benchmark/benchmark.h>
#include <epoxy/egl.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace quillora {
namespace {

namespace fs = std::filesystem;

// The header and the first frameCount frames of the recording, as a file of their own.
std::string ShortenedRecording(const std::string& source, int frameCount)
{
    std::ifstream in(source, std::ios::binary);
    std::string line, text;
    for (int n = 0; n < 5 + frameCount && std::getline(in, line); ++n) text += line + "\n";
    const fs::path out = fs::temp_directory_path() / ("quillora-playback-bench-" + std::to_string(frameCount) + ".qst");
    std::ofstream(out, std::ios::binary) << text;
    return out.string();
}

void BM_PlaybackDemo(benchmark::State& state)
{
    const int w = int(state.range(0)), h = int(state.range(1)), frames = int(state.range(2));
    const std::string demo = bench::DemoRecording();
    if (demo.empty()) {
        state.SkipWithError("demo recording data/demo/demo.qst not found");
        return;
    }
    std::unique_ptr<TEGLHeadlessContext> context;
    try {
        if (eglGetCurrentContext() == EGL_NO_CONTEXT) context = std::make_unique<TEGLHeadlessContext>();
        if (context) context->MakeCurrent();
        SetGLErrorChecking(false);  // as in release: no polling per pass
        const std::string file = frames > 0 ? ShortenedRecording(demo, frames) : demo;
        int played = 0;
        double seconds = 0;
        for (auto _ : state) {
            state.PauseTiming();
            THeadlessPlayerOptions options;
            options.Width = w;
            options.Height = h;
            auto player = std::make_unique<THeadlessPlayer>(options);
            player->Step();  // builds the programs outside the timing
            glFinish();
            state.ResumeTiming();
            const auto t0 = std::chrono::steady_clock::now();
            played += player->PlayFile(file);
            glFinish();
            seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            state.PauseTiming();
            player.reset();
            state.ResumeTiming();
        }
        state.counters["frames"] = double(played) / double(state.iterations());
        state.counters["fps"] = seconds > 0 ? double(played) / seconds : 0.0;
    } catch (const EQuilloraError& e) {
        state.SkipWithError(e.what());
    }
}
// Range: width, height, frames played (0: the whole recording).
BENCHMARK(BM_PlaybackDemo)->Args({768, 512, 0})->Args({1920, 1080, 150})->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace
} // namespace quillora
