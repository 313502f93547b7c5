// The input manager's per-frame step with every device it polls fed by a simulation: a pen
// packet each frame, the rotary dial turning (a simulated bridge in control), the colour-capture
// bridge reporting a new colour every 100th frame, and an extra per-frame device. The counter
// "allocs_per_frame" counts heap allocations inside the timed frames (a counting operator new
// of this executable); the goal is none, at ≤ 0.2 ms a frame.
#include "input/InputManager.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<long long> GAllocations{0};

} // namespace

void* operator new(std::size_t n)
{
    GAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace quillora {
namespace {

class TTurningDial final : public IDialBridge {
public:
    int Init(bool) override { return 0; }
    int SetRotationResolution(float) override { return 0; }
    void GetDialState(float& d, int& c, int& i) override
    {
        d = 0.5f;
        c = 0;
        i = -1;
    }
    int Finalize() override { return 0; }
    bool RegisterCallback(std::function<bool(unsigned, float*)>, std::function<void()> acquired, std::function<void()>) override
    {
        acquired();
        return true;
    }
};

class TCapturePen final : public IColorCaptureBridge {
public:
    int Init(bool) override { return 0; }
    bool GetColorCaptureState(int& r, int& g, int& b) override
    {
        if (++FFrame % 100 != 0) return false;
        r = int(FFrame / 100 % 256);
        g = 128;
        b = 64;
        return true;
    }
    int Finalize() override { return 0; }

private:
    long FFrame = 0;
};

void BM_ProcessBrushControllerInput(benchmark::State& state)
{
    TInputManager input;
    input.Initialize(false, false);
    input.SurfDial.UseBridge(std::make_unique<TTurningDial>());
    (void)input.SurfDial.Init();
    float turned = 0;
    input.SurfDial.OnRotate = [&turned](float d) { turned += d; };
    input.ColorCapturer.UseBridge(std::make_unique<TCapturePen>());
    int captured = 0;
    input.ColorCapturer.OnCapture = [&captured](int, int, int) { ++captured; };
    bool extra = false;
    input.ProcessExtraDevice = [&extra] { return extra = !extra; };
    float penX = 0;
    input.Stylus.OnProcessPacket = [&penX](const TTablet6DOF& t, int, bool, bool, bool, std::uint64_t) { penX = t.Pos.x; };
    TTabletPacket packet;
    packet.Pressure = 300;
    TMouseState mouse;
    // Warm-up: the first frames may size what they keep.
    for (int k = 0; k < 300; ++k) {
        packet.Coords.X = k;
        input.Stylus.PacketHandler(packet);
        input.ProcessBrushControllerInput(mouse, false);
    }
    long long frames = 0;
    const long long before = GAllocations.load();
    for (auto _ : state) {
        packet.Coords.X = int(frames % 4000);
        packet.Coords.Y = int(frames % 3000);
        input.Stylus.PacketHandler(packet);
        mouse.X = float(frames % 800);
        benchmark::DoNotOptimize(input.ProcessBrushControllerInput(mouse, false));
        ++frames;
    }
    const long long allocations = GAllocations.load() - before;
    state.counters["allocs_per_frame"] = frames ? double(allocations) / double(frames) : 0.0;
    state.counters["captures"] = captured;
    benchmark::DoNotOptimize(turned);
    benchmark::DoNotOptimize(penX);
}
BENCHMARK(BM_ProcessBrushControllerInput)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace quillora

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
