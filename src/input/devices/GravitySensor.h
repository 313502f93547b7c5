#pragma once
// TGravitySensor: a tablet computer's accelerometer tilts the paper, so that water runs downhill.
// The sensor is the kernel's industrial-I/O accelerometer (a folder under /sys/bus/iio/devices
// with in_accel_x_raw and in_accel_y_raw); a reading is (raw + offset) x scale in m/s^2, given
// here in g. While enabled, a 100 ms timer turns X and Y into the paper's gravity, turned by the
// display's rotation.
//
// TScreenOrientationDetector notices when the screen was turned between portrait and landscape
// and tells the stylus handler, which mirrors tilt on natively portrait displays.

#include <QObject>

#include <functional>
#include <optional>
#include <string>

#include <glm/vec2.hpp>

class QTimer;

namespace quillora {

class TStylusHandler;

struct TAcceleration {
    float X = 0, Y = 0, Z = 0;  // in g
};

// The first accelerometer folder under root, empty when there is none.
std::string FindIIOAccelerometer(const std::string& root);
// One reading of the accelerometer in folder; nothing when a file is missing or not a number.
std::optional<TAcceleration> ReadIIOAccelerometer(const std::string& folder);
// The paper's gravity from the sensor's X (a) and Y (b) for the display turned by rotation
// quarter turns.
glm::vec2 RotatedGravity(float a, float b, int rotation);

class TGravitySensor : public QObject {
public:
    static constexpr int MotionIntervalMs = 100;
    static constexpr const char* DefaultRoot = "/sys/bus/iio/devices";

    TGravitySensor();
    ~TGravitySensor() override;

    // Where the accelerometers are looked for (tests point it at a folder of their own).
    std::string Root = DefaultRoot;

    bool GSensorEnabled() const { return FGSensorEnabled; }
    // Switches with the motion timer following; a failure is reported through OnError.
    void SetGSensorEnabled(bool value);
    // The same without messages; refused for the rest of the run once switching on failed.
    void SilentSetGSensor(bool value);
    // Off while the program is paused (a modal dialog), then back as it was; pauses do not nest.
    void Pause();
    void Resume();
    bool Paused() const { return FPaused; }
    // On without the motion timer (a dialog reads the sensor itself), then back as it was.
    void TempSetEnabled();
    void TempSetEnabledRestore();
    bool MotionTimerActive() const;
    bool GotException() const { return FGSensorGotExecption; }

    // The sensor's current reading; nothing while it is off or unreadable.
    std::optional<TAcceleration> Read() const;
    // One motion tick, as the timer runs it.
    void Motion();

    // The display's rotation in quarter turns clockwise from its native orientation.
    std::function<int()> DisplayRotation;
    // The paper's new gravity; (0, 0) when the sensor went off.
    std::function<void(glm::vec2)> OnGravity;
    // The warning text when switching on failed and the switch was not silent.
    std::function<void(const std::string&)> OnError;
    // True while the motion tick should not act (the program is exiting, a dialog reads itself).
    std::function<bool()> SkipMotion;

    // "Unable to set G-Sensor active", the detail in parentheses when there is one.
    static std::string ErrorText(const std::string& detail);

private:
    void Switch(bool value, bool timerOn, bool silent);

    bool FGSensorGotExecption = false;
    QTimer* FMotion = nullptr;
    std::string FDevice;  // the accelerometer's folder once found
    bool FGSensorEnabled = false;
    bool FSavedGSensorEnabled = false;
    bool FSaveGSensorEnabled = false;
    bool FPaused = false;
};

class TScreenOrientationDetector {
public:
    // Once: the screen's height at start.
    void SaveFirstHeight(int screenHeight);
    // After a resize: flipped when the height differs from the first; the stylus learns whether
    // the screen is now landscape.
    void OnScreenResize(int screenWidth, int screenHeight, TStylusHandler* stylus);
    int GetNegativeYCoord(int rawY) const { return FCurrentScreenHeight - rawY; }
    bool Flipped() const { return FScreenOrientationFlipped; }

private:
    bool FAlreadySavedFirstHeight = false;
    bool FScreenOrientationFlipped = false;
    int FSavedFirstHeight = 0;
    int FCurrentScreenHeight = 0;
};

} // namespace quillora
