// The window's own values between runs: the view's reset level, the stylus notice, the heads-up
// list menus' items, the window's size, full screen and the inspector's "Use Vis Shader" tick;
// the settings model itself is the program's (TStoredSettings).
#include "gl/GLContext.h"  // epoxy before any Qt OpenGL header

#include "mainwindow/WindowValuesController.h"
#include "mainwindow/SceneViewer.h"

#include "engine/session/PaintingSession.h"
#include "engine/sim/ModPaintSim.h"
#include "foundation/Console.h"
#include "foundation/GlobalPaths.h"
#include "foundation/LastUsed.h"
#include "foundation/ui/FormDockable.h"
#include "gl/CanvasCamera.h"
#include "input/InputManager.h"
#include "mainwindow/CanvasViewController.h"
#include "mainwindow/DisplaySettingsController.h"
#include "mainwindow/FormRecorder.h"
#include "mainwindow/HUDController.h"
#include "mainwindow/PictureAidsController.h"
#include "mainwindow/PointerInputController.h"
#include "mainwindow/ToolWindowsController.h"
#include "mainwindow/WindowLayoutController.h"
#include "panels/refimage/RefImageChoices.h"
#include "params/SettingsStore.h"
#include "view/HUDScene.h"

#include <QAction>
#include <QMainWindow>
#include <QOpenGLWidget>

#include <algorithm>

namespace quillora {

namespace {

std::string LastUsedFile() { return GlobalPaths().INIFileCustomPath + "Files.cfg"; }

} // namespace

TWindowValuesController::TWindowValuesController(TWindowValuesHost& host) : FHost(host) {}

void TWindowValuesController::Restore()
{
    if (!FormStorage) return;
    // The dialogs' last folders and files.
    try {
        LastUsed().LoadFromFile(LastUsedFile());
        FLastUsedRead = true;
    } catch (const std::exception& e) {
        ConsoleSay(std::string("Last used folders not read; Files.cfg is kept as it is: ") + e.what());
    }
    FValues.Restore(*FormStorage);
    const TMainFormValues& v = FValues;
    THUDController& hud = FHost.HUD();
    if (hud.HasScene()) {
        // Never stored (-1): the menus keep their own default item.
        if (v.MMBMenuItem >= 0) hud.Scene().MMBMenu.SetSelected(v.MMBMenuItem);
        if (v.DialMenuItem >= 0) hud.Scene().DialMenu.SetSelected(v.DialMenuItem);
    }
    if (auto* item = FHost.LaidOutWindow().findChild<QAction*>(QStringLiteral("CacheUseVisShader1")))
        item->setChecked(v.CacheUseVisShader);
}

void TWindowValuesController::ApplyRestored()
{
    if (!FormStorage) return;
    // The window's own size, panels included: the canvas is whatever the panels leave of it.
    // A settings file from before the window's size was kept has only the canvas's size; that
    // one is given back once the panels are laid out (ApplyOlderClientSize).
    const TMainFormValues& v = FValues;
    if (v.WindowWidth > 0 && v.WindowHeight > 0 && !v.Fullscreen) FHost.LaidOutWindow().resize(v.WindowWidth, v.WindowHeight);
    // The camera itself is not kept: a free zoom comes back as the fit.
    const int level = v.InZoomToAll;
    if (level == 1 || level == 2) FHost.View().ResetView(level);
    else if (TPaintingSession* session = FHost.Session(); level < 0 && v.SceneScale > 0 && session) {
        // A free view comes back where it was, its centre kept on the paper.
        const glm::vec2 half = session->Sim().PaperSize() * 0.5f;
        TCanvasCamera& camera = FHost.View().Camera();
        camera.SetSceneScale(v.SceneScale);
        camera.SetCenter({std::clamp(v.CenterX, -half.x, half.x), std::clamp(v.CenterY, -half.y, half.y)});
        camera.SetAngleDeg(v.TurnAngle);
        FHost.CanvasWidget()->RequestFrame();
    }
    if (v.Fullscreen) FHost.Layout().SetFullScreen(true);
}

void TWindowValuesController::ApplyOlderClientSize()
{
    const TMainFormValues& v = FValues;
    if (FormStorage && v.WindowWidth <= 0 && v.ClientWidth > 0 && v.ClientHeight > 0 && !v.Fullscreen)
        FHost.Display().SetClientDimensions(v.ClientWidth, v.ClientHeight);
}

void TWindowValuesController::WriteNow()
{
    Store();
    FHost.Tools().StoreBrushPresets();
}

void TWindowValuesController::Flush()
{
    if (FormStorage) FormStorage->Flush();
    if (CasualStorage) CasualStorage->Flush();
}

void TWindowValuesController::Store()
{
    // A window whose painting could not be made holds what it read or its defaults: nothing of
    // it is written over the painter's files.
    if (!FormStorage || !FHost.Initialized() || FHost.FatalError()) return;
    TMainFormValues& v = FValues;
    QMainWindow& window = FHost.LaidOutWindow();
    v.InZoomToAll = FHost.View().InZoomToAll();
    THUDController& hud = FHost.HUD();
    if (hud.HasScene()) {
        v.MMBMenuItem = hud.Scene().MMBMenu.Selected();
        v.DialMenuItem = hud.Scene().DialMenu.Selected();
    }
    if (auto* item = window.findChild<QAction*>(QStringLiteral("CacheUseVisShader1"))) v.CacheUseVisShader = item->isChecked();
    // Full screen keeps the size the window had before it.
    const bool fullScreen = FHost.Layout().FullScreen();
    if (!fullScreen && FHost.CanvasWidget()) {
        v.ClientWidth = FHost.CanvasWidget()->width();
        v.ClientHeight = FHost.CanvasWidget()->height();
        v.WindowWidth = window.width();
        v.WindowHeight = window.height();
    }
    v.Fullscreen = fullScreen;
    TPointerInputController& pointer = FHost.Pointer();
    if (pointer.InputReady()) v.MultiPen = pointer.InputManager().PenIDSwitcher.MultiPenMode();
    const TCanvasCamera& camera = FHost.View().Camera();
    v.SceneScale = camera.SceneScale();
    v.CenterX = camera.Center().x;
    v.CenterY = camera.Center().y;
    v.TurnAngle = camera.AngleDeg();
    v.Save(*FormStorage);
    if (TFormRecorder* recorder = RecorderForm()) recorder->SaveSettings();
    TPictureAidsController& aids = FHost.Aids();
    if (aids.OverlayPanel()) SaveRefImageFolders(*aids.OverlayPanel(), "UIRefImageOverlay", FormStorage->Ini());
    if (aids.UnderlayPanel()) SaveRefImageFolders(*aids.UnderlayPanel(), "UIRefImageUnderlay", FormStorage->Ini());
    SaveDockHostState(window, FormStorage->Ini());  // which tool windows float, and where
    FHost.Tools().StorePanelValues();  // the navigator's place, the effects' and oil paint's values
    FormStorage->Flush();  // a write error goes to the store's own report
    if (OnStoreSettings) OnStoreSettings();  // the settings model, by the program
    if (OnStoreShortcuts) OnStoreShortcuts();
    if (FLastUsedRead && !SettingsFolderWriteStopped(LastUsedFile())) {
        try {
            LastUsed().SaveToFile(LastUsedFile());
        } catch (const std::exception& e) {
            ConsoleSay(std::string("Last used folders not written: ") + e.what());
        }
    }
}

} // namespace quillora
