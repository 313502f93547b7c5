// Pictures in and out of the main window: imports as settled paint, overlay or background (from
// files, drops and the clipboard), the paste command, the snapshot export and the clipboard
// copies. A failed import, paste or export leaves the painting, the pictures and any existing
// file as they were, and says so; only a written file counts as an export.
#include "gl/GLError.h"
#include "foundation/ui/UIHelpers.h"
#include "gl/GLContext.h"  // epoxy before any Qt OpenGL header
#include "gl/GLTargetOps.h"

#include "mainwindow/FormMain.h"

#include "engine/artwork/Paper.h"
#include "engine/display/PaintDisplay.h"
#include "engine/support/AlphaModeMan.h"
#include "engine/gpu/GLMatLibPingPong.h"
#include "engine/sim/ModPaintSim.h"
#include "engine/support/ImageImporter.h"
#include "engine/support/SimSupport.h"
#include "engine/undo/UndoManager.h"
#include "files/ArtworkExport.h"
#include "files/ExtraImageRendering.h"
#include "files/FileIOManager.h"
#include "files/ImageFiles.h"
#include "files/Snapshotter.h"
#include "files/ui/Clipboard.h"
#include "files/ui/DialogImportOptions.h"
#include "files/ui/DialogSnapshot.h"
#include "mainwindow/WindowBatchHost.h"
#include "files/ui/DialogSnapshotReady.h"
#include "foundation/Console.h"
#include "foundation/Files.h"
#include "foundation/Formatting.h"
#include "foundation/Language.h"
#include "foundation/LastUsed.h"
#include "foundation/StopWatch.h"
#include "foundation/ui/DialogProgress.h"
#include "foundation/ui/MessageForm.h"
#include "foundation/ui/ModalAnswerer.h"
#include "gl/GLTextureTransfer.h"
#include "gl/GLTextureUtils.h"
#include "mainwindow/ConfigStores.h"
#include "mainwindow/FormMainCommands.h"
#include "mainwindow/ScreenHint.h"
#include "panels/layers/FrLayers.h"
#include "panels/refimage/RefImageChoices.h"
#include "panels/refimage/UIRefImage.h"

#include <QApplication>
#include <QClipboard>
#include <QDockWidget>
#include <QDropEvent>
#include <QVBoxLayout>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QMimeData>
#include <QUrl>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <limits>

namespace quillora {

namespace fs = std::filesystem;

namespace {

// printf-style text; the formats are this file's own.
template <class... A>
std::string Format(const char* format, A... args)
{
    // Arguments go through C varargs, so a std::string must be passed as c_str(); handing over the
    // object itself would be undefined. QString::asprintf reads %s text as UTF-8.
    return QString::asprintf(format, args...).toStdString();
}

// The progress dialog as the export reports to it.
struct TProgressReport : IDialogProgress {
    // Held by reference: the dialog must outlive the report. UserSaveArtWorkSnapshot declares the
    // dialog first and the report after it, so they are destroyed in the right order.
    TDialogProgress& D;
    explicit TProgressReport(TDialogProgress& d) : D(d) {}
    void SetCaption(const std::string& c) override { D.SetCustomCaption(QString::fromStdString(c)); }
    void SetMessage(const std::string& m) override { D.ShowMessage(QString::fromStdString(m)); }
    void SetDetail(const std::string& d) override
    {
        D.SetDetailText(QString::fromStdString(d));
        // The export call has not returned to the event loop at this point. Running the waiting
        // events here lets the dialog repaint and receive clicks, and the export can then see a
        // cancel through Aborted().
        QCoreApplication::processEvents();
    }
    void SetStepCount(int n) override { D.SetStepCount(n); }
    void Step() override { D.IncrementProgress(); }
    void SetSecondary(double f) override { D.ShowProgressSecondary(float(f)); }
    bool Aborted() const override { return D.UserAbort; }
};

// Judges by the last extension alone, in any case, and never opens the file: "a.PNG" and
// "a.b.jpeg" pass, "a.tif" does not. A file named just ".png" has no extension by the rules of
// fs::path and is refused.
bool IsPictureFile(const std::string& name)
{
    std::string ext = fs::path(name).extension().string();
    // The cast to unsigned char matters: std::tolower is undefined for negative values, which the
    // bytes of non-ASCII names are where char is signed.
    for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
    return ext == ".png" || ext == ".jpg" || ext == ".jpeg" || ext == ".bmp";
}

// A path the user handed over (pasted or dropped) that names a pipe, a device or a socket: the
// message saying so, before anything opens it (a pipe would keep the reader waiting); empty for
// a file, a folder or a name that is not there.
std::string UnreadableReason(const std::string& path)
{
    std::error_code ec;
    const fs::file_status st = fs::status(path, ec);
    // fs::status follows symbolic links, so a link is judged by what it points to, and a dangling
    // link counts as a name that is not there. An error while asking also gives the empty answer
    // and leaves the complaint to whoever opens the path.
    if (ec || !fs::exists(st) || fs::is_regular_file(st) || fs::is_directory(st)) return {};
    try {
        // Called for the wording of its exception. The largest possible size limit means that size
        // cannot be the reason for a refusal here.
        CheckRegularFile(path, std::numeric_limits<std::uint64_t>::max());
    } catch (const EQuilloraError& e) {
        return e.what();
    }
    return {};
}

// Only text made of the digits 0-9 and the capitals A-F is a colour; its length is checked by
// the colour input (exactly six).
bool IsColourText(const std::string& text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); });
}

// The order of the entries is data: an entry's position plus one is its format number, so PNG is
// 1, PSD is 2 and TIFF is 7. UserSaveArtWorkSnapshot turns positions into numbers and back, so a
// new or moved entry must agree with FormatOfExtension and SnapshotFormatTIFF.
const QString SnapshotFilter = QStringLiteral(
    "PNG images (*.png);;PSD Photoshop files (*.psd);;JPEG files (*.jpg *.jpeg);;BMP files (*.bmp);;WEBP files (*.webp);;WEBP (Loseless) files (*.WEBP);;TIFF files (*.tif *.tiff)");

// The TIFF entry of the save dialog: the export dialog's own formats are 1 to 6.
constexpr int SnapshotFormatTIFF = 7;

// The format a chosen name asks for by its extension (1-based like SnapshotFormat); 0 none.
int FormatOfExtension(const std::string& name)
{
    const std::string ext = fs::path(name).extension().string();
    // Tested before the lower-casing below, which would erase the difference: exactly ".WEBP"
    // gives 6, while ".webp" or ".Webp" gives 5.
    if (ext == ".WEBP") return 6;
    std::string e = ext;
    for (char& c : e) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (e == ".png") return 1;
    if (e == ".psd") return 2;
    if (e == ".jpg" || e == ".jpeg") return 3;
    if (e == ".bmp") return 4;
    if (e == ".webp") return 5;
    if (e == ".tif" || e == ".tiff") return SnapshotFormatTIFF;
    return 0;
}

} // namespace

// ---------------------------------------------------------------- the parts

TSnapshotter& TFormMain::Snapshotter()
{
    // Built on the first call together with the exporter and kept until FreeOnCanvasAids. It is
    // bound to the session that exists at that moment, so callers check FSession before they come
    // here.
    if (!FSnapshotter) {
        FSnapshotter = std::make_unique<TSnapshotter>(*FSession);
        // Takes the setting as it stands now; SetIncludePNGOnClipboard passes later changes on to
        // a snapshotter that already exists.
        FSnapshotter->IncludePNGForCopyToClipboard = FIncludePNGOnClipboard;
        FSnapshotter->Context = FGLContext.get();
        WireSnapshotterClipboard(*FSnapshotter);
        FSnapshotter->OnError = [](const std::string& e) { ConsoleSay(e); };
        FSnapshotter->OnLog = [](const std::string& e) { ConsoleSay(e); };
        // Exports and copies that ask for it carry the big reference where the canvas shows it.
        FSnapshotter->BigReference = [this](TPictureOnPaper& out) {
            // The members are looked up at each call and not captured, because FreeOnCanvasAids
            // drops the extra images. False means there is no big reference to draw.
            if (!FExtraImages || !FLayersPanel) return false;
            TExtraImage& image = FExtraImages->BigRefImage();
            if (!image.Loaded || image.Width() <= 0 || image.Height() <= 0) return false;
            // Reads the texture back from the GPU into memory; an empty bitmap means there is
            // nothing to place and counts as no reference.
            TextureToBitmap32(&image.Texture, out.Picture);
            if (out.Picture.Empty()) return false;
            out.Alpha = image.Alpha();
            // Uses the same camera and layers panel placement that the render hook in
            // CreateRefImagePanels draws with, so the picture lands on the exported paper where
            // the canvas shows it.
            const TBigRefPlane::TPaperCorners c =
                TBigRefPlane::PaperCorners(image.Dim(), FCamera.PaperSize(), FCamera.PaintPixels(), FLayersPanel->BigRefPlacement());
            out.TopLeft = c.TopLeft;
            out.TopRight = c.TopRight;
            out.BottomLeft = c.BottomLeft;
            return true;
        };
        FArtworkExport = std::make_unique<TArtworkExport>(*FSnapshotter);
        FArtworkExport->OnLog = [](const std::string& e) { ConsoleSay(e); };
        FArtworkExport->OnErrorReport = [](const std::string& e) { ConsoleSay(e); };
        // The overlay's and underlay's pictures and thumbnails render through the snapshotter.
        for (TExtraImage* image : {&FSession->Support().Overlay, &FSession->Support().Underlay}) {
            // The images outlive the snapshotter and exporter bound here, since they belong to the
            // session. FreeOnCanvasAids therefore clears their RenderAppearance and SaveAppearance
            // before it destroys the two.
            BindExtraImageRendering(*image, *FSnapshotter, FArtworkExport.get());
            image->OnConsole = [](const std::string& e) { ConsoleSay(e); };
        }
    }
    return *FSnapshotter;
}

TArtworkExport& TFormMain::ArtworkExporter()
{
    // Called for its side effect: it creates FArtworkExport along with the snapshotter, so the
    // pointer below is set.
    Snapshotter();
    return *FArtworkExport;
}

// Returns an empty string when the user cancels. When ChoosePictureFile is set it replaces the
// dialog entirely, and the remembered folder is then neither used nor changed.
std::string TFormMain::AskPictureFile(const std::string& caption)
{
    if (ChoosePictureFile) return ChoosePictureFile(caption);
    // The open dialog with a preview of the file under the cursor.
    QFileDialog dialog(this, QString::fromStdString(caption), QString::fromStdString(LastUsed().LastOverlayPath),
                       Tr("Image files") + " (*.png *.jpg *.jpeg *.bmp)");
    // The preview needs Qt's own dialog: a native one has no Qt grid layout to add a widget to.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setFileMode(QFileDialog::ExistingFile);
    auto* preview = new QLabel(&dialog);
    preview->setObjectName("ImagePreview");
    preview->setFixedSize(200, 200);
    preview->setAlignment(Qt::AlignCenter);
    // Placed in column 3, beside the dialog's own widgets, from row 1 over three rows. The cast
    // guards against a dialog layout that is not a grid.
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) grid->addWidget(preview, 1, 3, 3, 1);
    connect(&dialog, &QFileDialog::currentChanged, preview, [preview](const QString& path) {
        const QPixmap p(path);
        // A folder or a file that Qt cannot decode gives a null pixmap, which clears the label so
        // that the previous file's preview does not linger.
        preview->setPixmap(p.isNull() ? QPixmap() : p.scaled(preview->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    });
    SetPauseForDialogInteraction(true);
    const int r = TModalAnswerer::Exec(dialog, QString::fromStdString(caption));
    SetPauseForDialogInteraction(false);
    if (r != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    const std::string file = dialog.selectedFiles().first().toStdString();
    // Only the folder is remembered, and only after a file was accepted, so a cancelled dialog
    // leaves the starting place as it was.
    LastUsed().LastOverlayPath = fs::path(file).parent_path().string();
    return file;
}

// ---------------------------------------------------------------- import as settled paint

void TFormMain::ImportImage(int expandToAccomodateFlag)
{
    if (!FSession) return;
    if (LiteMode()) {
        ShowErrorDialog(QStringLiteral("Quillora"), QStringLiteral("Sorry, but Image Import is supported only in Full Mode"), false);
        return;
    }
    const std::string file = AskPictureFile(Translate("Import to Artwork"));
    if (!file.empty()) DoImportImageFromFile(file, expandToAccomodateFlag);
}

bool TFormMain::DoImportImageFromFile(const std::string& fileName, int expandToAccomodateFlag)
{
    if (!FSession) return false;
    TWaitCursor wait;
    ConsoleSay("Importing " + fileName);
    FCanvas->makeCurrent();
    // Created on first use, with the context already current, and reused by file and clipboard
    // imports alike. FreeOnCanvasAids releases it.
    if (!FImportTexture) FImportTexture = std::make_unique<TGLTexture>();
    // A failed load returns before CommonImportStep, so the painting is not touched; the reader's
    // LastErrorMsg supplies the second line of the message.
    if (!FCommands->IO()->LoadGLTextureFromFile(*FImportTexture, fileName, true)) {
        ShowErrorDialog(Tr("Error"), Tr("Error importing image : ") + QString::fromStdString(fileName + "\n" + FCommands->IO()->LastErrorMsg), false);
        return false;
    }
    return CommonImportStep(*FImportTexture, expandToAccomodateFlag);
}

bool TFormMain::DoImportImageFromClipboard(int expandToAccomodateFlag)
{
    if (!FSession) return false;
    TWaitCursor wait;
    // Taken and tested before any GL work, so an empty clipboard ends with a message and no
    // texture is created for it.
    const QImage picture = ClipboardImage();
    if (picture.isNull()) {
        ShowErrorDialog(Tr("Error"), Tr("Error importing image : ") + Tr("the clipboard holds no picture"), false);
        return false;
    }
    FCanvas->makeCurrent();
    if (!FImportTexture) FImportTexture = std::make_unique<TGLTexture>();
    const TBitmap32 b = BitmapFromImage(picture);
    // The texture is sized to the picture first, because the write below fills the rectangle from
    // 0,0 to the full width and height. The texture is shared, so it may still have the size of an
    // earlier import.
    FImportTexture->InitFormatSize(b.Width(), b.Height(), TGLTextureFormat::tfRGBA);
    const std::vector<std::uint8_t> texels = BitmapToTexels(b);
    WriteTextureRect(*FImportTexture, {0, 0, b.Width(), b.Height()}, GL_UNSIGNED_BYTE, std::as_bytes(std::span(texels)));
    return CommonImportStep(*FImportTexture, expandToAccomodateFlag);
}

// The shared end of both settled paint imports. The importer can fail in two ways, by returning
// false with LastError set or by throwing; each gives one message and a false result, and the
// unsaved mark, the caches and the undo buttons change only after success.
bool TFormMain::CommonImportStep(TGLTexture& picture, int expandFlag)
{
    bool ok = false;
    try {
        ok = FSession->Support().ImageImporter().ImportImage(picture, expandFlag, true);
        if (!ok) ShowErrorDialog(Tr("Error"), Tr("Error importing image : ") + QString::fromStdString(FSession->Support().ImageImporter().LastError()), false);
    } catch (const std::exception& e) {
        ShowErrorDialog(Tr("Error"), Tr("Error importing image : ") + QString::fromStdString(e.what()), false);
    }
    if (!ok) return false;
    UpdateAllCache();
    SetNeedPromptSave(true);
    FCommands->UpdateUndoRedoEnabled();
    ResetIdle();
    return true;
}

// ---------------------------------------------------------------- import with a destination

bool TFormMain::ImportToReference(bool overlay, const std::string& fileName, bool fromClipboard)
{
    // The panels exist only after CreateRefImagePanels has run; without the one asked for, nothing
    // is saved to undo and the result is false.
    TUIRefImage* panel = overlay ? FOverlayPanel : FUnderlayPanel;
    if (!panel || !FSession) return false;
    FCanvas->makeCurrent();
    TUndoManager& undo = FSession->Undo();
    // The undo step has to be taken before the panel changes the picture, since it must hold the
    // old state. Whether the picture will load is not known yet, which is why a failure cancels
    // the step afterwards.
    undo.SaveToUndo(true, NewUndoOperation(overlay ? TUndoAction::uaOverlayOnly : TUndoAction::uaUnderlayOnly, {}, fromClipboard,
                                           TQuarter::qtUndefined, 0),
                    true);
    const bool ok = fromClipboard ? panel->PasteFromClipboard() : panel->LoadImageFile(fileName, RefImageDimLimit, true);
    // Nothing changed: the step would undo nothing.
    if (!ok) undo.CancelLastSaveUndo();
    else SetNeedPromptSave(true);
    // From here on the steps run after a failure too, so the display and the undo buttons match
    // the state that was kept.
    SyncRefImagesToDisplay();
    FCommands->UpdateUndoRedoEnabled();
    UpdateAllCache();
    ResetIdle();
    return ok;
}

void TFormMain::ImportImageFileWithOptions(const std::string& fileName)
{
    // An empty name stands for the clipboard throughout this method; PasteImageWithOptions relies
    // on that.
    const bool fromClipboard = fileName.empty();
    if (!fromClipboard) {
        // A pipe, a device or a file too large for any picture is refused before anything reads it.
        try {
            // The size limit comes from the largest picture side accepted, so an oversized file is
            // turned away before the options dialog appears or any decoder starts.
            CheckRegularFile(fileName, MaxPictureFileBytes(MaxPictureSide), "The picture");
        } catch (const EQuilloraError& e) {
            ShowErrorDialog(Tr("Error"), Tr("Error importing image : ") + QString::fromStdString(e.what()), false);
            return;
        }
    }
    TDialogImportOptions dialog(this);
    dialog.SetShouldAskUser(ShowImageImportDialog);
    // ImportDestination is a plain int and could hold a value with no matching destination; the
    // clamp brings it into 0 to 2 before the cast, so 5 becomes 2 and -1 becomes 0.
    dialog.SetImportDestination(TImportDestination(std::clamp(ImportDestination, 0, 2)));
    dialog.OnShowDialogSettingChange = [this](bool ask) { ShowImageImportDialog = ask; };
    // Shown, the dialog offers its stored destination first; without it the last one chosen applies.
    dialog.Storage = &MainConfigStore().Ini();
    // With the question switched off, Init and Execute are skipped and the dialog object merely
    // carries the destination set above and its expand flag to the switch below.
    if (ShowImageImportDialog) {
        const bool prepared = fromClipboard ? dialog.Init(ClipboardImage(), FUnderlayPanel != nullptr)
                                            : dialog.Init(fileName, FUnderlayPanel != nullptr);
        if (!prepared) return;
        SetPauseForDialogInteraction(true);
        const int r = dialog.Execute();
        SetPauseForDialogInteraction(false);
        // Flushed before the result is looked at, so what the dialog put into the store, such as a
        // changed choice about asking again, is written on cancel as well.
        MainConfigStore().Flush();
        if (r != QDialog::Accepted) return;
        // Kept only after acceptance: a cancelled dialog must not change where the next import
        // without a question goes.
        ImportDestination = int(dialog.ImportDestination());
    }
    switch (dialog.ImportDestination()) {
    case TImportDestination::idOverlay: ImportToReference(true, fileName, fromClipboard); break;
    case TImportDestination::idBackground: ImportToReference(false, fileName, fromClipboard); break;
    case TImportDestination::idSettledPaint:
        if (fromClipboard) DoImportImageFromClipboard(dialog.ExpandToAccomodateFlag());
        else DoImportImageFromFile(fileName, dialog.ExpandToAccomodateFlag());
        break;
    }
}

void TFormMain::PasteImageWithOptions() { ImportImageFileWithOptions({}); }

// Tries the clipboard's contents in a fixed order: a picture, then the first local file, then
// text. Text is taken as a path if something exists there and otherwise as a colour; anything else
// is ignored without a message.
void TFormMain::PasteFromClipboard()
{
    const QMimeData* data = QApplication::clipboard()->mimeData();
    if (!data) return;
    // A picture wins even when the same clipboard also carries file names or text.
    if (data->hasImage() || data->hasFormat("image/png")) {
        PasteImageWithOptions();
        return;
    }
    std::string text;
    // Only the first entry is considered. If it is not a local file, the text form is used instead
    // when there is one.
    if (data->hasUrls() && !data->urls().isEmpty() && data->urls().first().isLocalFile())
        text = data->urls().first().toLocalFile().toStdString();
    else if (data->hasText())
        text = data->text().trimmed().toStdString();
    if (text.empty()) return;
    std::error_code ec;
    // A document may be named without its suffix: for "tree" the test also passes when "tree.qaw"
    // is a regular file, and the name goes to LoadGeneralFile as it was given. Because this comes
    // before the colour test, an existing file called "FF0000" is opened and not read as a colour.
    if (fs::exists(text, ec) || fs::is_regular_file(text + ".qaw", ec)) {
        // Names with a picture extension skip this message, because ImportImageFileWithOptions
        // makes its own check and reports it. Without the exception the user could be told twice.
        if (const std::string why = UnreadableReason(text); !why.empty() && !IsPictureFile(text))
            ShowErrorDialog(Tr("Error"), QString::fromStdString(why), false);
        else if (IsPictureFile(text)) ImportImageFileWithOptions(text);
        else FCommands->LoadGeneralFile(text);
    } else if (IsColourText(text)) {
        InputHexColor(text);  // exactly six digits set a colour; other lengths change nothing
    }
}

// ---------------------------------------------------------------- drops

void TFormMain::RunUserCommand(std::string_view what, const std::function<void()>& command)
{
    // Runs a command from an event handler and turns whatever it throws into a console line and a
    // message. Qt does not support exceptions passing through its event loop, so none may leave
    // here.
    std::string failure;
    try {
        command();
        return;
    } catch (const std::bad_alloc&) {
        // std::bad_alloc derives from std::exception, so its handler has to stand before the
        // general one to give the plainer wording.
        failure = "there was not enough memory for it";
    } catch (const std::exception& e) {
        failure = e.what();
    } catch (...) {
        failure = "an unexpected error";
    }
    ConsoleSay(std::string(what) + " failed: " + failure);
    ShowErrorDialog(Tr("Error"), QString::fromStdString(std::string(what) + " failed: " + failure), false);
}

// Handles the first dropped entry and only if it is a local file; further files are counted in the
// console line but not opened.
void TFormMain::DropEvent(QDropEvent* e)
{
    const auto urls = e->mimeData()->urls();
    if (urls.isEmpty() || !urls.first().isLocalFile()) return;
    const std::string file = urls.first().toLocalFile().toStdString();
    ConsoleSay("WMDropFfiles: " + std::to_string(urls.size()));
    RunUserCommand("Dropping " + file, [&] {
        // Pictures go first because their import path refuses pipes and devices itself; for other
        // names the check has to happen here, before LoadGeneralFile opens them.
        if (IsPictureFile(file)) ImportImageFileWithOptions(file);
        else if (const std::string why = UnreadableReason(file); !why.empty()) ShowErrorDialog(Tr("Error"), QString::fromStdString(why), false);
        else FCommands->LoadGeneralFile(file);
    });
}

// ---------------------------------------------------------------- export

void TFormMain::InitSnapshotDialog(TDialogSnapshot& dialog, const TDim2D& paint, int maxTex)
{
    TWaitCursor wait;
    // The preview's source first: Init draws the preview with the stored choices.
    TSnapshotter& snap = Snapshotter();
    dialog.Snapshotter = &snap;
    // The callback is stored in the dialog and refers to it and to the snapshotter, so it is valid
    // only while both live. The caller's dialog is a local that ends before the snapshotter does.
    dialog.PreviewSource = [this, &snap, &dialog](const TDim2D& d, const TRenderMode& m) {
        FCanvas->makeCurrent();
        // With the big reference while the dialog's box includes it.
        const TPaintDisplay& display = FSession->Display();
        // Must be a named object: a temporary would end with this statement, before the snapshot
        // below is drawn. The dialog's parameters are read at every call, so the preview follows
        // the current big reference choice.
        const TExtraAlphaPush alphas(*FSession, display.Overlay.Alpha, display.Underlay.Alpha,
                                     dialog.GetSnapshotParams().BigRefAlpha);
        return snap.CreateSnapShotBitmap(d, m, TSnapPartMode::smWhole);
    };
    // PreviewSource has to be in place by now. With a texture limit of 16384, the dialog is given
    // 65536 and 16384 as its two limits.
    dialog.Init(paint, 4 * maxTex, maxTex);
}

// Serves both the export dialog and the direct copy. With showDialog false nothing is asked, and
// the preset CopyResult leads straight to the clipboard branch.
void TFormMain::ShowSnapshotExportDialog(bool showDialog, bool betaFeature)
{
    if (!FSession) return;
    TSnapshotter& snap = Snapshotter();
    TDialogSnapshot dialog(this);
    dialog.setWindowTitle(Tr("Snapshot Export"));
    const TDim2D paint = FSession->Sim().GridDim(TSimGrid::sgPaint);
    int result = TDialogSnapshot::CopyResult;
    FCanvas->makeCurrent();
    // Asking GL for its limits needs a current context, hence the makeCurrent just above.
    const int maxTex = MaxTextureSize();
    dialog.Storage = &MainConfigStore().Ini();
    // The host gets a function and not a copy of the parameters, so a batch uses the choices as
    // they stand when it asks. It is declared after the dialog it reads and is therefore destroyed
    // before it.
    TWindowBatchHost batchHost(*this, [&dialog] { return dialog.GetSnapshotParams(); });
    dialog.BatchHost = &batchHost;
    dialog.SetBetaFeature(betaFeature);
    if (showDialog) {
        InitSnapshotDialog(dialog, paint, maxTex);
        SetPauseForDialogInteraction(true);
        result = TModalAnswerer::Exec(dialog, Tr("Snapshot Export"));
        SetPauseForDialogInteraction(false);
        MainConfigStore().Flush();
    } else {
        dialog.Init(paint, 4 * maxTex, maxTex);
        // A direct copy has the painting's own size, one output pixel for each cell of the paint
        // grid.
        dialog.SetOutputDim(paint);
    }
    const TSnapshotParams params = dialog.GetSnapshotParams();
    if (result == QDialog::Accepted) {
        FArtworkExport->IncludePaperLayer = dialog.IncludePaperLayer();
        // FormatIndex counts from 0 and the remembered format from 1, so index 2 is stored as 3
        // and the save dialog opens on its third filter, JPEG.
        LastUsed().SnapshotFormat = int(params.FormatIndex) + 1;
        UserSaveArtWorkSnapshot(params, LastUsed(), params.OneFilePerLayer);
    } else if (result == TDialogSnapshot::CopyResult) {
        FScreenHint->DisplayHint(Translate("Copying image to Clipboard") +
                                     Format(" (%d x %d %s)...", params.OutputDim.Width, params.OutputDim.Height, Translate("pixels").c_str()),
                                 false, true, true);
        // Every layer gets full alpha, one entry for each layer the snapshotter counts. The
        // overlay and the big reference use the dialog's values, while the underlay is passed as
        // 1.
        const bool ok = CopyToClipboard(params, std::vector<float>(std::size_t(snap.LayerCount()), 1.0f), params.OverlayAlpha, 1.0f,
                                        params.BigRefAlpha);
        // The done hint only for a copy that was made.
        if (ok) FScreenHint->DisplayHintDone(Translate("Image copied to clipboard"));
        else FScreenHint->DisplayHint(Translate("Failed to copy image to clipboard"), true, true, true);
    }
    // Reached after an export, a copy and a cancel alike, so the paper mode and the preview flag
    // do not stay as the dialog left them.
    FSession->Paper().ArtworkInfo.SetPaperTexMode(TPaperTexMode(0));
    FSession->Display().SnapshotPreviewNeedAlpha = false;
}

// Asks for the file name, settles the format, then has the other overload write the file while a
// progress dialog is shown. False covers a cancel as well as a failure; only failures show a
// message.
bool TFormMain::UserSaveArtWorkSnapshot(const TSnapshotParams& params, TLastUsed& lastUsed, bool uiCheckedOutAsFolder)
{
    if (!FSession) return false;
    SetPauseForDialogInteraction(true);
    bool saved = false;
    try {
        QFileDialog dialog(this, Tr("Snapshot Export"), QString::fromStdString(lastUsed.LastSnapshotPath), SnapshotFilter);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(QStringLiteral("png"));
        const QStringList filters = SnapshotFilter.split(";;");
        // Keeps the remembered format inside the filter list: a stored 0 selects the first entry,
        // PNG, and 7 selects the last, TIFF.
        const int index = std::clamp(lastUsed.SnapshotFormat, 1, int(filters.size())) - 1;
        dialog.selectNameFilter(filters[index]);
        dialog.selectFile(QString::fromStdString(FArtworkName + "_Snap_" + TimeStampString()));
        if (TModalAnswerer::Exec(dialog, Tr("Snapshot Export")) == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
            std::string file = dialog.selectedFiles().first().toStdString();
            // The position in the list gives the format number again; indexOf returns -1 for an
            // unknown filter, which becomes 0.
            const int byFilter = int(filters.indexOf(dialog.selectedNameFilter())) + 1;
            // A recognised extension outranks the filter: "a.jpg" typed under the PNG filter is
            // stored as 3. With no known extension the filter decides. For WEBP the filter wins if
            // it is one of the two WEBP entries, so "a.webp" under the sixth filter gives 6, but
            // under PNG it stays 5.
            int byExt = FormatOfExtension(file);
            // ".webp" in any case names both kinds of WEBP: the chosen filter tells which.
            if ((byExt == 5 || byExt == 6) && (byFilter == 5 || byFilter == 6)) byExt = byFilter;
            lastUsed.SnapshotFormat = byExt ? byExt : byFilter;
            TSnapshotParams p = params;
            // A TIFF is written flat, as a PNG would be.
            p.FormatIndex = lastUsed.SnapshotFormat == SnapshotFormatTIFF ? TOutputFormat::ofPNG
                                                                           : TOutputFormat(std::clamp(lastUsed.SnapshotFormat, 1, 6) - 1);
            // A PSD export split by layer needs a folder and not a single file, so the suffix is
            // dropped: "tree.psd" becomes "tree".
            const bool folder = AsciiLowerCase(fs::path(file).extension().string()) == ".psd" && uiCheckedOutAsFolder;
            if (folder) file = fs::path(file).replace_extension().string();
            TStopWatch watch;
            watch.Start();
            TDialogProgress progress(this);
            progress.SetCustomCaption(Tr("Snapshot Export"));
            progress.ShowMessage(QString::fromStdString(Format("%s\n%s\n%s x %s ", Translate("Exporting to").c_str(),
                                                               fs::path(file).filename().string().c_str(),
                                                               FormatNumberGrouped(p.OutputDim.Width).c_str(),
                                                               FormatNumberGrouped(p.OutputDim.Height).c_str())) +
                                 Tr("pixels"));
            progress.show();
            TProgressReport report(progress);
            // The format travels in lastUsed, which was updated above; the other overload reads
            // the file type from there and not from the file name.
            saved = UserSaveArtWorkSnapshot(file, p, lastUsed, false, &report);
            watch.Stop();
            progress.close();
            UpdateAllCache();
            if (saved) {
                lastUsed.LastSnapshotPath = fs::path(file).parent_path().string();
                TDialogSnapshotReady ready(this);
                // Time is shown in whole seconds, rounded: 2600 ms gives 3 and 400 ms gives 0.
                ready.ShowModalWithSec("Snapshot", file, !folder, std::lround(watch.ElapsedMilliseconds() / 1000.0));
            } else {
                ShowErrorDialog(Tr("Error"), QString::fromStdString(" error saving artwork snapshot: " + FArtworkExport->LastExportError), false);
            }
        }
    } catch (const std::bad_alloc& e) {
        ConsoleSay(std::string("Error: ") + e.what());
        ShowErrorDialog(Tr("Warning"), QString::fromStdString(std::string(" error saving artwork snapshot: ") + e.what()), false);
        saved = false;
    } catch (const std::exception& e) {
        ShowErrorDialog(Tr("Error"), QString::fromStdString(std::string("Exception error saving artwork snapshot: ") + e.what()), false);
        saved = false;
    }
    // Placed after the handlers so that the pause is lifted whether the export succeeded, was
    // cancelled or threw one of the exceptions caught above.
    SetPauseForDialogInteraction(false);
    return saved;
}

// Does the actual writing and shows no message of its own: the caller gets false and finds the
// reason in FArtworkExport->LastExportError.
bool TFormMain::UserSaveArtWorkSnapshot(const std::string& fileName, const TSnapshotParams& params, TLastUsed& lastUsed,
                                        bool, IDialogProgress* progress)
{
    if (!FSession) return false;
    TSnapshotter& snap = Snapshotter();
    FCanvas->makeCurrent();
    // An error left by other drawing in this context is not the export's: taken and logged here,
    // it cannot fail the snapshot's first pass.
    if (const GLenum e = TakeGLError(); e != GL_NO_ERROR) ConsoleSay("GL error " + GLErrorName(e) + " before the snapshot");
    // The snapshot draws the pictures through the display's fields, so these have to match the
    // current overlay and underlay first.
    SyncRefImagesToDisplay();
    FSnapshotExportRunning = true;
    TArtworkInfo& info = FSession->Paper().ArtworkInfo;
    // The paper's alpha mode belongs to the painting and is only borrowed for the export.
    // Exceptions from the write are caught below, so the restore is reached after a failed export
    // too.
    const TAlphaMode savedAlpha = info.AlphaMode();
    info.SetAlphaMode(params.RenderMode.AlphaMode);
    bool ok = false;
    try {
        // The file is written beside the target and renamed over it only when whole: an
        // existing file stays as it was until then.
        snap.SnapshotParams = params;
        const TOutputParam out = params.AsOutputParam(snap.LayerCount());
        // The remembered format takes precedence over the parameters: 3 becomes index 2, while 0
        // or 7 falls back to params.FormatIndex. For 7 that index is not used for the type, since
        // the next statement picks TIFF directly.
        const int format = lastUsed.SnapshotFormat >= 1 && lastUsed.SnapshotFormat <= 6 ? lastUsed.SnapshotFormat - 1 : int(params.FormatIndex);
        const TImageFileType type =
            lastUsed.SnapshotFormat == SnapshotFormatTIFF ? TImageFileType::ftTIFF : ImageFileTypeOf(TOutputFormat(format));
        ok = FArtworkExport->SaveArtworkImageFile(fileName, type, params.OutputDim, out,
                                                  params.OneFilePerLayer, progress) == TFileIOResult::srSuccess;
    } catch (const std::exception& e) {
        // Stored where the exporter keeps its own errors, so the calling overload shows one text
        // for both kinds of failure.
        FArtworkExport->LastExportError = e.what();
        ok = false;
    }
    FSnapshotExportRunning = false;
    info.SetAlphaMode(savedAlpha);
    if (ok) ++FSnapshotsSaved;  // the usage count: written files only
    if (ok && UsageCounters) UsageCounters->LogSaveSnap();
    return ok;
}

// ---------------------------------------------------------------- clipboard

bool TFormMain::CopyToClipboard(const TSnapshotParams& params, const std::vector<float>& layerAlphas, float overlayAlpha,
                                float underlayAlpha, float bigRefAlpha)
{
    if (!FSession) return false;
    // Set before the inner overload runs, which receives only some of these values as arguments;
    // the snapshotter keeps the rest here.
    Snapshotter().SnapshotParams = params;
    try {
        return CopyToClipboard(params.OutputDim, params.RenderMode, params.HQ, layerAlphas, overlayAlpha, underlayAlpha, bigRefAlpha);
    } catch (const std::exception& e) {
        std::string text = Translate("Unable to Copy to clipboard: ") + e.what();
        // Widened to 64 bits before multiplying, as 50000 x 50000 would overflow an int. The extra
        // sentence is only a hint added after a failure: 5000 x 3000 is 15000000 and gets it, 4000
        // x 3000 is 12000000 and does not.
        if (std::int64_t(params.OutputDim.Width) * params.OutputDim.Height > 14745600)
            text += "\r\n\r\n" + Translate("Possibly image was too large to handle.");
        ShowErrorDialog(Tr("Error"), QString::fromStdString(text), false);
        return false;
    }
}

bool TFormMain::CopyToClipboard(const TDim2D& outputDim, const TRenderMode& renderMode, bool snapWithHQ,
                                const std::vector<float>& layerAlphas, float overlayAlpha, float underlayAlpha,
                                float bigRefAlpha)
{
    TSnapshotter& snap = Snapshotter();
    SetCaptionMsg(Translate("Copying to clipboard..."));
    // Clears the caption on return and also when the snapshot throws; the exception then travels
    // on to the overload above, which reports it.
    struct TClear {
        TFormMain& F;
        ~TClear() { F.SetCaptionMsg({}); }
    } clear{*this};
    FCanvas->makeCurrent();
    SyncRefImagesToDisplay();
    return snap.SnapshotToClipboard(outputDim, renderMode, snapWithHQ, layerAlphas, overlayAlpha, underlayAlpha, bigRefAlpha);
}

// Uses the write side of the dry paint pair as scratch space: the picture to copy is prepared
// there and the read side, the painting itself, is only read. The write side is then refreshed
// from the read side.
bool TFormMain::CopySettledPaintToClipboard(TArtworkAlphaMode alphaMode)
{
    if (!FSession) return false;
    FCanvas->makeCurrent();
    TGLMatLibPingPong& set = FSession->Sim().DryPaintSet();
    const int index = set.IndexOf("DryPaintMap");
    bool ok = false;
    try {
        // Premultiplied paint is converted on its way to the write side, because the clipboard
        // picture carries its alpha separately. In other modes the paint is copied across
        // unchanged.
        if (alphaMode == TArtworkAlphaMode::laPreMultipliedRGBA)
            FSession->Sim().TextureOp().MultiplyAlpha(set.Read(index), set.Write(index), TMultiplyAlphaMode::maInverveMultiplyAlpha);
        else
            set.CopyPingToPong(index);
        ok = CopyTexToClipboard(set.Write(index), Snapshotter().IncludePNGForCopyToClipboard);
    } catch (const std::exception& e) {
        ConsoleSay(Translate("Error copying settled paint to clipboard: ") + e.what());
        ok = false;
    }
    try {
        // Runs after success and failure alike, so that no converted or half-written colours
        // remain on the write side for later paint steps. It has its own handler, so an error here
        // is logged but does not alter the result of the copy.
        set.CopyPingToPong(index);
    } catch (const std::exception& e) {
        ConsoleSay(e.what());
    }
    return ok;
}

bool TFormMain::CopyTexToClipboard(TGLTexture& tex, bool includePNG)
{
    TStopWatch watch;
    watch.Start();
    TClipboardPicture picture;
    picture.WithAlpha = true;
    picture.IncludePNG = includePNG;
    FCanvas->makeCurrent();
    bool ok = FCommands->IO()->SaveTextureToBitmap(tex, picture.Bitmap, true, false);
    // The clipboard is touched only once the texture has been read back, so a failed read leaves
    // its earlier contents in place.
    if (ok) {
        // The callback belongs to the snapshotter, which may not have been created yet, so both
        // are tested. It runs before the clipboard is filled.
        if (includePNG && FSnapshotter && FSnapshotter->OnBeforeCopyPNG) FSnapshotter->OnBeforeCopyPNG();
        PutPictureOnClipboard(picture);
    }
    watch.Stop();
    // The cast matches %lld: varargs do no conversion to the width that the format expects.
    ConsoleSay(Format("CopyTexToClipboard() (%d x %d) %lld ms", tex.Width(), tex.Height(), (long long)watch.ElapsedMilliseconds()));
    return ok;
}

void TFormMain::SetIncludePNGOnClipboard(bool on)
{
    FIncludePNGOnClipboard = on;
    // Before the snapshotter exists the stored flag is enough, because Snapshotter() reads it when
    // it creates one.
    if (FSnapshotter) FSnapshotter->IncludePNGForCopyToClipboard = on;
}

void TFormMain::CopyCommand()
{
    if (!FSession) return;
    const int choice = ShowCopyChoiceDialog(false, Translate("What would you like to copy?"));
    // 0 copies the settled paint alone, 1 copies the whole picture at the painting's size without
    // a dialog, and 2 opens the snapshot dialog. Any other answer, such as a cancel, does nothing.
    if (choice == 0) {
        const bool ok = CopySettledPaintToClipboard(FSession->Support().AlphaModeMan().Mode());
        if (ok) FScreenHint->DisplayHintDone(Translate("Image copied to clipboard"));
        else FScreenHint->DisplayHint(Translate("Failed to copy image to clipboard"), true, true, true);
    } else if (choice == 1) {
        ShowSnapshotExportDialog(false, false);
    } else if (choice == 2) {
        ShowSnapshotExportDialog(true, false);
    }
}

// ---------------------------------------------------------------- reference pictures

void TFormMain::FreeOnCanvasAids()
{
    // With the context current: the pictures and the snapshotter hold GL objects of the painting.
    FreeLayersPanel();  // the picture panels live in the layers window
    FreeNavigator();    // before the view caches it renders with
    FreeSFXPanel();     // its maps are textures of the painting
    FreeOilPaintPanel();  // its values are the painting's settings
    FreePaperOpPanel();
    // The two panels were children of the layers window freed above, so the pointers are stale.
    // Null also lets CreateRefImagePanels build new ones, since it returns early while
    // FOverlayPanel is set.
    FOverlayPanel = FUnderlayPanel = nullptr;
    FExtraImages.reset();  // the big reference's texture
    FBigRefPlane.FreeGL();
    // The handlers installed by CreateRefImagePanels call back into this window, and the images
    // live on in the session, so they are detached here.
    if (FSession) FSession->Support().Overlay.OnChange = FSession->Support().Underlay.OnChange = nullptr;
    if (FSession)
        for (TExtraImage* image : {&FSession->Support().Overlay, &FSession->Support().Underlay}) {
            // These callbacks reach the snapshotter and the exporter, so they must be gone before
            // the two are destroyed below.
            image->RenderAppearance = nullptr;
            image->SaveAppearance = nullptr;
        }
    // The exporter was built on a reference to the snapshotter and therefore has to go first.
    FArtworkExport.reset();
    FSnapshotter.reset();
    FImportTexture.reset();
}

// Copies the state of both pictures from the session's support object to the display that draws
// them. The display keeps its own copy, so code that loads, clears, flips or fades a picture has
// to call this afterwards.
void TFormMain::SyncRefImagesToDisplay()
{
    if (!FSession) return;
    TSimSupport& s = FSession->Support();
    TPaintDisplay& d = FSession->Display();
    // A bare pointer to a texture that the picture owns; null while nothing is loaded, so that an
    // old texture is not drawn after a clear.
    d.OverlayImage = s.Overlay.Loaded ? &s.Overlay.Texture : nullptr;
    d.Overlay.Loaded = s.Overlay.Loaded;
    d.Overlay.Alpha = s.Overlay.Alpha();
    d.Overlay.BlendMode = s.Overlay.BlendMultiply ? 1 : 0;
    d.OverlayFlipped = s.Overlay.Flipped;
    d.UnderlayImage = s.Underlay.Loaded ? &s.Underlay.Texture : nullptr;
    d.Underlay.Loaded = s.Underlay.Loaded;
    d.Underlay.Alpha = s.Underlay.Alpha();
    d.Underlay.BlendMultiply = s.Underlay.BlendMultiply;
    d.UnderlayFlipped = s.Underlay.Flipped;
}

// Switches between a target alpha and the last other one. Forward the target is 0: an overlay at
// 0.4 goes to 0 and the next call brings 0.4 back. Backward the target is 1: 0.4 goes to 1 and
// then returns to 0.4.
void TFormMain::ToggleOverlayVisible(bool backward)
{
    if (!FOverlayPanel) CreateRefImagePanels();
    if (!FOverlayPanel) return;
    const float target = backward ? 1.0f : 0.0f;
    const float alpha = FOverlayPanel->Alpha();
    if (alpha != target) {
        // Any visible alpha is remembered (an overlay at 1 switched off comes back at 1).
        if (alpha > 0) FSavedOverlayAlpha = alpha;
        FOverlayPanel->SetAlpha(target);
    } else {
        // The saved alpha is 0 or less only if no visible value was ever remembered; full alpha is
        // used then, so that the switch has a visible effect.
        FOverlayPanel->SetAlpha(FSavedOverlayAlpha > 0 ? FSavedOverlayAlpha : 1.0f);
    }
}

void TFormMain::CreateRefImagePanels()
{
    // Safe to call repeatedly: once the overlay panel exists, or while the session or the layers
    // window is lacking, it does nothing. Callers must therefore test for the panel afterwards.
    if (FOverlayPanel || !FSession || !FLayersPanel) return;  // the picture panels live in the layers window
    if (!FExtraImages) FExtraImages = std::make_unique<TExtraImageManager>(FSession->Support().Overlay, FSession->Support().Underlay);
    auto make = [this](const char* name, TExtraImage& image) {
        const std::string which = name;
        QWidget* host = which == "Overlay" ? FLayersPanel->OverlayHost() : which == "BigRef" ? FLayersPanel->BigRefHost() : FLayersPanel->UnderlayHost();
        // A host may already have a layout, and Qt allows a widget only one, so it is reused. The
        // cast is unchecked and relies on such a layout being a QVBoxLayout.
        auto* layout = host->layout() ? static_cast<QVBoxLayout*>(host->layout()) : new QVBoxLayout(host);
        layout->setContentsMargins(0, 0, 0, 0);
        // Undo and redo change the pictures too: the display follows whoever changed them.
        image.OnChange = [this] {
            // Must stay cheap and must not change the picture itself, or it would trigger its own
            // notification again.
            SyncRefImagesToDisplay();
            UpdateAllCache();
        };
        auto* panel = new TUIRefImage(host);
        panel->Init(name, &image);
        panel->SetSequenceLoaderEnabled(true);
        // Returns the member at the time of asking, so a changed limit applies to the next load
        // without rebuilding the panel.
        panel->OnGetDimLimit = [this] { return RefImageDimLimit; };
        panel->MakeCurrent = [this] { FCanvas->makeCurrent(); };
        panel->LightBoxPass = [this](TGLTexture& t, float degree) { FSession->Support().ApplyLightBoxing(t, degree); };
        panel->AskFile = [this](const std::string& caption) { return AskPictureFile(caption); };
        // Re-rendering to the paper: the picture alone on the paper, the paint layers left out.
        panel->PaintDim = [this] { return FSession->Sim().GridDim(TSimGrid::sgPaint); };
        const bool overlay = std::string(name) == "Overlay";
        panel->RenderSnapshot = [this, overlay](TExtraImage& picture, bool whiteBackground) {
            // Isolates one picture: the overlay's panel renders with alphas 1, 0, 0 and the
            // underlay's with 0, 1, 0. The guard must live until SnapshotToTex has finished.
            const TExtraAlphaPush alphas(*FSession, overlay ? 1.0f : 0.0f, overlay ? 0.0f : 1.0f, 0.0f);
            // One zero for each layer hides the paint; the count is taken at the time of the call,
            // as layers may have been added since the panel was made.
            const std::vector<float> layers(std::size_t(FSession->Layers().Count()), 0.0f);
            Snapshotter().SnapshotToTex(picture.TargetDim,
                                        MakeRenderModeTexFlag(whiteBackground ? TAlphaMode::amNoAlpha : TAlphaMode::amTranslucent,
                                                              true, TPaperColorMode::pcNoColor),
                                        layers, picture.Texture, true);
        };
        // Captures only the window, so copies of it can be stored in several callbacks and outlive
        // this function.
        auto changed = [this] {
            SyncRefImagesToDisplay();
            UpdateAllCache();
            ResetIdle();
        };
        panel->OnAlphaChange = changed;
        panel->OnAfterLoading = changed;
        panel->OnClear = changed;
        panel->OnLightBoxedChange = changed;
        panel->OnFlipButtonClick = [changed](bool) { changed(); };
        // Its own choices of the last run, under its own name (whichever window hosts it).
        RestoreRefImageChoices(*panel, FSession->Settings(), std::string("UIRefImage") + name,
                               FormStorage ? &FormStorage->Ini() : nullptr);
        layout->addWidget(panel);
        return panel;
    };
    FOverlayPanel = make("Overlay", FSession->Support().Overlay);
    FUnderlayPanel = make("Underlay", FSession->Support().Underlay);
    // The big reference: an external file the document links to, taken whole (no side limit
    // but the GPU's), with its file name shown; its place and scale are the layers panel's.
    TUIRefImage* bigRef = make("BigRef", FExtraImages->BigRefImage());
    // The shared setup gave this panel the common size limit. The callback has to go as well as
    // the number, or it could still answer with RefImageDimLimit.
    bigRef->OnGetDimLimit = nullptr;
    bigRef->SetDimLimit(-1);
    bigRef->SetFilenameEditEnabled(true);
    FLayersPanel->SetBigRefPanel(bigRef);
    // Drawn over the painting, before the brush.
    RenderHooks.insert(RenderHooks.begin(), [this] {
        if (FExtraImages && FLayersPanel) FBigRefPlane.Render(FCamera, FExtraImages->BigRefImage(), FLayersPanel->BigRefPlacement());
    });
    // A picture arriving shows its section of the layers window.
    auto show = [this] {
        // Tested at the time of the call, because the layers panel can be freed after this
        // callback was stored.
        if (FLayersPanel) FLayersPanel->ShowPictureSections();
        ShowLayersWindow();
    };
    // The big reference is left out on purpose: LoadBigReference opens the layers window itself
    // once its picture is there.
    for (TUIRefImage* p : {FOverlayPanel, FUnderlayPanel}) {
        // Copied before the reassignment below; calling p->OnAfterLoading from inside the new
        // callback would call itself without end. The display is refreshed first and the window is
        // shown after that.
        auto previous = p->OnAfterLoading;
        p->OnAfterLoading = [previous, show] {
            previous();
            show();
        };
    }
}

void TFormMain::LoadBigReference()
{
    if (!FSession) return;
    // The panels may not have been created yet. This can still leave them absent when there is no
    // layers window, which the next test covers.
    CreateRefImagePanels();
    if (!FLayersPanel || !FLayersPanel->BigRefPanel()) return;
    FCanvas->makeCurrent();
    // Both conditions count: the window opens only if the load reports success and the panel
    // really holds a picture, so a painting without a usable link does not bring it up.
    if (FLayersPanel->LoadBigReference(FSession->Paper().ArtworkInfo.BigReference) &&
        FLayersPanel->BigRefPanel()->ImageLoaded())
        ShowLayersWindow();
}

} // namespace quillora
