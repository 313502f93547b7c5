#pragma once
// The brush pen's sensor profiles on the "Sensor" page of the settings window's "Brush Pen"
// section: each profile keeps the sensor's calibration (threshold, recognition range, shift,
// mapping scale, minimum age) in the "BrushPenSensor" preset set. The profile used last comes
// back at the next start; an edit of a calibration value is written into the selected profile
// at once.

#include "params/ProfileSet.h"
#include "params/SettingsModel.h"

#include <QObject>

#include <functional>
#include <string>

namespace quillora {

class TFormSettings;
class TFrameProfileManager;

inline constexpr TProfileKind BrushPenSensorProfileKind{"BrushPenSensor", "FormSettings", false};

class TBrushPenSensorSection final : public QObject {
public:
    // Puts the profile list at the top of the section's "Sensor" page; the set lives in folder
    // ("BrushPenSensor.cfg", no factory copy; "" keeps it unbound).
    TBrushPenSensorSection(TFormSettings& form, TSettingsModel& model, const std::string& folder);
    ~TBrushPenSensorSection() override;

    TProfileSet& Set() { return FSet; }
    TFrameProfileManager& Manager() const { return *FManager; }

    // Reads the set (a damaged file is reported and never written over) and applies the profile
    // used last, if any.
    void Init();

    std::function<void(const std::string& text)> OnError;

private:
    void WriteCurrent();

    TSettingsModel& FModel;
    TProfileSet FSet{BrushPenSensorProfileKind};
    TFrameProfileManager* FManager = nullptr;
    TSettingsModel::TObserverToken FToken = 0;
    bool FApplying = false;
};

} // namespace quillora
