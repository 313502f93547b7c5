// The program started over a damaged or hostile paper preset file ("Paper.cfg" in the settings
// folder): it starts, names the file when it refuses it, keeps the paper's values finite and
// within their ranges, leaves the simulation running, and never writes over a file it could not
// read (nor over a folder in its place) when it quits.
#include "gl/GLContext.h"  // epoxy before any Qt OpenGL header

#include "mainwindow/FormMain.h"

#include "FormMainFixture.h"
#include "foundation/TestTempDir.h"
#include "params/ProfileSetTestUtil.h"
#include "engine/sim/ModPaintSim.h"
#include "foundation/GlobalPaths.h"
#include "foundation/LastUsed.h"
#include "mainwindow/ConfigStores.h"
#include "panels/paper/FrPaperOp.h"
#include "panels/papermat/FrPaperMat.h"
#include "params/SettingsTable.h"

#include <QApplication>
#include <QComboBox>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

namespace quillora::test {
namespace {

namespace fs = std::filesystem;
using enum TSettingId;

// Binary mode keeps line endings untranslated, so two results compare byte for byte. A file that
// can't be opened gives an empty string rather than an error.
std::string Bytes(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Builds a set with the single profile "Rice" in which only the absorbance text varies. Values are
// passed as text so that a case can write "nan" or "-inf" as well as a number. Omega stays at
// 0.95, which leaves absorbance or the count as the one odd thing in the file.
std::string PaperSet(const std::string& absorbance, const std::string& count = "")
{
    return ProfileSetText(PaperProfileKind,
                          {{"Rice", {{"FrameImageSlider_Absorbance_Value", absorbance}, {"FrameSlider_Omega_Value", "0.95"}}}},
                          count);
}

// Make receives the path rather than returning text, because a case may also put a folder there. A
// false Refused only drops the demand for a message; a message that appears anyway does not fail
// the test.
struct THostileCase {
    const char* Name;
    std::function<void(const fs::path& file)> Make;
    bool Refused;  // the file is refused whole: named in an error, kept as it was
};

class PaperPresetFile : public TFormMainFixture, public testing::WithParamInterface<THostileCase> {
protected:
    // The paths are process-wide, so they are saved before being pointed at the temporary folder.
    // This has to happen before Start, which asks the global path functions where its stores live.
    void SetUp() override
    {
        SavedPaths = GlobalPaths();
        GlobalPaths().INIFileCustomPath = Dir.Path() + "/Config/";
        fs::create_directories(GlobalPaths().INIFileCustomPath);
        TModalAnswerer::SetHandler([this](const TModalQuestion& q) {
            Asked.push_back(q.Text);
            // Every question gets an answer at once, OK where it is offered and the default
            // otherwise, so a refusal message can't hold up the start. The texts are kept for the
            // check that the file was named.
            return q.Buttons.contains("OK") ? QStringLiteral("OK") : q.Default;
        });
    }
    // The base teardown runs while the paths still point at the temporary folder and the stores,
    // being members, still exist. That order also covers a test that stopped on a fatal failure
    // before reaching Quit. Resetting the last-used state keeps one case from leaking into the
    // next.
    void TearDown() override
    {
        TFormMainFixture::TearDown();
        GlobalPaths() = SavedPaths;
        LastUsed() = {};
    }
    // The case's file must already be in place when this is called. The stores are attached before
    // InitFirst and Init, and the session and paper panel are then waited for because they are not
    // assumed to exist once the window is shown.
    void Start()
    {
        Main = std::make_unique<TConfigStore>(GetConfigFilePath(), true);
        Casual = std::make_unique<TConfigStore>(GetExtraConfigFilePath(), false);
        TPaintingSessionOptions options;
        options.Width = 192;
        options.Height = 128;
        Form = MakeMainWindow(options, TWindowPanels::None());  // paper windows only: no whole-program check
        // The form gets raw pointers; the fixture keeps ownership, so both stores must outlive the
        // form.
        Form->Stored().FormStorage = Main.get();
        Form->Stored().CasualStorage = Casual.get();
        Form->Life().InitFirst();
        Form->Life().Init();
        Form->resize(640, 480);
        Form->show();
        ASSERT_TRUE(WaitUntil([&] { return Form->Session() != nullptr; }, 20000)) << "no painting session";
        ASSERT_TRUE(WaitUntil([&] { return Form->Tools().PaperMatPanel() != nullptr; }, 20000)) << "no paper panel";
        QApplication::processEvents();
    }
    // The form goes first because it holds raw pointers to both stores. Once this returns,
    // anything written by closing is on disk and the file can be compared.
    void Quit()
    {
        Form.reset();
        Main.reset();
        Casual.reset();
    }
    // Worked out from the global path at each call, so it names the temporary file only between
    // SetUp and the restore in TearDown.
    fs::path File() const { return fs::path(GlobalPaths().INIFileCustomPath) / "Paper.cfg"; }

    TTempDir Dir;
    std::unique_ptr<TConfigStore> Main, Casual;
    TGlobalPaths SavedPaths;
    QStringList Asked;
};

TEST_P(PaperPresetFile, StartsKeepsValuesSaneAndTheFileAsItWas)
{
    const THostileCase& c = GetParam();
    c.Make(File());
    // Noted before the start, since a folder has no bytes to compare and is checked afterwards
    // only for still being a folder.
    const bool wasFolder = fs::is_directory(File());
    const std::string before = wasFolder ? std::string() : Bytes(File());

    // A fatal assertion inside Start returns only from Start; this wrapper stops the test too,
    // before it uses a session that may be null.
    ASSERT_NO_FATAL_FAILURE(Start());
    TSettingsModel& model = Form->Session()->Settings();
    for (TSettingId id : {sFrameImageSlider_Absorbance, sFrameSlider_Omega}) {
        const double v = model.Value(id);
        const TSettingInfo& row = SettingInfo(id);
        // Finiteness and range catch different things: 1e308 is a finite double, so only the range
        // check can reject it.
        EXPECT_TRUE(std::isfinite(v)) << row.Control;
        EXPECT_GE(v, row.Min) << row.Control;
        EXPECT_LE(v, row.Max) << row.Control;
    }
    EXPECT_FALSE(Form->Frames().SimulationPausedByUser()) << "the simulation is not left paused";
    EXPECT_GE(Form->Tools().PaperMatPanel()->PresetBox()->count(), 1) << "a preset to paint with";
    if (c.Refused) {
        const QString all = Asked.join(QStringLiteral("\n"));
        EXPECT_TRUE(all.contains(QStringLiteral("Paper.cfg"))) << "the refusal names the file: " << all.toStdString();
    }
    // The painting still paints.
    ASSERT_TRUE(RunFrames(3));
    // Closing comes before the comparison because a write on quitting is what the checks below
    // look for.
    Quit();

    if (wasFolder) {
        EXPECT_TRUE(fs::is_directory(File())) << "the folder in the file's place is left alone";
    } else if (c.Refused) {
        // Compared only for refused files; one that was accepted with bad values may be rewritten
        // on quitting.
        EXPECT_EQ(Bytes(File()), before) << "a refused file is never written over";
    }
}

// "Truncated" keeps the first half of a good set. "TwentyMegabytes" appends 20 * 1,048,576 =
// 20,971,520 bytes to a good set, so its beginning is still well formed. "Folder" creates
// Paper.cfg as a directory with a child, and a non-empty directory can't be removed by a plain
// file delete.
const THostileCase HostileCases[] = {
    {"Truncated", [](const fs::path& f) { const std::string t = PaperSet("0.7"); WriteBytes(f.string(), t.substr(0, t.size() / 2)); }, false},
    {"NaN", [](const fs::path& f) { WriteBytes(f.string(), PaperSet("nan")); }, false},
    {"Huge", [](const fs::path& f) { WriteBytes(f.string(), PaperSet("1e308")); }, false},
    {"Infinite", [](const fs::path& f) { WriteBytes(f.string(), PaperSet("-inf")); }, false},
    {"CountNegative", [](const fs::path& f) { WriteBytes(f.string(), PaperSet("0.7", "-1")); }, true},
    {"CountHuge", [](const fs::path& f) { WriteBytes(f.string(), PaperSet("0.7", "1000000000")); }, true},
    {"TwentyMegabytes", [](const fs::path& f) { WriteBytes(f.string(), PaperSet("0.7") + std::string(20u << 20, 'x')); }, true},
    {"Folder", [](const fs::path& f) { fs::create_directories(f / "inside"); }, false},
};
// Name becomes the last part of the test's name, so GoogleTest needs it unique within the table
// and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Table, PaperPresetFile, ::testing::ValuesIn(HostileCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// The paper formats ("PaperUsage.cfg") at start: a good one sizes the empty sheet; a damaged file
// or a format no paper can take is refused naming the file (and the format), the sheet keeps its
// size, the simulation runs, and the file is left as it was.
struct TUsageCase {
    const char* Name;
    std::function<void(const fs::path& file)> Make;
    // Stricter than in the preset table: true demands a message naming the file, false demands
    // that no question was asked at all.
    bool Refused;
    // The size expected after the start: the format's own when it is accepted, otherwise the 192 x
    // 128 given in the session options.
    TDim2D Sheet;
};

// Height is fixed at 320, so width "256" should give a 256 x 320 sheet. Only width, scale and
// count vary, which ties each refusal to one field.
std::string UsageSet(const std::string& width, const std::string& scale = "1", const std::string& count = "")
{
    return ProfileSetText(PaperUsageProfileKind,
                          {{"Scroll",
                            {{"PaintMapDim.Width", width},
                             {"PaintMapDim.Height", "320"},
                             {"LBMRatio", "1"},
                             {"DMRatio", "4"},
                             {"OutputScale", scale}}}},
                          count);
}

class PaperUsageFile : public TFormMainFixture, public testing::WithParamInterface<TUsageCase> {};

TEST_P(PaperUsageFile, StartsWithTheFormatOrRefusesIt)
{
    const TUsageCase& c = GetParam();
    TTempDir dir;
    const TGlobalPaths saved = GlobalPaths();
    GlobalPaths().INIFileCustomPath = dir.Path() + "/Config/";
    fs::create_directories(GlobalPaths().INIFileCustomPath);
    QStringList asked;
    // The handler refers to the local list, so it is replaced by an empty one before the test
    // returns.
    TModalAnswerer::SetHandler([&asked](const TModalQuestion& q) {
        asked << q.Text;
        return q.Buttons.contains("OK") ? QStringLiteral("OK") : q.Default;
    });
    const fs::path file = fs::path(GlobalPaths().INIFileCustomPath) / "PaperUsage.cfg";
    c.Make(file);
    const bool wasFolder = fs::is_directory(file);
    const std::string before = wasFolder ? std::string() : Bytes(file);
    {
        // The stores live only in this block, so they are closed before the file is compared
        // below.
        TConfigStore main(GetConfigFilePath(), true), casual(GetExtraConfigFilePath(), false);
        TPaintingSessionOptions options;
        options.Width = 192;
        options.Height = 128;
        Form = MakeMainWindow(options, TWindowPanels::None());  // paper windows only: no whole-program check
        Form->Stored().FormStorage = &main;
        Form->Stored().CasualStorage = &casual;
        Form->Life().InitFirst();
        Form->Life().Init();
        Form->resize(640, 480);
        Form->show();
        ASSERT_TRUE(WaitUntil([&] { return Form->Tools().PaperOpPanel() != nullptr; }, 20000)) << "no paper operations panel";
        QApplication::processEvents();
        // Checks both the grid the simulation runs on and the size recorded in the paper, so a
        // format applied to only one of them fails.
        EXPECT_EQ(Form->Session()->Sim().GridDim(TSimGrid::sgPaint), c.Sheet);
        EXPECT_EQ(Form->Session()->Paper().PaintSimDimensons.TargetPaintMapDim, c.Sheet);
        EXPECT_FALSE(Form->Frames().SimulationPausedByUser()) << "the simulation is not left paused";
        const QString all = asked.join(QStringLiteral("\n"));
        if (c.Refused) EXPECT_TRUE(all.contains(QStringLiteral("PaperUsage.cfg"))) << all.toStdString();
        else EXPECT_TRUE(asked.isEmpty()) << all.toStdString();
        ASSERT_TRUE(RunFrames(3));
        // The form is a fixture member and would outlive the two local stores it points to, so it
        // is destroyed before the block ends.
        Form.reset();
    }
    TModalAnswerer::SetHandler({});
    GlobalPaths() = saved;
    LastUsed() = {};
    // Unlike the preset test, the bytes are compared for accepted files too: starting and quitting
    // must not rewrite even a good one.
    if (wasFolder) EXPECT_TRUE(fs::is_directory(file)) << "the folder in the file's place is left alone";
    else EXPECT_EQ(Bytes(file), before) << "the file is as it was";
}

// The good sheet, 256 x 320, differs from the 192 x 128 fallback in both directions, so a format
// that was silently ignored can't pass. In "Scale1e308" the width and height are good and the
// scale is a finite number, so the refusal must come from its size. "Folder" counts as refused
// here, so a message naming the file is required.
const TUsageCase UsageCases[] = {
    {"Good", [](const fs::path& f) { WriteBytes(f.string(), UsageSet("256")); }, false, {256, 320}},
    {"WidthNaN", [](const fs::path& f) { WriteBytes(f.string(), UsageSet("nan")); }, true, {192, 128}},
    {"WidthZero", [](const fs::path& f) { WriteBytes(f.string(), UsageSet("0")); }, true, {192, 128}},
    {"WidthBillion", [](const fs::path& f) { WriteBytes(f.string(), UsageSet("1000000000")); }, true, {192, 128}},
    {"Scale1e308", [](const fs::path& f) { WriteBytes(f.string(), UsageSet("256", "1e308")); }, true, {192, 128}},
    {"CountNegative", [](const fs::path& f) { WriteBytes(f.string(), UsageSet("256", "1", "-1")); }, true, {192, 128}},
    {"CountBillion", [](const fs::path& f) { WriteBytes(f.string(), UsageSet("256", "1", "1000000000")); }, true, {192, 128}},
    {"TwentyMegabytes", [](const fs::path& f) { WriteBytes(f.string(), UsageSet("256") + std::string(20u << 20, 'x')); }, true,
     {192, 128}},
    {"Folder", [](const fs::path& f) { fs::create_directories(f / "inside"); }, true, {192, 128}},
};
INSTANTIATE_TEST_SUITE_P(Table, PaperUsageFile, ::testing::ValuesIn(UsageCases),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace
} // namespace quillora::test
