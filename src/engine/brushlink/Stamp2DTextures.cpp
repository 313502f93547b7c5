#include "engine/brushlink/Stamp2DTextures.h"
#include "engine/sim/PaintSimDimensions.h"

#include "brush/Effectors.h"
#include "engine/gpu/TextureOp.h"
#include "foundation/Bitmap32.h"
#include "foundation/QuilloraError.h"
#include "gl/GLTextureUtils.h"

namespace quillora {

TStamp2DTextures::TStamp2DTextures()
{
    FLib.Add(TStamp2D::GaussianName);
    FLib.Add(TStamp2D::HeightFieldName);
}

void TStamp2DTextures::Init(TGLSLShader& genGaussian, TTextureOp& textureOp)
{
    FGenGaussian = &genGaussian;
    FTextureOp = &textureOp;
    Generate(GetHFTexture(true), 128);
    Generate(HeightFieldTexture(), 128);
}

void TStamp2DTextures::GenerateGaussian(int size)
{
    if (size < 1 || size > 4096)
        throw EQuilloraError("Stamp height field: size " + std::to_string(size) + " (1 to 4096 allowed)");
    Generate(HeightFieldTexture(), size);
}

void TStamp2DTextures::Generate(TGLTexture& target, int size)
{
    if (FGenGaussian == nullptr || FTextureOp == nullptr) throw EQuilloraError("Stamp height field: no Gaussian generator");
    PrepareBlankTexture(target, size, size);
    FTextureOp->ProcessTexture(target, *FGenGaussian, false);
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
