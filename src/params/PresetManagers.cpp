/*
 * Connects the preset sets to the settings model in both directions. Selecting a profile calls its
 * set's OnApplyProfile, installed by the constructor, which writes the profile into the model and
 * then tells the panel's owner; the save methods copy the model back into a profile. The effects
 * and oil-paint sets are opened and flushed as a pair, while the colour, brush and paper sets are
 * replaced together from a folder. The handlers must be in place before a set is opened or loaded,
 * as they carry the selected profile into the model.
 */
#include "params/PresetManagers.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <optional>

#include "params/BrushProfiles.h"

namespace quillora {

TPresetManagers::TPresetManagers(TSettingsModel& model) : FModel(model)
{
    // The three sets share one handler, which recognises the brush set by its address.
    for (TProfileSet* set : {&Colors, &Brush, &Paper})
        set->OnApplyProfile = [this](const TProfileSet& s, int index) {
            // Returning here keeps OnProfileApplied from being raised twice, since the brush
            // callback raises it itself.
            if (&s == &Brush && ApplyBrushProfile) {
                ApplyBrushProfile(s, index);
                return;
            }
            const TRestoreReport report = ApplyProfileToModel(s, index, FModel);
            if (OnProfileApplied) OnProfileApplied(s, index, report);
        };
    OilPaint.OnApplyProfile = [this](const TProfileSet& s, int index) { ApplyProfileToModel(s, index, FModel); };
    SFX.OnApplyProfile = [this](const TProfileSet& s, int index) {
        // The rows go first, so the map display set below has the last word on its combo box.
        ApplyProfileToModel(s, index, FModel);
        // The display: a negative value is the raw map; one past the list shows the raw map too.
        int display = 0;
        const std::string text = s.Storage().ReadString(TProfileSet::SectionName(index), SFXDisplayKey, "0");
        try {
            std::size_t used = 0;
            const long long v = std::stoll(text, &used);
            // The whole text must be a number: "3" gives 3, but "3x" stops after one character and
            // gives 2. Clamping before the cast keeps huge values from wrapping; 7 becomes 4 and
            // -5 becomes -1, and both end as 1 below.
            display = used == text.size() ? int(std::clamp<long long>(v, -1, 4)) : 2;
        } catch (const std::exception&) {
            // Text that does not start with a number and numbers too large for long long both land
            // here.
            display = 2;  // not a whole number: the default
        }
        if (display < 0 || display > 3) display = 1;
        FModel.SetValue(TSettingId::sComboBox_SFX_debugMode, display);
        if (OnSFXProfileApplied) OnSFXProfileApplied();
    };
}

void TPresetManagers::SaveSFXProfile(int index)
{
    if (index < 0 || index >= SFX.ProfileCount()) return;
    SaveModelToProfile(SFX, index, FModel);
    // The display is stored under its own key, where the apply handler looks for it.
    SFX.EditStorage().WriteInteger(TProfileSet::SectionName(index), SFXDisplayKey, FModel.IntValue(TSettingId::sComboBox_SFX_debugMode));
}

void TPresetManagers::SaveOilPaintProfile(int index)
{
    if (index < 0 || index >= OilPaint.ProfileCount()) return;
    SaveModelToProfile(OilPaint, index, FModel);
    // The oil display's effector and brush type, as its presets always carry them.
    WriteProfileNamedValue(OilPaint, index, "EffectorType", "0");
    WriteProfileNamedValue(OilPaint, index, "BrushType", "1");
}

TPanelPresetsOpening TPresetManagers::OpenPanelPresets(const std::string& folder, const std::string& factoryFolder)
{
    // Without a folder only the binding is skipped; both sets are still opened, in memory.
    if (!folder.empty()) {
        SFX.Bind(folder, factoryFolder);
        OilPaint.Bind(folder, factoryFolder, "Data/OilPaint");
    }
    TPanelPresetsOpening opening;
    // The save method is handed over so that a profile written during opening also gets its named
    // values.
    opening.SFX = OpenLastProfile(SFX, [this](int index) { SaveSFXProfile(index); });
    opening.OilPaint = OpenLastProfile(OilPaint, [this](int index) { SaveOilPaintProfile(index); });
    return opening;
}

std::vector<std::string> TPresetManagers::FlushPanelPresets()
{
    std::vector<std::string> problems;
    for (TProfileSet* set : {&SFX, &OilPaint}) {
        // The try block sits inside the loop so that a failure in one set does not stop the other
        // from being flushed.
        try {
            FlushCurrentProfile(*set, [this, set](int index) {
                if (set == &SFX) SaveSFXProfile(index);
                else SaveOilPaintProfile(index);
            });
        } catch (const EQuilloraError& e) {
            problems.emplace_back(e.what());
        }
    }
    return problems;
}

// Works in two passes: the first reads files into temporary sets, the second moves them into the
// real ones. Anything that can reject a file belongs in the first pass, or a failure could leave
// the sets half replaced.
bool TPresetManagers::LoadConfigFromFolder(const std::string& folder)
{
    struct TStep {
        TProfileSet* Set;
        std::string_view Detail;
    };
    const std::array<TStep, 3> steps{{{&Colors, "loading colors"}, {&Brush, "loading brushes"}, {&Paper, "loading papers"}}};
    FLastError.clear();
    // An entry left empty marks a file that was not found, and the second pass skips it.
    std::array<std::optional<TProfileSet>, 3> fresh;
    try {
        for (std::size_t k = 0; k < steps.size(); ++k) {
            // Reported before the file is looked for, so a missing file still counts as a step: 0,
            // 1 and 2 of 3, then 3 of 3 at the end.
            if (OnProgress) OnProgress(steps[k].Detail, int(k), int(steps.size()));
            const std::filesystem::path file = std::filesystem::path(folder) / steps[k].Set->FileName();
            std::error_code ec;
            // With the error code, a path that cannot be examined counts as missing instead of
            // throwing.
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
        // A loaded set may hold no profiles; it still replaces the old one, but there is nothing
        // to select.
        if (set.ProfileCount() > 0) set.SetCurrentProfile(0);
    }
    return true;
}

} // namespace quillora
