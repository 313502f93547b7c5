#include "platform/Prompts.h"

#include "foundation/Console.h"

#include <iostream>

namespace quillora {

namespace {

void ToConsoleAndStderr(const std::string& Msg, std::uint8_t Color)
{
    std::cerr << Msg << "\n";
    if (auto* c = Console()) c->Display(Msg, Color);
}

} // namespace

TPlatformPrompts& PlatformPrompts()
{
    static TPlatformPrompts prompts;
    return prompts;
}

bool AskAbortIgnore(const std::string& Msg)
{
    if (PlatformPrompts().AskIgnore) return PlatformPrompts().AskIgnore(Msg);
    ToConsoleAndStderr(Msg, 1);
    return false;
}

void ShowWarningMessage(const std::string& Msg)
{
    if (PlatformPrompts().ShowWarning) return PlatformPrompts().ShowWarning(Msg);
    ToConsoleAndStderr(Msg, 1);
}

void ShowInformationMessage(const std::string& Msg)
{
    if (PlatformPrompts().ShowInformation) return PlatformPrompts().ShowInformation(Msg);
    ToConsoleAndStderr(Msg, 0);
}

} // namespace quillora
