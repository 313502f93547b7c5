#pragma once
// A global preset ties together the presets chosen in five panels: the colour panel's loading
// preset and pan set, the brush preset, the paper-material preset and the effects preset. Saving
// one records the names selected now; loading one (while the feature is on) selects each named
// preset again in its panel and lists, in one warning, those that no longer exist.
//
// A global preset is a profile of the "GlobalPreset" set holding five names ("ColorPreset",
// "BrushPreset", "PaperMatPreset", "SFXPreset", "ColorPansPreset"). Each panel's manager is
// found by its role; a role whose panel this program does not have keeps its name and is never
// reported. "Not selected" (what a manager with nothing selected gives) and "" select nothing and
// are never reported missing. GUI thread only.

#include "params/ProfileSet.h"

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace quillora {

inline constexpr TProfileKind GlobalPresetProfileKind{"GlobalPreset", "FormSettings", false};

struct TNameStatus {
    std::string Name;
    bool NotFound = false;  // the name was given but no such preset exists
};

enum class TGlobalPresetRole { gpColorLoading, gpBrush, gpPaperMat, gpSFX, gpColorPans };
inline constexpr int GlobalPresetRoleCount = 5;

// A panel's preset manager as the global preset reaches it.
struct TPresetRoleManager {
    std::function<std::string()> SelectedName;              // "Not selected" when none is selected
    std::function<bool(const std::string& name)> Select;    // false: no preset of that name
};

class TGlobalPreset {
public:
    static constexpr const char* NotSelected = "Not selected";
    // The profile keys of the roles, in role order.
    static constexpr std::array<const char*, GlobalPresetRoleCount> Keys{"ColorPreset", "BrushPreset", "PaperMatPreset",
                                                                         "SFXPreset", "ColorPansPreset"};

    std::string Name;  // the global preset's own name, captured when saving
    std::array<TNameStatus, GlobalPresetRoleCount> Panels;
    bool Enabled = false;
    bool WarningPending = false;

    TNameStatus& Of(TGlobalPresetRole role) { return Panels[std::size_t(role)]; }
    const TNameStatus& Of(TGlobalPresetRole role) const { return Panels[std::size_t(role)]; }

    // The manager of a role (an empty one: that panel does not exist).
    void SetManager(TGlobalPresetRole role, TPresetRoleManager manager) { FManagers[std::size_t(role)] = std::move(manager); }
    bool HasManager(TGlobalPresetRole role) const { return bool(FManagers[std::size_t(role)].SelectedName); }

    // Before a save: the global preset's name and the names the panels show now (a role without
    // its panel keeps the name it had).
    void Capture(const std::string& globalName);
    // Writes the five names into profile index of the set (other keys stay).
    void WriteProfile(TProfileSet& set, int index) const;
    // Takes the five names of profile index. While enabled, each named panel preset is selected
    // and NotFound tells whether that failed; while disabled, only the names are taken over.
    void ApplyProfile(const TProfileSet& set, int index);
    // The warning for the presets that were not found ("" when none), naming globalName.
    std::string WarningText(const std::string& globalName) const;
    // WarningText, then WarningPending is cleared; returns the text for the notification.
    std::string TakeWarning(const std::string& globalName);

    // A name that selects something: neither "" nor "Not selected".
    static bool NamesAPreset(const std::string& name) { return !name.empty() && name != NotSelected; }

private:
    std::array<TPresetRoleManager, GlobalPresetRoleCount> FManagers;
};

} // namespace quillora
