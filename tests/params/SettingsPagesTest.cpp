// The settings window's layout of its rows: the program's layout holds every row of the form
// once, and a faulty layout is refused with the line that is wrong.
#include "params/SettingsPages.h"

#include "foundation/QuilloraError.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace quillora {
namespace {

// Counts the controls per setting id first, then walks the whole settings table against those
// counts, so a missing row, a repeated one and a row of another form each fail under their own
// key.
TEST(SettingsPages, ProgramLayoutHoldsEveryRowOfTheFormOnce)
{
    const std::vector<TSettingsPageSection>& pages = SettingsWindowPages();
    std::map<TSettingId, int> seen;
    std::set<std::string> pageNames;
    for (const TSettingsPageSection& s : pages) {
        pageNames.insert(s.Page);
        EXPECT_FALSE(s.Controls.empty()) << s.Name;
        for (const TSettingsPageControl& c : s.Controls) {
            ++seen[c.Id];
            EXPECT_FALSE(c.Caption.empty()) << SettingKey(c.Id);
            // Controls without items skip this check. A list's index starts at 0, so its last item
            // must sit at the row's Max: three items need a Max of 2.
            if (!c.Items.empty()) {
                EXPECT_EQ(double(c.Items.size()), SettingInfo(c.Id).Max + 1) << SettingKey(c.Id);
            }
        }
    }
    for (const TSettingInfo& row : SettingsTable) {
        // A row of another form must have no control here; count() looks it up without adding an
        // entry.
        if (row.Form != "FormSettings") {
            EXPECT_EQ(seen.count(row.Id), 0u) << SettingKey(row.Id);
            continue;
        }
        // For a row the layout lacks, operator[] yields 0, so the failure reads 0 against 1; a
        // doubled row gives 2.
        EXPECT_EQ(seen[row.Id], 1) << SettingKey(row.Id);
    }
    // Compared as a whole set, so a page added to the layout fails here just as a lost one does.
    EXPECT_EQ(pageNames, (std::set<std::string>{"AppMenu", "Debug", "Menu"}));
}

struct TBadLayout {
    const char* Name;
    const char* Text;
    const char* Message;  // part of the error
};

class SettingsPagesRefuse : public testing::TestWithParam<TBadLayout> {};

TEST_P(SettingsPagesRefuse, NamesTheFault)
{
    const TBadLayout& c = GetParam();
    try {
        // FAIL is reached only when the parser returns normally; an exception of another type is
        // not caught here and fails the case through the test framework.
        ParseSettingsPages(c.Text, "FormSettings");
        FAIL() << "accepted";
    } catch (const EQuilloraError& e) {
        EXPECT_NE(std::string(e.what()).find(c.Message), std::string::npos) << e.what();
    }
}

// Name becomes the test's suffix, so it must be unique and made of letters, digits or underscores.
// Every text leaves most of the form's rows out, yet only the last case expects that complaint:
// the others need their own fault in the message all the same. SectionTwice repeats S on two
// different pages, so a section name must be unique across pages.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsPagesRefuse,
    testing::Values(
        TBadLayout{"ControlBeforeSection", "CheckBox_Shadow check Shadow\n", "line 1: control 'CheckBox_Shadow' before any section"},
        TBadLayout{"UnknownPage", "section Elsewhere scExPanel_X X\n", "line 1: unknown page 'Elsewhere'"},
        TBadLayout{"SectionTwice", "section AppMenu S One\nsection Debug S Two\n", "line 2: section 'S' given twice"},
        TBadLayout{"NoSuchRow", "section AppMenu S One\n  CheckBox_Nothing check Nothing\n", "line 2: 'CheckBox_Nothing' is no row"},
        TBadLayout{"RowTwice", "section AppMenu S One\n  CheckBox_Shadow check A\n  CheckBox_Shadow check B\n",
                   "line 3: 'CheckBox_Shadow' given twice"},
        TBadLayout{"UnknownWidget", "section AppMenu S One\n  CheckBox_Shadow knob Shadow\n", "unknown widget 'knob'"},
        TBadLayout{"WidgetOfAnotherKind", "section AppMenu S One\n  CheckBox_Shadow slider Shadow\n", "does not fit"},
        TBadLayout{"NoCaption", "section AppMenu S One\n  CheckBox_Shadow check\n", "has no caption"},
        TBadLayout{"ItemsOffRange", "section AppMenu S One\n  ComboBox_Texture_Precision combo P | 16-bit\n", "has 1 items"},
        TBadLayout{"ItemsOnACheckBox", "section AppMenu S One\n  CheckBox_Shadow check Shadow | on\n", "only a list has items"},
        TBadLayout{"MenuItemOnAPage", "section AppMenu S One\n  Brush1 item Brush\n", "line 2: 'Brush1': menu items, and only they"},
        TBadLayout{"CheckBoxInTheMenu", "section Menu SeparateTabs1 Separate Windows\n  Brush1 check Brush\n",
                   "line 2: 'Brush1': menu items, and only they"},
        TBadLayout{"RowWithoutControl", "section AppMenu S One\n  CheckBox_Shadow check Shadow\n", "has no control"}),
    [](const testing::TestParamInfo<TBadLayout>& info) { return std::string(info.param.Name); });

} // namespace
} // namespace quillora
