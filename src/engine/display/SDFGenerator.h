#pragma once
// TSDFGenerator keeps one distance-field map per layer ("SDFMap00", "SDFMap01", ...; map i
// belongs to layer i), on the paint-map grid, 8 bits: 0.5 at the edge of the layer's wet area,
// rising inside (ShSDFGen). The display and the brush find the edges of wet areas in them. The
// active layer's field comes from its wet mask (and is also the simulation's own "SDFMap00" of
// MLTempSDF, which the colour flow reads); another layer's from the water of its stored copy.
// The maps follow the layers: adding, deleting and exchanging layers adds, deletes and exchanges
// maps, and the count and size are checked again before every use.
//
// GL thread only; needs the context current.

#include "gl/GLMaterialLibrary.h"
#include "foundation/Dim2D.h"

namespace quillora {

class TModPaintSim;
class TPaper;

class TSDFGenerator {
public:
    TSDFGenerator(TModPaintSim& sim, TPaper& paper);

    static std::string MapName(int index);
    // Every map becomes a blank texture of that size.
    void UpdateDimensions(TDim2D dim);
    // A map at the end (a layer was appended), or at index (a layer was inserted there).
    void AddLayerMaterial();
    void InsertLayerMaterial(int index);
    void DeleteLayerMaterial(int index);
    void ExchangeLayerMaterials(int index0, int index1);
    // The map of layer index; nullptr beyond the maps.
    TGLTexture* LayerSDFMap(int index);
    void GenerateLayerSDF(int layerIndex);
    void GenerateAllLayerSDF();
    TGLMaterialLibrary& MatLib() { return FLib; }
    // count expansion passes (ShSDFExpand) over the simulation's own field ("SDFMap00" of
    // MLTempSDF), each growing it by the sample step; with limitToBrush only inside the brush's
    // stroke rectangle on the paint-map grid. A count of 0 does nothing.
    void ExpandSDF(int count, bool limitToBrush);

private:
    // One map per layer, each of the paint-map size (maps added or removed at the end).
    void Sync();
    void Rename();

    TModPaintSim& FSim;
    TPaper& FPaper;
    TGLMaterialLibrary FLib{"MLLayerSDF"};
    TDim2D FDim;
};

} // namespace quillora
