#pragma once
// The three colour forms: the Windows-style colour (red in the low byte; negative values name
// system colours), the 32-bit ARGB colour of our bitmaps and the float colour vector in 0..1.

#include <cstdint>

#include "foundation/MathUtils.h"

namespace quillora {

using TColor = std::int32_t;     // 0x00BBGGRR; negative: 0x80000000 | system colour index
using TColor32 = std::uint32_t;  // 0xAARRGGBB

// A system colour resolved to RGB with the classic desktop defaults; other values unchanged.
TColor ColorToRGB(TColor c);

// Channels are clamped to 0..1 first, so a value above 1 cannot spill into the next channel.
TColor32 Vector4fToColor32(const TVector4f& v);
TColor Color32ToColor(TColor32 c);
TColor Vector4fToColor(const TVector4f& v);
TColor Vector3fToColor(const TVector3f& v);
TColor32 ColorToColor32(TColor c);
TVector4f RGBToVector4f(std::uint8_t r, std::uint8_t g, std::uint8_t b);
TVector4f Color32ToVector4f(TColor32 c);
TVector4f ColorToVector4f(TColor c);
TVector4f ColorToVector4fAlpha(TColor c, float alpha);
TVector3f ColorToVector3f(TColor c);
TVector4f InvertRGB(const TVector4f& v);
TVector3f BlendOverWhite(const TVector4f& v);  // the colour laid with its alpha over white

} // namespace quillora
