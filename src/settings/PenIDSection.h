#pragma once
// The settings window's "PenID" section (Debug page): the pen profiles, one per pen serial, in
// the "PenID" preset set. A profile keeps a display name (the brush and colour presets of that
// name are selected with the pen), a layer index and a brush tilt. Each edit is written into the
// selected profile at once.

#include "params/ProfileSet.h"

#include <QObject>

#include <functional>
#include <string>

class QLabel;
class QLineEdit;
class QSpinBox;

namespace quillora {

class TFormSettings;
class TFrameProfileManager;

inline constexpr TProfileKind PenIDProfileKind{"PenID", "FormSettings", false};

class TPenIDSection final : public QObject {
public:
    // Adds the section to the window's Debug page; the set lives in folder ("PenID.cfg", no
    // factory copy; "" keeps it unbound).
    TPenIDSection(TFormSettings& form, const std::string& folder);

    TProfileSet& Set() { return FSet; }
    TFrameProfileManager& Manager() const { return *FManager; }
    QLineEdit* DisplayName() const { return FDisplayName; }
    QSpinBox* LayerIndex() const { return FLayerIndex; }
    // The brush tilt the pen brings: pitch and roll in degrees.
    double TiltX() const;
    double TiltY() const;
    // Keeps the brush's current tilt in the selected profile.
    void SetTilt(double pitch, double roll);

    // Reads the set (a damaged file is reported and never written over).
    void Init();

    // ---- what the pen switcher reports
    // A new pen's profile (the last of the list) was made: it gets the display name.
    void PenProfileCreated(const std::string& displayName);
    // The pen's profile was chosen in multi-pen mode: selects the one made last when the pen is
    // new (its profile was not applied), then hands the profile's choices to OnApplyAssociation.
    void PenProfileApplied(bool created);

    // Removes every pen profile (one write); the pens are new again.
    void ClearProfiles();

    // The pen's choices reach the panels: the presets of that display name, the tilt.
    std::function<void(const std::string& displayName, double tiltX, double tiltY)> OnApplyAssociation;
    std::function<void(const std::string& text)> OnError;

private:
    void LoadWidgets(int index);
    void SaveWidgets(int index);
    void WriteCurrent();

    TProfileSet FSet{PenIDProfileKind};
    TFrameProfileManager* FManager = nullptr;
    QLineEdit* FDisplayName = nullptr;
    QSpinBox* FLayerIndex = nullptr;
    QLabel *FTiltX = nullptr, *FTiltY = nullptr;
    bool FLoading = false;
};

} // namespace quillora
