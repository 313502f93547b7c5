// The oil-paint panel in its roll-up tool window: made with the painting, reached through
// View > Oil Paint. Closing a floating window docks it back; its presets are the painter's.
#include "gl/GLContext.h"  // epoxy before any Qt OpenGL header
#include "foundation/ui/UIHelpers.h"

#include "mainwindow/FormMain.h"

#include "engine/session/PaintingSession.h"
#include "foundation/Console.h"
#include "foundation/GlobalPaths.h"
#include "foundation/ui/FormDockable.h"
#include "foundation/ui/MessageForm.h"
#include "mainwindow/ActionRegistry.h"
#include "mainwindow/FormMainCommands.h"
#include "panels/oil/FrOilPaint.h"

namespace quillora {

namespace {

// The window of the oil-paint panel: 347 x 447 as designed, rolled up to its caption.
class TFormOilPaint final : public TFormDockableRollUp {
public:
    TFormOilPaint(TFrOilPaint& frame, QWidget* parent) : TFormDockableRollUp(parent)
    {
        setObjectName(QStringLiteral("FormOilPaint"));
        SetCaption(Tr("Oil Paint"));
        SetContentFrame(&frame);
        resize(347, 447);
    }
};

// The main window as the oil-paint panel's host.
class TMainOilPaintHost final : public TOilPaintPanelHost {
public:
    explicit TMainOilPaintHost(TFormMain& main) : FMain(main) {}
    std::string PresetFolder() override { return FMain.FormStorage ? GlobalPaths().INIFileCustomPath : std::string(); }
    std::string FactoryFolder() override { return GlobalPaths().DefaultPath; }
    void ShowError(const QString& text) override
    {
        ConsoleSay(text.toStdString());
        ShowErrorDialog(Tr("Error Notice"), text, false);
    }
    void ContentChanged() override
    {
        FMain.UpdateAllCache();
        FMain.ResetIdle();
        FMain.Canvas()->update();
    }

private:
    TFormMain& FMain;
};

} // namespace

void TFormMain::CreateOilPaintPanel()
{
    if (FOilPaintPanel || !FSession) return;
    auto host = std::make_unique<TMainOilPaintHost>(*this);
    FOilPaintPanel = new TFrOilPaint(FSession->Settings(), *host, nullptr);
    FOilPaintPanel->SetBetaFeature(FUserLevel > 2);  // the developers' level shows every page
    auto* window = new TFormOilPaint(*FOilPaintPanel, this);
    FFormOilPaint = window;
    FFormOilPaint->MagnetTarget = this;
    addDockWidget(Qt::RightDockWidgetArea, FFormOilPaint);
    if (FormStorage) RestoreDockHostState(*this, FormStorage->Ini());
    window->Init(0, FormStorage ? &FormStorage->Ini() : nullptr, 347);  // rolls up to its caption
    FFormOilPaint->hide();  // View > Oil Paint shows it
    FOilPaintHost = std::move(host);
    Commands().Registry().Bind("Action_Show_OilPaint", "oil-paint panel", [this] {
        if (!FFormOilPaint) return;
        if (FFormOilPaint->isVisible()) {
            FFormOilPaint->hide();
        } else if (FFormOilPaint->isFloating()) {
            FFormOilPaint->show();
            FFormOilPaint->raise();
        } else {
            FFormOilPaint->DockToPageControl(this);
        }
    });
}

void TFormMain::FreeOilPaintPanel()
{
    delete FFormOilPaint;  // and the panel
    FFormOilPaint = nullptr;
    FOilPaintPanel = nullptr;
    FOilPaintHost.reset();
}

} // namespace quillora
