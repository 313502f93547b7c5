// A recording played headlessly through the brush and the simulation: the same recording gives
// the same maps bit for bit, and the render tool writes a picture only for a recording it could
// play whole.

#include "input/InputTestUtil.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <csignal>
#include <thread>
#include <fcntl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <span>
#include <string>
#include <utility>

#include "playback/HeadlessPlayer.h"
#include "brush/BrushHead.h"
#include "params/SettingsModel.h"
#include "engine/sim/PaintSimDimensions.h"
#include "foundation/Bitmap32.h"
#include "foundation/TestTempDir.h"
#include "gl/GLTestContext.h"
#include "input/StrokeFile.h"
#include "params/PresetManagers.h"
#include "params/ProfileSetTestUtil.h"

namespace quillora {
namespace {

namespace fs = std::filesystem;


// Size 2 on the 128 x 96 paper: the brush keeps its width in paint texels, so against this
// paper's scene it is six times its width on the default paper, as wide as a size-7 brush there.
constexpr int SmallRecordingBrushSize = 2;

// A wet stroke along x (scene units) from x0 to x1 at depth z, across the paper's middle unless
// told otherwise: the brush hovers, presses in, draws, lifts, and the paint has some frames to move.
// The brush carries one colour (R, G, B as the colour commands take them).
std::string SmallRecordingText(bool paint = true, float x0 = -2, float x1 = 2, float z = 0.3f,
                               std::array<float, 3> rgb = {20, 20, 40})
{
    TStrokeFrameList frames;
    auto command = [&](char c, std::initializer_list<float> p) { frames.AddCommand(c, std::span<const float>(p.begin(), p.size())); };
    command('B', {SmallRecordingBrushSize});
    command('w', {1});
    command('l', {0, rgb[0], rgb[1], rgb[2]});
    command('l', {1, rgb[0], rgb[1], rgb[2]});
    AddStrokeAlongX(frames, x0, x1, z, paint ? 0.8f : 0.0f, 30, 8, 10);
    return StrokeFileText(frames, 0, frames.Count() - 1, "2026-01-01 00:00:00");
}

void WriteText(const fs::path& file, const std::string& text)
{
    std::ofstream out(file, std::ios::binary);
    out << text;
}

// The small paper every playback test paints on.
THeadlessPlayerOptions SmallPaper()
{
    THeadlessPlayerOptions options;
    options.Width = 128;
    options.Height = 96;
    return options;
}

class HeadlessPlayerGL : public test::TGLSuite {};

TEST_F(HeadlessPlayerGL, SameRecordingGivesBitIdenticalMaps)
{
    const TTempDir tempDir;
    const fs::path dir = tempDir.Path();
    const fs::path file = dir / "stroke.qst";
    WriteText(file, SmallRecordingText());
    const THeadlessPlayerOptions options = SmallPaper();
    std::vector<TMapDump> runs[2];
    for (auto& maps : runs) {
        THeadlessPlayer player(options);
        // The progress reports count every frame once, up to the recording's total.
        std::vector<std::pair<int, int>> progress;
        player.OnProgress = [&](int played, int total) { progress.emplace_back(played, total); };
        EXPECT_EQ(player.PlayFile(file.string()), 53) << "one step per frame";
        ASSERT_EQ(progress.size(), 53u);
        for (std::size_t i = 0; i < progress.size(); ++i)
            EXPECT_EQ(progress[i], std::make_pair(int(i) + 1, 53)) << "report " << i;
        player.Settle(20);
        maps = player.ReadMaps();
    }
    ASSERT_FALSE(runs[0].empty());
    std::set<std::string> names;
    for (std::size_t m = 0; m < runs[0].size(); ++m) {
        names.insert(runs[0][m].Name);
        EXPECT_TRUE(runs[0][m] == runs[1][m]) << runs[0][m].Name << " differs between two runs";
    }
    for (const char* name : {"Dist0Map", "MaskMap", "PaintMap", "DryMaskMap"}) EXPECT_TRUE(names.count(name)) << name;
    // The runs must have painted, or equal maps prove nothing.
    double pigment = 0;
    for (const TMapDump& m : runs[0])
        if (m.Name == "PaintMap" || m.Name == "SupPaintMap")
            for (std::size_t i = 3; i < m.Texels.size(); i += 4) pigment += m.Texels[i];
    EXPECT_GT(pigment, 0.0) << "the stroke laid pigment";
}

// Blank lines are frames with nothing in them. While the paper is wet they step as any frame
// does (the paint flows on); once nothing is wet and the brush is lifted they need no pass, so
// two million of them end at once.
TEST_F(HeadlessPlayerGL, BlankFramesStepOnlyWhileSomethingIsWet)
{
    const TTempDir tempDir;
    const fs::path dir = tempDir.Path();
    // Wet: the same maps as the stroke followed by as many lifted steps.
    WriteText(dir / "wet.qst", SmallRecordingText() + std::string(300, '\n'));
    WriteText(dir / "stroke.qst", SmallRecordingText());
    std::vector<TMapDump> blank, settled;
    {
        THeadlessPlayer player(SmallPaper());
        EXPECT_EQ(player.PlayFile((dir / "wet.qst").string()), 53 + 300);
        EXPECT_EQ(player.StepCount(), 53 + 300) << "a wet paper steps every frame";
        blank = player.ReadMaps();
    }
    {
        THeadlessPlayer player(SmallPaper());
        player.PlayFile((dir / "stroke.qst").string());
        player.Settle(300);
        settled = player.ReadMaps();
    }
    ASSERT_EQ(blank.size(), settled.size());
    for (std::size_t m = 0; m < blank.size(); ++m) EXPECT_TRUE(blank[m] == settled[m]) << blank[m].Name;

    // Nothing wet (the brush only hovers): the blank frames are played without passes.
    const int blankLines = 2'000'000;
    WriteText(dir / "idle.qst", SmallRecordingText(false) + std::string(blankLines, '\n'));
    THeadlessPlayer player(SmallPaper());
    int reports = 0, last = 0;
    player.OnProgress = [&](int played, int) { ++reports, last = played; };
    EXPECT_EQ(player.PlayFile((dir / "idle.qst").string()), 53 + blankLines);
    EXPECT_EQ(last, 53 + blankLines) << "the progress counts every frame";
    EXPECT_EQ(reports, 53 + blankLines);
    EXPECT_LT(player.StepCount(), 53 + 1000) << "frames with nothing to do ran simulation passes";
}

// The paint a recorded stroke leaves: the loading's colour premultiplied by the alpha it derives
// (white derives none, so a brush loaded with white lays clear water and no colour at all), and
// no more of it in a texel than about one pass lays.
struct TStrokePaintCase {
    const char* Name;
    std::array<float, 3> Rgb;
    double MaxAmount;   // the most pigment a texel takes from one pass: the colour's derived alpha
};
std::ostream& operator<<(std::ostream& os, const TStrokePaintCase& c) { return os << c.Name; }

const TStrokePaintCase StrokePaintCases[] = {
    {"DarkInk", {20, 20, 40}, 1 - 20.0 / 255},
    {"LightBlue", {70, 120, 190}, 1 - 70.0 / 255},
    {"ClearWater", {255, 255, 255}, 0},
};

class StrokePaint : public HeadlessPlayerGL, public ::testing::WithParamInterface<TStrokePaintCase> {};

TEST_P(StrokePaint, LaysItsLoadingsPremultipliedColour)
{
    const TStrokePaintCase& c = GetParam();
    const TTempDir tempDir;
    const fs::path dir = tempDir.Path();
    const fs::path file = dir / "stroke.qst";
    WriteText(file, SmallRecordingText(true, -2, 2, 0.3f, c.Rgb));
    const THeadlessPlayerOptions options = SmallPaper();
    THeadlessPlayer player(options);
    player.PlayFile(file.string());
    player.Settle(30);
    double laid = 0, maxAmount = 0;
    for (const TMapDump& m : player.ReadMaps())
        if (m.Name == "PaintMap")
            for (std::size_t i = 0; i < m.Texels.size(); ++i) {
                laid += m.Texels[i];   // every channel: clear water leaves no colour either
                if (i % 4 == 3) maxAmount = std::max(maxAmount, double(m.Texels[i]));
            }
    EXPECT_GT(player.TotalWater(), 0.0) << "the stroke laid water";
    if (c.MaxAmount == 0) {
        EXPECT_EQ(laid, 0.0) << "clear water carries no pigment";
    } else {
        EXPECT_GT(laid, 0.0);
        // Advection may gather a little more than one pass in a texel; a brush that kept
        // refilling the water would go far beyond.
        EXPECT_LT(maxAmount, 2.0 * c.MaxAmount);
    }
}
INSTANTIATE_TEST_SUITE_P(Colours, StrokePaint, ::testing::ValuesIn(StrokePaintCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// The picture shows the paper as the window does: x to the right, and z down the picture, as
// the canvas camera looks at the paper (screen right is +x, screen down is +z, so a stroke drawn
// upward on the tablet runs toward -z and upward in the picture). A short stroke played at a
// known place lands in the quadrant of the written PNG that place is in.
struct TOrientationCase {
    const char* Name;
    float X, Z;          // the stroke's centre, scene units (paper 10 x 7.5 about the origin)
    bool Left, Top;      // the quadrant of the picture it must land in
};
std::ostream& operator<<(std::ostream& os, const TOrientationCase& c) { return os << c.Name; }

const TOrientationCase OrientationCases[] = {
    {"UpperLeft", -2.5f, -1.8f, true, true},
    {"UpperRight", 2.5f, -1.8f, false, true},
    {"LowerLeft", -2.5f, 1.8f, true, false},
    {"LowerRight", 2.5f, 1.8f, false, false},
};

class PictureOrientation : public HeadlessPlayerGL, public ::testing::WithParamInterface<TOrientationCase> {};

TEST_P(PictureOrientation, StrokeLandsInItsQuadrant)
{
    const TOrientationCase& c = GetParam();
    const TTempDir tempDir;
    const fs::path dir = tempDir.Path();
    const THeadlessPlayerOptions options = SmallPaper();
    // Where the stroke centred at (x, z) changed the picture, by quadrant (PNG row 0 is the top
    // of the picture): the stroke against the brush only hovering along it.
    auto changedByQuadrant = [&](float x, float z) {
        TBitmap32 pictures[2];
        for (int k = 0; k < 2; ++k) {
            const fs::path input = dir / "stroke.qst", output = dir / "stroke.png";
            WriteText(input, SmallRecordingText(k == 0, x - 0.8f, x + 0.8f, z));
            THeadlessPlayer player(options);
            player.PlayFile(input.string());
            player.Settle(5);
            player.RenderToPNG(output.string());
            bool alpha = false;
            LoadPNGFileIntoBitmap32(pictures[k], output.string(), alpha, MaxSimTextureSize());
            EXPECT_EQ(pictures[k].Width(), 128);
            EXPECT_EQ(pictures[k].Height(), 96);
        }
        std::array<std::array<int, 2>, 2> changed{};   // [top][left]
        for (int y = 0; y < std::min(pictures[0].Height(), pictures[1].Height()); ++y)
            for (int x = 0; x < std::min(pictures[0].Width(), pictures[1].Width()); ++x)
                if (pictures[0].Pixel(x, y) != pictures[1].Pixel(x, y)) ++changed[y < 48][x < 64];
        return changed;
    };
    const auto changed = changedByQuadrant(c.X, c.Z);
    const int inQuadrant = changed[c.Top][c.Left];
    const int total = changed[0][0] + changed[0][1] + changed[1][0] + changed[1][1];
    EXPECT_GT(inQuadrant, 50) << "the stroke shows in the picture";
    EXPECT_GT(inQuadrant * 10, total * 9) << "top-left " << changed[1][1] << ", top-right " << changed[1][0]
                                          << ", bottom-left " << changed[0][1] << ", bottom-right " << changed[0][0];
    // The brush lays the same stroke wherever it is drawn: it shows about as much of itself as
    // at the paper's centre (the paper's grain under it changes the picture a little).
    const auto atCentre = changedByQuadrant(0, 0);
    const int centre = atCentre[0][0] + atCentre[0][1] + atCentre[1][0] + atCentre[1][1];
    EXPECT_GT(inQuadrant * 4, centre * 3) << inQuadrant << " pixels changed here, " << centre << " at the centre";
}
INSTANTIATE_TEST_SUITE_P(Places, PictureOrientation, ::testing::ValuesIn(OrientationCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// Recorded commands reach the undo manager and the brush as the window's would: an undo after
// the stroke takes its paint back; a clear during a stroke does nothing; panel-only commands are
// logged and skipped, not failures.
TEST_F(HeadlessPlayerGL, RecordedCommandsActOrAreLoggedAndSkipped)
{
    const TTempDir tempDir;
    const fs::path dir = tempDir.Path();
    const fs::path file = dir / "stroke.qst";
    auto line = [](char c, std::initializer_list<float> p) {
        return TStrokeFrame::CommandFrame(c, std::span<const float>(p.begin(), p.size())).AsString() + "\r\n";
    };
    WriteText(file, SmallRecordingText() + line('u', {}) + line('C', {3}) + line('L', {0, 4, 7}) + line('q', {}));
    const THeadlessPlayerOptions options = SmallPaper();
    THeadlessPlayer player(options);
    player.PlayFile(file.string());
    player.Settle(5);
    double pigment = 0;
    for (const TMapDump& m : player.ReadMaps())
        if (m.Name == "PaintMap" || m.Name == "SupPaintMap" || m.Name == "DryPaintMap")
            for (std::size_t i = 3; i < m.Texels.size(); i += 4) pigment += std::abs(m.Texels[i]);
    // Without the undo the same stroke leaves pigment (SameRecordingGivesBitIdenticalMaps).
    EXPECT_LT(pigment, 1e-3) << "the recorded undo took the stroke back";
    auto logged = [&](const std::string& text) {
        for (const std::string& l : player.Log())
            if (l.find(text) != std::string::npos) return true;
        return false;
    };
    EXPECT_TRUE(logged("'C' skipped")) << "colour presets need the panel";
    EXPECT_TRUE(logged("'L' skipped")) << "a swap with a layer that does not exist";
    EXPECT_EQ(player.Log().size(), 2u) << "an unknown letter does nothing, silently";
}

// The colour panel's commands act headless too: 'a' sets an adjustment of the loading, 'd' the
// deposition blend; unknown types are logged and skipped.
TEST_F(HeadlessPlayerGL, AdjustAndDepositionCommandsAct)
{
    const TTempDir tempDir;
    const fs::path file = fs::path(tempDir.Path()) / "stroke.qst";
    auto line = [](char c, std::initializer_list<float> p) {
        return TStrokeFrame::CommandFrame(c, std::span<const float>(p.begin(), p.size())).AsString() + "\r\n";
    };
    WriteText(file, SmallRecordingText() + line('a', {0, -0.3f}) + line('a', {2, 0.25f}) + line('d', {0, 0.4f}) +
                        line('d', {1, 0.7f}));
    THeadlessPlayer player(SmallPaper());
    player.PlayFile(file.string());
    const TBrushLoading& loading = *player.Session().Head().BrushLoading;
    EXPECT_FLOAT_EQ(loading.AdjustmentLightness.Value(), -0.3f);
    EXPECT_FLOAT_EQ(loading.AdjustmentHue.Value(), 0.25f);
    EXPECT_DOUBLE_EQ(player.Session().Settings().Value(TSettingId::sFrameImageSlider_Color_Blend), 0.4);
    EXPECT_DOUBLE_EQ(player.Session().Settings().Value(TSettingId::sFrameImageSlider_Color_Deposit_On_Saturated_Paper), 0.7);
    for (const std::string& l : player.Log()) EXPECT_EQ(l.find("skipped"), std::string::npos) << l;
}

// ---- painting recordings: the presets they carry

// Two brushes: the first one broader, the second narrower than the brush panel's default.
const std::string TwoBrushes = test::ProfileSetText(
    BrushProfileKind, {{"Broad", {{"FrameSlider_BrushWidth_Value", "0.4"}, {"FrameSlider_BrushLength_Value", "1.2"}}},
                       {"Narrow", {{"FrameSlider_BrushWidth_Value", "0.05"}}}});

struct TRecordingPresetCase {
    const char* Name;
    std::map<std::string, std::string> Settings;   // the recording's settings files
    std::vector<TStrokeFrame> Leading;             // played after the recording's own commands
    double BrushWidth;                             // the brush panel's width afterwards
    double Omega;                                  // the paper's relaxation afterwards
    bool Differs;          // the painting differs from the recording played without settings
    const char* Logged;    // a text the player's log must hold ("" when none)
};
std::ostream& operator<<(std::ostream& os, const TRecordingPresetCase& c) { return os << c.Name; }

TStrokeFrame Command(char c, float p) { return TStrokeFrame::CommandFrame(c, std::span<const float>(&p, 1)); }

constexpr double DefaultWidth = 0.2, DefaultOmega = 0.5;

// Paint loads: one whose stops are damaged (the first, applied when the recording loads), and
// one that turns red along the brush.
const std::string TwoColours = test::ProfileSetText(
    ColorsProfileKind,
    {{"Damaged", {}, {{"GradientEditor_Color_NodeCount", "500"}}},
     {"Red end", {}, {{"GradientEditor_Color_NodeCount", "3"}, {"GradientEditor_Color_Color0", "$FF141428"}, {"GradientEditor_Color_Stop0", "0.000"},
                      {"GradientEditor_Color_Color1", "$FFFF0000"}, {"GradientEditor_Color_Stop1", "0.300"},
                      {"GradientEditor_Color_Color2", "$FFFF0000"}, {"GradientEditor_Color_Stop2", "1.000"}}}});

const TRecordingPresetCase RecordingPresetCases[] = {
    {"BrushOfTheRecording", {{"Brush.cfg", TwoBrushes}}, {}, 0.4, DefaultOmega, true, ""},
    {"SecondBrushSelected", {{"Brush.cfg", TwoBrushes}}, {Command('T', 1)}, 0.05, DefaultOmega, true, ""},
    {"BrushBeyondTheSet", {{"Brush.cfg", TwoBrushes}}, {Command('T', 2)}, 0.4, DefaultOmega, true, "'T' skipped"},
    {"PaperOfTheRecording",
     {{"Paper.cfg", test::ProfileSetText(PaperProfileKind, {{"Wet", {{"FrameSlider_Omega_Value", "0.95"}}}})}},
     {}, DefaultWidth, 0.95, true, ""},
    {"NoBrushFile", {{"Norvik.cfg", "[Main]\r\nx=1\r\n"}}, {}, DefaultWidth, DefaultOmega, false, ""},
    {"ColourBeyondTheSet", {}, {Command('C', 0)}, DefaultWidth, DefaultOmega, false, "'C' skipped"},
    {"SecondColourSelected", {{"Colors.cfg", TwoColours}}, {Command('C', 1)}, DefaultWidth, DefaultOmega, true, ""},
    {"DamagedColourKeepsTheLoading", {{"Colors.cfg", TwoColours}}, {}, DefaultWidth, DefaultOmega, false, "loading colours kept"},
};

// The small recording with frames inserted after the first ownCommands of its own commands (its
// size, wetness and colours), or after all of them (ownCommands -1), just before its first pose.
std::string SmallRecordingWith(const std::vector<TStrokeFrame>& frames, int ownCommands)
{
    std::string text = SmallRecordingText();
    std::size_t at = text.find("\r\ns ") + 2;
    if (ownCommands >= 0) {
        at = 0;
        for (int line = 0; line < 5 + ownCommands; ++line) at = text.find("\r\n", at) + 2;   // the header's five lines first
    }
    std::string lines;
    for (const TStrokeFrame& f : frames) lines += f.AsString() + "\r\n";
    text.insert(at, lines);
    return text;
}

std::string LeadingAndSmallRecordingText(const TRecordingPresetCase& c) { return SmallRecordingWith(c.Leading, -1); }

// That recording packed with the case's settings files.
fs::path PackRecording(const fs::path& dir, const TRecordingPresetCase& c)
{
    const fs::path config = dir / "Config";
    fs::create_directories(config);
    for (const auto& [name, text] : c.Settings) WriteText(config / name, text);
    const fs::path file = dir / "Painting.QPT";
    WritePaintingRecording(file.string(), config.string(), LeadingAndSmallRecordingText(c));
    return file;
}

// Texels where the pigment (colour or amount of the wet and the settled paint) differs by more
// than a trace: two dark colours are laid at the same full amount and differ in colour alone.
int PigmentTexelsDiffering(const std::vector<TMapDump>& a, const std::vector<TMapDump>& b)
{
    int differing = 0;
    for (std::size_t m = 0; m < a.size() && m < b.size(); ++m) {
        if (a[m].Name != "PaintMap" && a[m].Name != "SupPaintMap") continue;
        for (std::size_t i = 0; i + 3 < a[m].Texels.size() && i + 3 < b[m].Texels.size(); i += 4) {
            bool differs = false;
            for (std::size_t k = 0; k < 4; ++k) differs = differs || std::abs(a[m].Texels[i + k] - b[m].Texels[i + k]) > 1e-3f;
            differing += differs ? 1 : 0;
        }
    }
    return differing;
}

class RecordingPresetsGL : public test::TGLSuite {
protected:
    // The case's recording played as a bare stroke file: the painting without settings (a
    // preset command then selects nothing). Kept per recording text; cases share them.
    static const std::vector<TMapDump>& Plain(const TRecordingPresetCase& c)
    {
        static std::map<std::string, std::vector<TMapDump>> plain;
        const std::string text = LeadingAndSmallRecordingText(c);
        auto [it, added] = plain.try_emplace(text);
        if (added) {
            const TTempDir tempDir;
            const fs::path dir = tempDir.Path();
            WriteText(dir / "stroke.qst", text);
            THeadlessPlayer player(SmallPaper());
            player.PlayFile((dir / "stroke.qst").string());
            player.Settle(10);
            it->second = player.ReadMaps();
        }
        return it->second;
    }
};

class RecordingPresets : public RecordingPresetsGL, public ::testing::WithParamInterface<TRecordingPresetCase> {};

TEST_P(RecordingPresets, ReachTheSettingsAndThePainting)
{
    const TRecordingPresetCase& c = GetParam();
    const TTempDir tempDir;
    const fs::path dir = tempDir.Path();
    const fs::path file = PackRecording(dir, c);
    THeadlessPlayer player(SmallPaper());
    player.PlayFile(file.string());
    player.Settle(10);
    EXPECT_DOUBLE_EQ(player.Settings().Value(TSettingId::sFrameSlider_BrushWidth), c.BrushWidth);
    EXPECT_DOUBLE_EQ(player.Settings().Value(TSettingId::sFrameSlider_Omega), c.Omega);
    const std::vector<TMapDump> maps = player.ReadMaps();
    const std::vector<TMapDump>& plain = Plain(c);
    if (c.Differs) {
        // A broader or narrower brush, or water that flows otherwise, is seen along the
        // stroke, not in a few texels.
        EXPECT_GT(PigmentTexelsDiffering(maps, plain), 50);
    } else {
        ASSERT_EQ(maps.size(), plain.size());
        for (std::size_t m = 0; m < maps.size(); ++m) EXPECT_TRUE(maps[m] == plain[m]) << maps[m].Name << " differs";
    }
    bool logged = false;
    for (const std::string& line : player.Log()) logged = logged || (*c.Logged && line.find(c.Logged) != std::string::npos);
    EXPECT_EQ(logged, *c.Logged != 0) << c.Logged;
}
INSTANTIATE_TEST_SUITE_P(Recordings, RecordingPresets, ::testing::ValuesIn(RecordingPresetCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// The size the recording set stays when a brush setting follows it: the brush panel applies all
// its values again on every change, so a stiffness set to the value it has already changes
// nothing, as a frame of an unknown letter changes nothing.
TEST_F(RecordingPresetsGL, BrushSizeSurvivesALaterBrushSetting)
{
    const TTempDir tempDir;
    const fs::path dir = tempDir.Path();
    // The stiffness control's middle position ("Medium"): its rule runs on the first "f".
    const float stiffness = 0.5f;
    std::vector<TMapDump> maps[2];
    for (int k = 0; k < 2; ++k) {
        const fs::path file = dir / (k == 0 ? "nothing.qst" : "stiffness.qst");
        WriteText(file, SmallRecordingWith({Command('f', stiffness),
                                            k == 0 ? TStrokeFrame::CommandFrame('q', {}) : Command('f', stiffness)},
                                           1));
        THeadlessPlayer player(SmallPaper());
        player.PlayFile(file.string());
        player.Settle(10);
        EXPECT_EQ(player.Settings().Value(TSettingId::sFrameSlider_Brush_Size), SmallRecordingBrushSize) << file;
        EXPECT_EQ(player.Settings().Value(TSettingId::sFrameSlider_Brush_Plasticity), 0) << "Medium: plasticity 0";
        maps[k] = player.ReadMaps();
    }
    ASSERT_EQ(maps[0].size(), maps[1].size());
    for (std::size_t m = 0; m < maps[0].size(); ++m) EXPECT_TRUE(maps[0][m] == maps[1][m]) << maps[0][m].Name << " differs";
}

// A recording whose brush set is damaged is refused before any setting changes or anything is
// painted.
TEST_F(RecordingPresetsGL, DamagedSetRefusesTheRecording)
{
    const TTempDir tempDir;
    const fs::path dir = tempDir.Path();
    const TRecordingPresetCase c{"Damaged",
                                 {{"Paper.cfg", test::ProfileSetText(PaperProfileKind, {{"Wet", {{"FrameSlider_Omega_Value", "0.95"}}}})},
                                  {"Brush.cfg", test::ProfileSetText(BrushProfileKind, {}, "2147483647")}},
                                 {}, DefaultWidth, DefaultOmega, false, ""};
    const fs::path file = PackRecording(dir, c);
    THeadlessPlayer player(SmallPaper());
    EXPECT_THROW(player.PlayFile(file.string()), EStrokeFileError);
    EXPECT_EQ(player.StepCount(), 0);
    EXPECT_EQ(player.Settings().Value(TSettingId::sFrameSlider_Omega), DefaultOmega);
    EXPECT_EQ(player.Presets().Paper.ProfileCount(), 0);
}

// ---- the render tool, run as its own process

// The tool's exit status; its standard output and error go to the files given, else nowhere.
int RunTool(const std::string& arguments, const fs::path& out = "/dev/null", const fs::path& err = "/dev/null")
{
    const std::string command = std::string("\"") + QUILLORA_RENDER_TOOL + "\" " + arguments + " >\"" + out.string() +
                                "\" 2>\"" + err.string() + "\"";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct TBadRecordingCase {
    const char* Name;
    const char* FileName;
    std::string Text;   // written to FileName unless Missing
    bool Missing;
};
std::ostream& operator<<(std::ostream& os, const TBadRecordingCase& c) { return os << c.Name; }

std::string Truncated()
{
    const std::string text = SmallRecordingText();
    return text.substr(0, text.size() / 2 + 7);   // cut inside a pose line
}

const TBadRecordingCase BadRecordingCases[] = {
    {"Missing", "none.qst", "", true},
    {"Empty", "empty.qst", "", false},
    {"Truncated", "cut.qst", Truncated(), false},
    {"MalformedNumber", "bad.qst", "# Quillora Stroke File v0.6\r\ns 1.0 2.0 x 0 0 0 0.5 \r\n", false},
    {"NotARecording", "picture.qst", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), false},
    {"WrongExtension", "stroke.txt", SmallRecordingText(), false},
};

class RenderToolBadRecording : public ::testing::TestWithParam<TBadRecordingCase> {};

TEST_P(RenderToolBadRecording, FailsAndWritesNoPicture)
{
    const TBadRecordingCase& c = GetParam();
    const TTempDir tempDir;
    const fs::path dir = tempDir.Path();
    const fs::path input = dir / c.FileName, output = dir / "out.png";
    if (!c.Missing) WriteText(input, c.Text);
    EXPECT_EQ(RunTool("\"" + input.string() + "\" -o \"" + output.string() + "\" --size 64x64 --settle-steps 2"), 1);
    EXPECT_FALSE(fs::exists(output)) << "no picture for a recording that was not played";
    for (const auto& entry : fs::directory_iterator(dir))
        EXPECT_TRUE(entry.path() == input) << "left behind: " << entry.path();
}
INSTANTIATE_TEST_SUITE_P(Files, RenderToolBadRecording, ::testing::ValuesIn(BadRecordingCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// The render tool started with the temporary folder tmp; its process id.
pid_t StartTool(const std::vector<std::string>& arguments, const fs::path& tmp)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setenv("TMPDIR", tmp.c_str(), 1);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
        std::vector<char*> argv{const_cast<char*>(QUILLORA_RENDER_TOOL)};
        for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(QUILLORA_RENDER_TOOL, argv.data());
        ::_exit(127);
    }
    return pid;
}

// Whether a save's or load's working folder exists under the program's temporary folder.
bool WorkingFolderExists(const fs::path& root)
{
    std::error_code ec;
    for (const auto& run : fs::directory_iterator(root, ec))
        for (const auto& e : fs::directory_iterator(run.path(), ec)) {
            const std::string name = e.path().filename().string();
            if (name.starts_with("qsave") || name.starts_with("qld")) return true;
        }
    return false;
}

// Twenty saves and twenty loads, each killed while its working folder exists: the next start
// removes every folder they left, and a run that ends normally leaves none of its own.
TEST(RenderTool, KilledSavesAndLoadsLeaveNoTemporaryFolderAfterTheNextStart)
{
    const TTempDir tempDir;
    const fs::path dir = tempDir.Path(), tmp = dir / "tmp";
    fs::create_directory(tmp);
    const fs::path input = dir / "stroke.qst", doc = dir / "doc.qaw";
    WriteText(input, SmallRecordingText());
    const std::vector<std::string> render = {input.string(), "-o", (dir / "out.png").string(), "--size", "128x96", "--settle-steps", "2"};
    std::vector<std::string> save = render;
    save.insert(save.end(), {"--save-qaw", doc.string()});
    int status = 0;
    ::waitpid(StartTool(save, tmp), &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the document to load is written";
    const fs::path root = tmp / ("quillora-" + std::to_string(::getuid()));
    EXPECT_TRUE(fs::is_empty(root)) << "a run that ends leaves no folder";

    int killed = 0;
    for (int i = 0; i < 40; ++i) {
        const std::vector<std::string> load = {doc.string(), "-o", (dir / "loaded.png").string(), "--settle-steps", "1"};
        std::vector<std::string> resave = render;
        resave.insert(resave.end(), {"--save-qaw", (dir / "again.qaw").string()});
        const pid_t pid = StartTool(i < 20 ? resave : load, tmp);
        ASSERT_GT(pid, 0);
        // Killed once it works in its folder; one that ends first is simply waited for. The
        // bound guards against a hang only.
        bool ended = false;
        for (const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
             !ended && std::chrono::steady_clock::now() < until;) {
            if (WorkingFolderExists(root)) {
                ::kill(pid, SIGKILL);
                ++killed;
                break;
            }
            ended = ::waitpid(pid, &status, WNOHANG) == pid;
            if (!ended) std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        if (!ended) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
        }
    }
    EXPECT_GT(killed, 0) << "no save or load was caught half-way";
    EXPECT_TRUE(WorkingFolderExists(root) || killed == 0) << "killed runs leave their folders";

    // The next start: its own run ends normally, and nothing is left.
    ::waitpid(StartTool(render, tmp), &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::vector<std::string> left;
    std::error_code ec;
    for (const auto& e : fs::recursive_directory_iterator(root, ec)) left.push_back(e.path().string());
    EXPECT_TRUE(left.empty()) << left.size() << " left, the first " << (left.empty() ? "" : left.front());
}

// Run where no factory data can be found, the tool says so and stops: it never paints on another
// paper than the one asked for.
TEST(RenderTool, WithoutTheFactoryDataItSaysSoAndPaintsNothing)
{
    const TTempDir tempDir;
    const fs::path dir = tempDir.Path();
    const fs::path tool = dir / "quillora-render";
    fs::copy_file(QUILLORA_RENDER_TOOL, tool);  // nothing beside it
    fs::permissions(tool, fs::perms::owner_all);
    WriteText(dir / "stroke.qst", SmallRecordingText());
    const std::string command = "env -u QUILLORA_DATA_DIR \"" + tool.string() + "\" \"" + (dir / "stroke.qst").string() + "\" -o \"" +
                                (dir / "out.png").string() + "\" --size 128x96 >/dev/null 2>\"" + (dir / "err.txt").string() + "\"";
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    std::ifstream in(dir / "err.txt");
    const std::string err((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(err.find("factory data"), std::string::npos) << err;
    EXPECT_FALSE(fs::exists(dir / "out.png"));
}

TEST(RenderTool, WrongCommandLinesAreRefused)
{
    const char* lines[] = {"", "a.qst", "a.qst -o", "a.qst -o b.png --size 0x10", "a.qst -o b.png --size 64",
                           "a.qst -o b.png --settle-steps 3 --until-dry", "a.qst -o b.png --bogus"};
    for (const char* line : lines) EXPECT_EQ(RunTool(line), 2) << line;
    EXPECT_EQ(RunTool("--help"), 0);
}

// The sizes the tool takes are the GPU's, and the help says the same range the tool checks.
TEST(RenderTool, SizesOutsideTheGPUsRangeAreACommandLineError)
{
    const TTempDir tempDir;
    const fs::path dir = tempDir.Path();
    const fs::path input = dir / "stroke.qst", output = dir / "out.png";
    WriteText(input, SmallRecordingText());
    GLint maxTexture = 0;
    {
        TEGLHeadlessContext context;
        context.MakeCurrent();
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTexture);
    }
    const int largest = maxTexture / 4;   // the flow maps are four times the paper
    const std::string io = "\"" + input.string() + "\" -o \"" + output.string() + "\" --settle-steps 1 --size ";
    for (const std::string& size : {std::to_string(MinPaperSide - 1) + "x64", "64x" + std::to_string(largest + 1)})
        EXPECT_EQ(RunTool(io + size), 2) << size;
    EXPECT_FALSE(fs::exists(output));

    const std::string help = dir.string() + "/help.txt";
    ASSERT_EQ(std::system(("\"" + std::string(QUILLORA_RENDER_TOOL) + "\" --help >\"" + help + "\"").c_str()), 0);
    std::ifstream in(help);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_NE(text.find(std::to_string(MinPaperSide) + ".." + std::to_string(maxTexture / 4) + " here"), std::string::npos) << text;
}

TEST(RenderTool, SmallRecordingPaintsAPicture)
{
    const TTempDir tempDir;
    const fs::path dir = tempDir.Path();
    const fs::path maps = dir / "maps";
    TBitmap32 pictures[2];   // the stroke, and the brush only hovering along it
    for (int k = 0; k < 2; ++k) {
        const fs::path input = dir / (k == 0 ? "stroke.qst" : "hover.qst"), output = dir / (k == 0 ? "stroke.png" : "hover.png");
        WriteText(input, SmallRecordingText(k == 0));
        const int status = RunTool("\"" + input.string() + "\" -o \"" + output.string() + "\" --size 128x96 --settle-steps 10" +
                                   (k == 0 ? " --dump-maps \"" + maps.string() + "\" --save-qaw \"" + (dir / "stroke.qaw").string() + "\""
                                           : std::string()));
        if (status == 1 && !fs::exists(output)) QUILLORA_NO_GL("the tool could not run (no headless GL context?)");
        ASSERT_EQ(status, 0);
        bool alpha = false;
        LoadPNGFileIntoBitmap32(pictures[k], output.string(), alpha, MaxSimTextureSize());
        ASSERT_EQ(pictures[k].Width(), 128);
        ASSERT_EQ(pictures[k].Height(), 96);
    }
    // The stroke runs along x = -2..2 at z = 0.3 of the 10 x 7.5 paper: pixel columns 38..90,
    // row 52 (z grows downward in the picture). Paint changes the picture there and hardly
    // anywhere else (faint washes are dithered, so a few far pixels may move by a level); the
    // paper's relief is the same in both.
    int changedInBand = 0, changedElsewhere = 0;
    for (int y = 0; y < 96; ++y)
        for (int x = 0; x < 128; ++x) {
            if (pictures[0].Pixel(x, y) == pictures[1].Pixel(x, y)) continue;
            const bool band = x >= 30 && x < 100 && y >= 38 && y < 66;
            ++(band ? changedInBand : changedElsewhere);
        }
    EXPECT_GT(changedInBand, 100) << "the stroke shows in the picture";
    EXPECT_LT(changedElsewhere * 10, changedInBand) << "paint near the stroke";
    // The saved document opens at its own size and shows the same painting. The active layer
    // travels through its 8-bit copies, as on every layer change, so a few texels of the wet
    // paint round to a neighbouring level.
    const fs::path reopened = dir / "reopened.png";
    ASSERT_EQ(RunTool("\"" + (dir / "stroke.qaw").string() + "\" -o \"" + reopened.string() + "\" --settle-steps 0"), 0);
    EXPECT_TRUE(fs::exists(dir / "stroke_preview.jpg"));
    TBitmap32 back;
    bool alpha = false;
    LoadPNGFileIntoBitmap32(back, reopened.string(), alpha, MaxSimTextureSize());
    ASSERT_EQ(back.Width(), 128);
    ASSERT_EQ(back.Height(), 96);
    int farOff = 0;
    for (int y = 0; y < 96; ++y)
        for (int x = 0; x < 128; ++x)
            for (int ch = 0; ch < 32; ch += 8)
                if (std::abs(int((back.Pixel(x, y) >> ch) & 0xFF) - int((pictures[0].Pixel(x, y) >> ch) & 0xFF)) > 8) {
                    ++farOff;
                    break;
                }
    EXPECT_LT(farOff, 128 * 96 / 50) << "pixels more than 8 levels off after reopening";
    // Each dump: an 8-byte header of width and height, then float32 RGBA texels.
    for (const char* name : {"Dist0Map", "MaskMap", "PaintMap", "DryMaskMap"}) {
        const fs::path f = maps / (std::string(name) + ".raw");
        ASSERT_TRUE(fs::exists(f)) << f;
        std::ifstream in(f, std::ios::binary);
        std::int32_t wh[2] = {0, 0};
        in.read(reinterpret_cast<char*>(wh), 8);
        EXPECT_GT(wh[0], 0);
        EXPECT_EQ(fs::file_size(f), 8 + std::uintmax_t(wh[0]) * std::uintmax_t(wh[1]) * 16) << name;
    }
}

// Scripts read the tool's output: --quiet leaves both streams empty after a good run, and without
// it the summary line is all that reaches a standard output that is not a terminal (the progress
// line is for terminals only).
TEST(RenderTool, QuietRunPrintsNothing)
{
    const TTempDir tempDir;
    const fs::path dir = tempDir.Path();
    const fs::path input = dir / "stroke.qst", out = dir / "out.txt", err = dir / "err.txt";
    WriteText(input, SmallRecordingText());
    auto text = [](const fs::path& f) {
        std::ifstream in(f, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string common = "\"" + input.string() + "\" --size 128x96 --settle-steps 2 -o ";
    const int quiet = RunTool(common + "\"" + (dir / "quiet.png").string() + "\" --quiet", out, err);
    if (quiet == 1 && !fs::exists(dir / "quiet.png")) QUILLORA_NO_GL("the tool could not run (no headless GL context?): " << text(err));
    ASSERT_EQ(quiet, 0);
    EXPECT_EQ(text(out), "");
    EXPECT_EQ(text(err), "");
    ASSERT_EQ(RunTool(common + "\"" + (dir / "plain.png").string() + "\"", out, err), 0);
    const std::string summary = text(out);
    EXPECT_NE(summary.find("53 frames played"), std::string::npos) << summary;
    EXPECT_EQ(std::count(summary.begin(), summary.end(), '\n'), 1) << summary;
    EXPECT_EQ(text(err).find('\r'), std::string::npos) << "no progress line into a file";
}

} // namespace
} // namespace quillora
