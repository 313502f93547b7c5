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

} // namespace
} // namespace quillora
