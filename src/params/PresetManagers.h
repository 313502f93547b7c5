#pragma once
// The preset sets whose profiles a painting recording carries and plays with: paint loads
// ("Colors"), brushes ("Brush") and paper materials ("Paper"). Selecting a profile writes its
// values into the settings model; the owner of each panel's other state (the brush head, the
// brush loading's gradient) takes the rest through OnProfileApplied.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "params/ProfileSet.h"
#include "params/SettingsModel.h"

namespace quillora {

// The effects panel's presets: "SFX.cfg", plain keys.
inline constexpr TProfileKind SFXProfileKind{"SFX", "FrSFX", false};
// The named value an effects preset keeps the map display in.
inline constexpr const char* SFXDisplayKey = "SFXDisplay";
// The oil-paint panel's presets: "OilPaint.cfg", key names scrambled, with data folders.
inline constexpr TProfileKind OilPaintProfileKind{"OilPaint", "FrOilPaint", true};

// What opening the effects' and oil-paint sets did (TPresetManagers::OpenPanelPresets).
struct TPanelPresetsOpening {
    TProfileSetOpening SFX, OilPaint;
};

class TPresetManagers {
public:
    // The sets start empty; selecting a profile writes into model, which must outlive this.
    explicit TPresetManagers(TSettingsModel& model);
    TPresetManagers(const TPresetManagers&) = delete;
    TPresetManagers& operator=(const TPresetManagers&) = delete;

    TProfileSet Colors{ColorsProfileKind};
    TProfileSet Brush{BrushProfileKind};
    TProfileSet Paper{PaperProfileKind};
    // The effects' and the oil display's presets: opened as the program starts (their windows
    // are made on first use), not carried by recordings.
    TProfileSet SFX{SFXProfileKind};
    TProfileSet OilPaint{OilPaintProfileKind};

    // Binds the effects' and oil-paint sets to their files in folder (the factory copies in
    // factoryFolder) and opens each (OpenLastProfile): the preset used last is in the model
    // before the first frame. folder "": the sets stay in memory.
    TPanelPresetsOpening OpenPanelPresets(const std::string& folder, const std::string& factoryFolder);
    // The model's values written into the current effects and oil-paint presets and their files,
    // as the end of a run keeps them; the problems, one line each.
    std::vector<std::string> FlushPanelPresets();
    // Writes the model's values into an effects or oil-paint profile (with their named values).
    void SaveSFXProfile(int index);
    void SaveOilPaintProfile(int index);
    // After an effects profile's values (and its map display) reached the model: what the
    // effects manager keeps of its own follows them.
    std::function<void()> OnSFXProfileApplied;

    // Loads the colour, brush and paper sets from "Colors.cfg", "Brush.cfg" and "Paper.cfg" of
    // folder, then applies the first profile of each set loaded. A file that is not there leaves
    // its set as it was. Every file present is read and checked before any set changes, so a bad
    // one changes nothing at all: the result is then false and LastError says why.
    bool LoadConfigFromFolder(const std::string& folder);
    const std::string& LastError() const { return FLastError; }

    // Progress of LoadConfigFromFolder: the step's text ("loading colors", ...), the steps done
    // before it and the step count.
    std::function<void(std::string_view detail, int stepsDone, int stepCount)> OnProgress;
    // After a profile's values reached the model: what the profile holds beyond settings rows
    // is read from set.Storage(), section TProfileSet::SectionName(index).
    std::function<void(const TProfileSet& set, int index, const TRestoreReport& report)> OnProfileApplied;
    // Applies a brush profile in place of the plain row restore when set (the brush's owner
    // also restores the tuft shape and runs the panel's rules); it raises OnProfileApplied itself.
    std::function<void(const TProfileSet& set, int index)> ApplyBrushProfile;

private:
    TSettingsModel& FModel;
    std::string FLastError;
};

} // namespace quillora
