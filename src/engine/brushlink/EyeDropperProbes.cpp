/*
 * Turns the painter's include choices into a list of named colour probes for one scene point.
 * EyeDropperSourcesFor picks the pictures and works out the plane each one covers;
 * MakeEyeDropperProbes then queues the overlay, the paint layers and the underlay in that order.
 * Building the list samples nothing: each probe carries a closure that does its read when called.
 */
#include "engine/brushlink/EyeDropperProbes.h"

#include <cmath>
#include <string>

#include "engine/artwork/ExtraImage.h"
#include "engine/artwork/LayerManager.h"
#include "engine/gpu/UniformGroups.h"
#include "engine/sim/ModPaintSim.h"
#include "engine/brushlink/PaperSampler.h"

namespace quillora {

std::vector<TEyeDropperProbe> MakeEyeDropperProbes(TPaperSampler& sampler, TModPaintSim& sim, const TLayerManager* layers,
                                                   const TEyeDropperSources& sources, glm::vec2 scenePos)
{
    std::vector<TEyeDropperProbe> probes;
    // The texture pointer, point and size are copied into the closure, while the sampler is held
    // by reference. The bounds test takes absolute sizes because a negative width only mirrors: a
    // dim of (-4, 2) accepts x from -2 to 2 and y from -1 to 1. Written as a negated "inside"
    // test, it also gives no colour for a NaN coordinate.
    auto add = [&](std::string name, TProbeTest test, TGLTexture* tex, glm::vec2 dim) {
        probes.push_back({.Name = std::move(name), .Test = test, .Read = [&sampler, tex, scenePos, dim]() -> std::optional<TVector4f> {
                              if (tex == nullptr) return std::nullopt;
                              // Beside a picture that covers less than the paper there is nothing
                              // of it (the sampler would give its edge's colour).
                              if (!(std::abs(scenePos.x) <= std::abs(dim.x) * 0.5f && std::abs(scenePos.y) <= std::abs(dim.y) * 0.5f))
                                  return std::nullopt;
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
                // The name keeps the manager's index, so skipped layers leave gaps: with layer 1
                // at zero opacity, Layer0 is followed by Layer2.
                const std::string name = "Layer" + std::to_string(i);
                // The active layer is read from the simulation's current maps, the others from
                // their own buffers.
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

TEyeDropperSources EyeDropperSourcesFor(const TEyeDropperInclude& include, bool shiftHeld, TExtraImage& overlay,
                                        TExtraImage& underlay, glm::vec2 paperSize, glm::vec2 paintDim)
{
    // The plane a picture covers: the paper over the display's fit, mirrored when flipped.
    auto plane = [&](TExtraImage& image) {
        // Dividing by the fit shrinks the plane where a component exceeds 1: a 4 by 3 paper with a
        // fit of (1, 2) gives 4 by 1.5, or -4 by 1.5 when flipped.
        const glm::vec2 fit = AspectFit(paintDim, {float(image.Width()), float(image.Height())});
        const glm::vec2 size = paperSize / fit;
        return image.Flipped ? glm::vec2(-size.x, size.y) : size;
    };
    TEyeDropperSources sources;
    sources.IncludePaintLayers = include.PaintLayers;
    // The assignment inside the condition is deliberate: a null texture leaves Overlay null, which
    // MakeEyeDropperProbes skips.
    if (include.Reference != shiftHeld && (sources.Overlay = overlay.GetSampledTexture())) {
        sources.OverlayInMultiplyMode = overlay.BlendMultiply;
        sources.OverlayDim = plane(overlay);
    }
    if (include.Background && (sources.Underlay = underlay.GetSampledTexture())) sources.UnderlayDim = plane(underlay);
    return sources;
}

} // namespace quillora
