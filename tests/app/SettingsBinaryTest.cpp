// The program's settings files across runs, under Xvfb as a user starts it: stored values come
// back, damaged files start the program with the defaults of the bad keys only (a console line
// each), and a file that cannot be read is never written over.
#include "foundation/Formatting.h"
#include "foundation/IniFile.h"
#include "params/SettingsStore.h"
#include "foundation/TestTempDir.h"
#include "platform/ui/ChildProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

namespace quillora {
namespace {

using namespace std::chrono_literals;
using test::TChildProcess;
namespace fs = std::filesystem;
using TLines = std::vector<std::string>;

// The name the main settings file keeps the interface language under.
std::string ScrambledLanguageKey() { return EncryptString("UILanguage", StoredNameScrambleKey); }

class SettingsBinary : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(Run());
        fs::permissions(Run(), fs::perms::owner_all);
        fs::create_directories(Dir.Path() + "/work");
        // The first start lays out the user folder (and asks the language once).
        TLines lines;
        ASSERT_EQ(RunToEnd("ok", lines), 0);
        ASSERT_TRUE(fs::is_directory(Config()));
    }
    std::string Run() const { return Dir.Path() + "/run"; }
    std::string Config() const { return Dir.Path() + "/data/Quillora/Quillora x64/Config/"; }

    // Runs with the console copied to stderr until the first frame, then quits as the program does.
    int RunToEnd(const std::string& answers, TLines& lines, const std::vector<std::pair<std::string, std::string>>& extra = {})
    {
        std::vector<std::pair<std::string, std::string>> env{{"XDG_DATA_HOME", Dir.Path() + "/data"},
                                                             {"XDG_RUNTIME_DIR", Run()},
                                                             {"QUILLORA_MODAL_ANSWERS", answers},
                                                             {"QUILLORA_STARTUP_PROBE", "1"}};
        env.insert(env.end(), extra.begin(), extra.end());
        TChildProcess p(QUILLORA_BINARY, {"debug"}, env, Dir.Path() + "/work", true);
        while (auto line = p.ReadLine(60s)) lines.push_back(*line);
        return p.WaitExit(20s).value_or(-99);
    }
    static int Count(const TLines& lines, const std::string& text)
    {
        return int(std::count_if(lines.begin(), lines.end(),
                                 [&](const std::string& l) { return l.find(text) != std::string::npos; }));
    }
    static std::string Value(const std::string& file, const std::string& section, const std::string& key)
    {
        return TMemIniFile(file).ReadString(section, key, "<missing>");
    }
    static void Write(const std::string& file, const std::string& bytes)
    {
        std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    }

    TTempDir Dir;
};

TEST_F(SettingsBinary, StoredValuesComeBackAndBadOnesKeepTheirDefaults)
{
    // The program wrote every stored setting at its first exit, in today's keys.
    ASSERT_EQ(Value(Config() + "Norvik.cfg", "FormSettings", "FrameSlider_wetDarkening.Value"), "0.2");
    ASSERT_EQ(Value(Config() + "Norvik_extra.cfg", "FormSettings", "ComboBox_UndoLevel.ItemIndex"), "0");

    std::string main = "[FormSettings]\n"
                       "FrameSlider_wetDarkening.Value=0.35\n"
                       "SpinEdit_vis_scale.Value=nan\n"
                       "FrameSlider_Cursor_Size.Value=1e39\n"
                       "FrameSlider_FPSMod.Value=" + std::string(10 << 20, '9') + "\n"
                       "CheckBox_Brush_AutoHide.Checked=0\n"
                       "FrameSlider_Stripe_Mul.Va";  // cut off while it was written
    Write(Config() + "Norvik.cfg", main);
    // The casual file saved as UTF-16 without a byte-order mark.
    std::string casual;
    for (char c : std::string("[FormSettings]\r\nComboBox_UndoLevel.ItemIndex=7\r\n")) casual += std::string{c, '\0'};
    Write(Config() + "Norvik_extra.cfg", casual);

    TLines lines;
    ASSERT_EQ(RunToEnd("", lines), 0);
    EXPECT_EQ(Count(lines, "first-frame"), 1);
    for (const char* key : {"SpinEdit_vis_scale.Value = \"nan\": not a number",
                            "FrameSlider_Cursor_Size.Value = \"1e39\": out of range",
                            "FrameSlider_FPSMod.Value = \"999"})
        EXPECT_EQ(Count(lines, std::string("Norvik.cfg: [FormSettings] ") + key), 1) << key;
    EXPECT_EQ(Count(lines, "(10485760 bytes)"), 1) << "the long value is cut on the console";
    // The stored settings are in before the first frame is painted (the start-up's trace).
    auto first = [&](const std::string& text) {
        return std::find_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; }) -
               lines.begin();
    };
    EXPECT_LT(first("Start-up:"), first("settings restored"));
    EXPECT_LT(first("settings restored"), first("first frame painted"));
    EXPECT_LT(first("first frame painted"), std::ptrdiff_t(lines.size()));

    // What the program held at its exit: the good values, and the defaults of the bad ones.
    const std::string file = Config() + "Norvik.cfg";
    EXPECT_EQ(Value(file, "FormSettings", "FrameSlider_wetDarkening.Value"), "0.35");
    EXPECT_EQ(Value(file, "FormSettings", "CheckBox_Brush_AutoHide.Checked"), "0");
    EXPECT_EQ(Value(file, "FormSettings", "SpinEdit_vis_scale.Value"), "1");
    EXPECT_EQ(Value(file, "FormSettings", "FrameSlider_Cursor_Size.Value"), "1");
    EXPECT_EQ(Value(file, "FormSettings", "FrameSlider_FPSMod.Value"), "1");
    EXPECT_LT(fs::file_size(file), 100000u);
    EXPECT_EQ(Value(Config() + "Norvik_extra.cfg", "FormSettings", "ComboBox_UndoLevel.ItemIndex"), "7");
}

// What the program writes at its exit, read by Python's strict INI reader (names kept, no
// interpolation): the settings window's keys in the order of its two lists, the main file's own
// four in the main file only, the toggles, roll-ups and items in the file that keeps them.
TEST_F(SettingsBinary, BothFilesKeepTheWindowsKeysInItsOrder)
{
    const std::string main =
        "CheckBox_UseSpecialVis.Checked CheckBox_Display_Handle.Checked FrameSlider_Motion_Thres.Value "
        "FrameSlider_Cursor_Size.Value FrameSlider_Stripe_AA_Width.Value Colors1.Checked Brush1.Checked Layers1.Checked "
        "PaperOperation1.Checked PaperMaterial1.Checked SFX1.Checked scExPanel_Input.RollUpState "
        "scExPanel_MainActions.RollUpState scExPanel_Rendering_Adv.RollUpState scExPanel_System.RollUpState "
        "scExPanel_UI_Adv.RollUpState scExPanel_View.RollUpState scExPanel_Windows.RollUpState "
        "ComboBox_Beta_Level.ItemIndex OilPaint1.Checked CheckBox_DebugUndoBuffer.Checked "
        "ControllerMode UserMode " + ScrambledLanguageKey() + " GeometricAidAngle BrushTiltControlMode";
    const std::string casual =
        "CheckBox_UseSpecialVis.Checked FrameSlider_Cursor_Size.Value SFX1.Checked scExPanel_Windows.RollUpState "
        "Button_Toggle_WholeView.Down SpdBtn_PopupColorPicker.Down Panel_Global_Desktop_Profile.RollUpState "
        "scExPanel_Debug.RollUpState scExPanel_Debug_Paint_Sim.RollUpState scExPanel_Debug_PenID.RollUpState "
        "CheckBox_BarrelButton_AdjustBrushTilt.Checked ComboBox_UndoLevel.ItemIndex Button_Toggle_HUDConsole.Down "
        "Button_Toggle_HUDSettlePaintTimer.Down Button_Toggle_HUDBrushTilt.Down "
        "scExPanel_VexelRendering.RollUpState scExPanel_PaintLifting.RollUpState "
        "ControllerMode UserMode SystemMode UILanguage GeometricAidAngle MainTabIndex";
    const std::string script =
        "import configparser, sys\n"
        "c = configparser.ConfigParser(strict=True, interpolation=None)\n"
        "c.optionxform = str\n"
        "c.read(sys.argv[1], encoding='utf-8')\n"
        "want = sys.argv[2].split()\n"
        "keys = [k for k in c['FormSettings'] if k in want]\n"
        "print('missing:' + ''.join(' ' + k for k in want if k not in keys))\n"
        "print('order: ' + ('kept' if keys == want else ' '.join(keys)))\n"
        "print('main only:' + ''.join(' ' + k for k in sys.argv[3].split() if k in c['FormSettings']))\n";
    const std::string mainOnly = "ComboBox_Beta_Level.ItemIndex OilPaint1.Checked CheckBox_DebugUndoBuffer.Checked "
                                 "FrameSlider_wetDarkening.Value " + ScrambledLanguageKey();
    struct TFile {
        const char* Name;
        const std::string& Keys;
        std::string MainOnly;  // the keys of mainOnly the file holds
    };
    const TFile files[] = {{"Norvik.cfg", main, "main only: " + mainOnly},
                           {"Norvik_extra.cfg", casual, "main only: FrameSlider_wetDarkening.Value"}};
    for (const TFile& f : files) {
        SCOPED_TRACE(f.Name);
        TChildProcess python("/usr/bin/python3", {"-c", script, Config() + f.Name, f.Keys, mainOnly}, {}, "", true);
        TLines lines;
        while (auto line = python.ReadLine(30s)) lines.push_back(*line);
        ASSERT_EQ(python.WaitExit(30s).value_or(-99), 0);
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_EQ(lines[0], "missing:");
        EXPECT_EQ(lines[1], "order: kept");
        EXPECT_EQ(lines[2], f.MainOnly);
    }
    // The language: scrambled in the main file only, plainly in the casual file with its default.
    EXPECT_EQ(Value(Config() + "Norvik.cfg", "FormSettings", "UILanguage"), "<missing>");
    EXPECT_EQ(Value(Config() + "Norvik.cfg", "FormSettings", ScrambledLanguageKey()), "0");
    EXPECT_EQ(Value(Config() + "Norvik_extra.cfg", "FormSettings", "UILanguage"), "0");
}

// The window's named values come back from the main file whatever the casual file says; the
// language the main file records is the run's own, which the language file decides.
TEST_F(SettingsBinary, NamedValuesComeBackAndTheLanguageIsTheRunsOwn)
{
    const std::string mainFile = Config() + "Norvik.cfg", casualFile = Config() + "Norvik_extra.cfg";
    TMemIniFile main(mainFile);
    main.WriteString("FormSettings", "UserMode", "2");
    main.WriteString("FormSettings", "BrushTiltControlMode", "2");
    main.WriteString("FormSettings", "GeometricAidAngle", "45");
    main.WriteString("FormSettings", ScrambledLanguageKey(), "5");
    main.UpdateFile();
    TMemIniFile casual(casualFile);
    casual.WriteString("FormSettings", "UserMode", "1");
    casual.WriteString("FormSettings", "UILanguage", "4");
    casual.UpdateFile();
    Write(Dir.Path() + "/data/Quillora/Quillora x64/Language.ini", "[Main]\nLang=8\n");

    TLines lines;
    ASSERT_EQ(RunToEnd("", lines), 0);
    EXPECT_EQ(Count(lines, "first-frame"), 1);
    EXPECT_EQ(Count(lines, "No settings file"), 0);
    struct TCase {
        const std::string& File;
        std::string Key;
        const char* Value;
    };
    const TCase cases[] = {
        {mainFile, "UserMode", "2"},
        {mainFile, "BrushTiltControlMode", "2"},
        {mainFile, "GeometricAidAngle", "45"},
        {mainFile, ScrambledLanguageKey(), "8"},
        {mainFile, "UILanguage", "<missing>"},
        {casualFile, "UserMode", "0"},
        {casualFile, "UILanguage", "0"},
        {casualFile, ScrambledLanguageKey(), "<missing>"},
    };
    for (const TCase& c : cases) EXPECT_EQ(Value(c.File, "FormSettings", c.Key), c.Value) << c.File << " " << c.Key;
}

// Without the main settings file the start gives the blur 6 passes and shows the colour panel;
// with it, neither.
TEST_F(SettingsBinary, AStartWithoutTheMainFileShowsPaintLoadAndSixBlurPasses)
{
    for (const bool present : {false, true}) {
        SCOPED_TRACE(present ? "with the main file" : "without it");
        if (!present) fs::remove(Config() + "Norvik.cfg");
        TLines lines;
        ASSERT_EQ(RunToEnd("", lines), 0);
        EXPECT_EQ(Count(lines, "first-frame"), 1);
        EXPECT_EQ(Count(lines, "No settings file: 6 blur passes, \"Paint Load\" shown"), present ? 0 : 1);
        EXPECT_TRUE(fs::exists(Config() + "Norvik.cfg"));
    }
}

TEST_F(SettingsBinary, AFileThatCannotBeReadIsLeftAsItIs)
{
    // A folder where the casual file should be, and an older main file to be read once.
    fs::remove(Config() + "Norvik_extra.cfg");
    fs::create_directory(Config() + "Norvik_extra.cfg");
    Write(Config() + "Norvik.cfg", "[FormSettings]\nFrameSlider_wetDarkening=0.45\n");

    TLines lines;
    ASSERT_EQ(RunToEnd("", lines), 0);
    EXPECT_EQ(Count(lines, "first-frame"), 1);
    EXPECT_GE(Count(lines, "Norvik_extra.cfg could not be read"), 1);
    EXPECT_TRUE(fs::is_directory(Config() + "Norvik_extra.cfg"));
    EXPECT_EQ(Value(Config() + "Norvik.cfg", "FormSettings", "FrameSlider_wetDarkening.Value"), "0.45");
    EXPECT_EQ(Value(Config() + "Norvik.cfg", "FormSettings", "FrameSlider_wetDarkening"), "<missing>");
}

// More damage: a word for a list, a huge number, junk bytes between good lines; the good values
// still apply and each bad key is named with its file. Then a folder the program may not write
// in: it starts, and the values it read stay.
TEST_F(SettingsBinary, HostileValuesAndAReadOnlyFolder)
{
    const std::string file = Config() + "Norvik.cfg";
    fs::remove(Config() + "Norvik_extra.cfg");  // whose shared keys would win
    Write(file, "[FormSettings]\n"
                "FrameSlider_wetDarkening.Value=0.3\n"
                "UserMode=abc\n"
                "\x01\xff\xfe\x80junk\x7f\n"
                "FrameSlider_Cursor_Size.Value=1e308\n"
                "CheckBox_Brush_AutoHide.Checked=0\n");
    TLines lines;
    ASSERT_EQ(RunToEnd("", lines), 0);
    EXPECT_EQ(Count(lines, "first-frame"), 1);
    for (const char* key : {"UserMode = \"abc\"", "FrameSlider_Cursor_Size.Value = \"1e308\""})
        EXPECT_EQ(Count(lines, std::string("Norvik.cfg: [FormSettings] ") + key), 1) << key;
    EXPECT_EQ(Value(file, "FormSettings", "FrameSlider_wetDarkening.Value"), "0.3");
    EXPECT_EQ(Value(file, "FormSettings", "CheckBox_Brush_AutoHide.Checked"), "0");
    EXPECT_EQ(Value(file, "FormSettings", "UserMode"), "0");
    EXPECT_EQ(Value(file, "FormSettings", "FrameSlider_Cursor_Size.Value"), "1");

    // A folder it may not write in: it starts, and what it read stays.
    fs::permissions(Config(), fs::perms::owner_read | fs::perms::owner_exec);
    lines.clear();
    const int status = RunToEnd("", lines);
    fs::permissions(Config(), fs::perms::owner_all);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(Count(lines, "first-frame"), 1);
    EXPECT_EQ(Value(file, "FormSettings", "FrameSlider_wetDarkening.Value"), "0.3");
    EXPECT_EQ(Value(file, "FormSettings", "CheckBox_Brush_AutoHide.Checked"), "0");
}

// A program the painting is made with (the paper's texture is prepared in it).
constexpr const char* FaultyShader = "ShOpPaperTexture";

// Every file of the user's folder, with its bytes.
std::map<std::string, std::string> FolderBytes(const std::string& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
        // The usage log records every run and its errors.
        if (!e.is_regular_file() || e.path().filename() == "Usage.log") continue;
        std::ifstream in(e.path(), std::ios::binary);
        files[e.path().string()] = std::string(std::istreambuf_iterator<char>(in), {});
    }
    return files;
}

// A driver that refuses a program the painting is made with: the program says it cannot paint,
// ends with an error and leaves every file of the user's folder as it was, settings included.
TEST_F(SettingsBinary, AShaderFailureAtTheStartEndsTheRunAndWritesNoFile)
{
    Write(Config() + "Norvik.cfg", "[FormSettings]\nFrameSlider_wetDarkening.Value=0.35\n");
    const std::map<std::string, std::string> before = FolderBytes(Dir.Path() + "/data");
    TLines lines;
    EXPECT_NE(RunToEnd("", lines, {{"QUILLORA_FAULTY_SHADER", FaultyShader}}), 0);
    EXPECT_GE(Count(lines, "cannot paint"), 1);
    EXPECT_GE(Count(lines, std::string(FaultyShader) + ": fragment compile failed"), 1);
    EXPECT_EQ(Count(lines, "first-frame"), 0);
    const std::map<std::string, std::string> after = FolderBytes(Dir.Path() + "/data");
    for (const auto& [file, bytes] : before) {
        const auto it = after.find(file);
        EXPECT_TRUE(it != after.end() && it->second == bytes) << file << " changed";
    }
    for (const auto& [file, bytes] : after) EXPECT_TRUE(before.count(file)) << file << " was written";
}

} // namespace
} // namespace quillora
