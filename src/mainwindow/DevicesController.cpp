/*
 * Turns readings from a phone, a game controller, a gravity sensor and tracked hands into the pose
 * of the brush and the tilt of the paper. Paper tilts go to the painting as soon as a reading
 * arrives. Brush angles from the phone and the controller wait in shared pending fields until Step
 * applies the latest pair on a frame; the hands instead set the whole pose in their own frame
 * step. Binding happens once, at the first Step or when the phone's dialog opens earlier, and
 * needs a painting. Handlers fetch the painting anew and drop the reading when there is none.
 */
#include "mainwindow/DevicesController.h"

#include "mainwindow/ActionRegistry.h"
#include "mainwindow/FormMainCommands.h"
#include "mainwindow/FrameLoopController.h"
#include "mainwindow/ConfigStores.h"
#include "mainwindow/PointerInputController.h"
#include "mainwindow/SceneCursor.h"

#include "brush/BrushHead.h"
#include "engine/session/PaintingSession.h"
#include "engine/support/SimSupport.h"
#include "foundation/Console.h"
#include "foundation/Language.h"
#include "foundation/ui/MessageForm.h"
#include "foundation/ui/ModalAnswerer.h"
#include "input/InputManager.h"
#include "input/devices/HandTracking.h"
#include "input/devices/TiltTarget.h"
#include "mainwindow/MainWindowRules.h"
#include "panels/devices/DialogSmartDeviceTilt.h"
#include "params/EngineSettings.h"
#include "params/SettingsModel.h"

#include <QCoreApplication>
#include <QScreen>
#include <QWidget>

#include <memory>
#include <vector>

namespace quillora {

// Keeps a reference to the host only, so the host must outlive the controller.
TDevicesController::TDevicesController(TDevicesHost& host) : FHost(host) {}

// Meant to be called once: a second call would add a second frame step. The step holds a pointer
// to this controller, which must therefore live as long as the frame loop runs its steps.
void TDevicesController::BindActions(TActionRegistry& actions)
{
    actions.Bind("Action_Leap_Motion", "peripheral devices", [this] { OpenHandTracking(); });
    // Each frame the hands (none before the console is first opened) steer brush and paper.
    FHost.Frames().FrameSteps.push_back([this] { SteerByHands(FHandConsole ? FHandConsole->State() : TLeapMotionState{}); });
}

void TDevicesController::OpenHandTracking()
{
    // Read before the opening call, which fills the pointer. The pointer empties itself if the
    // console is deleted, so a console made anew is again connected to the stored values.
    const bool first = !FHandConsole;
    OpenLeapMotionConsole(FHandConsole, &FHost.DialogParent(), *this, QCoreApplication::applicationDirPath().toStdString());
    // The console's values are kept with the window's (written out when the program stores them).
    if (first && FHost.FormValuesStore()) FHandConsole->KeepValuesIn(FHost.FormValuesStore()->Ini());
}

TBrushPanelCommands* TDevicesController::HandSprayer() { return FHost.Commands().Hooks.Brush; }

void TDevicesController::HandActivity() { FHost.ResetIdle(); }

// Readings between two frames overwrite each other, so of pitches 10, 12 and 15 only 15 reaches
// the brush. Without a painting the pending flag stays up and the angles wait.
void TDevicesController::Step()
{
    if (!FDevicesBound) BindDevices();
    // The phone's latest angles, once, with no turn.
    TPaintingSession* session = FHost.Session();
    if (FBrushAngleUpdatePending && session) {
        FBrushAngleUpdatePending = false;
        // Starting from the current pose keeps the brush's position and pressure; only the angles
        // are replaced.
        TBrushPose pose = session->BrushPose();
        pose.Pitch = FPendingRemotePitch;
        pose.Roll = FPendingRemoteRoll;
        pose.Turn = 0;
        session->SetBrushPose(pose, true);
    }
}

TRemoteTiltSensor& TDevicesController::RemoteTiltSensor() { return FHost.Pointer().InputManager().RemoteTiltSensor; }

// Connects the devices to the painting's settings. The painting must exist, as its settings are
// used at once, and the observers keep references to them.
void TDevicesController::BindDevices()
{
    // Raised before anything is bound, so that a Step arriving in the meantime cannot bind the
    // devices a second time.
    FDevicesBound = true;
    TSettingsModel& m = FHost.Session()->Settings();
    TRemoteTiltSensor& sensor = FHost.Pointer().InputManager().RemoteTiltSensor;
    sensor.OnReadData = [this](float x, float y, float z) { OnRemoteSensorTiltReadData(x, y, z); };
    // Copies the phone's options from the settings to the sensor. It holds references only, so the
    // copy kept by the observer below still writes to the same sensor.
    auto options = [&m, &sensor] {
        sensor.SwapXY = m.Checked(TSettingId::sSpdBtn_Rotate);
        sensor.FlipUD = m.Checked(TSettingId::sSpdBtn_FlipV);
        sensor.FlipLR = m.Checked(TSettingId::sSpdBtn_FlipH);
        // The box's position is used directly as the axis pair, so its items must stay in the
        // order of the enumeration.
        sensor.AxisPair = TAxisPair(int(m.Value(TSettingId::sComboBox_AxisPair)));
        sensor.TiltMagnification = m.ValueF(TSettingId::sTrackBar_Magnification);
    };
    // The listener runs exactly while the phone drives the brush or the paper.
    auto target = [&m, &sensor] {
        // The target is worked out from the settings and then written back to the target box. This
        // keeps the box in step when the brush's or the paper's tilt source is changed elsewhere.
        const TTiltSensorTarget t = RemoteSensorTiltTarget(m);
        m.SetItemIndex(TSettingId::sComboBox_Target, int(t));
        sensor.SetActive(t != TTiltSensorTarget::stNone);
    };
    // The options come first, so that the sensor has its axes and magnification before it may
    // start listening.
    options();
    target();
    // Off around modal dialogs, except its own set-up dialog, which shows the live readings.
    // (each resume undoes exactly what its pause did)
    FHost.PauseSystemObservers().push_back([this, &sensor, applied = std::make_shared<std::vector<bool>>()](bool paused, bool) {
        // One entry is stacked for each pause, which makes nested dialogs work. An ordinary dialog
        // stores true and pauses; the set-up dialog opened within it stores false and does
        // nothing. Its resume removes the false without effect, and the outer resume finds true
        // and starts the listener again. The list is shared because the observer may be copied.
        if (paused) {
            // A property that was never set reads as false, so the listener is paused unless the
            // set-up dialog holds it.
            applied->push_back(!(FSmartDeviceTilt && FSmartDeviceTilt->property("HoldsListener").toBool()));
            if (applied->back()) sensor.Pause();
        } else if (!applied->empty()) {
            if (applied->back()) sensor.Resume();
            applied->pop_back();
        }
    });
    FHost.AddSettingsObserver(m.Subscribe([options, target, &m](TSettingId id, double value) {
        switch (id) {
        case TSettingId::sSpdBtn_Rotate:
        case TSettingId::sSpdBtn_FlipV:
        case TSettingId::sSpdBtn_FlipH:
        case TSettingId::sComboBox_AxisPair:
        case TSettingId::sTrackBar_Magnification: options(); break;
        case TSettingId::sComboBox_Target:
            // The choice is first written to the settings that decide the target, since the next
            // call reads it back from there.
            SetRemoteSensorTiltTarget(m, TTiltSensorTarget(int(value)));
            target();
            break;
        case TSettingId::sComboBoxEx_BrushTiltControl:
        case TSettingId::sComboBoxEx_SurfaceTiltMode: target(); break;
        default: break;
        }
    }));
    // Game controllers: read while a controller drives a tilt or the painter switched them on.
    TJoystickHandler& pad = FHost.Pointer().InputManager().Joystick;
    // Set before the controller is first enabled below, so that a failure at that point is shown
    // as well.
    pad.OnError = [](const std::string& text) {
        ShowErrorDialog(Translate("Error Notice").c_str(), QString::fromStdString(text), false);
    };
    TJoystickListener listener;
    // Only the axes are used; the buttons are ignored.
    listener.OnInput = [this](const TJoystickAxes& a, TJoyButtons) { OnJoystickInput(a); };
    FJoystickToken = pad.Subscribe(std::move(listener));
    // Sets the starting state, because the observer further down reports later changes only.
    UpdateJoystickEnabled();
    BindGravitySensor();
    FHost.BindDial();
    FHost.BindPen();  // the pen's identity reports and the brush pen
    FHost.AddSettingsObserver(m.Subscribe([this](TSettingId id, double) {
        if (id == TSettingId::sComboBoxEx_BrushTiltControl || id == TSettingId::sComboBoxEx_SurfaceTiltMode)
            UpdateJoystickEnabled();
    }));
}

// Connects the gravity sensor. The handlers are all in place before the sensor may be switched on
// near the end, so its first tick already finds them.
void TDevicesController::BindGravitySensor()
{
    TGravitySensor& sensor = FHost.Pointer().InputManager().GravitySensor;
    sensor.OnError = [](const std::string& text) {
        ShowErrorDialog(Translate("Warning").c_str(), QString::fromStdString(text), false);
    };
    // The sensor's gravity steers the paper while "G-Sensor" is its tilt source.
    sensor.OnGravity = [this](glm::vec2 g) {
        TPaintingSession* s = FHost.Session();
        if (s && int(s->Settings().Value(TSettingId::sComboBoxEx_SurfaceTiltMode)) == SurfaceTiltGSensor &&
            s->Settings().Checked(TSettingId::sBtn_Tilt_Controller))  // the paper panel's LED
            s->Support().SetTilt(g);
    };
    // Off around modal dialogs; no tick once the window began to close.
    FHost.PauseSystemObservers().push_back([&sensor](bool paused, bool doGSensor) {
        // A pause that leaves this sensor out is ignored here, and so is its resume. Both calls
        // must carry the same flag, or the sensor's pauses and resumes no longer match.
        if (!doGSensor) return;
        if (paused) sensor.Pause();
        else sensor.Resume();
    });
    sensor.SkipMotion = [this] { return FHost.ShuttingDown(); };
    sensor.DisplayRotation = [this] {
        // Gives quarter turns from the screen's native orientation: 90 degrees is 1 and 270 is 3.
        // Without a screen it is 0.
        const QScreen* s = FHost.DialogParent().screen();
        return s ? s->angleBetween(s->nativeOrientation(), s->orientation()) / 90 : 0;
    };
    // At start quietly (a sensor missing since last time is no news); chosen later, with a warning.
    TSettingsModel& m = FHost.Session()->Settings();
    if (int(m.Value(TSettingId::sComboBoxEx_SurfaceTiltMode)) == SurfaceTiltGSensor) sensor.SilentSetGSensor(true);
    FHost.AddSettingsObserver(m.Subscribe([this, &sensor](TSettingId id, double value) {
        if (id != TSettingId::sComboBoxEx_SurfaceTiltMode) return;
        const bool on = int(value) == SurfaceTiltGSensor;
        // The comparison avoids switching the sensor on again, with a possible second warning,
        // when the same source is set once more. Choosing another source turns it off.
        if (on != sensor.GSensorEnabled()) sensor.SetGSensorEnabled(on);
    }));
    NoteScreenOrientation();
}

// Does nothing until there is a screen and the pointer input is ready; BindGravitySensor calls it
// once to set the starting size.
void TDevicesController::NoteScreenOrientation()
{
    const QScreen* s = FHost.DialogParent().screen();
    if (!s || !FHost.Pointer().InputReady()) return;
    // The first height has to be saved before the resize is reported, so that the opening size is
    // on record by then.
    FHost.Pointer().InputManager().ScreenOrientation.SaveFirstHeight(s->geometry().height());  // once, at the first
    FHost.Pointer().InputManager().ScreenOrientation.OnScreenResize(s->geometry().width(), s->geometry().height(),
                                                    &FHost.Pointer().InputManager().Stylus);
}

// Switching off here does not stop a controller that still drives a tilt, since
// UpdateJoystickEnabled weighs both reasons.
void TDevicesController::SetJoystickUserEnabled(bool value)
{
    FJoystickUserEnabled = value;
    UpdateJoystickEnabled();
}

// Without a painting only the painter's wish is kept; BindDevices calls this again once there is
// one. The controller is touched only when its state really differs.
void TDevicesController::UpdateJoystickEnabled()
{
    TPaintingSession* session = FHost.Session();
    if (!session) return;
    const bool on = FJoystickUserEnabled || ControllerDrivesTilt(session->Settings());
    if (FHost.Pointer().InputManager().Joystick.Enabled() != on) FHost.Pointer().InputManager().Joystick.SetEnabled(on);
}

void TDevicesController::OnJoystickInput(const TJoystickAxes& a)
{
    TPaintingSession* session = FHost.Session();
    if (!session) return;
    TSettingsModel& m = session->Settings();
    // The paper: the left stick, the right stick or the remote app's axes as its gravity.
    // (only while the paper panel's surface tilt LED is on)
    switch (m.Checked(TSettingId::sBtn_Tilt_Controller) ? int(m.Value(TSettingId::sComboBoxEx_SurfaceTiltMode)) : 0) {
    // With the LED off the switch sees 0, which must stay different from these three constants for
    // the paper to be left alone. The second axis is negated: a stick at X 0.2 and Y 0.5 gives the
    // tilt 0.2, -0.5.
    case SurfaceTiltControllerStick: session->Support().SetTilt({a.X, -a.Y}); break;
    case SurfaceTiltControllerTilt: session->Support().SetTilt({a.Z, -a.R}); break;
    case SurfaceTiltDroidmote: session->Support().SetTilt({a.V, -a.U}); break;
    default: break;
    }
    // The brush: the left stick tilts it up to 67.5 degrees each way.
    if (!FHost.PauseForDialogInteraction() && int(m.Value(TSettingId::sComboBoxEx_BrushTiltControl)) == BrushTiltController) {
        // Half a deflection gives 0.75 * 0.5 * 90 = 33.75 degrees. The angles only wait here for
        // the next Step, and a dialog's pause blocks them though not the paper's tilt above.
        FPendingRemotePitch = 0.75f * a.Y * 90.0f;
        FPendingRemoteRoll = 0.75f * a.X * 90.0f;
        FBrushAngleUpdatePending = true;
    }
    FHost.ResetIdle();
}

void TDevicesController::OnRemoteSensorTiltReadData(float x, float y, float z)
{
    TPaintingSession* session = FHost.Session();
    if (!session) return;
    const TRemoteTiltSensor& sensor = FHost.Pointer().InputManager().RemoteTiltSensor;
    // Filled anew for each reading, so a changed option takes effect with the next one.
    TRemoteTiltSettings settings;
    settings.AxisPair = int(sensor.AxisPair);
    settings.Magnification = sensor.TiltMagnification;
    settings.SwapAxes = sensor.SwapXY;
    settings.FlipLeftRight = sensor.FlipLR;
    settings.FlipUpDown = sensor.FlipUD;
    const auto [first, second] = ConvertRemoteTilt(x, y, z, settings);
    const bool showing = FSmartDeviceTilt && FSmartDeviceTilt->isVisible();
    if (showing) FSmartDeviceTilt->DisplayTiltDeg(first, second);
    // Other dialogs stop the phone from moving anything, but while its own set-up dialog is
    // visible the readings pass through, so the effect can be watched during the set-up.
    if (FHost.PauseForDialogInteraction() && !showing) return;
    if (RemoteSensorTiltTarget(session->Settings()) == TTiltSensorTarget::stSurface) {
        // The paper takes fractions of a right angle, so 45 degrees becomes 0.5. The brush below
        // takes the degrees as they are, and any target other than the paper goes that way.
        session->Support().SetTilt({first / 90.0f, second / 90.0f});
    } else {
        FPendingRemotePitch = first;
        FPendingRemoteRoll = second;
        FBrushAngleUpdatePending = true;
    }
    FHost.ResetIdle();
}

// Remembers from frame to frame whether the hands were steering, so that letting go is handled
// once, in the first frame where a condition fails. Later frames without hands leave the brush and
// the paper to the other devices.
void TDevicesController::SteerByHands(const TLeapMotionState& hands)
{
    TPaintingSession* session = FHost.Session();
    if (!session) return;
    const bool steering = hands.Enabled && hands.HandsPresent && session->Head().IsInSprayerMode() && !FHost.Pointer().UserPanning() &&
                          FHost.Pointer().BrushDrivingEnabled;
    if (!steering) {
        if (FHandsSteering) {
            // Let go: the sprayer closes at once, the paper lies level.
            FHost.SceneCursorRef().Pressure = 0;
            // Only the pressure is changed, so the brush stays where the hands left it.
            TBrushPose pose = session->BrushPose();
            pose.Pressure = 0;
            session->SetBrushPose(pose, false);
            // A paper tilted by another device keeps its tilt; it is levelled only if the left
            // hand moved it during this spell of steering.
            if (FHandsTiltPaper) session->Support().SetTilt({0.0f, 0.0f});
            FHost.ResetIdle();  // a frame to stop the spray in
        }
        FHandsSteering = FHandsTiltPaper = false;
        return;
    }
    FHandsSteering = true;
    TBrushPose pose = session->BrushPose();
    pose.Pos = {hands.BrushPos.x, hands.BrushPos.y, hands.BrushPos.z};
    // The palm's normal is scaled in a straight line and not converted to a true angle: a
    // component of 0.5 gives 45 degrees, and 1 gives 90.
    pose.Pitch = hands.RightPalmNormal.z * 90.0f;
    pose.Roll = hands.RightPalmNormal.x * 90.0f;
    pose.Pressure = hands.RightTriggerActive() ? 1.0f : 0.0f;  // the sprayer emits while pressed
    FHost.SetBrush6DOF(pose, false, true);
    // Ending the left hand's gesture keeps the last tilt while the right hand still steers; the
    // paper is levelled only when steering ends.
    if (hands.LeftActionActive()) {
        session->Support().SetTilt({-hands.LeftPalmNormal.x, hands.LeftPalmNormal.z});
        FHandsTiltPaper = true;
    }
}

void TDevicesController::ShowSmartDeviceTiltDialog()
{
    TPaintingSession* session = FHost.Session();
    if (!session) return;
    // The dialog may be opened before the first Step, and its live readings need the sensor's
    // handler in place.
    if (!FDevicesBound) BindDevices();
    // Made once with the window as its parent, which deletes it; later showings use the same
    // dialog and only set it up again.
    if (!FSmartDeviceTilt) FSmartDeviceTilt = new TDialogSmartDeviceTilt(&FHost.DialogParent(), session->Settings(), RemoteTiltSensor());
    const TTiltSensorTarget target = RemoteSensorTiltTarget(session->Settings());
    FSmartDeviceTilt->Init(target == TTiltSensorTarget::stBrush, target == TTiltSensorTarget::stSurface);
    FSmartDeviceTilt->SetShowLevelRange(FHost.UserLevel() >= int(TUserLevel::ulAdvanced));
    FSmartDeviceTilt->SetInitPositionFlag(true);
    // Must be set before the pause below, because the pause observer reads it at that moment to
    // decide whether to stop the listener.
    FSmartDeviceTilt->setProperty("HoldsListener", true);  // the pause leaves the listener on
    FHost.SetPauseForDialogInteraction(true);
    TModalAnswerer::Exec(*FSmartDeviceTilt, FSmartDeviceTilt->windowTitle());
    FHost.SetPauseForDialogInteraction(false);
    // Cleared again so that the next dialog pauses the listener as usual. The resume above did not
    // depend on it, as it follows the entry stacked by its pause.
    FSmartDeviceTilt->setProperty("HoldsListener", false);
}

} // namespace quillora
