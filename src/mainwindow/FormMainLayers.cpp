// The layers panel in its tool window: made with the painting, it hosts the overlay and
// underlay picture panels and reaches the layer commands through the action table.
#include "gl/GLContext.h"  // epoxy before any Qt OpenGL header
#include "foundation/ui/UIHelpers.h"

#include "mainwindow/FormMain.h"

#include "engine/artwork/ArtworkInfo.h"
#include "engine/artwork/LayerManager.h"
#include "engine/session/PaintingSession.h"
#include "engine/sim/ModPaintSim.h"
#include "files/Snapshotter.h"
#include "foundation/Console.h"
#include "foundation/Language.h"
#include "foundation/ui/FormDockable.h"
#include "mainwindow/ActionRegistry.h"
#include "mainwindow/FormMainCommands.h"
#include "mainwindow/MainWindowRules.h"
#include "mainwindow/TaskDialog.h"
#include "panels/layers/FrLayers.h"
#include "panels/refimage/UIRefImage.h"

#include <QAction>
#include <QElapsedTimer>
#include <QLocale>

namespace quillora {

namespace {

// The layers panel's window: docked beside the canvas; closing a floating one docks it back.
// 444 pixels high as designed, at most 350 wide.
class TFormLayers final : public TFormDockable {
public:
    TFormLayers(TFrLayers& frame, QWidget* parent) : TFormDockable(parent)
    {
        setObjectName(QStringLiteral("FormLayers"));
        SetCaption(Tr("Layers"));
        SetContentFrame(&frame);
        setMaximumWidth(350);
        resize(300, 444);
    }
};

} // namespace

// The main window as the layers panel's host.
class TMainLayersHost final : public TLayersPanelHost, public TLayersPanelCommands {
public:
    explicit TMainLayersHost(TFormMain& main) : FMain(main) {}
    void RunAction(const std::string& name) override
    {
        if (QAction* a = FMain.Commands().Action(QString::fromStdString(name)); a && a->isEnabled()) a->trigger();
    }
    bool ActionEnabled(const std::string& name) override
    {
        QAction* a = FMain.Commands().Action(QString::fromStdString(name));
        return a && a->isEnabled();
    }
    void LayerMove(int srcIndex, int dstIndex) override { FMain.Commands().UserLayerMove(srcIndex, dstIndex); }
    void LayerSwap(int index0, int index1) override { FMain.Commands().UserLayerSwap(index0, index1); }
    void SetActiveLayer(int index) override
    {
        TPaintingSession* s = FMain.Session();
        if (!s || FMain.Stroking() || index < 0 || index >= s->Layers().Count()) return;
        FMain.Canvas()->makeCurrent();
        s->Layers().SetActiveLayerIndex(index);
        FMain.UpdateAllCache();
        FMain.Canvas()->update();
    }
    void LayerLookChanged() override
    {
        FMain.UpdateAllCache();
        FMain.ResetIdle();
        FMain.Canvas()->update();
    }
    TBitmap32 LayerThumbnail(int index, int side) override
    {
        TPaintingSession* s = FMain.Session();
        if (!s || index < 0 || index >= s->Layers().Count() || !FMain.Canvas()->isValid()) return {};
        const TDim2D paint = s->Sim().GridDim(TSimGrid::sgPaint);
        const TDim2D dim = paint.ScaleToMax({side, side});
        if (dim.Width <= 0 || dim.Height <= 0) return {};
        // The layer alone on the paper (with its base colour), as a one-layer export shows it.
        std::vector<float> alphas(std::size_t(s->Layers().Count()), 0.0f);
        alphas[std::size_t(index)] = 1.0f;
        FMain.Canvas()->makeCurrent();
        try {
            const TExtraAlphaPush extras(*s, 0.0f, 0.0f, 0.0f);
            return FMain.Aids().Snapshotter().CreateSnapShotBitmap(
                dim, MakeRenderModeTexFlag(TAlphaMode::amNoAlpha, false, TPaperColorMode::pcFullColor), alphas);
        } catch (const std::exception& e) {
            if (auto* c = Console()) c->Display(std::string("Layer thumbnail not made: ") + e.what());
            return {};
        }
    }
    int AskTask(const QString& instruction, const QString& content, const QStringList& buttons,
                const QString& verification, bool& verified) override
    {
        FMain.SetPauseForDialogInteraction(true);
        const TTaskDialogResult r =
            ShowTaskDialog(&FMain, QStringLiteral("Quillora"), instruction, content, buttons, 0, verification, false);
        FMain.SetPauseForDialogInteraction(false);
        verified = r.Verified;
        return r.Button;
    }
    QString SnapDownTargetText(int factor) override
    {
        TPaintingSession* s = FMain.Session();
        if (!s) return {};
        const TDim2D paint = s->Sim().GridDim(TSimGrid::sgPaint);
        const QLocale locale;
        return QStringLiteral("%1 x %2").arg(locale.toString(qlonglong(paint.Width) * factor),
                                             locale.toString(qlonglong(paint.Height) * factor));
    }
    void BigReferenceChanged() override
    {
        FMain.SetNeedPromptSave(true);
        FMain.ResetIdle();  // the next frame shows it
        FMain.Canvas()->update();
    }
    // F5: the window shown, or hidden when it shows.
    void ToggleLayersPage() override
    {
        if (FMain.LayersWindow() && FMain.LayersWindow()->isVisible()) FMain.LayersWindow()->hide();
        else FMain.ShowLayersWindow();
    }

private:
    TFormMain& FMain;
};

std::unique_ptr<TLayersPanelHost> MakeMainLayersHost(TFormMain& window) { return std::make_unique<TMainLayersHost>(window); }

TFormDockable* MakeLayersWindow(TFrLayers& panel, TFormMain& window) { return new TFormLayers(panel, &window); }

void TFormMain::ReceiveLayersPanel(std::unique_ptr<TLayersPanelHost> host, TFrLayers& panel, TFormDockable& form)
{
    FLayersPanel = &panel;
    FFormLayers = &form;
    FFormLayers->MagnetTarget = this;
    addDockWidget(Qt::RightDockWidgetArea, FFormLayers);
    FLayout.RestoreToolWindow(*FFormLayers);
    FFormLayers->hide();  // F5 or an arriving picture shows it
    // The window's own host answers the layer commands; any other leaves them unbound, and the
    // start-up check names them.
    Commands().Hooks.Layers = dynamic_cast<TMainLayersHost*>(host.get());
    FLayersHost = std::move(host);
    // Thumbnails follow the painting: after a stroke ends, not while it paints, and only the
    // row of the layer it painted. While paint dries that row follows about once a second.
    // Layer commands remake every row themselves.
    struct TFollow {
        long long Step = -1;
        bool WasStroking = false;
        int Layer = -1;  // the layer the last stroke painted
        QElapsedTimer Since;
    };
    auto follow = std::make_shared<TFollow>();
    follow->Since.start();
    FrameSteps.push_back([this, follow] {
        if (!FLayersPanel || !FSession || !FFormLayers->isVisible()) return;
        const bool strokeEnded = follow->WasStroking && !FStroking;
        follow->WasStroking = FStroking;
        if (FStroking) {
            follow->Layer = FSession->Layers().ActiveLayerIndex();
            return;
        }
        const long long step = FSession->StepCount();
        if (step == follow->Step || (!strokeEnded && follow->Since.elapsed() < 1000)) return;
        follow->Step = step;
        follow->Since.restart();
        const int active = FSession->Layers().ActiveLayerIndex();
        if (strokeEnded && follow->Layer >= 0 && follow->Layer != active) FLayersPanel->RefreshThumbnail(follow->Layer);
        FLayersPanel->RefreshThumbnail(active);
    });
    Commands().Registry().Bind("Action_Show_Layers", "layers panel", [this] {
        if (Commands().Hooks.Layers) Commands().Hooks.Layers->ToggleLayersPage();
    });
}

void TFormMain::ShowLayersWindow()
{
    if (!FFormLayers) return;
    // Docked, it takes a tab beside the other tool windows (a full height for its rows).
    if (FFormLayers->isFloating()) {
        FFormLayers->show();
        FFormLayers->raise();
    } else {
        FFormLayers->DockToPageControl(this);
    }
    if (FLayersPanel) {
        FLayersPanel->SyncFromLayers();
        FLayersPanel->RefreshThumbnails();
    }
}

void TFormMain::FreeLayersPanel()
{
    delete FFormLayers;  // and the panel and the picture panels in it
    FFormLayers = nullptr;
    FLayersPanel = nullptr;
    if (FCommands) FCommands->Hooks.Layers = nullptr;
    FLayersHost.reset();
}

} // namespace quillora
