// The brush meshes the deposition draws: the tube a tuft just built is drawn whichever of the
// two tube objects holds it (the tuft surface swaps them, names included, every frame).

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "brush/BrushMesh.h"
#include "engine/brushlink/BrushMeshUpload.h"

namespace quillora {
namespace {

struct TShownTubeCase {
    const char* Name;
    const char* ShownName;   // the name of the object holding the tube just built
};
std::ostream& operator<<(std::ostream& os, const TShownTubeCase& c) { return os << c.Name; }

const TShownTubeCase ShownTubeCases[] = {
    {"EvenFrame", "CurrentMesh"},
    {"OddFrame", "LastMesh"},
};

class BrushMeshUploadTube : public ::testing::TestWithParam<TShownTubeCase> {};

TEST_P(BrushMeshUploadTube, TheShownTubeIsDrawnAndTheOlderOneIsNot)
{
    const TShownTubeCase& c = GetParam();
    TBrushMesh mesh;
    const std::string hiddenName = std::string(c.ShownName) == "CurrentMesh" ? "LastMesh" : "CurrentMesh";
    const int shown = mesh.AddObject(c.ShownName), hidden = mesh.AddObject(hiddenName);
    // A strip of two triangles below the paper (ground 0): the shown one of three, the other of
    // four strip vertices, so the drawn one is told by its size.
    auto fill = [&](int index, int count, bool visible) {
        TMeshObject& o = mesh.Object(index);
        for (int i = 0; i < count; ++i) o.Vertices.push_back({float(i % 2), -0.1f, float(i / 2)});
        o.Visible = visible;
    };
    fill(shown, 3, true);
    fill(hidden, 4, false);
    TBrushMeshUpload upload;
    upload.Sync(mesh, 0.0f);
    TBrushMeshSelection selection;
    selection.MainMesh = true;
    upload.Select(selection);
    ASSERT_EQ(upload.Count(), 2);
    EXPECT_TRUE(upload.Mesh(shown).Visible()) << "the tube just built presses into the paper this frame";
    EXPECT_EQ(upload.TriangleCount(shown), 1);
    EXPECT_FALSE(upload.Mesh(hidden).Visible()) << "the older tube is not drawn again";
    selection.MainMesh = false;
    upload.Select(selection);
    EXPECT_FALSE(upload.Mesh(shown).Visible()) << "no tube while the brush does not dab";
}
INSTANTIATE_TEST_SUITE_P(Frames, BrushMeshUploadTube, ::testing::ValuesIn(ShownTubeCases),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace
} // namespace quillora
