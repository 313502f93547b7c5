// Capturing a playback as video at 768 x 512: per played frame, the artwork rendered, read back,
// its rows turned into the stored order (bottom-up BGR, padded) and written by the AVI writer,
// beside the playback frame itself (brush and simulation) measured in the same run. The window's
// capture reads the picture it already shows (no render); the artwork's renders it first. The
// shares say what each adds to a frame; the goal is at most 20 %.
#include "engine/display/ArtworkRenderer.h"
#include "BenchSim.h"
#include "files/AVIFileWriter.h"
#include "foundation/GlobalPaths.h"
#include "gl/GLContext.h"
#include "gl/GLError.h"
#include "gl/GLTexture.h"
#include "gl/GLTextureTransfer.h"
#include "playback/HeadlessPlayer.h"

#include <benchmark/benchmark.h>
#include <epoxy/egl.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <vector>

namespace quillora {
namespace {

namespace fs = std::filesystem;

using TClock = std::chrono::steady_clock;
double Since(TClock::time_point t0) { return std::chrono::duration<double, std::milli>(TClock::now() - t0).count(); }

void BM_CapturePlayback(benchmark::State& state)
{
    const int w = 768, h = 512, frames = int(state.range(0));
    const std::string demo = bench::DemoRecording();
    if (demo.empty()) {
        state.SkipWithError("demo recording data/demo/demo.qst not found");
        return;
    }
    std::unique_ptr<TEGLHeadlessContext> context;
    if (eglGetCurrentContext() == EGL_NO_CONTEXT) context = std::make_unique<TEGLHeadlessContext>();
    if (context) context->MakeCurrent();
    SetGLErrorChecking(false);
    const fs::path video = fs::temp_directory_path() / "quillora-capture-bench.avi";
    double playMs = 0, renderMs = 0, readMs = 0, convertMs = 0, writeMs = 0;
    int captured = 0;
    for (auto _ : state) {
        THeadlessPlayerOptions options;
        options.Width = w;
        options.Height = h;
        THeadlessPlayer player(options);
        player.Step();  // programs built outside the timing
        TGLTexture picture;
        picture.SetFormat(TGLTextureFormat::tfRGBA);
        std::vector<std::byte> rgba(std::size_t(w) * std::size_t(h) * 4);
        std::vector<std::uint8_t> rows(TAVIFileWriter::FrameBytes(w, h));
        TAVIFileWriter writer;
        writer.Open(video.string(), w, h);
        const std::size_t rowBytes = TAVIFileWriter::RowBytes(w);
        glFinish();
        auto frameStart = TClock::now();
        player.OnProgress = [&](int played, int) {
            glFinish();
            playMs += Since(frameStart);
            auto t0 = TClock::now();
            player.Session().Renderer().Render(picture);
            glFinish();
            renderMs += Since(t0);
            t0 = TClock::now();
            ReadTexture(picture, GL_UNSIGNED_BYTE, rgba);
            readMs += Since(t0);
            t0 = TClock::now();
            // Texture row 0 is the bottom row, as the stored frames run.
            for (int y = 0; y < h; ++y) {
                const std::byte* src = rgba.data() + std::size_t(y) * std::size_t(w) * 4;
                std::uint8_t* dst = rows.data() + std::size_t(y) * rowBytes;
                for (int x = 0; x < w; ++x) {
                    dst[3 * x] = std::uint8_t(src[4 * x + 2]);
                    dst[3 * x + 1] = std::uint8_t(src[4 * x + 1]);
                    dst[3 * x + 2] = std::uint8_t(src[4 * x]);
                }
            }
            convertMs += Since(t0);
            t0 = TClock::now();
            writer.AddFrame(rows);
            writeMs += Since(t0);
            ++captured;
            frameStart = TClock::now();
            if (played >= frames) throw EUserAbort("enough frames");
        };
        try {
            player.PlayFile(demo);
        } catch (const EQuilloraError&) {
            // The capture stops the playback once it has its frames.
        }
        writer.Close();
    }
    fs::remove(video);
    if (captured < frames) {
        state.SkipWithError("the recording ended before the frames were captured");
        return;
    }
    const double n = captured > 0 ? captured : 1;
    // The window's capture reads the picture it already shows; the artwork's renders it first.
    const double windowCapture = (readMs + convertMs + writeMs) / n;
    state.counters["play_ms"] = playMs / n;
    state.counters["render_ms"] = renderMs / n;
    state.counters["readback_ms"] = readMs / n;
    state.counters["convert_ms"] = convertMs / n;
    state.counters["write_ms"] = writeMs / n;
    state.counters["window_capture_pct"] = 100.0 * windowCapture / (playMs / n);
    state.counters["artwork_capture_pct"] = 100.0 * (windowCapture + renderMs / n) / (playMs / n);
}
BENCHMARK(BM_CapturePlayback)->Arg(120)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace quillora
