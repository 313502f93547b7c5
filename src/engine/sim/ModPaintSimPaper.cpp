// Paper preparation and maintenance of the water maps: loading the factory paper, preparing the
// paper texture (blocking, pinning, valleys), resetting and clearing the active layer's water
// maps, softening the flow aggregate, and rebuilding the lattice populations from Dist0Map.

#include "engine/artwork/FactoryPaper.h"
#include "engine/sim/ModPaintSim.h"
#include "foundation/GlobalPaths.h"
#include "engine/gpu/UniformGroups.h"
#include "gl/GLTextureTransfer.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <vector>

namespace quillora {

using enum TSettingId;

bool TModPaintSim::LoadFactoryPaper(const std::string& dataFolder, int sheet)
{
    if (!LoadFactoryInputs(FMLInput, dataFolder, sheet)) return false;
    PrepPaperTextureMap();
    NotePaperPictures(PictureFileStamp(FactoryPaperFile(dataFolder, std::clamp(sheet, 1, 3))),
                      PictureFileStamp(FactoryDisorderFile(dataFolder)));
    return true;
}

void TModPaintSim::NotePaperPictures(std::string paperStamp, std::string disorderStamp)
{
    FPaperPictures = {std::move(paperStamp), std::move(disorderStamp), InputTexture("PaperHeightField").ContentSerial(),
                      InputTexture("DisorderMap").ContentSerial()};
}

bool TModPaintSim::HoldsPaperPictures(const std::string& paperStamp, const std::string& disorderStamp)
{
    return !paperStamp.empty() && !disorderStamp.empty() && paperStamp == FPaperPictures.PaperStamp &&
           disorderStamp == FPaperPictures.DisorderStamp &&
           InputTexture("PaperHeightField").ContentSerial() == FPaperPictures.PaperSerial &&
           InputTexture("DisorderMap").ContentSerial() == FPaperPictures.DisorderSerial;
}

void TModPaintSim::PrepPaperTextureMap()
{
    TGLTexture& paper = InputTexture("PaperHeightField");
    PrepPaperTextureMode = 0;
    TextureOp().ProcessTexture(paper, Shader("ShOpPaperTexture"), true);
    // The display samples the prepared paper at every scale. Its levels are filtered from the
    // texels read back: the GL's own generation builds a GPU program on a software rasteriser
    // in every run, which would hold up the first frame.
    if (paper.Format() != TGLTextureFormat::tfRGBA) {
        paper.GenerateMipmaps();
        return;
    }
    std::vector<std::byte> texels(std::size_t(RGBABytes(paper.Width(), paper.Height(), GL_UNSIGNED_BYTE)));
    ReadTexture(paper, GL_UNSIGNED_BYTE, texels);
    WriteMipmapChain(paper, texels);
}

TGLTexture& TModPaintSim::FibreField()
{
    TGLTexture& paper = InputTexture("PaperHeightField");
    const int w = std::max(1, paper.Width()), h = std::max(1, paper.Height());
    if (FFibreFieldOf == paper.ContentSerial() && FFibreField.Width() == w && FFibreField.Height() == h)
        return FFibreField;
    if (!FFibreProgram.HasProgram()) LoadGLSLShader(FFibreProgram, "TexSimple.vp", "FibreField.fp");
    if (FFibreField.Width() != w || FFibreField.Height() != h) {
        FFibreField.InitFormatSize(w, h, TGLTextureFormat::tfRGBAFloat32);
        FFibreField.SetLabel("FibreField");
    }
    FFibreProgram.OnApply = [&paper](TGLSLShader& sh) { sh.SetSampler("uPf", paper); };
    TGLTexture* target[1] = {&FFibreField};
    TextureOp().ProcessTexture(target, FFibreProgram);
    FFibreProgram.OnApply = nullptr;
    FFibreFieldOf = paper.ContentSerial();
    return FFibreField;
}

void TModPaintSim::ResetSimTextureMap()
{
    // The textures keep their formats and the paper's sizes; what the reset guarantees is that the
    // active layer's water, wetness, settled paint and paint are empty again.
    const glm::vec4 paintClear = GetPaintMapClearColor();
    const glm::vec4 apart{FDefaultApartValue, 0.0f, 0.0f, 0.0f};
    FLBMSet->ClearAllTextures();
    FWetMaskSet->ClearAllTextures();
    FDryPaintSet->ClearTexture(FDryPaintSet->IndexOf("DryPaintMap"), paintClear);
    FDryPaintSet->ClearTexture(FDryPaintSet->IndexOf("DryMaskMap"), apart);
    FDryPaintSet->ClearTexture(FDryPaintSet->IndexOf("DryAttribMap"), apart);
    FPaintMapSet->ClearAllTextures(paintClear);
    TTextureOp& op = TextureOp();
    op.ClearTexture(PaintMapBar(), paintClear);
    op.ClearTexture(FMLTempSDF.At(0).Texture());
    CancelDryUp();
}

void TModPaintSim::ClearSupPaintMapLeavingWetBits()
{
    TTextureOp& op = TextureOp();
    op.CopyTexture(PaintMapBar(), SupPaintMap());
    op.ProcessTexture(SupPaintMap(), Shader("ShClearSupPaint"), false);
}

void TModPaintSim::SmoothenAggreMap(int passCount)
{
    TTextureOp& op = TextureOp();
    op.ClearScissor();  // the whole map: a box left by a stroke pass must not cut it
    const int aggre = FLBMSet->IndexOf("AggreMap");
    for (int i = 0; i < passCount; ++i) {
        op.ProcessTexture(FLBMSet->Write(aggre), Shader("ShOpSoften"), false);
        op.CopyTexture(FLBMSet->Read(aggre), FLBMSet->Write(aggre));
    }
}

void TModPaintSim::ClearDryMaskZWChannels()
{
    const int index = FDryPaintSet->IndexOf("DryMaskMap");
    TGLTexture& mask = FDryPaintSet->Read(index);
    TextureOp().ClearTexture(mask, glm::vec4(0.0f), glm::vec4(0.0f, 0.0f, 1.0f, 1.0f), &mask);
    FDryPaintSet->CopyPingToPong(index);
}

void TModPaintSim::RebuildDistributions()
{
    const int d1 = FLBMSet->IndexOf("Dist1Map"), d2 = FLBMSet->IndexOf("Dist2Map");
    const std::array<TGLTexture*, 2> targets{&FLBMSet->Write(d1), &FLBMSet->Write(d2)};
    TextureOp().ProcessTexture(targets, Shader("ShUndoDist"));
    FLBMSet->Swap(d1);
    FLBMSet->Swap(d2);
}

// ---- parameter handlers ----

void TModPaintSim::ShOpPaperTextureApply(TGLSLShader& sh)
{
    BindSampler(sh, "uPf", InputTexture("PaperHeightField"));
    sh.SetUniform("uHighlight", glm::vec2(FSettings.ValueF(sFrameSlider_Hightlight_Threshold), 0.0f));
    const TBoundaryGroup b = BoundaryGroup(FSettings, FCameraSceneScale,
                                           {FDims.GetPaintMapDim().Width, FDims.GetPaintMapDim().Height});
    sh.SetUniform("uBt", b.Bt);
    sh.SetUniform("uMode", float(PrepPaperTextureMode));
}

void TModPaintSim::ShClearSupPaintApply(TGLSLShader& sh)
{
    BindSampler(sh, "tSrc", PaintMapBar());
    BindSampler(sh, "tD0", FLBMSet->Read("Dist0Map"));
}

void TModPaintSim::ShOpSoftenApply(TGLSLShader& sh)
{
    BindSampler(sh, "tAg", FLBMSet->Read("AggreMap"));
    sh.SetUniform("uThres", FSettings.ValueF(sFrBarSpinEdit_AggreSoften_Thres));
    ApplyTexelSizes(sh, GridSizes());
}

void TModPaintSim::ShUndoDistApply(TGLSLShader& sh)
{
    BindSampler(sh, "tD0", FLBMSet->Read("Dist0Map"));
    sh.SetUniform("uAo", glm::vec2(FSettings.ValueF(sFrameSlider_AdvectMod), FSettings.ValueF(sFrameSlider_Omega)));
}

} // namespace quillora
