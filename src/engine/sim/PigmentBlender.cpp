#include "engine/sim/PigmentBlender.h"

#include "brush/Effectors.h"
#include "engine/sim/ModPaintSim.h"
#include "params/SettingsTable.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace quillora {

float TStroke2D::Length() const
{
    const TVector2f d = vDelta();
    return std::sqrt(d.x * d.x + d.y * d.y);
}

void TStroke2D::SetStepSizeInTexel(int a)
{
    if (a == StepSizeInTexel) return;
    StepSizeInTexel = a;
    if (CurrentPaperDim.Height <= 0) return;
    StepInSceneSpace = float(a) / float(CurrentPaperDim.Height) * 10.0f;
    if (OnDebugLine) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "StepInSceneSpace = %.4f", double(StepInSceneSpace));
        OnDebugLine(buf);
    }
}

TPigmentBlender::TPigmentBlender(TModPaintSim& sim) : MLPPPickup(sim.MLPickup(), sim.TextureOp()), FSim(sim) {}

void TPigmentBlender::SetDimensions(int width, int height)
{
    MLPPPickup.SetSizeAndFormat(std::max(width, 1), std::max(height, 1), TGLTextureFormat::tfRGBA);
    MLPPPickup.ClearAllTextures();
}

void TPigmentBlender::ClearPickup() { MLPPPickup.ClearAllTextures(); }

TGLTexture& TPigmentBlender::SrcPaintMap(bool flowPaint)
{
    return flowPaint ? FSim.PaintMapSet().Read("PaintMap") : FSim.DryPaintSet().Read("DryPaintMap");
}

void TPigmentBlender::PickupPaint(TStamp2D& stamp)
{
    // The cover size counts texels over the window's paper plane, whose height follows the
    // paper's proportions (its longer side is 10 scene units).
    stamp.PaperPlaneHeight = FSim.PaperSize().y;
    stamp.SetTargetMode(TStamp2DTargetMode::stBrush);
    FPickupMatrix = stamp.GetEffectorModelMatrix();
    TDim2D cover = stamp.GetCoverDim(FSim.GridDim(TSimGrid::sgDryMask));
    // However large the stamp (a big brush, a large scaling), the maps stay within the largest
    // pickup size the settings offer; the pickup still spans the whole stamp, more coarsely.
    const int most = int(SettingInfo(TSettingId::sFrBarSpinEdit_PickupSize).Max);
    cover = {std::min(cover.Width, most), std::min(cover.Height, most)};
    if (cover.Width > 0 && cover.Height > 0 && (cover.Width != MLPPPickup.Width() || cover.Height != MLPPPickup.Height()))
        SetDimensions(cover);
    FSim.TextureOp().ProcessTexture(GetPickupMap(true), FSim.Shader("ShPickup"), true);
    MLPPPickup.Flip(0);
}

} // namespace quillora
