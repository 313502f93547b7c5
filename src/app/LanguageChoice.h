#pragma once
// Which interface language a start uses, and the chooser of the first start.

#include <string>

class QWidget;

namespace quillora {

struct TStartLanguage {
    int Index = 0;
    bool ShowChooser = false;  // first start: the chooser decides, English preselected
};

// LanguageIni: "Lang" of "Language.ini" (-1 when absent), the user's own choice, which wins;
// ConfigLanguage: "UILanguage" of the main settings file (-1 when absent); SystemIndex: the
// system's language. Without settings and without a choice it is a first start.
TStartLanguage DecideStartLanguage(bool SettingsExisted, int LanguageIni, int ConfigLanguage, int SystemIndex);

std::string LanguageIniPath();                 // GetUserDataFolder() + "Language.ini"
int LoadLanguageIndexFromIni();                // [Main] Lang, -1 when absent or out of range
void SaveLanguageIndexToIni(int Index);
int ReadConfigLanguage(const std::string& ConfigFile);  // [FormSettings] UILanguage, -1 when absent

// The list of the twelve interface languages with Index selected; returns the chosen index.
int ShowChooseLanguageDialog(int Index, QWidget* Parent = nullptr);

} // namespace quillora
