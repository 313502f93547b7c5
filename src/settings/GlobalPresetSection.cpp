/*
 * Puts a check box and a preset manager into a roll-up on a settings page and ties both to FSet
 * and FPreset. The constructor binds the folder, builds the widgets and sets the callbacks; Init,
 * run later, restores the check box from the ini storage, loads the set and may select the preset
 * stored as last used. The manager calls back into Apply, which hands the chosen index to FPreset.
 */
#include "settings/GlobalPresetSection.h"

#include "foundation/Console.h"
#include "foundation/IniFile.h"
#include "foundation/Language.h"
#include "foundation/ui/UIHelpers.h"
#include "panels/RollUpPanel.h"
#include "panels/widgets/FrameProfileManager.h"
#include "settings/FormSettings.h"

#include <QCheckBox>
#include <QScrollArea>
#include <QVBoxLayout>

#include <filesystem>

namespace quillora {

namespace {

constexpr const char* SwitchSection = "FormSettings";
constexpr const char* SwitchKey = "GlobalPresetManager.SwitchIsOn";

} // namespace

TGlobalPresetSection::TGlobalPresetSection(TFormSettings& form, const std::string& folder, const std::string& factoryFolder,
                                           TMemIniFile* storage, std::function<void()> flush)
    : QObject(&form), FStorage(storage), FFlush(std::move(flush))
{
    setObjectName("GlobalPresetSection");
    if (!folder.empty()) FSet.Bind(folder, factoryFolder);
    // Without the page or its box layout the widgets are still built, under the form if need be,
    // so FSwitch and FManager are set either way; only the placing is skipped.
    auto* page = form.findChild<QScrollArea*>("ScrollBox_AppMenu");
    QWidget* inner = page ? page->widget() : nullptr;
    auto* layout = inner ? qobject_cast<QVBoxLayout*>(inner->layout()) : nullptr;
    auto* section = new TRollUpPanel(inner ? inner : &form, "Panel_Global_Desktop_Profile", Tr("Global Preset"));
    FSwitch = NewCheckBox(section->Content(), "CheckBox_GlobalPreset", Tr("Global Preset"), false);
    FSwitch->setToolTip(Tr("Selecting a global preset selects the presets of the panels it names"));
    section->ContentLayout()->addWidget(FSwitch);
    FManager = new TFrameProfileManager(FSet, section->Content());
    FManager->setObjectName("GlobalPresetManager");
    FManager->SetCaption(Tr("Global Preset"));
    // Room for a few presets in the quick-access list.
    FManager->setMinimumHeight(FManager->fontMetrics().height() * 6 + 40);
    section->ContentLayout()->addWidget(FManager);
    if (layout) {
        // Before the trailing stretch, when the page has one.
        const int last = layout->count() - 1;
        // A trailing spacer must stay last: with four items ending in one, the section goes in at
        // index 3, otherwise at 4. An empty layout gives -1, which ends the test before itemAt.
        const bool stretch = last >= 0 && layout->itemAt(last)->spacerItem();
        layout->insertWidget(stretch ? last : layout->count(), section);
    }
    // A global preset records the panels when it is added, never when it is left.
    FManager->AutoSaveProfile = false;
    FManager->OnSaveProfile = [this](int index) {
        FPreset.Capture(FSet.ProfileName(index));
        FPreset.WriteProfile(FSet, index);
    };
    FManager->OnApplyProfile = [this](int index) {
        Apply(index);
        return true;
    };
    connect(FSwitch, &QCheckBox::toggled, this, [this](bool on) {
        // Set before the storage check, so the switch works for this session even when there is
        // nowhere to keep it.
        FPreset.Enabled = on;
        if (!FStorage) return;
        FStorage->WriteBool(SwitchSection, SwitchKey, on);
        if (FFlush) FFlush();
    });
}

// Goes through the check box so that the toggled handler updates FPreset and the storage; setting
// the state it already has emits nothing.
void TGlobalPresetSection::SetEnabled(bool on) { FSwitch->setChecked(on); }

void TGlobalPresetSection::Init()
{
    const bool on = FStorage && FStorage->ReadBool(SwitchSection, SwitchKey, false);
    {
        // Unblocked, a stored "on" would run the toggled handler and write back the value just
        // read. The handler being silent, FPreset.Enabled is set by hand below.
        const QSignalBlocker block(FSwitch);
        FSwitch->setChecked(on);
    }
    FPreset.Enabled = on;
    std::error_code ec;
    if (std::filesystem::is_regular_file(FSet.FilePath(), ec)) {
        try {
            FSet.LoadFromFile(FSet.FilePath());
        } catch (const EQuilloraError& e) {
            ConsoleSay(std::string("Global presets not read: ") + e.what());
        }
    }
    FManager->RebuildList();
    const int last = FSet.StoredLastUsed();
    if (on && last >= 0) FManager->SelectProfile(last);
}

void TGlobalPresetSection::Apply(int index)
{
    FSet.SetCurrentProfile(index);
    // Kept as the one used last (written with the selection), for the next start.
    (void)FSet.EditStorage();
    FPreset.ApplyProfile(FSet, index);
    // The selection above is recorded with the switch off too; only the warning is held back here.
    if (!FPreset.Enabled) return;
    const std::string text = FPreset.TakeWarning(FSet.ProfileName(index));
    if (text.empty()) return;
    ConsoleSay(text);
    if (OnWarning) OnWarning("Quillora: " + Translate("Global Preset"), text);
}

} // namespace quillora
