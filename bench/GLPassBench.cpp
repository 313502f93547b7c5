// The floor of a simulation step: one full-map pass on the headless context. A plain copy (the
// texture operator's copy program) and a 5-tap pass (centre and four neighbours, the shape of
// the diffusion passes), at the paint-map sizes of a small and a full-HD paper.
#include "engine/gpu/TextureOp.h"
#include "gl/GLContext.h"
#include "gl/GLFBORenderer.h"
#include "gl/GLScene.h"
#include "gl/GLTextureTransfer.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace quillora {
namespace {

const char* FiveTapVertex = R"(#version 330 core
layout(location = 0) in vec2 aPos;
void main() { gl_Position = vec4(aPos, 0.0, 1.0); }
)";

const char* FiveTapFragment = R"(#version 330 core
uniform sampler2D tMap;
uniform vec4 uW;   // weights: centre, then each neighbour
out vec4 FragColor;
void main()
{
    ivec2 p = ivec2(gl_FragCoord.xy);
    ivec2 last = textureSize(tMap, 0) - 1;
    vec4 c = texelFetch(tMap, p, 0);
    vec4 n = texelFetch(tMap, clamp(p + ivec2(1, 0), ivec2(0), last), 0)
           + texelFetch(tMap, clamp(p - ivec2(1, 0), ivec2(0), last), 0)
           + texelFetch(tMap, clamp(p + ivec2(0, 1), ivec2(0), last), 0)
           + texelFetch(tMap, clamp(p - ivec2(0, 1), ivec2(0), last), 0);
    FragColor = uW.x * c + uW.y * n;
}
)";

// One context and one operator for the whole run; benchmarks must not need a display.
struct TBenchGL {
    std::unique_ptr<TEGLHeadlessContext> Context;
    std::unique_ptr<TShaderSet> Shaders;
    std::unique_ptr<TTextureOp> Op;
    std::string Error;
    TBenchGL()
    {
        try {
            Context = std::make_unique<TEGLHeadlessContext>();
            SetGLErrorChecking(false);  // as in release: no polling per pass
            Shaders = std::make_unique<TShaderSet>();
            Op = std::make_unique<TTextureOp>(*Shaders);
        } catch (const EQuilloraError& e) {
            Error = e.what();
        }
    }
};

TBenchGL& BenchGL()
{
    static TBenchGL gl;
    return gl;
}

TGLTextureFormat FormatArg(std::int64_t a) { return a == 32 ? TGLTextureFormat::tfRGBAFloat32 : TGLTextureFormat::tfRGBAFloat16; }

void FillSource(TGLTexture& t)
{
    std::vector<float> data(std::size_t(t.Width()) * std::size_t(t.Height()) * 4);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = float(i % 97) / 97.0f;
    WriteTextureRect(t, {0, 0, t.Width(), t.Height()}, GL_FLOAT, std::as_bytes(std::span(data)));
}

void SetPixelCounter(benchmark::State& state, int w, int h)
{
    state.counters["Mpixel"] =
        benchmark::Counter(double(w) * h * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
}

void BM_CopyPass(benchmark::State& state)
{
    TBenchGL& gl = BenchGL();
    if (!gl.Op) {
        state.SkipWithError(gl.Error.c_str());
        return;
    }
    const int w = int(state.range(0)), h = int(state.range(1));
    TGLTexture src(w, h, FormatArg(state.range(2))), dst(w, h, FormatArg(state.range(2)));
    FillSource(src);
    gl.Op->CopyTexture(dst, src);
    glFinish();
    for (auto _ : state) {
        gl.Op->CopyTexture(dst, src);
        glFinish();  // the pass is done only when the GPU is
    }
    SetPixelCounter(state, w, h);
}

void BM_FiveTapPass(benchmark::State& state)
{
    TBenchGL& gl = BenchGL();
    if (!gl.Op) {
        state.SkipWithError(gl.Error.c_str());
        return;
    }
    const int w = int(state.range(0)), h = int(state.range(1));
    TGLTexture a(w, h, FormatArg(state.range(2))), b(w, h, FormatArg(state.range(2)));
    FillSource(a);
    TGLSLShader sh("ShFiveTap");
    sh.SetSources(FiveTapVertex, FiveTapFragment);
    TGLTexture* read = &a;
    TGLTexture* write = &b;
    sh.OnApply = [&](TGLSLShader& s) {
        s.SetSampler("tMap", *read);
        s.SetUniform("uW", glm::vec4(0.6f, 0.1f, 0.0f, 0.0f));
    };
    TGLPaperQuad quad;
    TGLFBORenderer pass("FBOFiveTap");
    pass.SetTextureTargets = [&](TGLFBORenderer& r) { r.SetColorTarget(TColorTarget{0}, *write); };
    pass.OnDraw = [&](TGLFBORenderer&) {
        if (sh.Apply()) quad.Render();
    };
    pass.AfterRender = [&](TGLFBORenderer&) { std::swap(read, write); };
    pass.Render();
    glFinish();
    for (auto _ : state) {
        pass.Render();
        glFinish();
    }
    SetPixelCounter(state, w, h);
}

// Arguments: width, height, bits per channel.
void PassSizes(benchmark::internal::Benchmark* b)
{
    for (std::int64_t bits : {16, 32})
        for (auto [w, h] : {std::pair<std::int64_t, std::int64_t>{768, 512}, {1920, 1080}}) b->Args({w, h, bits});
    b->ArgNames({"w", "h", "bits"})->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_CopyPass)->Apply(PassSizes);
BENCHMARK(BM_FiveTapPass)->Apply(PassSizes);

} // namespace
} // namespace quillora
