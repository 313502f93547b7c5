// The layer manager's list logic in both working styles, with content followed as tokens: layer i
// starts painted "A", "B", "C", ... and each case says where the paint ends up.

#include "engine/artwork/LayerManager.h"
#include "FakeLayerContent.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace quillora {
namespace {

class TLayerFixture {
public:
    test::TFakeLayerContent Ops;
    TLayerManager Manager;
    int ActiveChanges = 0, Exchanges = 0, Added = 0, Deleted = 0;

    TLayerFixture(int count, bool selectStyle, int active)
    {
        Manager.Init(Ops);
        Manager.SetLayerCount(count);
        Manager.SetSelectActiveLayerMode(selectStyle);
        Manager.SetActiveLayerIndex(active);
        for (int i = 0; i < count; ++i) Ops.Paint(Manager, i, char('A' + i));
        Manager.OnActiveLayerIndexChange = [this](int) { ++ActiveChanges; };
        Manager.OnLayerExchange = [this](int, int) { ++Exchanges; };
        Manager.OnAddNewLayer = [this] { ++Added; };
        Manager.OnDeleteLayer = [this] { ++Deleted; };
    }

    // Exactly the layer at the active index is active.
    void ExpectOneActive() const
    {
        for (int i = 0; i < Manager.Count(); ++i)
            EXPECT_EQ(Manager.Layer(i).IsActive(), i == Manager.ActiveLayerIndex()) << "layer " << i;
    }
};

struct TLayerOpCase {
    const char* Name;
    bool Select;
    int Active;
    std::function<void(TLayerManager&)> Op;
    const char* Contents;  // wet tokens after the operation, top first
    int ActiveAfter;
};
std::ostream& operator<<(std::ostream& os, const TLayerOpCase& c) { return os << c.Name; }

const TLayerOpCase LayerOpCases[] = {
    // Swaps
    {"ClassicSwapWithActiveExchangesContent", false, 0, [](TLayerManager& m) { m.SwapLayers(0, 2); }, "CBA", 0},
    {"SelectSwapCarriesTheActiveLayer", true, 0, [](TLayerManager& m) { m.SwapLayers(0, 2); }, "CBA", 2},
    {"ClassicSwapActiveSecond", false, 1, [](TLayerManager& m) { m.SwapLayers(2, 1); }, "ACB", 1},
    {"SwapOfTwoInactiveMovesPositionsOnly", false, 0, [](TLayerManager& m) { m.SwapLayers(1, 2); }, "ACB", 0},
    {"SelectSwapOfTwoInactive", true, 2, [](TLayerManager& m) { m.SwapLayers(0, 1); }, "BAC", 2},
    // Moves
    {"ClassicMoveAcrossTheActive", false, 1, [](TLayerManager& m) { m.MoveLayer(0, 2); }, "BCA", 1},
    {"ClassicMoveOfTheActive", false, 1, [](TLayerManager& m) { m.MoveLayer(1, 2); }, "ACB", 1},
    {"SelectMoveOfTheActive", true, 1, [](TLayerManager& m) { m.MoveLayer(1, 2); }, "ACB", 2},
    {"SelectMoveAcrossTheActiveKeepsIt", true, 1, [](TLayerManager& m) { m.MoveLayer(0, 2); }, "BCA", 0},
    {"SelectMoveBelowTheActive", true, 0, [](TLayerManager& m) { m.MoveLayer(2, 1); }, "ACB", 0},
    // Activation
    {"ActivateAnother", false, 0, [](TLayerManager& m) { m.SetActiveLayerIndex(2); }, "ABC", 2},
    {"ActivateOutsideIsIgnored", true, 1, [](TLayerManager& m) { m.SetActiveLayerIndex(3); }, "ABC", 1},
    {"StyleSwitchActivatesTheTop", false, 2, [](TLayerManager& m) { m.SetSelectActiveLayerMode(true); }, "ABC", 0},
    // Adding and deleting
    {"InsertAboveTheActiveKeepsIt", false, 1, [](TLayerManager& m) { m.InsertNewLayer(0); }, "-ABC", 2},
    {"InsertBelowTheActive", true, 1, [](TLayerManager& m) { m.InsertNewLayer(2); }, "AB-C", 1},
    {"AppendNew", false, 0, [](TLayerManager& m) { m.AppendNewLayer(); }, "ABC-", 0},
    {"DeleteAboveTheActiveKeepsIt", false, 1, [](TLayerManager& m) { m.DeleteLayer(0); }, "BC", 0},
    {"DeleteTheActiveLoadsTheNext", false, 1, [](TLayerManager& m) { m.DeleteLayer(1); }, "AC", 1},
    {"DeleteTheActiveBottomLoadsTheOneAbove", true, 2, [](TLayerManager& m) { m.DeleteLayer(2); }, "AB", 1},
    {"DeleteBelowTheActive", true, 0, [](TLayerManager& m) { m.DeleteLayer(2); }, "AB", 0},
    {"CountDownFromTheTail", false, 0, [](TLayerManager& m) { m.SetLayerCount(1); }, "A", 0},
    // Merging
    {"ClassicMergeIntoTheLayerBelow", false, 0, [](TLayerManager& m) { EXPECT_TRUE(m.MergeLayers()); }, "AA/BC", 0},
    {"SelectMergeIntoTheLayerBelow", true, 1, [](TLayerManager& m) { EXPECT_TRUE(m.MergeLayers()); }, "ABB/C", 1},
    {"MergeOfTheBottomLayerIsRefused", false, 2, [](TLayerManager& m) { EXPECT_FALSE(m.MergeLayers()); }, "ABC", 2},
};

class LayerOperations : public ::testing::TestWithParam<TLayerOpCase> {};

TEST_P(LayerOperations, MovePaintAsTheStyleSays)
{
    const TLayerOpCase& c = GetParam();
    TLayerFixture f(3, c.Select, c.Active);
    ASSERT_EQ(f.Manager.ActiveLayerIndex(), c.Active);
    c.Op(f.Manager);
    EXPECT_EQ(f.Ops.WetTokens(f.Manager), c.Contents);
    EXPECT_EQ(f.Manager.ActiveLayerIndex(), c.ActiveAfter);
    f.ExpectOneActive();
}
INSTANTIATE_TEST_SUITE_P(Table, LayerOperations, ::testing::ValuesIn(LayerOpCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// What a layer holds (its content flags, which the file stores and the lite-plus inks read) goes
// where its paint goes, whichever way the style moves the paint: with the layer, or into another
// layer's place. A new layer holds nothing. Merges have their own rule (below).
TEST(LayerManager, ContentFlagsGoWithThePaint)
{
    const auto flagsOf = [](char token) {
        switch (token) {
        case 'A': return TContentFlags{true, false};
        case 'B': return TContentFlags{false, true};
        case 'C': return TContentFlags{true, true};
        default: return TContentFlags{};
        }
    };
    for (const TLayerOpCase& c : LayerOpCases) {
        if (std::string_view(c.Contents).find('/') != std::string_view::npos) continue;
        SCOPED_TRACE(c.Name);
        TLayerFixture f(3, c.Select, c.Active);
        for (int i = 0; i < 3; ++i) f.Manager.Layer(i).ContentFlags = flagsOf(char('A' + i));
        c.Op(f.Manager);
        ASSERT_EQ(f.Ops.WetTokens(f.Manager), c.Contents);
        for (int i = 0; i < f.Manager.Count(); ++i)
            EXPECT_EQ(f.Manager.Layer(i).ContentFlags, flagsOf(c.Contents[i])) << "layer " << i << " holding " << c.Contents[i];
    }
}

TEST(LayerManager, NewPaperAndNames)
{
    TLayerFixture f(3, false, 0);
    EXPECT_EQ(f.Manager.Layer(0).PaintLayerInfo.LayerName, "Layer 1");
    EXPECT_EQ(f.Manager.Layer(2).PaintLayerInfo.LayerName, "Layer 3");
    EXPECT_EQ(f.Manager.ActiveLayerSPIndex(), 1);
    f.Manager.SetLayerCount(5);
    EXPECT_EQ(f.Added, 2);
    EXPECT_EQ(f.Manager.Layer(3).PaintLayerInfo.LayerName, "Layer 4");
    EXPECT_EQ(f.Manager.Layer(4).PaintLayerInfo.LayerName, "Layer 5");
    EXPECT_EQ(f.Manager.Layer(4).ContentFlags, TContentFlags{});
    f.Manager.DeleteLayers(0);
    EXPECT_EQ(f.Deleted, 1);
    EXPECT_EQ(f.Manager.Count(), 5);
    f.Manager.SetActiveLayerIndex(4);
    EXPECT_EQ(f.Manager.ActiveLayerSPIndex(), 4);
    EXPECT_EQ(&f.Manager.FirstInactiveLayerBelowActive(), &f.Manager.ActiveLayer());
    EXPECT_EQ(f.Manager.FirstInactiveLayer(), &f.Manager.Layer(0));
    EXPECT_EQ(TCustomPaintLayer::GetFolderName(7), "Ly07");
    EXPECT_EQ(TCustomPaintLayer::GetFolderName(123), "Ly123");
    EXPECT_EQ(f.Manager.Layer(2).FolderName(), "Ly02");
}

struct TNextActiveCase {
    const char* Name;
    int Deleted, Count, Before, After;
};
std::ostream& operator<<(std::ostream& os, const TNextActiveCase& c) { return os << c.Name; }

const TNextActiveCase NextActiveCases[] = {
    {"Top", 0, 3, 1, 0},
    {"Middle", 1, 3, 2, 0},
    {"Bottom", 2, 3, 2, 1},
    {"OnlyLayer", 0, 1, 0, 0},
};

class NextActiveLayer : public ::testing::TestWithParam<TNextActiveCase> {};

TEST_P(NextActiveLayer, BeforeAndAfterDeletion)
{
    const TNextActiveCase& c = GetParam();
    int before = -1;
    EXPECT_EQ(TLayerManager::GetNextActiveLayerIndex(c.Deleted, before, c.Count), c.After);
    EXPECT_EQ(before, c.Before);
}
INSTANTIATE_TEST_SUITE_P(Table, NextActiveLayer, ::testing::ValuesIn(NextActiveCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// Deleting the active layer after activating the neighbour chosen before deletion: the index
// follows that neighbour, and the paint of every kept layer survives the next hand-over.
TEST(LayerManager, DeletingAfterActivatingTheNeighbourKeepsTheOthers)
{
    for (int deleted = 0; deleted < 3; ++deleted) {
        TLayerFixture f(3, true, deleted);
        int before = 0;
        f.Manager.GetNextActiveLayerIndex(deleted, before);
        f.Manager.SetActiveLayerIndex(before);
        const TCustomPaintLayer* kept = before == deleted ? nullptr : &f.Manager.ActiveLayer();
        f.Manager.DeleteLayer(deleted);
        if (kept) {
            EXPECT_EQ(&f.Manager.ActiveLayer(), kept) << deleted;
        }
        std::string expected = "ABC";
        expected.erase(std::size_t(deleted), 1);
        EXPECT_EQ(f.Ops.WetTokens(f.Manager), expected) << deleted;
        f.ExpectOneActive();
        // The next hand-over saves the active maps into the active layer: no other layer's copy.
        f.Manager.SetActiveLayerIndex(f.Manager.ActiveLayerIndex() == 0 ? 1 : 0);
        EXPECT_EQ(f.Ops.WetTokens(f.Manager), expected) << deleted;
    }
}

TEST(LayerManager, SwapOfInactiveLayersNeverTouchesContent)
{
    TLayerFixture f(4, false, 0);
    const int saves = f.Ops.Saves, loads = f.Ops.Loads;
    f.Manager.SwapLayers(1, 3);
    EXPECT_EQ(f.Exchanges, 1);
    EXPECT_EQ(f.Ops.Saves, saves);
    EXPECT_EQ(f.Ops.Loads, loads);
}

TEST(LayerManager, MergeMarksTheLowerLayerAndClearsTheActiveFlags)
{
    TLayerFixture f(3, false, 0);
    f.Manager.ActiveLayer().ContentFlags = {true, true};
    ASSERT_TRUE(f.Manager.MergeLayers());
    EXPECT_EQ(f.Manager.Layer(1).ContentFlags, (TContentFlags{true, true}));
    EXPECT_TRUE(f.Manager.ActiveLayer().ContentFlags.Empty());
}

TEST(LayerManager, BadIndicesThrowAndChangeNothing)
{
    TLayerFixture f(3, false, 1);
    const std::string before = f.Ops.WetTokens(f.Manager);
    EXPECT_THROW(f.Manager.SwapLayers(0, 3), ELayerIndexError);
    EXPECT_THROW(f.Manager.MoveLayer(-1, 0), ELayerIndexError);
    EXPECT_THROW(f.Manager.DeleteLayer(3), ELayerIndexError);
    EXPECT_THROW(f.Manager.InsertNewLayer(5), ELayerIndexError);
    EXPECT_THROW(f.Manager.SetLayerCount(0), ELayerIndexError);
    EXPECT_THROW(f.Manager.DeleteLayers(3), ELayerIndexError);
    EXPECT_EQ(f.Ops.WetTokens(f.Manager), before);
    EXPECT_EQ(f.Manager.ActiveLayerIndex(), 1);
    f.ExpectOneActive();
}

TEST(LayerManager, ClearContentClearsOnlyWhatWasAsked)
{
    TLayerFixture f(3, false, 1);
    f.Manager.ClearContent(false, true);
    EXPECT_EQ(f.Ops.WetTokens(f.Manager), "ABC");
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(f.Ops.Content(f.Manager, i).Settled.empty()) << i;
}

TEST(LayerManager, CropExpandReachesTheCopiesTheStyleKeeps)
{
    for (bool select : {false, true}) {
        TLayerFixture f(3, select, 1);
        f.Ops.Copies[&f.Manager.Layer(1)] = {"stale", "stale"};
        f.Manager.CropExpand({1, 0, 0, 0}, 4, 1);
        std::vector<const TCustomPaintLayer*> want{&f.Manager.Layer(0), &f.Manager.Layer(2)};
        if (select) want = {&f.Manager.Layer(0), &f.Manager.Layer(1), &f.Manager.Layer(2)};
        EXPECT_EQ(f.Ops.Cropped, want) << (select ? "select" : "classic");
        // In the classic style the active layer's copies are made anew at the new size: the old
        // ones would take a save's or a layer switch's maps at the old size.
        if (!select) {
            EXPECT_EQ(f.Ops.Copies[&f.Manager.Layer(1)], test::TTokenContent{});
        }
    }
}

TEST(LayerManager, SettlingAnInactiveLayerRunsOnItAndRestoresTheActiveOne)
{
    TLayerFixture f(3, false, 0);
    auto settle = [&f] { f.Ops.Active.Settled += "*"; };
    f.Manager.SettleLayer(2, settle);
    EXPECT_EQ(f.Manager.ActiveLayerIndex(), 0);
    EXPECT_EQ(f.Ops.Content(f.Manager, 2).Settled, "c*");
    EXPECT_EQ(f.Ops.Content(f.Manager, 0).Settled, "a");
    f.Manager.SettleLayer(0, settle);
    EXPECT_EQ(f.Ops.Content(f.Manager, 0).Settled, "a*");

    EXPECT_THROW(f.Manager.SettleLayer(1, [] { throw EQuilloraError("step failed"); }), EQuilloraError);
    EXPECT_EQ(f.Manager.ActiveLayerIndex(), 0);
    EXPECT_EQ(f.Ops.WetTokens(f.Manager), "ABC");
    f.ExpectOneActive();
}

TEST(LayerManager, UpdateDimensionsEmptiesEveryLayer)
{
    TLayerFixture f(3, false, 1);
    for (int i = 0; i < 3; ++i) f.Manager.Layer(i).ContentFlags = {true, true};
    f.Manager.UpdateDimensions();
    EXPECT_EQ(f.Ops.WetTokens(f.Manager), "---");
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(f.Manager.Layer(i).ContentFlags.Empty()) << i;
    EXPECT_EQ(f.Manager.ActiveLayerIndex(), 1);
}

// The softening an older document's inactive layer owes its flow history goes with that layer's
// paint, whichever way the style moves the paint, and is paid once, on that paint, by the load
// that brings it into the active maps. Paint that was active owes nothing, a new layer nothing,
// and a deleted layer's debt goes with it. Merges mix paint and are left out.
TEST(LayerManager, OwedSofteningGoesWithThePaintAndIsPaidOnceOnIt)
{
    for (const TLayerOpCase& c : LayerOpCases) {
        if (std::string_view(c.Contents).find('/') != std::string_view::npos) continue;
        SCOPED_TRACE(c.Name);
        TLayerFixture f(3, c.Select, c.Active);
        std::map<std::string, int> owed;  // wet token -> passes, a count of its own for each layer
        for (int i = 0; i < 3; ++i)
            if (!f.Manager.Layer(i).IsActive()) {
                f.Manager.Layer(i).SetOwedAggreSoftenPasses(2 + i);
                owed[std::string(1, char('A' + i))] = 2 + i;
            }
        std::map<std::string, std::vector<int>> paid;  // token in the active maps -> passes run on it
        f.Manager.OnSoftenActiveAggreMap = [&](int passes) { paid[f.Ops.Active.Wet].push_back(passes); };
        c.Op(f.Manager);
        const std::string after = f.Ops.WetTokens(f.Manager);
        // Every layer visited, twice over.
        for (int round = 0; round < 2; ++round)
            for (int i = 0; i < f.Manager.Count(); ++i) f.Manager.SetActiveLayerIndex(i);
        for (char token : after) {
            if (token == '-') continue;
            const std::string t(1, token);
            const auto debt = owed.find(t);
            EXPECT_EQ(paid[t], debt == owed.end() ? std::vector<int>{} : std::vector<int>{debt->second}) << "paint " << t;
        }
        for (const auto& [t, passes] : paid)
            EXPECT_TRUE(passes.empty() || after.find(t) != std::string::npos) << "softened paint " << t << " that is gone";
        for (int i = 0; i < f.Manager.Count(); ++i) EXPECT_EQ(f.Manager.Layer(i).OwedAggreSoftenPasses(), 0) << i;
    }
}

// Without its water a layer has no history to soften: clearing the wet paint, or making the
// paper anew at a new size, ends every debt; clearing the settled paint alone keeps them.
TEST(LayerManager, ClearedWaterOwesNoSoftening)
{
    struct TCase {
        const char* Name;
        std::function<void(TLayerManager&)> Op;
        int Owed;  // passes each layer owes after
    };
    const TCase cases[] = {
        {"settled paint cleared", [](TLayerManager& m) { m.ClearContent(false, true); }, 8},
        {"wet paint cleared", [](TLayerManager& m) { m.ClearContent(true, false); }, 0},
        {"new size", [](TLayerManager& m) { m.UpdateDimensions(); }, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TLayerFixture f(3, false, 0);
        for (int i = 1; i < 3; ++i) f.Manager.Layer(i).SetOwedAggreSoftenPasses(8);
        c.Op(f.Manager);
        for (int i = 1; i < 3; ++i) EXPECT_EQ(f.Manager.Layer(i).OwedAggreSoftenPasses(), c.Owed) << i;
    }
}

} // namespace
} // namespace quillora
