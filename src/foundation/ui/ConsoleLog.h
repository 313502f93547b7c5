#pragma once
// The log pane of both consoles: a read-only, unwrapped log of coloured lines above a one-panel
// status line, kept in step with a TConsole by appending only the lines it lacks.

#include <cstdint>
#include <functional>

#include "foundation/Console.h"

class QLabel;
class QMenu;
class QPlainTextEdit;
class QStatusBar;
class QWidget;

namespace quillora {

class TConsoleLog {
public:
    using TColorOf = TConsoleRGB (*)(std::uint8_t colorCode);
    // Builds the log and the status line into content.
    TConsoleLog(QWidget* content, TColorOf colorOf);

    // Appends the lines added since the last call (starting over when lines were removed) in one
    // edit block, scrolls to the end when scroll, and shows the status panel's text. Does
    // nothing while the console's output is suspended (BeginUpdate).
    void Sync(const TConsole& console, bool scroll);
    // Adds "clear" (shortcut C) and "Copy" (the log's selection) to menu and makes it the log's
    // context menu.
    void SetPopupMenu(QMenu& menu, std::function<void()> clear);

    QPlainTextEdit* Memo() const { return FMemo; }
    QLabel* StatusPanel() const { return FStatusPanel; }

private:
    TColorOf FColorOf;
    QPlainTextEdit* FMemo;
    QStatusBar* FStatusBar;
    QLabel* FStatusPanel;
    std::uint64_t FShownSerial = 0;
    std::uint64_t FShownReset = 0;
};

} // namespace quillora
