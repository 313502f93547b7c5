#pragma once
// Which interface language a start uses, and the chooser of the first start.

#include <string>

class QWidget;

namespace quillora {

struct TStartLanguage {
    int Index = 0;
    bool ShowChooser = false;  // first start: the chooser decides, English preselected
};

// languageIni: "Lang" of "Language.ini" (-1 when absent), the user's own choice, which wins;
// configLanguage: "UILanguage" of the main settings file (-1 when absent); systemIndex: the
// system's language. Without settings and without a choice it is a first start.
TStartLanguage DecideStartLanguage(bool settingsExisted, int languageIni, int configLanguage, int systemIndex);

std::string LanguageIniPath();                 // GetUserDataFolder() + "Language.ini"
int LoadLanguageIndexFromIni();                // [Main] Lang, -1 when absent or out of range
void SaveLanguageIndexToIni(int index);
int ReadConfigLanguage(const std::string& configFile);  // [FormSettings] UILanguage, -1 when absent

// The list of the twelve interface languages with index selected; returns the chosen index.
int ShowChooseLanguageDialog(int index, QWidget* parent = nullptr);

} // namespace quillora
