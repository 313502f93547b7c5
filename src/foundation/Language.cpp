#include "foundation/Language.h"

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <libintl.h>
#include <mutex>
#include <utility>
#include <vector>

#include "foundation/Files.h"

// GNU gettext caches translations; bumping this counter after a change of $LANGUAGE makes it
// look the catalogue up again.
extern "C" int _nl_msg_cat_cntr;

namespace quillora {

namespace {

constexpr const char* Domain = "quillora";

std::mutex GLock;
std::string GTranslationFolder;
std::string GCatalogue;
int GSystemLanguageIndex = 0;

std::string FindTranslationFolder()
{
    if (const char* env = std::getenv("QUILLORA_LOCALE_DIR"); env && *env) return env;
    const std::string program = ProgramFolder();
    std::error_code ec;
    for (const char* rel : {"../locale", "../share/locale", "locale"}) {
        const std::filesystem::path p = std::filesystem::path(program) / rel;
        if (std::filesystem::is_directory(p, ec)) return std::filesystem::weakly_canonical(p, ec).string();
    }
    return program + "../share/locale";
}

} // namespace

const std::array<TUILanguageInfo, 12> UILanguages = {{
    {TUILanguage::uiEnglish, "uiEnglish", "en_US", "en_US", 9, "\xE3\x80\x90 English \xE3\x80\x91"},
    {TUILanguage::uiChinese, "uiChinese", "zh_TW", "zh_TW", 4, "\xE3\x80\x90 Chinese \xE3\x80\x91"},
    {TUILanguage::uiJapanese, "uiJapanese", "ja", "ja", 17, "\xE3\x80\x90 Japanese \xE3\x80\x91"},
    {TUILanguage::uiFrench, "uiFrench", "fr", "fr", 12, ""},
    {TUILanguage::uiSpanish, "uiSpanish", "es", "es", 10, "\xE3\x80\x90 Spanish \xE3\x80\x91"},
    {TUILanguage::uiFinnish, "uiFinnish", "fi", "fi", 11, "\xE3\x80\x90 Finnish \xE3\x80\x91"},
    {TUILanguage::uiCroatian, "uiCroatian", "hr", "hr", 26, "\xE3\x80\x90 Croatian \xE3\x80\x91"},
    {TUILanguage::uiKorean, "uiKorean", "ko", "ko", 18, "\xE3\x80\x90 Korean \xE3\x80\x91"},
    {TUILanguage::uiGerman, "uiGerman", "de", "de", 7, "\xE3\x80\x90 German \xE3\x80\x91"},
    {TUILanguage::uiItalian, "uiItalian", "it", "it", 16, "\xE3\x80\x90 Italian \xE3\x80\x91"},
    {TUILanguage::uiPortuguese, "uiPortuguese", "pt", "en_US", 22, ""},
    {TUILanguage::uiArabic, "uiArabic", "ar", "en_US", 1, ""},
}};

TUILanguageSetting& UILanguageSetting()
{
    static TUILanguageSetting setting;
    return setting;
}

std::string TranslationFolder()
{
    std::lock_guard lock(GLock);
    if (GTranslationFolder.empty()) GTranslationFolder = FindTranslationFolder();
    return GTranslationFolder;
}

void SetTranslationFolder(std::string_view folder)
{
    std::lock_guard lock(GLock);
    GTranslationFolder = std::string(folder);
    if (!GCatalogue.empty()) {
        ::bindtextdomain(Domain, GTranslationFolder.c_str());
        ++_nl_msg_cat_cntr;
    }
}

void InitTranslation(std::string_view lang)
{
    const std::string folder = TranslationFolder();
    std::lock_guard lock(GLock);
    ::bindtextdomain(Domain, folder.c_str());
    ::bind_textdomain_codeset(Domain, "UTF-8");
    // gettext ignores $LANGUAGE under the plain C locale; C.UTF-8 has no messages of its own.
    const char* messages = std::setlocale(LC_MESSAGES, nullptr);
    if (!messages || std::strcmp(messages, "C") == 0 || std::strcmp(messages, "POSIX") == 0)
        std::setlocale(LC_MESSAGES, "C.UTF-8");
    GCatalogue = std::string(lang);
    ::setenv("LANGUAGE", GCatalogue.c_str(), 1);
    ++_nl_msg_cat_cntr;
}

std::string CurrentCatalogue()
{
    std::lock_guard lock(GLock);
    return GCatalogue;
}

std::string Translate(const char* msgid)
{
    return ::dgettext(Domain, msgid);
}

void SetUILanguageIndex(int index) { UILanguageSetting().Index = index; }

namespace {

std::vector<std::pair<int, std::function<void()>>>& LanguageChangeListeners()
{
    static std::vector<std::pair<int, std::function<void()>>> listeners;
    return listeners;
}

} // namespace

int AddLanguageChangeListener(std::function<void()> listener)
{
    static int lastId = 0;
    LanguageChangeListeners().emplace_back(++lastId, std::move(listener));
    return lastId;
}

void RemoveLanguageChangeListener(int id)
{
    std::erase_if(LanguageChangeListeners(), [id](const auto& l) { return l.first == id; });
}

void SetUILanguage(int index)
{
    UILanguageSetting().Index = index;
    const bool known = index >= 0 && index < int(UILanguages.size());
    InitTranslation(known ? UILanguages[std::size_t(index)].CatalogueCode : "en_US");
    if (UILanguageSetting().OnChange) UILanguageSetting().OnChange();
    // A copy: a listener may remove itself or add another.
    const auto listeners = LanguageChangeListeners();
    for (const auto& [id, listener] : listeners)
        if (listener) listener();
}

int SetUILanguageFromLangID(std::uint16_t langID)
{
    int index = 0;
    for (const TUILanguageInfo& l : UILanguages)
        if (l.PrimaryLangID == langID) index = int(l.Value);
    {
        std::lock_guard lock(GLock);
        GSystemLanguageIndex = index;
    }
    SetUILanguage(index);
    return index;
}

int SystemLanguageIndex()
{
    std::lock_guard lock(GLock);
    return GSystemLanguageIndex;
}

void SetLanguageChangeHandler(std::function<void()> event) { UILanguageSetting().OnChange = std::move(event); }

std::string GetLanguageCode(int index)
{
    if (index < 0 || index >= int(UILanguages.size())) return "en_US";
    return std::string(UILanguages[std::size_t(index)].LanguageCode);
}

std::string LanguageIDToLabel(std::uint16_t langID)
{
    const int primary = langID & 0x3FF;
    if (primary == 0) return "\xE3\x80\x90 Neutral \xE3\x80\x91";
    for (const TUILanguageInfo& l : UILanguages) {
        if (l.PrimaryLangID != primary || l.Label.empty()) continue;
        std::string label(l.Label);
        if (l.Value == TUILanguage::uiChinese) {
            static constexpr const char* Regions[] = {"??", "TW", "CN", "HK", "SG", "MO"};
            const int sub = (langID >> 10) & 0x3F;
            label += std::string(" (") + (sub >= 1 && sub <= 5 ? Regions[sub] : "??") + ")";
        }
        return label;
    }
    return std::to_string(SystemLanguageIndex());
}

std::uint16_t SystemLanguageID()
{
    std::string name;
    for (const char* var : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"})
        if (const char* v = std::getenv(var); v && *v) { name = v; break; }
    name = name.substr(0, name.find_first_of(":.@"));
    const std::string lang = name.substr(0, name.find('_'));
    const std::string region = name.find('_') == std::string::npos ? "" : name.substr(name.find('_') + 1);
    struct TMap { const char* Lang; std::uint16_t Primary; };
    static constexpr TMap Maps[] = {{"en", 9}, {"zh", 4}, {"ja", 17}, {"fr", 12}, {"es", 10}, {"fi", 11},
                                    {"hr", 26}, {"ko", 18}, {"de", 7}, {"it", 16}, {"pt", 22}, {"ar", 1}};
    for (const TMap& m : Maps) {
        if (lang != m.Lang) continue;
        int sub = 1;  // the language's main country
        if (lang == "zh") {
            static constexpr const char* Regions[] = {"", "TW", "CN", "HK", "SG", "MO"};
            for (int i = 1; i <= 5; ++i)
                if (region == Regions[i]) sub = i;
        }
        return std::uint16_t((sub << 10) | m.Primary);
    }
    return 0x0409;
}

} // namespace quillora
