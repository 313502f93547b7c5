#pragma once
// TInputManager: owner of the brush-controller input handlers, polled once per frame, and the
// judge of "no input for a while". TMouseHandler polls the cursor; TTouchManager says whether
// multi-finger gestures are allowed. Timers are measured against a clock the owner can replace
// (seconds), and fire when the owner polls them: no event loop is needed here.

#include "input/StylusHandler.h"
#include "input/devices/BrushPenManager.h"
#include "input/devices/ColorCapturer.h"
#include "input/devices/GravitySensor.h"
#include "input/devices/JoystickHandler.h"
#include "input/devices/PenIDSwitcher.h"
#include "input/devices/PenRawInput.h"
#include "input/devices/RemoteTiltSensor.h"
#include "input/devices/SurfaceDial.h"

#include <functional>
#include <memory>

namespace quillora {

using TInputClock = std::function<double()>;
TInputClock SteadyInputClock();

// Shift-state bits of pointer events.
enum TShiftBit : unsigned {
    ssShift = 1, ssAlt = 2, ssCtrl = 4, ssLeft = 8, ssRight = 16, ssMiddle = 32, ssDouble = 64, ssTouch = 128,
    ssPen = 256,
};
using TShiftState = unsigned;

enum class TPointerType { ptMouse = 0, ptTouch = 1, ptPen = 2 };
TPointerType ShiftStateToPointerType(TShiftState shift);
std::string ShiftStateToString(TShiftState shift);

// The cursor and the two buttons, as the window system shows them now.
struct TMouseState {
    float X = 0, Y = 0;
    bool Left = false, Middle = false;
};

class TMouseHandler {
public:
    // Sender-less: (shift, x, y).
    std::function<void(TShiftState shift, float x, float y)> OnMouseMove;
    bool MouseDragging = false;
    TShiftState NewShift = 0;
    bool Enabled = true;
    // True when the cursor moved (OnMouseMove is raised) or a button changed since the last call.
    bool ProcessInput(const TMouseState& now);

private:
    float FOldX = 0, FOldY = 0;
    bool FLastLeft = false, FLastMiddle = false;
};

enum class TTouchInputMode { tiEnabled, tiDisabledWithPenInput, tiDisabled };

class TTouchManager {
public:
    explicit TTouchManager(TInputClock clock = SteadyInputClock()) : FClock(std::move(clock)) {}
    void SetTouchInputMode(TTouchInputMode mode) { FTouchInputMode = mode; }
    TTouchInputMode TouchInputMode() const { return FTouchInputMode; }
    // Every pen sample: gestures wait until 500 ms after the last one (tiDisabledWithPenInput).
    void RefreshLastPenInput();
    bool AllowMutiTouchGesture() const;
    bool SingleTouchEnabled = true;
    static constexpr double PenInputHoldSec = 0.5;

private:
    TInputClock FClock;
    TTouchInputMode FTouchInputMode = TTouchInputMode::tiEnabled;
    double FLastPenInput = -1e300;
};

class TInputManager {
public:
    explicit TInputManager(TInputClock clock = SteadyInputClock());

    void Initialize(bool useMouseMode, bool forceEmulator);
    void Finalize();
    // The per-frame step: true when any device gave input this frame.
    bool ProcessBrushControllerInput(const TMouseState& mouse, bool isPanning);
    void AcknowledgeOtherInput();
    void SetNoInputForAWhile() { FNoInputForAWhile = true; }
    bool NoInputForAWhile() const { return FNoInputForAWhile; }
    // The idle-check time (ms) times the multiplier is the idle timer's interval.
    void SetIdleCheckTime(int ms);
    void SetIdleTimeMultipier(float value) { FIdleTimeMultipier = value; }
    int IdleIntervalMs() const { return FIdleIntervalMs; }
    bool IdleTimerRunning() const { return FIdleTimerRunning; }
    // Fires the idle timer when its interval has passed (the owner polls it).
    void PollIdleTimer();
    bool ProcessBrushControllerInputAV() const { return FProcessBrushControllerInputAV; }
    std::function<void()> OnIdle;
    // Extra per-frame devices (a brush-pen sensor): true when they gave input.
    std::function<bool()> ProcessExtraDevice;

    TStylusHandler Stylus;
    TMouseHandler Mouse2D;
    TTouchManager Touch;
    // The phone used as a tilt controller (listens only while it drives something).
    TRemoteTiltSensor RemoteTiltSensor;
    // Game controllers (read only while enabled).
    TJoystickHandler Joystick;
    // The built-in accelerometer tilting the paper, and the screen turned portrait or landscape.
    TGravitySensor GravitySensor;
    TScreenOrientationDetector ScreenOrientation;
    // The digitizer's own pen reports, telling pens apart by serial (when readable).
    TPenRawInput PenRawInput;
    // Each pen's own profile, chosen when the pen changes (on either route of the pen's id).
    TPenIDSwitcher PenIDSwitcher;
    // The rotary dial and the colour-capture pen (polled each frame).
    TSurfaceDial SurfDial;
    TColorCapturer ColorCapturer;
    // The brush-shaped pen on its touch sensor (its frame step is ProcessExtraDevice's).
    TBrushPenManager BrushPen;

private:
    TInputClock FClock;
    bool FNoInputForAWhile = false;
    bool FProcessBrushControllerInputAV = false;
    float FIdleTimeMultipier = 2.0f;
    int FIdleCheckTime = 1000;
    int FIdleIntervalMs = 1000;
    bool FIdleTimerRunning = false;
    double FIdleTimerStart = 0;
};

} // namespace quillora
