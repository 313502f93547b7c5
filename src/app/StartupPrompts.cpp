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

QString Q(const std::string& s) { return QString::fromStdString(s); }

// "\r" line breaks of the texts become line breaks of the box.
QString BoxText(const std::string& s) { return Q(s).replace(QLatin1Char('\r'), QLatin1Char('\n')); }

} // namespace

std::optional<std::string> TakeScriptedAnswer(const std::string& kind, const std::string& text)
{
    const std::optional<QString> next = TModalAnswerer::TakeEnvironmentAnswer();
    if (!next) return std::nullopt;
    const std::string answer = next->toStdString();
    std::string oneLine = text;
    for (char& c : oneLine)
        if (c == '\r' || c == '\n') c = ' ';
    std::cerr << "modal " << kind << ": " << oneLine << " -> " << answer << std::endl;
    return answer;
}

void InstallStartupPrompts()
{
    auto& prompts = PlatformPrompts();
    prompts.AskIgnore = [](const std::string& msg) {
        if (auto a = TakeScriptedAnswer("error", msg)) return *a == "ignore";
        // OK goes on (ignores the problem), Cancel ends.
        return ShowMessageDialog(QStringLiteral("Quillora"), BoxText(msg), mbOK | mbCancel, 87, QColor(220, 40, 40),
                                 false) == mrOK;
    };
    prompts.ShowWarning = [](const std::string& msg) {
        if (TakeScriptedAnswer("warning", msg)) return;
        ShowInfoDialog(QStringLiteral("Quillora"), BoxText(msg), false);
    };
    prompts.ShowInformation = [](const std::string& msg) {
        if (TakeScriptedAnswer("information", msg)) return;
        ShowInfoDialog(QStringLiteral("Quillora"), BoxText(msg), false);
    };
    SetErrorDialogHandler([](const std::string& msg, const std::string& title) {
        if (TakeScriptedAnswer("error", msg)) return;
        quillora::ShowErrorDialog(Q(title.empty() ? Translate("Error Notice") : title), BoxText(msg), false);
    });
}

} // namespace quillora
