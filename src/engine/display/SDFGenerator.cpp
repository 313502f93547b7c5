#include "engine/display/SDFGenerator.h"

#include "engine/artwork/Paper.h"
#include "engine/sim/ModPaintSim.h"

#include <cstdio>
#include <utility>
#include <vector>

namespace quillora {

TSDFGenerator::TSDFGenerator(TModPaintSim& sim, TPaper& paper) : FSim(sim), FPaper(paper) {}

std::string TSDFGenerator::MapName(int index)
{
    char name[32];
    std::snprintf(name, sizeof name, "SDFMap%.*d", 2, index);
    return name;
}

namespace {

// The library anew from these textures in order (their GL objects move, nothing is copied).
void Rebuild(TGLMaterialLibrary& lib, std::vector<TGLTexture> textures)
{
    lib.Clear();
    for (std::size_t i = 0; i < textures.size(); ++i) {
        TGLLibMaterial& m = lib.Add(TSDFGenerator::MapName(int(i)));
        const std::string label = m.Texture().Label();
        m.Texture() = std::move(textures[i]);
        m.Texture().SetLabel(label);
    }
}

std::vector<TGLTexture> TakeTextures(TGLMaterialLibrary& lib)
{
    std::vector<TGLTexture> t;
    for (int i = 0; i < lib.Count(); ++i) t.push_back(std::move(lib.At(i).Texture()));
    return t;
}

TGLTexture BlankMap(TDim2D dim)
{
    TGLTexture t;
    t.InitFormatSize(std::max(dim.Width, 1), std::max(dim.Height, 1), TGLTextureFormat::tfRGBA);
    SetTextureMipmapping(t, false);
    return t;
}

} // namespace

void TSDFGenerator::UpdateDimensions(TDim2D dim)
{
    FDim = dim;
    std::vector<TGLTexture> t;
    for (int i = 0; i < FLib.Count(); ++i) t.push_back(BlankMap(dim));
    Rebuild(FLib, std::move(t));
}

void TSDFGenerator::AddLayerMaterial() { InsertLayerMaterial(FLib.Count()); }

void TSDFGenerator::InsertLayerMaterial(int index)
{
    std::vector<TGLTexture> t = TakeTextures(FLib);
    index = std::clamp(index, 0, int(t.size()));
    t.insert(t.begin() + index, BlankMap(FDim));
    Rebuild(FLib, std::move(t));
}

void TSDFGenerator::DeleteLayerMaterial(int index)
{
    if (index < 0 || index >= FLib.Count()) return;
    std::vector<TGLTexture> t = TakeTextures(FLib);
    t.erase(t.begin() + index);
    Rebuild(FLib, std::move(t));
}

void TSDFGenerator::ExchangeLayerMaterials(int index0, int index1)
{
    if (index0 < 0 || index1 < 0 || index0 >= FLib.Count() || index1 >= FLib.Count() || index0 == index1) return;
    std::vector<TGLTexture> t = TakeTextures(FLib);
    std::swap(t[std::size_t(index0)], t[std::size_t(index1)]);
    Rebuild(FLib, std::move(t));
}

void TSDFGenerator::Sync()
{
    const TDim2D P = FSim.Dimensons().GetPaintMapDim();
    if (P.Width != FDim.Width || P.Height != FDim.Height) UpdateDimensions(P);
    const int layers = FPaper.LayerManager.Count();
    while (FLib.Count() < layers) AddLayerMaterial();
    while (FLib.Count() > layers) DeleteLayerMaterial(FLib.Count() - 1);
}

TGLTexture* TSDFGenerator::LayerSDFMap(int index)
{
    Sync();
    return index >= 0 && index < FLib.Count() ? &FLib.At(index).Texture() : nullptr;
}

void TSDFGenerator::GenerateLayerSDF(int layerIndex)
{
    Sync();
    if (layerIndex < 0 || layerIndex >= FLib.Count()) return;
    TLayerManager& layers = FPaper.LayerManager;
    const bool active = layerIndex == layers.ActiveLayerIndex();
    TGLTexture& target = FLib.At(layerIndex).Texture();
    FSim.SDFSourceMask = active ? &FSim.WetMaskSet().Read("MaskMap") : &layers.Layer(layerIndex).BufferTex(layer_maps::LyFlowMap);
    FSim.SDFSourceIsInactiveLayer = !active;
    FSim.SDFTarget = &target;
    struct TReset {
        TModPaintSim& S;
        ~TReset() { S.SDFSourceMask = nullptr; S.SDFTarget = nullptr; S.SDFSourceIsInactiveLayer = false; }
    } reset{FSim};
    FSim.Render(FSim.FBOSDFGen);
    // The colour flow reads the active layer's field as the simulation's own first map.
    if (active) FSim.TextureOp().CopyTexture(FSim.MLTempSDF().At(0).Texture(), target);
}

void TSDFGenerator::GenerateAllLayerSDF()
{
    for (int i = 0; i < FPaper.LayerManager.Count(); ++i) GenerateLayerSDF(i);
}

void TSDFGenerator::ExpandSDF(int count, bool limitToBrush)
{
    if (count <= 0) return;
    TTextureOp& op = FSim.TextureOp();
    TGLTexture& field = FSim.MLTempSDF().At(0).Texture();
    for (int i = 0; i < count; ++i) {
        if (limitToBrush) {
            const TMyRect r = SceneRectToTexels(FSim.Brush.StrokeRect, FSim.PaperSize(), FSim.GridDim(TSimGrid::sgPaint));
            op.SetScissorBox({r.Left, r.Top, r.GetWidth(), r.GetHeight()});
        }
        struct TClear {
            TTextureOp& Op;
            ~TClear() { Op.ClearScissor(); }
        } clear{op};
        op.ProcessTexture(field, FSim.Shader("ShSDFExpand"), true);
    }
}

} // namespace quillora
