// The paper material panel in its tool window: made with the painting, F3 shows and hides it.
// Its pictures load into the painting with the canvas's context current.
#include "gl/GLContext.h"  // epoxy before any Qt OpenGL header
#include "foundation/ui/UIHelpers.h"

#include "mainwindow/FormMain.h"

#include "engine/session/PaintingSession.h"
#include "foundation/Console.h"
#include "foundation/GlobalPaths.h"
#include "foundation/Language.h"
#include "foundation/ui/FormDockable.h"
#include "foundation/ui/MessageForm.h"
#include "input/StrokeRecorder.h"
#include "mainwindow/ActionRegistry.h"
#include "mainwindow/FormMainCommands.h"
#include "mainwindow/TaskDialog.h"
#include "panels/papermat/FrPaperMat.h"

namespace quillora {

namespace {

// The paper material panel's window: docked beside the canvas; closing a floating one docks it
// back. 629 pixels high as designed.
class TFormPaperMat final : public TFormDockable {
public:
    TFormPaperMat(TFrPaperMat& frame, QWidget* parent) : TFormDockable(parent)
    {
        setObjectName(QStringLiteral("FormPaperMat"));
        SetCaption(Tr("Paper Material"));
        SetContentFrame(&frame);
        resize(300, 629);
    }
};

} // namespace

// The main window as the paper material panel's host.
class TMainPaperMatHost final : public TPaperMatPanelHost {
public:
    explicit TMainPaperMatHost(TFormMain& main) : FMain(main) {}
    void PaperLookChanged() override
    {
        FMain.UpdateAllCache();
        FMain.ResetIdle();
        FMain.Canvas()->update();
    }
    bool LoadPaperTextures(const std::string& folder, int lod, TPaperTexturesLoaded& loaded, std::string& error) override
    {
        TPaintingSession* s = FMain.Session();
        if (!s) {
            error = "there is no painting";
            return false;
        }
        FMain.Canvas()->makeCurrent();
        try {
            loaded = quillora::LoadPaperTextures(s->Sim(), folder, FindDefaultDataFolder(), lod);
            return true;
        } catch (const std::exception& e) {
            error = e.what();
            return false;
        }
    }
    bool AskYesNo(const QString& text) override
    {
        FMain.SetPauseForDialogInteraction(true);
        const TTaskDialogResult r = ShowTaskDialog(&FMain, QStringLiteral("Quillora"), text, QString(),
                                                   {Tr("Yes"), Tr("No")}, 1);
        FMain.SetPauseForDialogInteraction(false);
        return r.Button == 0;
    }
    void ShowError(const QString& text) override
    {
        if (auto* c = Console()) c->Display(text.toStdString());
        ShowErrorDialog(Tr("Error"), text, false);
    }
    bool SimulationPausedByUser() const override { return FMain.SimulationPausedByUser(); }
    void SetSimulationPausedByUser(bool paused) override { FMain.SetSimulationPausedByUser(paused); }
    void RecordCommand(char command, float p0, float p1) override
    {
        if (FMain.Recorder().IsRecording()) FMain.Recorder().RecordCommand(command, {p0, p1});
    }

private:
    TFormMain& FMain;
};

void TFormMain::CreatePaperMatPanel()
{
    if (FPaperMatPanel || !FSession) return;
    auto host = std::make_unique<TMainPaperMatHost>(*this);
    // The presets are the user's, kept between runs by a window with a settings store.
    const std::string presets = FormStorage ? GlobalPaths().INIFileCustomPath + "Paper.cfg" : std::string();
    FPaperMatPanel = new TFrPaperMat(*FSession, *host, GetUserDataFolder() + "Data/Paper/", presets, nullptr);
    FFormPaperMat = new TFormPaperMat(*FPaperMatPanel, this);
    FFormPaperMat->MagnetTarget = this;
    addDockWidget(Qt::RightDockWidgetArea, FFormPaperMat);
    FLayout.RestoreToolWindow(*FFormPaperMat);
    FFormPaperMat->hide();  // F3 shows it
    FPaperMatHost = std::move(host);
    FPaperMatPanel->Init();
    FPaperMatPanel->SetUserLevel(FUserLevel);
    Commands().Registry().Bind("Action_Show_Paper_Material", "paper material panel", [this] {
        if (FFormPaperMat && FFormPaperMat->isVisible()) FFormPaperMat->hide();
        else ShowPaperMatWindow();
    });
}

void TFormMain::ShowPaperMatWindow()
{
    if (!FFormPaperMat) return;
    if (FFormPaperMat->isFloating()) {
        FFormPaperMat->show();
        FFormPaperMat->raise();
    } else {
        FFormPaperMat->DockToPageControl(this);
    }
}

void TFormMain::FreePaperMatPanel()
{
    delete FFormPaperMat;  // and the panel in it (which keeps its current preset)
    FFormPaperMat = nullptr;
    FPaperMatPanel = nullptr;
    FPaperMatHost.reset();
}

} // namespace quillora
