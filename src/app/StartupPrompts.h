#pragma once
// The message boxes of start-up and of the operating-system routines, and the answers a test
// run gives in their place.
//
// The boxes are the program's message dialogs, so the modal answerer answers them. Before a box
// is shown, an answer left in QUILLORA_MODAL_ANSWERS ("ignore", "abort", "ok", or a number for
// the language chooser) is taken in its place and written to stderr as
// "modal <kind>: <text> -> <answer>"; the same list then goes on answering the dialogs after.

#include <optional>
#include <string>

namespace quillora {

// Points the platform prompts and the error dialog at message boxes. Needs a QApplication.
void InstallStartupPrompts();

// The next scripted answer, if one is left; kind and text are logged with it.
std::optional<std::string> TakeScriptedAnswer(const std::string& kind, const std::string& text);

} // namespace quillora
