#pragma once
// The questions and notices the operating-system routines put to the user. Core code shows no
// window: the window layer points these at its message boxes. Until it does (tests, batch runs)
// a notice goes to the console and stderr and a question gets its cautious answer.

#include <functional>
#include <string>

namespace quillora {

struct TPlatformPrompts {
    std::function<bool(const std::string& msg)> AskIgnore;  // Abort/Ignore; true: Ignore
    std::function<void(const std::string& msg)> ShowWarning;
    std::function<void(const std::string& msg)> ShowInformation;
};
TPlatformPrompts& PlatformPrompts();

bool AskAbortIgnore(const std::string& msg);  // false (Abort) without a handler
void ShowWarningMessage(const std::string& msg);
void ShowInformationMessage(const std::string& msg);

} // namespace quillora
