// The loading indicator beside the brush shows what the brush carries: its colour bar the paint
// loaded along the bristles (root at the left, tip at the right, struck through while the
// eraser is on), its water drop filled to the brush's wetness. The painting's own programs draw
// both over the heads-up layer's pictures of them.
#include "gl/GLContext.h"  // epoxy before any Qt OpenGL header

#include "mainwindow/FormMain.h"

#include "brush/BrushHead.h"
#include "brush/BrushLoading.h"
#include "engine/brushlink/BrushSimLink.h"
#include "engine/display/PaintDisplay.h"
#include "engine/session/PaintingSession.h"
#include "engine/sim/ModPaintSim.h"
#include "gl/GLScene.h"
#include "view/HUDScene.h"

#include <cmath>

namespace quillora {

void TFormMain::BindLoadingIndicator()
{
    if (!FHUD || !FSession) return;
    // placed: the water's program places plain objects (the corners are in clip space already).
    auto draw = [this](const char* program, glm::vec2 topLeft, glm::vec2 bottomRight, bool placed) {
        if (!FLoadingQuad) FLoadingQuad = std::make_unique<TGLPaperQuad>();
        FLoadingQuad->SetRect(topLeft, bottomRight);  // texture row 0, the picture's top, at the top
        TGLSLShader& sh = FSession->Sim().Shader(program);
        if (!sh.Apply()) return;
        if (placed) {
            sh.SetUniform("uViewProjection", glm::mat4(1.0f));
            sh.SetUniform("uModel", glm::mat4(1.0f));
        }
        FLoadingQuad->Render();
        sh.UnApply();
    };
    FHUD->OnLoadingColourRender = [this, draw](TGLTexture& picture, glm::vec2 c0, glm::vec2 c1) {
        if (!FSession) return;
        TBrushHead& head = FSession->Head();
        TLoadingTexture& loading = FSession->Link().LoadingTexture();
        loading.Update(*head.BrushLoading);
        TPaintDisplay::TBrushDisplay& b = FSession->Display().BrushDisplay;
        b.LoadingIcon = &picture;
        b.LoadingTexture = &loading.Texture();
        b.LoadingSpriteAspect = c1.y != c0.y ? std::abs((c1.x - c0.x) / (c1.y - c0.y)) : 1.0f;
        b.Erasing = head.Eraser.IsOn();
        draw("ShTuftLoadingColor", c0, c1, false);
    };
    FHUD->OnLoadingWaterRender = [this, draw](TGLTexture& picture, glm::vec2 c0, glm::vec2 c1) {
        if (!FSession) return;
        TPaintDisplay::TBrushDisplay& b = FSession->Display().BrushDisplay;
        b.WaterDropIcon = &picture;
        b.DisplayWetness = FSession->Head().BrushLoading->MasterWetness().GetDisplayWetness();
        b.WaterSpriteAlpha = 1.0f;
        draw("ShTuftLoadingWater", c0, c1, true);
    };
}

void TFormMain::FreeLoadingIndicator()
{
    if (FHUD) FHUD->OnLoadingColourRender = FHUD->OnLoadingWaterRender = nullptr;
    FLoadingQuad.reset();  // with the canvas's context current
}

} // namespace quillora
