#pragma once
// TAdjustmentCurve: the pen's pressure transfer curve. 2 to 32 control points on a 0..255 grid,
// inputs strictly increasing, joined by a natural cubic spline. Every pen path maps its raw
// pressure through RemapCurve. Curves are kept as .acv files (16-bit big-endian words).

#include <array>
#include <functional>
#include <string>
#include <string_view>

namespace quillora {

class TAdjustmentCurve {
public:
    static constexpr int MaxPoints = 32;
    static constexpr int MaxFileBytes = 256;  // longer files are refused before reading
    struct TCurvePoint {
        int X = 0, Y = 0;  // input, output 0..255
        bool operator==(const TCurvePoint&) const = default;
    };

    TAdjustmentCurve();  // the identity, enabled

    // Two points (0, 0) and (255, 255).
    void Reset(bool callOnChange);
    // Inserts a point by its input. Refused (false) when the curve is full, the point lies off
    // the grid or its input equals a point's input (a zero-width interval).
    bool AddPoint(TCurvePoint pt);
    // 1-based. A two-point curve keeps its points: "At least two points must exist." goes to
    // OnMessage and the result is false.
    bool DelPoint(int idx);
    // Pressure 0..1 through the curve. Disabled, pass-through and exactly 0 come back as they
    // are; above the last point's input the last point's output holds (as drawn).
    float RemapCurve(float inSignal) const;
    // The brush panel's one-point bend, value -1..1 (0: the identity).
    void SetPressureAdjustmentSimple(float value);

    // Editing in curve coordinates (input right, output up). Inputs stay strictly increasing.
    void OnMouseDown(TCurvePoint p, bool leftButton, bool rightButton);
    void OnMouseMove(TCurvePoint p, bool leftButton);
    void OnMouseUp() { FActive = -1; }

    // The .acv bytes of this curve: 16 + 4n bytes.
    std::string CurveToBytes() const;
    // Takes a curve from .acv bytes. Anything but a curve of 2..32 points with strictly
    // increasing inputs (wrong version, too few or too many points, cut short, longer than
    // MaxFileBytes) throws EQuilloraError with the reason and leaves the curve as it was.
    void ApplyCurveBytes(std::string_view bytes);
    // Written aside (the old file stays whole on failure); throws EQuilloraError.
    void SaveToFile(const std::string& filename) const;
    // Throws EQuilloraError naming the file; the curve is unchanged then. No change event.
    void LoadFromFile(const std::string& filename);

    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool value);
    // True exactly for the two-point identity.
    bool PassThru() const { return FPassThru; }
    int Count() const { return FCount; }
    TCurvePoint Point(int idx) const { return FPts[std::size_t(idx - 1)]; }  // 1-based
    int ActivePoint() const { return FActive; }                               // 1-based, -1 none
    // The curve sampled at every input level (for drawing).
    const std::array<unsigned char, 256>& LUT() const { return FLUT; }
    // The spline's value at input x (0..255) in interval i (1-based), unclamped.
    float SplineValue(int i, float x) const;
    // The interval (1-based) that input x falls into.
    int IntervalOf(float x) const;

    // Same points and the same switch.
    bool operator==(const TAdjustmentCurve& o) const;

    std::function<void(TAdjustmentCurve& sender)> OnCurveChange;
    // Messages for the user (a dialog shows them).
    std::function<void(const std::string& text)> OnMessage;

private:
    void Changed(bool notify);  // spline, table and pass-through follow the points
    void PrepareSpline();
    void UpdateLUT();
    int HitPoint(TCurvePoint p, int from) const;

    int FActive = -1;
    int FCount = 0;
    std::array<TCurvePoint, MaxPoints> FPts{};
    std::array<float, MaxPoints> FP{};  // second derivatives
    std::array<float, MaxPoints> FU{};  // interval widths
    std::array<unsigned char, 256> FLUT{};
    bool FEnabled = true;
    bool FPassThru = true;
};

// The one curve of the program.
TAdjustmentCurve& AdjustmentCurve();

// A preset name typed by the user is a plain file name: not empty, no folder parts, no "."
// or ".." and no control characters.
bool IsValidCurvePresetName(std::string_view name);

} // namespace quillora
