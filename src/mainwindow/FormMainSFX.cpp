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
#include "foundation/Console.h"
#include "foundation/ui/MessageForm.h"
#include "mainwindow/ConfigStores.h"
#include "gl/GLTargetOps.h"
#include "mainwindow/ActionRegistry.h"
#include "mainwindow/FormMainCommands.h"
#include "mainwindow/PanelHosts.h"
#include "panels/colors/ColorPanelHost.h"
#include "panels/colors/FrColors.h"
#include "panels/effects/FrSFX.h"
#include "panels/refimage/UIRefImage.h"
#include "files/BatchProcess.h"
#include "files/Progress.h"
#include "files/Snapshotter.h"
#include "files/ui/DialogSnapshot.h"
#include "foundation/ui/DialogProgress.h"
#include "foundation/ui/ModalAnswerer.h"
#include "mainwindow/WindowBatchHost.h"
#include "params/SettingsModel.h"

#include <QCoreApplication>
#include <QFileDialog>

#include <QAction>

#include <algorithm>
#include <functional>
#include <utility>

namespace quillora {

namespace {

// The window of the effects panel: docked beside the canvas; closing a floating one docks it back.
// 806 pixels high as designed, at most 350 wide.
class TFormSFX final : public TFormDockable {
public:
    // The frame becomes the window's content, so deleting the window takes the panel with it;
    // FreeSFXPanel relies on this.
    TFormSFX(TFrSFX& frame, QWidget* parent) : TFormDockable(parent)
    {
        setObjectName(QStringLiteral("FormSFX"));
        SetCaption(Tr("Special Effects"));
        SetContentFrame(&frame);
        // The window opens at 300 wide, which leaves the user 50 pixels to widen it.
        setMaximumWidth(350);
        resize(300, 806);
    }
};

// The main window as the effects panel's host.
class TMainSFXHost final : public TSFXPanelHost {
public:
    TMainSFXHost(TFormMain& main, std::function<std::string(const std::string&)> askFile)
        : FMain(main), FAskFile(std::move(askFile)), FPaletteHost(MakeMainColorHost(main)) {}
    void MakeCurrent() override { FMain.Canvas()->makeCurrent(); }
    // Without a painting this returns quietly, and the run gets no undo step. A panel's click can
    // arrive while another GL context is current, so the canvas's is made current before the step
    // is saved.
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
    // Keeps the frame loop from idling, without touching the caches; ContentChanged is the call
    // for when the picture itself differs.
    void WakeFrames() override { FMain.ResetIdle(); }
    void ContentChanged() override
    {
        FMain.UpdateAllCache();
        FMain.ResetIdle();
        FMain.Canvas()->update();
    }
    // The limit is a GL query and needs a current context, so the canvas's is made current first
    // and stays so afterwards. The floor of 1 keeps a result of 0 from reaching the panel as a
    // texture side.
    int MaxTextureSide() override
    {
        FMain.Canvas()->makeCurrent();
        return std::max(1, MaxTextureSize());
    }
    std::string AskPictureFile(const std::string& caption) override { return FAskFile(caption); }
    TColorPanelHost& PaletteHost() override { return *FPaletteHost; }
    TColorPanelFolders PaletteFolders() override { return {GlobalPaths().INIFileCustomPath, GlobalPaths().DefaultPath}; }
    std::string PresetFolder() override { return FMain.FormStorage ? GlobalPaths().INIFileCustomPath : std::string(); }
    std::string FactoryFolder() override { return GlobalPaths().DefaultPath; }
    // Reads what StoreMapFile wrote under the same section and name. In a window without a
    // settings store, writes are dropped and reads come back empty.
    std::string StoredMapFile(const std::string& name) override
    {
        return FMain.FormStorage ? FMain.FormStorage->Ini().ReadString("FrSFX", name, "") : std::string();
    }
    void StoreMapFile(const std::string& name, const std::string& file) override
    {
        if (FMain.FormStorage) FMain.FormStorage->Ini().WriteString("FrSFX", name, file);
    }
    void ShowError(const QString& text) override
    {
        ConsoleSay(text.toStdString());
        ShowErrorDialog(Tr("Error Notice"), text, false);
    }
    void OutputSequence() override { FMain.ShowSFXSequenceOutput(); }

private:
    TFormMain& FMain;
    std::function<std::string(const std::string&)> FAskFile;
    // Owned here and lent by reference through PaletteHost, so this host must outlive the panel
    // that uses it.
    std::unique_ptr<TColorPanelHost> FPaletteHost;
};

// The progress window of a sequence output, with its abort button.
class TSequenceProgress final : public IDialogProgress {
public:
    // The callback runs once right after show, so that the window gets its first events handled
    // before the batch begins its work.
    TSequenceProgress(QWidget* owner, std::function<void()> backToWork) : FDialog(owner), FBackToWork(std::move(backToWork))
    {
        FDialog.SetCustomCaption(Tr("Sequence Output"));
        FDialog.show();
        FBackToWork();
    }
    ~TSequenceProgress() override { FDialog.close(); }
    void SetCaption(const std::string& c) override { FDialog.SetCustomCaption(QString::fromStdString(c)); }
    void SetMessage(const std::string& m) override { FDialog.ShowMessage(QString::fromStdString(m)); }
    void SetDetail(const std::string& d) override { FDialog.SetDetailText(QString::fromStdString(d)); }
    void SetStepCount(int n) override { FDialog.SetStepCount(n); }
    // The bar moves first, then the callback handles pending events: that repaints the bar and
    // lets a click on abort arrive between two steps.
    void Step() override
    {
        FDialog.IncrementProgress();
        FBackToWork();
    }
    void SetSecondary(double f) override { FDialog.ShowProgressSecondary(float(f)); }
    bool Aborted() const override { return FDialog.UserAbort; }
    TDialogProgress& Dialog() { return FDialog; }

private:
    TDialogProgress FDialog;
    std::function<void()> FBackToWork;
};

} // namespace

// Works in stages: gather the maps, ask for the export choices, ask for a folder, run the batch,
// report. Cancelling either question returns before the batch starts.
void TFormMain::ShowSFXSequenceOutput()
{
    if (!FSession || !FSFXPanel) return;
    TFrSFX& panel = *FSFXPanel;
    // The sequence folders' maps; a panel without one gives the map it holds.
    std::vector<std::string> maps = panel.GetCtrlMapFileList(), colors = panel.GetColMapFileList();
    // With no sequence folder, a single loaded picture becomes a list of one, so the run still has
    // one map to work on. Colour maps may stay empty; a lack of control maps ends the output
    // below.
    if (maps.empty() && panel.ControlMapPanel()->ImageLoaded()) maps.push_back(panel.ControlMapPanel()->ImageFilename());
    if (colors.empty() && panel.ColorMapPanel()->ImageLoaded()) colors.push_back(panel.ColorMapPanel()->ImageFilename());
    if (maps.empty()) {
        ShowErrorDialog(Tr("Sequence Output"), Tr("There is no control map to run: choose a sequence folder first."), false);
        return;
    }
    // The export choices.
    TDialogSnapshot dialog(this);
    dialog.setWindowTitle(Tr("Sequence Output"));
    // MaxTextureSize on the next line asks GL, so it needs the canvas's context.
    FCanvas->makeCurrent();
    const int maxTex = MaxTextureSize();
    const TDim2D paint = FSession->Sim().GridDim(TSimGrid::sgPaint);
    dialog.Storage = &MainConfigStore().Ini();
    FAids.InitSnapshotDialog(dialog, paint, maxTex);
    // The pause is set and lifted around the modal dialog alone, before the answer is looked at,
    // so a cancelled dialog cannot leave it on.
    SetPauseForDialogInteraction(true);
    const int answer = TModalAnswerer::Exec(dialog, Tr("Sequence Output"));
    SetPauseForDialogInteraction(false);
    // Flushed before the answer is checked, so whatever the dialog put in the store is kept after
    // a cancel too.
    MainConfigStore().Flush();
    if (answer != QDialog::Accepted) return;
    // A ChooseSequenceFolder callback, when set, takes the place of the folder dialog. An empty
    // result from either counts as a cancel.
    const std::string folder = ChooseSequenceFolder ? ChooseSequenceFolder()
                                                    : QFileDialog::getExistingDirectory(this, Tr("Sequence Output")).toStdString();
    if (folder.empty()) return;
    const TSnapshotParams params = dialog.GetSnapshotParams();
    // The choices are captured by value, so the host gives the same answer each time the batch
    // asks for them.
    TWindowBatchHost host(*this, [params] { return params; });
    TBatchProcessor run;
    run.SrcFileMode = TSrcFileMode::sfSFX;
    run.Files = maps;
    run.ColorMaps = colors;
    // A setting of 1 uses the first-only mode; any other value, such as 0 or 2, loops through the
    // colour maps.
    run.ColorMapMode = FSession->Settings().IntValue(TSettingId::sComboBox_SFX_Input_ColorMap_Mode) == 1 ? TColorMapMode::cmFirstOnly
                                                                                                            : TColorMapMode::cmLoop;
    run.Format = dialog.FormatIndex();
    run.OutputFolder = folder;
    run.IncludeTimeStamp = false;
    TBatchResult result;
    {
        // The progress window lives in this block, so it is closed before a message below opens.
        // The callback handles events first and makes the context current second, because an event
        // handler may have switched contexts and the batch goes on drawing afterwards.
        TSequenceProgress progress(this, [this] {
            QCoreApplication::processEvents();
            FCanvas->makeCurrent();
        });
        // This refers to the local progress window, so the run has to finish inside the block.
        host.Aborted = [&progress] { return progress.Aborted(); };
        result = run.Run(host, &progress);
    }
    // A run that never started shows its reason; one that ran shows a warning only if it skipped
    // something. The console line below is written in either case.
    if (!result.Started) ShowErrorDialog(Tr("Sequence Output"), QString::fromStdString(result.Message), false);
    else if (!result.SkippedWarning().empty()) ShowErrorDialog(Tr("Sequence Output"), QString::fromStdString(result.SkippedWarning()), false);
    ConsoleSay("Sequence output: " + std::to_string(result.Written.size()) + " pictures written to " + folder);
}

void TFormMain::CreateSFXPanel()
{
    if (FSFXPanel || !FSession) return;
    // The host is made before the panel, which takes a reference to it. Moving the pointer into
    // FSFXHost later leaves the object where it is, so that reference stays good.
    auto host = std::make_unique<TMainSFXHost>(*this, [this](const std::string& caption) { return FAids.AskPictureFile(caption); });
    FSFXPanel = new TFrSFX(*FSession, *host, nullptr);
    FFormSFX = new TFormSFX(*FSFXPanel, this);
    FFormSFX->MagnetTarget = this;
    addDockWidget(Qt::RightDockWidgetArea, FFormSFX);
    // The stored layout is applied once the window is docked, and hide comes last so that a
    // restored window still starts hidden.
    FLayout.RestoreToolWindow(*FFormSFX);
    FFormSFX->hide();  // View > Special Effects shows it
    FSFXHost = std::move(host);
    Commands().Registry().Bind("Action_Show_SFX", "effects panel", [this] {
        if (FFormSFX && FFormSFX->isVisible()) FFormSFX->hide();
        else ShowSFXWindow();
    });
}

// A floating window is shown and brought to the front; a docked one goes through DockToPageControl
// to become visible among the docked panels.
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

// The window goes first, since its panel refers to the host released last. The cleared pointers
// make ShowSFXWindow and the sequence output do nothing, and let CreateSFXPanel build the panel
// again.
void TFormMain::FreeSFXPanel()
{
    delete FFormSFX;  // and the panel and its map panels
    FFormSFX = nullptr;
    FSFXPanel = nullptr;
    FSFXHost.reset();
}

} // namespace quillora
