#pragma once
// The debug console's window: the coloured, scrolling log of TConsole, its one-panel status
// line and its option menu. Lines written on the GUI thread appear at once; lines from other
// threads appear within the next refresh tick, and DisplayThreadSafe lines within a second.

#include <QWidget>
#include <memory>

class QAction;
class QLabel;
class QMenu;
class QStatusBar;
class QTextEdit;
class QTimer;

namespace quillora {

class TConsole;
class TMemIniFile;

class TConsoleWindow : public QWidget {
public:
    explicit TConsoleWindow(TConsole& console, QWidget* parent = nullptr);
    ~TConsoleWindow() override;

    // Brings the log, the caption and the status line up to date with the console.
    void Refresh();
    bool DebugWMPointerMode() const;
    bool DisplayPowerNotifications() const;
    QTextEdit* Memo() const { return FMemo; }
    QMenu* DebugOptionMenu() const { return FMenu; }

    // The window's place and the menu's check marks, in the section "Console".
    void SaveState(TMemIniFile& ini) const;
    void RestoreState(const TMemIniFile& ini);

private:
    struct TLink;
    void Rebuild();

    TConsole& FConsole;
    std::shared_ptr<TLink> FLink;
    QTextEdit* FMemo;
    QStatusBar* FStatusBar;
    QLabel* FStatusPanel;
    QTimer* FTimerBuffer;
    QTimer* FTimerRefresh;
    QMenu* FMenu;
    QAction* FMenuDebugForces;
    QAction* FMenuDebugOptData;
    QAction* FDisplayPowerNotifications;
    QAction* FDebugWMPointer;
    std::uint64_t FShownSerial = 0;
    std::uint64_t FShownReset = 0;
};

} // namespace quillora
