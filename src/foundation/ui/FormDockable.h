#pragma once
// Tool windows: a dock widget with the program's caption bar. It floats above the main window or
// docks into its host (a QMainWindow): as a tab of the host's tab group on the right, or into the
// host's top area. Closing a window that has a host docks it back instead of hiding it. A floating
// window can roll up to its caption bar, fade while the pointer is elsewhere and it overlaps the
// main window, and snaps to the main window (10 px) and the screen edges (5 px).
//
// Stored in the section named after the window (objectName) of the main settings file: the
// floating placement (Left, Top, Width, Height), "AutoRollup1.Checked", "ClientHeight" (the
// unrolled height) and "AutoFadeDegree"; the host's layout as "DockState" in its own section.
// Heights are those of the whole floating window, caption bar included, in logical pixels.

#include <QDockWidget>
#include <QMainWindow>
#include <QPointer>
#include <functional>

#include "foundation/ui/SCFormBase.h"

class QAction;
class QActionGroup;
class QMenu;
class QTimer;
class QToolButton;

namespace quillora {

class TMemIniFile;

// Where a window at w stops when dragged near main (within mainArea px of its edges) or near the
// edges of screen (within screenArea px). main may be empty.
QPoint SnapToMagnets(const QRect& w, const QRect& main, const QRect& screen, int mainArea = 10, int screenArea = 5);

class TFormDockable : public QDockWidget {
public:
    static constexpr int CaptionBarHeight = 24;
    explicit TFormDockable(QWidget* parent = nullptr);
    ~TFormDockable() override;

    TSCFormChrome& Chrome() { return *FChrome; }
    QWidget* ClientPanel() const { return FChrome->ClientPanel(); }
    QString Caption() const { return FChrome->Caption(); }
    void SetCaption(const QString& value);
    // Puts frame into the client panel, filling it.
    void SetContentFrame(QWidget* frame);
    QWidget* ContentFrame() const { return FContentFrame; }

    // Connects the settings store and restores the stored state from it (the store must outlive
    // the window, which saves into it when destroyed).
    void Init(TMemIniFile* appStorage);
    bool Initialized() const { return FInitialized; }
    // Descendants add what they store in the same section.
    virtual void SaveState(TMemIniFile& ini) const;
    virtual void RestoreState(const TMemIniFile& ini);

    void DockToPageControl(QMainWindow* host);  // a tab of the host's tab group
    void DockToPanel(QMainWindow* host);        // the host's top area
    void UnDock();                              // floating at the stored placement
    void InitDock();                            // show and close: a window with a host ends docked
    QMainWindow* DockSiteHost() const { return FDockSiteHost; }
    bool IsDocked() const { return FIsDocked; }
    bool IsFloating() const { return !FIsDocked; }

    bool AutoRollUp() const { return FAutoRollUp; }
    void SetAutoRollUp(bool value);
    bool RolledUp() const { return FRolledUp; }
    virtual void SetRolledUp(bool value);
    void ToggleRollUp();
    void ShowUnrolled();
    int RollUpHeight() const { return FRollUpClientHeight; }
    // The floating window's height when rolled up: RollUpHeight inside the dock's frame.
    int RolledUpHeight() const { return FRollUpClientHeight + 2 * FrameWidth(); }
    int FrameWidth() const;  // the floating dock's own frame
    void SetRollUpHeight(int value) { FRollUpClientHeight = value; }
    int SavedClientHeight() const { return FSavedClientHeight; }
    int UndockMinWidth() const { return FUndockMinWidth; }
    void SetUndockMinWidth(int value);

    int FadeAlphaDegree() const { return FFadeAlphaDegree; }
    void SetFadeAlphaDegree(int value);
    int FadeAlphaValue() const { return FFadeAlphaValue; }
    bool SemiHidden() const { return FSemiHidden; }
    void SetSemiHidden(bool value);
    // Called by the main window as the pointer moves over it: fades this window while it floats
    // over the main window and the pointer is not over it.
    void AutoSemiHide(QWidget* mainWindow);
    bool IsMouseOver() const;

    // The window the magnet snaps to besides the screen edges (the main window).
    QPointer<QWidget> MagnetTarget;
    bool MagnetEnabled = true;
    // Every tool window snaps to the screen edges too (the main window's edges snap while
    // MagnetEnabled); one switch for the program.
    inline static bool ScreenSnapEnabled = true;
    float DPIScale() const { return FDPIScale; }  // device pixels per logical pixel, for device-pixel work
    void SetDPIScale(float x) { FDPIScale = x; }
    void FixUI();
    void RefreshUI();
    // After a display change: keeps a window that sat flush against the top, right or left edge
    // of the old work area flush against the same edge of the new one (bottoms are not followed).
    virtual void RealignOnScreenChange(const QRect& lastRect, const QRect& newRect);
    // Realigns, then fits a window no longer inside newRect into the work area of its monitor,
    // left-aligned, with its unrolled height as far as the area allows.
    void MakeFormWithinScreen(const QRect& lastRect, const QRect& newRect);
    QRect FloatingPlacement() const { return FFloatingGeometry; }

    QToolButton* ButtonCaption() const { return FButtonCaption; }
    QMenu* PM() const { return FPM; }
    QAction* AutoRollup1() const { return FAutoRollup1; }
    QAction* DockasTab1() const { return FDockasTab1; }
    QAction* RefreshUI1() const { return FRefreshUI1; }
    QAction* FadeItem(int degree) const;  // "Off", "15%", "25%"
    QAction* Fade1() const { return FFade1; }

    std::function<void()> OnUnroll, OnRollUp, OnAfterShow, OnUnDock, OnBeforeUnDock;
    // Whether a stroke runs on the canvas: a rolled-up window waits for its end to unroll.
    std::function<bool()> OnGetIsStroking;
    // Asked first when the window is closed: true takes the close (the window stays as the
    // handler left it), false lets the window close or dock as usual.
    std::function<bool()> OnCloseRequest;

protected:
    // Saves into the connected store, reporting a failure to the console instead of throwing
    // (destructors call it).
    void SaveStateQuietly() const;
    void closeEvent(QCloseEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;

private:
    void RememberFloatingPlacement();
    void ApplyRolledLayout();
    bool IsStroking() const { return OnGetIsStroking && OnGetIsStroking(); }

    TSCFormChrome* FChrome;
    QToolButton* FButtonCaption;
    QMenu* FPM;
    QAction *FAutoRollup1, *FFade1, *FMenuItemOff, *FMenuItemFadeLow, *FMenuItemFadeHigh, *FDockasTab1, *FRefreshUI1;
    QTimer* FTimerHover;
    QWidget* FContentFrame = nullptr;
    QPointer<QMainWindow> FDockSiteHost;
    TMemIniFile* FStorage = nullptr;
    bool FInitialized = false;
    bool FIsDocked = false;
    bool FRolledUp = false;
    bool FSemiHidden = false;
    bool FAutoRollUp = false;
    bool FInMagnet = false;
    int FRollUpClientHeight = CaptionBarHeight;
    int FUndockMinWidth = 265;
    int FFadeAlphaDegree = 2;
    int FFadeAlphaValue = 192;
    int FSavedClientHeight = 0;
    float FDPIScale = 1.0f;
    QRect FFloatingGeometry;
};

class TFormDockableRollUp : public TFormDockable {
public:
    using TFormDockable::TFormDockable;
    using TFormDockable::Init;
    // Rolled up, rollUpHeight logical pixels of content stay below the caption bar.
    void Init(int rollUpHeight, TMemIniFile* appStorage, int undockMinWidth);
};

// After the main window moved: moves the floating tool windows attached to it (see the rectangle
// version in UIHelpers.h) without letting their magnet pull them elsewhere on the way.
void MoveAttachedForms(const QWidget& main, QPoint& oldPos, int mode);

// The host's dock layout, as its own state (base64) under "DockState" in its section.
void SaveDockHostState(const QMainWindow& host, TMemIniFile& ini);
bool RestoreDockHostState(QMainWindow& host, const TMemIniFile& ini);

} // namespace quillora
