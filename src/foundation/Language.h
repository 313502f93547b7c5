#pragma once
// The interface language: the twelve languages, their gettext catalogues (domain "quillora"),
// the mapping from Windows-style language identifiers, and who is told when it changes.
// Language switches happen on the GUI thread; Translate may be called from any thread.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace quillora {

enum class TUILanguage {
    uiEnglish, uiChinese, uiJapanese, uiFrench, uiSpanish, uiFinnish,
    uiCroatian, uiKorean, uiGerman, uiItalian, uiPortuguese, uiArabic
};

struct TUILanguageInfo {
    TUILanguage Value;
    std::string_view Name;          // "uiEnglish"
    std::string_view CatalogueCode; // the catalogue SetUILanguage switches to
    std::string_view LanguageCode;  // what GetLanguageCode reports (and logs)
    std::uint16_t PrimaryLangID;    // the primary language identifier mapped to it
    std::string_view Label;         // label of that identifier; empty when it has none
};

extern const std::array<TUILanguageInfo, 12> UILanguages;

struct TUILanguageSetting {
    int Index = 0;                     // a TUILanguage value, 0..11
    std::function<void()> OnChange;    // after every SetUILanguage
};
TUILanguageSetting& UILanguageSetting();

// The folder holding <code>/LC_MESSAGES/quillora.mo. By default $QUILLORA_LOCALE_DIR, else the
// first of <program>/../locale (build tree), <program>/../share/locale (installed) that exists.
std::string TranslationFolder();
void SetTranslationFolder(std::string_view folder);

// Switches translation to the catalogue lang ("en_US", "ja", ...).
void InitTranslation(std::string_view lang);
std::string CurrentCatalogue();
// The text in the current catalogue; msgid itself when the catalogue has none.
std::string Translate(const char* msgid);

void SetUILanguageIndex(int index);  // sets the index without switching catalogues
void SetUILanguage(int index);       // sets it, switches the catalogue, calls OnChange
// Maps a primary language identifier (the whole 16-bit value; unlisted values give English),
// remembers it as the system language index, switches to it and returns it.
int SetUILanguageFromLangID(std::uint16_t langID);
int SystemLanguageIndex();
void SetLanguageChangeHandler(std::function<void()> event);
// Further handlers of every SetUILanguage, run after OnChange in the order added (windows that
// re-translate themselves); the returned id removes one.
int AddLanguageChangeListener(std::function<void()> listener);
void RemoveLanguageChangeListener(int id);
std::string GetLanguageCode(int index);  // "en_US" outside 0..11
// "【 Chinese 】 (TW)" for 0x0404; a language without a label gives the system language index.
std::string LanguageIDToLabel(std::uint16_t langID);
// The Windows-style identifier of the user's locale ($LANGUAGE, $LC_ALL, $LC_MESSAGES, $LANG):
// "ja_JP.UTF-8" gives 0x0411, "zh_CN" 0x0804; unknown or unset gives 0x0409 (English).
std::uint16_t SystemLanguageID();

} // namespace quillora
