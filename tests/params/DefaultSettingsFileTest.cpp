/*
 * Compares the committed default settings and brush presets byte for byte with the text the
 * program generates, so a changed default cannot leave the files behind. It then takes both texts
 * the other way: the brush set is loaded as a profile set and one profile applied to a model, and
 * the settings text is restored into a model moved off its defaults. Both committed files are
 * found from the test source folder set at build time.
 */
#include "params/DefaultSettingsFile.h"

#include "foundation/IniFile.h"
#include "params/ProfileSet.h"
#include "params/SettingsModel.h"
#include "params/SettingsStore.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace quillora {
namespace {

TEST(DefaultSettingsFile, CommittedFileIsTheModelsOutput)
{
    // Binary mode keeps line endings as they are in the file, since the comparison is exact.
    std::ifstream in(QUILLORA_TEST_SOURCE_DIR "/../data/Default/Norvik.cfg", std::ios::binary);
    ASSERT_TRUE(in) << "data/Default/Norvik.cfg is missing: build/bin/quillora-defaultcfg data/Default/Norvik.cfg";
    std::ostringstream text;
    text << in.rdbuf();
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing both complete texts.
    EXPECT_TRUE(text.str() == DefaultSettingsFileText())
        << "data/Default/Norvik.cfg is out of date: build/bin/quillora-defaultcfg data/Default/Norvik.cfg";
}

TEST(DefaultSettingsFile, CommittedBrushPresetsAreTheFactoryBrushes)
{
    std::ifstream in(QUILLORA_TEST_SOURCE_DIR "/../data/Default/Brush.cfg", std::ios::binary);
    ASSERT_TRUE(in) << "data/Default/Brush.cfg is missing: build/bin/quillora-defaultcfg data/Default/Norvik.cfg data/Default/Brush.cfg";
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_TRUE(text.str() == FactoryBrushSetText())
        << "data/Default/Brush.cfg is out of date: build/bin/quillora-defaultcfg data/Default/Norvik.cfg data/Default/Brush.cfg";
    TProfileSet set(BrushProfileKind);
    const std::string copy = ::testing::TempDir() + "/FactoryBrush.cfg";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before it is loaded.
    std::ofstream(copy, std::ios::binary) << text.str();
    set.LoadFromFile(copy);
    // Profile 1 is applied below, so at least two profiles must exist; otherwise the test stops
    // here.
    ASSERT_GE(set.ProfileCount(), 2);
    EXPECT_EQ(set.StoredLastUsed(), 0);
    TSettingsModel m;
    const TRestoreReport report = ApplyProfileToModel(set, 1, m);
    EXPECT_TRUE(report.Skipped.empty());
    EXPECT_NE(m.Value(TSettingId::sFrameSlider_Brush_Size), SettingInfo(TSettingId::sFrameSlider_Brush_Size).Default);
}

TEST(DefaultSettingsFile, ReadsBackAsTheDefaultsThroughTheStore)
{
    TMemIniFile ini;
    ini.SetText(DefaultSettingsFileText());
    TSettingsModel restored;
    for (const TSettingInfo& row : SettingsTable)  // away from the defaults, so the file must set them
        restored.SetValue(row.Id, row.Default == row.Min ? row.Max : row.Min);
    const TSettingsFileLoad load = RestoreSettingsFile(restored, ini, TSettingsFile::sfMain);
    EXPECT_TRUE(load.Problems.empty());
    EXPECT_FALSE(load.OlderFormat);
    int kept = 0;
    for (const TSettingInfo& row : SettingsTable)
        if (KeptInSettingsFile(row.Id, TSettingsFile::sfMain)) {
            EXPECT_TRUE(ini.ValueExists(row.Form, StoredSettingKey(row.Id, TSettingsFile::sfMain))) << SettingKey(row.Id);
            // Some rows are written to the file but not restored. They are left out of the count,
            // so that it can be compared with load.Applied below.
            if (!RestoredFromSettingsFile(row.Id)) continue;  // written for the record only
            ++kept;
            EXPECT_EQ(restored.Value(row.Id), row.Default) << SettingKey(row.Id);
        }
    EXPECT_EQ(load.Applied, kept);
}

} // namespace
} // namespace quillora
