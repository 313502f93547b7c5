// One brush control change as the brush panel makes it, without a window: the model write (its
// rules run on the model's observers), TBrushHead::ApplySettings and one physics refresh of the
// five-tuft brush. A slider drag keeps 60 frames a second while this stays well under 2 ms.

#include <benchmark/benchmark.h>

#include "brush/BrushHead.h"
#include "params/BrushRules.h"
#include "params/SettingsModel.h"

namespace {

using namespace quillora;

void BM_BrushControlChange(benchmark::State& state)
{
    TBrushMesh mainMesh, linkMesh;
    TBrushHead head(TBrushHead::DefaultTuftCount, TBrushHead::DefaultSegCount, mainMesh, linkMesh);
    TSettingsModel model;
    TBrushRuleBinding rules(model);
    model.SetValue(TSettingId::sJvSpinEdit_Tuft_Count, double(state.range(0)));
    head.ApplySettings(model);
    // Every iteration really changes the value: an unchanged write would notify nobody.
    const TSettingId id = state.range(1) == 0 ? TSettingId::sFrameSlider_SideBendWT : TSettingId::sFrameImageSlider_Brush_Spread_Easy;
    double values[2] = {0.5, 1.0};
    int k = 0;
    for (auto _ : state) {
        model.SetValue(id, values[k ^= 1]);
        head.ApplySettings(model);
        head.PhysicsUpdate(false);
        benchmark::DoNotOptimize(head.MainTuft().Skeleton.Spine.Nodes.front().Pos);
    }
}
// Args: active tufts, control (0 a weight slider, 1 the spread control with its rule).
BENCHMARK(BM_BrushControlChange)->Args({1, 0})->Args({5, 0})->Args({5, 1})->Unit(benchmark::kMicrosecond);

} // namespace
