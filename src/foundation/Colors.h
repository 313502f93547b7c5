#pragma once
// The three colour forms: the Windows-style colour (red in the low byte; negative values name
// system colours), the 32-bit ARGB colour of our bitmaps and the float colour vector in 0..1.

#include <cstdint>

#include "foundation/MathUtils.h"

namespace quillora {

using TColor = std::int32_t;     // 0x00BBGGRR; negative: 0x80000000 | system colour index
using TColor32 = std::uint32_t;  // 0xAARRGGBB

// A system colour resolved to RGB with the classic desktop defaults; other values unchanged.
TColor ColorToRGB(TColor C);

// Channels are clamped to 0..1 first, so a value above 1 cannot spill into the next channel.
TColor32 Vector4fToColor32(const TVector4f& V);
TColor Color32ToColor(TColor32 C);
TColor Vector4fToColor(const TVector4f& V);
TColor Vector3fToColor(const TVector3f& V);
TColor32 ColorToColor32(TColor C);
TVector4f RGBToVector4f(std::uint8_t R, std::uint8_t G, std::uint8_t B);
TVector4f Color32ToVector4f(TColor32 C);
TVector4f ColorToVector4f(TColor C);
TVector4f ColorToVector4fAlpha(TColor C, float Alpha);
TVector3f ColorToVector3f(TColor C);
TVector4f InvertRGB(const TVector4f& V);
TVector3f BlendOverWhite(const TVector4f& V);  // the colour laid with its alpha over white

} // namespace quillora
