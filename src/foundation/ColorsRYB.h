#pragma once
// Paint mixing (RYB), part of the colour unit (Colors.cpp).
//
// A paint-amount colour keeps the inverse of each paint amount in a byte (255 = no paint): red
// paint in the green byte, blue paint in the red byte, yellow paint in the blue byte. It turns
// into a screen colour by trilinear interpolation inside a cube of fixed paint colours. There is
// no conversion back: in paint mode colours are stored as amounts and converted on output.

#include <array>

#include "foundation/Colors.h"

namespace quillora {

// The screen colours of the cube's corners, indexed by the paints present: none, red, blue,
// yellow, red+yellow, blue+yellow, red+blue, all three.
extern const std::array<TVector3f, 8> RYBCorners;
// Trilinear interpolation of the amounts (r, b, y) in 0..1 between eight corners, in the
// order of RYBCorners. The weights sum to 1.
std::array<float, 8> ColorCubeWeights(const TVector3f& amounts);
TVector3f InterpolateColorCube(const TVector3f& amounts, const std::array<TVector3f, 8>& corners);
TVector3f RYBToRGBVector(const TVector3f& amounts);
TColor RYBColorToRGB(TColor c);
// The same for a 32-bit pixel 0x00RRGGBB; the result's top byte is 0.
std::uint32_t RYBPixelToRGB(std::uint32_t p);
// The alpha is dropped: the result is opaque.
TColor32 RYBColor32ToRGB32(TColor32 c);

} // namespace quillora
