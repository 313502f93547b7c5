// Pictures into settled paint: where the picture lands and when the paper grows, that the
// painting shows the picture's colours, that a transparent part keeps the paint below, and that
// a failed stage changes nothing at all.
#include "SimTestFixture.h"

#include "engine/artwork/Paper.h"
#include "engine/display/ArtworkRenderer.h"
#include "engine/session/PaintingSession.h"
#include "engine/support/ImageImporter.h"
#include "engine/support/SimSupport.h"
#include "engine/undo/UndoManager.h"
#include "foundation/Bitmap32.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>

namespace quillora::test {
namespace {

// Answers the expansion question and notes it was asked.
class TImportHost : public TRecordingEngineHost {
public:
    bool AnswerExpand = true;
    bool AskExpandPaperForImport(std::string_view question) override
    {
        // Asked() counts questions by the "ask expand" prefix, so the two texts have to change
        // together.
        Calls.push_back("ask expand: " + std::string(question));
        return AnswerExpand;
    }
};

// A w x h picture (straight alpha) of colour(x, y) 0..255.
template <class TColour>
TGLTexture Picture(int w, int h, TColour colour)
{
    // Rows follow one another, four bytes per texel: channel k of (x, y) lies at (y * w + x) * 4 +
    // k. The colour values are narrowed to bytes without clamping, so a callback has to stay
    // within 0..255.
    std::vector<std::uint8_t> texels(std::size_t(w) * std::size_t(h) * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::array<int, 4> c = colour(x, y);
            for (std::size_t k = 0; k < 4; ++k) texels[(std::size_t(y) * std::size_t(w) + std::size_t(x)) * 4 + k] = std::uint8_t(c[k]);
        }
    TGLTexture t(w, h, TGLTextureFormat::tfRGBA);
    WriteTextureRect(t, {0, 0, w, h}, GL_UNSIGNED_BYTE, std::as_bytes(std::span(texels)));
    return t;
}

// There is no SetUp here: Session and Sim are null until a test calls Init, and Importer()
// dereferences Session, so Init comes first in each test.
class ImageImport : public TGLSuite {
protected:
    TImportHost Host;
    std::unique_ptr<TPaintingSession> Session;
    // Not owned: it points into the current Session and is stale once that is reset, until the
    // next Init sets it again.
    TModPaintSim* Sim = nullptr;

    // May be called again within one test, as Prepare does. The paint map is side x side and the
    // dry maps are dryRatio times that, so Init(64, 2) gives 128 x 128 settled texels. Host
    // outlives the session, so its recorded calls add up across calls of Init.
    void Init(int side, int dryRatio, int alphaMode = 1)
    {
        // Assigning the new session alone would destroy the old one only after the new one was
        // built, leaving two alive at once.
        Session.reset();
        TPaintingSessionOptions o;
        o.Width = o.Height = side;
        o.DryMaskRatio = dryRatio;
        o.FactoryPaper = false;
        o.ArtworkAlphaMode = alphaMode;
        o.Host = &Host;
        o.BeforeInit = [this](TModPaintSim& sim) { Sim = &sim; };
        Session = std::make_unique<TPaintingSession>(o);
    }
    void TearDown() override
    {
        // Fixture members are destroyed after TearDown, so without this reset the session would
        // outlive the base class's tear-down.
        Session.reset();
        TGLSuite::TearDown();
    }
    TImageImporter& Importer() { return Session->Support().ImageImporter(); }
    int Asked() const
    {
        // rfind with position 0 can match at the start alone, which makes this a prefix test.
        return int(std::count_if(Host.Calls.begin(), Host.Calls.end(), [](const std::string& c) { return c.rfind("ask expand", 0) == 0; }));
    }
};

TEST_F(ImageImport, ALargePictureGrowsThePaperByTheDryMaskRatio)
{
    Init(512, 4);
    TGLTexture picture = Picture(3000, 2000, [](int, int) { return std::array<int, 4>{90, 140, 200, 255}; });
    const TImportPlan plan = Importer().Plan(3000, 2000, -1);
    EXPECT_TRUE(plan.Expand);
    EXPECT_EQ(Asked(), 1);
    // The paper holds 512 * 4 = 2048 settled texels a side. 2000 rows fit, 3000 columns need 3000
    // / 4 = 750 paint texels, and the missing 750 - 512 = 238 are split into 119 on either side.
    EXPECT_EQ(plan.Margins, (TMargin4i{119, 0, 119, 0}));
    // Counted after Plan, so the one step expected below belongs to the import.
    const int steps = Session->Undo().UndoCount();
    ASSERT_TRUE(Importer().ImportImage(picture, 1, true));
    EXPECT_EQ(Sim->Dimensons().GetPaintMapDim().Width, 750);
    EXPECT_EQ(Sim->Dimensons().GetPaintMapDim().Height, 512);
    EXPECT_EQ(Sim->DryPaintSet().Read("DryPaintMap").Width(), 3000);
    // The paper keeps dimensions of its own beside the simulation's; both have to follow the
    // growth.
    EXPECT_EQ(Session->Paper().PaintSimDimensons.GetPaintMapDim().Width, 750);
    EXPECT_EQ(Session->Undo().UndoCount(), steps + 1);
}

TEST_F(ImageImport, OnlyALargerPictureAsksAndFlagZeroNeverGrows)
{
    Init(64, 2);
    // 64 * 2 = 128, so this picture fills the paper exactly: the edge case that must still count
    // as fitting, even with the flag -1 that asks.
    TGLTexture fits = Picture(128, 128, [](int, int) { return std::array<int, 4>{0, 0, 0, 255}; });
    ASSERT_TRUE(Importer().ImportImage(fits, -1, false));
    EXPECT_EQ(Asked(), 0);
    // Larger in width alone (200 against 128), which is enough to make it a larger picture. Flag 0
    // then keeps the paper at 64 without a question.
    TGLTexture larger = Picture(200, 100, [](int, int) { return std::array<int, 4>{0, 0, 0, 255}; });
    const int steps = Session->Undo().UndoCount();
    ASSERT_TRUE(Importer().ImportImage(larger, 0, false));
    EXPECT_EQ(Asked(), 0);
    EXPECT_EQ(Sim->Dimensons().GetPaintMapDim().Width, 64);
    EXPECT_EQ(Session->Undo().UndoCount(), steps) << "an import without undo saves no step";
    // A paper larger than any texture is refused before anything changes.
    EXPECT_THROW(Importer().Plan(1 << 20, 64, 1), EImportError);
}

// The painting shows the picture: flat patches in the exported picture (no paper texture) within
// 8/255 of the source, in both encodings of colour.
class ImageImportColour : public ImageImport, public ::testing::WithParamInterface<int> {};
TEST_P(ImageImportColour, FlatPatchesShowTheirColour)
{
    Init(64, 2, GetParam());
    const std::array<int, 4> left{200, 60, 40, 255}, right{40, 120, 220, 255};
    // The seam at settled texel 64 falls on paint texel 32, so the pixels read below, 16 and 48,
    // lie in the middle of the two halves, well away from any blending at the seam.
    TGLTexture picture = Picture(128, 128, [&](int x, int) { return x < 64 ? left : right; });
    ASSERT_TRUE(Importer().ImportImage(picture, 0, false));
    Session->Paper().ArtworkInfo.SetPaperTexMode(TPaperTexMode::ptNoPaperTex);
    const TBitmap32 shown = Session->Renderer().RenderBitmap({.Export = true});
    // Optional: with the variable set to a directory, the picture is also saved there, one file
    // per alpha mode. The checks don't depend on it.
    if (const char* dir = std::getenv("QUILLORA_TEST_PICTURES"))
        Session->RenderToPNG(std::string(dir) + "/import-" + std::to_string(GetParam()) + ".png");
    for (auto [x, want] : {std::pair{16, left}, std::pair{48, right}}) {
        const TColor32 c = shown.Pixel(x, 32);
        // Red sits in bits 16 to 23 and blue in the lowest byte, so this order matches the r, g, b
        // order of the wanted colour.
        const int got[3] = {int((c >> 16) & 0xFF), int((c >> 8) & 0xFF), int(c & 0xFF)};
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], want[std::size_t(k)], 8) << "x " << x << " channel " << k;
    }
}
INSTANTIATE_TEST_SUITE_P(AlphaModes, ImageImportColour, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param == 0 ? "AlphaFromRGB" : "Premultiplied"; });

TEST_F(ImageImport, OverKeepsThePaintUnderTransparentParts)
{
    Init(64, 2);
    FillValue(Sim->DryPaintSet().Read("DryPaintMap"), {0.1f, 0.3f, 0.2f, 0.6f});
    // The fill reaches the read copy alone; this brings the write copy to the same paint, so that
    // the test starts with both alike.
    Sim->DryPaintSet().CopyPingToPong();
    const std::vector<float> before = ReadFloats(Sim->DryPaintSet().Read("DryPaintMap"));
    Importer().ImportMode = TImportMode::imOver;
    // The transparent half is full red under alpha 0, so an import that let colour through
    // regardless of alpha would visibly tint the paint below.
    TGLTexture picture = Picture(128, 128, [](int x, int) { return x < 64 ? std::array<int, 4>{255, 0, 0, 0} : std::array<int, 4>{30, 30, 30, 255}; });
    ASSERT_TRUE(Importer().ImportImage(picture, 0, false));
    const std::vector<float> after = ReadFloats(Sim->DryPaintSet().Read("DryPaintMap"));
    // Row 40 of the 128-wide settled map, at columns 20 and 100, one on each side of the picture's
    // edge at 64. The left index is (40 * 128 + 20) * 4 = 20560.
    const std::size_t leftTexel = (std::size_t(40) * 128 + 20) * 4, rightTexel = (std::size_t(40) * 128 + 100) * 4;
    for (std::size_t k = 0; k < 4; ++k) EXPECT_NEAR(after[leftTexel + k], before[leftTexel + k], 1.0f / 255.0f) << k;
    EXPECT_GT(after[rightTexel + 3], before[rightTexel + 3]) << "the opaque part lies on top";
}

TEST_F(ImageImport, AFailedStageLeavesPaintPaperAndUndoAsTheyWere)
{
    Init(64, 2);
    FillValue(Sim->DryPaintSet().Read("DryPaintMap"), {0.1f, 0.3f, 0.2f, 0.6f});
    Sim->DryPaintSet().CopyPingToPong();
    const std::vector<TMapDump> before = Session->ReadMaps();
    const int steps = Session->Undo().UndoCount();
    Importer().OnBeforeStage = [](int stage) {
        if (stage == 2) throw EGLError("injected fault at stage 2");
    };
    // 300 texels exceed the 128 the paper holds, so with flag 1 this import has to grow the paper,
    // and the failure must leave the dimensions alone as well as the paint.
    TGLTexture picture = Picture(300, 100, [](int, int) { return std::array<int, 4>{10, 200, 10, 255}; });
    // The fault comes back as false, with its text in LastError and a notice to the host; the
    // exception itself does not reach the caller.
    EXPECT_FALSE(Importer().ImportImage(picture, 1, true));
    EXPECT_NE(Importer().LastError().find("stage 2"), std::string::npos);
    EXPECT_TRUE(std::any_of(Host.Calls.begin(), Host.Calls.end(), [](const std::string& c) { return c.rfind("notify Import", 0) == 0; }));
    EXPECT_EQ(Sim->Dimensons().GetPaintMapDim().Width, 64);
    EXPECT_EQ(Session->Paper().PaintSimDimensons.GetPaintMapDim().Width, 64);
    EXPECT_EQ(Session->Undo().UndoCount(), steps);
    const std::vector<TMapDump> after = Session->ReadMaps();
    // Fatal on a mismatch, because the loop below indexes both lists with one counter.
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < after.size(); ++i) EXPECT_TRUE(after[i] == before[i]) << after[i].Name;
}

// Without growth the import pass writes the settled maps' write copies after the undo step: a
// fault in that pass drops the step and leaves both copies of every map as they were.
TEST_F(ImageImport, AFaultInTheImportPassWithoutGrowthChangesNothing)
{
    Init(64, 2);
    FillValue(Sim->DryPaintSet().Read("DryPaintMap"), {0.1f, 0.3f, 0.2f, 0.6f});
    Sim->DryPaintSet().CopyPingToPong();
    const std::vector<TMapDump> before = Session->ReadMaps();
    const std::vector<float> pongBefore = ReadFloats(Sim->DryPaintSet().Write("DryPaintMap"));
    const int steps = Session->Undo().UndoCount();
    TGLSLShader& sh = Sim->Shader("ShImportDryPaint");
    // A copy, since OnApply is replaced next. The replacement calls it by reference, so the
    // original has to be put back before this variable goes out of scope.
    const auto handler = sh.OnApply;
    sh.OnApply = [&](TGLSLShader& s) {
        // The real handler runs first, so the fault strikes when the shader has already been set
        // up for the pass.
        handler(s);
        throw EGLError("injected fault in the import pass");
    };
    // 100 x 100 fits into 128 x 128, so no growth is involved.
    TGLTexture picture = Picture(100, 100, [](int, int) { return std::array<int, 4>{10, 200, 10, 255}; });
    EXPECT_FALSE(Importer().ImportImage(picture, 0, true));
    sh.OnApply = handler;
    EXPECT_EQ(Session->Undo().UndoCount(), steps);
    const std::vector<TMapDump> after = Session->ReadMaps();
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < after.size(); ++i) EXPECT_TRUE(after[i] == before[i]) << after[i].Name;
    EXPECT_EQ(ReadFloats(Sim->DryPaintSet().Write("DryPaintMap")), pongBefore);
    // The same import without the fault works and is one undo step.
    EXPECT_TRUE(Importer().ImportImage(picture, 0, true));
    // One step more than at the start, not two: the failed attempt left none behind.
    EXPECT_EQ(Session->Undo().UndoCount(), steps + 1);
}

// The full import runs its nine stages as one pass; run one stage at a time, the stages give
// the same settled maps, texel for texel, whatever the maps held (random texels, so that the
// apart values' 8-bit rounding between the relaxations meets ties) and wherever the picture's
// edges and the map's edges fall.
struct TStagesCase {
    // Also becomes the end of the test's name, where GoogleTest accepts only letters, digits and
    // underscores.
    const char* Name;
    int AlphaMode;
    TImportMode Mode;
    int PictureWidth, PictureHeight;
};
// Lets GoogleTest print a failing case by its name instead of as raw bytes.
std::ostream& operator<<(std::ostream& os, const TStagesCase& c) { return os << c.Name; }
class ImportStages : public ImageImport, public ::testing::WithParamInterface<TStagesCase> {
protected:
    void Prepare(const TStagesCase& c)
    {
        Init(64, 2, c.AlphaMode);
        // Set after Init, because the importer belongs to the session Init has just rebuilt.
        Importer().ImportMode = c.Mode;
        TGLMatLibPingPong& dry = Sim->DryPaintSet();
        // The fixed seed and the fixed order of maps give both Prepare calls of a test the same
        // texels; otherwise the two runs would start from different paint and could not be
        // compared.
        std::mt19937 rng(7);
        for (const char* name : {"DryPaintMap", "DryMaskMap", "DryAttribMap"}) {
            TGLTexture& t = dry.Read(name);
            // Whole 8-bit steps, which every format of these maps holds exactly.
            FillWith(t, [&](int, int) {
                glm::vec4 v;
                for (int k = 0; k < 4; ++k) v[k] = float(rng() % 256u) / 255.0f;
                return v;
            });
            dry.CopyPingToPong(dry.IndexOf(name));
        }
    }
    std::vector<std::vector<float>> Settled()
    {
        std::vector<std::vector<float>> maps;
        for (const char* name : {"DryPaintMap", "DryMaskMap", "DryAttribMap"}) maps.push_back(ReadFloats(Sim->DryPaintSet().Read(name)));
        return maps;
    }
};

TEST_P(ImportStages, OnePassEqualsTheStagesOneByOne)
{
    const TStagesCase& c = GetParam();
    // Opaque, translucent and fully transparent parts.
    auto colour = [](int x, int y) {
        // Every fifth column is fully transparent; elsewhere alpha runs through the byte range.
        // Texel (7, 10) gives 259 % 256 = 3, 530 % 256 = 18, 70 and alpha 37.
        return std::array<int, 4>{(x * 37) % 256, (y * 53) % 256, (x * y) % 256, x % 5 == 0 ? 0 : (x + 3 * y) % 256};
    };
    Prepare(c);
    TGLTexture picture = Picture(c.PictureWidth, c.PictureHeight, colour);
    ASSERT_TRUE(Importer().ImportImage(picture, 1, false));
    // Read back before the second Prepare, which destroys the session holding these maps.
    const auto onePass = Settled();
    Prepare(c);
    // The nine stages in order, with stages 1 and 2 run three times each. Each call works on what
    // the one before left, so the order is part of the test.
    for (int stage : {0, 1, 1, 1, 2, 2, 2, 3, 4}) ASSERT_TRUE(Importer().ImportImage(picture, 1, false, stage)) << stage;
    const auto stages = Settled();
    ASSERT_EQ(onePass.size(), stages.size());
    for (std::size_t m = 0; m < onePass.size(); ++m) {
        ASSERT_EQ(onePass[m].size(), stages[m].size()) << m;
        // first starts past the end, so that the first difference found replaces it through min.
        std::size_t differ = 0, first = onePass[m].size();
        // The comparison is exact, without tolerance. NaN is unequal even to itself, so a NaN in
        // both results is let through explicitly.
        for (std::size_t i = 0; i < onePass[m].size(); ++i)
            if (onePass[m][i] != stages[m][i] && !(std::isnan(onePass[m][i]) && std::isnan(stages[m][i]))) {
                ++differ;
                first = std::min(first, i);
            }
        EXPECT_EQ(differ, 0u) << "map " << m << ", first at texel " << first / 4 << " channel " << first % 4;
    }
}
// Against 128 x 128 settled texels: 90 x 70 leaves a border all round or on some sides, 128 x 128
// leaves none, 101 x 33 leaves odd remainders (27 and 95) that cannot be halved into whole texels,
// and 150 x 100 is too wide and makes the paper grow.
const TStagesCase StagesCases[] = {
    {"OverInside", 1, TImportMode::imOver, 90, 70},
    {"ReplaceInside", 1, TImportMode::imReplace, 90, 70},
    {"OverToTheEdges", 1, TImportMode::imOver, 128, 128},
    {"AlphaFromRGB", 0, TImportMode::imOver, 101, 33},
    {"GrowingThePaper", 1, TImportMode::imOver, 150, 100},
};
INSTANTIATE_TEST_SUITE_P(Import, ImportStages, ::testing::ValuesIn(StagesCases),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace
} // namespace quillora::test
