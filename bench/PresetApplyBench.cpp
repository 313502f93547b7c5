// Large preset sets: loading and applying must grow linearly with the text. A set of profiles at
// the key limit loads and applies in time proportional to its profiles; a profile beyond the limit
// is refused from a count over the bytes, before the store is built. The time per value should
// stay flat across the arguments.
#include "params/ProfileSet.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace quillora {
namespace {

// A colour set of profileCount profiles with valuesPerProfile values each, most of them naming no
// setting.
std::string PresetFile(int profileCount, int valuesPerProfile)
{
    const std::string file = (std::filesystem::temp_directory_path() /
                              ("quillora-preset-bench-" + std::to_string(profileCount) + "x" + std::to_string(valuesPerProfile) + ".cfg"))
                                 .string();
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << "[Main]\r\nProfile Count=" << profileCount << "\r\n";
    for (int p = 0; p < profileCount; ++p) {
        out << "[Profile " << p << "]\r\nName=P" << p << "\r\n";
        for (int k = 1; k < valuesPerProfile; ++k) out << "Control" << k << "_Value=" << (k % 100) << "\r\n";
    }
    return file;
}

void BM_LoadAndApplyProfilesAtTheKeyLimit(benchmark::State& state)
{
    const int profiles = int(state.range(0));
    const std::string file = PresetFile(profiles, MaxProfileKeys);
    for (auto _ : state) {
        TProfileSet set(ColorsProfileKind);
        set.LoadFromFile(file);
        TSettingsModel model;
        for (int p = 0; p < profiles; ++p) benchmark::DoNotOptimize(ApplyProfileToModel(set, p, model));
    }
    state.SetItemsProcessed(state.iterations() * profiles * MaxProfileKeys);
    std::filesystem::remove(file);
}
BENCHMARK(BM_LoadAndApplyProfilesAtTheKeyLimit)->Arg(2)->Arg(4)->Arg(8)->Arg(16)->Unit(benchmark::kMillisecond);

void BM_RefuseAnOversizedProfile(benchmark::State& state)
{
    const int values = int(state.range(0));
    const std::string file = PresetFile(1, values);
    for (auto _ : state) {
        TProfileSet set(ColorsProfileKind);
        try {
            set.LoadFromFile(file);
        } catch (const EProfileSetError&) {
        }
    }
    state.SetItemsProcessed(state.iterations() * values);
    std::filesystem::remove(file);
}
BENCHMARK(BM_RefuseAnOversizedProfile)->Arg(10000)->Arg(20000)->Arg(40000)->Arg(80000)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace quillora
