#include "platform/Prompts.h"

#include "foundation/Console.h"

#include <iostream>

namespace quillora {

namespace {

void ToConsoleAndStderr(const std::string& msg, std::uint8_t color)
{
    std::cerr << msg << "\n";
    if (auto* c = Console()) c->Display(msg, color);
}

} // namespace

TPlatformPrompts& PlatformPrompts()
{
    static TPlatformPrompts prompts;
    return prompts;
}

bool AskAbortIgnore(const std::string& msg)
{
    if (PlatformPrompts().AskIgnore) return PlatformPrompts().AskIgnore(msg);
    ToConsoleAndStderr(msg, 1);
    return false;
}

void ShowWarningMessage(const std::string& msg)
{
    if (PlatformPrompts().ShowWarning) return PlatformPrompts().ShowWarning(msg);
    ToConsoleAndStderr(msg, 1);
}

void ShowInformationMessage(const std::string& msg)
{
    if (PlatformPrompts().ShowInformation) return PlatformPrompts().ShowInformation(msg);
    ToConsoleAndStderr(msg, 0);
}

} // namespace quillora
