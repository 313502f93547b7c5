// Applying a preset of many values: reading the profile's entries and writing the settings
// model must grow linearly with the number of values (each value looked up once, hashed), and
// a preset beyond the key limit is refused as fast. Values per profile 10k, 20k, 40k, 80k: the
// time per value should stay flat.
#include "params/ProfileSet.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace quillora {
namespace {

// A colour set of one profile with count values, most of them naming no setting.
std::string LargePresetFile(int count)
{
    const std::string file = (std::filesystem::temp_directory_path() / ("quillora-preset-bench-" + std::to_string(count) + ".cfg")).string();
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << "[Main]\r\nProfile Count=1\r\n[Profile 0]\r\nName=Large\r\n";
    for (int k = 0; k < count; ++k) out << "Control" << k << "_Value=" << (k % 100) << "\r\n";
    return file;
}

void BM_LoadAndApplyLargePreset(benchmark::State& state)
{
    const int count = int(state.range(0));
    const std::string file = LargePresetFile(count);
    for (auto _ : state) {
        TProfileSet set(ColorsProfileKind);
        set.LoadFromFile(file);
        TSettingsModel model;
        benchmark::DoNotOptimize(ApplyProfileToModel(set, 0, model));
    }
    state.SetItemsProcessed(state.iterations() * count);
    std::filesystem::remove(file);
}
BENCHMARK(BM_LoadAndApplyLargePreset)->Arg(10000)->Arg(20000)->Arg(40000)->Arg(80000)->Unit(benchmark::kMillisecond);

void BM_ControlEntriesOfLargePreset(benchmark::State& state)
{
    const int count = int(state.range(0));
    const std::string file = LargePresetFile(count);
    TProfileSet set(ColorsProfileKind);
    set.LoadFromFile(file);
    for (auto _ : state) benchmark::DoNotOptimize(set.ControlEntries(0));
    state.SetItemsProcessed(state.iterations() * count);
    std::filesystem::remove(file);
}
BENCHMARK(BM_ControlEntriesOfLargePreset)->Arg(10000)->Arg(80000)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace quillora
