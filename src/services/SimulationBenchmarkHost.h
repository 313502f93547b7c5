#pragma once
// The simulation half of the benchmark's host: the steps run on a scratch simulation of the
// artwork's dimensions and settings, so the artwork's maps and undo steps are never touched.
// The window half (view size, frame clock, brush driving, messages) comes from the main window
// through the hooks.

#include "services/SimulationBenchmark.h"

#include <functional>
#include <memory>

namespace quillora {

class TEngineSettings;
class TModPaintSim;
class TSettingsModel;

class TSimulationBenchmarkHost : public IBenchmarkHost {
public:
    struct TWindowHooks {
        std::function<void(int width, int height)> Enter;  // size the view, stop the brush
        std::function<void()> Leave;                       // put both back
        // Optional: a progress display of the caller's (the benchmark window shows its own bar).
        std::function<void(bool)> ShowProgress;
        std::function<void(int)> SetProgress;  // 0..100
        std::function<void()> ProcessMessages;
    };

    TSimulationBenchmarkHost(const TModPaintSim& artwork, TSettingsModel& settings, TEngineSettings& engine,
                             TWindowHooks hooks);
    ~TSimulationBenchmarkHost() override;

    void EnterBenchmark(int width, int height) override;
    void LeaveBenchmark() override;
    void PrepareScratch() override;
    void DiscardScratch() override;
    void ForceStep() override;
    int StepCount() const override;
    void ShowProgress(bool visible) override;
    void SetProgress(int position) override;
    void ProcessMessages() override;

private:
    const TModPaintSim& FArtwork;
    TSettingsModel& FSettings;
    TEngineSettings& FEngine;
    TWindowHooks FHooks;
    std::unique_ptr<TModPaintSim> FScratch;
};

} // namespace quillora
