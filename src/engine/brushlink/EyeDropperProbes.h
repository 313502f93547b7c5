#pragma once
// The eye-dropper's probes over the canvas: the reference overlay, the paint layers in the layer
// manager's order (each by its wet paint map, then by its dry paint map) and the background
// underlay. Each probe reads one texel through the paper sampler when the eye-dropper asks.

#include <vector>

#include <glm/vec2.hpp>

#include "brush/EyeDropper.h"

namespace quillora {

class TGLTexture;
class TLayerManager;
class TModPaintSim;
class TPaperSampler;

struct TEyeDropperSources {
    TGLTexture* Overlay = nullptr;    // only when the reference is included; nullptr skips it
    bool OverlayInMultiplyMode = false;
    glm::vec2 OverlayDim{0.0f};       // scene units of the overlay picture
    TGLTexture* Underlay = nullptr;   // only when the background is included
    glm::vec2 UnderlayDim{0.0f};
    bool IncludePaintLayers = true;
};

// The probes in their order. Without a layer manager the active maps stand for the one layer.
// Layers whose opacity is 0 and inactive layers without copies are left out. The probes keep
// references to sampler, sim, layers and the textures: use them before any of those changes.
std::vector<TEyeDropperProbe> MakeEyeDropperProbes(TPaperSampler& sampler, TModPaintSim& sim, const TLayerManager* layers,
                                                   const TEyeDropperSources& sources, glm::vec2 scenePos);

} // namespace quillora
