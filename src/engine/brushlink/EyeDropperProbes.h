#pragma once
// The eye-dropper's probes over the canvas: the reference overlay, the paint layers in the layer
// manager's order (each by its wet paint map, then by its dry paint map) and the background
// underlay. Each probe reads one texel through the paper sampler when the eye-dropper asks.

#include <vector>

#include <glm/vec2.hpp>

#include "brush/EyeDropper.h"

namespace quillora {

class TExtraImage;
class TGLTexture;
class TLayerManager;
class TModPaintSim;
class TPaperSampler;

struct TEyeDropperSources {
    TGLTexture* Overlay = nullptr;    // only when the reference is included; nullptr skips it
    bool OverlayInMultiplyMode = false;
    // Scene units the overlay picture covers, centred on the paper; a negative width mirrors it.
    // Outside it the picture has no colour to give.
    glm::vec2 OverlayDim{0.0f};
    TGLTexture* Underlay = nullptr;   // only when the background is included
    glm::vec2 UnderlayDim{0.0f};
    bool IncludePaintLayers = true;
};

// The sources the painter's choices name: the reference overlay when Reference is included (the
// other way round while Shift is held), the background underlay when Background is, each only
// while it is loaded and shown, over the part of the paper the display fits it to (mirrored
// when flipped); the paint layers when PaintLayers is. paintDim: the paint map's size.
TEyeDropperSources EyeDropperSourcesFor(const TEyeDropperInclude& include, bool shiftHeld, TExtraImage& overlay,
                                        TExtraImage& underlay, glm::vec2 paperSize, glm::vec2 paintDim);

// The probes in their order. Without a layer manager the active maps stand for the one layer.
// Layers whose opacity is 0 and inactive layers without copies are left out. The probes keep
// references to sampler, sim, layers and the textures: use them before any of those changes.
std::vector<TEyeDropperProbe> MakeEyeDropperProbes(TPaperSampler& sampler, TModPaintSim& sim, const TLayerManager* layers,
                                                   const TEyeDropperSources& sources, glm::vec2 scenePos);

} // namespace quillora
