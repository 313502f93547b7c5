#pragma once
// What the phone's tilt drives, as the settings hold it: the brush when the brush-tilt source is
// the smart device, else the paper when the surface-tilt source is, else nothing. One target at a
// time: choosing one takes the phone away from the other.

#include "input/devices/RemoteTiltSensor.h"
#include "params/SettingsModel.h"

namespace quillora {

// Items of the brush-tilt and surface-tilt source lists that mean the phone.
constexpr int BrushTiltSmartDevice = 1;
// The brush's "Mouse Right Button": a right drag tilts the brush.
constexpr int RightButtonBrushTiltControl = 2;
constexpr int SurfaceTiltSmartDevice = 3;
// Items that mean a game controller: the brush's "Controller Stick"; the paper's "Controller
// Stick" (left stick), "Controller Tilt" (right stick) and "Droidmote".
constexpr int BrushTiltController = 3;
constexpr int SurfaceTiltControllerStick = 1;
constexpr int SurfaceTiltControllerTilt = 2;
constexpr int SurfaceTiltDroidmote = 4;
// The paper's "G-Sensor": the built-in accelerometer.
constexpr int SurfaceTiltGSensor = 5;
// True when a controller drives the brush's or the paper's tilt (the handler must read it).
bool ControllerDrivesTilt(const TSettingsModel& settings);

TTiltSensorTarget RemoteSensorTiltTarget(const TSettingsModel& settings);
void SetRemoteSensorTiltTarget(TSettingsModel& settings, TTiltSensorTarget target);

} // namespace quillora
