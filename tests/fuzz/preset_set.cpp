// Preset sets of every kind: any file is loaded or refused with EProfileSetError, and applying
// its profiles to the settings model keeps every value finite and in its row's range.

#include "FuzzInput.h"
#include "params/ProfileSet.h"

#include <cmath>

using namespace quillora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string file = fuzz::ScratchFolder() + "Set.cfg";
    fuzz::WriteFile(file, fuzz::Text(data, size));
    for (const TProfileKind* kind : {&ColorsProfileKind, &BrushProfileKind, &PaperProfileKind}) {
        TProfileSet set(*kind);
        try {
            set.LoadFromFile(file);
        } catch (const EProfileSetError&) {
            continue;
        }
        TSettingsModel model;
        for (int i = 0; i < std::min(set.ProfileCount(), 8); ++i) (void)ApplyProfileToModel(set, i, model);
        for (const TSettingInfo& row : SettingsTable) {
            const double v = model.Value(row.Id);
            QUILLORA_FUZZ_CHECK(std::isfinite(v) && v >= row.Min && v <= row.Max);
        }
    }
    return 0;
}
