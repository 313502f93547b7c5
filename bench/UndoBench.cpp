// Cost of a stroke's undo step at 768 x 512 (dry-mask ratio 1 and the default 4): the snapshot at
// pen down, the rectangle cut at pen up, and an undo followed by a redo; with the bytes one step
// holds and the bytes of the shared pen-down snapshots.
#include "engine/sim/ModPaintSim.h"
#include "engine/support/SimSupport.h"
#include "BenchSim.h"

#include <benchmark/benchmark.h>
#include <epoxy/egl.h>

#include <map>
#include <memory>

namespace quillora {
namespace {

using TUndoBenchSim = bench::TBenchSim;

// By dry-mask ratio, at 768 x 512.
bench::TBenchCache<int, TUndoBenchSim>& UndoBenchSims()
{
    static bench::TBenchCache<int, TUndoBenchSim> sims([](const int& dryMaskRatio) {
        auto b = std::make_unique<TUndoBenchSim>();
        b->Make(768, 512, dryMaskRatio);
        return b;
    });
    return sims;
}

// Arguments: dry-mask ratio, 0 = save (pen down and pen up), 1 = undo and redo.
void BM_StrokeUndoStep(benchmark::State& state)
{
    const int ratio = int(state.range(0));
    const bool restore = state.range(1) != 0;
    TUndoBenchSim* b = UndoBenchSims().Get(ratio);
    if (!b) {
        state.SkipWithError(UndoBenchSims().Error().c_str());
        return;
    }
    TUndoManager& undo = b->Session->Undo();
    undo.Clear();
    // A stroke of about 100 x 60 paint-map texels.
    const TMyRect rect{300 * ratio, 200 * ratio, 400 * ratio, 260 * ratio};
    auto save = [&] {
        undo.SaveToUndo(true, NewUndoOperation(TUndoAction::uaActiveLayerSanSP, {}, false, TQuarter::qtUndefined, 0),
                        false);
        undo.SaveToUndoPart2(rect);
    };
    save();
    glFinish();
    for (auto _ : state) {
        if (restore) {
            undo.UserUndo();
            undo.UserRedo();
        } else {
            save();
        }
        glFinish();
    }
    state.counters["step_MiB"] = double(undo.UndoStack().Peek()->MemoryBytes()) / double(1 << 20);
    state.counters["snapshots_MiB"] = double(b->Session->Support().UndoStore().SnapshotBytes()) / double(1 << 20);
    undo.Clear();
}
BENCHMARK(BM_StrokeUndoStep)
    ->ArgsProduct({{1, 4}, {0, 1}})
    ->ArgNames({"dry_ratio", "undo_redo"})
    ->Unit(benchmark::kMillisecond);

} // namespace
} // namespace quillora
