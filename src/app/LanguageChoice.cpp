#include "app/LanguageChoice.h"

#include "app/StartupPrompts.h"
#include "foundation/GlobalPaths.h"
#include "foundation/IniFile.h"
#include "foundation/Language.h"
#include "foundation/ui/ModalAnswerer.h"

#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <array>

namespace quillora {

namespace {

bool ValidIndex(int index) { return index >= 0 && index < int(UILanguages.size()); }

// The languages as their speakers write them, in the order of the language index.
constexpr std::array<const char*, 12> LanguageNames = {
    "English", "中文", "日本語", "Français", "Español", "Finnish",
    "Hrvatski", "한국어", "Deutsch", "Italiano", "Português", "العربية"};

class TDialogChooseLanguage : public QDialog {
public:
    TDialogChooseLanguage(int index, QWidget* parent) : QDialog(parent)
    {
        setWindowTitle(QStringLiteral("Quillora"));
        setObjectName(QStringLiteral("DialogChooseLanguage"));
        auto* layout = new QVBoxLayout(this);
        auto* label = new QLabel(QString::fromStdString(Translate("Please choose your language:")), this);
        label->setObjectName(QStringLiteral("Label_choose"));
        FList = new QListWidget(this);
        FList->setObjectName(QStringLiteral("ListBox_Lang"));
        for (const char* name : LanguageNames) FList->addItem(QString::fromUtf8(name));
        FList->setCurrentRow(ValidIndex(index) ? index : 0);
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

TStartLanguage DecideStartLanguage(bool settingsExisted, int languageIni, int configLanguage, int systemIndex)
{
    if (ValidIndex(languageIni)) return {languageIni, false};
    if (!settingsExisted) return {0, true};
    if (ValidIndex(configLanguage)) return {configLanguage, false};
    return {ValidIndex(systemIndex) ? systemIndex : 0, false};
}

std::string LanguageIniPath() { return GetUserDataFolder() + "Language.ini"; }

int LoadLanguageIndexFromIni()
{
    TMemIniFile ini(LanguageIniPath());
    int index = ini.ReadInteger("Main", "Lang", -1);
    return ValidIndex(index) ? index : -1;
}

void SaveLanguageIndexToIni(int index)
{
    TMemIniFile ini(LanguageIniPath());
    ini.WriteInteger("Main", "Lang", index);
    ini.UpdateFile();
}

int ReadConfigLanguage(const std::string& configFile)
{
    TMemIniFile ini(configFile);
    int index = ini.ReadInteger("FormSettings", "UILanguage", -1);
    return ValidIndex(index) ? index : -1;
}

int ShowChooseLanguageDialog(int index, QWidget* parent)
{
    TDialogChooseLanguage dialog(index, parent);
    const std::string question =
        "Please choose your language: " + std::string(LanguageNames[ValidIndex(index) ? index : 0]);
    if (!TModalAnswerer::Answering()) {
        dialog.exec();
        return dialog.Chosen();
    }
    if (auto answer = TakeScriptedAnswer("language", question)) {
        if (*answer == "ok") return dialog.Chosen();
        const int chosen = std::atoi(answer->c_str());
        return ValidIndex(chosen) ? chosen : dialog.Chosen();
    }
    // A test's handler answers it as every other dialog.
    TModalAnswerer::Exec(dialog, QString::fromStdString(question));
    return dialog.Chosen();
}

} // namespace quillora
