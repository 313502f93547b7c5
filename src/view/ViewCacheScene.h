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
#include <vector>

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
    std::optional<TShownBelow> ActiveShownBelowContent(const TViewCache& cache) const override;
    // How far from pigment the active layer's last refresh read the water, in paint-map texels:
    // its feathering streaks move the reads of paint by up to that much where water flows (0:
    // it shows paint alone). nullopt where the water shows anywhere (the streaks' visualising
    // modes, the debug and lite programs) and until a refresh is drawn.
    std::optional<int> ActivePassWaterReach() const { return FActiveWaterReach; }
    // The cache's buffers composed over the paper into the bound framebuffer (viewport set to
    // the cache's size), the paper where the corners put it.
    void DrawComposite(TViewCache& cache, const std::array<glm::vec2, 4>& corners, bool exportMode);
    // The canvas's composite through a picture of the view kept between frames: only the pixels
    // whose inputs changed are composed again, then the picture is copied into target (bound
    // afterwards, viewport set). changed: the view pixels (GL rows) whose stacks or water changed
    // since the last call, as boxes that do not overlap; nullopt when anything may have. Anything else the composite reads
    // (its program, its settings, the other pictures it reads, the view and its camera) is
    // compared here, and a difference composes everything again. background: the colour around
    // the paper. A change over most of the view is composed straight into target (a copy of the
    // picture would only add to it), and the picture is composed whole at the next call, unless
    // shownAgain: the caller shows the picture again in the frames that follow.
    void DrawCanvasComposite(TViewCache& cache, const std::array<glm::vec2, 4>& corners, GLuint target,
                             glm::ivec2 view, const glm::vec4& background,
                             const std::optional<std::vector<TScissorBox>>& changed, bool shownAgain = false);
    // The next DrawCanvasComposite composes the whole view: the picture kept is not trusted.
    void ForgetCanvasPicture() { FCanvasInputs.clear(); }
    // Pixels the last DrawCanvasComposite composed (0: the picture was shown as it was).
    std::int64_t ComposedPixels() const { return FComposedPixels; }
    // The quick stroke's display into target (a view of view pixels, the cache's size): the
    // screen cache's frozen picture ("NewStrokeBG") as it is, and the new stroke ("NewStroke")
    // composed over it at the active layer's blend (drawn within the scissor box in force).
    // Nothing while the buffers are not there or not of the view's size.
    void DrawNewStrokeBackground(TViewCache& cache, GLuint target, glm::ivec2 view);
    void DrawNewStrokeLayer(TViewCache& cache, GLuint target, glm::ivec2 view);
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
    // The cache filled and its three stacks bound for the composite program, blending off.
    void BindCompositeStacks(TViewCache& cache);
    // What the canvas's composite reads beside its stacks and the water: the program's
    // uniforms and the pictures bound to it (the water's binding swaps every step and is left
    // out), the view, the corners and the paper's height field. Empty when the composite reads
    // a picture whose content it cannot follow (the background or overlay picture).
    std::vector<std::uint32_t> CompositeInputs(TGLSLShader& composite, const std::array<glm::vec2, 4>& corners,
                                               glm::ivec2 view, const glm::vec4& background);

    TModPaintSim& FSim;
    TPaper& FPaper;
    TPaintDisplay& FDisplay;
    TGLMesh FQuad;
    TCasePrograms FCases;
    std::string FScreenComposite = "ShCacheComposite";
    std::optional<int> FActiveWaterReach;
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
    // The canvas's picture and what it was composed from (empty: it must be composed whole).
    TGLTexture FCanvasPicture;
    std::vector<std::uint32_t> FCanvasInputs;
    std::int64_t FComposedPixels = 0;
    // The target of the pass being drawn when the pass clears the whole of it to the empty stack.
    TGLTexture* FEmptyTarget = nullptr;
};

} // namespace quillora
