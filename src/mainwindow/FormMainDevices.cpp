// The main window's peripheral devices: the phone used as a tilt controller feeds the brush's
// tilt or the paper's, and its set-up dialog.
#include "mainwindow/FormMain.h"

#include "engine/session/PaintingSession.h"
#include "engine/support/SimSupport.h"
#include "foundation/Console.h"
#include "foundation/ui/ModalAnswerer.h"
#include "input/InputManager.h"
#include "input/devices/TiltTarget.h"
#include "mainwindow/MainWindowRules.h"
#include "panels/devices/DialogSmartDeviceTilt.h"
#include "params/EngineSettings.h"

namespace quillora {

TRemoteTiltSensor& TFormMain::RemoteTiltSensor() { return FInputManager->RemoteTiltSensor; }

void TFormMain::BindDevices()
{
    FDevicesBound = true;
    TSettingsModel& m = FSession->Settings();
    TRemoteTiltSensor& sensor = FInputManager->RemoteTiltSensor;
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
}

void TFormMain::OnRemoteSensorTiltReadData(float x, float y, float z)
{
    if (!FSession) return;
    TRemoteTiltSensor& sensor = FInputManager->RemoteTiltSensor;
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

void TFormMain::ShowSmartDeviceTiltDialog()
{
    if (!FSession) return;
    if (!FDevicesBound) BindDevices();
    if (!FSmartDeviceTilt) FSmartDeviceTilt = new TDialogSmartDeviceTilt(this, FSession->Settings(), RemoteTiltSensor());
    const TTiltSensorTarget target = RemoteSensorTiltTarget(FSession->Settings());
    FSmartDeviceTilt->Init(target == TTiltSensorTarget::stBrush, target == TTiltSensorTarget::stSurface);
    FSmartDeviceTilt->SetShowLevelRange(FUserLevel >= int(TUserLevel::ulAdvanced));
    FSmartDeviceTilt->SetInitPositionFlag(true);
    SetPauseForDialogInteraction(true);
    TModalAnswerer::Exec(*FSmartDeviceTilt, FSmartDeviceTilt->windowTitle());
    SetPauseForDialogInteraction(false);
}

} // namespace quillora
