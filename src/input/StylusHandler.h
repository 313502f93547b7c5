#pragma once
// TStylusHandler: raw pen packets in, one normalised pen sample (TTablet6DOF) per frame out:
// position, hover, pressure through the user's curve, tilt and twist, pen down and up, eraser
// and airbrush tools. Two paths feed it, as a tablet library does: packets (TTablet's OnPacket)
// and pointer events with a sub-pixel offset (TWMPointerHandler). Here a window-system source of
// our own plays the pointer-emulation library; it fills both.

#include "input/StrokeFrameQueue.h"
#include "input/TabletPacket.h"

#include <algorithm>

#include <cstdint>
#include <functional>
#include <string>

namespace quillora {

class TStylusHandler;

enum class TWintabLib { wlNone, wlVendor, wlWindowsInk };

// The tablet library wrapper ("TabletDevice"). No vendor library exists here: LoadLib takes the
// emulation library, which the window system's tablet source plays once it is attached.
class TTablet {
public:
    std::string Name = "TabletDevice";
    // True when the emulation library is in use (always here: VendorDllNotFound).
    bool LoadLib(bool forceEmulator);
    bool Present() const { return FLoaded != TWintabLib::wlNone && SourceAttached; }
    TWintabLib Loaded() const { return FLoaded; }
    bool VendorDllNotFound = true;
    bool Disabled = false;
    bool SourceAttached = false;  // a tablet source delivers packets
    // What the source reports of the tool and the device.
    int CursorType = 1;  // 2: eraser
    int XMax = 65535, YMax = 65535, PressureMax = 65535, TangentialMax = 0;
    std::function<void(const TTabletPacket&)> OnPacket;
    std::function<void(bool entering)> OnProximity;

private:
    TWintabLib FLoaded = TWintabLib::wlNone;
};

// The pointer-event path: one buffered pen event, converted once per frame.
class TWMPointerHandler {
public:
    explicit TWMPointerHandler(TStylusHandler& owner) : FOwner(owner) {}
    bool WMPointerMode() const { return FWMPointerMode; }
    void SetWMPointerMode(bool value);
    std::function<void(TWMPointerHandler&)> OnWMPointerModeChange;
    // adX, adY: sub-pixel offsets added to the cursor position; pressure 0..1024; tilt and
    // twist in degrees.
    void OnWMPointerEVent(float adX, float adY, float pressure, float tiltX, float tiltY, float twist,
                          bool eraser);
    // The per-frame conversion; false when no new event came.
    bool ProcessInput(TTablet6DOF& currentTablet6DOF, bool flipX, bool flipY, bool swapXY);
    // The newest event's pressure, 0..1, before the curve.
    float BufferedRawPressure() const { return std::clamp(FBufferTablet6DOF.RawPressure / 1024, 0.0f, 1.0f); }
    // The cursor position in screen pixels (the window system's).
    std::function<TVector2f()> CursorPos;

private:
    TStylusHandler& FOwner;
    bool FWMPointerMode = false;
    TTablet6DOF FBufferTablet6DOF, FLastBufferTablet6DOF;
};

using TProcessPacketEvent = std::function<void(const TTablet6DOF& tablet6DOF, int button, bool ignoreOrientation,
                                               bool eraserMode, bool mouseMode, std::uint64_t cursorID)>;
using TPenUpDownEvent = std::function<void(const TTablet6DOF& tablet6DOF, int button)>;

class TStylusHandler {
public:
    TStylusHandler();

    void Initialize(bool mouseMode, bool forceEmulator);
    void Initialize(bool mouseMode) { Initialize(mouseMode, FUseEmulator); }
    void Finalize();
    // The per-frame step: true when a new sample was reported.
    bool ProcessInput();
    void ResetProximity() { FTabletInProximity = false; }
    void DeriveBearingAltitude(float tiltX, float tiltY);
    // The pressure a reading of raw pressure (0..1) gives: through the user's curve and the
    // minimum pressure, as every path maps a sample's.
    float PressureOf(float raw) const;
    // The pressure of the newest reading the source handed over (on the pointer path or as a
    // packet), as the per-frame step will give it.
    float NewestPressure() const;

    // The tablet wrapper's handlers (the source calls them through TabletDevice).
    void PacketHandler(const TTabletPacket& packet);
    void ProximityHandler(bool entering);

    bool MouseMode() const { return FMouseMode; }
    void SetMouseMode(bool value);
    bool UseEmulator() const { return FUseEmulator; }
    bool UsingWindowsAPI() const { return FUsingWindowsAPI; }
    void SetUsingWindowsAPI(bool value) { FUsingWindowsAPI = value; }
    bool TabletInProximity() const { return FTabletInProximity; }
    void SetTabletInProximity(bool value) { FTabletInProximity = value; }
    bool EraserMode() const { return FEraserMode; }
    void SetEraserMode(bool value) { FEraserMode = value; }
    bool AirbrushMode() const { return FAirbrushMode; }
    void SetAirbrushMode(bool value);
    float AirBrushWheelValue() const { return FAirBrushWheelValue; }
    bool IgnoreOrientation() const;
    void SetForceIgnoreOrientation(bool value) { FForceIgnoreOrientation = value && !FOverrideEnabled; }
    void SetOverrideEnabled(bool value) { FOverrideEnabled = value; }
    void SetSubPixelAccuracy(bool value) { FSubPixelAccuracy = value; }
    bool SubPixelAccuracy() const { return FSubPixelAccuracy; }
    // The cursor entered (true) or left the canvas: the pointer path runs while it is over it.
    void SetCursorOnSubPixelAccuracy(bool value);
    bool IsUsingSubPixelAccuracy() const { return WMPointerHandler.WMPointerMode(); }
    void SetPortraitNative(bool value) { FPortraitNative = value; FShouldInverseTilt = FPortraitNative && FScreenInLandscapeState; }
    void SetScreenInLandscapeState(bool value) { FScreenInLandscapeState = value; FShouldInverseTilt = FPortraitNative && FScreenInLandscapeState; }
    bool AFlipX() const { return FlipX != FShouldInverseTilt; }
    bool AFlipY() const { return FlipY != FShouldInverseTilt; }
    bool Detected() const { return TabletDevice.Present(); }
    bool GotTiltSupport() const { return StylusTiltMode.Supported(); }
    bool GotTiltSupportReadyToRead() const { return StylusTiltMode.ReadyToRead(); }
    bool IsVendorDLLLoaded() const { return TabletDevice.Loaded() == TWintabLib::wlVendor; }
    bool IsWindowsInkDLLLoaded() const { return TabletDevice.Loaded() == TWintabLib::wlWindowsInk; }
    bool VendorDllNotFound() const { return TabletDevice.VendorDllNotFound; }
    bool Open() const { return FDeviceOpen; }
    const std::string& DeviceName() const { return FDeviceName; }
    bool Processing() const { return isProcessingPacket; }
    float AltitudeAngle() const { return FAltitudeAngle; }
    float BearingAngle() const { return FBearingAngle; }
    const TTablet6DOF& LastTablet6DOF() const { return FLastTablet6DOF; }

    // Settings.
    float TiltExaggerate = 0;        // 0..10
    float FilteredTiltLerp = 1;      // 0.05..1; the owner sets the settings model's value
    float MinPressureThres = 0;      // 0: off
    bool IgnoreHoverTilt = false;
    bool FlipX = false, FlipY = false, SwapXY = false;
    float ScaleX = 1, ScaleY = 1;
    bool DisableTwist = false;
    bool Enabled = true;
    bool NeedCheckCursorType = false;
    float StylusShift = 0;
    // The pressure curve every path maps raw pressure through (the program's curve by default).
    std::function<float(float)> RemapPressure;

    TProcessPacketEvent OnProcessPacket;
    std::function<void(bool mode)> OnEraserModeChange, OnAirBrushModeChange;
    TPenUpDownEvent OnPenDown, OnPenUp;
    std::function<void(const std::string&)> OnLog;

    TTablet TabletDevice;
    TStrokeFrameQueue Queue;
    TTabletRange Range;
    TStylusTiltMode StylusTiltMode;
    TWacomPenID WacomPenID;
    TWMPointerHandler WMPointerHandler;
    TTabletPacket CurrentPacket, LastPacket;
    TTablet6DOF CurrentTablet6DOF;

    // The sample's tilt after smoothing and amplification (also run on pointer samples).
    void SmoothAndAmplifyTilt(TTablet6DOF& t);
    // The packet conversion of the per-frame step.
    void ConvertPacket(const TTabletPacket& p, TTablet6DOF& t);
    float ApplyThreshold(float raw) const;

private:
    void CursorCheck(const TTabletPacket& p);
    void Log(const std::string& line) const { if (OnLog) OnLog(line); }

    bool FDeviceOpen = false;
    bool FMouseMode = false;
    bool FTabletInProximity = false;
    bool FInitialized = false;
    float FAltitudeAngle = 0, FBearingAngle = 0;
    float FAirBrushWheelValue = 0;
    bool FAirbrushMode = false;
    bool FForceIgnoreOrientation = false;
    bool FUseEmulator = false;
    bool FOverrideEnabled = false;
    bool FUsingWindowsAPI = false;
    bool FSubPixelAccuracy = false;
    bool FCursorOnSubPixelAccuracy = false;
    bool FEraserMode = false;
    bool FReportedEraser = false;
    int FLastLoggedCursor = 0;
    bool FPortraitNative = false, FScreenInLandscapeState = false, FShouldInverseTilt = false;
    float FAvgTiltX = 0, FAvgTiltY = 0;
    std::string FDeviceName = "Not loaded";
    TTablet6DOF FLastTablet6DOF;
    bool isProcessingPacket = false;
    friend class TWMPointerHandler;
};

// The amplifier and stabiliser sliders (0..10) of the settings: the ramp R(a, b, c, x).
float TiltExaggerationFromSlider(float value);
float TiltLerpFromSlider(float value);

} // namespace quillora
