// The settings folder as a whole and large preset sets. Export and import of a 50 MB settings
// folder against the system's "zip -r -6" and "unzip" of the same folder in the same run (goals:
// export at most 1.5 times zip, import at most 2 times unzip); deleting the first of 500 profiles
// against one save of that set (goal: at most 3 times).
#include "files/SettingsArchive.h"
#include "params/ProfileSet.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include <unistd.h>

namespace quillora {
namespace {

namespace fs = std::filesystem;

// The benchmarks' folder, removed when the run ends.
struct TBenchRoot {
    fs::path Path = fs::temp_directory_path() / ("quillora-archive-bench-" + std::to_string(::getpid()));
    TBenchRoot() { fs::create_directories(Path); }
    ~TBenchRoot()
    {
        std::error_code ec;
        fs::remove_all(Path, ec);
    }
};

fs::path BenchRoot()
{
    static const TBenchRoot root;
    return root.Path;
}

void WriteFile(const fs::path& file, const std::string& bytes)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// A settings folder of about 50 MB: the settings files and a brush set whose profiles own texture
// files, half of each picture noise and half smooth (as painted textures compress).
const fs::path& SettingsFolder()
{
    static const fs::path folder = [] {
        const fs::path f = BenchRoot() / "Config";
        WriteFile(f / "Norvik.cfg", "[FormSettings]\r\nCheckBox_Shadow.Checked=1\r\n");
        WriteFile(f / "Norvik_extra.cfg", "[FormSettings]\r\n");
        std::string set = "[Main]\r\nProfile Count=50\r\n";
        for (int p = 0; p < 50; ++p) set += "[Profile " + std::to_string(p) + "]\r\nName=P" + std::to_string(p) + "\r\n";
        WriteFile(f / "Brush.cfg", set);
        std::mt19937 random(7);
        for (int p = 0; p < 50; ++p) {
            std::string bytes(1 << 20, '\0');
            for (std::size_t i = 0; i < bytes.size(); ++i)
                bytes[i] = i < bytes.size() / 2 ? char(random() & 0xFF) : char((i / 64) & 0xFF);
            WriteFile(f / "Data" / "Brush" / ("P" + std::to_string(p)) / "texture.raw", bytes);
        }
        return f;
    }();
    return folder;
}

void Run(const std::string& command, benchmark::State& state)
{
    if (std::system(command.c_str()) != 0) state.SkipWithError(("failed: " + command).c_str());
}

void BM_SettingsExport(benchmark::State& state)
{
    const TSettingsArchive archive(SettingsFolder().string() + "/", "Norvik.cfg");
    const std::string zip = (BenchRoot() / "export.zip").string();
    for (auto _ : state) archive.Export(zip);
    state.SetBytesProcessed(state.iterations() * (50LL << 20));
}
BENCHMARK(BM_SettingsExport)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SettingsExportZipReference(benchmark::State& state)
{
    const fs::path zip = BenchRoot() / "reference.zip";
    for (auto _ : state) {
        fs::remove(zip);
        Run("cd '" + SettingsFolder().string() + "' && zip -q -r -6 '" + zip.string() + "' .", state);
    }
    state.SetBytesProcessed(state.iterations() * (50LL << 20));
}
BENCHMARK(BM_SettingsExportZipReference)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SettingsImport(benchmark::State& state)
{
    const std::string zip = (BenchRoot() / "import.zip").string();
    TSettingsArchive(SettingsFolder().string() + "/", "Norvik.cfg").Export(zip);
    const fs::path target = BenchRoot() / "Imported";
    fs::create_directories(target);
    WriteFile(target / "Norvik.cfg", "[FormSettings]\r\n");
    const TSettingsArchive archive(target.string() + "/", "Norvik.cfg");
    for (auto _ : state) archive.Import(zip);
    state.SetBytesProcessed(state.iterations() * (50LL << 20));
}
BENCHMARK(BM_SettingsImport)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SettingsImportUnzipReference(benchmark::State& state)
{
    const std::string zip = (BenchRoot() / "import.zip").string();
    TSettingsArchive(SettingsFolder().string() + "/", "Norvik.cfg").Export(zip);
    const fs::path target = BenchRoot() / "Unzipped";
    for (auto _ : state) Run("unzip -q -o '" + zip + "' -d '" + target.string() + "'", state);
    state.SetBytesProcessed(state.iterations() * (50LL << 20));
}
BENCHMARK(BM_SettingsImportUnzipReference)->Unit(benchmark::kMillisecond)->UseRealTime();

// A brush-sized set of 500 profiles of 100 values each, bound to a folder of its own.
fs::path LargeSetFolder()
{
    static const fs::path folder = [] {
        const fs::path f = BenchRoot() / "Sets";
        std::string text = "[Main]\r\nProfile Count=500\r\nProfile Last Used=0\r\n";
        for (int p = 0; p < 500; ++p) {
            text += "[Profile " + std::to_string(p) + "]\r\nName=Preset " + std::to_string(p) + "\r\n";
            for (int k = 0; k < 100; ++k) text += "Control" + std::to_string(k) + "_Value=" + std::to_string((p + k) % 97) + "\r\n";
        }
        WriteFile(f / "Colors.cfg", text);
        WriteFile(f / "Original.cfg", text);
        return f;
    }();
    return folder;
}

void BM_DeleteFirstOf500Profiles(benchmark::State& state)
{
    const fs::path folder = LargeSetFolder();
    for (auto _ : state) {
        state.PauseTiming();
        fs::copy_file(folder / "Original.cfg", folder / "Colors.cfg", fs::copy_options::overwrite_existing);
        TProfileSet set(ColorsProfileKind);
        set.Bind(folder.string() + "/");
        set.LoadFromFile((folder / "Colors.cfg").string());
        state.ResumeTiming();
        set.DeleteProfile(0);
    }
}
BENCHMARK(BM_DeleteFirstOf500Profiles)->Unit(benchmark::kMillisecond);

void BM_SaveSetOf500Profiles(benchmark::State& state)
{
    const fs::path folder = LargeSetFolder();
    TProfileSet set(ColorsProfileKind);
    set.LoadFromFile((folder / "Original.cfg").string());
    const std::string out = (folder / "Saved.cfg").string();
    for (auto _ : state) set.SaveToFile(out);
}
BENCHMARK(BM_SaveSetOf500Profiles)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace quillora
