// The palette editor: an edit reaches the look-up picture at once, quitting writes a pending
// edit that a new editor reads back, and hostile "Palette.cfg" files are refused untouched.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "UiTestSupport.h"
#include "foundation/TestTempDir.h"
#include "panels/GradientEditor.h"
#include "panels/colors/ColorPickers.h"
#include "TestColorPanelHost.h"
#include "panels/colors/GradientEditSet.h"
#include "params/ProfileSetTestUtil.h"

namespace quillora {
namespace {

namespace fs = std::filesystem;

using THost = TTestColorHost;

// Runs the palette editor against a "Palette.cfg" in a temporary folder. One test edits colours,
// finalizes and lets a second editor load the same folder, so the gradient makes the full trip
// through the file. The parameterized test writes a bad file first, then initialises an editor on
// it and expects one reported problem, an unchanged gradient and an unchanged file. The host
// collects the problems, and this helper reads raw bytes so that even a changed line ending would
// show.
std::string Bytes(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(GradientEditSet, EditUpdatesTheLookUpAndQuittingWritesIt)
{
    const TTempDir dir;
    const TColorPanelFolders folders{(fs::path(dir.Path()) / "Config").string(), ""};
    THost host;
    TFrGradientEditSet set(&host);
    set.Init(folders);
    int edited = 0;
    set.OnPaletteEdited = [&] { ++edited; };
    const QRgb before = set.LUT().pixel(0, 0);
    set.Picker()->OnPress({});  // the first press makes a profile of four stops
    EXPECT_EQ(set.GradientEditor()->StopCount(), 4);
    set.GradientEditor()->SetColor(0xFFFF0000u, 0);
    // Stops 0 and 1 are both red, so the ramp between them is plain red and the first pixel can be
    // compared exactly, with no blend in it.
    set.GradientEditor()->SetColor(0xFFFF0000u, 1);
    EXPECT_NE(set.LUT().pixel(0, 0), before) << "the effect's picture follows the edit";
    EXPECT_EQ(set.LUT().pixel(0, 0), QRgb(0xFFFF0000u));
    EXPECT_GT(edited, 0);
    EXPECT_TRUE(set.PendingUnsavedChange());
    // Finalize does the writing and clears the pending flag. It has to run before the second
    // editor's Init, which reads the same folder.
    set.Finalize();
    EXPECT_FALSE(set.PendingUnsavedChange());
    TFrGradientEditSet again(&host);
    again.Init(folders);
    EXPECT_EQ(again.GradientEditor()->Gradient(), set.GradientEditor()->Gradient());
    EXPECT_TRUE(host.Problems.isEmpty());
}

struct THostilePalette {
    const char* Name;
    std::vector<std::pair<std::string, std::string>> Named;
    bool Huge = false;
};

// Each row spoils one thing. "StopNaN" has a valid count and colour, so its position alone can be
// the cause of refusal, and "FileHuge" has no values at all because its size is the problem.
const THostilePalette HostilePalettes[] = {
    {"CountMinusOne", {{"GradientEditor_Color_NodeCount", "-1"}}},
    {"CountHuge", {{"GradientEditor_Color_NodeCount", "1000000000"}}},
    {"CountText", {{"GradientEditor_Color_NodeCount", "abc"}}},
    {"StopNaN", {{"GradientEditor_Color_NodeCount", "1"}, {"GradientEditor_Color_Color0", "$FF000000"}, {"GradientEditor_Color_Stop0", "nan"}}},
    {"FileHuge", {}, true},
};

class GradientEditSetHostile : public ::testing::TestWithParam<THostilePalette> {};
TEST_P(GradientEditSetHostile, RefusedWithMessageAndNothingChanges)
{
    const THostilePalette& c = GetParam();
    const TTempDir dir;
    const fs::path file = fs::path(dir.Path()) / "Config" / "Palette.cfg";
    fs::create_directories(file.parent_path());
    std::string text = test::ProfileSetText(PaletteProfileKind, {{"Hostile", {}, c.Named}});
    // 20u << 20 is 20 * 1048576 = 20971520 characters on one line after the profile text.
    if (c.Huge) text += "; " + std::string(20u << 20, 'x') + "\r\n";
    // The unnamed stream is closed at the end of this statement, so the whole file is on disk
    // before Init reads it. Binary mode keeps "\r\n" as written for the later byte comparison.
    std::ofstream(file, std::ios::binary) << text;
    THost host;
    TFrGradientEditSet set(&host);
    // Taken before Init, so it is the editor's built-in gradient that must survive the refused
    // file.
    const TColorGradient before = set.GradientEditor()->Gradient();
    set.Init({file.parent_path().string(), ""});
    ASSERT_EQ(host.Problems.size(), 1);
    EXPECT_TRUE(host.Problems[0].contains("Palette.cfg"));
    if (!c.Huge) {
        EXPECT_TRUE(host.Problems[0].contains("Hostile"));
    }
    EXPECT_EQ(set.GradientEditor()->Gradient(), before);
    // Quitting is the moment a pending edit would be written, so the bytes are compared after it.
    set.Finalize();
    EXPECT_EQ(Bytes(file), text);
}
INSTANTIATE_TEST_SUITE_P(Files, GradientEditSetHostile, ::testing::ValuesIn(HostilePalettes),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace
} // namespace quillora
