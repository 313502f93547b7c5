#pragma once
// TViewCacheScene: what the view caches' passes draw, from the painting: the active layer with the
// paint-view cache program, the other layers with the layer program over the buffer the cache
// names, the composites of the buffers over the paper ("NewStrokeBG", "MainThumb", the canvas),
// the new stroke. It fills the display handlers' view of the rendering cache around each draw and
// puts it back afterwards.

#include "engine/display/CasePrograms.h"
#include "engine/display/PaintDisplay.h"
#include "gl/GLFBORenderer.h"
#include "gl/GLScene.h"
#include "view/ViewCache.h"

#include <glm/vec4.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quillora {

class TViewCacheScene final : public IViewCacheScene {
public:
    TViewCacheScene(TModPaintSim& sim, TPaper& paper, TPaintDisplay& display);

    int PaintingLayerCount() const override;
    int PaintingActiveLayer() const override;
    void DrawPass(TViewCache& cache, const TViewCachePass& pass) override;
    void PassDrawn(const TViewCachePass& pass) override;
    // While shifted settled paint applies, the layer below the active one draws the active
    // layer's settled paint.
    bool ActiveShownBelow(const TViewCache& cache) const override;
    // The cache's buffers composed over the paper into the bound framebuffer (viewport set to
    // the cache's size), the paper where the corners put it.
    void DrawComposite(TViewCache& cache, const std::array<glm::vec2, 4>& corners, bool exportMode);
    // The special effects' maps over the paper, blended, as the effects panel's display mode
    // asks (nothing while the mode needs a map that is not loaded).
    void DrawEffectsDisplay(const std::array<glm::vec2, 4>& corners);
    // false: every pass is drawn, with the general programs (to compare).
    void SetFixedCasePrograms(bool on) { FCases.Enabled = on; }
    // Passes drawn with a program fixed to its case since the last ResetFixedCasePasses.
    int FixedCasePasses() const { return FCases.FixedPasses(); }
    void ResetFixedCasePasses() { FCases.ResetCount(); }
    // The canvas's composite program, as the painting's settings pick it: the plain one, the one
    // with the wet-area, drying-flash and eraser overlays, or the lite one. Exports keep theirs.
    void SetScreenCompositeProgram(std::string_view program) { FScreenComposite = program; }
    const std::string& ScreenCompositeProgram() const { return FScreenComposite; }

private:
    // relief: the view's relief buffer, for a composite that reads it.
    void DrawQuad(TGLSLShader& shader, const std::array<glm::vec2, 4>& corners, TGLTexture* relief = nullptr);
    // The composite over the paper, with the program compiled for its case; reliefBuffer: the
    // paper's relief read from the view's buffer (kept up to date here).
    void DrawCompositeQuad(bool exportMode, const std::array<glm::vec2, 4>& corners, bool reliefBuffer);
    // The paper's relief at each pixel of the composite's viewport, drawn again only when the
    // view, the paper mapping or the height field changed; false when the composite shows none.
    bool UpdateRelief(TGLSLShader& composite, const std::array<glm::vec2, 4>& corners);
    // An inactive layer (or the top stack's) with the layer program compiled for its case.
    void DrawLayer(const TViewCachePass& pass);
    void FillViewCache(TViewCache& cache, const TViewCachePass* pass);

    TModPaintSim& FSim;
    TPaper& FPaper;
    TPaintDisplay& FDisplay;
    TGLMesh FQuad;
    TCasePrograms FCases;
    std::string FScreenComposite = "ShCacheComposite";
    // What the relief at the pixels depends on.
    struct TReliefKey {
        glm::ivec4 Viewport{0};
        std::array<glm::vec2, 4> Corners{};
        const TGLTexture* Field = nullptr;
        std::uint64_t Storage = 0, Content = 0;
        glm::vec4 Mapping{0.0f}, Shift{0.0f}, Swap{0.0f};
        bool operator==(const TReliefKey&) const = default;
    };
    std::optional<TReliefKey> FReliefKey;
    TGLTexture FRelief;
    TGLFBORenderer FReliefPass{"ViewCacheRelief"};
    // The target of the pass being drawn when the pass clears the whole of it to the empty stack.
    TGLTexture* FEmptyTarget = nullptr;
};

} // namespace quillora
