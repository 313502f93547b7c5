/*
 * Builds the text of two factory files from freshly constructed settings models, so the defaults
 * come from the model itself. One function saves a default model as the main settings; the other
 * turns a small table of overrides into profiles and adds the set's header values before returning
 * the text.
 */
#include "params/DefaultSettingsFile.h"

#include "foundation/IniFile.h"
#include "params/SettingsModel.h"
#include "params/ProfileSet.h"
#include "params/SettingsStore.h"

#include <initializer_list>
#include <utility>

namespace quillora {

std::string DefaultSettingsFileText()
{
    const TSettingsModel defaults;
    TMemIniFile ini;
    ini.SetEncoding(TIniEncoding::ieUTF8);
    SaveSettingsFile(defaults, ini, TSettingsFile::sfMain);
    return ini.Text();
}

std::string FactoryBrushSetText()
{
    using enum TSettingId;
    struct TFactoryBrush {
        const char* Name;
        std::initializer_list<std::pair<TSettingId, double>> Values;  // the rest at the defaults
    };
    const TFactoryBrush brushes[] = {
        {"Round", {}},
        {"Fine Liner", {{sFrameSlider_Brush_Size, 1}, {sFrameImageSlider_Brush_Stiffness, 0.75}}},
        {"Wash", {{sFrameSlider_Brush_Size, 7}, {sFrameImageSlider_Brush_Stiffness, 0.25},
                  {sFrameImageSlider_Brush_Spread_Easy, 0.7}}},
        {"Dry Brush", {{sFrameSlider_Brush_Size, 5}, {sFrameImageSlider_Feibai_Easy, 0.6},
                       {sFrameImageSlider_Brush_Streak_Easy, 0.8}}},
    };
    TProfileSet set(BrushProfileKind);
    for (const TFactoryBrush& brush : brushes) {
        // A new model for each brush keeps one preset's overrides from leaking into the next.
        TSettingsModel model;
        for (const auto& [id, value] : brush.Values) model.SetValue(id, value);
        SaveModelToProfile(set, set.AddProfile(brush.Name), model);
    }
    TMemIniFile& ini = set.EditStorage();
    ini.SetEncoding(TIniEncoding::ieUTF8);
    // Written after the loop so that the count covers every added brush; index 0 is Round, the
    // first in the table.
    ini.WriteInteger("Main", "Profile Count", set.ProfileCount());
    ini.WriteInteger("Main", "Profile Last Used", 0);
    return ini.Text();
}

} // namespace quillora
