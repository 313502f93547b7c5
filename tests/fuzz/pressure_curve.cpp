// Pressure curve files (.acv): a file is a curve of 2 to 32 points with rising inputs or it is
// refused with the curve as it was; a curve taken writes back the same bytes, and maps every
// pressure to a pressure.

#include "FuzzInput.h"
#include "foundation/QuilloraError.h"
#include "input/AdjustmentCurve.h"

#include <cmath>
#include <string>

using namespace quillora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    TAdjustmentCurve curve;
    curve.SetPressureAdjustmentSimple(0.5f);
    TAdjustmentCurve before;
    before.SetPressureAdjustmentSimple(0.5f);
    try {
        curve.ApplyCurveBytes(bytes);
    } catch (const EQuilloraError&) {
        QUILLORA_FUZZ_CHECK(curve == before);
        return 0;
    }
    QUILLORA_FUZZ_CHECK(curve.Count() >= 2 && curve.Count() <= TAdjustmentCurve::MaxPoints);
    for (int i = 2; i <= curve.Count(); ++i) QUILLORA_FUZZ_CHECK(curve.Point(i).X > curve.Point(i - 1).X);
    TAdjustmentCurve again;
    again.ApplyCurveBytes(curve.CurveToBytes());
    QUILLORA_FUZZ_CHECK(again == curve);
    for (int x = 0; x <= 255; ++x) {
        const float out = curve.RemapCurve(float(x) / 255);
        QUILLORA_FUZZ_CHECK(std::isfinite(out) && out >= 0 && out <= 1);
    }
    return 0;
}
