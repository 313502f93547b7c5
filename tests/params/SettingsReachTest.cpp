// The row table against the program's sources: every setting is used by what it names (its id
// appears in the code beside the table), or is listed in SettingsWaiting.rows as waiting for a
// window still to come or as having no consumer. A listed row that is now used fails too.
#include "params/SettingsTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace quillora {
namespace {

namespace fs = std::filesystem;

const fs::path Sources = fs::path(QUILLORA_TEST_SOURCE_DIR) / ".." / "src";

// Words of a row file, one vector a row; comments, headings and blank lines skipped.
std::vector<std::vector<std::string>> RowWords(const fs::path& file)
{
    std::ifstream in(file);
    std::vector<std::vector<std::string>> rows;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#' || line.starts_with("==")) continue;
        std::istringstream words(line);
        std::vector<std::string> row;
        for (std::string w; words >> w;) row.push_back(w);
        if (!row.empty()) rows.push_back(row);
    }
    return rows;
}

// Every identifier of the program's sources (the settings table's own files aside).
std::set<std::string> SourceIdentifiers()
{
    std::set<std::string> ids;
    for (const auto& entry : fs::recursive_directory_iterator(Sources)) {
        const std::string ext = entry.path().extension().string();
        if (ext != ".cpp" && ext != ".h") continue;
        const std::string name = entry.path().filename().string();
        if (name == "SettingsTable.h" || name == "SettingsTable.cpp") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::string word;
        for (char c : text + ' ') {
            if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') word += c;
            else if (!word.empty()) ids.insert(std::exchange(word, {}));
        }
    }
    return ids;
}

// The windows rows may wait for, with the open issue that builds each.
const std::map<std::string, int> Windows{
    {"settings window", 50}, {"system settings", 51}, {"paper panels", 49}, {"layers panel", 48}, {"presets", 51},
    {"shortcut manager", 52}, {"network", 53}, {"cloud and welcome", 54}, {"devices", 55},
};

// A listed row that nothing is to read: shown and kept only.
const std::string NoConsumer = "no consumer";

// Rows of panels that exist whose use is still missing. Not waiting for anything: each is a
// gap to close, and the list only shrinks.
const std::set<std::string> NotReachedYet{};

// Rows a built panel shows (and, where the row says so, keeps) that act on nothing else by
// design: the panel's control is their whole use, so its name must appear in the panel's code.
const std::set<std::string> PanelOnly{
    "FrBrush/FrameSlider_Brush_HF_Range",
    "FrBrush/FrameSlider_BrushHF_Remap",
    "FrBrush/PageControl_Brush_Advanced_Params",    // the page shown
    "FrBrush/PageControl_Brush_Structure_Advanced",
    // The paper material window's controls that only re-render or are kept with a preset.
    "FrPaperMat/BarSpinEdit_Streak_NormalizedDeg",
    "FrPaperMat/BarSpinEdit_Streak_ScaleNew",
    "FrPaperMat/CheckBox_Hide_Dry_Layer",
    "FrPaperMat/CheckBox_Hide_Wet_Layer",
    "FrPaperMat/CheckBox_PinningMap_Debug",
    "FrPaperMat/CheckBox_Render_Enhance_Backtrace",
    "FrPaperMat/CheckBox_StreakNew",
    "FrPaperMat/ComboBox_StreakHQ",
    "FrPaperMat/FrameSlider1",
    "FrPaperMat/FrameSlider_FeiBai_Dry_Thres",
    "FrPaperMat/FrameSlider_MarkTex_Blank_Mod",
    "FrPaperMat/FrameSlider_MarkTex_Pale_Mod",
    // The oil display's height-field and shading values: kept with the oil-paint presets; the
    // oil display draws with the cache program, which reads none of them.
    "FrOilPaint/FrBarSpinEdit_Diag", "FrOilPaint/FrBarSpinEdit_Ridge_Remap", "FrOilPaint/FrBarSpinEdit_Remap2",
    "FrOilPaint/FrBarSpinEdit_Diffuse", "FrOilPaint/FrBarSpinEdit_Specular", "FrOilPaint/FrBarSpinEdit_Shininess",
    "FrOilPaint/FrBarSpinEdit_Lx", "FrOilPaint/FrBarSpinEdit_Ly", "FrOilPaint/FrBarSpinEdit_Lz",
    "FrOilPaint/FrBarSpinEdit_Ex", "FrOilPaint/FrBarSpinEdit_Ey", "FrOilPaint/FrBarSpinEdit_Ez",
    // The settings window's sections, rolled up or out: kept for the next run, shown by the
    // section itself.
    "FormSettings/scExPanel_Input", "FormSettings/scExPanel_MainActions", "FormSettings/scExPanel_Rendering_Adv",
    "FormSettings/scExPanel_System", "FormSettings/scExPanel_UI_Adv", "FormSettings/scExPanel_View",
    "FormSettings/scExPanel_Windows", "FormSettings/Panel_Global_Desktop_Profile", "FormSettings/scExPanel_Debug",
    "FormSettings/scExPanel_Debug_Brush_Sim", "FormSettings/scExPanel_Debug_Performance",
    "FormSettings/scExPanel_Debug__Paint_Sim_Advanced", "FormSettings/scExPanel_Debug_Brush_Sim_Advanced",
    "FormSettings/scExPanel_Debug_Paint_Sim", "FormSettings/scExPanel_Debug_PenID", "FormSettings/scExPanel_VexelRendering",
    "FormSettings/scExPanel_PremulAlpha", "FormSettings/scExPanel_Granulation", "FormSettings/scExPanel_Stamp2D",
    "FormSettings/scExPanel_PaintSettling", "FormSettings/scExPanel_FlowMask", "FormSettings/scExPanel_Import",
    "FormSettings/scExPanel_PaintLifting", "FormSettings/scExPanel_BrushPen",
    // The paper panels' sections, likewise.
    "FrPaperMat/scExPanel_Controls", "FrPaperMat/scExPanel_Tint", "FrPaperMat/scExPanel_Paper_Texture_Adv",
    "FrPaperMat/scExPanel_Boundary", "FrPaperMat/scExPanel_Edge", "FrPaperMat/scExPanel_Rendering",
    "FrPaperMat/scExPanel_WaterFlow", "FrPaperMat/scExPanel_Wet_Enhancement", "FrPaperOp/scExPanel_Edit",
    "FrPaperOp/scExPanel_Format", "FrPaperOp/scExPanel_Mode", "FrPaperOp/scExPanel_Moisture", "FrPaperOp/scExPanel_Settle",
};

TEST(SettingsReach, EveryRowIsUsedOrWaitsForANamedWindow)
{
    const std::set<std::string> used = SourceIdentifiers();
    std::map<std::string, std::string> waiting;  // "Form/Control" -> window
    for (const auto& row : RowWords(Sources / "params" / "SettingsWaiting.rows")) {
        ASSERT_GE(row.size(), 3u);
        std::string window = row[2];
        for (std::size_t i = 3; i < row.size(); ++i) window += " " + row[i];
        EXPECT_TRUE(Windows.contains(window) || window == NoConsumer)
            << row[0] << "/" << row[1] << " waits for \"" << window << "\", which no open issue builds";
        EXPECT_TRUE(FindSetting(row[0], row[1])) << row[0] << "/" << row[1] << " is no row of the table";
        waiting.emplace(row[0] + "/" + row[1], window);
    }
    int rows = 0;
    for (const auto& row : RowWords(Sources / "params" / "Settings.rows")) {
        ASSERT_GE(row.size(), 9u);
        ++rows;
        const std::string key = row[0] + "/" + row[1];
        const std::string id = row.size() > 9 ? row[9] : "s" + row[1];
        if (PanelOnly.contains(key)) {
            EXPECT_TRUE(used.contains(row[1])) << key << " is shown by no panel";
            EXPECT_FALSE(used.contains(id)) << key << " is read now: take it off the panel-only list";
            continue;
        }
        const bool isUsed = used.contains(id);
        const bool listed = waiting.contains(key) || NotReachedYet.contains(key);
        if (isUsed) EXPECT_FALSE(listed) << key << " is used now: take it off the waiting list";
        else EXPECT_TRUE(listed) << key << " reaches nothing and waits for no window";
    }
    EXPECT_EQ(rows, int(SettingsTable.size()));
}

} // namespace
} // namespace quillora
