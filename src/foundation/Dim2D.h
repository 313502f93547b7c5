#pragma once
// The integer size of a map, texture, image or view, with its scaling and fitting rules.
// Quotients are taken in double precision; rounding to integers is to nearest, halves to even.

#include <cstdint>
#include <string>

namespace quillora {

struct TDim2D {
    std::int32_t Width = 0;
    std::int32_t Height = 0;

    static TDim2D Create(std::int32_t width, std::int32_t height) { return {width, height}; }
    std::string AsText() const;                 // "1024 x 768"
    float AspectRatio() const;                  // Width / Height
    bool HasZero() const { return Width == 0 || Height == 0; }
    bool IsDifferent(const TDim2D& v) const { return Width != v.Width || Height != v.Height; }
    void Scale(float scale);                   // in place, each side rounded
    TDim2D Scaled(float scale) const;
    float GetMaxScale(std::int32_t maxDim) const;  // makes the longer side aMaxDim (height on a tie)
    float GetMaxScale(const TDim2D& maxDims) const; // fits inside the box
    TDim2D ScaleToMax(std::int32_t maxDim) const;
    TDim2D ScaleToMax(const TDim2D& maxDims) const;
    TDim2D ScaleToMax(std::int32_t maxWidth, std::int32_t maxHeight) const;
    // Adds the margins (positive expands, negative crops); a side of 64 or less becomes 64.
    void CropExpand(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom);

    bool operator==(const TDim2D&) const = default;
};

// Scales w and h by the factor that fits them inside maxW x maxH.
void ScaleSizeToFit(float& w, float& h, float maxW, float maxH);

} // namespace quillora
