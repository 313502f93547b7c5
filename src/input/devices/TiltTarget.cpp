/*
 * Translates between one tilt target for the remote sensor and the two settings that hold it,
 * brush tilt control and surface tilt mode. The target is not stored: it is read back from
 * whichever setting has its smart-device value, and the setter keeps the two from both having it.
 */
#include "input/devices/TiltTarget.h"

namespace quillora {

TTiltSensorTarget RemoteSensorTiltTarget(const TSettingsModel& settings)
{
    // Brush is tested first, so it wins if both settings name the smart device.
    if (int(settings.Value(TSettingId::sComboBoxEx_BrushTiltControl)) == BrushTiltSmartDevice) return TTiltSensorTarget::stBrush;
    if (int(settings.Value(TSettingId::sComboBoxEx_SurfaceTiltMode)) == SurfaceTiltSmartDevice) return TTiltSensorTarget::stSurface;
    return TTiltSensorTarget::stNone;
}

void SetRemoteSensorTiltTarget(TSettingsModel& settings, TTiltSensorTarget target)
{
    const bool brushOnPhone = int(settings.Value(TSettingId::sComboBoxEx_BrushTiltControl)) == BrushTiltSmartDevice;
    const bool surfaceOnPhone = int(settings.Value(TSettingId::sComboBoxEx_SurfaceTiltMode)) == SurfaceTiltSmartDevice;
    switch (target) {
    case TTiltSensorTarget::stSurface:
        // Only a smart-device choice is reset to index 0; a brush driven by something else, such
        // as the controller, keeps its setting.
        if (brushOnPhone) settings.SetItemIndex(TSettingId::sComboBoxEx_BrushTiltControl, 0);
        settings.SetItemIndex(TSettingId::sComboBoxEx_SurfaceTiltMode, SurfaceTiltSmartDevice);
        break;
    case TTiltSensorTarget::stBrush:
        if (surfaceOnPhone) settings.SetItemIndex(TSettingId::sComboBoxEx_SurfaceTiltMode, 0);
        settings.SetItemIndex(TSettingId::sComboBoxEx_BrushTiltControl, BrushTiltSmartDevice);
        break;
    case TTiltSensorTarget::stNone:
        if (brushOnPhone) settings.SetItemIndex(TSettingId::sComboBoxEx_BrushTiltControl, 0);
        if (surfaceOnPhone) settings.SetItemIndex(TSettingId::sComboBoxEx_SurfaceTiltMode, 0);
        break;
    }
}

// True when either setting names a controller source; Droidmote counts for the surface only.
bool ControllerDrivesTilt(const TSettingsModel& settings)
{
    const int surface = int(settings.Value(TSettingId::sComboBoxEx_SurfaceTiltMode));
    return int(settings.Value(TSettingId::sComboBoxEx_BrushTiltControl)) == BrushTiltController ||
           surface == SurfaceTiltControllerStick || surface == SurfaceTiltControllerTilt ||
           surface == SurfaceTiltDroidmote;
}

} // namespace quillora
