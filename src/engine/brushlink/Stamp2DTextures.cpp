#include "engine/brushlink/Stamp2DTextures.h"
#include "engine/sim/PaintSimDimensions.h"

#include <algorithm>
#include <cmath>

#include "brush/Effectors.h"
#include "foundation/Bitmap32.h"
#include "foundation/QuilloraError.h"
#include "gl/GLTextureUtils.h"

namespace quillora {

namespace {
// A height field as a grey picture: height in every colour channel and in alpha.
TBitmap32 HeightFieldBitmap(int size)
{
    const std::vector<float> hf = TStamp2D::GaussianHeightField(size);
    TBitmap32 b;
    b.SetSize(size, size);
    for (std::size_t i = 0; i < hf.size(); ++i) {
        const auto v = TColor32(std::lround(std::clamp(hf[i], 0.0f, 1.0f) * 255.0f));
        b.Pixels()[i] = (v << 24) | (v << 16) | (v << 8) | v;
    }
    return b;
}
} // namespace

TStamp2DTextures::TStamp2DTextures()
{
    FLib.Add(TStamp2D::GaussianName);
    FLib.Add(TStamp2D::HeightFieldName);
}

void TStamp2DTextures::Init()
{
    const TBitmap32 b = HeightFieldBitmap(128);
    SetTextureFromBitmap32(&GetHFTexture(true), b);
    SetTextureFromBitmap32(&HeightFieldTexture(), b);
}

void TStamp2DTextures::GenerateGaussian(int size)
{
    if (size < 1 || size > 4096)
        throw EQuilloraError("Stamp height field: size " + std::to_string(size) + " (1 to 4096 allowed)");
    SetTextureFromBitmap32(&HeightFieldTexture(), HeightFieldBitmap(size));
}

void TStamp2DTextures::LoadHeightFieldTextureFromFile(const std::string& fileName)
{
    TBitmap32 b;
    bool alpha = false;
    LoadPNGFileIntoBitmap32(b, fileName, alpha, MaxSimTextureSize());   // throws before anything changes
    if (b.Width() < 1 || b.Height() < 1) throw EQuilloraError("Stamp height field: " + fileName + " holds no picture");
    SetTextureFromBitmap32(&HeightFieldTexture(), b);
}

} // namespace quillora
