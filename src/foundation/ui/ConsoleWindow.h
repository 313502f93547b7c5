#pragma once
// The debug console's window, a roll-up tool window: the coloured, scrolling log of TConsole, its
// one-panel status line and its option menu. Lines written on the GUI thread appear at once;
// lines from other threads appear within the next refresh tick, and DisplayThreadSafe lines
// within a second.

#include <memory>

#include "foundation/ui/FormDockable.h"

class QAction;
class QRect;
class QMenu;
class QPlainTextEdit;
class QTimer;

namespace quillora {

class TConsole;
class TConsoleLog;
class TMemIniFile;

class TConsoleWindow : public TFormDockableRollUp {
public:
    explicit TConsoleWindow(TConsole& console, QWidget* parent = nullptr);
    ~TConsoleWindow() override;

    // Connects the settings store, restores the stored state and lets the console write again.
    void Init(TMemIniFile* appStorage);

    // Brings the log, the caption and the status line up to date with the console.
    void Refresh();
    bool DebugWMPointerMode() const;
    bool DisplayPowerNotifications() const;
    QPlainTextEdit* Memo() const { return FMemo; }
    QMenu* DebugOptionMenu() const { return FMenu; }

    // Keeps a window that sat flush against an edge of the old work area flush against the
    // same edge of the new one (top, bottom, right, left, checked in that order).
    void RealignOnScreenChange(const QRect& lastRect, const QRect& newRect) override;
    void Reveal();  // a window pushed past the left screen edge comes back to it
    void UpdateDPIScale(float newScale) { SetDPIScale(newScale); }

    // Besides the tool window's state, the menu's check marks, in the section "Console".
    void SaveState(TMemIniFile& ini) const override;
    void RestoreState(const TMemIniFile& ini) override;

protected:
    void showEvent(QShowEvent* e) override;

private:
    struct TLink;

    TConsole& FConsole;
    std::shared_ptr<TLink> FLink;
    std::unique_ptr<TConsoleLog> FLog;
    QPlainTextEdit* FMemo;
    QTimer* FTimerBuffer;
    QTimer* FTimerRefresh;
    QMenu* FMenu;
    QAction* FMenuDebugForces;
    QAction* FMenuDebugOptData;
    QAction* FDisplayPowerNotifications;
    QAction* FDebugWMPointer;
};

} // namespace quillora
