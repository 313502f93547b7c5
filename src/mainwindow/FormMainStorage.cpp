// The window's own values between runs: the view's reset level, the stylus notice, the heads-up
// list menus' items, the window's size, full screen and the inspector's "Use Vis Shader" tick.
#include "mainwindow/FormMain.h"

#include <QAction>
#include <QMenu>

namespace quillora {

void TFormMain::RestoreFormValues()
{
    if (!FormStorage) return;
    FFormValues.Restore(*FormStorage);
    const TMainFormValues& v = FFormValues;
    WarnStylus = v.WarnStylus;
    if (FHUD) {
        // Never stored (-1): the menus keep their own default item.
        if (v.MMBMenuItem >= 0) FHUD->MMBMenu.SetSelected(v.MMBMenuItem);
        if (v.DialMenuItem >= 0) FHUD->DialMenu.SetSelected(v.DialMenuItem);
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
    if (level == 1 || level == 2) ResetView(level);
    if (FFormValues.Fullscreen) SetFullScreen(true);
}

void TFormMain::StoreFormValues()
{
    if (!FormStorage || !FInitRan) return;
    TMainFormValues& v = FFormValues;
    v.InZoomToAll = FInZoomToAll;
    v.WarnStylus = WarnStylus;
    if (FHUD) {
        v.MMBMenuItem = FHUD->MMBMenu.Selected();
        v.DialMenuItem = FHUD->DialMenu.Selected();
    }
    if (auto* item = findChild<QAction*>(QStringLiteral("CacheUseVisShader1"))) v.CacheUseVisShader = item->isChecked();
    // Full screen keeps the size the window had before it.
    if (!FFullScreen && FCanvas) {
        v.ClientWidth = FCanvas->width();
        v.ClientHeight = FCanvas->height();
        v.WindowWidth = width();
        v.WindowHeight = height();
    }
    v.Fullscreen = FFullScreen;
    v.Save(*FormStorage);
    FormStorage->Flush();  // a write error goes to the store's own report
}

} // namespace quillora
