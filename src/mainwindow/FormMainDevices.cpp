// The main window's peripheral devices: the phone used as a tilt controller feeds the brush's
// tilt or the paper's, and its set-up dialog; a game controller's sticks do the same.
#include "mainwindow/FormMain.h"
#include "mainwindow/DialCapture.h"
#include "mainwindow/BrushPen.h"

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

#include <QScreen>

#include <memory>
#include <vector>

namespace quillora {

TRemoteTiltSensor& TFormMain::RemoteTiltSensor() { return FPointer.InputManager().RemoteTiltSensor; }

void TFormMain::BindDevices()
{
    FDevicesBound = true;
    TSettingsModel& m = FSession->Settings();
    TRemoteTiltSensor& sensor = FPointer.InputManager().RemoteTiltSensor;
    sensor.OnReadData = [this](float x, float y, float z) { OnRemoteSensorTiltReadData(x, y, z); };
    auto options = [&m, &sensor] {
        sensor.SwapXY = m.Checked(TSettingId::sSpdBtn_Rotate);
        sensor.FlipUD = m.Checked(TSettingId::sSpdBtn_FlipV);
        sensor.FlipLR = m.Checked(TSettingId::sSpdBtn_FlipH);
        sensor.AxisPair = TAxisPair(int(m.Value(TSettingId::sComboBox_AxisPair)));
        sensor.TiltMagnification = m.ValueF(TSettingId::sTrackBar_Magnification);
    };
    // The listener runs exactly while the phone drives the brush or the paper.
    auto target = [&m, &sensor] {
        const TTiltSensorTarget t = RemoteSensorTiltTarget(m);
        m.SetItemIndex(TSettingId::sComboBox_Target, int(t));
        sensor.SetActive(t != TTiltSensorTarget::stNone);
    };
    options();
    target();
    // Off around modal dialogs, except its own set-up dialog, which shows the live readings.
    // (each resume undoes exactly what its pause did)
    OnPauseSystem.push_back([this, &sensor, applied = std::make_shared<std::vector<bool>>()](bool paused, bool) {
        if (paused) {
            applied->push_back(!(FSmartDeviceTilt && FSmartDeviceTilt->property("HoldsListener").toBool()));
            if (applied->back()) sensor.Pause();
        } else if (!applied->empty()) {
            if (applied->back()) sensor.Resume();
            applied->pop_back();
        }
    });
    FSettingsObservers.push_back(m.Subscribe([options, target, &m](TSettingId id, double value) {
        switch (id) {
        case TSettingId::sSpdBtn_Rotate:
        case TSettingId::sSpdBtn_FlipV:
        case TSettingId::sSpdBtn_FlipH:
        case TSettingId::sComboBox_AxisPair:
        case TSettingId::sTrackBar_Magnification: options(); break;
        case TSettingId::sComboBox_Target:
            SetRemoteSensorTiltTarget(m, TTiltSensorTarget(int(value)));
            target();
            break;
        case TSettingId::sComboBoxEx_BrushTiltControl:
        case TSettingId::sComboBoxEx_SurfaceTiltMode: target(); break;
        default: break;
        }
    }));
    // Game controllers: read while a controller drives a tilt or the painter switched them on.
    TJoystickHandler& pad = FPointer.InputManager().Joystick;
    pad.OnError = [](const std::string& text) {
        ShowErrorDialog(Translate("Error Notice").c_str(), QString::fromStdString(text), false);
    };
    TJoystickListener listener;
    listener.OnInput = [this](const TJoystickAxes& a, TJoyButtons) { OnJoystickInput(a); };
    FJoystickToken = pad.Subscribe(std::move(listener));
    UpdateJoystickEnabled();
    BindGravitySensor();
    BindDialAndCapture(*this);
    // Pens told apart by serial: the digitizer's reports feed the pen identity.
    FPointer.InputManager().PenRawInput.OnReport = [this](std::span<const std::uint8_t> report) {
        ReadPenID(report, FPointer.InputManager().Stylus.WacomPenID);
    };
    FPointer.InputManager().PenRawInput.RegisterPenRawInput();
    BindBrushPen(*this);
    FSettingsObservers.push_back(m.Subscribe([this](TSettingId id, double) {
        if (id == TSettingId::sComboBoxEx_BrushTiltControl || id == TSettingId::sComboBoxEx_SurfaceTiltMode)
            UpdateJoystickEnabled();
    }));
}

void TFormMain::BindGravitySensor()
{
    TGravitySensor& sensor = FPointer.InputManager().GravitySensor;
    sensor.OnError = [](const std::string& text) {
        ShowErrorDialog(Translate("Warning").c_str(), QString::fromStdString(text), false);
    };
    // The sensor's gravity steers the paper while "G-Sensor" is its tilt source.
    sensor.OnGravity = [this](glm::vec2 g) {
        if (FSession && int(FSession->Settings().Value(TSettingId::sComboBoxEx_SurfaceTiltMode)) == SurfaceTiltGSensor &&
            FSession->Settings().Checked(TSettingId::sBtn_Tilt_Controller))  // the paper panel's LED
            FSession->Support().SetTilt(g);
    };
    // Off around modal dialogs; no tick once the window began to close.
    OnPauseSystem.push_back([&sensor](bool paused, bool doGSensor) {
        if (!doGSensor) return;
        if (paused) sensor.Pause();
        else sensor.Resume();
    });
    sensor.SkipMotion = [this] { return ShuttingDown(); };
    sensor.DisplayRotation = [this] {
        const QScreen* s = screen();
        return s ? s->angleBetween(s->nativeOrientation(), s->orientation()) / 90 : 0;
    };
    // At start quietly (a sensor missing since last time is no news); chosen later, with a warning.
    TSettingsModel& m = FSession->Settings();
    if (int(m.Value(TSettingId::sComboBoxEx_SurfaceTiltMode)) == SurfaceTiltGSensor) sensor.SilentSetGSensor(true);
    FSettingsObservers.push_back(m.Subscribe([this, &sensor](TSettingId id, double value) {
        if (id != TSettingId::sComboBoxEx_SurfaceTiltMode) return;
        const bool on = int(value) == SurfaceTiltGSensor;
        if (on != sensor.GSensorEnabled()) sensor.SetGSensorEnabled(on);
    }));
    NoteScreenOrientation();
}

void TFormMain::NoteScreenOrientation()
{
    const QScreen* s = screen();
    if (!s || !FPointer.InputReady()) return;
    FPointer.InputManager().ScreenOrientation.SaveFirstHeight(s->geometry().height());  // once, at the first
    FPointer.InputManager().ScreenOrientation.OnScreenResize(s->geometry().width(), s->geometry().height(),
                                                    &FPointer.InputManager().Stylus);
}

void TFormMain::SetJoystickUserEnabled(bool value)
{
    FJoystickUserEnabled = value;
    UpdateJoystickEnabled();
}

void TFormMain::UpdateJoystickEnabled()
{
    if (!FSession) return;
    const bool on = FJoystickUserEnabled || ControllerDrivesTilt(FSession->Settings());
    if (FPointer.InputManager().Joystick.Enabled() != on) FPointer.InputManager().Joystick.SetEnabled(on);
}

void TFormMain::OnJoystickInput(const TJoystickAxes& a)
{
    if (!FSession) return;
    TSettingsModel& m = FSession->Settings();
    // The paper: the left stick, the right stick or the remote app's axes as its gravity.
    // (only while the paper panel's surface tilt LED is on)
    switch (m.Checked(TSettingId::sBtn_Tilt_Controller) ? int(m.Value(TSettingId::sComboBoxEx_SurfaceTiltMode)) : 0) {
    case SurfaceTiltControllerStick: FSession->Support().SetTilt({a.X, -a.Y}); break;
    case SurfaceTiltControllerTilt: FSession->Support().SetTilt({a.Z, -a.R}); break;
    case SurfaceTiltDroidmote: FSession->Support().SetTilt({a.V, -a.U}); break;
    default: break;
    }
    // The brush: the left stick tilts it up to 67.5 degrees each way.
    if (!PauseForDialogInteraction() && int(m.Value(TSettingId::sComboBoxEx_BrushTiltControl)) == BrushTiltController) {
        FPendingRemotePitch = 0.75f * a.Y * 90.0f;
        FPendingRemoteRoll = 0.75f * a.X * 90.0f;
        FBrushAngleUpdatePending = true;
    }
    ResetIdle();
}

void TFormMain::OnRemoteSensorTiltReadData(float x, float y, float z)
{
    if (!FSession) return;
    TRemoteTiltSensor& sensor = FPointer.InputManager().RemoteTiltSensor;
    TRemoteTiltSettings settings;
    settings.AxisPair = int(sensor.AxisPair);
    settings.Magnification = sensor.TiltMagnification;
    settings.SwapAxes = sensor.SwapXY;
    settings.FlipLeftRight = sensor.FlipLR;
    settings.FlipUpDown = sensor.FlipUD;
    const auto [first, second] = ConvertRemoteTilt(x, y, z, settings);
    const bool showing = FSmartDeviceTilt && FSmartDeviceTilt->isVisible();
    if (showing) FSmartDeviceTilt->DisplayTiltDeg(first, second);
    if (PauseForDialogInteraction() && !showing) return;
    if (RemoteSensorTiltTarget(FSession->Settings()) == TTiltSensorTarget::stSurface) {
        FSession->Support().SetTilt({first / 90.0f, second / 90.0f});
    } else {
        FPendingRemotePitch = first;
        FPendingRemoteRoll = second;
        FBrushAngleUpdatePending = true;
    }
    ResetIdle();
}

void TFormMain::DevicesStep()
{
    if (!FDevicesBound) BindDevices();
    // The phone's latest angles, once, with no turn.
    if (FBrushAngleUpdatePending && FSession) {
        FBrushAngleUpdatePending = false;
        TBrushPose pose = FSession->BrushPose();
        pose.Pitch = FPendingRemotePitch;
        pose.Roll = FPendingRemoteRoll;
        pose.Turn = 0;
        FSession->SetBrushPose(pose, true);
    }
}

void TFormMain::SteerByHands(const TLeapMotionState& hands)
{
    if (!FSession) return;
    const bool steering = hands.Enabled && hands.HandsPresent && FSession->Head().IsInSprayerMode() && !FPointer.UserPanning() &&
                          FPointer.BrushDrivingEnabled;
    if (!steering) {
        if (FHandsSteering) {
            // Let go: the sprayer closes at once, the paper lies level.
            FSceneCursor.Pressure = 0;
            TBrushPose pose = FSession->BrushPose();
            pose.Pressure = 0;
            FSession->SetBrushPose(pose, false);
            if (FHandsTiltPaper) FSession->Support().SetTilt({0.0f, 0.0f});
            ResetIdle();  // a frame to stop the spray in
        }
        FHandsSteering = FHandsTiltPaper = false;
        return;
    }
    FHandsSteering = true;
    TBrushPose pose = FSession->BrushPose();
    pose.Pos = {hands.BrushPos.x, hands.BrushPos.y, hands.BrushPos.z};
    pose.Pitch = hands.RightPalmNormal.z * 90.0f;
    pose.Roll = hands.RightPalmNormal.x * 90.0f;
    pose.Pressure = hands.RightTriggerActive() ? 1.0f : 0.0f;  // the sprayer emits while pressed
    SetBrush6DOF(pose, false, true);
    if (hands.LeftActionActive()) {
        FSession->Support().SetTilt({-hands.LeftPalmNormal.x, hands.LeftPalmNormal.z});
        FHandsTiltPaper = true;
    }
}

void TFormMain::ShowSmartDeviceTiltDialog()
{
    if (!FSession) return;
    if (!FDevicesBound) BindDevices();
    if (!FSmartDeviceTilt) FSmartDeviceTilt = new TDialogSmartDeviceTilt(this, FSession->Settings(), RemoteTiltSensor());
    const TTiltSensorTarget target = RemoteSensorTiltTarget(FSession->Settings());
    FSmartDeviceTilt->Init(target == TTiltSensorTarget::stBrush, target == TTiltSensorTarget::stSurface);
    FSmartDeviceTilt->SetShowLevelRange(FUserLevel >= int(TUserLevel::ulAdvanced));
    FSmartDeviceTilt->SetInitPositionFlag(true);
    FSmartDeviceTilt->setProperty("HoldsListener", true);  // the pause leaves the listener on
    SetPauseForDialogInteraction(true);
    TModalAnswerer::Exec(*FSmartDeviceTilt, FSmartDeviceTilt->windowTitle());
    SetPauseForDialogInteraction(false);
    FSmartDeviceTilt->setProperty("HoldsListener", false);
}

} // namespace quillora
