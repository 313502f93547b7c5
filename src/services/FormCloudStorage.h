#pragma once
// "Cloud Storage": the files of a folder on the user's own FTP server (the services file's
// [Cloud] account), listed through a file-name filter; a local file uploaded into that folder;
// every listed file downloaded into a private cache folder (mode 0700, removed when the window
// goes) whose JPEG and WebP pictures show in an image grid. Every transfer runs on a worker, one
// at a time: meanwhile the buttons and lists are disabled and closing is refused with "File
// transfer in progress.". Without an account the window says "No cloud account configured" and
// connects nowhere.

#include "panels/SCForm.h"
#include "services/CloudFTP.h"

#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class QComboBox;
class QLabel;
class QListView;
class QProgressBar;
class QStandardItemModel;
class QToolButton;

namespace quillora {

class TFrameImageTree;

// The account and remote folders of the services file (ServicesConfig()).
TCloudAccount CloudAccountFromServices();
std::vector<std::string> CloudFoldersFromServices();

class TFormCloudStorage : public TSCForm {
public:
    // folders: the remote folders to choose from ("" or "~": the login folder); none gives the
    // login folder alone.
    TFormCloudStorage(QWidget* owner, TCloudAccount account, std::vector<std::string> folders);
    ~TFormCloudStorage() override;

    QComboBox* RemotePathList() const { return FRemotePath; }
    QComboBox* FileFilterList() const { return FFileFilter; }
    QToolButton* UploadButton() const { return FUpload; }
    QToolButton* DownloadButton() const { return FDownload; }
    QToolButton* RefreshButton() const { return FRefresh; }
    QProgressBar* ProgressBar() const { return FProgress; }
    QLabel* ProgressLabel() const { return FProgressLabel; }
    QProgressBar* ActivityBar() const { return FActivity; }
    TFrameImageTree& Tree() const { return *FTree; }
    QListView* ImageGrid() const { return FGrid; }
    // The local cache folder, with a trailing "/".
    const std::string& CacheFolder() const { return FCacheFolder; }
    // The names the last listing kept, in listing order.
    const std::vector<std::string>& FileNames() const { return FFileNames; }
    // A transfer is under way.
    bool Busy() const { return FBusy; }
    // Operations run so far (listings, uploads, downloads), finished or not.
    int OperationsStarted() const { return FOperations; }

    // A listing of the chosen folder with the chosen filter; false while a transfer runs.
    bool ListRemoteFolder();
    // localFile into the chosen folder, then a listing; false while a transfer runs.
    bool UploadFile(const std::string& localFile);
    // Every listed file into the cache, then the grid re-reads it; false while a transfer runs.
    bool DownloadListedFiles();
    // The pictures of the cache folder into the grid.
    void ReloadImageGrid();

    // The notice shown when closing is refused (title, text); the console when unset.
    std::function<void(const std::string& title, const std::string& text)> OnNotify;
    // Each text the progress label takes, in order (for the caption and tests).
    std::function<void(const QString& text)> OnProgressTextObserver;
    // Observer: each finished operation (ok or not), on the GUI thread.
    std::function<void(bool ok)> OnOperationFinished;

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void reject() override;

private:
    bool CanClose();
    void SetBusy(bool busy);
    void SetProgressText(const QString& text);
    void UploadClicked();
    void OpenCacheFolder();
    void ApplyDPIScale(double scale);
    void ShowListing(const TCloudListing& listing);
    void Failed(const std::string& error);
    // Runs work on the worker; done gets its outcome on this thread.
    bool Start(std::function<std::function<void()>(TCloudFTP& ftp)> work);
    std::string RemoteBasePath() const;
    std::string FileFilter() const;

    TCloudAccount FAccount;
    QComboBox* FRemotePath = nullptr;
    QComboBox* FFileFilter = nullptr;
    QToolButton* FUpload = nullptr;
    QToolButton* FDownload = nullptr;
    QToolButton* FRefresh = nullptr;
    QToolButton* FOpenCache = nullptr;
    QProgressBar* FProgress = nullptr;
    QLabel* FProgressLabel = nullptr;
    QProgressBar* FActivity = nullptr;
    TFrameImageTree* FTree = nullptr;
    QListView* FGrid = nullptr;
    QStandardItemModel* FGridModel = nullptr;
    std::string FCacheFolder;
    std::vector<std::string> FFileNames;
    bool FBusy = false;
    bool FShownOnce = false;
    int FOperations = 0;
    std::shared_ptr<TCloudFTP> FClient;
    std::thread FWorker;
};

// Makes the window with the services file's account, shows it modally and frees it; notify
// shows its notices.
void ShowCloudStorage(QWidget* owner, std::function<void(const std::string& title, const std::string& text)> notify = {});

} // namespace quillora
