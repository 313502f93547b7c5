// The painting session as it is put together: the paper it is made with, the sheets it refuses,
// panel commands that name something that does not exist changing nothing, and a fresh brush.
#include "SimTestFixture.h"

#include "brush/BrushHead.h"
#include "brush/BrushMesh.h"
#include "engine/artwork/Paper.h"
#include "engine/support/SimSupport.h"
#include "foundation/GlobalPaths.h"
#include "foundation/QuilloraError.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace quillora {
namespace {

struct TPaperCase {
    const char* Name;
    bool FactoryPaper;
    int Sheet;
    bool Relief;   // the height field varies (a factory sheet), else one flat value everywhere
};
std::ostream& operator<<(std::ostream& os, const TPaperCase& c) { return os << c.Name; }

const TPaperCase PaperCases[] = {
    {"FactoryFirstSheet", true, 1, true},
    {"FactoryThirdSheet", true, 3, true},
    {"Flat", false, 1, false},
    {"FlatWhateverTheSheet", false, 2, false},
};

class SessionPaper : public test::TSimSuiteWithParam<TPaperCase> {};

TEST_P(SessionPaper, IsTheFactorySheetOrFlat)
{
    const TPaperCase& c = GetParam();
    if (c.FactoryPaper && FindDefaultDataFolder().empty()) GTEST_SKIP() << "no data folder with the factory paper";
    TPaintingSessionOptions options = Options(64, 64);
    options.FactoryPaper = c.FactoryPaper;
    options.PaperSheet = c.Sheet;
    InitSim(options);
    const std::vector<float> height = test::ReadFloats(Sim->InputTexture("PaperHeightField"));
    bool varies = false;
    for (std::size_t i = 4; i < height.size(); i += 4) varies = varies || height[i] != height[0];
    EXPECT_EQ(varies, c.Relief);
}
INSTANTIATE_TEST_SUITE_P(Papers, SessionPaper, ::testing::ValuesIn(PaperCases),
                         [](const auto& info) { return std::string(info.param.Name); });

class SessionGL : public test::TSimSuite {};

TEST_F(SessionGL, SheetBeyondTheFactorySetIsRefused)
{
    for (int sheet : {0, FactoryPaperSheetCount + 1}) {
        TPaintingSessionOptions options = Options(64, 64);
        options.PaperSheet = sheet;
        EXPECT_THROW(InitSim(options), EQuilloraError) << "sheet " << sheet;
    }
}

// A command naming a layer, stop, control or moisture code that does not exist is refused, and
// the paper keeps its layers in their order.
TEST_F(SessionGL, CommandsNamingNothingAreRefused)
{
    InitSim(64, 64);
    const struct {
        const char* Name;
        std::function<bool()> Command;
    } refused[] = {
        {"swap with a missing layer", [&] { return Session->SwapLayers(0, 3); }},
        {"swap with a negative layer", [&] { return Session->SwapLayers(-1, 1); }},
        {"move to a missing layer", [&] { return Session->MoveLayer(2, 3); }},
        {"eraser control 3", [&] { return Session->SetEraserControl(3); }},
        {"loading stop beyond the gradient", [&] { return Session->SetLoadingStopColor(1000, 1, 2, 3); }},
        {"moisture code 0", [&] { return Session->Moisten(0); }},
    };
    std::vector<const TCustomPaintLayer*> order;
    for (int i = 0; i < Session->Layers().Count(); ++i) order.push_back(&Session->Layers().Layer(i));
    for (const auto& r : refused) EXPECT_FALSE(r.Command()) << r.Name;
    for (int i = 0; i < Session->Layers().Count(); ++i) EXPECT_EQ(&Session->Layers().Layer(i), order[std::size_t(i)]) << i;
    Session->Layers().SetLayerCount(2);
    EXPECT_FALSE(Session->CycleLayers(true)) << "cycling takes three layers";
    EXPECT_TRUE(Session->SwapLayers(0, 1));
}

// Every vertex of the brush's meshes, in order.
std::vector<TVector3f> MeshVertices(const TPaintingSession& session)
{
    std::vector<TVector3f> all;
    for (const TBrushMesh* mesh : {&session.MainMesh(), &session.LinkMesh()})
        for (int i = 0; i < mesh->ObjectCount(); ++i)
            all.insert(all.end(), mesh->Object(i).Vertices.begin(), mesh->Object(i).Vertices.end());
    return all;
}

// After a stroke has bent the brush and used its paint, a reset brush is the one the session
// started with: the same meshes at rest above the paper's centre, no stroke behind it, and wired
// as before (its paint load is the one the support reads, the next stroke paints).
TEST_F(SessionGL, ResetBrushIsTheBrushTheSessionStartedWith)
{
    InitSim(96, 64);
    const std::vector<TVector3f> atStart = MeshVertices(*Session);
    ASSERT_FALSE(atStart.empty());

    auto stroke = [&] {
        Session->SetBrushPose({{-1.0f, 0.0f, 0.0f}, 0, 0, 0, 0.8f}, true);
        Session->StrokeDown();
        for (int f = 0; f < 20; ++f) {
            Session->SetBrushPose({{-1.0f + 0.1f * float(f), 0.0f, 0.0f}, 0, 0, 0, 0.8f}, true);
            Session->Step();
        }
        Session->StrokeUp();
        Session->Step();
    };
    stroke();
    ASSERT_NE(MeshVertices(*Session), atStart) << "the stroke moved and bent the brush";
    ASSERT_NE(Session->Head().GetFrameState().StrokeRect, glm::vec4(0.0f));

    TBrushHead& fresh = Session->ResetBrush();
    EXPECT_EQ(&fresh, &Session->Head());
    EXPECT_EQ(MeshVertices(*Session), atStart);
    EXPECT_FALSE(fresh.IsStroking());
    EXPECT_EQ(fresh.GetFrameState().StrokeRect, glm::vec4(0.0f));
    EXPECT_EQ(Session->Support().BrushLoading, fresh.BrushLoading.get());
    EXPECT_EQ(Session->BrushPose().Pressure, 0.0f);

    Session->ClearPaper();
    const double dry = Session->TotalWater();
    stroke();
    EXPECT_GT(Session->TotalWater(), dry + 1e-3) << "the fresh brush paints";
}

} // namespace
} // namespace quillora
