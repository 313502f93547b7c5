// Painting recordings: the archive (names, sizes, entries), its stroke file and its preset sets,
// applied to a settings model as the player does. Anything is read or refused with
// EQuilloraError; nothing is written outside the settings folder.

#include "FuzzInput.h"
#include "input/StrokeFile.h"
#include "params/PresetManagers.h"

#include <filesystem>

using namespace quillora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string archive = fuzz::ScratchFolder() + "rec.QPT";
    const std::string settings = fuzz::ScratchFolder() + "settings/";
    std::error_code ec;
    std::filesystem::remove_all(settings, ec);
    std::filesystem::create_directories(settings);
    fuzz::WriteFile(archive, fuzz::Text(data, size));
    try {
        (void)ReadPaintingRecording(archive, settings);
        TSettingsModel model;
        TPresetManagers presets(model);
        if (presets.LoadConfigFromFolder(settings)) {
            for (TProfileSet* set : {&presets.Colors, &presets.Brush, &presets.Paper})
                for (int i = 0; i < std::min(set->ProfileCount(), 4); ++i) set->SetCurrentProfile(i);
        }
    } catch (const EQuilloraError&) {
    }
    // Nothing but the archive and the settings folder beside it.
    for (const auto& e : std::filesystem::directory_iterator(fuzz::ScratchFolder()))
        QUILLORA_FUZZ_CHECK(e.path().filename() == "rec.QPT" || e.path().filename() == "settings");
    return 0;
}
