// A brush control changed through its bound slider in the brush panel: the widget's change, the
// model write with its rules, the panel's handler (TBrushHead::ApplySettings and the physics
// refresh). Slider drags keep 60 frames a second while this stays under 2 ms.

#include <benchmark/benchmark.h>

#include <QApplication>

#include "brush/BrushHead.h"
#include "panels/FrBrush.h"
#include "panels/widgets/FrameImageSlider.h"
#include "panels/widgets/FrameSlider.h"

namespace {

using namespace quillora;

void BM_BrushPanelSliderChange(benchmark::State& state)
{
    TBrushMesh mainMesh, linkMesh;
    TBrushHead head(TBrushHead::DefaultTuftCount, TBrushHead::DefaultSegCount, mainMesh, linkMesh);
    TSettingsModel model;
    model.SetValue(TSettingId::sJvSpinEdit_Tuft_Count, double(state.range(0)));
    head.ApplySettings(model);
    TProfileSet set(BrushProfileKind);
    TFrBrush panel(model, head, set);
    panel.Init(0);
    auto* slider = panel.findChild<TFrameSlider*>("FrameSlider_SideBendWT");
    const double values[2] = {5, 10};
    int k = 0;
    for (auto _ : state) {
        slider->SetValue(values[k ^= 1]);
        benchmark::DoNotOptimize(head.MainTuft().EnergyEvaluator.LateralEnergyWeights.SideBendWT);
    }
}
BENCHMARK(BM_BrushPanelSliderChange)->Arg(1)->Arg(5)->Unit(benchmark::kMicrosecond);

} // namespace
