#include "app/LanguageChoice.h"

#include "app/StartupPrompts.h"
#include "foundation/GlobalPaths.h"
#include "foundation/IniFile.h"
#include "foundation/Language.h"

#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <array>

namespace quillora {

namespace {

bool ValidIndex(int Index) { return Index >= 0 && Index < int(UILanguages.size()); }

// The languages as their speakers write them, in the order of the language index.
constexpr std::array<const char*, 12> LanguageNames = {
    "English", "中文", "日本語", "Français", "Español", "Finnish",
    "Hrvatski", "한국어", "Deutsch", "Italiano", "Português", "العربية"};

class TDialogChooseLanguage : public QDialog {
public:
    TDialogChooseLanguage(int Index, QWidget* Parent) : QDialog(Parent)
    {
        setWindowTitle(QStringLiteral("Quillora"));
        setObjectName(QStringLiteral("DialogChooseLanguage"));
        auto* layout = new QVBoxLayout(this);
        auto* label = new QLabel(QString::fromStdString(Translate("Please choose your language:")), this);
        label->setObjectName(QStringLiteral("Label_choose"));
        FList = new QListWidget(this);
        FList->setObjectName(QStringLiteral("ListBox_Lang"));
        for (const char* name : LanguageNames) FList->addItem(QString::fromUtf8(name));
        FList->setCurrentRow(ValidIndex(Index) ? Index : 0);
        auto* ok = new QPushButton(QStringLiteral("OK"), this);
        ok->setObjectName(QStringLiteral("Button_OK"));
        ok->setDefault(true);
        layout->addWidget(label);
        layout->addWidget(FList);
        layout->addWidget(ok);
        connect(ok, &QPushButton::clicked, this, &QDialog::accept);
        connect(FList, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    }
    int Chosen() const { return FList->currentRow() < 0 ? 0 : FList->currentRow(); }

private:
    QListWidget* FList = nullptr;
};

} // namespace

TStartLanguage DecideStartLanguage(bool SettingsExisted, int LanguageIni, int ConfigLanguage, int SystemIndex)
{
    if (ValidIndex(LanguageIni)) return {LanguageIni, false};
    if (!SettingsExisted) return {0, true};
    if (ValidIndex(ConfigLanguage)) return {ConfigLanguage, false};
    return {ValidIndex(SystemIndex) ? SystemIndex : 0, false};
}

std::string LanguageIniPath() { return GetUserDataFolder() + "Language.ini"; }

int LoadLanguageIndexFromIni()
{
    TMemIniFile ini(LanguageIniPath());
    int index = ini.ReadInteger("Main", "Lang", -1);
    return ValidIndex(index) ? index : -1;
}

void SaveLanguageIndexToIni(int Index)
{
    TMemIniFile ini(LanguageIniPath());
    ini.WriteInteger("Main", "Lang", Index);
    ini.UpdateFile();
}

int ReadConfigLanguage(const std::string& ConfigFile)
{
    TMemIniFile ini(ConfigFile);
    int index = ini.ReadInteger("FormSettings", "UILanguage", -1);
    return ValidIndex(index) ? index : -1;
}

int ShowChooseLanguageDialog(int Index, QWidget* Parent)
{
    TDialogChooseLanguage dialog(Index, Parent);
    if (auto answer = TakeScriptedAnswer("language", "Please choose your language: " +
                                                         std::string(LanguageNames[ValidIndex(Index) ? Index : 0]))) {
        if (*answer == "ok") return dialog.Chosen();
        const int chosen = std::atoi(answer->c_str());
        return ValidIndex(chosen) ? chosen : dialog.Chosen();
    }
    dialog.exec();
    return dialog.Chosen();
}

} // namespace quillora
