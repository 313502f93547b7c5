// The heads-up branch drawn into a picture: an icon at its place with its hover alpha, the hint of
// the hovered icon in the hint colour with its black outline, the list menu's box, and a hidden
// bar that draws nothing. The pictures packed into one texture and the layer gathered into one
// draw give the picture of each drawn from its own texture; the packing follows new pictures.
#include "GLTargetSuite.h"

#include "gl/GLName.h"
#include "gl/GLTexture.h"
#include "gl/GLTextureTransfer.h"
#include "view/HUDScene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <random>
#include <span>
#include <vector>

namespace quillora {
namespace {

// The target's size in pixels. The parametrised tests divide it by the pixel scale to get the
// logical size in which icons are laid out.
constexpr int W = 640, H = 480;

// A check goes through three steps: Draw renders Hud into the framebuffer, ReadTarget copies the
// result to memory, and At and Count read that copy. Changes made to Hud show up in At and Count
// after the next Draw.
class HUDSceneGL : public test::TGLTargetSuite {
protected:
    HUDSceneGL() : TGLTargetSuite(W, H) {}
    void SetUp() override
    {
        TGLTargetSuite::SetUp();
        // A return inside the base SetUp ends only the base's part, so this override has to ask
        // again before it prepares anything for drawing.
        if (!TargetReady()) return;
        // A font of solid 8 x 12 cells.
        std::vector<std::uint8_t> atlas(std::size_t(8 * 12 * 4), 255);
        std::map<char32_t, TGLBitmapFont::TGlyph> glyphs;
        // Every visible character shares the one solid cell, 8 wide with an advance of 10, so text
        // shows as blocks with 2 px gaps and its extent can be worked out by hand.
        for (char32_t c = 33; c < 127; ++c) glyphs[c] = {0, 0, 8, 12, 10};
        glyphs[U' '] = {0, 0, 0, 0, 10};
        Hud.GLWinFont().SetAtlas(8, 12, atlas, glyphs, 12);
        Hud.GLWinFont16().SetAtlas(8, 12, atlas, glyphs, 12);
        Hud.IconManager.AddIcon("IconUndo", Hud.MLIcons(), nullptr, THUDIconAlignment::iaTopLeft).SetText("Undo");
        // Positions come from the layout, so it runs after the icon is added. A 64 px icon with a
        // 10 px margin is centred at 10 + 32 = 42.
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
    // The range leaves out x1 and y1, and the colour must match exactly, so pixels blended at an
    // edge are not counted.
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
    // The pointer is put well away from the icon first, which gives the idle look to compare with
    // the hovered one.
    Hud.IconManager.ProcessInteraction({{200, 200}, false, false});
    Draw();
    // White at alpha 0.25 over the black clear gives 0.25 x 255, about 64. The hovered 0.75
    // further down gives about 191 in the same way.
    EXPECT_NEAR(At(42, 42)[0], 64, 2) << "idle icon at alpha 0.25";
    // The icon covers x from 10 to 74, so 75 is just past its right edge.
    EXPECT_EQ(At(42 + 33, 42)[0], 0) << "nothing beside it";
    EXPECT_EQ(Count({0, 255, 255}, 0, 0, W, H), 0) << "no hint while not hovered";

    Hud.IconManager.ProcessInteraction({c, false, false});
    // The hint takes its x from the brush label and its y from UpdateLabelPosition, so both are
    // set before drawing.
    Hud.GLBrushLabel().Position.x = c.x;
    Hud.IconManager.UpdateLabelPosition(c);
    Draw();
    EXPECT_NEAR(At(42, 42)[0], 191, 2) << "hovered icon at alpha 0.75";
    // "Undo": 4 cells of 8 x 12 (advance 10), centred on the brush label's x, 26 px above.
    const glm::vec2 hint = Hud.IconManager.HintPosition(undo, W);
    EXPECT_EQ(hint, glm::vec2(42, 16));
    // Four characters of advance 10 are 40 px wide, so centred on 42 they start at x = 22. Column
    // 23 lies inside the first cell and column 21 just left of it, in the outline.
    EXPECT_EQ(At(23, 20), (std::array<int, 3>{0, 255, 255})) << "cyan hint text";
    EXPECT_EQ(At(21, 20), (std::array<int, 3>{0, 0, 0})) << "its black outline over the icon";
    // The four cells hold 4 x 8 x 12 = 384 pixels. The bound of 240 leaves room for edge pixels
    // that are not pure cyan.
    EXPECT_GT(Count({0, 255, 255}, 0, 0, W, H), 4 * 6 * 10);
    // Half the 40 px text plus the 10 px margin puts the smallest centre at 30, whatever the
    // label's x is below that.
    Hud.GLBrushLabel().Position.x = 2;
    EXPECT_EQ(Hud.IconManager.HintPosition(undo, W).x, 30.0f) << "never less than 10 px from the left";
}

TEST_F(HUDSceneGL, HiddenBarDrawsNothingAndMenuDrawsItsBox)
{
    Hud.IconManager.SetEnabled(false);
    Draw();
    EXPECT_EQ(At(42, 42)[0], 0);
    // InitMenus has to come before SetVisible, since a menu that has not been initialised stays
    // hidden.
    Hud.InitMenus(1.0f);
    Hud.MMBMenu.OnParentResize(W, H);
    Hud.MMBMenu.SetVisible(true);
    Draw();
    const int left = int(Hud.MMBMenu.BoxLeft()) + 2, top = int(Hud.MMBMenu.BoxTop()) + 2;
    // Over black, 0.4 x 0.85 x 255 is about 86. The sample lies 2 px inside the corner and the
    // next one 2 px outside the left edge.
    EXPECT_NEAR(At(left, top)[0], int(0.4 * 0.85 * 255), 2) << "the grey box";
    EXPECT_EQ(At(int(Hud.MMBMenu.BoxLeft()) - 2, top)[0], 0);
}

// ---- the packed, gathered drawing against drawing each picture from its own texture

// Pictures for every heads-up material: noise in straight colours at every alpha with opaque
// edges, and not all of one size, so that a cell sampling its neighbour, a wrong texel or a lost
// edge shows in the picture.
void PaintNoise(TGLTexture& t, int w, int h, unsigned seed)
{
    // The generator is seeded, so a given seed paints the same picture on each run and a failing
    // comparison can be repeated.
    std::mt19937 rng(seed);
    std::vector<std::uint8_t> px(std::size_t(w * h * 4));
    for (auto& b : px) b = std::uint8_t(rng() & 0xFF);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (x == 0 || y == 0 || x == w - 1 || y == h - 1) px[std::size_t((y * w + x) * 4 + 3)] = 255;
    t.SetSize(w, h);
    WriteTextureRect(t, {0, 0, w, h}, GL_UNSIGNED_BYTE, std::as_bytes(std::span(px)));
}

struct TPackedRow {
    const char* Name;
    float Dpr;
    float Shake;  // pixels an icon is moved off the pixel grid, as a shake moves it
};
const TPackedRow PackedRows[] = {
    {"AtPixelScale1", 1.0f, 0.0f},
    {"ShakenBetweenPixels", 1.0f, 3.37f},
    {"AtPixelScale2", 2.0f, -1.25f},
};

// WithParamInterface adds just the parameter. TestWithParam would bring in a second
// ::testing::Test beside the one HUDSceneGL already has.
class HUDScenePacked : public HUDSceneGL, public ::testing::WithParamInterface<TPackedRow> {
protected:
    void SetUp() override
    {
        HUDSceneGL::SetUp();
        if (!TargetReady()) return;
        const float dpr = GetParam().Dpr;
        Logical = {int(float(W) / dpr), int(float(H) / dpr)};
        // This replaces the handler set by the base, which passes the full W. At scale 2 the icons
        // need the logical width of 320.
        Hud.OnHUDIconsRender = [this](const TSceneRenderInfo& info) { Hud.IconManager.Render(info, Logical.x); };
        TIconManager& m = Hud.IconManager;
        m.AddIcon("IconSave", Hud.MLIcons(), nullptr, THUDIconAlignment::iaTopLeft).SetText("Save");
        m.AddIcon("IconClear", Hud.MLIcons(), nullptr, THUDIconAlignment::iaBottomLeft).SetText("Clear");
        m.AddIcon("IconRedo", Hud.MLIcons(), nullptr, THUDIconAlignment::iaAutoHandSide).SetText("Redo");
        m.AddIcon("IconEraser", Hud.MLIcons(), nullptr, THUDIconAlignment::iaAutoHandSide).SetText("Switch Eraser");
        m.FindIcon("IconClear")->SetEnabled(false);
        // The target is 480 high, or 240 logical units at scale 2, and hiding icons for lack of
        // room would take them out of the comparison.
        m.AutoHideOverlappingIcons = false;
        m.OnWindowResize(Logical.x, Logical.y);
        Hud.InitMenus(1.0f);
        Hud.MMBMenu.OnParentResize(Logical.x, Logical.y);
        Hud.MMBMenu.SetVisible(true);
        Hud.Node("GLHUDLoadingIndicator").SetVisible(true);
        Hud.BrushHint.ShowLoadingHint(0.45f);
        const glm::vec2 tip(0.6f * float(Logical.x), 0.6f * float(Logical.y));
        Hud.BrushHint.UpdatePosition(tip, tip + glm::vec2(0, 20), Logical.y);
        Hud.Node("HUDTarget").SetVisible(true);
        Hud.Node("HUDTarget").Position = {0.3f * float(Logical.x) + 0.5f, 0.7f * float(Logical.y) + 0.25f, 0.0f};
        // Every third picture is 80 x 53 and the others 128 x 128, each with a seed of its own, so
        // two pictures swapped in the packing would show.
        for (int i = 0; i < Hud.MLIcons().Count(); ++i)
            PaintNoise(Hud.MLIcons().At(i).Texture(), i % 3 == 0 ? 80 : 128, i % 3 == 0 ? 53 : 128, 7u + unsigned(i));
        // The eraser hovered with its hint; the redo icon off the pixel grid.
        THUDIcon& eraser = *m.FindIcon("IconEraser");
        m.ProcessInteraction({glm::vec2(eraser.Position), false, false});
        m.UpdateLabelPosition(glm::vec2(eraser.Position));
        Hud.GLBrushLabel().Position.x = eraser.Position.x + 60;
        // The shift comes after OnWindowResize, because a later layout would put the icon back on
        // its place.
        m.FindIcon("IconRedo")->Position.x += GetParam().Shake;
    }
    std::vector<std::uint8_t> Picture(bool batched, int& draws)
    {
        Hud.BatchedDrawing = batched;
        glBindFramebuffer(GL_FRAMEBUFFER, Fbo.Id());
        // A coloured background makes a wrong alpha visible, and it differs from black so that the
        // hints' outlines count as drawn pixels.
        glClearColor(0.2f, 0.5f, 0.7f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        // The renderer's counter runs on from one picture to the next, so the draws of this
        // picture are the difference around Render.
        const int before = Hud.Renderer().DrawCalls();
        Hud.Render({W, H}, GetParam().Dpr);
        draws = Hud.Renderer().DrawCalls() - before;
        ReadTarget();
        // Returning by value copies the pixels, which the next ReadTarget would otherwise replace
        // before the two pictures are compared.
        return Pixels;
    }
    glm::ivec2 Logical{W, H};
};

TEST_P(HUDScenePacked, DrawsTheSamePictureInOneCall)
{
    int eachDraws = 0, packedDraws = 0;
    const std::vector<std::uint8_t> each = Picture(false, eachDraws);
    const std::vector<std::uint8_t> packed = Picture(true, packedDraws);
    ASSERT_EQ(each.size(), packed.size());
    const std::array<int, 3> background = At(W / 2, H - 2);  // nothing drawn there
    int worst = 0;
    long changed = 0;
    // The worst difference is taken over every byte, alpha included, while a changed pixel is
    // counted once, at its first byte.
    for (std::size_t i = 0; i < each.size(); ++i) {
        worst = std::max(worst, std::abs(int(each[i]) - int(packed[i])));
        if (i % 4 == 0 && (each[i] != background[0] || each[i + 1] != background[1] || each[i + 2] != background[2]))
            ++changed;
    }
    EXPECT_LE(worst, 1) << "at most 1/255 from drawing each picture from its own texture";
    // Two empty pictures would also be equal. More than 20480 changed pixels show that there was
    // something to compare.
    EXPECT_GT(changed, 5 * 64 * 64) << "icons, the indicator, the hints and the menu were drawn";
    EXPECT_GE(Hud.IconAtlas().Count(), Hud.MLIcons().Count());
    // The count of separate draws makes sure that the two modes really differ before one call is
    // demanded of the packed mode.
    EXPECT_GT(eachDraws, 10);
    EXPECT_EQ(packedDraws, 1) << "icons, hints, indicator and menu in one draw";
}
INSTANTIATE_TEST_SUITE_P(Rows, HUDScenePacked, ::testing::ValuesIn(PackedRows),
                         [](const auto& i) { return std::string(i.param.Name); });

TEST_F(HUDSceneGL, PackedPicturesFollowARepaintAndANewIcon)
{
    THUDIcon& undo = *Hud.IconManager.FindIcon("IconUndo");
    const auto solid = [](TGLTexture& t, std::array<std::uint8_t, 4> c) {
        std::vector<std::uint8_t> px(std::size_t(4 * 4 * 4));
        for (std::size_t i = 0; i < px.size(); i += 4) std::copy(c.begin(), c.end(), px.begin() + long(i));
        t.SetSize(4, 4);
        WriteTextureRect(t, {0, 0, 4, 4}, GL_UNSIGNED_BYTE, std::as_bytes(std::span(px)));
    };
    // Full shade and alpha let the texture's colour reach the target unchanged, so the checks can
    // ask for exact values.
    undo.SetShade(1.0f);
    undo.SetAlpha(1.0f);
    solid(undo.Material->Texture(), {255, 0, 0, 255});
    Draw();
    EXPECT_EQ(At(42, 42), (std::array<int, 3>{255, 0, 0}));
    const int packed = Hud.IconAtlas().Count();
    // The same texture is repainted at the same size, so the packing has to notice new contents
    // and not just a new texture or size.
    solid(undo.Material->Texture(), {0, 255, 0, 255});
    Draw();
    EXPECT_EQ(At(42, 42), (std::array<int, 3>{0, 255, 0})) << "the repainted picture, not the packed one";
    THUDIcon& save = Hud.IconManager.AddIcon("IconSave", Hud.MLIcons(), nullptr, THUDIconAlignment::iaTopLeft);
    Hud.IconManager.UpdateIconPositions();
    save.SetShade(1.0f);
    save.SetAlpha(1.0f);
    solid(save.Material->Texture(), {0, 0, 255, 255});
    Draw();
    // One more than before the repaint: the new icon takes one place, and the repainted picture
    // must not have taken another.
    EXPECT_EQ(Hud.IconAtlas().Count(), packed + 1);
    const glm::ivec2 c(save.Position);
    EXPECT_EQ(At(c.x, c.y), (std::array<int, 3>{0, 0, 255}));
}

} // namespace
} // namespace quillora
