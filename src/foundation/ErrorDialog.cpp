#include "foundation/ErrorDialog.h"

#include <mutex>

#include "foundation/Console.h"

namespace quillora {

namespace {
std::mutex GHandlerLock;
TErrorDialogHandler GHandler;
} // namespace

void SetErrorDialogHandler(TErrorDialogHandler handler)
{
    std::lock_guard lock(GHandlerLock);
    GHandler = std::move(handler);
}

void ShowErrorDialog(std::string_view msg, std::string_view title)
{
    TErrorDialogHandler handler;
    {
        std::lock_guard lock(GHandlerLock);
        handler = GHandler;
    }
    if (handler) {
        handler(std::string(msg), std::string(title));
        return;
    }
    if (TConsole* console = Console()) console->Display(std::string(title) + ": " + std::string(msg), 1);
}

} // namespace quillora
