// Loading the colour, brush and paper sets of a settings folder (what a painting recording
// carries): sets whose file is missing stay as they were, a bad file changes nothing at all,
// and the first profile of each loaded set reaches the settings model.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "foundation/TestTempDir.h"
#include "params/PresetManagers.h"
#include "params/ProfileSetTestUtil.h"

namespace quillora {
namespace {

using test::ProfileSetText;
using test::WriteBytes;
using I = TSettingId;

const std::string ColorsFile = ProfileSetText(ColorsProfileKind, {{"Ink", {}}, {"Sepia", {}}});
const std::string BrushFile = ProfileSetText(BrushProfileKind, {{"Small", {{"FrameSlider_Brush_Size_Value", "2"}}},
                                                                {"Big", {{"FrameSlider_Brush_Size_Value", "7"}}}});
const std::string PaperFile = ProfileSetText(PaperProfileKind, {{"Rice", {{"FrameSlider_Omega_Value", "0.9"}}}});

constexpr double SizeBefore = 5, OmegaBefore = 0.6;

struct TFolderCase {
    const char* Name;
    std::map<std::string, std::string> Files;   // written into the folder
    bool Result;
    std::vector<std::string> FirstNames;        // first profile of Colors, Brush, Paper afterwards
    double Size, Omega;                         // the brush size and paper omega afterwards
};
std::ostream& operator<<(std::ostream& os, const TFolderCase& c) { return os << c.Name; }

const std::string Huge = ProfileSetText(BrushProfileKind, {}, "2147483647");
// A brush whose tuft shape claims more nodes than any spine has.
const std::string BadShape = ProfileSetText(BrushProfileKind, {{"Small", {{"FrameSlider_Brush_Size_Value", "2"}}, {{"NodeCount", "1000000000"}}}});

const TFolderCase FolderCases[] = {
    {"AllThree", {{"Colors.cfg", ColorsFile}, {"Brush.cfg", BrushFile}, {"Paper.cfg", PaperFile}}, true, {"Ink", "Small", "Rice"}, 2, 0.9},
    {"NoBrushFile", {{"Colors.cfg", ColorsFile}, {"Paper.cfg", PaperFile}}, true, {"Ink", "Old", "Rice"}, SizeBefore, 0.9},
    {"OnlyBrush", {{"Brush.cfg", BrushFile}}, true, {"Old", "Small", "Old"}, 2, OmegaBefore},
    {"EmptyFolder", {}, true, {"Old", "Old", "Old"}, SizeBefore, OmegaBefore},
    {"OtherAndMisnamedFilesIgnored", {{"Norvik.cfg", "[Main]\r\nx=1\r\n"}, {"brush.CFG", BrushFile}}, true, {"Old", "Old", "Old"}, SizeBefore, OmegaBefore},
    {"HugeCountInBrush", {{"Colors.cfg", ColorsFile}, {"Brush.cfg", Huge}, {"Paper.cfg", PaperFile}}, false, {"Old", "Old", "Old"}, SizeBefore, OmegaBefore},
    {"DamagedTuftShapeInBrush", {{"Colors.cfg", ColorsFile}, {"Brush.cfg", BadShape}, {"Paper.cfg", PaperFile}}, false, {"Old", "Old", "Old"}, SizeBefore, OmegaBefore},
    {"BadLastFile", {{"Colors.cfg", ColorsFile}, {"Brush.cfg", BrushFile}, {"Paper.cfg", "not a set"}}, false, {"Old", "Old", "Old"}, SizeBefore, OmegaBefore},
    {"BadFirstFile", {{"Colors.cfg", std::string("\0\0\0", 3)}, {"Brush.cfg", BrushFile}}, false, {"Old", "Old", "Old"}, SizeBefore, OmegaBefore},
};

class PresetFolder : public ::testing::TestWithParam<TFolderCase> {};

TEST_P(PresetFolder, LoadsWhatIsThereOrNothing)
{
    const TFolderCase& c = GetParam();
    TTempDir dir;
    const std::string old = dir.Path() + "/old.cfg", folder = dir.Path() + "/Settings";
    WriteBytes(old, ProfileSetText(BrushProfileKind, {{"Old", {}}}));
    std::filesystem::create_directories(folder);
    for (const auto& [name, bytes] : c.Files) WriteBytes(folder + "/" + name, bytes);

    TSettingsModel model;
    model.SetValue(I::sFrameSlider_Brush_Size, SizeBefore);
    model.SetValue(I::sFrameSlider_Omega, OmegaBefore);
    TPresetManagers presets(model);
    for (TProfileSet* set : {&presets.Colors, &presets.Brush, &presets.Paper}) set->LoadFromFile(old);
    std::vector<std::string> applied, progress;
    presets.OnProfileApplied = [&](const TProfileSet& set, int index, const TRestoreReport&) {
        applied.push_back(std::string(set.Kind().Type) + " " + std::to_string(index));
    };
    presets.OnProgress = [&](std::string_view detail, int done, int count) {
        progress.push_back(std::string(detail) + " " + std::to_string(done) + "/" + std::to_string(count));
    };

    EXPECT_EQ(presets.LoadConfigFromFolder(folder), c.Result);
    EXPECT_EQ(presets.LastError().empty(), c.Result) << presets.LastError();
    EXPECT_EQ(presets.Colors.ProfileName(0), c.FirstNames[0]);
    EXPECT_EQ(presets.Brush.ProfileName(0), c.FirstNames[1]);
    EXPECT_EQ(presets.Paper.ProfileName(0), c.FirstNames[2]);
    EXPECT_EQ(model.Value(I::sFrameSlider_Brush_Size), c.Size);
    EXPECT_EQ(model.Value(I::sFrameSlider_Omega), c.Omega);
    // Each set that was loaded had its first profile applied, in the order of the steps.
    std::vector<std::string> expected;
    if (c.Result)
        for (const auto& [type, k] : {std::pair{"Colors", 0}, std::pair{"Brush", 1}, std::pair{"Paper", 2}})
            if (c.FirstNames[std::size_t(k)] != "Old") expected.push_back(std::string(type) + " 0");
    EXPECT_EQ(applied, expected);
    if (c.Result) {
        EXPECT_EQ(progress, (std::vector<std::string>{"loading colors 0/3", "loading brushes 1/3", "loading papers 2/3", " 3/3"}));
    }
}
INSTANTIATE_TEST_SUITE_P(Folders, PresetFolder, ::testing::ValuesIn(FolderCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(PresetManagers, MissingFolderChangesNothingAndSucceeds)
{
    TSettingsModel model;
    TPresetManagers presets(model);
    TTempDir dir;
    EXPECT_TRUE(presets.LoadConfigFromFolder(dir.Path() + "/no-such-folder"));
    EXPECT_EQ(presets.Brush.ProfileCount(), 0);
    EXPECT_EQ(model.Value(I::sFrameSlider_Brush_Size), SettingInfo(I::sFrameSlider_Brush_Size).Default);
}

TEST(PresetManagers, SelectingAProfileAppliesIt)
{
    TTempDir dir;
    WriteBytes(dir.Path() + "/Brush.cfg", BrushFile);
    TSettingsModel model;
    TPresetManagers presets(model);
    ASSERT_TRUE(presets.LoadConfigFromFolder(dir.Path()));
    EXPECT_EQ(model.Value(I::sFrameSlider_Brush_Size), 2);
    EXPECT_TRUE(presets.Brush.SetCurrentProfile(1));
    EXPECT_EQ(model.Value(I::sFrameSlider_Brush_Size), 7);
    EXPECT_FALSE(presets.Brush.SetCurrentProfile(2));
    EXPECT_EQ(model.Value(I::sFrameSlider_Brush_Size), 7);
    EXPECT_EQ(presets.Brush.CurrentProfile(), 1);
}

// The effects' and oil display's sets, opened as the program starts whether or not their windows
// are ever made: the preset used last reaches the model, a first start keeps the values in force
// as "Default", a damaged file is told and never written over, and the end of a run keeps the
// model's values for the next start.
namespace panelpresets {

const std::string SFXFile = "[Main]\r\nProfile Count=2\r\nProfile Last Used=1\r\n"
                            "[Profile 0]\r\nName=Calm\r\nBMDSpinEdit_SFX_MaxFrameCount_Value=100\r\nSFXDisplay=0\r\n"
                            "[Profile 1]\r\nName=Storm\r\nBMDSpinEdit_SFX_MaxFrameCount_Value=321\r\nSFXDisplay=3\r\n";
const std::string OilFile =
    ProfileSetText(OilPaintProfileKind, {{"Thin", {{"FrBarSpinEdit_Vz_Value", "0.5"}}}, {"Thick", {{"FrBarSpinEdit_Vz_Value", "3"}}}});

struct TOpenCase {
    const char* Name;
    const char* SFXBytes;  // nullptr: no file
    const char* OilBytes;
    int SFXCurrent, OilCurrent;
    double MaxFrameCount;  // -1: the value before
    int Display;           // -1: the value before
    double Vz;             // -1: the value before
    bool SFXReadProblem;
};
std::ostream& operator<<(std::ostream& os, const TOpenCase& c) { return os << c.Name; }

const TOpenCase OpenCases[] = {
    // "Profile Last Used" names Storm; the oil set's first profile is its last used.
    {"LastUsedOfEach", SFXFile.c_str(), OilFile.c_str(), 1, 0, 321, 3, 0.5, false},
    // No files: each set gets "Default" holding the values in force, none applied.
    {"FirstStart", nullptr, nullptr, 0, 0, -1, -1, -1, false},
    // A last-used index outside the list: the first profile.
    {"LastUsedOutsideTheList", "[Main]\r\nProfile Count=1\r\nProfile Last Used=7\r\n[Profile 0]\r\nName=Only\r\n"
                               "BMDSpinEdit_SFX_MaxFrameCount_Value=42\r\nSFXDisplay=-1\r\n",
     nullptr, 0, 0, 42, 1, -1, false},
    // A display that is no whole number shows what the effect does.
    {"DisplayNotANumber", "[Main]\r\nProfile Count=1\r\n[Profile 0]\r\nName=Odd\r\nSFXDisplay=2.5x\r\n", nullptr, 0, 0, -1, 2, -1, false},
    // A damaged effects file: told, kept on disk, the model as it was; the oil set opens all the same.
    {"DamagedEffectsFile", "[Main]\r\nProfile Count=many\r\n", OilFile.c_str(), -1, 0, -1, -1, 0.5, true},
};

class PanelPresetsOpen : public ::testing::TestWithParam<TOpenCase> {};

TEST_P(PanelPresetsOpen, TheLastPresetReachesTheModelBeforeAnyWindowIsMade)
{
    const TOpenCase& c = GetParam();
    TTempDir dir;
    const std::string folder = dir.Path() + "/";
    if (c.SFXBytes) WriteBytes(folder + "SFX.cfg", c.SFXBytes);
    if (c.OilBytes) WriteBytes(folder + "OilPaint.cfg", c.OilBytes);
    TSettingsModel model;
    model.SetValue(I::sBMDSpinEdit_SFX_MaxFrameCount, 777);
    model.SetValue(I::sComboBox_SFX_debugMode, 2);
    model.SetValue(I::sFrBarSpinEdit_Vz, 4);
    TPresetManagers presets(model);
    int effectsFollowed = 0;
    presets.OnSFXProfileApplied = [&] { ++effectsFollowed; };

    const TPanelPresetsOpening opening = presets.OpenPanelPresets(folder, "");

    EXPECT_EQ(presets.SFX.CurrentProfile(), c.SFXCurrent);
    EXPECT_EQ(presets.OilPaint.CurrentProfile(), c.OilCurrent);
    EXPECT_EQ(model.Value(I::sBMDSpinEdit_SFX_MaxFrameCount), c.MaxFrameCount < 0 ? 777 : c.MaxFrameCount);
    EXPECT_EQ(model.IntValue(I::sComboBox_SFX_debugMode), c.Display < 0 ? 2 : c.Display);
    EXPECT_DOUBLE_EQ(model.Value(I::sFrBarSpinEdit_Vz), c.Vz < 0 ? 4 : c.Vz);
    EXPECT_EQ(effectsFollowed, opening.SFX.Applied >= 0 ? 1 : 0) << "the effects manager follows an applied preset";
    EXPECT_EQ(!opening.SFX.ReadProblem.empty(), c.SFXReadProblem);
    EXPECT_TRUE(opening.OilPaint.ReadProblem.empty());
    if (c.SFXReadProblem) {
        TMemIniFile onDisk(folder + "SFX.cfg");
        EXPECT_EQ(onDisk.ReadString("Main", "Profile Count", ""), "many") << "a file not read is never written over";
        EXPECT_TRUE(presets.SFX.WriteRefused());
        EXPECT_FALSE(opening.SFX.MadeDefault);
    }
    if (!c.SFXBytes) {
        // The first start's "Default" is written at once, with the values in force.
        EXPECT_TRUE(opening.SFX.MadeDefault);
        EXPECT_EQ(opening.SFX.Applied, -1);
        TMemIniFile onDisk(folder + "SFX.cfg");
        EXPECT_EQ(onDisk.ReadString("Profile 0", "Name", ""), "Default");
        EXPECT_EQ(onDisk.ReadString("Profile 0", "BMDSpinEdit_SFX_MaxFrameCount_Value", ""), "777");
        EXPECT_EQ(onDisk.ReadString("Profile 0", SFXDisplayKey, ""), "2");
    }
}
INSTANTIATE_TEST_SUITE_P(Cases, PanelPresetsOpen, ::testing::ValuesIn(OpenCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(PanelPresets, TheEndOfARunKeepsTheModelsValuesForTheNextStart)
{
    TTempDir dir;
    const std::string folder = dir.Path() + "/";
    WriteBytes(folder + "SFX.cfg", SFXFile);
    WriteBytes(folder + "OilPaint.cfg", OilFile);
    {
        TSettingsModel model;
        TPresetManagers presets(model);
        (void)presets.OpenPanelPresets(folder, "");
        // Changed while no panel shows them (a settings import, the settings window).
        model.SetValue(I::sBMDSpinEdit_SFX_MaxFrameCount, 654);
        model.SetValue(I::sComboBox_SFX_debugMode, 1);
        model.SetValue(I::sFrBarSpinEdit_Vz, 2.5);
        EXPECT_TRUE(presets.FlushPanelPresets().empty());
    }
    TSettingsModel model;
    TPresetManagers presets(model);
    (void)presets.OpenPanelPresets(folder, "");
    EXPECT_EQ(presets.SFX.CurrentProfile(), 1) << "the same preset";
    EXPECT_EQ(presets.SFX.ProfileName(1), "Storm");
    EXPECT_EQ(model.Value(I::sBMDSpinEdit_SFX_MaxFrameCount), 654);
    EXPECT_EQ(model.IntValue(I::sComboBox_SFX_debugMode), 1);
    EXPECT_DOUBLE_EQ(model.Value(I::sFrBarSpinEdit_Vz), 2.5);
    // The other preset keeps its own values.
    presets.SFX.SetCurrentProfile(0);
    EXPECT_EQ(model.Value(I::sBMDSpinEdit_SFX_MaxFrameCount), 100);
}

} // namespace panelpresets

} // namespace
} // namespace quillora
