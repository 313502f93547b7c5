#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include "foundation/Files.h"

#include "foundation/GlobalPaths.h"
#include "foundation/Language.h"

using namespace quillora;

namespace {

TEST(GlobalPaths, SettingsFileNamesFollowTheConfigFolder)
{
    const TGlobalPaths saved = GlobalPaths();
    GlobalPaths() = {};
    EXPECT_EQ(GetConfigFilePath(), "Norvik.cfg");
    EXPECT_EQ(GetExtraConfigFilePath(), "Norvik_extra.cfg");
    GlobalPaths().INIFileCustomPath = "/home/u/.local/share/Quillora/Quillora x64/Config/";
    EXPECT_EQ(GetConfigFileName(), "Norvik.cfg");
    EXPECT_EQ(GetConfigFilePath(), "/home/u/.local/share/Quillora/Quillora x64/Config/Norvik.cfg");
    EXPECT_EQ(GetExtraConfigFilePath(), "/home/u/.local/share/Quillora/Quillora x64/Config/Norvik_extra.cfg");
    GlobalPaths() = saved;
    EXPECT_TRUE(GetUserDataFolder().ends_with("/Quillora/Quillora x64/"));
}

TEST(GlobalPaths, BuildDateAndQuitting)
{
    const std::chrono::year_month_day ymd(BuildDate());
    EXPECT_TRUE(ymd.ok());
    char expect[16];
    std::snprintf(expect, sizeof expect, "%04d.%02u.%02u", int(ymd.year()), unsigned(ymd.month()), unsigned(ymd.day()));
    EXPECT_EQ(BuildDateText(), expect);
    EXPECT_FALSE(AppQuitting());
    SetAppQuitting(true);
    EXPECT_TRUE(AppQuitting());
    SetAppQuitting(false);
}

TEST(GlobalPaths, FactoryDataIsFound)
{
    // Beside the test program in the build tree, with or without $QUILLORA_DATA_DIR: a test run
    // by hand paints on the same paper as under CTest.
    const char* env = std::getenv("QUILLORA_DATA_DIR");
    const std::string saved = env ? env : "";
    ::unsetenv("QUILLORA_DATA_DIR");
    const std::string found = FindDefaultDataFolder();
    if (env) ::setenv("QUILLORA_DATA_DIR", saved.c_str(), 1);
    ASSERT_FALSE(found.empty()) << "no factory data beside " << ProgramFolder();
    EXPECT_TRUE(std::filesystem::is_regular_file(found + "Norvik.cfg")) << found;
    EXPECT_FALSE(FindDefaultDataFolder().empty());
    EXPECT_EQ(FindDefaultDataFolder().back(), '/');
}

TEST(Language, CodesAndLabels)
{
    EXPECT_EQ(UILanguages.size(), 12u);
    for (std::size_t i = 0; i < UILanguages.size(); ++i) EXPECT_EQ(int(UILanguages[i].Value), int(i));
    EXPECT_EQ(GetLanguageCode(10), "en_US");  // Portuguese has no catalogue of its own to report
    EXPECT_EQ(UILanguages[10].CatalogueCode, "pt");
    EXPECT_EQ(GetLanguageCode(2), "ja");
    EXPECT_EQ(GetLanguageCode(12), "en_US");
    EXPECT_EQ(GetLanguageCode(-1), "en_US");

    EXPECT_EQ(LanguageIDToLabel(0x0404), "\xE3\x80\x90 Chinese \xE3\x80\x91 (TW)");
    EXPECT_EQ(LanguageIDToLabel(0x0804), "\xE3\x80\x90 Chinese \xE3\x80\x91 (CN)");
    EXPECT_EQ(LanguageIDToLabel((7 << 10) | 4), "\xE3\x80\x90 Chinese \xE3\x80\x91 (\?\?)");
    EXPECT_EQ(LanguageIDToLabel(0x0411), "\xE3\x80\x90 Japanese \xE3\x80\x91");
    EXPECT_EQ(LanguageIDToLabel(0), "\xE3\x80\x90 Neutral \xE3\x80\x91");
}

struct TEnvGuard {
    std::string Name, Old;
    bool Had;
    explicit TEnvGuard(const char* name) : Name(name), Had(std::getenv(name) != nullptr) { if (Had) Old = std::getenv(name); }
    ~TEnvGuard() { if (Had) ::setenv(Name.c_str(), Old.c_str(), 1); else ::unsetenv(Name.c_str()); }
};

TEST(Language, SwitchingReachesTheCatalogueAndTellsTheListener)
{
    TEnvGuard language("LANGUAGE");
    SetTranslationFolder(QUILLORA_TEST_LOCALE_DIR);
    int changes = 0;
    SetLanguageChangeHandler([&changes] { ++changes; });

    EXPECT_EQ(SetUILanguageFromLangID(17), 2);
    EXPECT_EQ(UILanguageSetting().Index, 2);
    EXPECT_EQ(CurrentCatalogue(), "ja");
    EXPECT_EQ(Translate("Error Notice"), "\xE3\x82\xA8\xE3\x83\xA9\xE3\x83\xBC\xE9\x80\x9A\xE7\x9F\xA5");
    EXPECT_EQ(Translate("Not in any catalogue"), "Not in any catalogue");
    EXPECT_EQ(LanguageIDToLabel(12), "2");  // no label: the system language index stands in

    EXPECT_EQ(SetUILanguageFromLangID(22), 10);
    EXPECT_EQ(CurrentCatalogue(), "pt");
    EXPECT_EQ(Translate("Error Notice"), "Error Notice");
    EXPECT_EQ(SetUILanguageFromLangID(0x0411), 0);  // a full identifier is no primary one
    EXPECT_EQ(CurrentCatalogue(), "en_US");
    EXPECT_EQ(changes, 3);

    SetUILanguageIndex(5);  // no switch, no call
    EXPECT_EQ(UILanguageSetting().Index, 5);
    EXPECT_EQ(CurrentCatalogue(), "en_US");
    EXPECT_EQ(changes, 3);

    // The program's own English catalogue is built and found.
    SetTranslationFolder(QUILLORA_BUILD_LOCALE_DIR);
    SetUILanguage(0);
    EXPECT_EQ(Translate("Error Notice"), "Error Notice");
    SetLanguageChangeHandler({});
}

TEST(Language, SystemLanguageFromTheEnvironment)
{
    TEnvGuard a("LANGUAGE"), b("LC_ALL"), c("LC_MESSAGES"), d("LANG");
    for (const char* v : {"LANGUAGE", "LC_ALL", "LC_MESSAGES"}) ::unsetenv(v);
    struct { const char* Lang; std::uint16_t Id; } cases[] = {
        {"ja_JP.UTF-8", 0x0411}, {"zh_CN.UTF-8", 0x0804}, {"zh_TW", 0x0404}, {"de_DE@euro", 0x0407},
        {"C.UTF-8", 0x0409}, {"", 0x0409},
    };
    for (const auto& c : cases) {
        ::setenv("LANG", c.Lang, 1);
        EXPECT_EQ(SystemLanguageID(), c.Id) << c.Lang;
    }
}

} // namespace
