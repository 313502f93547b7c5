#include "brush/Effectors.h"

#include <cmath>
#include <cstdio>

#include <glm/gtc/matrix_transform.hpp>

namespace quillora {

TDim2D TStamp2D::CoverDimOf(TDim2D paperTextureDim) const
{
    if (!(PaperPlaneHeight > 0)) return {};
    const double n = std::nearbyint(double(FScale) / PaperPlaneHeight * paperTextureDim.Height);
    if (!std::isfinite(n) || n < 0 || n > 1e6) return {};
    return {int(n), int(n)};
}

TDim2D TStamp2D::GetCoverDim(TDim2D paperTextureDim)
{
    FPaperTextureDim = paperTextureDim;
    return CoverDimOf(paperTextureDim);
}

void TStamp2D::ApplyScale()
{
    if (!FInitialized) return;
    FPlaneScaling = FTargetMode == TStamp2DTargetMode::stBrush ? FScale / 10 : FScale;
    const TDim2D n = GetCoverDim();
    if (n.Width > 0 && OnDebugLine) {
        char buf[96];
        std::snprintf(buf, sizeof buf, "Stamp2D.Scale = %.1f (%d x %d)", double(FScale), n.Width, n.Height);
        OnDebugLine(buf);
    }
}

const TSceneSpaceRect& TStamp2D::GetFloatBoundingRect()
{
    BoundingRect.PrepareForUpdate();
    BoundingRect.UpdateBounds(FScenePos.x, FScenePos.y, FScale, FScale);
    return BoundingRect;
}

glm::mat4 TStamp2D::GetEffectorModelMatrix() const
{
    if (!FInitialized) return glm::mat4(1.0f);
    const glm::mat4 t = glm::translate(glm::mat4(1.0f), glm::vec3(FScenePos.x, 0.0f, FScenePos.y));
    return glm::scale(t, glm::vec3(FPlaneScaling, 1.0f, FPlaneScaling));
}

std::vector<float> TStamp2D::GaussianHeightField(int size)
{
    std::vector<float> hf(std::size_t(size > 0 ? size : 0) * std::size_t(size > 0 ? size : 0));
    // sigma of a sixth of the side: the field falls to about 1 % at the edge midpoints.
    const double c = (size - 1) / 2.0, sigma = size / 6.0;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const double dx = x - c, dy = y - c;
            hf[std::size_t(y) * std::size_t(size) + std::size_t(x)] = float(std::exp(-(dx * dx + dy * dy) / (2 * sigma * sigma)));
        }
    return hf;
}

void TEffectorManager::Init()
{
    Stamp2D.Init();
    FInited = true;
    FSetEffectorTypeOnce = false;
    SetEffectorType(TEffectorType::etDeformableTuft);
}

void TEffectorManager::SetEffectorType(TEffectorType t)
{
    if (t == FEffectorType && FSetEffectorTypeOnce) return;
    FEffectorType = t;
    SetStamp2DEnabled(t == TEffectorType::etStamp2D);
    SetBrush3DEnabled(t != TEffectorType::etStamp2D);
    if (OnSetEffectorType) OnSetEffectorType();
    if (FInited) FSetEffectorTypeOnce = true;
}

void TEffectorManager::SetBrush3DEnabled(bool v)
{
    FBrush3DEnabled = v;
}

void TEffectorManager::SetStamp2DEnabled(bool v)
{
    FStamp2DEnabled = v;
    if (OnDebugLine) OnDebugLine(v ? "etStamp2D ON" : "etStamp2D OFF");
}

glm::mat4 TEffectorManager::GetEffectorModelMatrix() const
{
    return FEffectorType == TEffectorType::etStamp2D ? Stamp2D.GetEffectorModelMatrix() : glm::mat4(1.0f);
}

} // namespace quillora
