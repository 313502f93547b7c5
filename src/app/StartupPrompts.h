#pragma once
// The message boxes of start-up and of the operating-system routines, and the answers a test
// run gives in their place.
//
// QUILLORA_MODAL_ANSWERS holds answers, separated by commas, that the next modal questions take
// instead of waiting for the user ("ignore", "abort", "ok", or a number for the language
// chooser); each one so answered is written to stderr as "modal <kind>: <text> -> <answer>".
// When the window-base message dialogs and their answer hook arrive, these boxes move onto them.

#include <optional>
#include <string>

namespace quillora {

// Points the platform prompts and the error dialog at message boxes. Needs a QApplication.
void InstallStartupPrompts();

// The next scripted answer, if one is left; Kind and Text are logged with it.
std::optional<std::string> TakeScriptedAnswer(const std::string& Kind, const std::string& Text);

} // namespace quillora
