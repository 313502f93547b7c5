#include "params/PresetManagers.h"

#include <array>
#include <filesystem>
#include <optional>

#include "params/BrushProfiles.h"

namespace quillora {

TPresetManagers::TPresetManagers(TSettingsModel& model) : FModel(model)
{
    for (TProfileSet* set : {&Colors, &Brush, &Paper})
        set->OnApplyProfile = [this](const TProfileSet& s, int index) {
            if (&s == &Brush && ApplyBrushProfile) {
                ApplyBrushProfile(s, index);
                return;
            }
            const TRestoreReport report = ApplyProfileToModel(s, index, FModel);
            if (OnProfileApplied) OnProfileApplied(s, index, report);
        };
}

bool TPresetManagers::LoadConfigFromFolder(const std::string& folder)
{
    struct TStep {
        TProfileSet* Set;
        std::string_view Detail;
    };
    const std::array<TStep, 3> steps{{{&Colors, "loading colors"}, {&Brush, "loading brushes"}, {&Paper, "loading papers"}}};
    FLastError.clear();
    std::array<std::optional<TProfileSet>, 3> fresh;
    try {
        for (std::size_t k = 0; k < steps.size(); ++k) {
            if (OnProgress) OnProgress(steps[k].Detail, int(k), int(steps.size()));
            const std::filesystem::path file = std::filesystem::path(folder) / steps[k].Set->FileName();
            std::error_code ec;
            if (!std::filesystem::is_regular_file(file, ec)) continue;
            fresh[k].emplace(steps[k].Set->Kind());
            fresh[k]->LoadFromFile(file.string());
            if (steps[k].Set == &Brush) CheckBrushProfileSet(*fresh[k], file.string());
        }
    } catch (const EQuilloraError& e) {
        FLastError = e.what();
        return false;
    }
    if (OnProgress) OnProgress("", int(steps.size()), int(steps.size()));
    for (std::size_t k = 0; k < steps.size(); ++k) {
        if (!fresh[k]) continue;
        TProfileSet& set = *steps[k].Set;
        set.TakeProfiles(std::move(*fresh[k]));
        if (set.ProfileCount() > 0) set.SetCurrentProfile(0);
    }
    return true;
}

} // namespace quillora
