// The heads-up branch drawn into a picture: an icon at its place with its hover alpha, the hint of
// the hovered icon in the hint colour with its black outline, the list menu's box, and a hidden
// bar that draws nothing.
#include "GLTargetSuite.h"

#include "gl/GLName.h"
#include "gl/GLTexture.h"
#include "view/HUDScene.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace quillora {
namespace {

constexpr int W = 640, H = 480;

class HUDSceneGL : public test::TGLTargetSuite {
protected:
    HUDSceneGL() : TGLTargetSuite(W, H) {}
    void SetUp() override
    {
        TGLTargetSuite::SetUp();
        if (!TargetReady()) return;
        // A font of solid 8 x 12 cells.
        std::vector<std::uint8_t> atlas(std::size_t(8 * 12 * 4), 255);
        std::map<char32_t, TGLBitmapFont::TGlyph> glyphs;
        for (char32_t c = 33; c < 127; ++c) glyphs[c] = {0, 0, 8, 12, 10};
        glyphs[U' '] = {0, 0, 0, 0, 10};
        Hud.GLWinFont().SetAtlas(8, 12, atlas, glyphs, 12);
        Hud.GLWinFont16().SetAtlas(8, 12, atlas, glyphs, 12);
        Hud.IconManager.AddIcon("IconUndo", Hud.MLIcons(), nullptr, THUDIconAlignment::iaTopLeft).SetText("Undo");
        Hud.IconManager.OnWindowResize(W, H);
        Hud.OnHUDIconsRender = [this](const TSceneRenderInfo& info) { Hud.IconManager.Render(info, W); };
    }
    void Draw()
    {
        glBindFramebuffer(GL_FRAMEBUFFER, Fbo.Id());
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        Hud.Render({W, H}, 1.0f);
        ReadTarget();
    }
    int Count(std::array<int, 3> colour, int x0, int y0, int x1, int y1) const
    {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (At(x, y) == colour) ++n;
        return n;
    }

    THUDScene Hud;
};

TEST_F(HUDSceneGL, IconAndHoverHint)
{
    THUDIcon& undo = *Hud.IconManager.FindIcon("IconUndo");
    const glm::vec2 c(undo.Position);
    EXPECT_EQ(c, glm::vec2(42, 42));
    Hud.IconManager.ProcessInteraction({{200, 200}, false, false});
    Draw();
    EXPECT_NEAR(At(42, 42)[0], 64, 2) << "idle icon at alpha 0.25";
    EXPECT_EQ(At(42 + 33, 42)[0], 0) << "nothing beside it";
    EXPECT_EQ(Count({0, 255, 255}, 0, 0, W, H), 0) << "no hint while not hovered";

    Hud.IconManager.ProcessInteraction({c, false, false});
    Hud.GLBrushLabel().Position.x = c.x;
    Hud.IconManager.UpdateLabelPosition(c);
    Draw();
    EXPECT_NEAR(At(42, 42)[0], 191, 2) << "hovered icon at alpha 0.75";
    // "Undo": 4 cells of 8 x 12 (advance 10), centred on the brush label's x, 26 px above.
    const glm::vec2 hint = Hud.IconManager.HintPosition(undo, W);
    EXPECT_EQ(hint, glm::vec2(42, 16));
    EXPECT_EQ(At(23, 20), (std::array<int, 3>{0, 255, 255})) << "cyan hint text";
    EXPECT_EQ(At(21, 20), (std::array<int, 3>{0, 0, 0})) << "its black outline over the icon";
    EXPECT_GT(Count({0, 255, 255}, 0, 0, W, H), 4 * 6 * 10);
    Hud.GLBrushLabel().Position.x = 2;
    EXPECT_EQ(Hud.IconManager.HintPosition(undo, W).x, 30.0f) << "never less than 10 px from the left";
}

TEST_F(HUDSceneGL, HiddenBarDrawsNothingAndMenuDrawsItsBox)
{
    Hud.IconManager.SetEnabled(false);
    Draw();
    EXPECT_EQ(At(42, 42)[0], 0);
    Hud.InitMenus(1.0f);
    Hud.MMBMenu.OnParentResize(W, H);
    Hud.MMBMenu.SetVisible(true);
    Draw();
    const int left = int(Hud.MMBMenu.BoxLeft()) + 2, top = int(Hud.MMBMenu.BoxTop()) + 2;
    EXPECT_NEAR(At(left, top)[0], int(0.4 * 0.85 * 255), 2) << "the grey box";
    EXPECT_EQ(At(int(Hud.MMBMenu.BoxLeft()) - 2, top)[0], 0);
}

} // namespace
} // namespace quillora
