#include "params/ShortcutAssignment.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace quillora {
namespace {

using enum TShortcutAssigment;

TEST(ShortcutAssignment, TableRowsAreInOrderWithUniqueStoredNames)
{
    std::set<std::string_view> names;
    for (int i = 0; i < ShortcutAssignmentCount; ++i) {
        const TShortcutTaskRow& row = ShortcutTaskRow(i);
        EXPECT_EQ(int(row.Task), i) << row.StoredName;
        EXPECT_TRUE(names.insert(row.StoredName).second) << row.StoredName << " twice";
        EXPECT_EQ(ShortcutTaskOfStoredName(row.StoredName), row.Task);
    }
    EXPECT_EQ(ShortcutTaskRow(ShortcutAssignmentCount - 1).Task, saSaturationDec);
}

TEST(ShortcutAssignment, StoredNamesMatchExactlyOnly)
{
    const struct {
        const char* Text;
        std::optional<TShortcutAssigment> Task;
    } cases[] = {{"BrushSizeInc", saBrushSizeInc}, {"brushsizeinc", std::nullopt}, {"BRUSHSIZEINC", std::nullopt},
                 {"Brush Size+", std::nullopt},   {"", std::nullopt},             {"None", saNone},
                 {"EraseState", saEraseState},    {"Nope", std::nullopt}};
    for (const auto& c : cases) EXPECT_EQ(ShortcutTaskOfStoredName(c.Text), c.Task) << c.Text;
}

TEST(ShortcutAssignment, CaptionsAreBuiltFromWords)
{
    const struct {
        TShortcutAssigment Task;
        const char* Caption;
    } cases[] = {{saNone, "- None -"},
                 {saBrushSizeInc, "Brush Size+"},
                 {saEraseState, "Eraser (State)"},
                 {saColorPickerTog, "Color Picker (Toggle)"},
                 {saPigmentAdj, "Pigment-/+"},
                 {saLyrStainDec, "Stain from Bottom Layer-"},
                 {saAddMoisture, "Rewet strokes"}};
    for (const auto& c : cases) EXPECT_EQ(ShortcutCaption(c.Task), c.Caption);
    auto upper = [](std::string_view w) {
        std::string s(w);
        for (char& ch : s) ch = char(std::toupper(static_cast<unsigned char>(ch)));
        return s;
    };
    EXPECT_EQ(ShortcutCaption(saEraseState, +upper), "ERASER (STATE)");
    EXPECT_EQ(ShortcutCaption(saNone, +upper), "- NONE -");
}

// Only steps repeat while held; toggles and commands (a clear, a paste, a settle) act once.
TEST(ShortcutAssignment, OnlyStepsRepeat)
{
    for (TShortcutAssigment t : {saUndo, saRedo, saBrushSizeInc, saWetnessDec, saZoomIn, saRotateL, saSaturationInc})
        EXPECT_TRUE(ShortcutTaskRow(t).Repeats) << ShortcutStoredName(t);
    for (TShortcutAssigment t : {saNone, saClear, saPaste, saCopy, saSettlePaint, saNoColorTog, saPusherTog, saErase,
                                 saEraseState, saPan, saDry, saFlipH, saViewReset, saSprayerTog})
        EXPECT_FALSE(ShortcutTaskRow(t).Repeats) << ShortcutStoredName(t);
    EXPECT_EQ(ShortcutTaskRow(saClear).Action, "Action_Clear_Artwork");
    EXPECT_EQ(ShortcutTaskRow(saPan).Held, TShortcutHeld::shPan);
}

} // namespace
} // namespace quillora
