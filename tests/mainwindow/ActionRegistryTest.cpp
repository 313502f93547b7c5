// The action registry's verifier and the checked-in not-yet list, without a display.
#include "mainwindow/ActionRegistry.h"
#include "mainwindow/ActionTable.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace quillora {
namespace {

// Tests the action registry's verifier on small registries built in memory, then holds the
// program's own action table and not-yet list to rules of their own. Each table case fills a fresh
// registry, pairs it with a list text and names parts of the problems VerifyActions must return.
// The later tests read the checked-in list from disk, compare it with the copy built into the
// program and look its names up in the action table. The last one walks that table for keys and
// characters claimed twice. The tests share no state, so they can run in any order.
bool Mentions(const std::vector<std::string>& problems, const std::string& part)
{
    for (const std::string& p : problems)
        if (p.find(part) != std::string::npos) return true;
    return false;
}

// One problem a line, so a failed expectation prints everything the verifier said and not just a
// count.
std::string Joined(const std::vector<std::string>& problems)
{
    std::string all;
    for (const std::string& p : problems) all += p + "\n";
    return all;
}

// The name doubles as the caption; the other fields keep their defaults.
TActionEntry Row(const std::string& name) { return TActionEntry{.Name = name, .Caption = name}; }

struct TVerifyCase {
    // Becomes part of the gtest name, so it must be unique in the table and hold only letters,
    // digits and underscores.
    const char* Name;
    std::function<void(TActionRegistry&)> Build;
    // One "name : window" a line; StandInRowListed shows that a trailing "# ..." is accepted.
    const char* List;
    std::vector<std::string> Expected;  // parts of the problems; empty: passes
};

class VerifyActionsTable : public testing::TestWithParam<TVerifyCase> {};

TEST_P(VerifyActionsTable, RefusesWhatIsIncompleteAndAcceptsWhatIsWhole)
{
    const TVerifyCase& c = GetParam();
    TActionRegistry r;
    c.Build(r);
    const std::vector<std::string> problems = VerifyActions(r, c.List);
    if (c.Expected.empty()) {
        EXPECT_TRUE(problems.empty()) << Joined(problems);
    } else {
        // The count matters as much as the parts: Mentions does not use up a match, so the two
        // equal "TX is neither" entries of BadLineAndTwice would both be met by a single problem.
        // Only the total of four shows that each TX line was reported.
        EXPECT_EQ(problems.size(), c.Expected.size()) << Joined(problems);
        for (const std::string& part : c.Expected) EXPECT_TRUE(Mentions(problems, part)) << part << "\n" << Joined(problems);
    }
}

// The cases need a handler to be present, not to have an effect.
void Nothing() {}

INSTANTIATE_TEST_SUITE_P(
    Registry, VerifyActionsTable,
    testing::Values(
        TVerifyCase{"AllBound",
                    [](TActionRegistry& r) {
                        // The row comes before its binding: Bind throws for a name that has no
                        // row.
                        r.Add(Row("Action_A"));
                        r.Bind("Action_A", "main window", Nothing);
                    },
                    "", {}},
        TVerifyCase{"RowWithoutHandlerNamed", [](TActionRegistry& r) { r.Add(Row("Action_Lost")); }, "",
                    {"action row Action_Lost has no handler"}},
        // The list does not excuse a row that nothing answers: a stand-in must.
        TVerifyCase{"ListedRowWithoutHandler", [](TActionRegistry& r) { r.Add(Row("Action_Help")); },
                    "Action_Help : cloud, welcome and help", {"Action_Help has no handler"}},
        TVerifyCase{"StandInRowListed",
                    [](TActionRegistry& r) {
                        r.Add(Row("Action_Help"));
                        r.AddStandIn("THelpWindowStub", "cloud, welcome and help");
                        r.BindStandIn("Action_Help", "THelpWindowStub", Nothing);
                    },
                    "THelpWindowStub : cloud, welcome and help\nAction_Help : cloud, welcome and help # F1\n", {}},
        TVerifyCase{"StandInRowNotListed",
                    [](TActionRegistry& r) {
                        r.Add(Row("Action_Help"));
                        r.AddStandIn("THelpWindowStub", "cloud, welcome and help");
                        r.BindStandIn("Action_Help", "THelpWindowStub", Nothing);
                    },
                    "THelpWindowStub : cloud, welcome and help", {"Action_Help answers through THelpWindowStub but is not on"}},
        TVerifyCase{"StandInClassNotListed",
                    [](TActionRegistry& r) { r.AddStandIn("TLayersPanelStub", "layers panel"); }, "",
                    {"stand-in TLayersPanelStub is not on the not-yet list"}},
        TVerifyCase{"RowListedForAnotherWindow",
                    [](TActionRegistry& r) {
                        r.Add(Row("Action_Show_Layers"));
                        r.AddStandIn("TLayersPanelStub", "layers panel");
                        r.BindStandIn("Action_Show_Layers", "TLayersPanelStub", Nothing);
                    },
                    "TLayersPanelStub : layers panel\nAction_Show_Layers : paper panels",
                    {"listed for the paper panels, its stand-in is for the layers panel"}},
        // The list only shrinks: a row that got its own handler must leave it.
        TVerifyCase{"BuiltRowStillListed",
                    [](TActionRegistry& r) {
                        r.Add(Row("Action_Show_Layers"));
                        r.Bind("Action_Show_Layers", "layers panel", Nothing);
                    },
                    "Action_Show_Layers : layers panel", {"has its own handler now: remove it"}},
        TVerifyCase{"StaleName", [](TActionRegistry&) {}, "Action_Gone : layers panel",
                    {"Action_Gone is neither an action row nor a stand-in"}},
        TVerifyCase{"UnknownWindow",
                    [](TActionRegistry& r) {
                        // Registry and list agree on "brush panel" here, so the window name itself
                        // is what gets refused, once for each line carrying it.
                        r.Add(Row("Action_A"));
                        r.AddStandIn("TBrushStub", "brush panel");
                        r.BindStandIn("Action_A", "TBrushStub", Nothing);
                    },
                    "TBrushStub : brush panel\nAction_A : brush panel",
                    {"line 1: \"brush panel\" is no window", "line 2: \"brush panel\" is no window"}},
        TVerifyCase{"BadLineAndTwice", [](TActionRegistry&) {},
                    "TLayersPanelStub layers panel\nTX : layers panel\nTX : layers panel",
                    {"line 1: expected", "line 3: TX listed twice", "TX is neither", "TX is neither"}}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(Registry, RefusesASecondRowOfOneNameAndBindingAnUnknownRow)
{
    TActionRegistry r;
    r.Add(Row("Action_A"));
    // The refused duplicate leaves the first row in place: it is still bound and run below.
    EXPECT_THROW(r.Add(Row("Action_A")), std::invalid_argument);
    EXPECT_THROW(r.Bind("Action_B", "main window", Nothing), std::out_of_range);
    EXPECT_FALSE(r.Run("Action_A"));  // no handler: reported, not run
    int runs = 0;
    // Counting the runs shows that Run really called the handler, and just once, beyond returning
    // true.
    r.Bind("Action_A", "main window", [&] { ++runs; });
    EXPECT_TRUE(r.Run("Action_A"));
    EXPECT_EQ(runs, 1);
}

// ---- the program's own table and list

std::string CheckedInList()
{
    // A file that can't be opened yields an empty string, which the caller's ASSERT_FALSE turns
    // into a failure naming the path.
    std::ifstream in(QUILLORA_NOT_YET_FILE);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(NotYetList, TheProgramCarriesTheCheckedInListAndItNamesOnlyWindowsStillToBeBuilt)
{
    const std::string list = CheckedInList();
    ASSERT_FALSE(list.empty()) << QUILLORA_NOT_YET_FILE;
    // Compares the whole text, so a changed remark or line break also counts as stale.
    EXPECT_EQ(std::string(NotYetListText()), list) << "the build's copy of the list is stale";
    std::vector<std::string> problems;
    const std::vector<TNotYetEntry> entries = ParseNotYetList(list, problems);
    EXPECT_TRUE(problems.empty()) << Joined(problems);
    std::set<std::string> windows;
    for (const TNotYetEntry& e : entries) {
        windows.insert(e.Window);
        const bool standIn = e.Name.starts_with("T") && e.Name.ends_with("Stub");
        EXPECT_TRUE(standIn || FindActionRow(e.Name)) << "line " << e.Line << ": " << e.Name << " is no row of the table";
    }
    // One stand-in per window named.
    std::map<std::string, int> standIns;
    for (const TNotYetEntry& e : entries)
        if (e.Name.ends_with("Stub")) ++standIns[e.Window];
    for (const std::string& w : windows) EXPECT_EQ(standIns[w], 1) << w;
}

TEST(ActionTable, NoKeyOrCharacterRunsTwoRows)
{
    // Each maps a key or character to the first row claiming it. They are separate, so a key and a
    // character spelled alike do not clash.
    std::map<std::string, std::string> keys, chars;
    for (const TActionRow& row : ActionRows()) {
        std::string k(row.Keys);
        std::size_t start = 0;
        // Splits at semicolons: "F1;F2" gives "F1" with end 2, then "F2" with end 5, and start 6
        // ends the loop. The <= lets an empty list or a trailing semicolon give one empty piece,
        // which is skipped below.
        while (start <= k.size()) {
            const std::size_t end = std::min(k.find(';', start), k.size());
            const std::string key = k.substr(start, end - start);
            if (!key.empty()) {
                // emplace keeps an existing entry, so on a clash it->second still names the
                // earlier row for the message.
                const auto [it, fresh] = keys.emplace(key, std::string(row.Name));
                EXPECT_TRUE(fresh) << key << " runs " << it->second << " and " << row.Name;
            }
            start = end + 1;
        }
        for (const std::string& ch : SplitWords(row.Chars)) {
            const auto [it, fresh] = chars.emplace(ch, std::string(row.Name));
            EXPECT_TRUE(fresh) << ch << " runs " << it->second << " and " << row.Name;
        }
    }
    // A letter that is a menu action's shortcut never reaches a character row: it would be dead.
    for (const TActionRow& row : ActionRows())
        if (row.Shortcut.size() == 1) {
            // Needs the finished chars map, hence a second pass: the row holding the character may
            // come after the one with the shortcut.
            const char c = row.Shortcut[0];
            // A shortcut "B" rules out both "B" and "b" as characters.
            for (char typed : {c, char(std::tolower(c))})
                EXPECT_FALSE(chars.contains(std::string(1, typed))) << typed << " is " << row.Name << "'s shortcut";
        }
}

} // namespace
} // namespace quillora
