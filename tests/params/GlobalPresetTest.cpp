// Global presets: what a save records from the panels' managers, what a load selects again, and
// the one warning about panel presets that no longer exist (its lines, their order and what never
// counts as missing).

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "foundation/TestTempDir.h"
#include "params/GlobalPreset.h"
#include "params/ProfileSetTestUtil.h"

namespace quillora {
namespace {

using R = TGlobalPresetRole;

// A panel's manager: the presets it has and the one selected ("" none).
struct TFakePanel {
    std::set<std::string> Presets;
    std::string Selected;
    int Selections = 0;
    TPresetRoleManager Manager()
    {
        return {[this] { return Selected.empty() ? std::string(TGlobalPreset::NotSelected) : Selected; },
                [this](const std::string& name) {
                    if (!Presets.count(name)) return false;
                    Selected = name;
                    ++Selections;
                    return true;
                }};
    }
};

class GlobalPresetTest : public testing::Test {
protected:
    void SetUp() override
    {
        for (int r = 0; r < GlobalPresetRoleCount; ++r) Preset.SetManager(R(r), Panels[r].Manager());
        Panels[int(R::gpColorLoading)].Presets = {"Warm"};
        Panels[int(R::gpBrush)].Presets = {"Fine", "Broad"};
        Panels[int(R::gpPaperMat)].Presets = {"Rice"};
        Panels[int(R::gpSFX)].Presets = {"Salt"};
        Panels[int(R::gpColorPans)].Presets = {"Earth"};
    }
    // A set of one global preset holding the five names in file order (effects before pans).
    void LoadOne(const std::string& colour, const std::string& brush, const std::string& paper, const std::string& sfx,
                 const std::string& pans)
    {
        const std::string file = Dir.Path() + "/GlobalPreset.cfg";
        test::WriteBytes(file, test::ProfileSetText(GlobalPresetProfileKind,
                                                    {{"Evening", {}, {{"ColorPreset", colour}, {"BrushPreset", brush},
                                                                      {"PaperMatPreset", paper}, {"SFXPreset", sfx},
                                                                      {"ColorPansPreset", pans}}}}));
        Set.LoadFromFile(file);
    }
    TTempDir Dir;
    TProfileSet Set{GlobalPresetProfileKind};
    TGlobalPreset Preset;
    TFakePanel Panels[GlobalPresetRoleCount];
};

TEST_F(GlobalPresetTest, SavingRecordsThePanelsSelectionsAndLoadingSelectsThemAgain)
{
    Panels[int(R::gpBrush)].Selected = "Broad";
    Panels[int(R::gpSFX)].Selected = "Salt";
    Set.AddProfile("Evening");
    Preset.Capture("Evening");
    Preset.WriteProfile(Set, 0);
    EXPECT_EQ(Set.Storage().ReadString("Profile 0", "BrushPreset", ""), "Broad");
    EXPECT_EQ(Set.Storage().ReadString("Profile 0", "SFXPreset", ""), "Salt");
    // A panel with nothing selected is stored as "Not selected".
    EXPECT_EQ(Set.Storage().ReadString("Profile 0", "PaperMatPreset", ""), "Not selected");
    EXPECT_EQ(Set.Storage().ReadString("Profile 0", "Name", ""), "Evening");

    Panels[int(R::gpBrush)].Selected = "Fine";
    Preset.Enabled = true;
    Preset.ApplyProfile(Set, 0);
    EXPECT_EQ(Panels[int(R::gpBrush)].Selected, "Broad");
    EXPECT_EQ(Panels[int(R::gpPaperMat)].Selections, 0) << "\"Not selected\" selects nothing";
    EXPECT_EQ(Preset.TakeWarning("Evening"), "") << "\"Not selected\" counts as none, never as missing";
    EXPECT_FALSE(Preset.WarningPending);
}

TEST_F(GlobalPresetTest, TheWarningNamesWhatIsMissingInItsOrder)
{
    const std::string header = "When applying Global Preset 'Evening', the following preset(s) not found:";
    struct TCase {
        const char* What;
        std::string Colour, Brush, Paper, Sfx, Pans;
        std::string Warning;
    } cases[] = {
        {"all exist", "Warm", "Fine", "Rice", "Salt", "Earth", ""},
        {"only the brush missing: an empty line after the header", "Warm", "Gone", "Rice", "Salt", "Earth",
         header + "\r\rBrush: 'Gone'"},
        {"the loading preset starts the list", "Old", "Fine", "Rice", "Salt", "Earth", header + "\rLoading: 'Old'"},
        {"pans before effects, unquoted", "Warm", "Fine", "Rice", "NoSalt", "NoEarth",
         header + "\r\rPans: NoEarth\rSFX: NoSalt"},
        {"every line", "Old", "Gone", "Silk", "NoSalt", "NoEarth",
         header + "\rLoading: 'Old'\rBrush: 'Gone'\rPaper Material: Silk\rPans: NoEarth\rSFX: NoSalt"},
        {"empty and unselected names are never missing", "", "Not selected", "", "Not selected", "", ""},
    };
    Preset.Enabled = true;
    for (const TCase& c : cases) {
        LoadOne(c.Colour, c.Brush, c.Paper, c.Sfx, c.Pans);
        Preset.ApplyProfile(Set, 0);
        EXPECT_TRUE(Preset.WarningPending) << c.What;
        EXPECT_EQ(Preset.TakeWarning("Evening"), c.Warning) << c.What;
        EXPECT_FALSE(Preset.WarningPending) << c.What;
    }
    // A found name selects its preset; a missing one leaves that panel as it was.
    LoadOne("Warm", "Gone", "Rice", "Salt", "Earth");
    Panels[int(R::gpBrush)].Selected = "Fine";
    Preset.ApplyProfile(Set, 0);
    EXPECT_EQ(Panels[int(R::gpBrush)].Selected, "Fine");
    EXPECT_EQ(Panels[int(R::gpColorLoading)].Selected, "Warm");
}

TEST_F(GlobalPresetTest, OffOrWithoutItsPanelANameIsOnlyKept)
{
    // Off: the names are taken over, no panel changes, the flags keep their values.
    LoadOne("Old", "Broad", "Rice", "Salt", "Earth");
    Preset.Of(R::gpColorLoading).NotFound = true;
    Preset.ApplyProfile(Set, 0);
    EXPECT_EQ(Preset.Of(R::gpBrush).Name, "Broad");
    EXPECT_EQ(Panels[int(R::gpBrush)].Selections, 0);
    EXPECT_TRUE(Preset.Of(R::gpColorLoading).NotFound);
    EXPECT_FALSE(Preset.WarningPending);

    // A role whose panel this program does not have keeps its name, unreported, on load and save.
    TGlobalPreset partial;
    TFakePanel brush{{"Fine"}, "Fine"};
    partial.SetManager(R::gpBrush, brush.Manager());
    partial.Enabled = true;
    LoadOne("Old", "Fine", "Silk", "NoSalt", "NoEarth");
    partial.ApplyProfile(Set, 0);
    EXPECT_EQ(partial.TakeWarning("Evening"), "");
    EXPECT_EQ(partial.Of(R::gpPaperMat).Name, "Silk");
    partial.Capture("Evening");
    EXPECT_EQ(partial.Of(R::gpPaperMat).Name, "Silk");
    EXPECT_EQ(partial.Of(R::gpBrush).Name, "Fine");
}

} // namespace
} // namespace quillora
