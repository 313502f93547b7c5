// The window's own values between runs: the view's reset level, the stylus notice, the heads-up
// list menus' items, the window's size, full screen and the inspector's "Use Vis Shader" tick;
// the settings model itself is the program's (TStoredSettings).
#include "gl/GLContext.h"  // epoxy before any Qt OpenGL header

#include "mainwindow/FormMain.h"
#include "mainwindow/FormRecorder.h"
#include "mainwindow/FormThumbnail.h"

#include "engine/session/PaintingSession.h"
#include "foundation/Console.h"
#include "foundation/GlobalPaths.h"
#include "foundation/LastUsed.h"
#include "input/InputManager.h"
#include "foundation/ui/FormDockable.h"
#include "panels/FrBrush.h"
#include "panels/effects/FrSFX.h"
#include "panels/oil/FrOilPaint.h"
#include "panels/refimage/RefImageChoices.h"
#include "params/SettingsStore.h"

#include "engine/sim/ModPaintSim.h"

#include <QAction>
#include <algorithm>
#include <QMenu>

namespace quillora {

namespace {

std::string LastUsedFile() { return GlobalPaths().INIFileCustomPath + "Files.cfg"; }

} // namespace

void TFormMain::RestoreFormValues()
{
    if (!FormStorage) return;
    // The dialogs' last folders and files.
    try {
        LastUsed().LoadFromFile(LastUsedFile());
        FLastUsedRead = true;
    } catch (const std::exception& e) {
        ConsoleSay(std::string("Last used folders not read; Files.cfg is kept as it is: ") + e.what());
    }
    FFormValues.Restore(*FormStorage);
    const TMainFormValues& v = FFormValues;
    WarnStylus = v.WarnStylus;
    if (FHUD.HasScene()) {
        // Never stored (-1): the menus keep their own default item.
        if (v.MMBMenuItem >= 0) FHUD.Scene().MMBMenu.SetSelected(v.MMBMenuItem);
        if (v.DialMenuItem >= 0) FHUD.Scene().DialMenu.SetSelected(v.DialMenuItem);
    }
    if (auto* item = findChild<QAction*>(QStringLiteral("CacheUseVisShader1"))) item->setChecked(v.CacheUseVisShader);
}

void TFormMain::ApplyRestoredFormValues()
{
    if (!FormStorage) return;
    // The window's own size, panels included: the canvas is whatever the panels leave of it.
    // A settings file from before the window's size was kept has only the canvas's size; that
    // one is given back once the panels are laid out (WMAfterShow).
    const TMainFormValues& v = FFormValues;
    if (v.WindowWidth > 0 && v.WindowHeight > 0 && !v.Fullscreen) resize(v.WindowWidth, v.WindowHeight);
    // The camera itself is not kept: a free zoom comes back as the fit.
    const int level = FFormValues.InZoomToAll;
    if (level == 1 || level == 2) FView.ResetView(level);
    else if (level < 0 && v.SceneScale > 0 && FSession) {
        // A free view comes back where it was, its centre kept on the paper.
        const glm::vec2 half = FSession->Sim().PaperSize() * 0.5f;
        FCamera.SetSceneScale(v.SceneScale);
        FCamera.SetCenter({std::clamp(v.CenterX, -half.x, half.x), std::clamp(v.CenterY, -half.y, half.y)});
        FCamera.SetAngleDeg(v.TurnAngle);
        FCanvas->update();
    }
    if (FFormValues.Fullscreen) FLayout.SetFullScreen(true);
}

void TFormMain::WriteSettingsNow()
{
    StoreFormValues();
    FTools.StoreBrushPresets();
}

void TFormMain::StoreFormValues()
{
    // A window whose painting could not be made holds what it read or its defaults: nothing of
    // it is written over the painter's files.
    if (!FormStorage || !FInitRan || FFatalError) return;
    TMainFormValues& v = FFormValues;
    v.InZoomToAll = FView.InZoomToAll();
    v.WarnStylus = WarnStylus;
    if (FHUD.HasScene()) {
        v.MMBMenuItem = FHUD.Scene().MMBMenu.Selected();
        v.DialMenuItem = FHUD.Scene().DialMenu.Selected();
    }
    if (auto* item = findChild<QAction*>(QStringLiteral("CacheUseVisShader1"))) v.CacheUseVisShader = item->isChecked();
    // Full screen keeps the size the window had before it.
    if (!FLayout.FullScreen() && FCanvas) {
        v.ClientWidth = FCanvas->width();
        v.ClientHeight = FCanvas->height();
        v.WindowWidth = width();
        v.WindowHeight = height();
    }
    v.Fullscreen = FLayout.FullScreen();
    if (FPointer.InputReady()) v.MultiPen = FPointer.InputManager().PenIDSwitcher.MultiPenMode();
    v.SceneScale = FCamera.SceneScale();
    v.CenterX = FCamera.Center().x;
    v.CenterY = FCamera.Center().y;
    v.TurnAngle = FCamera.AngleDeg();
    v.Save(*FormStorage);
    if (TFormRecorder* recorder = RecorderForm()) recorder->SaveSettings();
    if (FAids.OverlayPanel()) SaveRefImageFolders(*FAids.OverlayPanel(), "UIRefImageOverlay", FormStorage->Ini());
    if (FAids.UnderlayPanel()) SaveRefImageFolders(*FAids.UnderlayPanel(), "UIRefImageUnderlay", FormStorage->Ini());
    SaveDockHostState(*this, FormStorage->Ini());  // which tool windows float, and where
    FTools.StorePanelValues();  // the navigator's place, the effects' and oil paint's values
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
