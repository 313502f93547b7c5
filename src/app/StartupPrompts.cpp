#include "app/StartupPrompts.h"

#include "foundation/ErrorDialog.h"
#include "foundation/Language.h"
#include "platform/Prompts.h"

#include "foundation/ui/MessageForm.h"
#include "foundation/ui/ModalAnswerer.h"

#include <QString>

#include <cstdlib>
#include <iostream>
#include <sstream>

namespace quillora {

namespace {

QString Q(const std::string& S) { return QString::fromStdString(S); }

// "\r" line breaks of the texts become line breaks of the box.
QString BoxText(const std::string& S) { return Q(S).replace(QLatin1Char('\r'), QLatin1Char('\n')); }

} // namespace

std::optional<std::string> TakeScriptedAnswer(const std::string& Kind, const std::string& Text)
{
    const std::optional<QString> next = TModalAnswerer::TakeEnvironmentAnswer();
    if (!next) return std::nullopt;
    const std::string answer = next->toStdString();
    std::string oneLine = Text;
    for (char& c : oneLine)
        if (c == '\r' || c == '\n') c = ' ';
    std::cerr << "modal " << Kind << ": " << oneLine << " -> " << answer << std::endl;
    return answer;
}

void InstallStartupPrompts()
{
    auto& prompts = PlatformPrompts();
    prompts.AskIgnore = [](const std::string& Msg) {
        if (auto a = TakeScriptedAnswer("error", Msg)) return *a == "ignore";
        // OK goes on (ignores the problem), Cancel ends.
        return ShowMessageDialog(QStringLiteral("Quillora"), BoxText(Msg), mbOK | mbCancel, 87, QColor(220, 40, 40),
                                 false) == mrOK;
    };
    prompts.ShowWarning = [](const std::string& Msg) {
        if (TakeScriptedAnswer("warning", Msg)) return;
        ShowInfoDialog(QStringLiteral("Quillora"), BoxText(Msg), false);
    };
    prompts.ShowInformation = [](const std::string& Msg) {
        if (TakeScriptedAnswer("information", Msg)) return;
        ShowInfoDialog(QStringLiteral("Quillora"), BoxText(Msg), false);
    };
    SetErrorDialogHandler([](const std::string& Msg, const std::string& Title) {
        if (TakeScriptedAnswer("error", Msg)) return;
        quillora::ShowErrorDialog(Q(Title.empty() ? Translate("Error Notice") : Title), BoxText(Msg), false);
    });
}

} // namespace quillora
