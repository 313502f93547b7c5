// The settings model in the two settings files: keys, the round trip, hostile values, the
// older key form, the casual file's precedence and the replay after a restore.
#include "params/SettingsStore.h"

#include "foundation/Formatting.h"
#include "foundation/IniFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace quillora {
namespace {

using enum TSettingId;

struct TKeyCase {
    const char* Name;
    TSettingId Id;
    const char* Key;
};
std::ostream& operator<<(std::ostream& os, const TKeyCase& c) { return os << c.Name; }

const TKeyCase KeyCases[] = {
    {"CheckBox", sCheckBox_Shadow, "CheckBox_Shadow.Checked"},
    {"Slider", sFrameSlider_wetDarkening, "FrameSlider_wetDarkening.Value"},
    {"ComboBox", sComboBox_UndoLevel, "ComboBox_UndoLevel.ItemIndex"},
    {"Switch", sscGPSwitch_BlackAndWhite, "scGPSwitch_BlackAndWhite.State"},
    {"SpeedButton", sSpdBtn_Sprayer_Gaussian, "SpdBtn_Sprayer_Gaussian.Down"},
    {"ColorButton", sFrLayers_FrColorButton_PaperBaseColor, "FrColorButton_PaperBaseColor.SelectedColor"},
    {"NamedValue", sGeometricAidAngle, "GeometricAidAngle"},
    {"ListKeptAsNamedValue", sComboBox_User_Mode, "UserMode"},
    {"TiltListKeptAsNamedValue", sComboBoxEx_SurfaceTiltMode, "ControllerMode"},
    {"LanguageList", sComboBoxEx_UI_Language, "UILanguage"},
    {"PageStack", sPageControlMain, "PageControlMain.ActivePage"},
    {"KeptForAPanel", srawUnit, "rawUnit"},
    {"KeptForTheBrush", sEasyWetnessLevel, "EasyWetnessLevel"},
};

class SettingsStoreKey : public ::testing::TestWithParam<TKeyCase> {};

TEST_P(SettingsStoreKey, IsControlDotProperty)
{
    EXPECT_EQ(StoredSettingKey(GetParam().Id), GetParam().Key);
}
INSTANTIATE_TEST_SUITE_P(Kinds, SettingsStoreKey, ::testing::ValuesIn(KeyCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// Every stored row away from its default, in its range.
void MoveEveryStoredRow(TSettingsModel& m)
{
    for (const TSettingInfo& row : SettingsTable)
        if (KeptInSettingsFile(row.Id, TSettingsFile::sfMain) || KeptInSettingsFile(row.Id, TSettingsFile::sfCasual))
            m.SetValue(row.Id, row.Default == row.Max ? row.Min : row.Max);
}

TEST(SettingsStore, BothFilesReadBackEveryStoredValue)
{
    TSettingsModel saved;
    MoveEveryStoredRow(saved);
    saved.SetValue(sFrameSlider_wetDarkening, 0.37);
    TMemIniFile main, casual;
    main.WriteString("FormMain", "ClientWidth", "900");  // another window's section stays
    SaveSettingsFile(saved, main, TSettingsFile::sfMain);
    SaveSettingsFile(saved, casual, TSettingsFile::sfCasual);
    EXPECT_EQ(main.ReadString("FormMain", "ClientWidth", ""), "900");
    EXPECT_EQ(main.ReadString("FormSettings", "FrameSlider_wetDarkening.Value", ""), "0.37");
    EXPECT_FALSE(main.ValueExists("FormSettings", "ComboBox_UndoLevel.ItemIndex")) << "a casual row stays out of the main file";
    EXPECT_TRUE(casual.ValueExists("FormSettings", "ComboBox_UndoLevel.ItemIndex"));
    // Main rows go to both files, but for the settings window's four of the main file only.
    EXPECT_TRUE(casual.ValueExists("FormSettings", "scExPanel_View.RollUpState"));
    for (const char* key : {"OilPaint1.Checked", "ComboBox_Beta_Level.ItemIndex", "CheckBox_DebugUndoBuffer.Checked"}) {
        EXPECT_TRUE(main.ValueExists("FormSettings", key)) << key;
        EXPECT_FALSE(casual.ValueExists("FormSettings", key)) << key;
    }

    // Written and read as text, as the files are.
    TMemIniFile mainRead, casualRead;
    mainRead.SetText(main.Text());
    casualRead.SetText(casual.Text());
    TSettingsModel loaded;
    EXPECT_TRUE(RestoreSettingsFile(loaded, mainRead, TSettingsFile::sfMain).Problems.empty());
    EXPECT_TRUE(RestoreSettingsFile(loaded, casualRead, TSettingsFile::sfCasual).Problems.empty());
    for (const TSettingInfo& row : SettingsTable) {
        const bool stored = (KeptInSettingsFile(row.Id, TSettingsFile::sfMain) || KeptInSettingsFile(row.Id, TSettingsFile::sfCasual)) &&
                            RestoredFromSettingsFile(row.Id);
        EXPECT_EQ(loaded.Value(row.Id), stored ? saved.Value(row.Id) : row.Default) << SettingKey(row.Id);
    }
}

// The settings window's named values: the main file keeps them (the language under its
// scrambled name, for the record only), the casual file their defaults, which restore nothing.
TEST(SettingsStore, TheWindowsNamedValuesAreTheMainFiles)
{
    const std::string scrambled = EncryptString("UILanguage", StoredNameScrambleKey);
    ASSERT_NE(scrambled, "UILanguage");
    TSettingsModel saved;
    saved.SetItemIndex(sComboBox_User_Mode, 2);
    saved.SetItemIndex(sComboBoxEx_BrushTiltControl, 3);
    saved.SetItemIndex(sComboBoxEx_UI_Language, 8);
    saved.SetValue(sGeometricAidAngle, 30);
    saved.SetItemIndex(sPageControlMain, 2);
    saved.SetValue(sFrameSlider_Eraser_Strength, 0.8);
    saved.SetChecked(srawUnit, true);
    saved.SetValue(sEasyWetnessLevel, 9);
    saved.SetItemIndex(sComboBoxEx_Brush_Visual, 2);
    TMemIniFile main, casual;
    SaveSettingsFile(saved, main, TSettingsFile::sfMain);
    SaveSettingsFile(saved, casual, TSettingsFile::sfCasual);
    struct TCase {
        const char* Key;
        const char* Main;    // "" not in the file
        const char* Casual;
    };
    const TCase cases[] = {
        {"UserMode", "2", "0"},
        {"BrushShader", "2", "0"},
        {"BrushTiltControlMode", "3", "0"},
        {"ControllerMode", "0", "0"},
        {"GeometricAidAngle", "30", "0"},
        {"UILanguage", "", "0"},
        {scrambled.c_str(), "8", ""},
        {"MainTabIndex", "2", "3"},
        {"PageControlMain.ActivePage", "TabSheet_Layers", ""},
        {"EraserStength", "0.8", "0.5"},
        {"rawUnit", "1", "0"},
        {"EasyWetnessLevel", "9", "0"},
        {"SystemMode", "", "2"},
        {"ComboBox_User_Mode.ItemIndex", "", ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Key);
        EXPECT_EQ(main.ReadString("FormSettings", c.Key, ""), c.Main);
        EXPECT_EQ(main.ValueExists("FormSettings", c.Key), *c.Main != 0);
        EXPECT_EQ(casual.ReadString("FormSettings", c.Key, ""), c.Casual);
        EXPECT_EQ(casual.ValueExists("FormSettings", c.Key), *c.Casual != 0);
    }
    // The values come back from the main file; the casual file's defaults do not win.
    TSettingsModel loaded;
    RestoreSettingsFile(loaded, main, TSettingsFile::sfMain);
    RestoreSettingsFile(loaded, casual, TSettingsFile::sfCasual);
    EXPECT_EQ(loaded.ItemIndex(sComboBox_User_Mode), 2);
    EXPECT_EQ(loaded.ItemIndex(sComboBoxEx_Brush_Visual), 2);
    EXPECT_EQ(loaded.ItemIndex(sComboBoxEx_BrushTiltControl), 3);
    EXPECT_EQ(loaded.Value(sGeometricAidAngle), 30);
    EXPECT_EQ(loaded.ItemIndex(sPageControlMain), 2);
    EXPECT_EQ(loaded.Value(sFrameSlider_Eraser_Strength), 0.8);
    EXPECT_TRUE(loaded.Checked(srawUnit));
    EXPECT_EQ(loaded.Value(sEasyWetnessLevel), 9);
    EXPECT_EQ(loaded.ItemIndex(sComboBoxEx_UI_Language), 0) << "the language file decides the language";

    // A main file of an earlier version kept the level under the list's own key.
    TMemIniFile older;
    older.SetText("[FormSettings]\nComboBox_User_Mode.ItemIndex=1\n");
    TSettingsModel fromOlder;
    EXPECT_TRUE(RestoreSettingsFile(fromOlder, older, TSettingsFile::sfMain).OlderFormat);
    EXPECT_EQ(fromOlder.ItemIndex(sComboBox_User_Mode), 1);
    SaveSettingsFile(fromOlder, older, TSettingsFile::sfMain);
    EXPECT_FALSE(older.ValueExists("FormSettings", "ComboBox_User_Mode.ItemIndex"));
    EXPECT_EQ(older.ReadString("FormSettings", "UserMode", ""), "1");
}

// The window keeps two values a second time under names of its own, which win over the rows'
// own keys; the page shown is kept by its page's name.
TEST(SettingsStore, TheWindowsSecondKeysWinAndThePageIsKeptByName)
{
    struct TCase {
        const char* Name;
        const char* Text;  // the main file's [FormSettings] and [FrBrush] lines
        TSettingId Id;
        double Value;
        const char* Problem;  // "" none
    };
    const TCase cases[] = {
        {"EraserByItsSecondKey", "[FrBrush]\nFrameSlider_Eraser_Strength.Value=0.2\n[FormSettings]\nEraserStength=0.7\n",
         sFrameSlider_Eraser_Strength, 0.7, ""},
        {"EraserByItsOwnKeyAlone", "[FrBrush]\nFrameSlider_Eraser_Strength.Value=0.2\n", sFrameSlider_Eraser_Strength, 0.2, ""},
        {"EraserSecondKeyOutOfRange", "[FrBrush]\nFrameSlider_Eraser_Strength.Value=0.2\n[FormSettings]\nEraserStength=3\n",
         sFrameSlider_Eraser_Strength, 0.2, "[FormSettings] EraserStength = \"3\": out of range"},
        {"PageByName", "[FormSettings]\nPageControlMain.ActivePage=TabSheet_Brushes\n", sPageControlMain, 3, ""},
        {"PageByIndexWins", "[FormSettings]\nPageControlMain.ActivePage=TabSheet_Brushes\nMainTabIndex=6\n", sPageControlMain, 6, ""},
        {"PageOfNoName", "[FormSettings]\nPageControlMain.ActivePage=TabSheet_Nowhere\n", sPageControlMain, 4,
         "[FormSettings] PageControlMain.ActivePage = \"TabSheet_Nowhere\": no such page"},
        {"PageIndexBeyondThePages", "[FormSettings]\nMainTabIndex=9\n", sPageControlMain, 4,
         "[FormSettings] MainTabIndex = \"9\": out of range"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TMemIniFile main;
        main.SetText(c.Text);
        TSettingsModel m;
        const TSettingsFileLoad load = RestoreSettingsFile(m, main, TSettingsFile::sfMain);
        EXPECT_EQ(m.Value(c.Id), c.Value);
        if (*c.Problem == 0) {
            EXPECT_TRUE(load.Problems.empty()) << load.Problems.front().ConsoleLine();
        } else {
            ASSERT_EQ(load.Problems.size(), 1u);
            EXPECT_NE(load.Problems.front().ConsoleLine().find(c.Problem), std::string::npos) << load.Problems.front().ConsoleLine();
        }
    }
}

TEST(SettingsStore, TheCasualFileIsRestoredLast)
{
    TMemIniFile main, casual;
    main.WriteString("FormSettings", "FrameSlider_wetDarkening.Value", "0.4");
    casual.WriteString("FormSettings", "FrameSlider_wetDarkening.Value", "0.6");
    TSettingsModel m;
    RestoreSettingsFile(m, main, TSettingsFile::sfMain);
    RestoreSettingsFile(m, casual, TSettingsFile::sfCasual);
    EXPECT_EQ(m.Value(sFrameSlider_wetDarkening), 0.6);
}

struct THostileCase {
    const char* Name;
    std::string Text;
    const char* Reason;
};
std::ostream& operator<<(std::ostream& os, const THostileCase& c) { return os << c.Name; }

const THostileCase HostileCases[] = {
    {"NaN", "nan", "not a number"},
    {"Infinity", "inf", "not a number"},
    {"TooLargeForAFloat", "1e39", "out of range"},
    {"BeyondTheRange", "7", "out of range"},
    {"BelowTheRange", "-0.5", "out of range"},
    {"Word", "darker", "not a number"},
    {"Empty", "", "not a number"},
    {"TenMegabytes", std::string(10 << 20, '7'), "not a number"},
    {"ControlBytes", std::string("0\x01\x02.3", 5), "not a number"},
};

class SettingsStoreHostile : public ::testing::TestWithParam<THostileCase> {};

// One bad value keeps that setting as it was and is reported with file and key; the values
// after it in the same file still apply.
TEST_P(SettingsStoreHostile, KeepsTheValueAndRestoresTheRest)
{
    const THostileCase& c = GetParam();
    TMemIniFile ini;
    ini.WriteString("FormSettings", "CheckBox_Shadow.Checked", "0");
    ini.WriteString("FormSettings", "FrameSlider_wetDarkening.Value", c.Text);
    ini.WriteString("FormSettings", "SpinEdit_vis_scale.Value", "2.5");
    ini.WriteString("FrLayers", "FrameImageSlider_Layer_Overall_Blend.Value", "0.25");
    TSettingsModel m;
    m.SetValue(sFrameSlider_wetDarkening, 0.45);
    const TSettingsFileLoad load = RestoreSettingsFile(m, ini, TSettingsFile::sfMain);

    EXPECT_EQ(m.Value(sFrameSlider_wetDarkening), 0.45);
    EXPECT_EQ(m.Value(sCheckBox_Shadow), 0);
    EXPECT_EQ(m.Value(sSpinEdit_vis_scale), 2.5);
    EXPECT_EQ(m.Value(sFrameImageSlider_Layer_Overall_Blend), 0.25);
    ASSERT_EQ(load.Problems.size(), 1u);
    const TSettingsFileProblem& p = load.Problems[0];
    EXPECT_EQ(p.Reason, c.Reason);
    const std::string line = p.ConsoleLine();
    EXPECT_NE(line.find("Norvik.cfg"), std::string::npos) << line;
    EXPECT_NE(line.find("[FormSettings] FrameSlider_wetDarkening.Value"), std::string::npos) << line;
    EXPECT_LT(line.size(), 300u) << "the console line repeats only the start of a long value";
    EXPECT_EQ(line.find('\x01'), std::string::npos);
}
INSTANTIATE_TEST_SUITE_P(Values, SettingsStoreHostile, ::testing::ValuesIn(HostileCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// Whole files damaged on disk: nothing crashes, and every key that still reads applies.
TEST(SettingsStore, DamagedFilesRestoreWhatStillReads)
{
    TSettingsModel saved;
    MoveEveryStoredRow(saved);
    TMemIniFile good;
    SaveSettingsFile(saved, good, TSettingsFile::sfMain);
    const std::string bytes = good.Text();

    auto restore = [](std::string_view fileBytes, TSettingsModel& m) {
        TMemIniFile ini;
        ini.SetText(fileBytes);
        return RestoreSettingsFile(m, ini, TSettingsFile::sfMain);
    };
    int stored = 0;
    for (const TSettingInfo& row : SettingsTable)
        stored += KeptInSettingsFile(row.Id, TSettingsFile::sfMain) && RestoredFromSettingsFile(row.Id);

    {   // cut in the middle: the values before the cut apply, the rest keep the defaults
        TSettingsModel m;
        const TSettingsFileLoad load = restore(bytes.substr(0, bytes.size() / 2), m);
        EXPECT_GT(load.Applied, stored / 4);
        EXPECT_LT(load.Applied, stored);
    }
    {   // flipped bits in key lines: at most the touched keys are lost (a flipped line break
        // joins two lines, so one byte can touch two keys). A byte of a section's heading is
        // moved past to the next key line: a broken heading loses its section.
        std::string flipped = bytes;
        for (std::size_t i : {bytes.size() / 4, bytes.size() / 2, bytes.size() * 3 / 4}) {
            auto lineStart = [&](std::size_t at) { return bytes.rfind('\n', at) == std::string::npos ? 0 : bytes.rfind('\n', at) + 1; };
            while (bytes[lineStart(i)] == '[' || bytes[lineStart(i)] == '\n' || bytes[i] == '\n') ++i;
            flipped[i] = char(flipped[i] ^ 0x55);
        }
        TSettingsModel m;
        const TSettingsFileLoad load = restore(flipped, m);
        EXPECT_GE(load.Applied, stored - 6);
    }
    for (bool bigEndian : {false, true}) {  // UTF-16 without a byte-order mark reads whole
        std::string utf16;
        for (char c : bytes) {
            if (bigEndian) utf16 += '\0';
            utf16 += c;
            if (!bigEndian) utf16 += '\0';
        }
        TSettingsModel m;
        const TSettingsFileLoad load = restore(MarkUnmarkedUtf16(utf16), m);
        EXPECT_EQ(load.Applied, stored) << (bigEndian ? "big-endian" : "little-endian");
        EXPECT_TRUE(load.Problems.empty());
        EXPECT_EQ(m.Value(sCheckBox_Shadow), saved.Value(sCheckBox_Shadow));
    }
}

TEST(SettingsStore, OnlyUnmarkedUtf16GetsAMark)
{
    EXPECT_EQ(MarkUnmarkedUtf16(std::string("[\0A\0]\0", 6)), std::string("\xFF\xFE[\0A\0]\0", 8));
    EXPECT_EQ(MarkUnmarkedUtf16(std::string("\0[\0A\0]", 6)), std::string("\xFE\xFF\0[\0A\0]", 8));
    for (const std::string& bytes : {std::string("[Main]\nA=1\n"), std::string("\xFF\xFE[\0A\0", 6),
                                    std::string("[M]\nA=\0\0\n\n", 10), std::string("ab")})
        EXPECT_EQ(MarkUnmarkedUtf16(bytes), bytes);
}

// The factory file of earlier versions kept "<Control>=value": read once, then written in
// today's keys with the older ones gone.
TEST(SettingsStore, AnOlderFileIsReadAndRewritten)
{
    TMemIniFile ini;
    ini.SetText("[FormSettings]\nFrameSlider_wetDarkening=0.55\nCheckBox_Shadow=0\n[FormMain]\nClientWidth=800\n");
    TSettingsModel m;
    const TSettingsFileLoad load = RestoreSettingsFile(m, ini, TSettingsFile::sfMain);
    EXPECT_TRUE(load.OlderFormat);
    EXPECT_EQ(m.Value(sFrameSlider_wetDarkening), 0.55);
    EXPECT_EQ(m.Value(sCheckBox_Shadow), 0);

    SaveSettingsFile(m, ini, TSettingsFile::sfMain);
    EXPECT_FALSE(ini.ValueExists("FormSettings", "FrameSlider_wetDarkening"));
    EXPECT_EQ(ini.ReadString("FormSettings", "FrameSlider_wetDarkening.Value", ""), "0.55");
    EXPECT_EQ(ini.ReadString("FormMain", "ClientWidth", ""), "800");
    TSettingsModel again;
    EXPECT_FALSE(RestoreSettingsFile(again, ini, TSettingsFile::sfMain).OlderFormat);
    EXPECT_EQ(again.Value(sFrameSlider_wetDarkening), 0.55);
}

TEST(SettingsStore, SavingUnchangedValuesLeavesTheStoreUnmodified)
{
    TSettingsModel m;
    TMemIniFile ini;
    SaveSettingsFile(m, ini, TSettingsFile::sfCasual);
    TMemIniFile reread;
    reread.SetText(ini.Text());
    SaveSettingsFile(m, reread, TSettingsFile::sfCasual);
    EXPECT_FALSE(reread.Modified());
}

// A fresh file lists the settings window's stored properties in the window's own order (not the
// table's): the main file's list, and in the casual file that list followed by the casual rows.
TEST(SettingsStore, TheWindowsPropertiesAreWrittenInItsOrder)
{
    struct TCase {
        TSettingsFile File;
        std::vector<std::string> Keys;  // some of the window's keys, in its order
    };
    const TCase cases[] = {
        {TSettingsFile::sfMain,
         {"CheckBox_UseSpecialVis.Checked", "CheckBox_Shadow.Checked", "ComboBox_Texture_Precision.ItemIndex",
          "FrameSlider_wetDarkening.Value", "CheckBox_Brush_Correct_Transparency.Checked", "FrameSlider_Cursor_Size.Value",
          "FrameSlider_Stripe_Mul.Value", "Colors1.Checked", "Brush1.Checked", "Layers1.Checked",
          "PaperOperation1.Checked", "PaperMaterial1.Checked", "ComboBox_Beta_Level.ItemIndex"}},
        {TSettingsFile::sfCasual,
         {"CheckBox_UseSpecialVis.Checked", "FrameSlider_Cursor_Size.Value", "PaperMaterial1.Checked",
          "CheckBox_BarrelButton_AdjustBrushTilt.Checked", "CheckBox_ClearDryMaskzw.Checked", "ComboBox_UndoLevel.ItemIndex",
          "ComboBox_PaperTexMode.ItemIndex", "scGPSwitch_BlackAndWhite.State", "FrameSlider_ConsumeRate.Value"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.File == TSettingsFile::sfMain ? "main" : "casual");
        TSettingsModel m;
        TMemIniFile ini;
        SaveSettingsFile(m, ini, c.File);
        const std::vector<std::string> written = ini.ReadSection("FormSettings");
        std::size_t last = 0;
        for (const std::string& key : c.Keys) {
            const auto at = std::find(written.begin(), written.end(), key);
            ASSERT_NE(at, written.end()) << key;
            const std::size_t index = std::size_t(at - written.begin());
            EXPECT_GE(index, last) << key << " comes too early";
            last = index;
        }
    }
}

// After a restore the objects that keep their own copies hear every pushed setting, those the
// settings window hands on first and in its order, so a value whose default differs from the
// objects' initial state (interactive lifting) takes effect at start.
TEST(SettingsStore, ReplayHandsOnEveryPushedSettingInOrder)
{
    const std::vector<TSettingId> order = RestoreReplayOrder();
    ASSERT_GE(order.size(), 3u);
    // The stored brush drawing first (a value the window's storage restores itself), then the
    // window's handlers in their order; the brush-details level after the drawing and the
    // skeleton views, so that its own look stands at the start.
    EXPECT_EQ(order[0], sComboBoxEx_Brush_Visual);
    EXPECT_EQ(order[1], sComboBoxEx_Advection_Scheme);
    EXPECT_EQ(order[2], sCheckBox_Display_Handle);
    const auto at = [&](TSettingId id) { return std::find(order.begin(), order.end(), id) - order.begin(); };
    for (TSettingId before : {sComboBoxEx_Brush_Visual, sCheckBox_Debug_Skeleton, sCheckBox_Debug_Link, sCheckBox_Display_Handle})
        EXPECT_LT(at(before), at(sFrameSlider_UI_Brush_Details)) << SettingKey(before);
    for (const TSettingInfo& row : SettingsTable) {
        const bool pushed = row.Use == TSettingUse::suPushOnChange;
        EXPECT_EQ(std::count(order.begin(), order.end(), row.Id) > 0, pushed) << SettingKey(row.Id);
    }

    TSettingsModel m;
    TMemIniFile casual;
    casual.WriteString("FormSettings", "ComboBox_UndoLevel.ItemIndex", "7");
    RestoreSettingsFile(m, casual, TSettingsFile::sfCasual);
    std::vector<std::pair<TSettingId, double>> heard;
    m.Subscribe([&](TSettingId id, double v) { heard.emplace_back(id, v); });
    ReplayRestoredSettings(m);
    EXPECT_EQ(std::count(heard.begin(), heard.end(), std::pair{sComboBox_UndoLevel, 7.0}), 1);
    EXPECT_EQ(std::count(heard.begin(), heard.end(), std::pair{sComboBox_InteractiveLift, 3.0}), 1);
}

} // namespace
} // namespace quillora
