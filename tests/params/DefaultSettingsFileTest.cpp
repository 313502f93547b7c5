#include "params/DefaultSettingsFile.h"

#include "foundation/IniFile.h"
#include "params/SettingsModel.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace quillora {
namespace {

TEST(DefaultSettingsFile, CommittedFileIsTheModelsOutput)
{
    std::ifstream in(QUILLORA_TEST_SOURCE_DIR "/../data/Default/Norvik.cfg", std::ios::binary);
    ASSERT_TRUE(in) << "data/Default/Norvik.cfg is missing: build/bin/quillora-defaultcfg data/Default/Norvik.cfg";
    std::ostringstream text;
    text << in.rdbuf();
    EXPECT_TRUE(text.str() == DefaultSettingsFileText())
        << "data/Default/Norvik.cfg is out of date: build/bin/quillora-defaultcfg data/Default/Norvik.cfg";
}

TEST(DefaultSettingsFile, ReadsBackAsTheDefaults)
{
    TMemIniFile ini;
    ini.SetText(DefaultSettingsFileText());
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const auto& section : ini.ReadSections())
        for (const auto& key : ini.ReadSection(section))
            pairs.emplace_back(section + "/" + key, ini.ReadString(section, key, ""));
    TSettingsModel model;
    model.ResetToDefaults();
    const auto expected = model.SaveToPairs(TSettingStorage::ssMain);
    EXPECT_EQ(pairs.size(), expected.size());
    TSettingsModel restored;
    restored.RestoreFromPairs(pairs);
    EXPECT_EQ(restored.SaveToPairs(TSettingStorage::ssMain), expected);
}

} // namespace
} // namespace quillora
