// The painting session as it is put together: the paper it is made with, the sheets it refuses,
// and panel commands that name something that does not exist changing nothing.
#include "SimTestFixture.h"

#include "engine/artwork/Paper.h"
#include "foundation/GlobalPaths.h"
#include "foundation/QuilloraError.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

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

} // namespace
} // namespace quillora
