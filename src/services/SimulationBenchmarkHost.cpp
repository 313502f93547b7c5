#include "services/SimulationBenchmarkHost.h"

#include "engine/sim/ModPaintSim.h"
#include "engine/sim/SimStepper.h"
#include "foundation/QuilloraError.h"

namespace quillora {

TSimulationBenchmarkHost::TSimulationBenchmarkHost(const TModPaintSim& Artwork, TSettingsModel& Settings,
                                                   TEngineSettings& Engine, TWindowHooks Hooks)
    : FArtwork(Artwork), FSettings(Settings), FEngine(Engine), FHooks(std::move(Hooks))
{
}

TSimulationBenchmarkHost::~TSimulationBenchmarkHost() = default;

void TSimulationBenchmarkHost::EnterBenchmark(int Width, int Height)
{
    if (FHooks.Enter) FHooks.Enter(Width, Height);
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

void TSimulationBenchmarkHost::ShowProgress(bool Visible)
{
    if (FHooks.ShowProgress) FHooks.ShowProgress(Visible);
}

void TSimulationBenchmarkHost::SetProgress(int Position)
{
    if (FHooks.SetProgress) FHooks.SetProgress(Position);
}

void TSimulationBenchmarkHost::ProcessMessages()
{
    if (FHooks.ProcessMessages) FHooks.ProcessMessages();
}

} // namespace quillora
