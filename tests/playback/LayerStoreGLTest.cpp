// A painted layer stored away (another layer made active) and loaded back keeps its look: the
// artwork's picture with the layer stored, and again once it is active, is the picture before,
// to one step of 8 bits. The crossing strokes leave wet paint whose amount is above 1 where the
// pigment gathered, which an 8-bit copy of the wet paint would cut.

#include "input/InputTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/artwork/LayerManager.h"
#include "engine/display/ArtworkRenderer.h"
#include "foundation/Bitmap32.h"
#include "foundation/TestTempDir.h"
#include "gl/GLTestContext.h"
#include "input/StrokeFile.h"
#include "playback/HeadlessPlayer.h"

namespace quillora {
namespace {

// Largest difference of any colour channel between two pictures of one size.
int LargestDifference(const TBitmap32& a, const TBitmap32& b)
{
    int largest = 0;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x)
            for (int shift : {0, 8, 16})
                largest = std::max(largest, std::abs(int((a.Pixel(x, y) >> shift) & 0xFF) - int((b.Pixel(x, y) >> shift) & 0xFF)));
    return largest;
}

float LargestAmount(const std::vector<TMapDump>& maps)
{
    float largest = 0;
    for (const TMapDump& m : maps)
        if (m.Name == "PaintMap")
            for (std::size_t i = 3; i < m.Texels.size(); i += 4) largest = std::max(largest, m.Texels[i]);
    return largest;
}

class LayerStoreGL : public test::TGLSuite {};

TEST_F(LayerStoreGL, StoredAndLoadedLayerLooksAsBefore)
{
    TStrokeFrameList frames;
    AddCrossingStrokes(frames);
    const TTempDir dir;
    const std::string file = (std::filesystem::path(dir.Path()) / "crossing.qst").string();
    std::ofstream(file, std::ios::binary) << StrokeFileText(frames, 0, frames.Count() - 1, "2026-01-01 00:00:00");

    THeadlessPlayerOptions options;
    options.Width = 512;
    options.Height = 384;
    options.DryMaskRatio = 1;
    THeadlessPlayer player(options);
    player.PlayFile(file);
    // Everything dries, also where the fibres' hairs stand side by side along the strokes.
    ASSERT_LT(player.SettleUntilDry(3000), 3000) << "the crossing strokes never dried";
    TPaintingSession& s = player.Session();
    const std::vector<TMapDump> before = s.ReadMaps();
    ASSERT_GT(LargestAmount(before), 1.05f) << "the strokes leave wet paint above an amount of 1";
    const TBitmap32 picture = s.Renderer().RenderBitmap();

    s.Layers().SetLayerCount(3);
    for (int other : {1, 2}) {
        s.Layers().SetActiveLayerIndex(other);
        EXPECT_LE(LargestDifference(picture, s.Renderer().RenderBitmap()), 1) << "stored, layer " << other << " active";
        s.Layers().SetActiveLayerIndex(0);
        EXPECT_LE(LargestDifference(picture, s.Renderer().RenderBitmap()), 1) << "loaded back from layer " << other;
    }
    // The inactive copy keeps the wet paint in half floats: the amount comes back within half a
    // step of a half float of its size (11 bits of precision).
    const float amount = LargestAmount(before);
    const float halfStep = std::exp2(std::floor(std::log2(amount)) - 11);
    EXPECT_NEAR(LargestAmount(s.ReadMaps()), amount, halfStep) << "the wet paint's amount came back";
}

} // namespace
} // namespace quillora
