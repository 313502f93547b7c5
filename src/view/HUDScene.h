#pragma once
// The heads-up branch of the canvas scene (DCHUD) and the widgets that live in it: the loading
// indicator and brush hint, the brand logo (HUDBrandname), the icon bar, the touch-modifier
// button, the list menus and the geometric aid, with the fonts, the icon materials (MLIcons) and the frame clock that drives
// their timers. Traversed after the painting, in view pixels.

#include "view/BrushFader.h"
#include "view/DragAids.h"
#include "view/HUDIcons.h"
#include "view/QuickStroke.h"

#include <memory>

namespace quillora {

class THUDScene {
    // First: the widgets below draw with these and hang nodes under the root, so these go last.
    THUDQuadRenderer FRenderer;
    TGLLineRenderer FLines;
    TGLMaterialLibrary FMLIcons{"MLIcons"};
    THUDTextureAtlas FIconAtlas;  // the pictures of MLIcons, packed
    TGLBitmapFont FGLWinFont{FRenderer}, FGLWinFont16{FRenderer};
    TGLSceneNode FRoot{"DCHUD"};

public:
    THUDScene();
    ~THUDScene();
    THUDScene(const THUDScene&) = delete;
    THUDScene& operator=(const THUDScene&) = delete;

    TGLSceneNode& Root() { return FRoot; }
    TGLSceneNode& Node(std::string_view name);
    // Draws the branch over the bound framebuffer: viewportPx device pixels, dpr of the view.
    void Render(glm::ivec2 viewportPx, float dpr);

    THUDQuadRenderer& Renderer() { return FRenderer; }
    TGLLineRenderer& Lines() { return FLines; }
    TGLMaterialLibrary& MLIcons() { return FMLIcons; }
    THUDTextureAtlas& IconAtlas() { return FIconAtlas; }
    // Off: every picture and text is a draw of its own texture, as the pictures were made (the
    // reference the packed drawing is compared with).
    bool BatchedDrawing = true;
    TGLBitmapFont& GLWinFont() { return FGLWinFont; }
    TGLBitmapFont& GLWinFont16() { return FGLWinFont16; }
    TGLHUDText& GLBrushLabel() { return *FBrushLabel; }
    TGLHUDText& GLLoadingLabel() { return *FLoadingLabel; }

    TIconManager IconManager;
    TBrushHint BrushHint;
    TGLObjectFader ObjectFader;
    TTouchModifier TouchModifier;
    THUDMenu MMBMenu, DialMenu;
    TDoublePresser ClearDoublePresser, DryDoublePresser, AltDoublePresser, TwoFingerDoublePresser;
    TGeometricAid GeometricAid;
    TQuickStrokeMode QuickStrokeMode;
    TAADisplaySnapDown AADisplaySnapDown;
    TTextureVis TextureVis;
    // The window's icon-bar hook (DGLHUDIcons) draws through this with the view's width.
    std::function<void(const TSceneRenderInfo&)> OnHUDIconsRender;
    // The rotate-circle hint hook: the geometric aid.
    std::function<void(const TSceneRenderInfo&)> OnGeometricAidRender;
    // The loading indicator's colour bar and water drop drawn by the painting's programs (the
    // paint loaded on the brush, the drop filled to the brush's wetness) in place of their plain
    // pictures. Each is given its sprite's picture and corners in clip space: top left, bottom
    // right (the picture's top row at the top). Empty until the painting exists: the plain
    // pictures show.
    using TLoadingSpriteRender = std::function<void(TGLTexture& picture, glm::vec2 clip0, glm::vec2 clip1)>;
    TLoadingSpriteRender OnLoadingColourRender, OnLoadingWaterRender;

    // The menus with their captions, under DCMenu (hidden), at the DPI scale.
    void InitMenus(float dpi);
    // The timers of every widget: frame time and scene time.
    void Advance(double deltaTime, double newTime);
    double SceneTime() const { return FSceneTime; }

private:
    void Build();
    void UpdateIconAtlas();
    void RenderLoadingSprite(const TLoadingSpriteRender& render, std::string_view sprite, bool shown, const TSceneRenderInfo& info);
    TGLHUDText* FBrushLabel = nullptr;
    TGLHUDText* FLoadingLabel = nullptr;
    double FSceneTime = 0;
};

} // namespace quillora
