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

void ShowErrorDialog(std::string_view Msg, std::string_view Title)
{
    TErrorDialogHandler handler;
    {
        std::lock_guard lock(GHandlerLock);
        handler = GHandler;
    }
    if (handler) {
        handler(std::string(Msg), std::string(Title));
        return;
    }
    if (TConsole* console = Console()) console->Display(std::string(Title) + ": " + std::string(Msg), 1);
}

} // namespace quillora
