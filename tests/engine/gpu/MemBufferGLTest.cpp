// GPU-side copies of layers: inactive libraries and active-layer maps with rectangle sub-copy.
#include "EngineTestUtil.h"

#include "engine/gpu/MemBuffer.h"

namespace quillora {
namespace {

using enum TGLTextureFormat;

// Copies layer maps into GPU-side buffers, spoils the originals and checks what the buffers put
// back. The fixture builds four material libraries, wraps each in a ping-pong set and hands the
// sets to TMemBuffer as one bundle of plain pointers, so the fixture keeps ownership. Whole copies
// go through Read and then Write; a rectangle copy needs ReadPart2 between the two. The last test
// works on plain libraries through TMemBufferList instead.
class MemBuffers : public test::TTextureOpSuite {
protected:
    TGLMaterialLibrary LBM{"MLLBM"}, Paint{"MLPaintMap"}, Wet{"MLWetMask"}, Dry{"MLDryPaint"};
    std::unique_ptr<TGLMatLibPingPong> LBMSet, PaintSet, WetSet, DrySet;
    // One operation object for each of the three dry maps; the buffers that cut rectangles borrow
    // them as raw pointers.
    std::unique_ptr<TTextureOp> SubOps[3];

    void SetUp() override
    {
        test::TTextureOpSuite::SetUp();
        // The base class may have skipped the test, leaving nothing to build on. TearDown still
        // runs then, and copes because resetting an empty pointer does nothing.
        if (IsSkipped()) return;
        // The order of adding fixes the indices used later: in the dry library 0 is the mask, 1
        // the paint and 2 the attributes.
        LBM.Add("AggreMap");
        LBM.Add("Dist0Map");
        Paint.Add("PaintMap");
        Wet.Add("MaskMap");
        for (const char* n : {"DryMaskMap", "DryPaintMap", "DryAttribMap"}) Dry.Add(n);
        LBMSet = std::make_unique<TGLMatLibPingPong>(LBM, *Op);
        PaintSet = std::make_unique<TGLMatLibPingPong>(Paint, *Op);
        WetSet = std::make_unique<TGLMatLibPingPong>(Wet, *Op);
        DrySet = std::make_unique<TGLMatLibPingPong>(Dry, *Op);
        for (auto* s : {LBMSet.get(), PaintSet.get(), WetSet.get(), DrySet.get()}) s->SetSizeAndFormat(12, 10, tfRGBAFloat32);
        for (auto& op : SubOps) op = std::make_unique<TTextureOp>(*Shaders);
    }
    void TearDown() override
    {
        // Users go before what they use: operations and sets first, then the libraries the sets
        // were built on, and the base class with its shared objects last.
        for (auto& op : SubOps) op.reset();
        LBMSet.reset();
        PaintSet.reset();
        WetSet.reset();
        DrySet.reset();
        for (auto* l : {&LBM, &Paint, &Wet, &Dry}) l->Clear();
        test::TTextureOpSuite::TearDown();
    }
    TActiveLayerSets Sets() { return {LBMSet.get(), PaintSet.get(), WetSet.get(), DrySet.get()}; }
    // Fills both copies of map i. Red carries the value under test, green and blue the texel's own
    // position, so a copy that lands shifted shows up as well as one that is missing.
    void FillBoth(TGLMatLibPingPong& set, int i, float v)
    {
        test::FillExact(set.Read(i), [v](int x, int y) { return glm::vec4(v, float(x), float(y), 1.0f); });
        test::FillExact(set.Write(i), [v](int x, int y) { return glm::vec4(v, float(x), float(y), 1.0f); });
    }
};

struct TContentCase {
    const char* Name;
    bool Lite, Wet, Dry;
    std::vector<std::string> Materials;
};
std::ostream& operator<<(std::ostream& os, const TContentCase& c) { return os << c.Name; }
class ActiveLayerContent : public MemBuffers, public ::testing::WithParamInterface<TContentCase> {};

TEST_P(ActiveLayerContent, HoldsTheMapsOfItsGroups)
{
    const TContentCase& c = GetParam();
    // No Read is needed: the list of materials is settled on construction.
    TMemBuffer buffer(Sets(), TMyRect{}, c.Lite, {}, true, {c.Wet, c.Dry}, *Op);
    std::vector<std::string> names;
    for (int i = 0; i < buffer.GetTextureCount(); ++i) names.push_back(buffer.GetMaterial(i).Name());
    EXPECT_EQ(names, c.Materials);
}
// Groups come out in a fixed order: flow maps, paint, wet mask, dry maps. The lite case still
// holds DryMaskMap although its dry flag is off.
const TContentCase ContentCases[] = {
    {"WetAndDry", false, true, true,
     {"AggreMap", "Dist0Map", "PaintMap", "MaskMap", "DryMaskMap", "DryPaintMap", "DryAttribMap"}},
    {"LiteWet", true, true, false, {"MaskMap", "DryMaskMap"}},
    {"DryOnly", false, false, true, {"DryMaskMap", "DryPaintMap", "DryAttribMap"}},
};
INSTANTIATE_TEST_SUITE_P(Groups, ActiveLayerContent, ::testing::ValuesIn(ContentCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(MemBuffers, WholeActiveLayerRestoresBothCopies)
{
    FillBoth(*PaintSet, 0, 1.0f);
    FillBoth(*DrySet, 1, 2.0f);
    TMemBuffer buffer(Sets(), TMyRect{}, false, {0xFF0000u, 0.5f}, true, {true, true}, *Op);
    bool wetnessCleared = false;
    buffer.OnClearSurfaceWetness = [&] { wetnessCleared = true; };
    buffer.Read(Sets(), true);
    EXPECT_EQ(buffer.SavedType(), TSavedType::stActiveLayer);
    // Both copies are overwritten, so a 1 or 2 found afterwards can only have come from the
    // buffer.
    FillBoth(*PaintSet, 0, 7.0f);
    FillBoth(*DrySet, 1, 7.0f);
    buffer.Write(Sets());
    EXPECT_TRUE(wetnessCleared);
    // Texel 13 on a map 12 wide is x 1, y 1, away from the edges.
    for (TGLTexture* t : {&PaintSet->Read(0), &PaintSet->Write(0)}) EXPECT_EQ(test::ReadFloats(*t)[13].r, 1.0f);
    for (TGLTexture* t : {&DrySet->Read(1), &DrySet->Write(1)}) EXPECT_EQ(test::ReadFloats(*t)[13].r, 2.0f);
}

// A stroke keeps only the rectangle it touched of the dry maps: snapshots at Read, cut at
// ReadPart2; Write puts back the rectangle and leaves the rest as it is now.
TEST_F(MemBuffers, SubCopyKeepsAndRestoresOnlyTheRectangle)
{
    // Dry maps 0, 1 and 2 get red 1, 2 and 3, so a mix-up between maps would show too.
    for (int i = 0; i < 3; ++i) FillBoth(*DrySet, i, 1.0f + float(i));
    TMemBuffer buffer(Sets(), TMyRect{}, false, {}, false, {false, true}, *Op, true,
                      {SubOps[0].get(), SubOps[1].get(), SubOps[2].get()});
    buffer.Read(Sets(), false);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(buffer.GetTexture(i).Width(), 1) << "placeholder until the stroke ends";
    for (int i = 0; i < 3; ++i) FillBoth(*DrySet, i, 9.0f);  // the stroke paints everywhere
    // Left and top belong to the rectangle, right and bottom do not: 8 - 3 = 5 wide and 6 - 2 = 4
    // high.
    const TMyRect rect{3, 2, 8, 6};
    buffer.ReadPart2(rect);
    EXPECT_EQ(buffer.GetTexture(2).Width(), 5);
    EXPECT_EQ(buffer.GetTexture(2).Height(), 4);
    buffer.Write(Sets());
    for (int i = 0; i < 3; ++i)
        for (TGLTexture* t : {&DrySet->Read(i), &DrySet->Write(i)}) {
            auto texels = test::ReadFloats(*t);
            for (int y = 0; y < 10; ++y)
                for (int x = 0; x < 12; ++x) {
                    bool inside = x >= 3 && x < 8 && y >= 2 && y < 6;
                    // Green and blue are the same in both fills, so only red tells restored
                    // texels, 1 + i, from the stroke's 9.
                    glm::vec4 expected(inside ? 1.0f + float(i) : 9.0f, float(x), float(y), 1.0f);
                    ASSERT_EQ(test::TexelAt(texels, 12, x, y), expected) << "map " << i << " texel " << x << "," << y;
                }
        }
}

TEST_F(MemBuffers, EmptyRectangleKeepsPlaceholders)
{
    TMemBuffer buffer(Sets(), TMyRect{}, false, {}, false, {true, false}, *Op, true,
                      {SubOps[0].get(), SubOps[1].get(), SubOps[2].get()});
    buffer.Read(Sets(), false);
    // Zero wide though five high: one empty side is enough for nothing to be cut.
    buffer.ReadPart2(TMyRect{4, 4, 4, 9});
    EXPECT_EQ(buffer.GetTexture(buffer.GetTextureCount() - 1).Width(), 1);
}

TEST_F(MemBuffers, InactiveLayersRoundTripAndListChecksIndices)
{
    TGLMaterialLibrary layer0("MLLayer0"), layer1("MLLayer1");
    for (auto* l : {&layer0, &layer1})
        for (const char* n : {"Ly0PaintMap", "Ly0DryMaskMap"}) {
            TGLTexture& t = l->Add(n).Texture();
            t.InitFormatSize(6, 5, tfRGBA);
            test::FillExact(t, test::Pattern);
        }
    TGLMaterialLibrary* layers[] = {&layer0, &layer1};
    // Two layers allow the indices 0 and 1; the 2 must be refused by the constructor.
    EXPECT_THROW(TMemBufferList(layers, {0, 2}, false, *Op), ETextureOpError);
    // Entries follow the index list, not the layer order: At(0) stands for layer 1 and At(1) for
    // layer 0.
    TMemBufferList list(layers, {1, 0}, false, *Op);
    EXPECT_EQ(list.Count(), 2);
    list.Read(layers, 0);  // layer 0 is active: not read
    EXPECT_EQ(list.At(0).SavedType(), TSavedType::stInActiveLayers);
    EXPECT_EQ(list.At(1).SavedType(), TSavedType::stNone);
    // Kept before the map is blanked, since the blanked texture can no longer supply the expected
    // bytes.
    auto before = test::ReadRaw(layer1.At(1).Texture());
    test::FillExact(layer1.At(1).Texture(), [](int, int) { return glm::vec4(0.0f); });
    list.At(0).RestoreIA(layer1);
    EXPECT_EQ(test::ReadRaw(layer1.At(1).Texture()), before);
    EXPECT_EQ(list.GetMemoryUsage(), 0);
}

} // namespace
} // namespace quillora
