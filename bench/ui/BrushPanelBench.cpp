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

// The window around the panel, reduced to what a slider change asks of it: nothing to show.
struct TBenchBrushHost final : TBrushPanelHost {
    bool MainWindowInitialized() const override { return true; }
    void BrushParamChanged() override {}
    void Interacted() override {}
    void ShowToolSwitchHint(const QString&) override {}
    void ShowSizeChangeHint(int) override {}
    void RewetStrokes() override {}
    void SetStylusShift(float) override {}
    void SetMinPressureThres(float) override {}
    void SetPressureAdjustmentSimple(float) override {}
    void ShowPressureCurve() override {}
    void NotifyAutoSettleChanged(bool) override {}
    void ToggleHUDSettlePaintUI(bool) override {}
    void SetBrushRingColor(const QColor&) override {}
    void UpdateDepositColor() override {}
    double MasterWetness() const override { return 0.5; }
    TStrokeRecorder* Recorder() override { return nullptr; }
};

void BM_BrushPanelSliderChange(benchmark::State& state)
{
    TBrushMesh mainMesh, linkMesh;
    TBrushHead head(TBrushHead::DefaultTuftCount, TBrushHead::DefaultSegCount, mainMesh, linkMesh);
    TSettingsModel model;
    model.SetValue(TSettingId::sJvSpinEdit_Tuft_Count, double(state.range(0)));
    head.ApplySettings(model);
    TProfileSet set(BrushProfileKind);
    TBenchBrushHost host;
    TFrBrush panel(model, head, set, host);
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
