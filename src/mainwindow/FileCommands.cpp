// New, save, load and clear with the unsaved-changes prompt; command lines; the painting's
// life as the commands see it.
#include "gl/GLContext.h"  // epoxy before any Qt OpenGL header

#include "foundation/ui/UIHelpers.h"
#include "mainwindow/FormMainCommands.h"

#include "brush/BrushHead.h"
#include "brush/BrushLoading.h"
#include "engine/artwork/CurrentArtworkFile.h"
#include "engine/artwork/LayerManager.h"
#include "engine/artwork/PaintLayer.h"
#include "engine/artwork/Paper.h"
#include "engine/session/PaintingSession.h"
#include "engine/undo/UndoManager.h"
#include "files/FileIOManager.h"
#include "files/Progress.h"
#include "foundation/Colors.h"
#include "foundation/Files.h"
#include "foundation/Formatting.h"
#include "foundation/Language.h"
#include "foundation/LastUsed.h"
#include "foundation/ui/DialogProgress.h"
#include "foundation/ui/MessageForm.h"
#include "foundation/ui/ModalAnswerer.h"
#include "gl/GLFBORenderer.h"
#include "mainwindow/CommandLine.h"
#include "mainwindow/FormMain.h"
#include "mainwindow/FormRecorder.h"
#include "mainwindow/PictureAidsController.h"
#include "mainwindow/ScreenHint.h"
#include "params/SettingsModel.h"
#include "playback/MapDump.h"

#include <QAction>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QGuiApplication>
#include <QThread>
#include <QTimer>

#include <filesystem>
#include <optional>

namespace quillora {

namespace fs = std::filesystem;

namespace {

// What a progress window would show, as one line: caption - message - detail..., then the
// secondary bar's percentage while it runs.
QString ProgressHintText(const QString& caption, const QString& message, const QString& detail, float secondary)
{
    QString text = caption + " - " + message;
    if (!detail.isEmpty()) text += " - " + detail + (detail.endsWith("...") ? "" : "...");
    if (secondary > 0 && secondary < 1) text += QString::number(int(secondary * 100)) + "%";
    return text;
}

// The progress window of a save's dumps or a load, with its abort button, shown for as long as
// this lives; the file manager reports to it and stops at its next check after an abort.
class TFileProgress final : public IDialogProgress {
public:
    // backToWork runs whenever the window's events ran: they may have drawn with another context
    // current; the framebuffers, viewport and scissor of the work in progress are put back too.
    // With a hint, the window stays hidden and what it would show goes to the canvas's hint
    // line instead, which hides again when the work ends.
    TFileProgress(QWidget* owner, TFileIOManager& io, const std::string& caption, std::function<void()> backToWork,
                  TScreenHint* hint = nullptr)
        : FDialog(owner), FIO(io), FBackToWork(std::move(backToWork)), FHint(hint)
    {
        if (FHint) {
            FDialog.RedirectMode = true;
            FDialog.OnRedirect = [hint](TDialogProgress&, const QString& caption, const QString& message, const QString& detail,
                                        float, float secondary) {
                hint->DisplayHint(ProgressHintText(caption, message, detail, secondary).toStdString(), false);
            };
        }
        Live([&] {
            FDialog.SetCustomCaption(QString::fromStdString(Translate(caption.c_str())));
            if (!FHint) FDialog.show();
        });
        FIO.DialogProgress = this;
    }
    ~TFileProgress() override
    {
        FIO.DialogProgress = nullptr;
        Live([&] {
            FDialog.close();
            if (FHint) FHint->HideHint();
        });
    }
    void SetCaption(const std::string& c) override
    {
        Live([&] { FDialog.SetCustomCaption(QString::fromStdString(Translate(c.c_str()))); });
    }
    void SetMessage(const std::string& m) override { Live([&] { FDialog.ShowMessage(QString::fromStdString(m)); }); }
    void SetDetail(const std::string& d) override
    {
        Live([&] {
            FDialog.SetDetailText(QString::fromStdString(d));
            QCoreApplication::processEvents();  // the abort button answers between items
        });
    }
    void SetStepCount(int n) override { FDialog.SetStepCount(n); }
    void Step() override { Live([&] { FDialog.IncrementProgress(); }); }
    void SetSecondary(double f) override { Live([&] { FDialog.ShowProgressSecondary(float(f)); }); }
    bool Aborted() const override { return FDialog.UserAbort; }

private:
    template <class F>
    void Live(F&& update)
    {
        const TFramebufferRestore keep;
        update();
        FBackToWork();
    }
    TDialogProgress FDialog;
    TFileIOManager& FIO;
    std::function<void()> FBackToWork;
    TScreenHint* FHint;
};

std::string Format1(std::string text, const std::string& value)
{
    if (const auto p = text.find("%s"); p != std::string::npos) text.replace(p, 2, value);
    return text;
}

const char* ArtworkFilter = " (*.qaw; Preview *.jpg)|*.qaw;*.jpg";

QString QtFilter()
{
    // "Quillora Artwork files (*.qaw; Preview *.jpg)" with the patterns Qt expects.
    return QString::fromStdString("Quillora " + Translate("Artwork files") + " (*.qaw *.jpg)");
}

} // namespace

// ---------------------------------------------------------------- the painting's life

void TMainCommands::SessionCreated()
{
    TPaintingSession& s = *Session();
    FIO = MakeSessionFileIO(s, [this](const std::string& line) { Log(line); });
    FIO->ZipManager.UseThread = true;
    FIO->OnSaveFinished = [this](const TPackResult& r) {
        FForm.OnSaveThreadTerminate();
        OnSaveFinished(r);
    };
    // While a file is saved or loaded, the settings window's command buttons rest.
    FIO->OnBusyChange = [this](bool busy) {
        if (Hooks.Settings) Hooks.Settings->SetActionBarEnabled(!busy);
    };
    // The caption shows how far a background packing got.
    FIO->OnPackProgress = [form = &FForm](int position, int total) { form->OnSaveCompressThreadProgress(position, total); };
    // The packer's end is collected on this thread.
    FPackTimer.start();
    FForm.FrameSteps.push_back([this] { UpdateUndoRedoEnabled(); });
    // A redone snap-down snaps again.
    s.Undo().OnDoSnapDown = [this](bool allLayers) { FForm.ShiftLayersToUnderlay(allLayers); };
    FAutoSaver->SetUnlocked(true);
    UpdateUndoRedoEnabled();
}

void TMainCommands::SessionEnding()
{
    WaitForSave();
    FPackTimer.stop();
    FIO.reset();
}

void TMainCommands::WaitForSave()
{
    if (!FIO) return;
    while (FIO->ZipManager.ZipThreadIsRunning() || SaveInProgress()) {
        if (!FIO->ZipManager.TakeFinished(true)) break;
    }
}

void TMainCommands::TestSaveArtwork()
{
    std::string name = FormatTimeOfDay(std::chrono::system_clock::now(), false);
    std::erase(name, ':');
    std::error_code ec;
    const fs::path folder = fs::current_path(ec);
    std::string error;
    if (ec) error = "no current folder: " + ec.message();
    else if (SaveDocument((folder / name).string(), false, false, false, error)) WaitForSave();
    if (!error.empty()) Log("Test save failed: " + error);
}

// ---------------------------------------------------------------- unsaved changes

void TMainCommands::SetNeedPromptSave(bool v)
{
    FNeedPromptSave = v;
    if (v) FAutoSaver->SetGotChangeSinceLastSave(true);
}

void TMainCommands::NoteChange()
{
    ++FChangeCount;
    SetNeedPromptSave(true);
}

bool TMainCommands::PromptSaveArtwork(TPromptType type, const std::string& fileName)
{
    if (!FNeedPromptSave) return true;
    std::string msg;
    switch (type) {
    case TPromptType::ptQuit: msg = Format1(Translate("%s is going to terminate."), "Quillora"); break;
    case TPromptType::ptLoadNew: msg = Format1(Translate("About to load file [%s]."), fileName); break;
    case TPromptType::ptPaperChange: msg = Translate("Changes not yet saved."); break;
    }
    msg += "\r\n" + Translate("Save artwork before proceeding?");
    const int answer = ShowSaveDiscardCancelDialog(GetConfirmCaption(), QString::fromStdString(msg), false);
    if (answer == mrNo) {  // Discard
        SetNeedPromptSave(false);
        return true;
    }
    if (answer != mrYes) return false;  // Cancel
    // Save: the command goes on only once the document is really written.
    SuspendSaveFunctions();
    bool ok = false;
    try {
        ok = UserSaveArtWork(false, false, false);
    } catch (const std::exception& e) {
        ShowError(Translate("Error in saving artwork:") + " " + e.what());
    }
    if (!ok) {
        ResumeSaveFunctions(false);
        return false;
    }
    WaitForSave();
    return FLastPackResult.Success && !FNeedPromptSave;
}

// ---------------------------------------------------------------- new

void TMainCommands::FinishPackingFirst()
{
    if (!FIO || !(FIO->ZipManager.ZipThreadIsRunning() || SaveInProgress())) return;
    // The painting that comes next must not be taken for the one being written: the save ends
    // first (its progress stays in the caption; input waits).
    Log("Waiting for the background packing to end");
    TWaitCursor wait;
    while (FIO->ZipManager.ZipThreadIsRunning()) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
        QThread::msleep(5);
    }
    WaitForSave();
}

void TMainCommands::NewArtwork()
{
    if (!CanUndoRedoNow()) return;
    if (!PromptSaveArtwork(TPromptType::ptPaperChange, "")) return;
    FinishPackingFirst();
    // The new sheet's size: the paper window's dialog sizes and empties it; cancelled, nothing.
    if (Hooks.PaperOp && !Hooks.PaperOp->ChooseNewPaper()) return;
    TPaintingSession& s = *Session();
    MakeCurrent();
    s.Paper().ClearContent(false, {TPaperClearFlag::pcWetPaint, TPaperClearFlag::pcSettledPaint});
    s.Paper().ArtworkInfo.BigReference.Filename.clear();
    FForm.Aids().LoadBigReference();  // a new sheet links to no picture
    s.ArtworkFile().InitAsNewArtworkFile();
    s.ArtworkFile().ArtworkName = "New Artwork";
    s.ArtworkFile().FullPath.clear();
    s.ArtworkFile().FilenameWithFullPath.clear();
    LastUsed().ClearLastArtwork();
    FForm.SetArtworkName(Translate("New Artwork"));
    s.Undo().Clear();
    SetNeedPromptSave(false);
    FAutoSaver->SetGotChangeSinceLastSave(false);
    UpdateUndoRedoEnabled();
    FForm.ResetIdle();
    FForm.Canvas()->RequestFrame();
}

// ---------------------------------------------------------------- save

void TMainCommands::SuspendSaveFunctions()
{
    for (const char* n : {"Action_Save_Artwork", "Action_SaveAs", "Action_SaveAsFolder", "Action_Export_Snapshot", "Action_Copy"})
        Action(n)->setEnabled(false);
    FAutoSaver->SetUnlocked(false);
}

void TMainCommands::ResumeSaveFunctions(bool saved)
{
    for (const char* n : {"Action_Save_Artwork", "Action_SaveAs", "Action_SaveAsFolder", "Action_Export_Snapshot", "Action_Copy"})
        Action(n)->setEnabled(true);
    FAutoSaver->SetUnlocked(true);
    if (saved && Session()) Session()->ArtworkFile().FileStatus = TArtworkFileStatus::fsSaved;
}

void TMainCommands::SaveArtworkCommand(bool hqPreview, bool forceShowDialog, bool asFolder)
{
    if (!Session() || SaveInProgress()) return;
    SuspendSaveFunctions();
    bool ok = false;
    try {
        ok = UserSaveArtWork(hqPreview, forceShowDialog, asFolder);
    } catch (const std::exception& e) {
        ShowError(Translate("Error in saving artwork:") + " " + e.what());
    }
    // A save handed to the packer keeps them off until its end.
    if (!ok || !SaveInProgress()) ResumeSaveFunctions(ok && FLastPackResult.Success);
}

bool TMainCommands::UserSaveArtWork(bool hqPreview, bool forceShowDialog, bool asFolder)
{
    TPaintingSession* s = Session();
    if (!s) return false;
    TCurrentArtworkFile& af = s->ArtworkFile();
    std::string name;
    auto unique = [](std::string n) {
        std::error_code ec;
        while (fs::exists(n, ec)) n = NextNumberedFileName(n);
        return n;
    };
    FForm.PushPauseGPU();  // nesting: a dialog pause of the caller stays
    {
        struct TPop {
            TFormMain& F;
            ~TPop() { F.PopPauseGPU(); }
        } pop{FForm};
        if (af.FilenameWithFullPath.empty()) {
            std::string folder = LastUsed().LastArtworkPath;
            if (folder.empty()) folder = IncludeTrailingPathDelimiter(GetMyDocumentsFolder());
            name = ChooseSaveFileName(folder, unique(folder + af.ArtworkName + ".qaw"));
        } else if (forceShowDialog || asFolder || SaveButtonMode == 0) {
            name = ChooseSaveFileName(af.FullPath, unique(af.FilenameWithFullPath));
        } else if (SaveButtonMode == 1) {
            name = unique(af.FilenameWithFullPath);
        } else {
            name = af.FilenameWithFullPath;
        }
    }
    if (name.empty()) return false;  // cancelled
    if (asFolder) name = TFileIOManager::ArtworkBaseFileName(name);
    std::string error;
    if (!SaveDocument(name, false, asFolder, hqPreview, error)) {
        ShowError(Translate("Error in saving artwork:") + " " + error);
        return false;
    }
    LastUsed().LastArtworkPath = ExtractFilePath(name);
    return true;
}

bool TMainCommands::SaveDocument(const std::string& fileName, bool autoSave, bool asFolder, bool hqPreview, std::string& error)
{
    if (!Session() || !FIO) {
        error = "there is no painting";
        return false;
    }
    if (SaveInProgress() || FIO->IsSavingArtwork()) {
        error = "another save is still running";
        return false;
    }
    // The frame step's nesting pause for the dumps (not a flag that a nested save would clear).
    FForm.PushPauseGPU();
    struct TPop {
        TFormMain& F;
        ~TPop() { F.PopPauseGPU(); }
    } pop{FForm};
    MakeCurrent();
    FSaveKind = autoSave ? TSaveKind::skAuto : TSaveKind::skUser;
    FSaveName = TFileIOManager::ArtworkBaseFileName(fileName);
    FSaveChangeStamp = FChangeCount;
    // The painting is saved in the mode it is painted in (a new painting's record starts at
    // the lite mode whatever mode the program runs in).
    Session()->Paper().ArtworkInfo.SystemMode = int(Session()->Engine().SystemMode());
    KeepLayerColours();
    // The settings window's file switches, as they are at this save: each map compressed on
    // its own, the container deflated, or the exchange ZIP of BMP maps, and the dry mask's free
    // channels cleared first.
    const TSettingsModel& m = Session()->Settings();
    FIO->DoIndividualCompress = m.Checked(TSettingId::sCheckBox_FileIO_Ind_Zip);
    FIO->DoFinalPackCompress = m.Checked(TSettingId::sCheckBox_FileIO_Pack_Zip);
    FIO->UseExchangeFormat = m.Checked(TSettingId::sCheckBox_ExchangeFormat);
    FIO->ClearDryMaskZW = m.Checked(TSettingId::sCheckBox_ClearDryMaskzw);
    TArtworkSaveOptions o;
    o.AutoSave = autoSave;
    o.AsFolder = asFolder;
    o.HQPreviewFile = hqPreview;
    FInSaveCall = true;
    bool ok = false;
    try {
        // A painter's save shows its progress and can be aborted. An auto-save shows its own
        // while the program is in front, on the canvas's hint line when the system settings ask
        // for a low-key one.
        std::optional<TFileProgress> progress;
        if (!autoSave)
            progress.emplace(&FForm, *FIO, "Artwork Saving", [this] { MakeCurrent(); });
        else if (QGuiApplication::applicationState() == Qt::ApplicationActive)
            progress.emplace(&FForm, *FIO, "Auto save", [this] { MakeCurrent(); },
                             AutoSaveLowKey ? &FForm.Aids().ScreenHint() : nullptr);
        ok = FIO->SaveArtworkToFile(FSaveName, o);
    } catch (const std::exception& e) {
        FIO->LastErrorMsg = e.what();
    }
    FInSaveCall = false;
    if (ok) return true;
    if (SaveInProgress()) {  // refused before the packer: its end never comes
        FSaveKind = TSaveKind::skNone;
        error = FIO->LastErrorMsg;
    } else {
        error = FLastPackResult.Message;
    }
    if (error.empty()) error = "unknown failure";
    return false;
}

void TMainCommands::OnSaveFinished(const TPackResult& r)
{
    const TSaveKind kind = FSaveKind;
    FSaveKind = TSaveKind::skNone;
    FLastPackResult = r;
    if (kind == TSaveKind::skAuto) {
        if (!r.Success && !FInSaveCall) {
            FAutoSaver->SetGotChangeSinceLastSave(true);
            ShowError(Format1(Translate("Error in AutoSave: %s"), r.Message));
        }
        return;
    }
    if (kind != TSaveKind::skUser) return;
    if (r.Success) {
        // Painting done while the packer ran is not in the document.
        FNeedPromptSave = FChangeCount != FSaveChangeStamp;
        TCurrentArtworkFile& af = Session()->ArtworkFile();
        af.AssignFileName(FSaveName);
        LastUsed().LastArtworkFile = FSaveName + ".qaw";
        LastUsed().LastArtworkPath = ExtractFilePath(FSaveName);
        FForm.SetArtworkName(af.ArtworkName);
        Log("Saved " + FSaveName);
        if (FRecentArtworksOptional) FRecentArtworksOptional->AddMRU(FSaveName);
        if (FForm.UsageCounters) FForm.UsageCounters->LogSave();
        ResumeSaveFunctions(true);
    } else {
        if (!FInSaveCall) ShowError(Translate("Error in saving artwork:") + " " + r.Message);
        ResumeSaveFunctions(false);
    }
}

std::string TMainCommands::DefaultChooseSaveFileName(const std::string& folder, const std::string& proposal)
{
    if (TModalAnswerer::Answering()) {
        const auto a = TModalAnswerer::AskChooser(QString::fromStdString(Translate("Save Artwork")),
                                                  QString::fromStdString(proposal.empty() ? folder : proposal));
        return a ? a->toStdString() : std::string();
    }
    const QString name = QFileDialog::getSaveFileName(&FForm, QString::fromStdString(Translate("Save Artwork")),
                                                      QString::fromStdString(proposal.empty() ? folder : proposal), QtFilter());
    (void)ArtworkFilter;
    if (name.isEmpty()) return {};
    std::string n = name.toStdString();
    if (!n.ends_with(".qaw")) n += ".qaw";
    return n;
}

std::string TMainCommands::DefaultChooseLoadFileName(const std::string& folder, bool asFolder)
{
    if (TModalAnswerer::Answering()) {
        const auto a = TModalAnswerer::AskChooser(QString::fromStdString(Translate("Load Artwork")),
                                                  QString::fromStdString(folder));
        return a ? a->toStdString() : std::string();
    }
    const QString start = QString::fromStdString(folder);
    const QString name = asFolder ? QFileDialog::getExistingDirectory(&FForm, QString(), start)
                                  : QFileDialog::getOpenFileName(&FForm, QString(), start, QtFilter());
    return name.toStdString();
}

// ---------------------------------------------------------------- load

void TMainCommands::UserLoadArtWork(bool topLayerOnly, bool asFolder, bool fromAutoSaveFolder)
{
    if (FLoadCommandRunning || FArtworkLoading || !Session()) return;
    FLoadCommandRunning = true;
    QAction* load = Action("Action_Load_Artwork");
    load->setEnabled(false);
    struct TEnd {
        TMainCommands& C;
        QAction* A;
        ~TEnd()
        {
            C.FLoadCommandRunning = false;
            A->setEnabled(true);
        }
    } end{*this, load};
    if (!topLayerOnly && !PromptSaveArtwork(TPromptType::ptPaperChange, "")) return;
    std::string folder = LastUsed().LastArtworkPath;
    if (fromAutoSaveFolder) {
        folder = FAutoSaver->AutoSaveFolder;
        if (!CheckAndCreateFolder(folder, false)) folder = TAutoSaver::GetDefaultAutoSaveFolder();
    }
    const std::string file = ChooseLoadFileName(folder, asFolder);
    if (file.empty()) return;
    LoadArtworkWithChecking(file, topLayerOnly, false);
    LastUsed().LastArtworkPath = ExtractFilePath(file);
}

bool TMainCommands::LoadArtworkWithChecking(const std::string& fileName, bool topLayerOnly, bool skipAddMRU)
{
    Log("LoadArtworkWithChecking : " + fileName);
    TPaintingSession* s = Session();
    if (!s || !FIO || FArtworkLoading) return false;
    FinishPackingFirst();
    const std::string base = TFileIOManager::ArtworkBaseFileName(fileName);
    std::error_code ec;
    const bool isFolder = fs::is_directory(base, ec);
    if (!isFolder && !fs::is_regular_file(base + ".qaw", ec)) {  // no artwork: nothing happens
        if (FLoadErrorSink) *FLoadErrorSink = "File not exist: " + fileName;
        return false;
    }
    TWaitCursor wait;
    MakeCurrent();
    FForm.PushPauseGPU();
    FArtworkLoading = true;
    // A mode change while the painting is read asks nothing: the painting is not converted.
    s->Engine().SetArtworkLoading(true);
    struct TEnd {
        TMainCommands& C;
        ~TEnd()
        {
            C.FArtworkLoading = false;
            if (TPaintingSession* session = C.Session()) session->Engine().SetArtworkLoading(false);
            C.FForm.PopPauseGPU();
        }
    } end{*this};
    if (topLayerOnly) s->Undo().SaveToUndo(false, NewUndoOperation(TUndoAction::uaActiveLayer, TMyRect{-1, 0, 0, 0}, true, TQuarter::qtUndefined, 0), true);
    bool ok = false, aborted = false;
    try {
        // The maps are rebuilt while the progress window's events run: the canvas keeps showing
        // the picture it had, draws nothing from the maps and keeps its size (a new size would
        // replace its framebuffer under the load's GL work) until the load has ended; the keys
        // meanwhile are gated as for every file operation.
        struct TFrozen {
            TFormMain& F;
            QSize Min, Max;
            explicit TFrozen(TFormMain& f)
                : F(f), Min(f.Canvas()->minimumSize()), Max(f.Canvas()->maximumSize())
            {
                F.Canvas()->setFixedSize(F.Canvas()->size());
                F.FreezeViewBuffer();
            }
            ~TFrozen()
            {
                F.MeltViewBuffer();
                F.Canvas()->setMinimumSize(Min);
                F.Canvas()->setMaximumSize(Max);
            }
        } frozen(FForm);
        TFileProgress progress(&FForm, *FIO, "Artwork Loading", [this] { MakeCurrent(); });
        ok = isFolder ? FIO->LoadArtworkFromFolder(base, topLayerOnly) : FIO->LoadArtworkFromFile(base + ".qaw", topLayerOnly);
        aborted = !ok && progress.Aborted();
    } catch (const std::exception& e) {
        FIO->LastErrorMsg = e.what();
    }
    MakeCurrent();
    if (!ok) {
        // The loader replaces nothing until everything was read: the painting is as it was.
        if (topLayerOnly) s->Undo().CancelLastSaveUndo();
        if (aborted) Log("Loading aborted: " + fileName);
        else if (FLoadErrorSink) *FLoadErrorSink = FIO->LastErrorMsg;
        else ShowError(Format1(Translate("Unable to load artwork file: %s"), FIO->LastErrorMsg));
        FForm.Canvas()->RequestFrame();
        return false;
    }
    if (topLayerOnly) {
        NoteChange();
    } else {
        s->Undo().Clear();
        TCurrentArtworkFile& af = s->ArtworkFile();
        af.SetFilenameWithFullPath(base + ".qaw");
        af.AssignFileName(base);  // the name without its extension
        af.FileStatus = TArtworkFileStatus::fsLoaded;
        LastUsed().LastArtworkFile = base + ".qaw";
        FForm.SetArtworkName(af.ArtworkName);
        SetNeedPromptSave(false);
        FAutoSaver->SetGotChangeSinceLastSave(false);
        if (FRecentArtworksOptional && !skipAddMRU) FRecentArtworksOptional->AddMRU(base);
        FForm.Aids().LoadBigReference();  // after the painting: a refused picture leaves it loaded
        FollowArtworkSystemMode();
        TakeLayerColours();
    }
    FForm.PaperSizeChanged();
    UpdateUndoRedoEnabled();
    FForm.ResetIdle();
    FForm.Canvas()->RequestFrame();
    return true;
}

// A painting keeps its ink where its own mode keeps it (the lite modes in the dry mask, the full
// mode in the paint maps): opened in a mode of the other kind it would show bare, so the program
// switches to the painting's mode and says so (a quiet load, as a batch runs it, only switches).
void TMainCommands::FollowArtworkSystemMode()
{
    TPaintingSession* s = Session();
    if (!s) return;
    const TArtworkInfo& info = s->Paper().ArtworkInfo;
    TEngineSettings& engine = s->Engine();
    const bool artworkLite = info.IsLiteMode();
    // A file from before saves recorded the mode says "lite" of every painting: only a kept
    // mode is followed.
    if (!info.SystemModeKept) return;
    if (artworkLite == engine.LiteMode() || !(artworkLite || info.IsFullMode())) return;
    const TSystemMode mode = artworkLite ? TSystemMode(info.SystemMode) : TSystemMode::smFull;
    if (!FLoadErrorSink) {
        const std::string text = artworkLite ? Translate("This artwork was saved in Lite mode.") + "\n" +
                                                   Translate("We will now switch to ") + Translate("Lite mode.")
                                             : Translate("This artwork was saved in Full mode.") + "\n" +
                                                   Translate("We will now switch to ") + Translate("Full mode.");
        ShowInfoDialog(QStringLiteral("Quillora"), QString::fromStdString(text), false);
    }
    engine.SetSystemMode(mode);
}

// The painting keeps its layers' ink colours: the active layer's is the brush's colour, every
// other layer's its own (the lite-plus mode shows each layer's ink in it).
void TMainCommands::KeepLayerColours()
{
    TPaintingSession* s = Session();
    if (!s) return;
    TLayerManager& layers = s->Layers();
    const TVector4f brush = s->Head().BrushLoading->DepositColorRGBA();
    for (int i = 0; i < layers.Count(); ++i) {
        TCustomPaintLayer& l = layers.Layer(i);
        l.PaintLayerInfo.LayerColor = Vector3fToColor(l.IsActive() ? TVector3f(brush.x, brush.y, brush.z) : l.MonoColorRGB);
    }
}

// A lite painting opened shows its ink in the colours it was saved with: the brush takes the
// active layer's (through the colour panel, as a colour picked there), every other layer its own.
void TMainCommands::TakeLayerColours()
{
    TPaintingSession* s = Session();
    if (!s || !s->Paper().ArtworkInfo.IsLiteMode() || !s->Paper().ArtworkInfo.SystemModeKept) return;
    TLayerManager& layers = s->Layers();
    for (int i = 0; i < layers.Count(); ++i) {
        TCustomPaintLayer& l = layers.Layer(i);
        if (!l.IsActive()) l.MonoColorRGB = ColorToVector3f(l.PaintLayerInfo.LayerColor);
    }
    if (layers.Count() == 0) return;
    const TColor active = layers.ActiveLayer().PaintLayerInfo.LayerColor;
    if (TFrColors* panel = FForm.Tools().ColorPanel()) panel->ChooseColor(active);
    else s->Head().BrushLoading->UpdateDepositColorFromColor(active);
}

bool TMainCommands::LoadArtworkQuietly(const std::string& fileName, std::string& error)
{
    FLoadErrorSink = &error;
    const bool ok = LoadArtworkWithChecking(fileName, false, true);
    FLoadErrorSink = nullptr;
    if (!ok && error.empty()) error = "Cannot load " + fileName;
    return ok;
}

void TMainCommands::LoadGeneralFile(const std::string& fileName)
{
    std::string ext = ExtractFileExt(fileName);
    for (char& c : ext) c = char(std::toupper(static_cast<unsigned char>(c)));
    if (ext == ".QPT" || ext == ".QST") {
        // ---- playback and recording: unsaved frames are offered for saving first
        TFormRecorder& recorder = ShowRecorderForm(FForm, FForm.Stored().FormStorage ? &FForm.Stored().FormStorage->Ini() : nullptr, true);
        if (recorder.PromptSave()) recorder.LoadStrokeFile(fileName);
        return;
    }
    const std::string base = TFileIOManager::ArtworkBaseFileName(fileName);
    std::error_code ec;
    if (fs::is_directory(base, ec) || fs::is_regular_file(base + ".qaw", ec)) {
        if (!PromptSaveArtwork(TPromptType::ptLoadNew, fileName)) return;
    }
    LoadArtworkWithChecking(fileName, false, false);
}

// ---------------------------------------------------------------- clear

void TMainCommands::UserClearPaper(bool activeLayerOnly, bool underlayToo, TPaperClearFlagSet flags)
{
    TPaintingSession* s = Session();
    if (!s) return;
    TWaitCursor wait;
    if (!underlayToo) {
        QElapsedTimer watch;
        watch.start();
        MakeCurrent();
        const bool hadContent = s->Paper().HasContent();
        s->Undo().SaveToUndo(false,
                             NewUndoOperation(activeLayerOnly ? TUndoAction::uaActiveLayer : TUndoAction::uaAllLayersSanRef,
                                              TMyRect{-1, 0, 0, 0}, true, TQuarter::qtUndefined, 0),
                             true);
        s->Paper().ClearContent(activeLayerOnly, flags);
        // ---- playback and recording: a played recording clears where this clear did (the
        // recorded clear takes every layer; the one layer is all of them)
        const bool wholeArtwork = !activeLayerOnly || s->Layers().Count() == 1;
        if (wholeArtwork && flags.Contains(TPaperClearFlag::pcWetPaint) && flags.Contains(TPaperClearFlag::pcSettledPaint))
            FForm.Recorder().RecordCommand('c', {});
        // Paint removed is a change like paint added: the prompt follows.
        if (hadContent) NoteChange();
        Log((activeLayerOnly ? "Clear ClearActiveLayerOnly " : "Clear ") + std::to_string(watch.elapsed()) + " ms");
    }
    LastUsed().LastArtworkFile.clear();
    if (FForm.UsageCounters) FForm.UsageCounters->LogClear();
    FClearClock.restart();
    ShowPaintChanged();
    UpdateUndoRedoEnabled();
    FForm.ResetIdle();
    FForm.Canvas()->RequestFrame();
}

// ---------------------------------------------------------------- command line

bool TMainCommands::HandleCommandLine(const std::vector<std::string>& params)
{
    const TCommandLineRequest r = ParseCommandLine(params);
    switch (r.Kind) {
    case TCommandLineRequest::ckLoadArtwork:
        if (!PromptSaveArtwork(TPromptType::ptLoadNew, r.Argument)) return false;
        return LoadArtworkWithChecking(r.Argument, false, false);
    case TCommandLineRequest::ckRecording:
        LoadGeneralFile(r.Argument);  // opens the recorder window with it
        return false;
    case TCommandLineRequest::ckColor:
        if (!InputHexColor(r.Argument))
            ShowError(Translate("Error accepting -c parameter: ") + Format1(Translate("\"%s\" is not a colour (six digits 0-9, A-F)"), r.Argument));
        return false;
    case TCommandLineRequest::ckNone: break;
    }
    return false;
}

bool TMainCommands::InputHexColor(const std::string& hex)
{
    int r = 0, g = 0, b = 0;
    if (!HexColorToRGB(hex, r, g, b)) return false;
    Log("Color Input " + hex);
    TPaintingSession* s = Session();
    if (!s) return false;
    MakeCurrent();
    const TColor32 c = 0xFF000000u | (std::uint32_t(r) << 16) | (std::uint32_t(g) << 8) | std::uint32_t(b);
    // The brush paints what the colour panel loads into it: the colour becomes the panel's.
    if (TFrColors* panel = FForm.Tools().ColorPanel()) panel->ChooseColor(Color32ToColor(c));
    else s->Head().BrushLoading->UpdateDepositColor(c, true);
    FForm.ResetIdle();
    return true;
}

} // namespace quillora
