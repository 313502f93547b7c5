#pragma once
// The pen records of the input system: the raw tablet packet as a tablet source delivers it, the
// normalised pen sample the main window maps to a brush pose, the device ranges, tilt
// auto-detection and the pen identity.

#include <cstdint>

#include "foundation/MathUtils.h"
#include <algorithm>
#include <cstring>
#include <functional>

namespace quillora {

struct T3DPoint {
    std::int32_t X = 0, Y = 0, Z = 0;
    bool SameAs(const T3DPoint& p) const { return X == p.X && Y == p.Y && Z == p.Z; }
};

// Tenths of a degree from a tablet driver; degrees from the pointer-emulation source.
struct TOrientation {
    std::int32_t Azimuth = 0, Altitude = 0, Twist = 0;
};

// One raw tablet packet, 40 bytes, field for field the packet a tablet context is asked for.
struct TTabletPacket {
    std::int32_t Cursor = 0;   // index of the tool in use
    std::int32_t Buttons = 0;  // button bits
    T3DPoint Coords;           // tablet X, Y (0 .. range) and height Z
    std::int32_t Pressure = 0; // 0 .. pressure range
    std::int32_t Wheel = 0;    // tangential pressure (airbrush wheel)
    TOrientation Orientation;
    void Clear() { *this = TTabletPacket{}; }
    bool SameBytes(const TTabletPacket& p) const { return std::memcmp(this, &p, sizeof *this) == 0; }
};
static_assert(sizeof(TTabletPacket) == 40, "a tablet packet is 40 bytes");

// One normalised pen sample, 32 bytes of Singles.
struct TTablet6DOF {
    float Hover = 0;         // hover height
    float Pressure = 0;      // effective pressure 0..1
    float RawPressure = 0;   // after the pressure curve and the threshold, before hover mixing
    TVector2f Pos{0.0f};
    float Pitch = 0, Roll = 0, Turn = 0;  // degrees

    // The main window's pressure-plus-hover mode: hovering near the tablet adds pressure.
    static inline bool PressureHoverMode = false;

    void SetPressure(float x)
    {
        RawPressure = x;
        Pressure = PressureHoverMode ? (x + std::max(0.0f, 0.5f - Hover)) / 2 : x;
    }
    void SetHover(float x) { Hover = x; }
    float PressureHover() const { return Pressure + Hover; }
    bool AnyNAN() const;
    bool SameBytes(const TTablet6DOF& t) const { return std::memcmp(this, &t, sizeof *this) == 0; }
};
static_assert(sizeof(TTablet6DOF) == 32, "a pen sample is 32 bytes");

struct TTabletRange {
    std::int32_t PositionalX = 1, PositionalY = 1;
    std::int32_t Pressure = 1;
    std::int32_t AirBrushWheel = 180;
};

// Tilt auto-detection: a pen whose tilt input changes is taken to report tilt.
struct TStylusTiltMode {
    int FrameCount = 0, ZeroCount = 0, DiffCount = 0;
    bool IgnoreTilt = false;
    float LastInputTile = 0;
    bool Auto = false;
    void Update(float inputTile, float pressure);
    bool Supported() const { return DiffCount > 10; }
    bool ReadyToRead() const { return FrameCount >= 10; }
};

// The identity of the pen in use (the pointing device's unique id).
struct TWacomPenID {
    std::uint64_t PenID = 0;
    int VendorID = 1;
    int TypeID = 0;
    bool WACOMPenIDEnabled = false;
    std::function<void(std::uint64_t penID)> OnPenIDChange;
    // After a change: the pen-identity switcher picks the pen's profile (the input manager binds it).
    std::function<void(std::uint64_t penID, int vendorID, int typeID)> OnApplyIDAssociation;
    // Ids 0 and 1 carry no identity; an unchanged id is not reported again.
    void SetPenID(std::uint64_t newPenID);
};

} // namespace quillora
