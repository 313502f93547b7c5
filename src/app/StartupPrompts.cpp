#include "app/StartupPrompts.h"

#include "foundation/ErrorDialog.h"
#include "foundation/Language.h"
#include "platform/Prompts.h"

#include <QMessageBox>
#include <QString>

#include <cstdlib>
#include <deque>
#include <iostream>
#include <sstream>

namespace quillora {

namespace {

std::deque<std::string>& Answers()
{
    static std::deque<std::string> answers = [] {
        std::deque<std::string> list;
        if (const char* env = std::getenv("QUILLORA_MODAL_ANSWERS")) {
            std::stringstream s(env);
            std::string item;
            while (std::getline(s, item, ',')) list.push_back(item);
        }
        return list;
    }();
    return answers;
}

QString Q(const std::string& S) { return QString::fromStdString(S); }

// "\r" line breaks of the texts become line breaks of the box.
QString BoxText(const std::string& S) { return Q(S).replace(QLatin1Char('\r'), QLatin1Char('\n')); }

} // namespace

std::optional<std::string> TakeScriptedAnswer(const std::string& Kind, const std::string& Text)
{
    if (Answers().empty()) return std::nullopt;
    std::string answer = Answers().front();
    Answers().pop_front();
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
        QMessageBox box(QMessageBox::Critical, QStringLiteral("Quillora"), BoxText(Msg),
                        QMessageBox::Abort | QMessageBox::Ignore);
        return box.exec() == QMessageBox::Ignore;
    };
    prompts.ShowWarning = [](const std::string& Msg) {
        if (TakeScriptedAnswer("warning", Msg)) return;
        QMessageBox::warning(nullptr, QStringLiteral("Quillora"), BoxText(Msg));
    };
    prompts.ShowInformation = [](const std::string& Msg) {
        if (TakeScriptedAnswer("information", Msg)) return;
        QMessageBox::information(nullptr, QStringLiteral("Quillora"), BoxText(Msg));
    };
    SetErrorDialogHandler([](const std::string& Msg, const std::string& Title) {
        if (TakeScriptedAnswer("error", Msg)) return;
        QMessageBox::critical(nullptr, Q(Title.empty() ? Translate("Error Notice") : Title), BoxText(Msg));
    });
}

} // namespace quillora
