#include "input/InputManager.h"

#include "foundation/Console.h"

#include <chrono>
#include <cmath>

namespace quillora {

TInputClock SteadyInputClock()
{
    return [] {
        using namespace std::chrono;
        return duration<double>(steady_clock::now().time_since_epoch()).count();
    };
}

TPointerType ShiftStateToPointerType(TShiftState shift)
{
    if (shift & ssTouch) return TPointerType::ptTouch;
    if (shift & ssPen) return TPointerType::ptPen;
    return TPointerType::ptMouse;
}

std::string ShiftStateToString(TShiftState shift)
{
    std::string s;
    if (shift & ssTouch) s += "ptTouch ";
    if (shift & ssPen) s += "ptPen ";
    if (shift & ssLeft) s += "ssLeft ";
    if (shift & ssRight) s += "ssRight ";
    return s;
}

bool TMouseHandler::ProcessInput(const TMouseState& now)
{
    if (!Enabled) return false;
    bool result = false;
    if (now.X != FOldX || now.Y != FOldY) {
        result = true;
        if (OnMouseMove) OnMouseMove(NewShift, now.X, now.Y);
        FOldX = now.X;
        FOldY = now.Y;
    }
    if (now.Left != FLastLeft || now.Middle != FLastMiddle) result = true;
    FLastLeft = now.Left;
    FLastMiddle = now.Middle;
    return result;
}

void TTouchManager::RefreshLastPenInput()
{
    if (FTouchInputMode == TTouchInputMode::tiDisabledWithPenInput) FLastPenInput = FClock();
}

bool TTouchManager::AllowMutiTouchGesture() const
{
    switch (FTouchInputMode) {
    case TTouchInputMode::tiEnabled: return true;
    case TTouchInputMode::tiDisabledWithPenInput: return FClock() - FLastPenInput >= PenInputHoldSec;
    case TTouchInputMode::tiDisabled: return false;
    }
    return false;
}

TInputManager::TInputManager(TInputClock clock) : Touch(clock), FClock(std::move(clock))
{
    Stylus.WacomPenID.OnApplyIDAssociation = [this](std::uint64_t penID, int vendorID, int typeID) {
        PenIDSwitcher.ApplyIDAssociation(penID, vendorID, typeID);
    };
}

void TInputManager::Initialize(bool useMouseMode, bool forceEmulator)
{
    Stylus.Initialize(useMouseMode, forceEmulator);
    RemoteTiltSensor.Init();
    if (const std::string error = SurfDial.Init(); !error.empty()) ConsoleSay("Dial Initialization Error: " + error);
    else SurfDial.SetRotationResolution(2.0f);
}

void TInputManager::Finalize()
{
    if (RemoteTiltSensor.Active()) RemoteTiltSensor.StopServer();
    Joystick.SetEnabled(false);
    Stylus.Finalize();
}

bool TInputManager::ProcessBrushControllerInput(const TMouseState& mouse, bool isPanning)
{
    bool handled = false;
    try {
        const bool s = Stylus.ProcessInput();
        if (s) handled = true;
        if (ProcessExtraDevice && ProcessExtraDevice()) handled = true;
        if (SurfDial.ProcessInput()) handled = true;
        if (ColorCapturer.ProcessInput()) handled = true;
        if (Stylus.MouseMode() || !s || isPanning)
            if (Mouse2D.ProcessInput(mouse)) handled = true;
        if (handled) {
            AcknowledgeOtherInput();
        } else if (!FIdleTimerRunning) {
            FIdleTimerRunning = true;  // measures from the first frame without input
            FIdleTimerStart = FClock();
        }
    } catch (...) {
        FProcessBrushControllerInputAV = true;
    }
    return handled;
}

void TInputManager::AcknowledgeOtherInput()
{
    FNoInputForAWhile = false;
    FIdleTimerRunning = false;
}

void TInputManager::SetIdleCheckTime(int ms)
{
    FIdleCheckTime = ms;
    FIdleIntervalMs = int(std::lround(double(ms) * double(FIdleTimeMultipier)));
}

void TInputManager::PollIdleTimer()
{
    if (!FIdleTimerRunning || (FClock() - FIdleTimerStart) * 1000 < FIdleIntervalMs) return;
    FNoInputForAWhile = true;
    FIdleTimerRunning = false;
    if (OnIdle) OnIdle();
}

} // namespace quillora
