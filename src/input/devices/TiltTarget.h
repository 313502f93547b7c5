#pragma once
// What the phone's tilt drives, as the settings hold it: the brush when the brush-tilt source is
// the smart device, else the paper when the surface-tilt source is, else nothing. One target at a
// time: choosing one takes the phone away from the other.

#include "input/devices/RemoteTiltSensor.h"
#include "params/SettingsModel.h"

namespace quillora {

// Items of the brush-tilt and surface-tilt source lists that mean the phone.
constexpr int BrushTiltSmartDevice = 1;
constexpr int SurfaceTiltSmartDevice = 3;

TTiltSensorTarget RemoteSensorTiltTarget(const TSettingsModel& settings);
void SetRemoteSensorTiltTarget(TSettingsModel& settings, TTiltSensorTarget target);

} // namespace quillora
