#pragma once
// A stand-in for the layer passes that follows content as tokens instead of textures, so the
// layer manager's list logic can be checked exactly and without a GPU.

#include "engine/artwork/LayerManager.h"

#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace quillora::test {

struct TTokenContent {
    std::string Wet, Settled;
    bool operator==(const TTokenContent&) const = default;
};

class TFakeLayerContent : public ILayerContentOps {
public:
    TTokenContent Active;
    std::map<const TCustomPaintLayer*, TTokenContent> Copies;
    int Saves = 0, Loads = 0, Merges = 0;

    void MakeCopies(TCustomPaintLayer& layer) override
    {
        // The copies are described as the GPU passes describe them; no texture is made.
        layer.MatLib().Clear();
        for (std::string_view n : {layer_maps::LyFlowMap, layer_maps::LyPaintMap, layer_maps::LyDryMaskMap,
                                   layer_maps::LyDryPaintMap})
            layer.MatLib().Add(std::string(n));
        layer.SetInitialized(true);
        Copies[&layer] = {};
    }
    void ClearCopies(TCustomPaintLayer& layer, bool wet, bool settled) override
    {
        if (wet) Copies[&layer].Wet.clear();
        if (settled) Copies[&layer].Settled.clear();
    }
    void SaveActive(TCustomPaintLayer& target) override { ++Saves; Copies[&target] = Active; }
    void LoadActive(TCustomPaintLayer& source) override { ++Loads; Active = Copies[&source]; }
    void CopyCopies(TCustomPaintLayer& dst, TCustomPaintLayer& src) override { Copies[&dst] = Copies[&src]; }
    void MergeActiveInto(TCustomPaintLayer& lower) override
    {
        ++Merges;
        TTokenContent& low = Copies[&lower];
        low.Wet = Active.Wet + "/" + low.Wet;
        low.Settled = Active.Settled + "/" + low.Settled;
    }
    void ClearActive(bool wet, bool settled) override
    {
        if (wet) Active.Wet.clear();
        if (settled) Active.Settled.clear();
    }

    void ClearActiveWater(bool) override { ++WaterClears; }
    void CropExpandCopies(TCustomPaintLayer& layer, const TMargin4i&, int, int) override { Cropped.push_back(&layer); }
    void FlipLayer(TCustomPaintLayer& layer) override { Reverse(layer.IsActive() ? Active : Copies[&layer]); }
    void TranslateActiveBegin() override { PanBase = Active; }
    void TranslateActive(const glm::vec2& d) override
    {
        Active.Wet = PanBase.Wet + "@" + std::to_string(int(std::lround(d.x * 100))) + "," +
                     std::to_string(int(std::lround(d.y * 100)));
    }
    void TranslateActiveEnd() override {}
    void TranslateCopies(TCustomPaintLayer& layer, const glm::vec2&) override { Copies[&layer].Wet += ">"; }
    void SetActiveDryMaskMipmapping(bool on) override { ActiveMipmaps = on; }
    bool ActiveDryMaskMipmapping() const override { return ActiveMipmaps; }
    void RegenerateDryMaskMipmaps(TCustomPaintLayer& layer) override { Mipmapped.push_back(&layer); }

    TTokenContent PanBase;
    int WaterClears = 0;
    bool ActiveMipmaps = false;
    std::vector<const TCustomPaintLayer*> Cropped, Mipmapped;

    // A mirrored token gets a "<".
    static void Reverse(TTokenContent& c) { c.Wet = "<" + c.Wet; }

    // What layer i shows: the active maps for the active layer, its copies otherwise.
    TTokenContent Content(const TLayerManager& m, int i)
    {
        const TCustomPaintLayer& l = m.Layer(i);
        return l.IsActive() ? Active : Copies[&l];
    }
    // Wet tokens of all layers, "-" for an empty one: "ABC".
    std::string WetTokens(const TLayerManager& m)
    {
        std::string s;
        for (int i = 0; i < m.Count(); ++i) {
            const std::string w = Content(m, i).Wet;
            s += w.empty() ? "-" : w;
        }
        return s;
    }
    // Paints layer i with the token (wet) and its lower-case form (settled).
    void Paint(const TLayerManager& m, int i, char token)
    {
        TTokenContent c{std::string(1, token), std::string(1, char(token - 'A' + 'a'))};
        const TCustomPaintLayer& l = m.Layer(i);
        if (l.IsActive()) Active = c; else Copies[&l] = c;
    }
};

} // namespace quillora::test
