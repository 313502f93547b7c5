#pragma once
// The settings window's "Global Preset" section: a switch that turns global presets on and the
// preset manager of the "GlobalPreset" set ("GlobalPresetManager"). Adding (or leaving) a global
// preset records the presets the panels show; selecting one selects them again in their panels
// while the switch is on, and a preset that no longer exists is named in one notification.

#include "params/GlobalPreset.h"

#include <QObject>

#include <functional>
#include <string>

class QCheckBox;

namespace quillora {

class TFormSettings;
class TFrameProfileManager;
class TMemIniFile;

class TGlobalPresetSection final : public QObject {
public:
    // Adds the section to the window's App Menu page. The set lives in folder ("GlobalPreset.cfg",
    // factory copy in factoryFolder); the switch is kept in storage (may be null).
    TGlobalPresetSection(TFormSettings& form, const std::string& folder, const std::string& factoryFolder,
                         TMemIniFile* storage, std::function<void()> flush);

    TGlobalPreset& Preset() { return FPreset; }
    TProfileSet& Set() { return FSet; }
    TFrameProfileManager& Manager() const { return *FManager; }
    QCheckBox* Switch() const { return FSwitch; }
    void SetEnabled(bool on);

    // Reads the set and, with the switch on, applies the global preset used last. Run once the
    // panels' managers are registered with the preset.
    void Init();

    // A warning about missing panel presets: title and text.
    std::function<void(const std::string& title, const std::string& text)> OnWarning;

private:
    void Apply(int index);

    TProfileSet FSet{GlobalPresetProfileKind};
    TGlobalPreset FPreset;
    TFrameProfileManager* FManager = nullptr;
    QCheckBox* FSwitch = nullptr;
    TMemIniFile* FStorage;
    std::function<void()> FFlush;
};

} // namespace quillora
