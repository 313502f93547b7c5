#pragma once
// "Leap Motion Console": switches the hand-tracking connection on and off, holds the ranges and
// the gesture choices, shows each hand, the device's status, the service's log and (with "More")
// the camera picture, and keeps the hand-control state the brush is steered by.
//
// Switching on asks the owner's source factory for the client library; without one (the usual
// case: the library is not shipped) it says so and stays off. Any tracked hand selects the
// sprayer and no hand releases it; switching off releases it too and clears the hands. Each
// device failure code ticks its own box.

#include "foundation/ui/SCFormBase.h"
#include "input/devices/HandTracking.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <string>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QSpinBox;
class QToolButton;

namespace quillora {

class TMemIniFile;

class TBrushPanelCommands;

// What the console acts on in the program.
class THandTrackingHost {
public:
    virtual ~THandTrackingHost() = default;
    // The brush panel's sprayer button; null while there is no brush panel.
    virtual TBrushPanelCommands* HandSprayer() = 0;
    // A tracked hand counts as the painter's activity (frames keep running).
    virtual void HandActivity() = 0;
};

class TFormLeapMotion : public TSCFormBase {
public:
    static constexpr const char* FormName = "FormLeapMotion";
    // The client library's file, looked for in the program's "Lib/x64" folder.
    static constexpr const char* LibraryFile = "libLeapC.so";

    TFormLeapMotion(QWidget* owner, THandTrackingHost& host);
    ~TFormLeapMotion() override;

    // Makes the client library's calls: null when the library is not there.
    std::function<std::unique_ptr<THandTrackingSource>()> SourceFactory;

    const TLeapMotionState& State() const { return FState; }
    TLeapMotionLib* Lib() const { return FLib.get(); }

    // The switch ("On"/"Off").
    bool SwitchedOn() const;
    void SetSwitchedOn(bool on);
    QToolButton* Switch() const { return FSwitch; }

    bool ShowInputImages() const { return FShowInputImages; }
    void SetShowInputImages(bool value);

    // The painter's values (both ranges, the three lists, "More") come from the console's section
    // of ini and go back there at every change. A range stored as 0 comes back as 100.
    void KeepValuesIn(TMemIniFile& ini);

    // The handlers of the connection's messages (public: the console's own tests feed them).
    void TrackingEvent(const THandMessage& message);
    void DeviceEvent(const THandMessage& message);
    void LogEvent(const THandMessage& message);
    void ImageEvent(const THandMessage& message);

private:
    struct THandLabels {
        QLabel *PinchDistance, *GrabAngle, *PinchStrength, *GrabStrength, *PalmPos, *PalmNormal;
    };
    QGroupBox* MakeHandGroup(const QString& title, const char* side, THandLabels& labels);
    void ShowHand(const THand& hand, const THandLabels& labels);
    void SwitchChanged();
    void ApplyRanges();
    void ApplyCombos();
    void ReleaseHands();
    void FitHeight();
    void StoreValues() const;

    THandTrackingHost& FHost;
    TLeapMotionState FState;
    std::unique_ptr<TLeapMotionLib> FLib;
    bool FShowInputImages = false;
    TMemIniFile* FStore = nullptr;
    THandLabels FLeft{}, FRight{};
    QToolButton* FSwitch;
    QSpinBox* FRange;
    QSpinBox* FZRange;
    QComboBox* FLeftTrigger;
    QComboBox* FRightTrigger;
    QComboBox* FLeftAction;
    QToolButton* FShowMore;
    QCheckBox* FStatusBoxes[5];   // streaming, paused, robust, smudged, low resource
    QCheckBox* FFailureBoxes[5];  // unknown, bad calibration, bad firmware, bad transport, bad control
    QGroupBox* FDeviceGroup;
    QGroupBox* FLogs;
    QPlainTextEdit* FLogsMemo;
    QLabel* FImage;
};

// Shows the console, made on first use into console (owned by owner). The client library is looked
// for in libraryFolder first: a missing one is reported in a message box, and the console opens
// all the same (switching on then says that it cannot).
TFormLeapMotion& OpenLeapMotionConsole(QPointer<TFormLeapMotion>& console, QWidget* owner, THandTrackingHost& host,
                                       const std::string& libraryFolder);

} // namespace quillora
