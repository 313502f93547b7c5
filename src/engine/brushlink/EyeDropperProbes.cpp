#include "engine/brushlink/EyeDropperProbes.h"

#include <string>

#include "engine/artwork/LayerManager.h"
#include "engine/sim/ModPaintSim.h"
#include "engine/brushlink/PaperSampler.h"

namespace quillora {

std::vector<TEyeDropperProbe> MakeEyeDropperProbes(TPaperSampler& sampler, TModPaintSim& sim, const TLayerManager* layers,
                                                   const TEyeDropperSources& sources, glm::vec2 scenePos)
{
    std::vector<TEyeDropperProbe> probes;
    auto add = [&](std::string name, TProbeTest test, TGLTexture* tex, glm::vec2 dim) {
        probes.push_back({std::move(name), test, [&sampler, tex, scenePos, dim]() -> std::optional<TVector4f> {
                              if (tex == nullptr) return std::nullopt;
                              return sampler.Sample(tex, scenePos, dim);
                          }});
    };
    const glm::vec2 paper = sim.PaperSize();
    if (sources.Overlay)
        add("Overlay", sources.OverlayInMultiplyMode ? TProbeTest::ptTinted : TProbeTest::ptOpaque, sources.Overlay,
            sources.OverlayDim);
    if (sources.IncludePaintLayers) {
        if (layers == nullptr || layers->Count() == 0) {
            add("Active.Wet", TProbeTest::ptTinted, &sim.PaintMapSet().Read("PaintMap"), paper);
            add("Active.Dry", TProbeTest::ptTinted, &sim.DryPaintSet().Read("DryPaintMap"), paper);
        } else {
            for (int i = 0; i < layers->Count(); ++i) {
                TCustomPaintLayer& layer = layers->Layer(i);
                if (!(layer.PaintLayerInfo.LayerAlpha > 0)) continue;
                const std::string name = "Layer" + std::to_string(i);
                if (layer.IsActive()) {
                    add(name + ".Wet", TProbeTest::ptTinted, &sim.PaintMapSet().Read("PaintMap"), paper);
                    add(name + ".Dry", TProbeTest::ptTinted, &sim.DryPaintSet().Read("DryPaintMap"), paper);
                } else if (layer.Initialized()) {
                    add(name + ".Wet", TProbeTest::ptTinted, &layer.BufferTex(layer_maps::LyPaintMap), paper);
                    add(name + ".Dry", TProbeTest::ptTinted, &layer.BufferTex(layer_maps::LyDryPaintMap), paper);
                }
            }
        }
    }
    if (sources.Underlay) add("Underlay", TProbeTest::ptOpaque, sources.Underlay, sources.UnderlayDim);
    return probes;
}

} // namespace quillora
