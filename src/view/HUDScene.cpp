// The heads-up branch of the canvas scene.

#include "view/HUDScene.h"

#include "foundation/Console.h"

#include <epoxy/gl.h>

#include <stdexcept>

namespace quillora {

THUDScene::THUDScene() { Build(); }
THUDScene::~THUDScene() = default;

TGLSceneNode& THUDScene::Node(std::string_view name)
{
    TGLSceneNode* n = FRoot.Find(name);
    if (!n) throw std::out_of_range("the heads-up branch has no node " + std::string(name));
    return *n;
}

void THUDScene::Build()
{
    auto sprite = [this](TGLSceneNode& parent, const char* name, const char* material, float w, float h) -> TGLHUDSprite& {
        auto& s = parent.Add<TGLHUDSprite>(name, FRenderer);
        s.Width = w;
        s.Height = h;
        TGLLibMaterial* m = FMLIcons.ByName(material);
        s.Material = m ? m : &FMLIcons.Add(material);
        s.Material->SetFrontDiffuse(glm::vec4(1.0f));
        return s;
    };
    // The geometric aid and its centre target.
    FRoot.Add<TGLDirectHook>("DGLRotateCircleHint", [this](const TSceneRenderInfo& info) {
        if (!GeometricAid.Enabled || !OnGeometricAidRender) return;
        FRenderer.Flush();  // the aid's lines go over what is drawn before them
        OnGeometricAidRender(info);
    });
    TGLHUDSprite& target = sprite(FRoot, "HUDTarget", "IconTarget", 32, 32);
    target.SetVisible(false);
    // The brand logo: placed, sized and shown by the window.
    sprite(FRoot.Add("DCBrandname"), "HUDBrandname", "Logo", 200, 68).SetVisible(false);
    FRoot.Add<TGLDirectHook>("DGLHUDIcons", [this](const TSceneRenderInfo& info) {
        if (OnHUDIconsRender) OnHUDIconsRender(info);
    });
    // Loading indicator: hidden until the window has been shown.
    TGLSceneNode& loading = FRoot.Add("GLHUDLoadingIndicator");
    loading.SetVisible(false);
    TGLSceneNode& water = loading.Add<TGLDirectHook>("DGLHUDLoadingWater", [this](const TSceneRenderInfo& info) {
        RenderLoadingSprite(OnLoadingWaterRender, "HUDLoadingWater", BrushHint.LoadingIndicator.ShowWater(), info);
    });
    TGLHUDSprite& waterSprite = sprite(water, "HUDLoadingWater", "TuftLoadingWaterDrop", 20, 25);
    TGLSceneNode& colour = loading.Add<TGLDirectHook>("DGLHUDLoadingColor", [this](const TSceneRenderInfo& info) {
        Node("HUDLoadingColorPureWhite").SetVisible(BrushHint.LoadingIndicator.PureWhiteVisible());
        RenderLoadingSprite(OnLoadingColourRender, "HUDLoadingColor", BrushHint.LoadingIndicator.Visible, info);
    });
    TGLHUDSprite& colourSprite = sprite(colour, "HUDLoadingColor", "TuftLoadingUI", 80, 30);
    TGLHUDSprite& white = sprite(colour, "HUDLoadingColorPureWhite", "TuftLoadingUIPureWhite", 80, 53);
    TGLSceneNode& loadingLabelHook = loading.Add<THUDOutlineHook>("DGLLoadingLabel");
    FLoadingLabel = &loadingLabelHook.Add<TGLHUDText>("GLLoadingLabel", &FGLWinFont);
    FLoadingLabel->Text = "Loading";
    // Brush hint.
    TGLSceneNode& hint = FRoot.Add("DCBrushHint");
    hint.SetVisible(false);
    FBrushLabel = &hint.Add<THUDOutlineHook>("DGLBrushLabel").Add<TGLHUDText>("GLBrushLabel", &FGLWinFont);
    FBrushLabel->Alignment = THUDTextAlignment::taCenter;
    FBrushLabel->Text = "BrushLabel";
    // The dot cursor: placed, sized and shown by the window.
    sprite(FRoot, "HUDDotCursor", "DotCursor", 9, 9).SetVisible(false);
    // Touch modifier and the menus.
    TGLHUDSprite& touch = sprite(FRoot, "HUDTouchModifier", "IconTouchModifier", 64, 64);
    touch.Material->SetFrontDiffuse({1.0f, 1.0f, 1.0f, 0.1f});
    touch.SetVisible(false);
    FRoot.Add("DCMenu");

    BrushHint.Init({&hint, FBrushLabel, FLoadingLabel, &colourSprite, &white, &waterSprite});
    TouchModifier.Init(&touch);
    IconManager.Init(FBrushLabel, FRoot, &FGLWinFont, FRenderer, 1.0f);
}

void THUDScene::InitMenus(float dpi)
{
    TGLSceneNode& menus = Node("DCMenu");
    MMBMenu.Init(menus, FMLIcons, &FGLWinFont16, FRenderer, "IconMouseWheel", 48, 48);
    MMBMenu.InitMenuItems({"Brush Size", "Paint Load", "Wetness", "Scratchiness", "Zoom", "Rotate", "Undo / Redo"}, 4);
    DialMenu.Init(menus, FMLIcons, &FGLWinFont16, FRenderer, "IconDial", 48, 48);
    DialMenu.InitMenuItems({"Brush Size", "Paint Load", "Wetness", "Scratchiness", "Hue"}, 2);
    for (THUDMenu* m : {&MMBMenu, &DialMenu}) {
        m->SetDPI(dpi);
        m->SetVisible(false);
    }
}

void THUDScene::Advance(double deltaTime, double newTime)
{
    FSceneTime = newTime;
    ObjectFader.Advance(deltaTime);
    BrushHint.Advance(deltaTime);
    BrushHint.LoadingIndicator.PureWhiteProgress(deltaTime, newTime);
    for (TDoublePresser* p : {&ClearDoublePresser, &DryDoublePresser, &AltDoublePresser, &TwoFingerDoublePresser})
        p->Advance(deltaTime);
    IconManager.Progress(deltaTime, newTime);
}

void THUDScene::Render(glm::ivec2 viewportPx, float dpr)
{
    // The label next to the water drop shows only with the indicator.
    Node("DGLLoadingLabel").SetVisible(BrushHint.LoadingIndicator.Visible);
    if (viewportPx.x <= 0 || viewportPx.y <= 0 || !(dpr > 0)) return;
    glViewport(0, 0, viewportPx.x, viewportPx.y);
    TSceneRenderInfo info;
    info.ViewProjection = THUDQuadRenderer::PixelProjection(float(viewportPx.x) / dpr, float(viewportPx.y) / dpr);
    if (!BatchedDrawing) {
        FRenderer.SetAtlas(nullptr);
        FRoot.Render(info);
        return;
    }
    UpdateIconAtlas();
    FRenderer.SetAtlas(&FIconAtlas);
    FRenderer.BeginBatch();
    try {
        FRoot.Render(info);
        FRenderer.EndBatch();
    } catch (...) {
        FRenderer.CancelBatch();
        throw;
    }
}

void THUDScene::RenderLoadingSprite(const TLoadingSpriteRender& render, std::string_view name, bool shown,
                                    const TSceneRenderInfo& info)
{
    auto& sprite = static_cast<TGLHUDSprite&>(Node(name));
    // The plain picture shows only while nobody draws the sprite.
    sprite.SetVisible(shown && !render);
    if (!shown || !render || !sprite.Material) return;
    const glm::vec2 centre(info.Model * sprite.LocalMatrix() * glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
    const glm::vec2 half(sprite.Width * 0.5f, sprite.Height * 0.5f);
    auto clip = [&](glm::vec2 p) { return glm::vec2(info.ViewProjection * glm::vec4(p, 0.0f, 1.0f)); };
    FRenderer.Flush();  // what the layer drew before goes under it
    // Blended as the layer's own pictures are (straight alpha), whatever the painting left set.
    const GLboolean blend = glIsEnabled(GL_BLEND), depth = glIsEnabled(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_DEPTH_TEST);
    // Top left and bottom right: the picture's top row (texture row 0) at the top.
    render(sprite.Material->Texture(), clip({centre.x - half.x, centre.y - half.y}), clip({centre.x + half.x, centre.y + half.y}));
    if (!blend) glDisable(GL_BLEND);
    if (depth) glEnable(GL_DEPTH_TEST);
}

void THUDScene::UpdateIconAtlas()
{
    std::vector<TGLTexture*> pictures;
    pictures.reserve(std::size_t(FMLIcons.Count()));
    for (int i = 0; i < FMLIcons.Count(); ++i) pictures.push_back(&FMLIcons.At(i).Texture());
    try {
        FIconAtlas.Update(pictures);
    } catch (const std::exception& e) {
        // The pictures it could not pack draw from their own textures.
        if (auto* c = Console()) c->DebugMsg(std::string("heads-up icon atlas: ") + e.what());
    }
}

} // namespace quillora
