#pragma once
// TWindowValuesController: what the main window keeps between runs. The view's reset level or
// free view, the stylus notice's "Don't show again", the heads-up list menus' items, the window's
// size and full screen, the inspector's "Use Vis Shader" tick, the last update check, the dialogs'
// last folders ("Files.cfg"), the recorder's and the reference pictures' choices, the tool
// windows' placement and their panels' values; the settings model itself is the program's, which
// stores it through OnStoreSettings. Start-up restores them (Init, then the first show), the
// shutdown stores them once. The window hosts it: the window and the controllers whose state is
// kept.

#include "mainwindow/ConfigStores.h"

#include <chrono>
#include <functional>

class QMainWindow;
class QOpenGLWidget;

namespace quillora {

class TGLSceneViewer;

class TCanvasViewController;
class TConfigStore;
class TDisplaySettingsController;
class THUDController;
class TPaintingSession;
class TPictureAidsController;
class TPointerInputController;
class TToolWindowsController;
class TWindowLayoutController;

class TWindowValuesHost {
public:
    virtual ~TWindowValuesHost() = default;
    // The window: its size, its dock layout, the inspector's menu item.
    virtual QMainWindow& LaidOutWindow() = 0;
    // The canvas: its size is the client area's.
    virtual TGLSceneViewer* CanvasWidget() const = 0;
    // The painting; null until it exists and after shutdown.
    virtual TPaintingSession* Session() const = 0;
    // The view's reset level and camera.
    virtual TCanvasViewController& View() = 0;
    virtual THUDController& HUD() = 0;
    virtual TWindowLayoutController& Layout() = 0;
    virtual TDisplaySettingsController& Display() = 0;
    // The pen identity's multi-pen mode.
    virtual TPointerInputController& Pointer() = 0;
    // The reference pictures' folders.
    virtual TPictureAidsController& Aids() = 0;
    // The brush presets and the tool panels' own values.
    virtual TToolWindowsController& Tools() = 0;
    // Start-up's Init ran; a window whose painting could not be made writes nothing.
    virtual bool Initialized() const = 0;
    virtual bool FatalError() const = 0;
};

class TWindowValuesController {
public:
    explicit TWindowValuesController(TWindowValuesHost& host);
    TWindowValuesController(const TWindowValuesController&) = delete;
    TWindowValuesController& operator=(const TWindowValuesController&) = delete;

    // Where the window keeps its own values between runs (the program gives it the main settings
    // file; without one nothing is kept).
    TConfigStore* FormStorage = nullptr;
    // The casual settings file; the settings model is kept in both (none: only in the main one).
    TConfigStore* CasualStorage = nullptr;
    // The settings folder was imported or reset in this run: nothing is written into it again.
    bool SettingsReplaced = false;
    // The settings model is the program's (the painting options name it; the program restores
    // it before the first frame). The painting and every panel exist: the restored values are
    // handed on now. Then, at the end of the run and before an export, the model is written.
    std::function<void()> OnPaintingReady;
    std::function<void()> OnStoreSettings;
    std::function<void()> OnStoreShortcuts;  // the shortcut dialog's file

    // Reads the stored values (start-up's Init): the dialogs' folders, the stylus notice, the
    // heads-up menus' items and the inspector's tick take theirs at once.
    void Restore();
    // The first show: the window's size, the view and full screen come back.
    void ApplyRestored();
    // After the first layout: a settings file from before the window's size was kept has only
    // the canvas's size, given back around the laid-out panels.
    void ApplyOlderClientSize();
    // Writes what the window keeps now, as quitting does (the settings folder is then what the
    // painter sees); the brush presets with it.
    void WriteNow();
    // Writes the window's values, the tool windows' placement and the settings model (the
    // shutdown, once).
    void Store();
    // The stores written at once (the tool windows stored their placement as they went).
    void Flush();

    bool WarnStylus() const { return FValues.WarnStylus; }
    void SetWarnStylus(bool value) { FValues.WarnStylus = value; }
    // The time of the last update check, kept with the window's values.
    std::chrono::system_clock::time_point LastUpdateCheck() const { return FValues.LastCheckUpdate; }
    void ResetLastCheckTime() { FValues.LastCheckUpdate = std::chrono::system_clock::now(); }

private:
    TWindowValuesHost& FHost;
    TMainFormValues FValues;
    bool FLastUsedRead = false;  // "Files.cfg" was read (or did not exist): it may be written
};

} // namespace quillora
