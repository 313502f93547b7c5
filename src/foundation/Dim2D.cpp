#include "foundation/Dim2D.h"

#include <algorithm>
#include <cmath>

namespace quillora {

namespace {
std::int32_t RoundEven(double v) { return std::int32_t(std::nearbyint(v)); }
} // namespace

std::string TDim2D::AsText() const { return std::to_string(Width) + " x " + std::to_string(Height); }

float TDim2D::AspectRatio() const { return float(double(Width) / double(Height)); }

void TDim2D::Scale(float aScale)
{
    Width = RoundEven(double(Width) * aScale);
    Height = RoundEven(double(Height) * aScale);
}

TDim2D TDim2D::Scaled(float aScale) const
{
    TDim2D d = *this;
    d.Scale(aScale);
    return d;
}

float TDim2D::GetMaxScale(std::int32_t aMaxDim) const
{
    return float(double(aMaxDim) / double(Width > Height ? Width : Height));
}

float TDim2D::GetMaxScale(const TDim2D& aMaxDims) const
{
    return float(std::min(double(aMaxDims.Height) / Height, double(aMaxDims.Width) / Width));
}

TDim2D TDim2D::ScaleToMax(std::int32_t aMaxDim) const { return Scaled(GetMaxScale(aMaxDim)); }
TDim2D TDim2D::ScaleToMax(const TDim2D& aMaxDims) const { return Scaled(GetMaxScale(aMaxDims)); }
TDim2D TDim2D::ScaleToMax(std::int32_t MaxWidth, std::int32_t MaxHeight) const { return ScaleToMax(Create(MaxWidth, MaxHeight)); }

void TDim2D::CropExpand(std::int32_t Left, std::int32_t Top, std::int32_t Right, std::int32_t Bottom)
{
    Width = std::max(Width + Left + Right, 64);
    Height = std::max(Height + Top + Bottom, 64);
}

void ScaleSizeToFit(float& W, float& H, float MaxW, float MaxH)
{
    const float s = float(std::min(double(MaxH) / H, double(MaxW) / W));
    W = s * W;
    H = s * H;
}

} // namespace quillora
