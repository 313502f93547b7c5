// The window's on-canvas aids: the hint line over the canvas, notifications, the view-change
// flags, the commands of pictures (import, paste, copy, export), the reference pictures and drops
// on the canvas. A failed import, paste or export leaves the painting, the pictures and any
// existing file as they were, and says so; only a written file counts as an export.
#include "gl/GLError.h"
#include "foundation/ui/UIHelpers.h"
#include "gl/GLContext.h"  // epoxy before any Qt OpenGL header
#include "gl/GLTargetOps.h"

#include "mainwindow/PictureAidsController.h"
#include "mainwindow/SceneViewer.h"

#include "engine/artwork/Paper.h"
#include "engine/display/PaintDisplay.h"
#include "engine/gpu/GLMatLibPingPong.h"
#include "engine/session/PaintingSession.h"
#include "engine/sim/ModPaintSim.h"
#include "engine/support/AlphaModeMan.h"
#include "engine/support/ImageImporter.h"
#include "engine/support/SimSupport.h"
#include "engine/undo/UndoManager.h"
#include "files/ArtworkExport.h"
#include "files/BatchProcess.h"
#include "files/ExtraImageRendering.h"
#include "files/FileIOManager.h"
#include "files/ImageFiles.h"
#include "files/Snapshotter.h"
#include "files/ui/Clipboard.h"
#include "files/ui/DialogImportOptions.h"
#include "files/ui/DialogSnapshot.h"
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
#include "gl/CanvasCamera.h"
#include "gl/GLTextureTransfer.h"
#include "gl/GLTextureUtils.h"
#include "mainwindow/ActionRegistry.h"
#include "mainwindow/ConfigStores.h"
#include "mainwindow/FormMainCommands.h"
#include "mainwindow/FrameLoopController.h"
#include "mainwindow/Notificator.h"
#include "mainwindow/ScreenHint.h"
#include "mainwindow/TaskDialog.h"
#include "params/SettingsModel.h"
#include "panels/layers/FrLayers.h"
#include "panels/refimage/RefImageChoices.h"
#include "panels/refimage/UIRefImage.h"

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QMimeData>
#include <QOpenGLWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <limits>

namespace quillora {

namespace fs = std::filesystem;

namespace {

// Drops on the canvas go to the picture aids.
class TDropFilter : public QObject {
public:
    std::function<void(QDropEvent*)> OnDrop;
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() == QEvent::DragEnter || e->type() == QEvent::DragMove) {
            auto* d = static_cast<QDropEvent*>(e);
            if (d->mimeData()->hasUrls()) {
                d->acceptProposedAction();
                return true;
            }
        } else if (e->type() == QEvent::Drop) {
            auto* d = static_cast<QDropEvent*>(e);
            d->acceptProposedAction();
            if (OnDrop) OnDrop(d);
            return true;
        }
        return QObject::eventFilter(watched, e);
    }
};

// printf-style text; the formats are this file's own.
template <class... A>
std::string Format(const char* format, A... args)
{
    return QString::asprintf(format, args...).toStdString();
}

// The progress dialog as the export reports to it.
struct TProgressReport : IDialogProgress {
    TDialogProgress& D;
    explicit TProgressReport(TDialogProgress& d) : D(d) {}
    void SetCaption(const std::string& c) override { D.SetCustomCaption(QString::fromStdString(c)); }
    void SetMessage(const std::string& m) override { D.ShowMessage(QString::fromStdString(m)); }
    void SetDetail(const std::string& d) override
    {
        D.SetDetailText(QString::fromStdString(d));
        QCoreApplication::processEvents();
    }
    void SetStepCount(int n) override { D.SetStepCount(n); }
    void Step() override { D.IncrementProgress(); }
    void SetSecondary(double f) override { D.ShowProgressSecondary(float(f)); }
    bool Aborted() const override { return D.UserAbort; }
};

bool IsPictureFile(const std::string& name)
{
    std::string ext = fs::path(name).extension().string();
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
    if (ec || !fs::exists(st) || fs::is_regular_file(st) || fs::is_directory(st)) return {};
    try {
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

const QString SnapshotFilter = QStringLiteral(
    "PNG images (*.png);;PSD Photoshop files (*.psd);;JPEG files (*.jpg *.jpeg);;BMP files (*.bmp);;WEBP files (*.webp);;WEBP (Loseless) files (*.WEBP);;TIFF files (*.tif *.tiff)");

// The TIFF entry of the save dialog: the export dialog's own formats are 1 to 6.
constexpr int SnapshotFormatTIFF = 7;

// The format a chosen name asks for by its extension (1-based like SnapshotFormat); 0 none.
int FormatOfExtension(const std::string& name)
{
    const std::string ext = fs::path(name).extension().string();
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

TPictureAidsController::TPictureAidsController(TPictureAidsHost& host) : FHost(host) {}

TPictureAidsController::~TPictureAidsController() = default;

void TPictureAidsController::MakeCanvasCurrent() { FHost.CanvasWidget()->makeCurrent(); }

void TPictureAidsController::Create()
{
    auto* label = new QLabel(FHost.CanvasWidget());
    label->setObjectName("Label_ScreenHint");
    QFont f = label->font();
    f.setPixelSize(13);
    label->setFont(f);
    label->setStyleSheet("QLabel { color: white; background: rgba(32, 32, 36, 200); padding: 3px 10px; border-radius: 4px; }");
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    FScreenHint = std::make_unique<TScreenHint>();
    FScreenHint->Init(label);
    FNotificator = std::make_unique<TNotificator>();
    FViewManipulation = std::make_unique<TViewManipulationFlags>();
    FViewManipulation->OnSettled = [this] {
        FHost.UpdateAllCache();
        FHost.ResetIdle();
    };

    BindActions();
    FHost.CanvasWidget()->setAcceptDrops(true);
    auto* drops = new TDropFilter(FHost.CanvasWidget());
    drops->OnDrop = [this](QDropEvent* e) { DropEvent(e); };
    FHost.CanvasWidget()->installEventFilter(drops);
    // The reference pictures follow their panels into the display every frame.
    FHost.Frames().FrameSteps.push_back([this] { SyncRefImagesToDisplay(); });
}

void TPictureAidsController::BindActions()
{
    // ---- the commands of pictures in and out
    TActionRegistry& actions = FHost.Commands().Registry();
    actions.Bind("Action_Export_Snapshot", "picture aids", [this] {
        // Beta features add the batch output to the dialog.
        ShowSnapshotExportDialog(true, FHost.Session() && FHost.Session()->Settings().ItemIndex(TSettingId::sComboBox_Beta_Level) > 0);
    });
    actions.Bind("Action_Import_To_Artwork", "picture aids", [this] { ImportImage(-1); });
    actions.Bind("Action_ImportAsReference", "picture aids", [this] {
        const std::string file = AskPictureFile(Translate("Import as Reference"));
        if (!file.empty()) ImportImageFileWithOptions(file);
    });
    actions.Bind("Action_Copy", "picture aids", [this] { CopyCommand(); });
    actions.Bind("Action_Paste", "picture aids", [this] { PasteFromClipboard(); });
    // The overlay picture on and off (` and ~): a partial alpha is kept for the way back.
    actions.Bind("Action_Overlay_Toggle", "picture aids", [this] { ToggleOverlayVisible(false); });
    actions.Bind("Action_Overlay_Toggle_Backward", "picture aids", [this] { ToggleOverlayVisible(true); });
}

void TPictureAidsController::NoteViewChange(bool zooming, bool rotating, bool panning)
{
    if (!FViewManipulation) return;
    if (zooming) FViewManipulation->SetZooming(true);
    if (rotating) FViewManipulation->SetRotating(true);
    if (panning) FViewManipulation->SetPanning(true);
    if (zooming || rotating)
        FScreenHint->DisplayZoomRotateHint(FHost.GetPixelScaling(), FHost.Camera().AngleDeg(), FViewManipulation->Zooming(),
                                           FViewManipulation->Rotating());
}

bool TPictureAidsController::UserPanningOrManipulationPage() const { return FViewManipulation && FViewManipulation->Any(); }

// ---------------------------------------------------------------- the parts

TSnapshotter& TPictureAidsController::Snapshotter()
{
    if (!FSnapshotter) {
        FSnapshotter = std::make_unique<TSnapshotter>(*FHost.Session());
        FSnapshotter->IncludePNGForCopyToClipboard = FIncludePNGOnClipboard;
        FSnapshotter->Context = FHost.GLContext();
        WireSnapshotterClipboard(*FSnapshotter);
        FSnapshotter->OnError = [](const std::string& e) { ConsoleSay(e); };
        FSnapshotter->OnLog = [](const std::string& e) { ConsoleSay(e); };
        // The PNG copy of a large picture takes a moment: the hint line says what is going on.
        FSnapshotter->OnBeforeCopyPNG = [this] {
            FScreenHint->DisplayHint(Translate("Copying image as PNG to clipboard..."), false, true, true);
            MakeCanvasCurrent();  // the events run to show the line may have drawn elsewhere
        };
        // Exports and copies that ask for it carry the big reference where the canvas shows it.
        FSnapshotter->BigReference = [this](TPictureOnPaper& out) {
            if (!FExtraImages || !FHost.LayersPanel()) return false;
            TExtraImage& image = FExtraImages->BigRefImage();
            if (!image.Loaded || image.Width() <= 0 || image.Height() <= 0) return false;
            TextureToBitmap32(&image.Texture, out.Picture);
            if (out.Picture.Empty()) return false;
            out.Alpha = image.Alpha();
            const TBigRefPlane::TPaperCorners c =
                TBigRefPlane::PaperCorners(image.Dim(), FHost.Camera().PaperSize(), FHost.Camera().PaintPixels(), FHost.LayersPanel()->BigRefPlacement());
            out.TopLeft = c.TopLeft;
            out.TopRight = c.TopRight;
            out.BottomLeft = c.BottomLeft;
            return true;
        };
        FArtworkExport = std::make_unique<TArtworkExport>(*FSnapshotter);
        FArtworkExport->OnLog = [](const std::string& e) { ConsoleSay(e); };
        FArtworkExport->OnErrorReport = [](const std::string& e) { ConsoleSay(e); };
        // The overlay's and underlay's pictures and thumbnails render through the snapshotter.
        for (TExtraImage* image : {&FHost.Session()->Support().Overlay, &FHost.Session()->Support().Underlay}) {
            BindExtraImageRendering(*image, *FSnapshotter, FArtworkExport.get());
            image->OnConsole = [](const std::string& e) { ConsoleSay(e); };
        }
    }
    return *FSnapshotter;
}

TArtworkExport& TPictureAidsController::ArtworkExporter()
{
    Snapshotter();
    return *FArtworkExport;
}

std::string TPictureAidsController::AskPictureFile(const std::string& caption)
{
    if (ChoosePictureFile) return ChoosePictureFile(caption);
    // The open dialog with a preview of the file under the cursor.
    QFileDialog dialog(&FHost.DialogParent(), QString::fromStdString(caption), QString::fromStdString(LastUsed().LastOverlayPath),
                       Tr("Image files") + " (*.png *.jpg *.jpeg *.bmp)");
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setFileMode(QFileDialog::ExistingFile);
    auto* preview = new QLabel(&dialog);
    preview->setObjectName("ImagePreview");
    preview->setFixedSize(200, 200);
    preview->setAlignment(Qt::AlignCenter);
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) grid->addWidget(preview, 1, 3, 3, 1);
    QObject::connect(&dialog, &QFileDialog::currentChanged, preview, [preview](const QString& path) {
        const QPixmap p(path);
        preview->setPixmap(p.isNull() ? QPixmap() : p.scaled(preview->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    });
    FHost.SetPauseForDialogInteraction(true);
    const int r = TModalAnswerer::Exec(dialog, QString::fromStdString(caption));
    FHost.SetPauseForDialogInteraction(false);
    if (r != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    const std::string file = dialog.selectedFiles().first().toStdString();
    LastUsed().LastOverlayPath = fs::path(file).parent_path().string();
    return file;
}

// ---------------------------------------------------------------- import as settled paint

void TPictureAidsController::ImportImage(int expandToAccomodateFlag)
{
    if (!FHost.Session()) return;
    if (FHost.LiteMode()) {
        ShowErrorDialog(QStringLiteral("Quillora"), QStringLiteral("Sorry, but Image Import is supported only in Full Mode"), false);
        return;
    }
    const std::string file = AskPictureFile(Translate("Import to Artwork"));
    if (!file.empty()) DoImportImageFromFile(file, expandToAccomodateFlag);
}

bool TPictureAidsController::DoImportImageFromFile(const std::string& fileName, int expandToAccomodateFlag)
{
    if (!FHost.Session()) return false;
    TWaitCursor wait;
    ConsoleSay("Importing " + fileName);
    MakeCanvasCurrent();
    if (!FImportTexture) FImportTexture = std::make_unique<TGLTexture>();
    if (!FHost.Commands().IO()->LoadGLTextureFromFile(*FImportTexture, fileName)) {
        ShowErrorDialog(Tr("Error"), Tr("Error importing image : ") + QString::fromStdString(fileName + "\n" + FHost.Commands().IO()->LastErrorMsg), false);
        return false;
    }
    return CommonImportStep(*FImportTexture, expandToAccomodateFlag);
}

bool TPictureAidsController::DoImportImageFromClipboard(int expandToAccomodateFlag)
{
    if (!FHost.Session()) return false;
    TWaitCursor wait;
    const QImage picture = ClipboardImage();
    if (picture.isNull()) {
        ShowErrorDialog(Tr("Error"), Tr("Error importing image : ") + Tr("the clipboard holds no picture"), false);
        return false;
    }
    MakeCanvasCurrent();
    if (!FImportTexture) FImportTexture = std::make_unique<TGLTexture>();
    const TBitmap32 b = BitmapFromImage(picture);
    FImportTexture->InitFormatSize(b.Width(), b.Height(), TGLTextureFormat::tfRGBA);
    const std::vector<std::uint8_t> texels = BitmapToTexels(b);
    WriteTextureRect(*FImportTexture, {0, 0, b.Width(), b.Height()}, GL_UNSIGNED_BYTE, std::as_bytes(std::span(texels)));
    return CommonImportStep(*FImportTexture, expandToAccomodateFlag);
}

bool TPictureAidsController::ImportImageStage(int stage)
{
    if (!FHost.Session()) return false;
    if (!FImportTexture || FImportTexture->Width() <= 0) {
        ShowInfoDialog(Tr("Information"), Tr("Import a picture as settled paint first."), false);
        return false;
    }
    TWaitCursor wait;
    MakeCanvasCurrent();
    // The picture as it was imported, on a paper that already holds it: never grown again.
    return CommonImportStep(*FImportTexture, 0, stage);
}

bool TPictureAidsController::CommonImportStep(TGLTexture& picture, int expandFlag, int stage)
{
    bool ok = false;
    try {
        TImageImporter& importer = FHost.Session()->Support().ImageImporter();
        ok = stage < 0 ? importer.ImportImage(picture, expandFlag, true) : importer.ImportImage(picture, expandFlag, true, stage);
        if (!ok) ShowErrorDialog(Tr("Error"), Tr("Error importing image : ") + QString::fromStdString(FHost.Session()->Support().ImageImporter().LastError()), false);
    } catch (const std::exception& e) {
        ShowErrorDialog(Tr("Error"), Tr("Error importing image : ") + QString::fromStdString(e.what()), false);
    }
    if (!ok) return false;
    FHost.UpdateAllCache();
    FHost.SetNeedPromptSave(true);
    FHost.Commands().UpdateUndoRedoEnabled();
    FHost.ResetIdle();
    return true;
}

// ---------------------------------------------------------------- import with a destination

bool TPictureAidsController::ImportToReference(bool overlay, const std::string& fileName, bool fromClipboard)
{
    TUIRefImage* panel = overlay ? FOverlayPanel : FUnderlayPanel;
    if (!panel || !FHost.Session()) return false;
    MakeCanvasCurrent();
    TUndoManager& undo = FHost.Session()->Undo();
    undo.SaveToUndo(true, NewUndoOperation(overlay ? TUndoAction::uaOverlayOnly : TUndoAction::uaUnderlayOnly, {}, fromClipboard,
                                           TQuarter::qtUndefined, 0),
                    true);
    const bool ok = fromClipboard ? panel->PasteFromClipboard() : panel->LoadImageFile(fileName, RefImageDimLimit, true);
    // Nothing changed: the step would undo nothing.
    if (!ok) undo.CancelLastSaveUndo();
    else FHost.SetNeedPromptSave(true);
    SyncRefImagesToDisplay();
    FHost.Commands().UpdateUndoRedoEnabled();
    FHost.UpdateAllCache();
    FHost.ResetIdle();
    return ok;
}

void TPictureAidsController::ImportImageFileWithOptions(const std::string& fileName)
{
    const bool fromClipboard = fileName.empty();
    if (!fromClipboard) {
        // A pipe, a device or a file too large for any picture is refused before anything reads it.
        try {
            CheckRegularFile(fileName, MaxPictureFileBytes(MaxPictureSide), "The picture");
        } catch (const EQuilloraError& e) {
            ShowErrorDialog(Tr("Error"), Tr("Error importing image : ") + QString::fromStdString(e.what()), false);
            return;
        }
    }
    TDialogImportOptions dialog(&FHost.DialogParent());
    dialog.SetShouldAskUser(ShowImageImportDialog);
    dialog.SetImportDestination(TImportDestination(std::clamp(ImportDestination, 0, 2)));
    dialog.OnShowDialogSettingChange = [this](bool ask) { ShowImageImportDialog = ask; };
    // Shown, the dialog offers its stored destination first; without it the last one chosen applies.
    dialog.Storage = &MainConfigStore().Ini();
    if (ShowImageImportDialog) {
        const bool prepared = fromClipboard ? dialog.Init(ClipboardImage(), FUnderlayPanel != nullptr)
                                            : dialog.Init(fileName, FUnderlayPanel != nullptr);
        if (!prepared) return;
        FHost.SetPauseForDialogInteraction(true);
        const int r = dialog.Execute();
        FHost.SetPauseForDialogInteraction(false);
        MainConfigStore().Flush();
        if (r != QDialog::Accepted) return;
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

void TPictureAidsController::PasteImageWithOptions() { ImportImageFileWithOptions({}); }

void TPictureAidsController::PasteFromClipboard()
{
    const QMimeData* data = QApplication::clipboard()->mimeData();
    if (!data) return;
    if (data->hasImage() || data->hasFormat("image/png")) {
        PasteImageWithOptions();
        return;
    }
    std::string text;
    if (data->hasUrls() && !data->urls().isEmpty() && data->urls().first().isLocalFile())
        text = data->urls().first().toLocalFile().toStdString();
    else if (data->hasText())
        text = data->text().trimmed().toStdString();
    if (text.empty()) return;
    std::error_code ec;
    if (fs::exists(text, ec) || fs::is_regular_file(text + ".qaw", ec)) {
        if (const std::string why = UnreadableReason(text); !why.empty() && !IsPictureFile(text))
            ShowErrorDialog(Tr("Error"), QString::fromStdString(why), false);
        else if (IsPictureFile(text)) ImportImageFileWithOptions(text);
        else FHost.Commands().LoadGeneralFile(text);
    } else if (IsColourText(text)) {
        FHost.Commands().InputHexColor(text);  // exactly six digits set a colour; other lengths change nothing
    }
}

// ---------------------------------------------------------------- drops

void TPictureAidsController::DropEvent(QDropEvent* e)
{
    const auto urls = e->mimeData()->urls();
    if (urls.isEmpty() || !urls.first().isLocalFile()) return;
    const std::string file = urls.first().toLocalFile().toStdString();
    ConsoleSay("WMDropFfiles: " + std::to_string(urls.size()));
    FHost.RunUserCommand("Dropping " + file, [&] {
        if (IsPictureFile(file)) ImportImageFileWithOptions(file);
        else if (const std::string why = UnreadableReason(file); !why.empty()) ShowErrorDialog(Tr("Error"), QString::fromStdString(why), false);
        else FHost.Commands().LoadGeneralFile(file);
    });
}

// ---------------------------------------------------------------- export

void TPictureAidsController::InitSnapshotDialog(TDialogSnapshot& dialog, const TDim2D& paint, int maxTex)
{
    TWaitCursor wait;
    // The preview's source first: Init draws the preview with the stored choices.
    TSnapshotter& snap = Snapshotter();
    dialog.Snapshotter = &snap;
    dialog.PreviewSource = [this, &snap, &dialog](const TDim2D& d, const TRenderMode& m) {
        MakeCanvasCurrent();
        // With the big reference while the dialog's box includes it.
        const TPaintDisplay& display = FHost.Session()->Display();
        const TExtraAlphaPush alphas(*FHost.Session(), display.Overlay.Alpha, display.Underlay.Alpha,
                                     dialog.GetSnapshotParams().BigRefAlpha);
        return snap.CreateSnapShotBitmap(d, m, TSnapPartMode::smWhole);
    };
    dialog.Init(paint, 4 * maxTex, maxTex);
}

void TPictureAidsController::ShowSnapshotExportDialog(bool showDialog, bool betaFeature)
{
    if (!FHost.Session()) return;
    TSnapshotter& snap = Snapshotter();
    TDialogSnapshot dialog(&FHost.DialogParent());
    dialog.setWindowTitle(Tr("Snapshot Export"));
    const TDim2D paint = FHost.Session()->Sim().GridDim(TSimGrid::sgPaint);
    int result = TDialogSnapshot::CopyResult;
    MakeCanvasCurrent();
    const int maxTex = MaxTextureSize();
    dialog.Storage = &MainConfigStore().Ini();
    const std::unique_ptr<IBatchHost> batchHost = FHost.MakeBatchHost([&dialog] { return dialog.GetSnapshotParams(); });
    dialog.BatchHost = batchHost.get();
    dialog.SetBetaFeature(betaFeature);
    if (showDialog) {
        InitSnapshotDialog(dialog, paint, maxTex);
        FHost.SetPauseForDialogInteraction(true);
        result = TModalAnswerer::Exec(dialog, Tr("Snapshot Export"));
        FHost.SetPauseForDialogInteraction(false);
        MainConfigStore().Flush();
    } else {
        dialog.Init(paint, 4 * maxTex, maxTex);
        dialog.SetOutputDim(paint);
    }
    const TSnapshotParams params = dialog.GetSnapshotParams();
    if (result == QDialog::Accepted) {
        FArtworkExport->IncludePaperLayer = dialog.IncludePaperLayer();
        LastUsed().SnapshotFormat = int(params.FormatIndex) + 1;
        UserSaveArtWorkSnapshot(params, LastUsed(), params.OneFilePerLayer);
    } else if (result == TDialogSnapshot::CopyResult) {
        FScreenHint->DisplayHint(Translate("Copying image to Clipboard") +
                                     Format(" (%d x %d %s)...", params.OutputDim.Width, params.OutputDim.Height, Translate("pixels").c_str()),
                                 false, true, true);
        const bool ok = CopyToClipboard(params, std::vector<float>(std::size_t(snap.LayerCount()), 1.0f), params.OverlayAlpha, 1.0f,
                                        params.BigRefAlpha);
        // The done hint only for a copy that was made.
        if (ok) FScreenHint->DisplayHintDone(Translate("Image copied to clipboard"));
        else FScreenHint->DisplayHint(Translate("Failed to copy image to clipboard"), true, true, true);
    }
    FHost.Session()->Paper().ArtworkInfo.SetPaperTexMode(TPaperTexMode(0));
    FHost.Session()->Display().SnapshotPreviewNeedAlpha = false;
}

bool TPictureAidsController::UserSaveArtWorkSnapshot(const TSnapshotParams& params, TLastUsed& lastUsed, bool uiCheckedOutAsFolder)
{
    if (!FHost.Session()) return false;
    FHost.SetPauseForDialogInteraction(true);
    bool saved = false;
    try {
        QFileDialog dialog(&FHost.DialogParent(), Tr("Snapshot Export"), QString::fromStdString(lastUsed.LastSnapshotPath), SnapshotFilter);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(QStringLiteral("png"));
        const QStringList filters = SnapshotFilter.split(";;");
        const int index = std::clamp(lastUsed.SnapshotFormat, 1, int(filters.size())) - 1;
        dialog.selectNameFilter(filters[index]);
        dialog.selectFile(QString::fromStdString(FHost.ArtworkName() + "_Snap_" + TimeStampString()));
        if (TModalAnswerer::Exec(dialog, Tr("Snapshot Export")) == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
            std::string file = dialog.selectedFiles().first().toStdString();
            const int byFilter = int(filters.indexOf(dialog.selectedNameFilter())) + 1;
            int byExt = FormatOfExtension(file);
            // ".webp" in any case names both kinds of WEBP: the chosen filter tells which.
            if ((byExt == 5 || byExt == 6) && (byFilter == 5 || byFilter == 6)) byExt = byFilter;
            lastUsed.SnapshotFormat = byExt ? byExt : byFilter;
            TSnapshotParams p = params;
            // A TIFF is written flat, as a PNG would be.
            p.FormatIndex = lastUsed.SnapshotFormat == SnapshotFormatTIFF ? TOutputFormat::ofPNG
                                                                           : TOutputFormat(std::clamp(lastUsed.SnapshotFormat, 1, 6) - 1);
            const bool folder = AsciiLowerCase(fs::path(file).extension().string()) == ".psd" && uiCheckedOutAsFolder;
            if (folder) file = fs::path(file).replace_extension().string();
            TStopWatch watch;
            watch.Start();
            TDialogProgress progress(&FHost.DialogParent());
            progress.SetCustomCaption(Tr("Snapshot Export"));
            progress.ShowMessage(QString::fromStdString(Format("%s\n%s\n%s x %s ", Translate("Exporting to").c_str(),
                                                               fs::path(file).filename().string().c_str(),
                                                               FormatNumberGrouped(p.OutputDim.Width).c_str(),
                                                               FormatNumberGrouped(p.OutputDim.Height).c_str())) +
                                 Tr("pixels"));
            progress.show();
            TProgressReport report(progress);
            saved = UserSaveArtWorkSnapshot(file, p, lastUsed, false, &report);
            watch.Stop();
            progress.close();
            FHost.UpdateAllCache();
            if (saved) {
                lastUsed.LastSnapshotPath = fs::path(file).parent_path().string();
                TDialogSnapshotReady ready(&FHost.DialogParent());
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
    FHost.SetPauseForDialogInteraction(false);
    return saved;
}

bool TPictureAidsController::UserSaveArtWorkSnapshot(const std::string& fileName, const TSnapshotParams& params,
                                                     TLastUsed& lastUsed, bool, IDialogProgress* progress)
{
    if (!FHost.Session()) return false;
    TSnapshotter& snap = Snapshotter();
    MakeCanvasCurrent();
    // An error left by other drawing in this context is not the export's: taken and logged here,
    // it cannot fail the snapshot's first pass.
    if (const GLenum e = TakeGLError(); e != GL_NO_ERROR) ConsoleSay("GL error " + GLErrorName(e) + " before the snapshot");
    SyncRefImagesToDisplay();
    FSnapshotExportRunning = true;
    TArtworkInfo& info = FHost.Session()->Paper().ArtworkInfo;
    const TAlphaMode savedAlpha = info.AlphaMode();
    info.SetAlphaMode(params.RenderMode.AlphaMode);
    bool ok = false;
    try {
        // The file is written beside the target and renamed over it only when whole: an
        // existing file stays as it was until then.
        snap.SnapshotParams = params;
        const TOutputParam out = params.AsOutputParam(snap.LayerCount());
        const int format = lastUsed.SnapshotFormat >= 1 && lastUsed.SnapshotFormat <= 6 ? lastUsed.SnapshotFormat - 1 : int(params.FormatIndex);
        const TImageFileType type =
            lastUsed.SnapshotFormat == SnapshotFormatTIFF ? TImageFileType::ftTIFF : ImageFileTypeOf(TOutputFormat(format));
        ok = FArtworkExport->SaveArtworkImageFile(fileName, type, params.OutputDim, out,
                                                  params.OneFilePerLayer, progress) == TFileIOResult::srSuccess;
    } catch (const std::exception& e) {
        FArtworkExport->LastExportError = e.what();
        ok = false;
    }
    FSnapshotExportRunning = false;
    info.SetAlphaMode(savedAlpha);
    if (ok) ++FSnapshotsSaved;  // the usage count: written files only
    if (ok) FHost.NoteSnapshotSaved();
    return ok;
}

// ---------------------------------------------------------------- clipboard

bool TPictureAidsController::CopyToClipboard(const TSnapshotParams& params, const std::vector<float>& layerAlphas,
                                             float overlayAlpha, float underlayAlpha, float bigRefAlpha)
{
    if (!FHost.Session()) return false;
    Snapshotter().SnapshotParams = params;
    try {
        return CopyToClipboard(params.OutputDim, params.RenderMode, params.HQ, layerAlphas, overlayAlpha, underlayAlpha, bigRefAlpha);
    } catch (const std::exception& e) {
        std::string text = Translate("Unable to Copy to clipboard: ") + e.what();
        if (std::int64_t(params.OutputDim.Width) * params.OutputDim.Height > 14745600)
            text += "\r\n\r\n" + Translate("Possibly image was too large to handle.");
        ShowErrorDialog(Tr("Error"), QString::fromStdString(text), false);
        return false;
    }
}

bool TPictureAidsController::CopyToClipboard(const TDim2D& outputDim, const TRenderMode& renderMode, bool snapWithHQ,
                                             const std::vector<float>& layerAlphas, float overlayAlpha,
                                             float underlayAlpha, float bigRefAlpha)
{
    TSnapshotter& snap = Snapshotter();
    FHost.SetCaptionMsg(Translate("Copying to clipboard..."));
    struct TClear {
        TPictureAidsHost& F;
        ~TClear() { F.SetCaptionMsg({}); }
    } clear{FHost};
    MakeCanvasCurrent();
    SyncRefImagesToDisplay();
    return snap.SnapshotToClipboard(outputDim, renderMode, snapWithHQ, layerAlphas, overlayAlpha, underlayAlpha, bigRefAlpha);
}

bool TPictureAidsController::CopySettledPaintToClipboard(TArtworkAlphaMode alphaMode)
{
    if (!FHost.Session()) return false;
    MakeCanvasCurrent();
    TGLMatLibPingPong& set = FHost.Session()->Sim().DryPaintSet();
    const int index = set.IndexOf("DryPaintMap");
    bool ok = false;
    try {
        if (alphaMode == TArtworkAlphaMode::laPreMultipliedRGBA)
            FHost.Session()->Sim().TextureOp().MultiplyAlpha(set.Read(index), set.Write(index), TMultiplyAlphaMode::maInverveMultiplyAlpha);
        else
            set.CopyPingToPong(index);
        ok = CopyTexToClipboard(set.Write(index), Snapshotter().IncludePNGForCopyToClipboard);
    } catch (const std::exception& e) {
        ConsoleSay(Translate("Error copying settled paint to clipboard: ") + e.what());
        ok = false;
    }
    try {
        set.CopyPingToPong(index);
    } catch (const std::exception& e) {
        ConsoleSay(e.what());
    }
    return ok;
}

bool TPictureAidsController::CopyTexToClipboard(TGLTexture& tex, bool includePNG)
{
    TStopWatch watch;
    watch.Start();
    TClipboardPicture picture;
    picture.WithAlpha = true;
    picture.IncludePNG = includePNG;
    MakeCanvasCurrent();
    bool ok = FHost.Commands().IO()->SaveTextureToBitmap(tex, picture.Bitmap, true, false);
    if (ok) {
        if (includePNG && FSnapshotter && FSnapshotter->OnBeforeCopyPNG) FSnapshotter->OnBeforeCopyPNG();
        PutPictureOnClipboard(picture);
    }
    watch.Stop();
    ConsoleSay(Format("CopyTexToClipboard() (%d x %d) %lld ms", tex.Width(), tex.Height(), (long long)watch.ElapsedMilliseconds()));
    return ok;
}

void TPictureAidsController::SetIncludePNGOnClipboard(bool on)
{
    FIncludePNGOnClipboard = on;
    if (FSnapshotter) FSnapshotter->IncludePNGForCopyToClipboard = on;
}

int TPictureAidsController::ShowCopyChoiceDialog(bool dontAsk, const std::string& text)
{
    if (dontAsk) return 0;
    const QStringList buttons{Tr("Settled Paint"), Tr("Artwork"), Tr("Show Export Options"), Tr("Cancel")};
    FHost.SetPauseForDialogInteraction(true);
    const TTaskDialogResult r = ShowTaskDialog(&FHost.DialogParent(), QStringLiteral("Quillora"), Tr("Copy to clipboard"),
                                               QString::fromStdString(text), buttons, 0);
    FHost.SetPauseForDialogInteraction(false);
    return r.Button == buttons.size() - 1 ? -1 : r.Button;
}

void TPictureAidsController::CopyCommand()
{
    if (!FHost.Session()) return;
    const int choice = ShowCopyChoiceDialog(false, Translate("What would you like to copy?"));
    if (choice == 0) {
        const bool ok = CopySettledPaintToClipboard(FHost.Session()->Support().AlphaModeMan().Mode());
        if (ok) FScreenHint->DisplayHintDone(Translate("Image copied to clipboard"));
        else FScreenHint->DisplayHint(Translate("Failed to copy image to clipboard"), true, true, true);
    } else if (choice == 1) {
        ShowSnapshotExportDialog(false, false);
    } else if (choice == 2) {
        ShowSnapshotExportDialog(true, false);
    }
}

// ---------------------------------------------------------------- reference pictures

void TPictureAidsController::Free()
{
    // With the context current: the pictures and the snapshotter hold GL objects of the painting.
    FOverlayPanel = FUnderlayPanel = nullptr;
    FExtraImages.reset();  // the big reference's texture
    FBigRefPlane.FreeGL();
    if (FHost.Session()) FHost.Session()->Support().Overlay.OnChange = FHost.Session()->Support().Underlay.OnChange = nullptr;
    if (FHost.Session())
        for (TExtraImage* image : {&FHost.Session()->Support().Overlay, &FHost.Session()->Support().Underlay}) {
            image->RenderAppearance = nullptr;
            image->SaveAppearance = nullptr;
        }
    FArtworkExport.reset();
    FSnapshotter.reset();
    FImportTexture.reset();
}

void TPictureAidsController::SyncRefImagesToDisplay()
{
    if (!FHost.Session()) return;
    TSimSupport& s = FHost.Session()->Support();
    TPaintDisplay& d = FHost.Session()->Display();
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

void TPictureAidsController::ToggleOverlayVisible(bool backward)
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
        FOverlayPanel->SetAlpha(FSavedOverlayAlpha > 0 ? FSavedOverlayAlpha : 1.0f);
    }
}

void TPictureAidsController::CreateRefImagePanels()
{
    if (FOverlayPanel || !FHost.Session() || !FHost.LayersPanel()) return;  // the picture panels live in the layers window
    if (!FExtraImages) FExtraImages = std::make_unique<TExtraImageManager>(FHost.Session()->Support().Overlay, FHost.Session()->Support().Underlay);
    auto make = [this](const char* name, TExtraImage& image) {
        const std::string which = name;
        QWidget* host = which == "Overlay" ? FHost.LayersPanel()->OverlayHost() : which == "BigRef" ? FHost.LayersPanel()->BigRefHost() : FHost.LayersPanel()->UnderlayHost();
        auto* layout = host->layout() ? static_cast<QVBoxLayout*>(host->layout()) : new QVBoxLayout(host);
        layout->setContentsMargins(0, 0, 0, 0);
        // Undo and redo change the pictures too: the display follows whoever changed them.
        image.OnChange = [this] {
            SyncRefImagesToDisplay();
            FHost.UpdateAllCache();
        };
        auto* panel = new TUIRefImage(host);
        panel->Init(name, &image);
        panel->SetSequenceLoaderEnabled(true);
        panel->OnGetDimLimit = [this] { return RefImageDimLimit; };
        panel->MakeCurrent = [this] { MakeCanvasCurrent(); };
        panel->LightBoxPass = [this](TGLTexture& t, float degree) { FHost.Session()->Support().ApplyLightBoxing(t, degree); };
        panel->AskFile = [this](const std::string& caption) { return AskPictureFile(caption); };
        // Re-rendering to the paper: the picture alone on the paper, the paint layers left out.
        panel->PaintDim = [this] { return FHost.Session()->Sim().GridDim(TSimGrid::sgPaint); };
        const bool overlay = std::string(name) == "Overlay";
        panel->RenderSnapshot = [this, overlay](TExtraImage& picture, bool whiteBackground) {
            const TExtraAlphaPush alphas(*FHost.Session(), overlay ? 1.0f : 0.0f, overlay ? 0.0f : 1.0f, 0.0f);
            const std::vector<float> layers(std::size_t(FHost.Session()->Layers().Count()), 0.0f);
            Snapshotter().SnapshotToTex(picture.TargetDim,
                                        MakeRenderModeTexFlag(whiteBackground ? TAlphaMode::amNoAlpha : TAlphaMode::amTranslucent,
                                                              true, TPaperColorMode::pcNoColor),
                                        layers, picture.Texture, true);
        };
        auto changed = [this] {
            SyncRefImagesToDisplay();
            FHost.UpdateAllCache();
            FHost.ResetIdle();
        };
        panel->OnAlphaChange = changed;
        panel->OnAfterLoading = changed;
        panel->OnClear = changed;
        panel->OnLightBoxedChange = changed;
        panel->OnFlipButtonClick = [changed](bool) { changed(); };
        // Its own choices of the last run, under its own name (whichever window hosts it).
        RestoreRefImageChoices(*panel, FHost.Session()->Settings(), std::string("UIRefImage") + name,
                               FHost.FormValuesStore() ? &FHost.FormValuesStore()->Ini() : nullptr);
        layout->addWidget(panel);
        return panel;
    };
    FOverlayPanel = make("Overlay", FHost.Session()->Support().Overlay);
    FUnderlayPanel = make("Underlay", FHost.Session()->Support().Underlay);
    // The big reference: an external file the document links to, taken whole (no side limit
    // but the GPU's), with its file name shown; its place and scale are the layers panel's.
    TUIRefImage* bigRef = make("BigRef", FExtraImages->BigRefImage());
    bigRef->OnGetDimLimit = nullptr;
    bigRef->SetDimLimit(-1);
    bigRef->SetFilenameEditEnabled(true);
    FHost.LayersPanel()->SetBigRefPanel(bigRef);
    // Drawn over the painting, before the brush.
    FHost.Frames().RenderHooks.insert(FHost.Frames().RenderHooks.begin(), [this] {
        if (FExtraImages && FHost.LayersPanel()) FBigRefPlane.Render(FHost.Camera(), FExtraImages->BigRefImage(), FHost.LayersPanel()->BigRefPlacement());
    });
    // A picture arriving shows its section of the layers window.
    auto show = [this] {
        if (FHost.LayersPanel()) FHost.LayersPanel()->ShowPictureSections();
        FHost.ShowLayersWindow();
    };
    for (TUIRefImage* p : {FOverlayPanel, FUnderlayPanel}) {
        auto previous = p->OnAfterLoading;
        p->OnAfterLoading = [previous, show] {
            previous();
            show();
        };
    }
}

void TPictureAidsController::LoadBigReference()
{
    if (!FHost.Session()) return;
    CreateRefImagePanels();
    if (!FHost.LayersPanel() || !FHost.LayersPanel()->BigRefPanel()) return;
    MakeCanvasCurrent();
    if (FHost.LayersPanel()->LoadBigReference(FHost.Session()->Paper().ArtworkInfo.BigReference) &&
        FHost.LayersPanel()->BigRefPanel()->ImageLoaded())
        FHost.ShowLayersWindow();
}

} // namespace quillora
