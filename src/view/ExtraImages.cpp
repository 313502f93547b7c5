// The extra images and their planes.

#include "view/ExtraImages.h"

#include <algorithm>

namespace quillora {

TExtraImageManager::TExtraImageManager(TExtraImage& overlay, TExtraImage& underlay) : FOverlay(&overlay), FUnderlay(&underlay)
{
    overlay.ImageLayer = TExtraImageLayer::itOverlay;
    if (overlay.Name.empty()) overlay.Name = "Overlay";
    underlay.ImageLayer = TExtraImageLayer::itUnderlay;
    if (underlay.Name.empty()) underlay.Name = "Underlay";
}

glm::vec2 FitPictureToPlane(const TDim2D& picture, glm::vec2 plane)
{
    if (picture.HasZero() || picture.Width < 0 || picture.Height < 0) return glm::vec2(0.0f);
    const glm::vec2 p(float(picture.Width), float(picture.Height));
    return p * std::min(plane.x / p.x, plane.y / p.y);
}

TTexelPlane AlignPlaneByTexelSize(const TDim2D& picture, float paperPlaneHeight, int artworkTexHeight, bool roundOff)
{
    TTexelPlane out;
    if (artworkTexHeight <= 0 || picture.HasZero()) return out;
    const float texel = paperPlaneHeight / float(artworkTexHeight);
    out.Size = {float(picture.Width) * texel, float(picture.Height) * texel};
    if (roundOff) out.Position = {picture.Width % 2 != 0 ? texel * 0.5f : 0.0f, picture.Height % 2 != 0 ? texel * 0.5f : 0.0f};
    return out;
}

} // namespace quillora
