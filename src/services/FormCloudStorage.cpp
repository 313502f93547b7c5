/*
 * Builds the cloud window and runs its listings, uploads and downloads one at a time. Each
 * operation goes through Start: its work runs on a worker thread with a TCloudFTP client and
 * returns a closure, which is queued back to the GUI thread to update the widgets. The work
 * therefore captures copies of the folder, masks and names and touches no widget. FBusy guards the
 * whole cycle, from disabling the controls to refusing to close. FFileNames, filled by
 * ShowListing, is what a download fetches, and FCacheFolder is where the files land and where the
 * image grid reads them.
 */
#include "services/FormCloudStorage.h"

#include "foundation/Console.h"
#include "foundation/Files.h"
#include "foundation/Formatting.h"
#include "foundation/Language.h"
#include "foundation/ui/ModalAnswerer.h"
#include "foundation/ui/UIHelpers.h"
#include "panels/FrameImageTree.h"
#include "platform/ui/Desktop.h"
#include "services/ServicesConfig.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QFontInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QProgressBar>
#include <QScreen>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTimeZone>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace quillora {

TCloudAccount CloudAccountFromServices()
{
    const TServicesConfig c = ServicesConfig();
    // The values are matched by position, so their order here must follow the order of the fields
    // in TCloudAccount.
    return {c.CloudHost, c.CloudPort, c.CloudUser, c.CloudPassword, c.CAFile};
}

std::vector<std::string> CloudFoldersFromServices() { return ServicesConfig().CloudFolders; }

TFormCloudStorage::TFormCloudStorage(QWidget* owner, TCloudAccount account, std::vector<std::string> folders)
    : TSCForm(owner), FAccount(std::move(account))
{
    setObjectName(QStringLiteral("FormCloudStorage"));
    SetCaption(Tr("Cloud Storage"));
    auto* root = new QVBoxLayout(ClientPanel());
    root->setContentsMargins(6, 6, 6, 6);

    auto* bar = new QHBoxLayout;
    FRemotePath = new QComboBox(ClientPanel());
    FRemotePath->setObjectName(QStringLiteral("ComboBox_RemotePath"));
    // The list is never left empty, so RemoteBasePath has an entry to return even when no folders
    // are configured.
    if (folders.empty()) folders.push_back("~");
    for (const std::string& f : folders) FRemotePath->addItem(QString::fromStdString(f));
    FFileFilter = new QComboBox(ClientPanel());
    FFileFilter->setObjectName(QStringLiteral("ComboBox_FileFilter"));
    for (const char* f : {"*.*", "*.jpg", "*.webp", "*.qaw", "*.qaw;*.jpg", "*.webp;*.jpg"}) FFileFilter->addItem(QString::fromLatin1(f));
    auto button = [this](const char* name, const char* caption, const char* hint) {
        auto* b = new QToolButton(ClientPanel());
        b->setObjectName(QString::fromLatin1(name));
        if (*caption) b->setText(Tr(caption));
        b->setToolTip(Tr(hint));
        return b;
    };
    FUpload = button("Button_Upload", "Save", "Upload");
    FDownload = button("Button_Download", "Load", "Download");
    FRefresh = button("Button_RefeshFolder", "Refresh", "Refresh folder");
    FOpenCache = button("scGPCharGlyphButton1", "Folder", "Open temp folder");
    // Nothing is listed yet, so there is nothing to download; SetBusy enables the button once
    // FFileNames has entries.
    FDownload->setEnabled(false);
    FActivity = new QProgressBar(ClientPanel());
    FActivity->setObjectName(QStringLiteral("scGPActivityBar"));
    // A range of 0 to 0 makes a QProgressBar show endless activity instead of a share done.
    FActivity->setRange(0, 0);
    FActivity->setMaximumWidth(60);
    FActivity->setTextVisible(false);
    FActivity->hide();
    bar->addWidget(FRemotePath, 2);
    bar->addWidget(FFileFilter, 1);
    bar->addWidget(FRefresh);
    bar->addWidget(FUpload);
    bar->addWidget(FDownload);
    bar->addWidget(FOpenCache);
    bar->addWidget(FActivity);
    root->addLayout(bar);

    auto* split = new QSplitter(ClientPanel());
    split->setObjectName(QStringLiteral("Splitter1"));
    FGrid = new QListView(split);
    FGrid->setObjectName(QStringLiteral("AwImageGrid1"));
    FGrid->setViewMode(QListView::IconMode);
    FGrid->setResizeMode(QListView::Adjust);
    FGrid->setMovement(QListView::Static);
    FGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FGridModel = new QStandardItemModel(FGrid);
    FGrid->setModel(FGridModel);
    FTree = new TFrameImageTree(split);
    FTree->setObjectName(QStringLiteral("scGPPanel_ImageTree"));
    FTree->Init();
    split->addWidget(FGrid);
    split->addWidget(FTree);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    root->addWidget(split, 1);

    auto* progress = new QHBoxLayout;
    FProgress = new QProgressBar(ClientPanel());
    FProgress->setObjectName(QStringLiteral("ProgressBar1"));
    FProgress->setRange(0, 0);
    FProgress->setValue(0);
    // Leaves the range 0 to 1 with the value 0, which is an idle, empty bar; with a maximum of 0
    // it would show endless activity.
    FProgress->setMaximum(1);
    FProgress->setTextVisible(false);
    FProgressLabel = new QLabel(Tr("(Progress)"), ClientPanel());
    FProgressLabel->setObjectName(QStringLiteral("Label_Progress"));
    FProgressLabel->setTextFormat(Qt::PlainText);
    progress->addWidget(FProgress, 1);
    progress->addWidget(FProgressLabel, 2);
    root->addLayout(progress);

    // The file name and author boxes are shown only; the hidden label carries the tree rows'
    // font size.
    auto* info = new QGridLayout;
    auto* fileNameLabel = new QLabel(Tr("File name"), ClientPanel());
    auto* fileName = new QLineEdit(QStringLiteral("Edit_filename"), ClientPanel());
    fileName->setObjectName(QStringLiteral("Edit_filename"));
    auto* author = new QLineEdit(Tr("Author name"), ClientPanel());
    author->setObjectName(QStringLiteral("Edit_Author"));
    info->addWidget(fileNameLabel, 0, 0);
    info->addWidget(new QLabel(Tr("Author"), ClientPanel()), 0, 1);
    info->addWidget(fileName, 1, 0);
    info->addWidget(author, 1, 1);
    root->addLayout(info);
    auto* rowFont = new QLabel(QStringLiteral("Dummy"), ClientPanel());
    rowFont->setObjectName(QStringLiteral("Label_Size1"));
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(13);
    rowFont->setFont(font);
    rowFont->hide();
    // The row font is set in pixels, for which QFont reports no point size; QFontInfo gives the
    // size of the font really used. Both labels belong to the client panel, so the captured
    // pointers are good as long as the panel exists.
    FTree->OnGetFontSize = [rowFont, fileNameLabel](int sizeIndex) {
        return QFontInfo((sizeIndex == 1 ? rowFont : fileNameLabel)->font()).pointSize();
    };
    resize(ScaleToPPI(820), ScaleToPPI(520));

    // Connected only after both lists are filled: adding the first item to an empty combo box
    // changes its current index and would start a listing from within the constructor.
    connect(FRemotePath, &QComboBox::currentIndexChanged, this, [this] { ListRemoteFolder(); });
    connect(FFileFilter, &QComboBox::currentIndexChanged, this, [this] { ListRemoteFolder(); });
    connect(FRefresh, &QToolButton::clicked, this, [this] { ListRemoteFolder(); });
    connect(FUpload, &QToolButton::clicked, this, [this] { UploadClicked(); });
    connect(FDownload, &QToolButton::clicked, this, [this] { DownloadListedFiles(); });
    connect(FOpenCache, &QToolButton::clicked, this, [this] { OpenCacheFolder(); });

    const QScreen* screen = this->screen();
    // 96 dots per inch counts as scale 1, so a screen of 144 gives 1.5.
    ApplyDPIScale(screen ? screen->logicalDotsPerInch() / 96.0 : 1.0);
    // The private cache: a new folder of random name, mode 0700, removed with the window.
    FCacheFolder = CreateTempFolder("Cloud");
    if (!FAccount.Usable()) {
        SetProgressText(Tr("No cloud account configured"));
        for (QWidget* w : std::initializer_list<QWidget*>{FRemotePath, FFileFilter, FUpload, FRefresh}) w->setEnabled(false);
    }
}

TFormCloudStorage::~TFormCloudStorage()
{
    // The order matters. Abort asks a running transfer to stop, the join waits until the worker no
    // longer uses this object, and only then is the cache folder deleted, so no download can still
    // be writing into it.
    if (FClient) FClient->Abort = true;
    if (FWorker.joinable()) FWorker.join();
    // Still busy means that the completion queued by the worker has not run, and it is dropped
    // with this object. The wait cursor set by SetBusy must therefore be taken back here.
    if (FBusy) QApplication::restoreOverrideCursor();
    if (!FCacheFolder.empty()) DeleteFolder(FCacheFolder);
}

std::string TFormCloudStorage::RemoteBasePath() const { return FRemotePath->currentText().toStdString(); }
std::string TFormCloudStorage::FileFilter() const { return FFileFilter->currentText().toStdString(); }

void TFormCloudStorage::ApplyDPIScale(double scale)
{
    // At scale 1.5 the icons are 150 pixels square, the spacing is 15, and a grid cell is 165 wide
    // and 165 plus one text line high, which leaves room for the file name.
    const int cell = int(std::lround(scale * 100));
    FGrid->setIconSize(QSize(cell, cell));
    FGrid->setGridSize(QSize(cell + int(std::lround(scale * 10)), cell + int(std::lround(scale * 10)) + FGrid->fontMetrics().height()));
    FGrid->setSpacing(int(std::lround(scale * 10)));
    FTree->SetDPIScale(scale);
}

void TFormCloudStorage::showEvent(QShowEvent* e)
{
    TSCForm::showEvent(e);
    // One listing once the window shows (none while it is made).
    if (FShownOnce) return;
    FShownOnce = true;
    // Queued, so the listing starts from the event loop after this handler has returned. Without a
    // usable account nothing is started and the text set by the constructor stays.
    if (FAccount.Usable()) QMetaObject::invokeMethod(this, [this] { ListRemoteFolder(); }, Qt::QueuedConnection);
}

// The shared test of closeEvent and reject. Besides answering, it tells the user why closing is
// refused, through OnNotify or else the console.
bool TFormCloudStorage::CanClose()
{
    if (!FBusy) return true;
    const std::string title = Translate("File transfer in progress.");
    const std::string text = Translate("Please wait for it to finish.");
    if (OnNotify) OnNotify(title, text);
    else ConsoleSay(title + " " + text);
    return false;
}

void TFormCloudStorage::closeEvent(QCloseEvent* e)
{
    if (!CanClose()) {
        e->ignore();
        return;
    }
    TSCForm::closeEvent(e);
}

void TFormCloudStorage::reject()
{
    // Dismissal through reject() needs the same guard as a close event, or it would get past the
    // check during a transfer.
    if (CanClose()) TSCForm::reject();
}

void TFormCloudStorage::SetBusy(bool busy)
{
    FBusy = busy;
    // Ending an operation does not enable these controls by itself; the account must be usable
    // too.
    for (QWidget* w : std::initializer_list<QWidget*>{FRemotePath, FFileFilter, FUpload, FRefresh}) w->setEnabled(!busy && FAccount.Usable());
    // Reads FFileNames, so a completion must have updated the names before SetBusy(false) is
    // called.
    FDownload->setEnabled(!busy && !FFileNames.empty());
    // Qt keeps override cursors on a stack, so each SetBusy(true) needs exactly one SetBusy(false)
    // or the wait cursor stays. The FBusy test in Start keeps two operations from overlapping.
    if (busy) QApplication::setOverrideCursor(Qt::WaitCursor);
    else QApplication::restoreOverrideCursor();
}

void TFormCloudStorage::SetProgressText(const QString& text)
{
    FProgressLabel->setText(text);
    if (OnProgressTextObserver) OnProgressTextObserver(text);
}

void TFormCloudStorage::Failed(const std::string& error)
{
    // The label shows the translated error, while the console keeps the untranslated text with a
    // prefix.
    SetProgressText(QString::fromStdString(Translate(error.c_str())));
    ConsoleSay("Cloud Storage: " + error);
}

// Two stages: work runs on the worker and may block on the network, and the closure it returns
// runs on the GUI thread and may use widgets. False means that nothing was started, either because
// an operation is running or because the account is not usable.
bool TFormCloudStorage::Start(std::function<std::function<void()>(TCloudFTP& ftp)> work)
{
    if (FBusy || !FAccount.Usable()) return false;
    // A finished thread stays joinable until joined, and assigning a new one to FWorker in that
    // state would end the program.
    if (FWorker.joinable()) FWorker.join();
    ++FOperations;
    SetBusy(true);
    FClient = std::make_shared<TCloudFTP>(FAccount);
    FClient->OnUploadProgress = [this](std::int64_t sent, std::int64_t total) {
        // Widgets may be used on the GUI thread only, so the numbers are copied into a queued
        // call.
        QMetaObject::invokeMethod(this, [this, sent, total] {
            // The bar takes int values, so byte counts are capped at INT32_MAX. The percentage
            // uses the full 64-bit counts: 512 of 2048 bytes gives 25.
            FProgress->setMaximum(int(std::min<std::int64_t>(total, INT32_MAX)));
            FProgress->setValue(int(std::min<std::int64_t>(sent, INT32_MAX)));
            const int percent = int(std::lround(double(sent) * 100.0 / double(total)));
            SetProgressText(QString::asprintf(Translate("%d%% of %s").c_str(), percent, FormatByteSize(total).c_str()));
        }, Qt::QueuedConnection);
    };
    FClient->OnDownloadProgress = [this](std::int64_t received, int done, int count) {
        QMetaObject::invokeMethod(this, [this, received, done, count] {
            // At least 1, since a maximum of 0 would turn the bar into an endless activity
            // display.
            FProgress->setMaximum(std::max(count, 1));
            FProgress->setValue(done);
            SetProgressText(QString::asprintf(Translate("%s read (%d / %d)").c_str(), FormatByteSize(received).c_str(), done, count));
        }, Qt::QueuedConnection);
    };
    // The worker holds its own reference, so the client lives until the work is over whatever
    // happens to FClient.
    std::shared_ptr<TCloudFTP> client = FClient;
    FWorker = std::thread([this, client, work = std::move(work)] {
        std::function<void()> done = work(*client);
        QMetaObject::invokeMethod(this, [this, done = std::move(done)] {
            // The worker's last act is to queue this call, so the join takes hardly any time.
            if (FWorker.joinable()) FWorker.join();
            FClient.reset();
            done();
            // Comes after done() so that the Download button follows the new FFileNames. It also
            // means that the window is still busy while OnOperationFinished runs, and an operation
            // started from that callback is refused.
            if (FBusy) SetBusy(false);
        }, Qt::QueuedConnection);
    });
    return true;
}

bool TFormCloudStorage::ListRemoteFolder()
{
    // Read here on the GUI thread and captured by copy, because the worker must not touch the
    // combo boxes.
    const std::string folder = RemoteBasePath(), masks = FileFilter();
    // Tested before anything is cleared, so a refused call leaves the tree and the names as they
    // are.
    if (FBusy) return false;
    FActivity->show();
    FTree->Clear();
    FFileNames.clear();
    return Start([this, folder, masks](TCloudFTP& ftp) -> std::function<void()> {
        TCloudListing listing = ftp.List(folder, masks);
        return [this, listing = std::move(listing)] { ShowListing(listing); };
    });
}

// Completes both a plain listing and the one that follows an upload. It clears the tree and names
// itself because UploadFile leaves the old ones standing while it runs; a failed listing thus ends
// with both empty.
void TFormCloudStorage::ShowListing(const TCloudListing& listing)
{
    FActivity->hide();
    FTree->Clear();
    FFileNames.clear();
    if (!listing.Ok) {
        Failed(listing.Error);
    } else {
        for (const TCloudEntry& e : listing.Files) {
            TTreeData row;
            row.Filename = e.Name;
            row.Index = e.Index;
            row.FileSize = e.Size;
            // Only the first 14 characters, the date and time down to the second, are parsed; a
            // fraction behind them is cut off. A shorter value leaves the row's date unset.
            if (e.Modified.size() >= 14)
                row.ModifiedDate = QDateTime::fromString(QString::fromStdString(e.Modified.substr(0, 14)), QStringLiteral("yyyyMMddHHmmss"));
            FTree->AddNode(row);
            FFileNames.push_back(e.Name);
        }
        if (!listing.Skipped.empty())
            ConsoleSay("Cloud Storage: " + std::to_string(listing.Skipped.size()) +
                       " listed names are not plain file names; they were skipped.");
    }
    if (OnOperationFinished) OnOperationFinished(listing.Ok);
}

void TFormCloudStorage::UploadClicked()
{
    std::string file;
    // While TModalAnswerer is answering, the path comes from it and no file dialog opens. In both
    // cases a cancelled choice leaves the path empty and nothing is uploaded.
    if (TModalAnswerer::Answering()) {
        const auto a = TModalAnswerer::AskChooser(Tr("Upload"), QString());
        if (a) file = a->toStdString();
    } else {
        file = QFileDialog::getOpenFileName(this, Tr("Upload")).toStdString();
    }
    if (!file.empty()) UploadFile(file);
}

bool TFormCloudStorage::UploadFile(const std::string& localFile)
{
    const std::string folder = RemoteBasePath(), masks = FileFilter();
    FProgress->setValue(0);
    return Start([this, folder, masks, localFile](TCloudFTP& ftp) -> std::function<void()> {
        const TCloudResult up = ftp.Upload(folder, localFile);
        // A failed upload skips the second listing, so the earlier rows and names stay and can
        // still be downloaded.
        if (!up.Ok) return [this, up] {
            FProgress->setValue(0);
            Failed(up.Error);
            if (OnOperationFinished) OnOperationFinished(false);
        };
        // The folder listed again on the same worker: the new file shows.
        TCloudListing listing = ftp.List(folder, masks);
        return [this, up, listing = std::move(listing)] {
            FProgress->setValue(0);
            ConsoleSay("Cloud Storage: uploaded " + FormatByteSize(up.Size) + ".");
            // ShowListing makes the one OnOperationFinished call for the whole upload, so the
            // reported outcome is that of this second listing.
            ShowListing(listing);
        };
    });
}

bool TFormCloudStorage::DownloadListedFiles()
{
    if (FFileNames.empty()) return false;
    const std::string folder = RemoteBasePath(), cache = FCacheFolder;
    // The worker gets its own copy of the names, independent of later changes to FFileNames.
    const std::vector<std::string> names = FFileNames;
    FProgress->setMaximum(int(names.size()));
    FProgress->setValue(0);
    return Start([this, folder, cache, names](TCloudFTP& ftp) -> std::function<void()> {
        const TCloudResult r = ftp.Download(folder, names, cache);
        return [this, r] {
            FProgress->setMaximum(1);
            FProgress->setValue(0);
            if (r.Ok) SetProgressText(Tr("Download done"));
            else Failed(r.Error);
            // Done after a failure as well, so pictures that reached the cache before the error
            // still show.
            ReloadImageGrid();
            if (OnOperationFinished) OnOperationFinished(r.Ok);
        };
    });
}

void TFormCloudStorage::ReloadImageGrid()
{
    FGridModel->clear();
    const QDir dir(QString::fromStdString(FCacheFolder));
    // Other downloaded types, such as "*.qaw", stay in the cache but get no grid item. Symbolic
    // links are left out, and names sort without regard to case.
    const QStringList files = dir.entryList({QStringLiteral("*.jpg"), QStringLiteral("*.jpeg"), QStringLiteral("*.webp")},
                                            QDir::Files | QDir::NoSymLinks, QDir::Name | QDir::IgnoreCase);
    const int side = FGrid->iconSize().width();
    for (const QString& name : files) {
        QImage picture = LoadPreviewThumbnail(dir.filePath(name), side);
        // A picture that cannot be read gets a placeholder, so its file still appears under its
        // name.
        if (picture.isNull()) picture = CreateNoPreviewBitmap(side, 9);
        auto* item = new QStandardItem(QIcon(QPixmap::fromImage(picture)), name);
        item->setEditable(false);
        FGridModel->appendRow(item);
    }
}

void TFormCloudStorage::OpenCacheFolder() { OpenFolder(FCacheFolder); }

void ShowCloudStorage(QWidget* owner, std::function<void(const std::string& title, const std::string& text)> notify)
{
    TFormCloudStorage form(owner, CloudAccountFromServices(), CloudFoldersFromServices());
    // Set before the window runs, since CanClose looks for it when a close is refused. Once Exec
    // returns, the form goes out of scope and its destructor removes the cache folder.
    form.OnNotify = std::move(notify);
    TModalAnswerer::Exec(form, Tr("Cloud Storage"));
}

} // namespace quillora
