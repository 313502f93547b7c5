#pragma once
// How general routines report a problem to the user. Core code cannot show a window, so the
// window layer installs a handler that shows a message box; until it does (and in tests and
// batch runs) the message goes to the console in red.

#include <functional>
#include <string>
#include <string_view>

namespace quillora {

using TErrorDialogHandler = std::function<void(const std::string& msg, const std::string& title)>;

void SetErrorDialogHandler(TErrorDialogHandler handler);  // an empty handler restores the default
void ShowErrorDialog(std::string_view msg, std::string_view title);

} // namespace quillora
