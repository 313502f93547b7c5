#pragma once
// TDevicesController: the main window's peripheral devices. The phone used as a tilt controller
// feeds the brush's tilt or the paper's, with its set-up dialog ("Smart Device Tilt"); a game
// controller's sticks do the same; the gravity sensor tilts the paper; the hand tracker's console
// steers the brush and the paper. They are bound at the first frame step of the painting (the
// dial, the pen's identity reports and the brush pen with them). The window hosts it: the
// painting, the pointer input and its devices, the frames and the pauses around dialogs.

#include "panels/devices/FormLeapMotion.h"

#include <QPointer>

#include <cstdint>
#include <functional>
#include <vector>

class QWidget;

namespace quillora {

class TActionRegistry;
class TConfigStore;
class TDialogSmartDeviceTilt;
class TFrameLoopController;
class TMainCommands;
class TPaintingSession;
class TPointerInputController;
class TRemoteTiltSensor;
struct TBrushPose;
struct TJoystickAxes;
struct TLeapMotionState;
class TSCursor;

class TDevicesHost {
public:
    virtual ~TDevicesHost() = default;
    // The painting; null until it exists and after shutdown.
    virtual TPaintingSession* Session() const = 0;
    // The pointer input: its input manager holds the devices.
    virtual TPointerInputController& Pointer() = 0;
    virtual TSCursor& SceneCursorRef() = 0;
    virtual void SetBrush6DOF(const TBrushPose& brushPose, bool ignoreOrientation, bool updatePhysics) = 0;
    // The parent of the set-up dialogs; its screen gives the display's rotation.
    virtual QWidget& DialogParent() = 0;
    // The brush panel's sprayer, which the hands open.
    virtual TMainCommands& Commands() = 0;
    virtual TFrameLoopController& Frames() = 0;
    // Observers of the system pause around modal dialogs (paused, whether the sensors pause too).
    virtual std::vector<std::function<void(bool paused, bool doGSensor)>>& PauseSystemObservers() = 0;
    virtual bool PauseForDialogInteraction() const = 0;
    virtual void SetPauseForDialogInteraction(bool value) = 0;
    virtual void ResetIdle() = 0;
    virtual int UserLevel() const = 0;
    virtual bool ShuttingDown() const = 0;
    // Where the hand tracker's console keeps its values between runs (null: nowhere).
    virtual TConfigStore* FormValuesStore() const = 0;
    // A settings observer that ends with the painting.
    virtual void AddSettingsObserver(std::uint32_t token) = 0;
    // Bound with the devices: the dial, then the pen (its identity reports and the brush pen).
    virtual void BindDial() = 0;
    virtual void BindPen() = 0;
};

class TDevicesController : private THandTrackingHost {
public:
    explicit TDevicesController(TDevicesHost& host);
    TDevicesController(const TDevicesController&) = delete;
    TDevicesController& operator=(const TDevicesController&) = delete;

    // The devices' rows ("Leap Motion" opens the hand tracker's console), and the hands' frame
    // step.
    void BindActions(TActionRegistry& actions);

    // The phone tilt set-up ("Smart Device Tilt"), modal; made at its first showing.
    void ShowSmartDeviceTiltDialog();
    TDialogSmartDeviceTilt* SmartDeviceTiltDialog() const { return FSmartDeviceTilt; }
    TRemoteTiltSensor& RemoteTiltSensor();
    // Game controllers: read while the painter switched them on or a controller drives a tilt.
    bool JoystickUserEnabled() const { return FJoystickUserEnabled; }
    void SetJoystickUserEnabled(bool value);
    // The hand tracker's frame: while the console is on, a hand is tracked and the brush sprays,
    // the right hand places and tilts the brush and its gesture opens the sprayer; the left hand's
    // gesture tilts the paper by its palm. When the hands stop steering, the sprayer closes and a
    // paper they tilted is level again.
    void SteerByHands(const TLeapMotionState& hands);
    // The hand tracker's console, made at its first opening.
    void OpenHandTracking();
    // Each frame: the devices bound at the first, the phone's latest angles applied once.
    void Step();
    // The screen's size changed: the pen's screen mapping follows it.
    void NoteScreenOrientation();

private:
    // ---- the hand tracker's host
    TBrushPanelCommands* HandSprayer() override;
    void HandActivity() override;

    void BindDevices();
    void BindGravitySensor();
    void UpdateJoystickEnabled();
    void OnJoystickInput(const TJoystickAxes& axes);
    void OnRemoteSensorTiltReadData(float x, float y, float z);

    TDevicesHost& FHost;
    bool FDevicesBound = false;
    bool FHandsSteering = false, FHandsTiltPaper = false;
    bool FJoystickUserEnabled = false;
    int FJoystickToken = 0;
    bool FBrushAngleUpdatePending = false;
    float FPendingRemotePitch = 0, FPendingRemoteRoll = 0;
    TDialogSmartDeviceTilt* FSmartDeviceTilt = nullptr;  // a child of the window
    QPointer<TFormLeapMotion> FHandConsole;
};

} // namespace quillora
