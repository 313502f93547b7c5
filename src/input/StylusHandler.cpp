#include "input/StylusHandler.h"

#include "input/AdjustmentCurve.h"
#include "params/SettingsTable.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace quillora {

namespace {

constexpr float MaxTilt = 75.0f;
constexpr float RadToDeg = float(180.0 / std::numbers::pi);
constexpr float DegToRad = float(std::numbers::pi / 180.0);

// The three-point ramp of the settings sliders: a..b over the first half, b..c over the second.
float Ramp(float a, float b, float c, float x)
{
    return x <= 0.5f ? a + (b - a) * 2 * x : b + (c - b) * (x - 0.5f) * 2;
}

float Amplify(float a, float exaggerate)
{
    return std::clamp(a + (a * MaxTilt / 60 - a) * exaggerate, -MaxTilt, MaxTilt);
}

std::string Format2(const char* fmt, float a, float b)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, fmt, double(a), double(b));
    return buf;
}

} // namespace

float TiltExaggerationFromSlider(float value) { return Ramp(0, 1, 10, std::clamp(value / 10, 0.0f, 1.0f)); }
float TiltLerpFromSlider(float value) { return Ramp(1, 0.5f, 0.05f, std::clamp(value / 10, 0.0f, 1.0f)); }

// ---------------------------------------------------------------- records

bool TTablet6DOF::AnyNAN() const
{
    return std::isnan(Pos.x) || std::isnan(Pos.y) || std::isnan(Pressure) || std::isnan(Pitch) || std::isnan(Roll) ||
           std::isnan(Turn) || std::isnan(Hover);
}

void TStylusTiltMode::Update(float inputTile, float pressure)
{
    if (FrameCount < 10 && pressure > 0) ++FrameCount;
    if (inputTile == 0) {
        if (ZeroCount <= 10) ++ZeroCount;
    } else {
        ZeroCount = 0;
    }
    if (inputTile != LastInputTile && DiffCount <= 10) ++DiffCount;
    LastInputTile = inputTile;
}

void TWacomPenID::SetPenID(std::uint64_t newPenID)
{
    if (newPenID <= 1 || newPenID == PenID) return;
    if (OnPenIDChange) OnPenIDChange(newPenID);
    PenID = newPenID;
    if (OnApplyIDAssociation) OnApplyIDAssociation(newPenID, VendorID, TypeID);
}

bool TTablet::LoadLib(bool /*ForceEmulator*/)
{
    // No vendor library on this system: the emulation library, whoever asks.
    VendorDllNotFound = true;
    FLoaded = TWintabLib::wlWindowsInk;
    return true;
}

// ---------------------------------------------------------------- pointer path

void TWMPointerHandler::SetWMPointerMode(bool value)
{
    if (value == FWMPointerMode) return;
    FWMPointerMode = value;
    if (OnWMPointerModeChange) OnWMPointerModeChange(*this);
}

void TWMPointerHandler::OnWMPointerEVent(float adX, float adY, float pressure, float tiltX, float tiltY,
                                         float twist, bool /*aEraser*/)
{
    FOwner.FTabletInProximity = true;
    if (FOwner.isProcessingPacket) return;
    const TVector2f cursor = CursorPos ? CursorPos() : TVector2f(0.0f);
    FBufferTablet6DOF.Pos = {cursor.x + adX, cursor.y + adY};
    FBufferTablet6DOF.Roll = tiltX;
    FBufferTablet6DOF.Pitch = tiltY;
    FBufferTablet6DOF.Turn = twist;
    FBufferTablet6DOF.SetPressure(pressure);
    if (FOwner.StylusTiltMode.Auto) FOwner.StylusTiltMode.Update(tiltX, pressure);
}

bool TWMPointerHandler::ProcessInput(TTablet6DOF& t, bool flipX, bool flipY, bool swapXY)
{
    if (!FWMPointerMode) return true;
    const bool same = FLastBufferTablet6DOF.SameBytes(FBufferTablet6DOF);
    FLastBufferTablet6DOF = FBufferTablet6DOF;
    if (same) return false;
    // Through the user's curve, as on the packet path.
    const float raw = BufferedRawPressure();
    t.SetPressure(FOwner.RemapPressure ? FOwner.RemapPressure(raw) : raw);
    t.SetPressure(FOwner.ApplyThreshold(t.RawPressure));
    float pitch = flipY ? FBufferTablet6DOF.Pitch : -FBufferTablet6DOF.Pitch;
    float roll = flipX ? FBufferTablet6DOF.Roll : -FBufferTablet6DOF.Roll;
    if (swapXY) std::swap(pitch, roll);
    t.Pitch = pitch;
    t.Roll = roll;
    t.Pos = FBufferTablet6DOF.Pos;
    return true;
}

// ---------------------------------------------------------------- stylus handler

TStylusHandler::TStylusHandler() : WMPointerHandler(*this)
{
    RemapPressure = [](float x) { return AdjustmentCurve().RemapCurve(x); };
    // Smoothing and amplification start where the settings' sliders start.
    FilteredTiltLerp = TiltLerpFromSlider(float(SettingInfo(TSettingId::sFrameSlider_Tilt_Stabilizer).Default));
    TiltExaggerate = 0;
    Queue.Enabled = SettingInfo(TSettingId::sCheckBox_Stylus_Packet_Queuing).Default != 0;
    TabletDevice.OnPacket = [this](const TTabletPacket& p) { PacketHandler(p); };
    TabletDevice.OnProximity = [this](bool entering) { ProximityHandler(entering); };
    CurrentPacket.Clear();
    WacomPenID.VendorID = 1;
}

void TStylusHandler::Initialize(bool mouseMode, bool forceEmulator)
{
    FUseEmulator = TabletDevice.LoadLib(forceEmulator);
    FMouseMode = mouseMode;
    StylusTiltMode.Auto = true;
    FTabletInProximity = false;
    if (!TabletDevice.Present()) {
        if (!FInitialized) Log("No stylus detected via WinTAB API");
        FInitialized = true;
        return;
    }
    Range.PositionalX = std::max(1, TabletDevice.XMax);
    Range.PositionalY = std::max(1, TabletDevice.YMax);
    Range.Pressure = std::max(1, TabletDevice.PressureMax);
    Range.AirBrushWheel = 180;
    Enabled = true;
    FDeviceOpen = true;
    FDeviceName = FUseEmulator ? "Windows Ink" : "Vendor Wintab32.dll";
    if (!FInitialized) {
        Log("Stylus: " + FDeviceName + ", Windows Pointer Emulation (p:" + std::to_string(Range.Pressure) + ")");
        FUsingWindowsAPI = FUseEmulator;
    }
    FInitialized = true;
}

void TStylusHandler::Finalize() { FDeviceOpen = false; }

void TStylusHandler::SetMouseMode(bool value)
{
    if (value == FMouseMode) return;
    Initialize(value, FUseEmulator);
}

void TStylusHandler::SetAirbrushMode(bool value)
{
    if (value == FAirbrushMode) return;
    FAirbrushMode = value;
    Range.AirBrushWheel = TabletDevice.TangentialMax > 0 ? TabletDevice.TangentialMax : 1;
    if (OnAirBrushModeChange) OnAirBrushModeChange(value);
}

void TStylusHandler::SetCursorOnSubPixelAccuracy(bool value)
{
    FCursorOnSubPixelAccuracy = value;
    if (FUsingWindowsAPI) WMPointerHandler.SetWMPointerMode(value && FSubPixelAccuracy);
}

bool TStylusHandler::IgnoreOrientation() const
{
    if (IgnoreHoverTilt) return CurrentTablet6DOF.Pressure == 0;
    return FForceIgnoreOrientation || CurrentTablet6DOF.Roll == 0;
}

void TStylusHandler::DeriveBearingAltitude(float tiltX, float tiltY)
{
    const float tx = tiltX * DegToRad, ty = tiltY * DegToRad;
    FBearingAngle = std::atan2(std::sin(ty), std::sin(tx)) * RadToDeg + 90;
    FAltitudeAngle = 90 - std::abs(std::acos(std::cos(tx) * std::cos(ty))) * RadToDeg;
}

void TStylusHandler::PacketHandler(const TTabletPacket& packet)
{
    if (FUseEmulator) FTabletInProximity = true;
    if (isProcessingPacket) return;
    if (FUseEmulator || NeedCheckCursorType) CursorCheck(packet);
    if (FUseEmulator && WMPointerHandler.WMPointerMode()) return;
    if (Queue.Enabled) Queue.QueueTabletFrame(packet);
    CurrentPacket = packet;
    if (StylusTiltMode.Auto) StylusTiltMode.Update(float(packet.Orientation.Azimuth), float(packet.Pressure));
}

void TStylusHandler::ProximityHandler(bool entering)
{
    FTabletInProximity = entering;
    NeedCheckCursorType = true;
}

void TStylusHandler::CursorCheck(const TTabletPacket& p)
{
    if (p.Cursor != FLastLoggedCursor) {
        Log("Csr " + std::to_string(p.Cursor));
        FLastLoggedCursor = p.Cursor;
    }
    bool eraser = false;
    if (TabletDevice.Loaded() == TWintabLib::wlWindowsInk) {
        eraser = TabletDevice.CursorType == 2;
    } else {
        const int type = TabletDevice.CursorType;
        eraser = type == 0xC80A || type == 0xC82B || type == 0xC85A || type == 0xC022 || type == 0xC020 ||
                 p.Cursor == 2 || p.Cursor == 8 || p.Cursor == 14;
        SetAirbrushMode((type & 0xF06) == 0x902);
    }
    FEraserMode = eraser;
    NeedCheckCursorType = false;
    if (eraser != FReportedEraser) {
        FReportedEraser = eraser;
        if (OnEraserModeChange) OnEraserModeChange(eraser);
    }
}

namespace {

float Threshold(float raw, float t) { return t <= 0 || t >= 1 ? raw : std::max(0.0f, (raw - t) / (1 - t)); }

} // namespace

float TStylusHandler::ApplyThreshold(float raw) const
{
    const float t = MinPressureThres;
    if (t <= 0 || t >= 1) return raw;
    const float out = Threshold(raw, t);
    Log(Format2("%.2f -> %.2f", raw, out));
    return out;
}

float TStylusHandler::PressureOf(float raw) const
{
    raw = std::clamp(raw, 0.0f, 1.0f);
    return Threshold(RemapPressure ? RemapPressure(raw) : raw, MinPressureThres);
}

float TStylusHandler::NewestPressure() const
{
    if (WMPointerHandler.WMPointerMode()) return PressureOf(WMPointerHandler.BufferedRawPressure());
    return PressureOf(float(CurrentPacket.Pressure) / float(std::max(1, Range.Pressure)));
}

void TStylusHandler::ConvertPacket(const TTabletPacket& p, TTablet6DOF& t)
{
    if (!FUsingWindowsAPI) {
        if (!GotTiltSupport()) {
            t.Pitch = t.Roll = t.Turn = 0;
        } else {
            FBearingAngle = float(p.Orientation.Azimuth) * 0.1f;
            FAltitudeAngle = float(p.Orientation.Altitude) * 0.1f;
            const float az = FBearingAngle * DegToRad, alt = FAltitudeAngle * DegToRad;
            t.Pitch = std::sin(alt) == 0 ? 0 : std::atan2(std::cos(alt) * std::cos(az), std::sin(alt)) * RadToDeg;
            t.Roll = -std::atan2(std::cos(alt) * std::sin(az), std::sin(alt)) * RadToDeg;
            t.Turn = DisableTwist ? 0 : float(p.Orientation.Twist) * 0.1f;
        }
        t.Pos = {float(p.Coords.X) / float(Range.PositionalX), float(p.Coords.Y) / float(Range.PositionalY)};
        t.Hover = float(p.Coords.Z) / 1024;
    } else {
        float roll = -float(p.Orientation.Azimuth) * ScaleX, pitch = -float(p.Orientation.Altitude) * ScaleY;
        if (AFlipX()) roll = -roll;
        if (AFlipY()) pitch = -pitch;
        if (SwapXY) std::swap(roll, pitch);
        t.Roll = roll;
        t.Pitch = pitch;
        t.Turn = DisableTwist ? 0 : float(p.Orientation.Twist);
        t.Pos = {float(p.Coords.X), float(p.Coords.Y)};
        t.Hover = 0;
    }
    const float raw = std::clamp(float(p.Pressure) / float(std::max(1, Range.Pressure)), 0.0f, 1.0f);
    t.SetPressure(RemapPressure ? RemapPressure(raw) : raw);
    t.SetPressure(ApplyThreshold(t.RawPressure));
    if (FAirbrushMode) FAirBrushWheelValue = float(p.Wheel) / float(std::max(1, Range.AirBrushWheel));
}

void TStylusHandler::SmoothAndAmplifyTilt(TTablet6DOF& t)
{
    const float f = FilteredTiltLerp;
    if (f != 1) {
        FAvgTiltX += (t.Roll - FAvgTiltX) * f;
        FAvgTiltY += (t.Pitch - FAvgTiltY) * f;
        t.Roll = FAvgTiltX;
        t.Pitch = FAvgTiltY;
    }
    t.Roll = Amplify(t.Roll, TiltExaggerate);
    t.Pitch = Amplify(t.Pitch, TiltExaggerate);
}

bool TStylusHandler::ProcessInput()
{
    if (!Enabled || !(FTabletInProximity || WMPointerHandler.WMPointerMode() || Queue.PacketQueued())) return false;
    isProcessingPacket = true;
    bool result = true;
    if (Queue.Enabled)
        if (auto p = Queue.Dequeue()) CurrentPacket = *p;
    if (WMPointerHandler.WMPointerMode()) {
        result = WMPointerHandler.ProcessInput(CurrentTablet6DOF, AFlipX(), AFlipY(), SwapXY);
    } else {
        if (CurrentPacket.SameBytes(LastPacket)) result = false;
        LastPacket = CurrentPacket;
        if (result) ConvertPacket(CurrentPacket, CurrentTablet6DOF);
    }
    // Only a new sample is smoothed and amplified: an unchanged one would compound.
    if (result) {
        SmoothAndAmplifyTilt(CurrentTablet6DOF);
        const int buttons = CurrentPacket.Buttons;
        if (OnProcessPacket)
            OnProcessPacket(CurrentTablet6DOF, buttons, IgnoreOrientation(), FEraserMode, FMouseMode, WacomPenID.PenID);
        if (FLastTablet6DOF.Pressure == 0 && CurrentTablet6DOF.Pressure > 0 && OnPenDown)
            OnPenDown(CurrentTablet6DOF, buttons | 1);
        if (FLastTablet6DOF.Pressure > 0 && CurrentTablet6DOF.Pressure == 0 && OnPenUp)
            OnPenUp(CurrentTablet6DOF, buttons | 1);
        FLastTablet6DOF = CurrentTablet6DOF;
    }
    isProcessingPacket = false;
    return result;
}

} // namespace quillora
