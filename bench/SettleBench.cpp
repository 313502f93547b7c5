// Settling and lifting paint on a 1920 x 1080 paper (dry-mask ratio 2): a half settle, a global
// lift of the same degree, and the floor they are measured against, one plain copy pass over
// every map the two write (the settled maps on the dry-mask grid, the wet maps on the paint grid).
#include "engine/sim/ModPaintSim.h"
#include "engine/support/SimSupport.h"
#include "BenchSim.h"

#include <benchmark/benchmark.h>
#include <epoxy/egl.h>

#include <memory>

namespace quillora {
namespace {

// 0 settle by 0.5, 1 global lift by 0.5, 2 one copy pass over each map they write.
void BM_SettleAndLift(benchmark::State& state)
{
    bench::TBenchSim* b = bench::FullHDBenchSim(state);
    if (!b) return;
    TModPaintSim& sim = *b->Sim;
    TSimSupport& support = b->Session->Support();
    const int what = int(state.range(0));
    auto run = [&] {
        switch (what) {
        case 0: support.PaintSettler().SettlePaint(0.5f, false, false); break;
        case 1: support.PaintLifter().Rewet(true, 0.5f, false); break;
        default:
            for (TGLMatLibPingPong* set : {&sim.DryPaintSet(), &sim.PaintMapSet(), &sim.WetMaskSet()})
                for (int i = 0; i < set->TextureCount(); ++i)
                    if (set != &sim.DryPaintSet() || i != set->IndexOf("DryMaskMap"))
                        sim.TextureOp().CopyTexture(set->Write(i), set->Read(i));
            sim.TextureOp().CopyTexture(sim.LBMSet().Write("AggreMap"), sim.LBMSet().Read("AggreMap"));
            sim.TextureOp().CopyTexture(sim.PaintMapBar(), sim.SupPaintMap());
        }
    };
    run();
    glFinish();
    for (auto _ : state) {
        run();
        glFinish();
    }
}
BENCHMARK(BM_SettleAndLift)->DenseRange(0, 2)->ArgNames({"settle_lift_copy"})->Unit(benchmark::kMillisecond);

} // namespace
} // namespace quillora
