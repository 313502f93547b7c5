/*
 * Shows the hotkey page of the chosen language in a small window that stays on top, and opens or
 * downloads the PDF user guide. FLanguage, set by LoadFile and UpdateTranslation, decides which
 * guide the buttons use. Links and guides that leave the window go through OnOpenURL, while
 * FollowLink keeps pages of the document folder inside. The text is scaled to the window's width
 * by ApplyZoom, which does nothing until the window has been shown. A guide download runs on a
 * worker thread while DownloadUserGuide handles window events and waits for it.
 */
#include "services/FormHelp.h"

#include "foundation/Console.h"
#include "foundation/Language.h"
#include "foundation/ui/DialogProgress.h"
#include "foundation/ui/MessageForm.h"
#include "foundation/ui/UIHelpers.h"
#include "services/AutoUpdater.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QScreen>
#include <QTextBrowser>
#include <QToolButton>
#include <QVBoxLayout>

#include <array>
#include <atomic>
#include <chrono>
#include <thread>

namespace quillora {

namespace {

// The position is the language index and the word is part of a file name: index 5 gives "Hotkeys
// Finnish.htm". Reordering or respelling an entry makes PageName look for another file.
constexpr std::array<const char*, 12> LanguageNames = {"English", "Chinese",  "Japanese", "French",
                                                       "Spanish", "Finnish",  "Croatian", "Korean",
                                                       "German",  "Italian",  "Portuguese", "Arabic"};

void Message(const char* text) { ShowInfoDialog(Tr("Help"), Tr(text), false); }

} // namespace

TFormHelp::TFormHelp(QWidget* owner, std::string docFolder, std::string userFolder)
    : TSCFormBase(owner), FDocFolder(std::move(docFolder)), FUserFolder(std::move(userFolder))
{
    setObjectName(QStringLiteral("FormHelp"));
    setWindowFlags(windowFlags() | Qt::Tool | Qt::WindowStaysOnTopHint);
    setModal(false);
    SetCaption(Tr("Help"));
    // A default that callers can replace. It is called without a test for being set, so it must
    // not be emptied.
    OnOpenURL = [](const QUrl& url) { QDesktopServices::openUrl(url); };

    auto* root = new QVBoxLayout(ClientPanel());
    root->setContentsMargins(4, 4, 4, 4);
    FBrowser = new QTextBrowser(ClientPanel());
    FBrowser->setObjectName(QStringLiteral("WebBrowser1"));
    // The browser must not follow links by itself; a click then only raises anchorClicked, and
    // FollowLink decides where it goes.
    FBrowser->setOpenLinks(false);
    FBrowser->setOpenExternalLinks(false);
    // Kept unscaled, so that each zoom starts from the original size and repeated resizing does
    // not add up.
    FBaseFont = FBrowser->document()->defaultFont();
    connect(FBrowser, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) { FollowLink(url); });
    connect(FBrowser, &QTextBrowser::sourceChanged, this, [this](const QUrl&) { ApplyZoom(); });
    root->addWidget(FBrowser, 1);

    auto* buttons = new QHBoxLayout;
    auto* support = new QToolButton(ClientPanel());
    support->setObjectName(QStringLiteral("Button_Support"));
    support->setText(Tr("Support"));
    support->setToolTip(Tr("Visit Online Support Page"));
    connect(support, &QToolButton::clicked, this, [this] {
        if (SupportURL.empty()) Message("No address of the support page is configured.");
        else OnOpenURL(QUrl(QString::fromStdString(SupportURL)));
    });
    FGuide = new QToolButton(ClientPanel());
    FGuide->setObjectName(QStringLiteral("Button_UserGuide"));
    FGuide->setText(Tr("Guide"));
    FGuide->setToolTip(Tr("Quick User Guide"));
    FGuide->setPopupMode(QToolButton::MenuButtonPopup);
    auto* menu = new QMenu(FGuide);
    QAction* update = menu->addAction(Tr("Update"));
    update->setObjectName(QStringLiteral("MI_Guide_Update"));
    connect(update, &QAction::triggered, this, [this] { UpdateUserGuide(FLanguage); });
    QAction* online = menu->addAction(Tr("Open online version"));
    online->setObjectName(QStringLiteral("MI_Guide_Online"));
    connect(online, &QAction::triggered, this, [this] {
        if (GuideBaseURL.empty()) Message("No address of the user guide is configured.");
        else OnOpenURL(QUrl(QString::fromStdString(GuideBaseURL + GuideFileName(FLanguage))));
    });
    FGuide->setMenu(menu);
    connect(FGuide, &QToolButton::clicked, this, [this] { OpenUserGuide(FLanguage); });
    buttons->addStretch(1);
    buttons->addWidget(support);
    buttons->addWidget(FGuide);
    root->addLayout(buttons);
    resize(422, 492 + 33);
    // The listener captures this window, so the destructor must remove it, or a later language
    // change would call into a destroyed object.
    FLanguageListener = AddLanguageChangeListener([this] { UpdateTranslation(UILanguageSetting().Index); });
}

TFormHelp::~TFormHelp() { RemoveLanguageChangeListener(FLanguageListener); }

std::string TFormHelp::PageName(int language)
{
    // An index outside the table falls back to entry 0, the English page.
    const bool known = language >= 0 && language < int(LanguageNames.size());
    return std::string("Hotkeys ") + LanguageNames[known ? std::size_t(language) : 0] + ".htm";
}

std::string TFormHelp::GuideFileName(int language)
{
    const char* suffix = language == int(TUILanguage::uiChinese)   ? "-zh_CN"
                         : language == int(TUILanguage::uiFinnish) ? "-fi"
                                                                   : "";
    return std::string("QuilloraUserGuide") + suffix + ".pdf";
}

double TFormHelp::ZoomFor(int width, double dpi)
{
    // A resolution of zero or less counts as 96, which also avoids dividing by zero. The zoom is 1
    // at 450 pixels wide on 96 dpi and at 900 on 192 dpi.
    if (dpi <= 0) dpi = 96;
    return double(width) / (dpi * 450.0 / 96.0);
}

bool TFormHelp::LoadFile(int language)
{
    // Stored before the page is looked for, so the guide buttons keep the requested language even
    // when the English page has to stand in.
    FLanguage = language;
    // Folder and name are simply joined, so FDocFolder must end with a separator; the same holds
    // for FUserFolder with the guide.
    std::string page = FDocFolder + PageName(language);
    if (!QFileInfo::exists(QString::fromStdString(page))) {
        if (auto* c = Console()) c->Display(page + " not found", 1);
        page = FDocFolder + PageName(0);
        if (!QFileInfo::exists(QString::fromStdString(page))) {
            if (auto* c = Console()) c->Display(page + " not found", 1);
            return false;
        }
    }
    FBrowser->setSource(QUrl::fromLocalFile(QString::fromStdString(page)));
    FDocumentLoaded = true;
    ApplyZoom();
    return true;
}

QUrl TFormHelp::Source() const { return FBrowser->source(); }

void TFormHelp::ShowHelp() { ShowHelp(UILanguageSetting().Index); }

void TFormHelp::ShowHelp(int language)
{
    LoadFile(language);
    show();
    raise();
}

void TFormHelp::UpdateTranslation(int language)
{
    SetCaption(Tr("Help"));
    // Found by object name, so the names given in the constructor must stay the same as the ones
    // used here.
    if (auto* support = findChild<QToolButton*>(QStringLiteral("Button_Support"))) {
        support->setText(Tr("Support"));
        support->setToolTip(Tr("Visit Online Support Page"));
    }
    FGuide->setText(Tr("Guide"));
    FGuide->setToolTip(Tr("Quick User Guide"));
    if (auto* update = findChild<QAction*>(QStringLiteral("MI_Guide_Update"))) update->setText(Tr("Update"));
    if (auto* online = findChild<QAction*>(QStringLiteral("MI_Guide_Online"))) online->setText(Tr("Open online version"));
    FLanguage = language;
    // Before the first showing only the language is noted; ShowHelp loads a page anyway.
    if (FDocumentDisplayed) LoadFile(language);
}

bool TFormHelp::FollowLink(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
        OnOpenURL(url);
        return true;
    }
    // A page beside the shortcut page: relative, or a local file in the same folder.
    const QUrl target = url.isRelative() ? FBrowser->source().resolved(url) : url;
    if (target.isLocalFile()) {
        const QFileInfo file(target.toLocalFile());
        const QString folder = QFileInfo(QString::fromStdString(FDocFolder)).canonicalFilePath();
        // Canonical paths have links and ".." resolved, so "../other.htm" has a different parent
        // folder and is not opened. Only files directly in the document folder match, not those in
        // subfolders; the suffix test takes "htm" and "html" in either case.
        if (file.exists() && file.canonicalPath() == folder && file.suffix().toLower().startsWith(QLatin1String("htm"))) {
            FBrowser->setSource(target);
            return true;
        }
    }
    return false;
}

bool TFormHelp::OpenUserGuide(int language)
{
    const QString local = QString::fromStdString(FUserFolder + GuideFileName(language));
    // A copy already in the user folder is opened without any network access; only a missing guide
    // is downloaded.
    if (!QFileInfo::exists(local)) {
        if (GuideBaseURL.empty()) {
            Message("The user guide is not here, and no address for downloading it is configured.");
            return false;
        }
        if (!DownloadUserGuide(language)) return false;
    }
    OnOpenURL(QUrl::fromLocalFile(local));
    return true;
}

bool TFormHelp::UpdateUserGuide(int language)
{
    if (GuideBaseURL.empty()) {
        Message("No address of the user guide is configured.");
        return false;
    }
    // Unlike OpenUserGuide, this downloads even when a local copy exists, and opens the guide only
    // if the download succeeded.
    if (!DownloadUserGuide(language)) return false;
    OnOpenURL(QUrl::fromLocalFile(QString::fromStdString(FUserFolder + GuideFileName(language))));
    return true;
}

bool TFormHelp::DownloadUserGuide(int language)
{
    // The wait loop below handles events, so the menu can call this again in the middle of a
    // transfer; FDownloading turns such a call away.
    if (FDownloading || GuideBaseURL.empty()) return false;
    FDownloading = true;
    FGuide->setEnabled(false);
    const std::string name = GuideFileName(language);
    const std::string url = GuideBaseURL + (GuideBaseURL.ends_with('/') ? "" : "/") + name;
    // Shared between this thread and the worker, hence atomic. They are locals captured by
    // reference, which works because the worker is joined before the function returns.
    std::atomic<bool> abort{false}, tooLarge{false}, done{false};
    std::atomic<std::uint64_t> received{0}, total{0};
    TFetchOptions options;
    options.CAFile = CAFile;
    options.Timeouts = {10, 600};
    options.Abort = &abort;
    const std::uint64_t cap = MaxGuideBytes;
    options.Progress = [&](std::uint64_t got, std::uint64_t size) {
        received = got;
        total = size;
        // The announced size can stop an oversized file early, and the count of received bytes
        // covers a size that is unknown or too low.
        if (got > cap || size > cap) {
            tooLarge = true;
            abort = true;
        }
    };
    TDialogProgress progress(this);
    progress.SetCustomCaption(Tr("Quick User Guide"));
    progress.ShowMessage(Tr("Downloading") + QStringLiteral(" ") + QString::fromStdString(name));
    progress.OnAbortPressed = [&abort] { abort = true; };
    progress.show();
    // The transfer runs on a worker; this thread keeps the windows (and the box's Abort) live.
    TFetchResult result;
    std::thread worker([&] {
        result = TAutoUpdater::DownloadURLToFile(url, FUserFolder + name, options);
        done = true;
    });
    while (!done) {
        // The total stays 0 until a size is reported, and the test avoids dividing by it. 512 of
        // 2048 bytes shows as 0.25.
        if (const std::uint64_t size = total; size > 0) progress.ShowProgress(float(double(received) / double(size)));
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // result is a plain object written by the worker, so it may be read only after this join.
    worker.join();
    progress.close();
    FGuide->setEnabled(true);
    FDownloading = false;
    if (result.Ok) {
        ConsoleSay("User guide downloaded: " + name);
        return true;
    }
    // Tested before abort, because exceeding the limit sets both flags and would otherwise be
    // logged as a cancelled download.
    if (tooLarge) Message("The user guide is larger than expected; it was not kept.");
    else if (abort) ConsoleSay("User guide download cancelled.");
    else ShowErrorDialog(Tr("Error Notice"), Tr("The user guide could not be downloaded: ") + QString::fromStdString(result.Error), false);
    return false;
}

void TFormHelp::ApplyZoom()
{
    if (!FDocumentDisplayed) return;
    const QScreen* s = screen();
    FZoom = ZoomFor(width(), s ? s->logicalDotsPerInch() : 96.0);
    QFont f = FBaseFont;
    // Never below one point, however narrow the window. A 10 point base font becomes 15 point at
    // 675 pixels and 96 dpi.
    f.setPointSizeF(std::max(1.0, FBaseFont.pointSizeF() * FZoom));
    FBrowser->document()->setDefaultFont(f);
}

void TFormHelp::showEvent(QShowEvent* e)
{
    TSCFormBase::showEvent(e);
    // Must be set before the call below, which returns at once while it is false.
    FDocumentDisplayed = true;
    ApplyZoom();
}

void TFormHelp::resizeEvent(QResizeEvent* e)
{
    TSCFormBase::resizeEvent(e);
    ApplyZoom();
}

void TFormHelp::keyPressEvent(QKeyEvent* e)
{
    // Escape closes the window here; other keys go on to the base class.
    if (e->key() == Qt::Key_Escape) {
        close();
        return;
    }
    TSCFormBase::keyPressEvent(e);
}

} // namespace quillora
