#pragma once
// The integer size of a map, texture, image or view, with its scaling and fitting rules.
// Quotients are taken in double precision; rounding to integers is to nearest, halves to even.

#include <cstdint>
#include <string>

namespace quillora {

struct TDim2D {
    std::int32_t Width = 0;
    std::int32_t Height = 0;

    static TDim2D Create(std::int32_t aWidth, std::int32_t aHeight) { return {aWidth, aHeight}; }
    std::string AsText() const;                 // "1024 x 768"
    float AspectRatio() const;                  // Width / Height
    bool HasZero() const { return Width == 0 || Height == 0; }
    bool IsDifferent(const TDim2D& v) const { return Width != v.Width || Height != v.Height; }
    void Scale(float aScale);                   // in place, each side rounded
    TDim2D Scaled(float aScale) const;
    float GetMaxScale(std::int32_t aMaxDim) const;  // makes the longer side aMaxDim (height on a tie)
    float GetMaxScale(const TDim2D& aMaxDims) const; // fits inside the box
    TDim2D ScaleToMax(std::int32_t aMaxDim) const;
    TDim2D ScaleToMax(const TDim2D& aMaxDims) const;
    TDim2D ScaleToMax(std::int32_t MaxWidth, std::int32_t MaxHeight) const;
    // Adds the margins (positive expands, negative crops); a side of 64 or less becomes 64.
    void CropExpand(std::int32_t Left, std::int32_t Top, std::int32_t Right, std::int32_t Bottom);

    bool operator==(const TDim2D&) const = default;
};

// Scales W and H by the factor that fits them inside MaxW x MaxH.
void ScaleSizeToFit(float& W, float& H, float MaxW, float MaxH);

} // namespace quillora
