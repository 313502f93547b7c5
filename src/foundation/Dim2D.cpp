#include "foundation/Dim2D.h"

#include <algorithm>
#include <cmath>

namespace quillora {

namespace {
std::int32_t RoundEven(double v) { return std::int32_t(std::nearbyint(v)); }
} // namespace

std::string TDim2D::AsText() const { return std::to_string(Width) + " x " + std::to_string(Height); }

float TDim2D::AspectRatio() const { return float(double(Width) / double(Height)); }

void TDim2D::Scale(float scale)
{
    Width = RoundEven(double(Width) * scale);
    Height = RoundEven(double(Height) * scale);
}

TDim2D TDim2D::Scaled(float scale) const
{
    TDim2D d = *this;
    d.Scale(scale);
    return d;
}

float TDim2D::GetMaxScale(std::int32_t maxDim) const
{
    return float(double(maxDim) / double(Width > Height ? Width : Height));
}

float TDim2D::GetMaxScale(const TDim2D& maxDims) const
{
    return float(std::min(double(maxDims.Height) / Height, double(maxDims.Width) / Width));
}

TDim2D TDim2D::ScaleToMax(std::int32_t maxDim) const { return Scaled(GetMaxScale(maxDim)); }
TDim2D TDim2D::ScaleToMax(const TDim2D& maxDims) const { return Scaled(GetMaxScale(maxDims)); }
TDim2D TDim2D::ScaleToMax(std::int32_t maxWidth, std::int32_t maxHeight) const { return ScaleToMax(Create(maxWidth, maxHeight)); }

void TDim2D::CropExpand(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom)
{
    Width = std::max(Width + left + right, 64);
    Height = std::max(Height + top + bottom, 64);
}

void ScaleSizeToFit(float& w, float& h, float maxW, float maxH)
{
    const float s = float(std::min(double(maxH) / h, double(maxW) / w));
    w = s * w;
    h = s * h;
}

} // namespace quillora
