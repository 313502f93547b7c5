/*
 * Builds and runs the welcome window: recent artwork with thumbnails, a greeting shown in its
 * place when that list is empty, two news feeds, link buttons and an update notice. The
 * constructor creates all widgets, but settings and the recent list are read by Init, which runs
 * once, either from showEvent or from StartUp when the window stays closed. FInitialized, set at
 * the end of Init, keeps the setters from writing settings back while they are still being
 * restored. Feed refreshes and the first-run probe fetch on worker threads and post their answers
 * to the window's own thread, where the widgets are changed. The destructor waits for those
 * workers.
 */
#include "services/FormWelcome.h"

#include "foundation/Console.h"
#include "foundation/ErrorDialog.h"
#include "foundation/IniFile.h"
#include "foundation/Language.h"
#include "foundation/Version.h"
#include "foundation/ui/FormStorage.h"
#include "foundation/ui/UIHelpers.h"
#include "panels/FrameImageTree.h"
#include "services/NetworkManager.h"
#include "services/RSSFeed.h"
#include "services/SecureFetch.h"
#include "services/ServicesConfig.h"
#include "services/UpdateDialogs.h"

#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>
#include <QScreen>
#include <QHideEvent>
#include <QResizeEvent>
#include <QShowEvent>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <charconv>
#include <string_view>

namespace quillora {

namespace {

// Does nothing when there is no console. Callers pass colour 1 for most failures and leave it at 0
// for plain notices.
void Say(const std::string& line, std::uint8_t colour = 0)
{
    if (auto* c = Console()) c->Display(line, colour);
}

// A whole number as stored, or def for anything else.
int ParseInt(const std::string& text, int def)
{
    // The whole text has to be consumed, so "12" gives 12, while "", "12px", " 12" and "+12" give
    // def. A number too large for int sets an error code and gives def as well.
    int v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    return ec == std::errc() && end == text.data() + text.size() ? v : def;
}

// The welcome window's links: the button, its caption and hint, its page in the services file
// and, where the region list's "China Mode" goes elsewhere, that page.
struct TWelcomeLinkRow {
    const char* Name;
    const char* Caption;
    const char* Hint;
    // Pointers to members rather than texts: LinkPage applies them to the configuration it fetches
    // at each call, so no address is fixed in the table.
    std::string TServicesConfig::*World;
    // Null for a row with one page for both regions.
    std::string TServicesConfig::*China;
};

// The order here is the order of the buttons in the row. Name doubles as the button's object name
// and as the key LinkPage looks up, so it has to be unique.
const TWelcomeLinkRow WelcomeLinkRows[] = {
    {"Button_Samples", "Samples", "Download sample artwork files", &TServicesConfig::SamplesPage, nullptr},
    {"Button_Demos", "Demos", "Watch demo videos", &TServicesConfig::DemosPage, &TServicesConfig::DemosPageChina},
    {"Button_FanPage", "Fan Page", "Visit our fan page", &TServicesConfig::FanPage, &TServicesConfig::FanPageChina},
    {"Button_Feedback", "Feedback", "Send message to us", &TServicesConfig::FeedbackPage, nullptr},
    {"Button_Forum", "Forum", "Click to visit", &TServicesConfig::ForumPage, nullptr},
    {"Button_Blog", "Blog", "Click to visit", &TServicesConfig::BlogPage, nullptr},
};

const TWelcomeLinkRow* WelcomeLinkRow(const char* name)
{
    // Compares the characters, not the pointers, so a name built elsewhere matches too. The name
    // must not be null; an unknown one gives a null row, for which LinkPage returns an empty page.
    for (const TWelcomeLinkRow& row : WelcomeLinkRows)
        if (std::string_view(row.Name) == name) return &row;
    return nullptr;
}

// The properties the form storage keeps besides the placement.
std::vector<std::string> StoredProperties() { return {}; }

} // namespace

// One news feed's panel and its running refresh.
struct TFormWelcome::TFeedView {
    TNewsFeed Which = TNewsFeed::Forum;
    QWidget* Panel = nullptr;
    QPushButton* Caption = nullptr;
    QProgressBar* Indicator = nullptr;
    QLabel* Message = nullptr;
    QTreeWidget* List = nullptr;
    std::string URL;
    // -1 before the first refresh and after a failed one, 0 while one runs, 1 once rows have
    // arrived.
    int State = -1;
    // True from the start of a refresh until FeedFinished has handled its answer on the window's
    // thread; RefreshFeed ignores further requests meanwhile.
    bool Running = false;
    std::unique_ptr<TRSSFeedThread> Thread;
};

TFormWelcome::TFormWelcome(QWidget* owner, IWelcomeHost& host, QString recentFilesPath, TMemIniFile* storage)
    : TSCFormBase(owner), FHost(host), FRecentFilesPath(std::move(recentFilesPath)), FStorage(storage),
      FRecent(std::make_unique<TMRUFiles>()), FForum(std::make_unique<TFeedView>()), FBlog(std::make_unique<TFeedView>())
{
    // Set before BuildUI, because BuildFeedPanel copies Which into the click handlers of each
    // panel.
    FForum->Which = TNewsFeed::Forum;
    FBlog->Which = TNewsFeed::Blog;
    OnOpenURL = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    setObjectName(QStringLiteral("FormWelcome"));
    setWindowFlags(windowFlags() | Qt::Tool);
    setModal(false);
    SetCaption(Tr("Welcome to %s").replace(QStringLiteral("%s"), QString::fromStdString(ProgramName())));
    FRecent->SetMaxEntries(TMRUFiles::DefaultMaxEntries);
    FRecent->SetFullPath(true);
    FRecent->OnSavingException = [](const QString& message) { Say("Recent files not saved: " + message.toStdString()); };
    BuildUI();
    BuildMenus();
    // The starting size; Init may replace it with the stored one. The resize event this causes
    // stores nothing, as FInitialized is still false.
    resize(560, 460);
}

TFormWelcome::~TFormWelcome()
{
    // A running refresh or probe is aborted and waited for before the window goes.
    for (TFeedView* view : {FForum.get(), FBlog.get()}) view->Thread.reset();
    // Set before the join, so that the fetch is told to stop instead of the window waiting for it
    // to run its course. An answer already queued for this window is discarded by Qt with the
    // object.
    FProbeAbort = true;
    // Not joinable when no probe was started, and joining then would throw.
    if (FProbe.joinable()) FProbe.join();
}

void TFormWelcome::BuildUI()
{
    auto* root = new QVBoxLayout(ClientPanel());
    root->setContentsMargins(10, 8, 10, 8);

    auto* banner = new QHBoxLayout;
    auto* title = new QLabel(QString::fromStdString(ProgramName()), ClientPanel());
    QFont big = title->font();
    big.setPointSize(big.pointSize() + 8);
    big.setBold(true);
    title->setFont(big);
    FLabelVersion = new QLabel(QStringLiteral("v. ") + QString::fromStdString(ProgramVersion()), ClientPanel());
    FLabelVersion->setObjectName(QStringLiteral("Label_version"));
    auto* bits = new QLabel(QStringLiteral("x64"), ClientPanel());
    bits->setObjectName(QStringLiteral("Label_BitVersion"));
    banner->addWidget(title);
    banner->addStretch(1);
    banner->addWidget(FLabelVersion);
    banner->addWidget(bits);
    root->addLayout(banner);

    // The update notice, shown when the start-up check found a newer build.
    FPanelUpdate = new QWidget(ClientPanel());
    FPanelUpdate->setObjectName(QStringLiteral("Panel_Update_Notify"));
    auto* update = new QHBoxLayout(FPanelUpdate);
    update->setContentsMargins(0, 0, 0, 0);
    FLabelUpdateAvail = new QLabel(FPanelUpdate);
    FLabelUpdateAvail->setObjectName(QStringLiteral("Label_Update_Avail"));
    FLabelUpdateAvail->setToolTip(Tr("What's New"));
    FLabelUpdateAvail->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // The label's link is the update log address that ShowUpdate put there; it is checked again at
    // the click, and an empty OnOpenURL makes the click do nothing.
    connect(FLabelUpdateAvail, &QLabel::linkActivated, this, [this](const QString& link) {
        if (IsWebLink(link) && OnOpenURL) OnOpenURL(QUrl(link));
    });
    FUpdateButton = new TFrameUpdateButton(FPanelUpdate);
    FUpdateButton->setObjectName(QStringLiteral("FrameUpdateButton"));
    update->addWidget(FLabelUpdateAvail, 1);
    update->addWidget(FUpdateButton);
    root->addWidget(FPanelUpdate);
    FPanelUpdate->hide();

    FPanelMRU = new QWidget(ClientPanel());
    FPanelMRU->setObjectName(QStringLiteral("Panel_MRU"));
    auto* mru = new QVBoxLayout(FPanelMRU);
    mru->setContentsMargins(0, 0, 0, 0);
    auto* header = new QLabel(Tr("Recent Artwork"), FPanelMRU);
    header->setObjectName(QStringLiteral("Label_MRU"));
    header->setToolTip(Tr("Right click for options"));
    QFont bold = header->font();
    bold.setBold(true);
    header->setFont(bold);
    mru->addWidget(header);
    FTree = new TFrameImageTree(FPanelMRU);
    FTree->setObjectName(QStringLiteral("FrameImageTree_MRU"));
    FTree->Init();
    // The tree calls back for a node's picture, so UpdateMRUTree adds nodes holding just a file
    // name and an index.
    FTree->OnInitNode = [this](TTreeData& d) { InitNode(d); };
    // The placeholder's words fit the small thumbnail; the rows use the font of the window.
    FTree->OnGetFontSize = [this](int sizeIndex) { return sizeIndex == 0 ? 7 : std::max(FDontShowAgain->font().pointSize(), 1); };
    // Filename is the artwork's path without ".qaw"; OpenEntry and InitNode append the endings
    // they need.
    FTree->OnNodeClick = [this](const QModelIndex&, TTreeData& d) { OpenEntry(QString::fromStdString(d.Filename)); };
    FTree->VST()->setHeaderHidden(true);
    FTree->VST()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(FTree->VST(), &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) { ShowMenuAt(pos); });
    mru->addWidget(FTree, 1);
    root->addWidget(FPanelMRU, 1);

    FPanelWelcome = new QWidget(ClientPanel());
    FPanelWelcome->setObjectName(QStringLiteral("Panel_Welcome"));
    auto* welcome = new QVBoxLayout(FPanelWelcome);
    auto* hello = new QLabel(Tr("Welcome"), FPanelWelcome);
    hello->setFont(big);
    welcome->addWidget(hello);
    welcome->addWidget(new QLabel(Tr("Recent Artwork Files would be listed here."), FPanelWelcome));
    welcome->addWidget(new QLabel(Tr("Watch demo videos linked below to help yourself get started!"), FPanelWelcome));
    auto* help = new QLabel(QStringLiteral("<a href=\"help\">%1</a>").arg(Tr("Help (F1)").toHtmlEscaped()), FPanelWelcome);
    help->setObjectName(QStringLiteral("Label_Help"));
    help->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // The href "help" is only there to make the text clickable; any activation goes to the host
    // and the link's target is not read.
    connect(help, &QLabel::linkActivated, this, [this] { FHost.ShowHelp(); });
    welcome->addWidget(help);
    welcome->addStretch(1);
    root->addWidget(FPanelWelcome, 1);
    FPanelWelcome->hide();

    // The news feeds side by side; the row takes no room while neither feed has an address.
    FPanelFeeds = new QWidget(ClientPanel());
    FPanelFeeds->setObjectName(QStringLiteral("Panel_Feeds"));
    auto* feeds = new QHBoxLayout(FPanelFeeds);
    feeds->setContentsMargins(0, 0, 0, 0);
    // Both panels are made as children of FPanelFeeds, which therefore has to exist first. They
    // start hidden and ShowFeedAddresses reveals those with an address.
    BuildFeedPanel(*FForum, Tr("Forum"), Tr("Latest Topics"), "Forum");
    BuildFeedPanel(*FBlog, Tr("Blog"), Tr("Latest Entries"), "Blog");
    feeds->addWidget(FForum->Panel, 1);
    feeds->addWidget(FBlog->Panel, 1);
    root->addWidget(FPanelFeeds, 1);
    FPanelFeeds->hide();

    BuildLinks(*root);

    FDontShowAgain = new QCheckBox(Tr("Don't show again"), ClientPanel());
    FDontShowAgain->setObjectName(QStringLiteral("CheckBox_DontShowAgain"));
    FDontShowAgain->setAccessibleName(FDontShowAgain->text());
    // The signal also fires when Init and showEvent set the box from the host's setting. The
    // comparison stops that from being written back: with ShowWelcomeAtStart true, an unticked box
    // changes nothing, while ticking it passes false to the host.
    connect(FDontShowAgain, &QCheckBox::toggled, this, [this](bool dontShow) {
        if (FHost.ShowWelcomeAtStart() == dontShow) FHost.SetShowWelcomeAtStart(!dontShow);
    });
    root->addWidget(FDontShowAgain);
}

void TFormWelcome::BuildLinks(QBoxLayout& root)
{
    FPanelLinks = new QWidget(ClientPanel());
    FPanelLinks->setObjectName(QStringLiteral("Panel_Links"));
    auto* row = new QHBoxLayout(FPanelLinks);
    row->setContentsMargins(0, 0, 0, 0);
    for (const TWelcomeLinkRow& link : WelcomeLinkRows) {
        auto* button = new QPushButton(Tr(link.Caption), FPanelLinks);
        button->setObjectName(QString::fromLatin1(link.Name));
        button->setToolTip(Tr(link.Hint));
        button->setCursor(Qt::PointingHandCursor);
        // The pointer is captured by value and points to a string literal, so it stays valid for
        // as long as the button lives.
        const char* name = link.Name;
        connect(button, &QPushButton::clicked, this, [this, name] { OpenLink(name); });
        row->addWidget(button);
    }
    row->addStretch(1);
    FRegionList = new QComboBox(FPanelLinks);
    FRegionList->setObjectName(QStringLiteral("ComboBox_ChinaMode"));
    // Filled before the signal is connected, since the first item added becomes current and would
    // otherwise run SetChinaMode. The order matters: index 1 means China mode here and in
    // SetChinaMode.
    FRegionList->addItems({Tr("World Mode"), Tr("China Mode")});
    connect(FRegionList, &QComboBox::currentIndexChanged, this, [this](int index) { SetChinaMode(index == 1); });
    // An explicit hide, which ShowLinks reads back through isHidden. The box appears only when the
    // first-run probe finds the page out of reach.
    FRegionList->hide();
    row->addWidget(FRegionList);
    root.addWidget(FPanelLinks);
    ShowLinks();
}

QPushButton* TFormWelcome::LinkButton(const char* objectName) const
{
    // Null when the panel has no button of that name, so the caller has to test the result.
    return FPanelLinks->findChild<QPushButton*>(QString::fromLatin1(objectName));
}

std::string TFormWelcome::LinkPage(const char* objectName) const
{
    const TWelcomeLinkRow* row = WelcomeLinkRow(objectName);
    if (!row) return {};
    const TServicesConfig config = ServicesConfig();
    // The China page needs all three: the mode on, a page member in the row, and a non-empty
    // address. With the mode on and DemosPageChina empty, "Button_Demos" still gets DemosPage, and
    // "Button_Forum" gets ForumPage in either mode.
    if (FChinaMode && row->China && !(config.*(row->China)).empty()) return config.*(row->China);
    return config.*(row->World);
}

void TFormWelcome::ShowLinks()
{
    bool any = false;
    for (const TWelcomeLinkRow& link : WelcomeLinkRows) {
        // A button without an address is hidden, so what is offered follows the configuration.
        const bool shown = !LinkPage(link.Name).empty();
        if (QPushButton* b = LinkButton(link.Name)) b->setVisible(shown);
        any = any || shown;
    }
    // Asks isHidden instead of isVisible, because isVisible is false for every child while the
    // window itself is not shown, and Init may run with the window closed. The region box alone is
    // enough to keep the row.
    FPanelLinks->setVisible(any || !FRegionList->isHidden());
}

void TFormWelcome::OpenLink(const char* objectName)
{
    // The page is looked up at the click, so the region mode chosen last decides. An empty or
    // non-web address opens nothing.
    const QString page = QString::fromStdString(LinkPage(objectName));
    if (IsWebLink(page) && OnOpenURL) OnOpenURL(QUrl(page));
}

void TFormWelcome::SetChinaMode(bool value)
{
    // Set before the box is touched: changing the index emits currentIndexChanged, which enters
    // this method again with the same value. The nested call finds the index already right and
    // goes no deeper.
    FChinaMode = value;
    if (FRegionList->currentIndex() != (value ? 1 : 0)) FRegionList->setCurrentIndex(value ? 1 : 0);
    // Does nothing while RestoreValues is the caller, since FInitialized is not yet set.
    StoreValues();
}

void TFormWelcome::StartFirstRunProbe()
{
    const TServicesConfig config = ServicesConfig();
    // A finished thread stays joinable until it is joined, which only the destructor does, so a
    // window runs at most one probe. Assigning over a joinable std::thread would end the program.
    if (config.ProbePage.empty() || FProbe.joinable()) return;
    // 1 while the probe runs, then 2 for reachable or 3 for not.
    FProbeState = 1;
    TFetchOptions options;
    options.CAFile = config.CAFile;
    options.Timeouts = {5, 10};
    // The fetch keeps a pointer to the window's flag, which the destructor raises; the flag
    // outlives the thread because the destructor joins it.
    options.Abort = &FProbeAbort;
    // The window waits for the probe when it goes, so the answer never outlives it.
    FProbe = std::thread([this, url = config.ProbePage, options] {
        const TFetchResult r = FetchHttps(url, 64 * 1024, options);
        // An answer with an error status other than 404 still shows the site is reachable.
        const bool reachable = r.Ok || (r.Status != 0 && r.Status != 404);
        if (!r.Ok && r.Status != 0) Say(" Site access fail: HTTP " + std::to_string(r.Status));
        // Widgets may be touched on the window's thread only. The call is queued rather than
        // blocking, because a blocking one would deadlock with a destructor that is waiting for
        // this thread.
        QMetaObject::invokeMethod(
            this,
            [this, reachable] {
                FProbeState = reachable ? 2 : 3;
                // Comes before ShowLinks, which looks at the box to decide whether the link row is
                // shown at all.
                FRegionList->setVisible(!reachable);
                ShowLinks();
            },
            Qt::QueuedConnection);
    });
}

void TFormWelcome::BuildFeedPanel(TFeedView& view, const QString& title, const QString& caption, const char* name)
{
    const QString n = QString::fromLatin1(name);
    view.Panel = new QWidget(FPanelFeeds);
    view.Panel->setObjectName(QStringLiteral("Panel_") + n);
    auto* box = new QVBoxLayout(view.Panel);
    box->setContentsMargins(0, 4, 0, 0);
    auto* header = new QHBoxLayout;
    auto* label = new QLabel(title, view.Panel);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    header->addWidget(label);
    view.Caption = new QPushButton(caption, view.Panel);
    view.Caption->setObjectName(QStringLiteral("Button_Latest_") + n);
    view.Caption->setFlat(true);
    view.Caption->setCursor(Qt::PointingHandCursor);
    view.Caption->setContextMenuPolicy(Qt::CustomContextMenu);
    // Copied so that the handlers capture a plain value and find the view through Feed when they
    // run.
    const TNewsFeed which = view.Which;
    connect(view.Caption, &QPushButton::clicked, this, [this, which] { RefreshFeed(which); });
    auto* menu = new QMenu(view.Caption);
    menu->setObjectName(QStringLiteral("PopupMenu_") + n);
    QAction* refresh = menu->addAction(Tr("Refresh"));
    refresh->setObjectName(QStringLiteral("MI_Refresh_") + n);
    connect(refresh, &QAction::triggered, this, [this, which] { RefreshFeed(which); });
    // The position arrives in the button's coordinates, while popup wants screen coordinates.
    connect(view.Caption, &QWidget::customContextMenuRequested, this,
            [menu, button = view.Caption](const QPoint& pos) { menu->popup(button->mapToGlobal(pos)); });
    header->addWidget(view.Caption);
    header->addStretch(1);
    view.Indicator = new QProgressBar(view.Panel);
    view.Indicator->setObjectName(QStringLiteral("ActivityIndicator_") + n);
    // Equal limits turn the bar into a busy indicator without a percentage, as the length of a
    // refresh is not known.
    view.Indicator->setRange(0, 0);
    view.Indicator->setTextVisible(false);
    view.Indicator->setMaximumSize(60, 10);
    view.Indicator->hide();
    header->addWidget(view.Indicator);
    box->addLayout(header);
    view.Message = new QLabel(view.Panel);
    view.Message->setObjectName(QStringLiteral("Label_Message_") + n);
    view.Message->setTextFormat(Qt::PlainText);
    view.Message->hide();
    box->addWidget(view.Message);
    // The title is the visible column; the link is kept in a hidden one.
    view.List = new QTreeWidget(view.Panel);
    view.List->setObjectName(QStringLiteral("ListView_") + n);
    // FeedFinished fills both columns in this order, and OpenFeedItem reads the link from column
    // 1.
    view.List->setColumnCount(2);
    view.List->setColumnHidden(1, true);
    view.List->setHeaderHidden(true);
    view.List->setRootIsDecorated(false);
    view.List->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view.List->setSelectionBehavior(QAbstractItemView::SelectRows);
    view.List->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.List->setMouseTracking(true);
    connect(view.List, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item, int) { OpenFeedItem(item); });
    // Stays hidden until the first good refresh, so a failed first one shows just its message.
    view.List->hide();
    box->addWidget(view.List, 1);
    view.Panel->hide();
}

// Everything but Forum maps to the blog view; a third feed would need a case here and in the const
// twin below.
TFormWelcome::TFeedView& TFormWelcome::Feed(TNewsFeed feed) { return feed == TNewsFeed::Forum ? *FForum : *FBlog; }
const TFormWelcome::TFeedView& TFormWelcome::Feed(TNewsFeed feed) const { return feed == TNewsFeed::Forum ? *FForum : *FBlog; }
int TFormWelcome::FeedState(TNewsFeed feed) const { return Feed(feed).State; }
QTreeWidget& TFormWelcome::FeedList(TNewsFeed feed) { return *Feed(feed).List; }
QWidget& TFormWelcome::FeedPanel(TNewsFeed feed) { return *Feed(feed).Panel; }
QLabel& TFormWelcome::FeedMessage(TNewsFeed feed) { return *Feed(feed).Message; }

void TFormWelcome::ShowFeedAddresses()
{
    const TServicesConfig config = ServicesConfig();
    // Copied into the views at each show and each refresh, so RefreshFeed works with the address
    // taken just before.
    FForum->URL = config.ForumFeed;
    FBlog->URL = config.BlogFeed;
    // A feed without an address is not offered at all.
    for (TFeedView* view : {FForum.get(), FBlog.get()}) view->Panel->setVisible(!view->URL.empty());
    FPanelFeeds->setVisible(!FForum->URL.empty() || !FBlog->URL.empty());
}

void TFormWelcome::SetForumBlogEnabled(bool enabled)
{
    FForumBlogEnabled = enabled;
    // Turning the feeds off only stops later calls of RefreshFeeds; a refresh under way completes
    // and rows already listed stay.
    if (enabled) RefreshFeeds();
}

void TFormWelcome::RefreshFeeds()
{
    // The switch is tested here and not in RefreshFeed, so a click on a feed's caption or its
    // "Refresh" entry works with the switch off.
    if (!FForumBlogEnabled) return;
    RefreshFeed(TNewsFeed::Forum);
    RefreshFeed(TNewsFeed::Blog);
}

void TFormWelcome::RefreshFeed(TNewsFeed feed)
{
    // Runs before the address test below, which depends on the URL it sets.
    ShowFeedAddresses();
    TFeedView& view = Feed(feed);
    if (view.URL.empty() || view.Running) return;
    if (!TNetworkManager::IsInternetConnected()) {
        // Nothing was started, so Running stays false and the next request tries again. Rows from
        // an earlier refresh remain listed under the message.
        view.State = -1;
        view.Indicator->hide();
        view.Message->setText(Tr("No connection"));
        view.Message->show();
        return;
    }
    try {
        // Drops the worker of the previous refresh. Running is false here, so its answer has
        // already been handled and there is little left to wait for.
        view.Thread.reset();
        view.State = 0;
        // Set before the worker exists. A throw while it is being created is undone in the catch,
        // or the feed would refuse every later refresh.
        view.Running = true;
        view.Indicator->show();
        view.Message->hide();
        TFetchOptions options;
        options.CAFile = ServicesConfig().CAFile;
        options.Timeouts = {10, 30};
        // The rows are handed to this window's thread; the window waits for the worker when it
        // goes, so the call never outlives it.
        view.Thread = std::make_unique<TRSSFeedThread>(view.URL, 10, options, [this, feed](TFeedResult result) {
            // Runs on the worker, so the result is moved into a queued call and FeedFinished gets
            // it on the window's thread. Queuing also lets the worker end while that thread is
            // waiting for it.
            QMetaObject::invokeMethod(
                this, [this, feed, result = std::move(result)] { FeedFinished(feed, result); }, Qt::QueuedConnection);
        });
    } catch (const std::exception& e) {
        view.Running = false;
        view.State = -1;
        view.Indicator->hide();
        Say(std::string(feed == TNewsFeed::Forum ? "Error in RefreshForumFeed: " : "Error in RefreshBlogFeed: ") + e.what(), 1);
    }
}

void TFormWelcome::FeedFinished(TNewsFeed feed, const TFeedResult& result)
{
    TFeedView& view = Feed(feed);
    // Cleared for good and bad answers alike, which makes the feed ready for another refresh.
    view.Running = false;
    view.Indicator->hide();
    if (!result.Ok) {
        // The rows of the last good refresh stay.
        view.State = -1;
        view.Message->setText(Tr("Error loading"));
        view.Message->show();
        Say("Error in GetRSSFeed: " + result.Error.toStdString(), 1);
        return;
    }
    view.State = 1;
    view.Message->hide();
    // The new rows replace the old ones instead of being added to them; a good answer without
    // items leaves an empty list on view.
    view.List->clear();
    for (const TFeedItem& item : result.Items) {
        // Giving the list as parent appends the row and hands it over to the list, which deletes
        // it in clear.
        auto* row = new QTreeWidgetItem(view.List, QStringList{item.Title, item.Link});
        row->setToolTip(0, item.Link.isEmpty() ? item.Title : item.Link);
    }
    view.List->show();
}

void TFormWelcome::OpenFeedItem(QTreeWidgetItem* item)
{
    if (!item) return;
    const QString link = item->text(1);
    // The link is whatever the feed carried, so only one that IsWebLink accepts is passed on; a
    // row without a link does nothing.
    if (IsWebLink(link) && OnOpenURL) OnOpenURL(QUrl(link));
}

void TFormWelcome::BuildMenus()
{
    FEntryMenu = new QMenu(this);
    FEntryMenu->setObjectName(QStringLiteral("PopupMenu_Entry"));
    QAction* del = FEntryMenu->addAction(Tr("Delete Entry"));
    del->setObjectName(QStringLiteral("MI_DeleteEntry"));
    connect(del, &QAction::triggered, this, [this] {
        // FMenuEntry is read when the action fires; ShowMenuAt has set it to the row under the
        // pointer just before opening the menu.
        FRecent->Remove(FMenuEntry);
        UpdateMRUTree();
    });
    FEntryMenu->addSeparator();
    QAction* folder = FEntryMenu->addAction(Tr("Open Folder"));
    folder->setObjectName(QStringLiteral("MI_OpenFolder"));
    connect(folder, &QAction::triggered, this, [this] { FHost.ShowInFileBrowser(FMenuEntry.toStdString() + ".qaw"); });

    FBackgroundMenu = new QMenu(this);
    FBackgroundMenu->setObjectName(QStringLiteral("PopupMenu_Background"));
    QAction* clear = FBackgroundMenu->addAction(Tr("Clear all"));
    clear->setObjectName(QStringLiteral("MI_ClearAll"));
    connect(clear, &QAction::triggered, this, [this] {
        FRecent->Clear();
        // The tree is emptied directly, since there are no entries left to check or load, and the
        // greeting takes the list's place.
        FTree->Clear();
        SetMRUListIsBlank(true);
    });
    QMenu* thumbs = FBackgroundMenu->addMenu(Tr("Thumbnail"));
    thumbs->setObjectName(QStringLiteral("MI_Thumbnail"));
    auto* thumbGroup = new QActionGroup(thumbs);
    // With this policy a click on the checked entry unchecks it. SetThumbSizeIndex then sets the
    // marks again from each action's data, so the current size ends up checked.
    thumbGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    const char* sizes[] = {"Small", "Medium", "Large"};
    for (int i = 0; i < 3; ++i) {
        QAction* a = thumbs->addAction(Tr(sizes[i]));
        a->setObjectName(QStringLiteral("MI_Thumb_") + QString::fromLatin1(sizes[i]));
        a->setCheckable(true);
        a->setChecked(i == 0);
        // The index 0 to 2 is what SetThumbSizeIndex compares when it moves the check mark.
        a->setData(i);
        thumbGroup->addAction(a);
        connect(a, &QAction::triggered, this, [this, i] { SetThumbSizeIndex(i); });
    }
    QMenu* counts = FBackgroundMenu->addMenu(Tr("Max. Count"));
    counts->setObjectName(QStringLiteral("MI_MaxCount"));
    auto* countGroup = new QActionGroup(counts);
    countGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    // Each number is both the action's data and the limit passed to SetMaxMRUCount. The mark on 9
    // holds until stored settings are restored or another count is chosen.
    for (int n : {5, 9, 20}) {
        QAction* a = counts->addAction(QString::number(n));
        a->setObjectName(QStringLiteral("MI_Count_%1").arg(n));
        a->setCheckable(true);
        a->setChecked(n == 9);
        a->setData(n);
        countGroup->addAction(a);
        connect(a, &QAction::triggered, this, [this, n] { SetMaxMRUCount(n); });
    }
}

void TFormWelcome::ShowMenuAt(const QPoint& pos)
{
    const QModelIndex at = FTree->VST()->indexAt(pos);
    const TTreeData* d = FTree->NodeData(at);
    // For scroll areas Qt gives the position in viewport coordinates, so both indexAt and this
    // mapping work from the viewport and not from the tree widget's frame.
    const QPoint global = FTree->VST()->viewport()->mapToGlobal(pos);
    if (d) {
        // Copied, because the node may be gone by the time an action of the menu runs.
        FMenuEntry = QString::fromStdString(d->Filename);
        FEntryMenu->popup(global);
    } else if (!FMRUListIsBlank) {
        FBackgroundMenu->popup(global);
    }
}

QString TFormWelcome::GetPreviewImageFileName(const QString& entry)
{
    const QString jpg = entry + QStringLiteral("_preview.jpg");
    // The ".png" name is returned without a test, so the caller has to check that it exists. For
    // "cat" the candidates are "cat_preview.jpg" and then "cat_preview.png".
    return QFileInfo::exists(jpg) ? jpg : entry + QStringLiteral("_preview.png");
}

void TFormWelcome::Init()
{
    if (FInitialized) return;
    // Before the list is loaded, so that the stored maximum count already applies to it.
    if (FStorage) RestoreValues(*FStorage);
    QString error;
    // A failure is only reported; the window goes on with whatever the list holds.
    if (!FRecent->LoadFromFile(FRecentFilesPath, &error)) Say("Recent files not read: " + error.toStdString(), 1);
    UpdateMRUTree();
    FDontShowAgain->setChecked(!FHost.ShowWelcomeAtStart());
    ShowLinks();
    // A first run asks the configured page whether it is reachable from here (on a worker).
    if (FHost.FirstRun()) StartFirstRunProbe();
    // Last on purpose: until here SetThumbSizeIndex, SetChinaMode and resize events change the
    // window without storing, so half-restored values cannot overwrite the stored ones.
    FInitialized = true;
}

void TFormWelcome::StartUp(bool artworkLoaded)
{
    if (!artworkLoaded && FHost.ShowWelcomeAtStart()) {
        // Init runs from showEvent on this path and directly on the other, so the recent list is
        // loaded whether or not the window appears.
        show();
        raise();
    } else {
        Init();
    }
}

void TFormWelcome::showEvent(QShowEvent* e)
{
    Init();
    // Repeated at each show, as the host's setting may have changed since Init.
    FDontShowAgain->setChecked(!FHost.ShowWelcomeAtStart());
    // Catches up with an AddMRU made while the window was hidden.
    if (FPendingUpdateMRU) UpdateMRUTree();
    ShowFeedAddresses();
    ShowLinks();
    TSCFormBase::showEvent(e);
    // Once shown, the feeds refresh; a second after the first show the update notice checks.
    QTimer::singleShot(0, this, [this] { RefreshFeeds(); });
    if (!FRelayStarted) {
        FRelayStarted = true;
        QTimer::singleShot(1000, this, [this] { RelayUpdateCheck(); });
    }
}

void TFormWelcome::RelayUpdateCheck()
{
    if (!FHost.UpdateCheckDue() || !TNetworkManager::IsInternetConnected()) return;
    // The answer may come after the window went (the program quitting): it is dropped then.
    QPointer<TFormWelcome> self(this);
    // The host answers through the callback. A negative answer becomes an empty string, with which
    // ShowUpdate hides the notice.
    FHost.CheckForUpdateQuietly([self](bool found, const std::string& releaseDate) {
        if (self) self->ShowUpdate(found ? QString::fromStdString(releaseDate) : QString());
    });
}

void TFormWelcome::ShowUpdate(const QString& releaseDate)
{
    if (releaseDate.isEmpty()) {
        FPanelUpdate->hide();
        return;
    }
    // The button is handed to the host once, at the first notice; later notices reuse it.
    if (!FUpdateButtonAttached) {
        FHost.AttachUpdateButton(*FUpdateButton);
        FUpdateButtonAttached = true;
    }
    // Escaped after the date is put in, so that neither the translation nor the date can act as
    // markup inside the link text built below.
    const QString text = Tr("v.%s available").replace(QStringLiteral("%s"), releaseDate).toHtmlEscaped();
    const std::string log = ServicesConfig().UpdateLogPage;
    // The label opens the update log when one is set up; otherwise it is plain text.
    if (IsWebLink(QString::fromStdString(log)))
        FLabelUpdateAvail->setText(QStringLiteral("<a href=\"%1\">%2</a>").arg(QString::fromStdString(log).toHtmlEscaped(), text));
    else
        FLabelUpdateAvail->setText(text);
    FPanelUpdate->show();
}

void TFormWelcome::AddMRU(const std::string& fileNameSansExt)
{
    if (auto* c = Console()) c->DebugMsg("AddMRU...", 3);
    // Expects the path without ".qaw". With the ending left on, UpdateMRUTree would look for
    // "cat.qaw.qaw", not find it and drop the entry.
    FRecent->Add(QString::fromStdString(fileNameSansExt));
    SetMRUListIsBlank(false);
    SaveRecentFiles();
    // A hidden window puts off the rebuild, which checks the files and loads thumbnails, until
    // showEvent sees the pending flag.
    if (isVisible()) UpdateMRUTree();
    else FPendingUpdateMRU = true;
}

void TFormWelcome::SaveRecentFiles()
{
    FRecent->SaveToFile(FRecentFilesPath);
}

void TFormWelcome::InitNode(TTreeData& d)
{
    const QString preview = GetPreviewImageFileName(QString::fromStdString(d.Filename));
    // The test is needed because the name may be of a ".png" that is not there; the node's picture
    // is then left as it was. The thumbnail is made for the current size, so a change of size
    // needs the nodes rebuilt.
    if (QFileInfo::exists(preview)) d.Image = LoadPreviewThumbnail(preview, FTree->ThumbSize());
}

void TFormWelcome::UpdateMRUTree()
{
    // Guards against being entered again while a rebuild is under way; the inner call returns
    // without doing anything.
    if (FIsUpdatingMRU) return;
    FIsUpdatingMRU = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Walks a copy, because Remove changes the list being walked. An entry whose ".qaw" cannot be
    // found now is dropped, also when its drive is merely not connected.
    for (const QString& entry : QStringList(FRecent->Files())) {
        if (QFileInfo::exists(entry + QStringLiteral(".qaw"))) continue;
        Say("Removing MRU entry: " + entry.toStdString());
        FRecent->Remove(entry);
    }
    // Holds back painting while the nodes are replaced; it has to be switched on again before
    // Refresh.
    FTree->VST()->setUpdatesEnabled(false);
    FTree->Clear();
    int index = 0;
    for (const QString& entry : FRecent->Files()) {
        TTreeData d;
        d.Filename = entry.toStdString();
        // Counted after the missing entries are gone, so the numbers run from 0 without gaps in
        // the order of the list.
        d.Index = index++;
        FTree->AddNode(d);
    }
    FTree->VST()->setUpdatesEnabled(true);
    FTree->Refresh();
    SetMRUListIsBlank(FTree->NodeCount() == 0);
    // Pairs with setOverrideCursor above: Qt stacks override cursors, so an early return between
    // the two would leave the wait cursor on.
    QApplication::restoreOverrideCursor();
    FIsUpdatingMRU = false;
    FPendingUpdateMRU = false;
}

void TFormWelcome::SetMRUListIsBlank(bool blank)
{
    FMRUListIsBlank = blank;
    // The two panels share one place in the layout and are switched together, so that exactly one
    // of them is set to show.
    FPanelMRU->setVisible(!blank);
    FPanelWelcome->setVisible(blank);
}

void TFormWelcome::SetThumbSizeIndex(int index)
{
    // A stored value such as 7 or -1 falls back to 0, the small size.
    if (index < 0 || index > 2) index = 0;
    FThumbSizeIndex = index;
    // Before the rebuild, since InitNode asks the tree for its thumbnail size.
    FTree->SetThumbSizeIndex(index);
    if (QMenu* thumbs = FBackgroundMenu->findChild<QMenu*>(QStringLiteral("MI_Thumbnail")))
        for (QAction* a : thumbs->actions()) a->setChecked(a->data().toInt() == index);
    // Skipped while settings are being restored; Init rebuilds the tree itself after loading the
    // list.
    if (FInitialized) UpdateMRUTree();
    StoreValues();
}

void TFormWelcome::SetMaxMRUCount(int count)
{
    FRecent->SetMaxEntries(count);
    if (QMenu* counts = FBackgroundMenu->findChild<QMenu*>(QStringLiteral("MI_MaxCount")))
        for (QAction* a : counts->actions()) a->setChecked(a->data().toInt() == FRecent->MaxEntries());
    if (FInitialized) UpdateMRUTree();
    StoreValues();
}

void TFormWelcome::StoreValues()
{
    // Called after each change of a setting and on hiding and resizing. It stores nothing without
    // a storage or before Init has finished, when the window still holds its defaults.
    if (FStorage && FInitialized) SaveValues(*FStorage);
}

void TFormWelcome::hideEvent(QHideEvent* e)
{
    // OpenEntry hides the window first, so the settings are stored before the artwork is opened.
    StoreValues();
    TSCFormBase::hideEvent(e);
}

void TFormWelcome::resizeEvent(QResizeEvent* e)
{
    TSCFormBase::resizeEvent(e);
    StoreValues();
}

void TFormWelcome::RestoreValues(const TMemIniFile& ini)
{
    TFormStorage storage(*this, StoredProperties());
    storage.Restore(ini);
    const std::string section = storage.Section();
    SetThumbSizeIndex(ParseInt(storage.ReadKeyed(ini, "Thumbsize", "0"), 0));
    int count = ParseInt(storage.ReadKeyed(ini, "MaxMRUCount", "0"), 0);
    // A missing key, "abc" and "-3" all end here and give the default count.
    if (count <= 0) count = TMRUFiles::DefaultMaxEntries;
    FRecent->SetMaxEntries(count);
    // The menu offers 5 and 9 (and 20): a stored 5 checks "5", anything else "9".
    if (QMenu* counts = FBackgroundMenu->findChild<QMenu*>(QStringLiteral("MI_MaxCount")))
        for (QAction* a : counts->actions()) a->setChecked(a->data().toInt() == (FRecent->MaxEntries() == 5 ? 5 : 9));
    SetChinaMode(ini.ReadBool(section, "ChinaMode", false));
    // Read as 0 when missing. Each side is taken on its own if above 50: a stored 800 by 0 sets
    // the width to 800 and keeps the height. This follows storage.Restore, so these sizes are
    // applied on top of the restored placement.
    const int w = ini.ReadInteger(section, "ClientWidth", 0), h = ini.ReadInteger(section, "ClientHeight", 0);
    if (w > 50 && h > 50) resize(w, h);
    else if (w > 50) resize(w, height());
    else if (h > 50) resize(width(), h);
}

void TFormWelcome::SaveValues(TMemIniFile& ini) const
{
    // TFormStorage is built on a non-const form, hence the cast in a const method.
    auto* self = const_cast<TFormWelcome*>(this);
    TFormStorage storage(*self, StoredProperties());
    storage.Save(ini);
    const std::string section = storage.Section();
    // The keys have to match those in RestoreValues, which reads the two numbers back as text
    // through ParseInt.
    storage.WriteKeyed(ini, "Thumbsize", std::to_string(FThumbSizeIndex));
    storage.WriteKeyed(ini, "MaxMRUCount", std::to_string(FRecent->MaxEntries()));
    ini.WriteBool(section, "ChinaMode", FChinaMode);
    // Stores the widget's width and height, the same measures that resize takes in RestoreValues,
    // so the size does not drift from one run to the next.
    ini.WriteInteger(section, "ClientWidth", width());
    ini.WriteInteger(section, "ClientHeight", height());
}

void TFormWelcome::OpenEntry(const QString& entry)
{
    FMenuEntry = entry;
    // Worked out before the host opens the artwork, since opening may change the order of the
    // list. True only for the topmost entry.
    const bool first = !FRecent->Files().isEmpty() && FRecent->Files().first() == entry;
    hide();
    // The file may have gone since the tree was built. The window stays hidden after the message,
    // and the entry stays listed until UpdateMRUTree runs again.
    if (!QFileInfo::exists(entry + QStringLiteral(".qaw"))) {
        ShowErrorDialog(Translate("Error opening artwork."), Translate("Error Notice"));
        return;
    }
    FHost.OpenRecentArtwork(entry.toStdString(), first);
}

} // namespace quillora
