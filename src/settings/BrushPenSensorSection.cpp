/*
 * Ties a set of sensor profiles to the settings model and to a list widget on the settings window.
 * Applying a profile copies its values into the model; a change of a sensor row in the model goes
 * back into the current profile and to disk. FApplying keeps these two directions from feeding
 * each other. Init is called after construction to load the set and select the stored profile.
 */
#include "settings/BrushPenSensorSection.h"

#include "foundation/Console.h"
#include "foundation/QuilloraError.h"
#include "foundation/ui/UIHelpers.h"
#include "panels/widgets/FrameProfileManager.h"
#include "settings/FormSettings.h"

#include <QVBoxLayout>

#include <filesystem>

namespace quillora {

namespace {

// The rows a sensor profile keeps.
bool IsSensorRow(TSettingId id)
{
    const TSettingInfo& row = SettingInfo(id);
    return row.Form == BrushPenSensorProfileKind.Form && row.Storage == TSettingStorage::ssPreset;
}

} // namespace

TBrushPenSensorSection::TBrushPenSensorSection(TFormSettings& form, TSettingsModel& model, const std::string& folder)
    : QObject(&form), FModel(model)
{
    setObjectName("BrushPenSensorSection");
    if (!folder.empty()) FSet.Bind(folder);
    // Without the page the manager becomes a child of the form itself and is put in no layout.
    QWidget* page = form.findChild<QWidget*>("TabSheet_BrushPen_Sensor");
    FManager = new TFrameProfileManager(FSet, page ? page : &form);
    FManager->setObjectName("BrushPenProfileManager");
    FManager->SetCaption(Tr("Profile"));
    FManager->setMinimumHeight(FManager->fontMetrics().height() * 6 + 40);
    if (auto* layout = page ? qobject_cast<QVBoxLayout*>(page->layout()) : nullptr) layout->insertWidget(0, FManager);
    FManager->OnSaveProfile = [this](int index) { SaveModelToProfile(FSet, index, FModel); };
    FManager->OnApplyProfile = [this](int index) { return FSet.SetCurrentProfile(index); };
    FSet.OnApplyProfile = [this](const TProfileSet& set, int index) {
        // Each value applied notifies the subscriber below. Without the flag, the first one would
        // save a profile that is still half old values.
        FApplying = true;
        for (const TRestoreProblem& skip : ApplyProfileToModel(set, index, FModel).Skipped)
            ConsoleSay("Brush pen profile: " + skip.Key + " = " + skip.Text + " not used (" + skip.Reason + ")");
        FApplying = false;
    };
    FToken = FModel.Subscribe([this](TSettingId id, double) {
        if (!FApplying && IsSensorRow(id)) WriteCurrent();
    });
}

// The subscribed callback captures this, so it must not outlive the section.
TBrushPenSensorSection::~TBrushPenSensorSection() { FModel.Unsubscribe(FToken); }

void TBrushPenSensorSection::Init()
{
    // Kept as it is on disk: the sensor's profiles are never written over a file not read.
    if (const std::string problem = FSet.LoadBoundFile(); !problem.empty()) ConsoleSay("Brush pen profiles not read: " + problem);
    FManager->RebuildList();
    if (const int last = FSet.StoredLastUsed(); last >= 0) FManager->SelectProfile(last);
}

void TBrushPenSensorSection::WriteCurrent()
{
    const int index = FSet.CurrentProfile();
    // Nothing is written when no profile is selected, or when the set refuses writing.
    if (index < 0 || FSet.WriteRefused()) return;
    SaveModelToProfile(FSet, index, FModel);
    try {
        FSet.Flush();
    } catch (const EQuilloraError& e) {
        // The new values stay in FSet even when the flush fails; only the disk copy is behind.
        if (OnError) OnError(e.what());
    }
}

} // namespace quillora
