// The special-effects panel in its tool window: made with the painting, reached through
// View > Special Effects. A run saves one undo step, keeps the frame loop awake until it ends and
// its maps live in the simulation's effect textures.
#include "gl/GLContext.h"  // epoxy before any Qt OpenGL header
#include "foundation/ui/UIHelpers.h"

#include "mainwindow/FormMain.h"

#include "engine/session/PaintingSession.h"
#include "engine/undo/UndoManager.h"
#include "foundation/ui/FormDockable.h"
#include "foundation/GlobalPaths.h"
#include "gl/GLTargetOps.h"
#include "mainwindow/ActionRegistry.h"
#include "mainwindow/FormMainCommands.h"
#include "mainwindow/PanelHosts.h"
#include "panels/colors/ColorPanelHost.h"
#include "panels/colors/FrColors.h"
#include "panels/effects/FrSFX.h"

#include <QAction>

#include <algorithm>
#include <functional>
#include <utility>

namespace quillora {

namespace {

// The window of the effects panel: docked beside the canvas; closing a floating one docks it back.
class TFormSFX final : public TFormDockable {
public:
    TFormSFX(TFrSFX& frame, QWidget* parent) : TFormDockable(parent)
    {
        setObjectName(QStringLiteral("FormSFX"));
        SetCaption(Tr("Special Effects"));
        SetContentFrame(&frame);
    }
};

// The main window as the effects panel's host.
class TMainSFXHost final : public TSFXPanelHost {
public:
    TMainSFXHost(TFormMain& main, std::function<std::string(const std::string&)> askFile)
        : FMain(main), FAskFile(std::move(askFile)), FPaletteHost(MakeMainColorHost(main)) {}
    void MakeCurrent() override { FMain.Canvas()->makeCurrent(); }
    void SaveRunUndoStep() override
    {
        TPaintingSession* s = FMain.Session();
        if (!s) return;
        TMyRect whole;
        whole.Left = -1;
        whole.Top = whole.Right = whole.Bottom = 0;
        FMain.Canvas()->makeCurrent();
        s->Undo().SaveToUndo(false, NewUndoOperation(TUndoAction::uaActiveLayerSanSP, whole, true, TQuarter::qtUndefined, 0), true);
    }
    void WakeFrames() override { FMain.ResetIdle(); }
    void ContentChanged() override
    {
        FMain.UpdateAllCache();
        FMain.ResetIdle();
        FMain.Canvas()->update();
    }
    int MaxTextureSide() override
    {
        FMain.Canvas()->makeCurrent();
        return std::max(1, MaxTextureSize());
    }
    std::string AskPictureFile(const std::string& caption) override { return FAskFile(caption); }
    TColorPanelHost& PaletteHost() override { return *FPaletteHost; }
    TColorPanelFolders PaletteFolders() override { return {GlobalPaths().INIFileCustomPath, GlobalPaths().DefaultPath}; }

private:
    TFormMain& FMain;
    std::function<std::string(const std::string&)> FAskFile;
    std::unique_ptr<TColorPanelHost> FPaletteHost;
};

} // namespace

void TFormMain::CreateSFXPanel()
{
    if (FSFXPanel || !FSession) return;
    auto host = std::make_unique<TMainSFXHost>(*this, [this](const std::string& caption) { return AskPictureFile(caption); });
    FSFXPanel = new TFrSFX(*FSession, *host, nullptr);
    FFormSFX = new TFormSFX(*FSFXPanel, this);
    FFormSFX->MagnetTarget = this;
    addDockWidget(Qt::RightDockWidgetArea, FFormSFX);
    RestoreToolWindow(*FFormSFX);
    FFormSFX->hide();  // View > Special Effects shows it
    FSFXHost = std::move(host);
    Commands().Registry().Bind("Action_Show_SFX", "effects panel", [this] {
        if (FFormSFX && FFormSFX->isVisible()) FFormSFX->hide();
        else ShowSFXWindow();
    });
}

void TFormMain::ShowSFXWindow()
{
    if (!FFormSFX) return;
    if (FFormSFX->isFloating()) {
        FFormSFX->show();
        FFormSFX->raise();
    } else {
        FFormSFX->DockToPageControl(this);
    }
}

void TFormMain::FreeSFXPanel()
{
    delete FFormSFX;  // and the panel and its map panels
    FFormSFX = nullptr;
    FSFXPanel = nullptr;
    FSFXHost.reset();
}

} // namespace quillora
