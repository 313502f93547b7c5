// The 2-D stamp in the deposition passes: with the stamp effector on, the footprint and dry-mask
// passes draw the stamp's square where its model matrix puts it, shaped by its height field, and
// the tuft meshes stay out. A Gaussian fills the stamp's rectangle; a picture leaves its own
// shape.

#include "SimTestFixture.h"
#include "foundation/TestTempDir.h"

#include "brush/Effectors.h"
#include "engine/display/ArtworkRenderer.h"
#include "engine/brushlink/BrushSimLink.h"
#include "engine/brushlink/Stamp2DTextures.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <string>
#include <vector>

namespace quillora {
namespace {

enum class THeightField : std::uint8_t { hfGaussian, hfLShape };

struct TStampCase {
    const char* Name;
    THeightField Field;
    float Scale;        // scene units (the paper is 10 x 5)
    glm::vec2 Pos;      // scene (x, z) of the stamp's centre
    bool StampOn;       // the effector type is the stamp (else the tuft meshes, here none)
    bool Dry;           // a dry brush: no water, marks and settled paint
    int DryMaskRatio;   // dry-mask texels per paint-map texel
    float TurnDeg = 0;  // a turn of the stamp about the paper's normal
    bool Eraser = false;  // erasing settled paint instead of depositing
};
std::ostream& operator<<(std::ostream& os, const TStampCase& c) { return os << c.Name; }

const TStampCase StampCases[] = {
    {"Gaussian", THeightField::hfGaussian, 1.5f, {-1.0f, 0.5f}, true, false, 1},
    {"LShapedPicture", THeightField::hfLShape, 2.0f, {1.5f, -0.5f}, true, false, 1},
    {"LShapedPictureDryBrush", THeightField::hfLShape, 2.0f, {0.0f, 0.0f}, true, true, 1},
    {"LShapedPictureDryBrushFineMarks", THeightField::hfLShape, 2.0f, {-2.0f, 0.5f}, true, true, 3},
    {"LShapedPictureTurned", THeightField::hfLShape, 2.0f, {2.0f, 0.5f}, true, false, 1, 90.0f},
    {"LShapedPictureErasesSettledPaint", THeightField::hfLShape, 2.0f, {-1.0f, -0.5f}, true, false, 2, 0.0f, true},
    {"StampOff", THeightField::hfGaussian, 1.5f, {0.0f, 0.0f}, false, false, 1},
};

// A 32 x 32 grey picture of an upright L: a bar down the left third and a bar along the bottom
// third, white (full height) on black.
constexpr int PictureSize = 32;
bool InL(float fx, float fy) { return fx < 1.0f / 3.0f || fy > 2.0f / 3.0f; }  // fy from the top

TBitmap32 LPicture()
{
    TBitmap32 b;
    b.SetSize(PictureSize, PictureSize);
    for (int y = 0; y < PictureSize; ++y)
        for (int x = 0; x < PictureSize; ++x)
            b.Pixels()[std::size_t(y * PictureSize + x)] =
                InL((float(x) + 0.5f) / PictureSize, (float(y) + 0.5f) / PictureSize) ? 0xFFFFFFFF : 0xFF000000;
    return b;
}

// Texels of a map with any channel (or the one given) above a trace, or with that channel under
// one half (`cleared`), as GL rows (row 0 at z = +h/2).
struct TMapView {
    std::vector<float> Data;
    int W = 0, H = 0;
    explicit TMapView(TGLTexture& t, int channel = -1, bool cleared = false)
        : Data(test::ReadFloats(t)), W(t.Width()), H(t.Height()), FChannel(channel), FCleared(cleared)
    {
    }
    bool Marked(int x, int y) const
    {
        const std::size_t i = (std::size_t(y) * std::size_t(W) + std::size_t(x)) * 4;
        if (FCleared) return Data[i + std::size_t(FChannel)] < 0.5f;
        if (FChannel >= 0) return Data[i + std::size_t(FChannel)] > 0.0f;
        return Data[i] + Data[i + 1] + Data[i + 2] + Data[i + 3] > 1e-3f;
    }
    TMyRect Box() const
    {
        return test::MarkedBox(W, H, [this](int x, int y) { return Marked(x, y); });
    }

private:
    int FChannel;
    bool FCleared;
};

class StampDeposition : public test::TSimSuiteWithParam<TStampCase> {};

TEST_P(StampDeposition, DepositTakesTheStampsPlaceAndShape)
{
    const TStampCase& c = GetParam();
    InitSim(256, 128, 1, c.DryMaskRatio);  // 25.6 paint-map texels per scene unit
    TTempDir dir;
    TStamp2DTextures textures;
    textures.Init(Sim->Shader("ShGenGaussian"), Sim->TextureOp());
    if (c.Field == THeightField::hfGaussian) {
        textures.GenerateGaussian(64);
    } else {
        const std::string file = dir.Path() + "/l-shape.png";
        SaveBitmap32ToPNG(LPicture(), file);
        textures.LoadHeightFieldTextureFromFile(file);
    }
    Sim->StampHeightField = &textures.HeightFieldTexture();

    TEffectorManager effectors;
    effectors.Init();
    if (c.StampOn) effectors.SetEffectorType(TEffectorType::etStamp2D);
    effectors.Stamp2D.SetScale(c.Scale);
    effectors.Stamp2D.SetScenePos({c.Pos.x, c.Pos.y});
    const TSceneSpaceRect& rect = effectors.Stamp2D.GetFloatBoundingRect();

    TBrushFrameState state;
    state.Stroking = state.TouchesPaper = true;
    state.Stamp2DEnabled = effectors.Stamp2DEnabled();
    state.EffectorMatrix =
        effectors.GetEffectorModelMatrix() * glm::rotate(glm::mat4(1.0f), glm::radians(c.TurnDeg), glm::vec3(0, 1, 0));
    state.WetnessOrStrength = state.MasterWetnessOrStrength = c.Dry ? 0.0f : 0.6f;
    state.Pressure = 1.0f;
    state.TipColor = {0.1f, 0.2f, 0.4f, 1.0f};
    state.DepositRect = state.StrokeRect = {rect.Left, rect.Bottom, rect.Right, rect.Top};
    if (c.Eraser) {
        test::FillValue(Sim->DryPaintSet().Read("DryPaintMap"), {0.1f, 0.2f, 0.4f, 1.0f});
        test::FillValue(Sim->LBMSet().Read("Dist0Map"), {0.5f, 0.0f, 1.0f, 0.0f});
        state.EraserControl = std::uint8_t(TEraserControl::ecErase);
        Model->SetChecked(TSettingId::sSwitch_Brush_ApplyTo_SettledPaint, true);
    }
    TBrushMesh main, links;
    TBrushLoading loading;
    TBrushSimLink& link = Session->Link();
    link.Frame(state, main, links, loading);
    Sim->FootprintColorResetRequest = true;
    Sim->Render(Sim->FBODryMaskUpdate);
    Sim->Render(Sim->FBOFootprintUpdate);

    const TMapView pigment(Sim->SupPaintMap());
    const TMapView water(Sim->LBMSet().Read("Dist0Map"), 2);
    if (!c.StampOn) {
        EXPECT_TRUE(pigment.Box().IsEmpty()) << "without the stamp effector its square is not drawn";
        EXPECT_TRUE(water.Box().IsEmpty());
        return;
    }
    // What each brush leaves in the stamp's rectangle: a wet one water and waiting pigment, a dry
    // one dry-brush marks (under the whole square) and settled paint; the eraser takes settled
    // paint and water away. Each map on its own grid (the dry maps on the dry-mask grid).
    TGLTexture& settled = Sim->DryPaintSet().Read("DryPaintMap");
    const TMapView shaped = c.Eraser ? TMapView(settled, 3, true) : (c.Dry ? TMapView(settled) : pigment);
    const TMapView whole = c.Eraser ? TMapView(Sim->LBMSet().Read("Dist0Map"), 2, true)
                                    : (c.Dry ? TMapView(Sim->DryPaintSet().Read("DryMaskMap"), 1) : water);
    if (c.Dry) {
        EXPECT_TRUE(pigment.Box().IsEmpty()) << "a dry stamp leaves no pigment waiting for water";
        EXPECT_TRUE(water.Box().IsEmpty()) << "and no water";
    }
    auto expectedBox = [&](const TMapView& m) { return SceneRectToTexels(state.DepositRect, Sim->PaperSize(), {m.W, m.H}); };
    for (const TMapView* m : {&shaped, &whole}) {
        const TMyRect box = m->Box(), expected = expectedBox(*m);
        ASSERT_FALSE(box.IsEmpty());
        if (m == &shaped && c.Dry) continue;  // streaks may leave the picture's own edge bare
        EXPECT_NEAR(box.Left, expected.Left, 2);
        EXPECT_NEAR(box.Right, expected.Right, 2);
        EXPECT_NEAR(box.Top, expected.Top, 2);
        EXPECT_NEAR(box.Bottom, expected.Bottom, 2);
    }
    if (c.Field != THeightField::hfLShape) return;
    // The picture's shape: each texel's centre taken back through the stamp's matrix to the
    // picture (u along the square's x, its top toward -z, where the artwork shows its top). Black
    // stays as it was; white is painted (or erased), all of it by a wet stamp, in streaks by a dry
    // one. Texels within a picture texel of an edge of the L or of the square are left out
    // (filtering).
    const glm::mat4 toStamp = glm::inverse(state.EffectorMatrix);
    const glm::vec2 paper = Sim->PaperSize();
    const float edge = 1.5f / PictureSize;
    auto near = [&](float v, float at) { return std::abs(v - at) < edge; };
    auto expectShape = [&](const TMapView& m, double minShare) {
        const TMyRect expected = expectedBox(m);
        int bare = 0, painted = 0, white = 0;
        for (int y = expected.Top; y < expected.Bottom; ++y)
            for (int x = expected.Left; x < expected.Right; ++x) {
                const glm::vec4 scene{-paper.x / 2 + (float(x) + 0.5f) / float(m.W) * paper.x, 0.0f,
                                      paper.y / 2 - (float(y) + 0.5f) / float(m.H) * paper.y, 1.0f};
                const glm::vec4 local = toStamp * scene;
                const float fx = local.x + 0.5f, fy = local.z + 0.5f;  // fy from the picture's top
                if (fx < edge || fx > 1 - edge || fy < edge || fy > 1 - edge || near(fx, 1.0f / 3) || near(fy, 2.0f / 3))
                    continue;
                if (!InL(fx, fy)) {
                    bare += m.Marked(x, y) ? 0 : 1;
                    EXPECT_FALSE(m.Marked(x, y)) << "a mark where the picture is black at " << x << "," << y;
                } else {
                    ++white;
                    painted += m.Marked(x, y) ? 1 : 0;
                }
            }
        EXPECT_GT(bare, 100) << "the picture's black part lies in the rectangle";
        ASSERT_GT(white, 100);
        EXPECT_GT(double(painted) / white, minShare) << "the L is marked";
    };
    expectShape(shaped, c.Dry ? 0.1 : 0.999);
    if (c.Eraser) expectShape(whole, 0.999);
}
INSTANTIATE_TEST_SUITE_P(Stamps, StampDeposition, ::testing::ValuesIn(StampCases),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace
} // namespace quillora
