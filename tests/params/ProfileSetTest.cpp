// Preset-set files: what a set file loads as, that a damaged or hostile one is refused and
// changes nothing, and how a profile's values reach the settings model.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "foundation/TestTempDir.h"
#include "params/ProfileSet.h"
#include "params/ProfileSetTestUtil.h"

namespace quillora {
namespace {

using test::ProfileSetText;
using test::TProfileText;
using test::WriteBytes;

// The file tests use the brush kind, whose sets store control keys scrambled. That does not touch
// [Main] or the Name keys, so the cases below can write those by hand.
const TProfileKind& Brush = BrushProfileKind;

std::string TwoBrushes() { return ProfileSetText(Brush, {{"Fine", {}}, {"Broad", {}}}); }

struct TSetFileCase {
    const char* Name;
    std::string Bytes;
    bool Loads;
    std::vector<std::string> Names;   // the profiles' names when it loads
};
std::ostream& operator<<(std::ostream& os, const TSetFileCase& c) { return os << c.Name; }

std::vector<TSetFileCase> SetFileCases()
{
    // "Pinsel é" in code page 1252, and "Brosse ü" in UTF-16 little endian with its mark.
    const std::string cp1252 = "[Main]\r\nProfile Count=1\r\n[Profile 0]\r\nName=Pinsel \xE9\r\n";
    std::string utf16 = "\xFF\xFE";
    // Adding a zero high byte is enough here because code points up to U+00FF have the same value
    // as their single byte: \xFC becomes FC 00, which is U+00FC.
    for (char c : std::string("[Main]\r\nProfile Count=1\r\n[Profile 0]\r\nName=Brosse \xFC\r\n")) {
        utf16 += c;
        utf16 += '\0';
    }
    // For CountAtLimit, which claims MaxProfileCount profiles without a section for one of them. A
    // profile with no name takes its section's name, "Profile 0" and so on.
    std::vector<std::string> atLimit;
    for (int n = 0; n < MaxProfileCount; ++n) atLimit.push_back(TProfileSet::SectionName(n));
    // The count in [Main] decides how many profiles load: 3 with one section gives Fine, Profile
    // 1, Profile 2, and 1 with two sections gives Fine alone. A missing, non-numeric, negative or
    // too large count refuses the file. Names come out as UTF-8, so \xE9 in code page 1252 becomes
    // \xC3\xA9. The last two rows pass a length because their bytes hold zeros; 15 cuts the final
    // UTF-16 unit in half.
    return {
        {"TwoProfiles", TwoBrushes(), true, {"Fine", "Broad"}},
        {"NoProfiles", ProfileSetText(Brush, {}), true, {}},
        {"CountBeyondSections", ProfileSetText(Brush, {{"Fine", {}}}, "3"), true, {"Fine", "Profile 1", "Profile 2"}},
        {"SectionsBeyondCountIgnored", ProfileSetText(Brush, {{"Fine", {}}, {"Broad", {}}}, "1"), true, {"Fine"}},
        {"SectionWithoutName", "[Main]\nProfile Count=1\n[Profile 0]\nX0=1\n", true, {"Profile 0"}},
        {"CodePage1252Name", cp1252, true, {"Pinsel \xC3\xA9"}},
        {"Utf16Name", utf16, true, {"Brosse \xC3\xBC"}},
        {"CountAtLimit", ProfileSetText(Brush, {}, std::to_string(MaxProfileCount)), true, atLimit},
        {"CountAboveLimit", ProfileSetText(Brush, {}, std::to_string(MaxProfileCount + 1)), false, {}},
        {"HugeCount", ProfileSetText(Brush, {}, "2147483647"), false, {}},
        {"CountOverflowing", ProfileSetText(Brush, {}, "99999999999999999999"), false, {}},
        {"NegativeCount", ProfileSetText(Brush, {}, "-1"), false, {}},
        {"NonNumericCount", ProfileSetText(Brush, {}, "many"), false, {}},
        {"FractionalCount", ProfileSetText(Brush, {}, "1.5"), false, {}},
        {"NoMainSection", "[Profile 0]\r\nName=Fine\r\n", false, {}},
        {"NoCountKey", "[Main]\r\nProfile Last Used=0\r\n[Profile 0]\r\nName=Fine\r\n", false, {}},
        {"EmptyFile", "", false, {}},
        {"BinaryGarbage", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\xFF\xFE\0[", 20), false, {}},
        {"Utf16OddLength", std::string("\xFF\xFE[\0M\0a\0i\0n\0]\0\n", 15), false, {}},
    };
}

class ProfileSetFile : public ::testing::TestWithParam<TSetFileCase> {};

TEST_P(ProfileSetFile, LoadsOrLeavesTheSetAsItWas)
{
    const TSetFileCase& c = GetParam();
    TTempDir dir;
    const std::string before = dir.Path() + "/before.cfg", file = dir.Path() + "/Brush.cfg";
    WriteBytes(before, ProfileSetText(Brush, {{"Old", {}}}));
    WriteBytes(file, c.Bytes);
    TProfileSet set(Brush);
    int applied = 0;
    set.OnApplyProfile = [&](const TProfileSet&, int) { ++applied; };
    // The set starts with one selected profile, so a refused file has something it could damage.
    set.LoadFromFile(before);
    set.SetCurrentProfile(0);
    // Selecting Old may have called OnApplyProfile, so the count starts again just before the load
    // under test.
    applied = 0;
    if (!c.Loads) {
        EXPECT_THROW(set.LoadWholeSetFromFile(file), EProfileSetError);
        ASSERT_EQ(set.ProfileCount(), 1);
        EXPECT_EQ(set.ProfileName(0), "Old");
        EXPECT_EQ(set.CurrentProfile(), 0);
        EXPECT_EQ(applied, 0);
        return;
    }
    EXPECT_TRUE(set.LoadWholeSetFromFile(file));
    std::vector<std::string> names;
    for (int i = 0; i < set.ProfileCount(); ++i) names.push_back(set.ProfileName(i));
    EXPECT_EQ(names, c.Names);
    // A whole set selects its first profile; an empty one selects none.
    EXPECT_EQ(set.CurrentProfile(), c.Names.empty() ? -1 : 0);
    // The load calls OnApplyProfile once for the profile it selects, and not at all for a set with
    // none.
    EXPECT_EQ(applied, c.Names.empty() ? 0 : 1);
}
INSTANTIATE_TEST_SUITE_P(Files, ProfileSetFile, ::testing::ValuesIn(SetFileCases()),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(ProfileSet, MissingFileOrProfileChangesNothing)
{
    TTempDir dir;
    const std::string file = dir.Path() + "/Brush.cfg";
    WriteBytes(file, TwoBrushes());
    TProfileSet set(Brush);
    std::vector<int> applied;
    set.OnApplyProfile = [&](const TProfileSet&, int i) { applied.push_back(i); };
    EXPECT_TRUE(set.LoadWholeSetFromFile(file));
    // A missing file is answered with false, whereas a damaged one throws EProfileSetError.
    EXPECT_FALSE(set.LoadWholeSetFromFile(dir.Path() + "/Missing.cfg"));
    EXPECT_EQ(set.ProfileCount(), 2);
    for (int index : {-1, 2, 1000}) {
        EXPECT_FALSE(set.SetCurrentProfile(index)) << index;
        EXPECT_EQ(set.ProfileName(index), "") << index;
    }
    EXPECT_TRUE(set.SetCurrentProfile(1));
    // The 0 comes from the whole-set load and the 1 from the last selection; the missing file and
    // the refused indexes applied nothing.
    EXPECT_EQ(applied, (std::vector<int>{0, 1}));
    EXPECT_EQ(set.CurrentProfile(), 1);
}

TEST(ProfileSet, SavedSetKeepsItsEncodingAndSelection)
{
    TTempDir dir;
    const std::string file = dir.Path() + "/Brush.cfg", saved = dir.Path() + "/Saved.cfg";
    // The lone byte \xE9 before a line end is not valid UTF-8, so the file has to be taken as code
    // page 1252.
    WriteBytes(file, "[Main]\r\nProfile Count=2\r\nProfile Last Used=0\r\n[Profile 0]\r\nName=Pinsel \xE9\r\n[Profile 1]\r\nName=B\r\n");
    TProfileSet set(Brush);
    set.LoadFromFile(file);
    // The file says 0, so finding 1 in the saved copy shows that the selection was written out.
    set.SetCurrentProfile(1);
    set.SaveToFile(saved);
    TMemIniFile check(saved);
    EXPECT_EQ(check.Encoding(), TIniEncoding::ieCp1252);
    EXPECT_EQ(check.ReadInteger("Main", "Profile Last Used", -1), 1);
    TProfileSet again(Brush);
    again.LoadFromFile(saved);
    EXPECT_EQ(again.ProfileName(0), "Pinsel \xC3\xA9");
    EXPECT_EQ(again.ProfileCount(), 2);
}

// ---- applying a profile to the settings model

struct TApplyCase {
    const char* Name;
    TProfileKind Kind;
    // Controls are written with keys in the kind's own form, Named with keys as they stand, which
    // is how a plain key gets into a scrambled set.
    TProfileText Profile;
    TSettingId Id;     // the one setting the profile may change
    double Expected;   // its value afterwards
};
std::ostream& operator<<(std::ostream& os, const TApplyCase& c) { return os << c.Name; }

using I = TSettingId;
constexpr double BrushSizeBefore = 6;   // not the default: a profile without the key keeps it

// A key is a setting's key with _Value or _Checked behind it. Numbers are fitted to the setting: 9
// becomes the upper limit 0.4, 0.333 becomes 0.33, and 0,25 is read as 0.25. Text that gives no
// finite number leaves the value alone, so the size stays 6. A setting must also belong to the
// set's kind: FrameSlider_Omega goes to 0.9 from a paper set but stays 0.5 from a brush set. Words
// such as No and True work on switches, while Yes on a slider is ignored.
const TApplyCase ApplyCases[] = {
    {"ScrambledSize", BrushProfileKind, {"P", {{"FrameSlider_Brush_Size_Value", "2"}}}, I::sFrameSlider_Brush_Size, 2},
    {"ScrambledWidth", BrushProfileKind, {"P", {{"FrameSlider_BrushWidth_Value", "0.35"}}}, I::sFrameSlider_BrushWidth, 0.35},
    {"ClampedToRange", BrushProfileKind, {"P", {{"FrameSlider_BrushWidth_Value", "9"}}}, I::sFrameSlider_BrushWidth, 0.4},
    {"RoundedToDecimals", BrushProfileKind, {"P", {{"FrameSlider_BrushWidth_Value", "0.333"}}}, I::sFrameSlider_BrushWidth, 0.33},
    {"CommaDecimal", BrushProfileKind, {"P", {{"FrameSlider_BrushWidth_Value", "0,25"}}}, I::sFrameSlider_BrushWidth, 0.25},
    {"MissingKeyKeepsValue", BrushProfileKind, {"P", {}}, I::sFrameSlider_Brush_Size, BrushSizeBefore},
    {"NonNumericValue", BrushProfileKind, {"P", {{"FrameSlider_Brush_Size_Value", "big"}}}, I::sFrameSlider_Brush_Size, BrushSizeBefore},
    {"NaNValue", BrushProfileKind, {"P", {{"FrameSlider_Brush_Size_Value", "nan"}}}, I::sFrameSlider_Brush_Size, BrushSizeBefore},
    {"InfiniteValue", BrushProfileKind, {"P", {{"FrameSlider_Brush_Size_Value", "inf"}}}, I::sFrameSlider_Brush_Size, BrushSizeBefore},
    {"EmptyValue", BrushProfileKind, {"P", {{"FrameSlider_Brush_Size_Value", ""}}}, I::sFrameSlider_Brush_Size, BrushSizeBefore},
    {"PlainKeyInScrambledSet", BrushProfileKind, {"P", {}, {{"FrameSlider_Brush_Size_Value", "2"}}}, I::sFrameSlider_Brush_Size, BrushSizeBefore},
    {"BrokenScrambledKey", BrushProfileKind, {"P", {}, {{"$ZZ$00$41$00", "2"}}}, I::sFrameSlider_Brush_Size, BrushSizeBefore},
    {"NotAValueProperty", BrushProfileKind, {"P", {{"FrameSlider_Brush_Size_Hint", "2"}}}, I::sFrameSlider_Brush_Size, BrushSizeBefore},
    {"UnknownControl", BrushProfileKind, {"P", {{"FrameSlider_No_Such_Control_Value", "2"}}}, I::sFrameSlider_Brush_Size, BrushSizeBefore},
    {"KeyWithoutProperty", BrushProfileKind, {"P", {{"EffectorType", "2"}}}, I::sFrameSlider_Brush_Size, BrushSizeBefore},
    {"RowOfAnotherPanel", BrushProfileKind, {"P", {{"FrameSlider_Omega_Value", "0.9"}}}, I::sFrameSlider_Omega, 0.5},
    {"PanelRowNotInPresets", BrushProfileKind, {"P", {{"FrameSlider_Eraser_Strength_Value", "0.9"}}}, I::sFrameSlider_Eraser_Strength, 0.5},
    {"PaperSlider", PaperProfileKind, {"P", {{"FrameSlider_Omega_Value", "0.9"}}}, I::sFrameSlider_Omega, 0.9},
    {"PaperSwitchWord", PaperProfileKind, {"P", {{"CheckBox_Edge_Rougher_Checked", "No"}}}, I::sCheckBox_Edge_Rougher, 0},
    {"PaperSwitchTrue", PaperProfileKind, {"P", {{"CheckBox_Paper_Wrap_Around_Checked", "True"}}}, I::sCheckBox_Paper_Wrap_Around, 1},
    {"SwitchWordOnSlider", PaperProfileKind, {"P", {{"FrameSlider_Omega_Value", "Yes"}}}, I::sFrameSlider_Omega, 0.5},
    {"ColorsPlainKeyOfNoPresetRow", ColorsProfileKind, {"P", {{"CheckBox_CurrentGlazeSeparateBlend_Checked", "1"}}},
     I::sCheckBox_CurrentGlazeSeparateBlend, 0},
};

class ProfileApply : public ::testing::TestWithParam<TApplyCase> {};

TEST_P(ProfileApply, ChangesOnlyTheNamedPresetSetting)
{
    const TApplyCase& c = GetParam();
    TTempDir dir;
    const std::string file = dir.Path() + "/set.cfg";
    // The profile under test sits second, after one that sets every value it could touch.
    WriteBytes(file, ProfileSetText(c.Kind, {{"Other", {{"FrameSlider_Brush_Size_Value", "1"}}}, c.Profile}));
    TProfileSet set(c.Kind);
    set.LoadFromFile(file);
    TSettingsModel model;
    model.SetValue(I::sFrameSlider_Brush_Size, BrushSizeBefore);
    std::vector<double> before;
    // Values are stored in table order and looked up by id below, so the rows of SettingsTable
    // have to stand in id order without gaps.
    for (const TSettingInfo& row : SettingsTable) before.push_back(model.Value(row.Id));
    int heard = 0;
    // Subscribed after the size was set, so that the setup is not counted.
    model.Subscribe([&](TSettingId, double) { ++heard; }, true);
    // Index 1 is the row's own profile. In a brush set, taking the first by mistake would show as
    // a size of 1, which no row expects.
    const TRestoreReport report = ApplyProfileToModel(set, 1, model);
    EXPECT_DOUBLE_EQ(model.Value(c.Id), c.Expected);
    for (const TSettingInfo& row : SettingsTable) {
        if (row.Id == c.Id) continue;
        EXPECT_EQ(model.Value(row.Id), before[std::size_t(row.Id)]) << SettingKey(row.Id);
    }
    const bool changed = model.Value(c.Id) != before[std::size_t(c.Id)];
    EXPECT_EQ(heard, changed ? 1 : 0) << "observers hear a change, and only a change";
    // Each control value is counted once, as applied or as skipped. In a scrambled set, keys that
    // do not unscramble are not reported at all: PlainKeyInScrambledSet has 0 + 0 entries,
    // ScrambledSize has 1.
    EXPECT_EQ(report.Applied.size() + report.Skipped.size(), c.Profile.Controls.size() + (c.Kind.ScrambledKeys ? 0 : c.Profile.Named.size()));
}
INSTANTIATE_TEST_SUITE_P(Profiles, ProfileApply, ::testing::ValuesIn(ApplyCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(ProfileApply, IndexOutsideTheSetChangesNothing)
{
    TTempDir dir;
    const std::string file = dir.Path() + "/Brush.cfg";
    // The count claims 2 while one section exists, so index 1 is inside the set but has no values;
    // -1 and 2 lie outside it. The three give the same empty report, and profile 0 with size 2 is
    // not applied in their place.
    WriteBytes(file, ProfileSetText(Brush, {{"P", {{"FrameSlider_Brush_Size_Value", "2"}}}}, "2"));
    TProfileSet set(Brush);
    set.LoadFromFile(file);
    TSettingsModel model;
    for (int index : {-1, 1, 2}) {
        const TRestoreReport report = ApplyProfileToModel(set, index, model);
        EXPECT_TRUE(report.Applied.empty() && report.Skipped.empty()) << index;
        EXPECT_EQ(model.Value(I::sFrameSlider_Brush_Size), SettingInfo(I::sFrameSlider_Brush_Size).Default) << index;
    }
}

// A set with a profile of more values than a profile can hold (the smallest such: one more) is
// refused whole before its store is built, naming the limit; a full profile still applies.
TEST(ProfileSet, AProfileBeyondTheKeyLimitRefusesTheSet)
{
    for (const int extra : {0, 1}) {
        // The section's values: its "Name", the size, and fillers up to the limit (and one more).
        TProfileText profile{"Huge", {{"FrameSlider_Brush_Size_Value", "2"}}};
        // The Name and the size take two of the places, so k starts at 2 and the total is
        // MaxProfileKeys + extra: just full in the first round, one too many in the second.
        for (int k = 2; k < MaxProfileKeys + extra; ++k) profile.Controls.push_back({"Filler" + std::to_string(k) + "_Value", "1"});
        TTempDir dir;
        const std::string file = dir.Path() + "/Brush.cfg";
        WriteBytes(file, ProfileSetText(Brush, {{"Kept", {}}}));
        TProfileSet set(Brush);
        set.LoadFromFile(file);
        // The same path is written again with the large profile, while the set still holds Kept
        // from the first load.
        WriteBytes(file, ProfileSetText(Brush, {profile}));
        if (extra == 0) {
            set.LoadFromFile(file);
            TSettingsModel model;
            ApplyProfileToModel(set, 0, model);
            EXPECT_EQ(model.Value(I::sFrameSlider_Brush_Size), 2);
            continue;
        }
        try {
            set.LoadFromFile(file);
            // The failure is recorded, not thrown, so the check for Kept after the block still
            // runs.
            ADD_FAILURE() << "accepted";
        } catch (const EProfileSetError& e) {
            EXPECT_NE(std::string(e.what()).find(std::to_string(MaxProfileKeys) + " values"), std::string::npos) << e.what();
        }
        EXPECT_EQ(set.ProfileName(0), "Kept") << "a refused set leaves the set as it was";
    }
}

// A key written twice counts once, with the value a lookup gives (its first line).
TEST(ProfileSet, ControlEntriesTakeEachKeyOnceWithItsFirstValue)
{
    TTempDir dir;
    const std::string file = dir.Path() + "/Colors.cfg";
    // Keys are compared without regard to case, so a_value repeats A_Value and its 3 is dropped.
    // The entries keep the spelling and order of the file.
    WriteBytes(file, ProfileSetText(ColorsProfileKind, {{"P", {{"A_Value", "1"}, {"B_Value", "2"}, {"a_value", "3"}}}}));
    TProfileSet set(ColorsProfileKind);
    set.LoadFromFile(file);
    using TEntries = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(set.ControlEntries(0), (TEntries{{"A_Value", "1"}, {"B_Value", "2"}}));
}

} // namespace
} // namespace quillora
