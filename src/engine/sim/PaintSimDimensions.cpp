#include "engine/sim/PaintSimDimensions.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace quillora {

namespace {

int GMaxSimTextureSize = 16384;

int RoundEven(double v) { return int(std::nearbyint(v)); }

std::string Text(float v) { return std::to_string(v); }

} // namespace

int MaxSimTextureSize() { return GMaxSimTextureSize; }
void SetMaxSimTextureSize(int texels) { GMaxSimTextureSize = std::max(texels, MinPaperSide * FlowMaskFactor); }

int MaxPaperSide(int dryMaskRatio) { return MaxSimTextureSize() / std::max(FlowMaskFactor, dryMaskRatio); }

void TPaintSimDimensons::CheckValues(int w, int h, int lbm, int dry, float scale)
{
    if (lbm < MinRatio || lbm > MaxRatio)
        throw EBadDimensionsError("LBM ratio " + std::to_string(lbm) + " is outside 1..4");
    if (dry < MinRatio || dry > MaxRatio)
        throw EBadDimensionsError("Dry-mask ratio " + std::to_string(dry) + " is outside 1..4");
    if (!(scale >= MinOutputScale && scale <= MaxOutputScale))  // also refuses NaN
        throw EBadDimensionsError("Output scale " + Text(scale) + " is outside 1.0..4.0");
    // The largest map along each axis is the flow mask (4 x P) or the dry mask (P x ratio).
    const int maxSide = MaxPaperSide(dry);
    for (int side : {w, h})
        if (side < MinPaperSide || side > maxSide)
            throw EBadDimensionsError("Paper size " + std::to_string(w) + " x " + std::to_string(h) +
                                      " is outside " + std::to_string(MinPaperSide) + ".." + std::to_string(maxSide) +
                                      " texels a side for this GPU");
}

bool TPaintSimDimensons::Assign(int w, int h, int lbm, int dry, float scale)
{
    CheckValues(w, h, lbm, dry, scale);
    const bool changed = IsDifferent(TDim2D{w, h}, lbm, dry, scale);
    LBMRatio = lbm;
    DryMaskRatio = dry;
    OutputScale = scale;
    TargetPaintMapDim = {w, h};
    return changed;
}

bool TPaintSimDimensons::Assign(const TPaintSimDimensons& o)
{
    return Assign(o.TargetPaintMapDim.Width, o.TargetPaintMapDim.Height, o.LBMRatio, o.DryMaskRatio, o.OutputScale);
}

bool TPaintSimDimensons::IsDifferent(const TDim2D& dim, int lbm, int dry, float scale) const
{
    return TargetPaintMapDim.IsDifferent(dim) || LBMRatio != lbm || DryMaskRatio != dry || OutputScale != scale;
}

bool TPaintSimDimensons::IsDifferent(const TPaintSimDimensons& o) const
{
    return IsDifferent(o.TargetPaintMapDim, o.LBMRatio, o.DryMaskRatio, o.OutputScale);
}

float TPaintSimDimensons::GetAspectRatio() const { return TargetPaintMapDim.AspectRatio(); }

TDim2D TPaintSimDimensons::GetDryMaskDim() const
{
    return {TargetPaintMapDim.Width * DryMaskRatio, TargetPaintMapDim.Height * DryMaskRatio};
}

TDim2D TPaintSimDimensons::GetLBMDim() const
{
    return {RoundEven(double(TargetPaintMapDim.Width) / LBMRatio), RoundEven(double(TargetPaintMapDim.Height) / LBMRatio)};
}

TDim2D TPaintSimDimensons::GetFlowMaskDim() const
{
    return {TargetPaintMapDim.Width * FlowMaskFactor, TargetPaintMapDim.Height * FlowMaskFactor};
}

TDim2D TPaintSimDimensons::GetScaledPaintDim(float scale) const
{
    return {RoundEven(double(TargetPaintMapDim.Width) * scale), RoundEven(double(TargetPaintMapDim.Height) * scale)};
}

int TPaintSimDimensons::GetMaxOutputScaleFactor(int maxOutputSize) const
{
    const int longer = std::max(TargetPaintMapDim.Width, TargetPaintMapDim.Height);
    return RoundEven(float(double(maxOutputSize) / longer));
}

TDim2D TPaintSimDimensons::GetPreviewDim(int maxSide) const
{
    const float e = float(std::min(double(maxSide) / TargetPaintMapDim.Width, double(maxSide) / TargetPaintMapDim.Height));
    return {RoundEven(double(TargetPaintMapDim.Width) * e), RoundEven(double(TargetPaintMapDim.Height) * e)};
}

} // namespace quillora
