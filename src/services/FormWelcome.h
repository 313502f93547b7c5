#pragma once
// TFormWelcome: the window that greets the painter after start. It lists the recently used
// artworks with their preview thumbnails (one click reopens one), and keeps the program-wide
// recent-files list ("RecentFiles.txt" in the user folder). Made once by the assembly after the
// main window; lives until exit. GUI thread only.

#include "foundation/ui/SCFormBase.h"
#include "mainwindow/RecentArtworks.h"
#include "services/MRUFiles.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

class QUrl;

class QBoxLayout;
class QCheckBox;
class QComboBox;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace quillora {

class TFrameImageTree;
class TFrameUpdateButton;
class TMemIniFile;
class TRSSFeedThread;
struct TFeedResult;
struct TTreeData;

enum class TNewsFeed { Forum, Blog };

// What the welcome window needs of the program.
class IWelcomeHost {
public:
    virtual ~IWelcomeHost() = default;
    // Opens the document entry (its path without ".qaw") as the whole artwork, after the painter
    // agreed to leave unsaved work; skipAddMRU: the recent list is left as it is. False when the
    // document was not opened (the reason already told, or the painter cancelled).
    virtual bool OpenRecentArtwork(const std::string& entry, bool skipAddMRU) = 0;
    // Shows the file selected in the desktop's file browser.
    virtual void ShowInFileBrowser(const std::string& path) = 0;
    // The system settings' choice to show the welcome window at start-up.
    virtual bool ShowWelcomeAtStart() const = 0;
    virtual void SetShowWelcomeAtStart(bool show) = 0;
    // Whether the start-up's update check is due by the painter's schedule.
    virtual bool UpdateCheckDue() const { return false; }
    // Starts a check of the first update server with no box; done(found, releaseDate) runs on the
    // GUI thread. False when none started (no server, or one is running).
    virtual bool CheckForUpdateQuietly(std::function<void(bool found, const std::string& releaseDate)>) { return false; }
    // Joins the update panel's button to the updater: a click opens the found update's page.
    virtual void AttachUpdateButton(TFrameUpdateButton&) {}
    // This start is the program's first (no settings file existed).
    virtual bool FirstRun() const { return false; }
    // The help window (the "Help (F1)" link).
    virtual void ShowHelp() {}
};

class TFormWelcome : public TSCFormBase, public IRecentArtworks {
public:
    // recentFilesPath: "RecentFiles.txt" in the user folder. storage: the main settings store
    // (its section "FormWelcome" keeps the window's values); may be null.
    TFormWelcome(QWidget* owner, IWelcomeHost& host, QString recentFilesPath, TMemIniFile* storage);
    ~TFormWelcome() override;

    // Once: loads the recent list and builds the tree (showing runs it when it has not run).
    void Init();
    bool Initialized() const { return FInitialized; }
    // The start-up step after the command line: shows the window when the command line opened
    // nothing and the system settings ask for it; otherwise only Init.
    void StartUp(bool artworkLoaded);

    // IRecentArtworks: the document goes to the top of the list, the list file is written at once,
    // a shown window rebuilds its tree (a hidden one when next shown).
    void AddMRU(const std::string& fileNameSansExt) override;
    TMRUFiles& RecentFiles() { return *FRecent; }
    const QString& RecentFilesPath() const { return FRecentFilesPath; }
    // Writes the list file (also at exit).
    void SaveRecentFiles();
    // entry + "_preview.jpg" when that file exists, else entry + "_preview.png".
    static QString GetPreviewImageFileName(const QString& entry);

    // Rebuilds the tree from the list: entries whose document is gone are dropped (with a console
    // line), one row per entry in list order.
    void UpdateMRUTree();
    bool MRUListIsBlank() const { return FMRUListIsBlank; }
    int ThumbSizeIndex() const { return FThumbSizeIndex; }
    // 0 Small, 1 Medium, 2 Large; anything else is 0. Rebuilds the tree.
    void SetThumbSizeIndex(int index);
    // Sets the list's MaxEntries (1..255) and rebuilds the tree.
    void SetMaxMRUCount(int count);

    // The stored values: "Thumbsize" and "MaxMRUCount" (keyed), "ClientWidth", "ClientHeight"
    // (applied above 50). Restore runs from Init; Save from the assembly at exit.
    void RestoreValues(const TMemIniFile& ini);
    void SaveValues(TMemIniFile& ini) const;

    TFrameImageTree& Tree() { return *FTree; }
    QCheckBox& DontShowAgain() { return *FDontShowAgain; }
    // The menus of the list: on an entry (the last one asked for) and on the background.
    QMenu& EntryMenu() { return *FEntryMenu; }
    QMenu& BackgroundMenu() { return *FBackgroundMenu; }
    // The entry the mouse was over when a menu opened or the row was clicked.
    const QString& MenuEntry() const { return FMenuEntry; }
    // Runs what a click on the row does (the window closes, the document opens).
    void OpenEntry(const QString& entry);

    // News feeds: the forum's and the blog's newest 10 items, each refresh on a worker of its own
    // (a refresh already running is left to finish). The addresses come from the services file;
    // a feed without one is hidden and never fetched. A failed refresh shows "Error loading" and
    // keeps the rows it had.
    void RefreshFeed(TNewsFeed feed);
    // Both feeds, when ForumBlogEnabled and a connection exists (also after the window shows).
    void RefreshFeeds();
    bool ForumBlogEnabled() const { return FForumBlogEnabled; }
    void SetForumBlogEnabled(bool enabled);
    // 0 loading, 1 loaded, -1 failed or offline.
    int FeedState(TNewsFeed feed) const;
    QTreeWidget& FeedList(TNewsFeed feed);
    QWidget& FeedPanel(TNewsFeed feed);
    QLabel& FeedMessage(TNewsFeed feed);
    // What a click on a feed row does: its link opens in the browser when it is http or https.
    void OpenFeedItem(QTreeWidgetItem* item);
    // Where the feeds' links go (the desktop's browser; tests put a recorder there).
    std::function<void(const QUrl&)> OnOpenURL;

    // The links to the maker's pages ("Samples", "Demos", "Fan Page", "Feedback", and the
    // "Forum" and "Blog" titles), from the services file: one without its page is hidden. The
    // region list's "China Mode" takes the China pages of "Demos" and "Fan Page".
    QPushButton* LinkButton(const char* objectName) const;
    // The page a link opens now; empty when it has none.
    std::string LinkPage(const char* objectName) const;
    bool ChinaMode() const { return FChinaMode; }
    void SetChinaMode(bool value);
    // The region list, offered only when a first run's probe of the configured page failed.
    QComboBox& RegionList() { return *FRegionList; }
    // 0 not probed (no first run, or no probe page), 1 running, 2 reachable, 3 unreachable.
    int ProbeState() const { return FProbeState; }

    // The update notice: "v.<date> available" with the update button, hidden while date is empty.
    void ShowUpdate(const QString& releaseDate);
    QWidget& UpdatePanel() { return *FPanelUpdate; }
    TFrameUpdateButton& UpdateButton() { return *FUpdateButton; }
    // The notice's own check, a second after the window first shows, when the check is due.
    void RelayUpdateCheck();

protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void BuildUI();
    void BuildMenus();
    void SetMRUListIsBlank(bool blank);
    void InitNode(TTreeData& data);
    void ShowMenuAt(const QPoint& pos);
    // Writes the stored values into the settings store once the window is initialised (the
    // store goes to its file when the program ends).
    void StoreValues();
    struct TFeedView;
    TFeedView& Feed(TNewsFeed feed);
    const TFeedView& Feed(TNewsFeed feed) const;
    void BuildFeedPanel(TFeedView& view, const QString& title, const QString& caption, const char* name);
    void FeedFinished(TNewsFeed feed, const TFeedResult& result);
    void ShowFeedAddresses();

    IWelcomeHost& FHost;
    QString FRecentFilesPath;
    TMemIniFile* FStorage;
    std::unique_ptr<TMRUFiles> FRecent;
    TFrameImageTree* FTree = nullptr;
    QWidget* FPanelMRU = nullptr;
    QWidget* FPanelWelcome = nullptr;
    QWidget* FPanelFeeds = nullptr;
    QLabel* FLabelVersion = nullptr;
    QWidget* FPanelUpdate = nullptr;
    TFrameUpdateButton* FUpdateButton = nullptr;
    QLabel* FLabelUpdateAvail = nullptr;
    bool FUpdateButtonAttached = false;
    QWidget* FPanelLinks = nullptr;
    QComboBox* FRegionList = nullptr;
    bool FChinaMode = false;
    int FProbeState = 0;
    std::atomic<bool> FProbeAbort{false};
    std::thread FProbe;
    void BuildLinks(QBoxLayout& root);
    void ShowLinks();
    void OpenLink(const char* objectName);
    void StartFirstRunProbe();
    bool FRelayStarted = false;
    QCheckBox* FDontShowAgain = nullptr;
    QMenu* FEntryMenu = nullptr;
    QMenu* FBackgroundMenu = nullptr;
    QString FMenuEntry;
    bool FInitialized = false;
    bool FPendingUpdateMRU = false;
    bool FIsUpdatingMRU = false;
    bool FMRUListIsBlank = true;
    int FThumbSizeIndex = 0;
    int FRestoredMaxCount = 0;
    bool FForumBlogEnabled = true;
    std::unique_ptr<TFeedView> FForum;
    std::unique_ptr<TFeedView> FBlog;
};

} // namespace quillora
