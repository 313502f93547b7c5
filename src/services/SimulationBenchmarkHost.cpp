#include "services/SimulationBenchmarkHost.h"

#include "engine/sim/ModPaintSim.h"
#include "engine/sim/SimStepper.h"
#include "foundation/QuilloraError.h"

namespace quillora {

TSimulationBenchmarkHost::TSimulationBenchmarkHost(const TModPaintSim& artwork, TSettingsModel& settings,
                                                   TEngineSettings& engine, TWindowHooks hooks)
    : FArtwork(artwork), FSettings(settings), FEngine(engine), FHooks(std::move(hooks))
{
}

TSimulationBenchmarkHost::~TSimulationBenchmarkHost() = default;

void TSimulationBenchmarkHost::EnterBenchmark(int width, int height)
{
    if (FHooks.Enter) FHooks.Enter(width, height);
}

void TSimulationBenchmarkHost::LeaveBenchmark()
{
    if (FHooks.Leave) FHooks.Leave();
}

void TSimulationBenchmarkHost::PrepareScratch()
{
    FScratch = std::make_unique<TModPaintSim>(FSettings, FEngine);
    FScratch->Init(FArtwork.Dimensons());
}

void TSimulationBenchmarkHost::DiscardScratch() { FScratch.reset(); }

void TSimulationBenchmarkHost::ForceStep()
{
    if (!FScratch) throw EQuilloraError("The benchmark stepped without its scratch paper");
    FScratch->Stepper().ForceStep();
}

int TSimulationBenchmarkHost::StepCount() const { return FScratch ? FScratch->Stepper().StepCount : 0; }

void TSimulationBenchmarkHost::ShowProgress(bool visible)
{
    if (FHooks.ShowProgress) FHooks.ShowProgress(visible);
}

void TSimulationBenchmarkHost::SetProgress(int position)
{
    if (FHooks.SetProgress) FHooks.SetProgress(position);
}

void TSimulationBenchmarkHost::ProcessMessages()
{
    if (FHooks.ProcessMessages) FHooks.ProcessMessages();
}

} // namespace quillora
