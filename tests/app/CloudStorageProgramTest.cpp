// The cloud storage against local FTP servers (pyftpdlib, TLS with a certificate authority made
// for the run): opened from the settings window's Debug page in the assembled program, it lists
// through each filter, downloads every file whole into its private cache and shows the pictures,
// uploads a file that then equals the server's copy, and removes its cache when it closes.
// Opened directly (the developer tools are the only way in): hostile listings stay outside the
// disk, a busy window refuses clicks and closing, and every failure leaves it closable.
#include "ProgramFixture.h"
#include "UrlCatcher.h"
#include "services/NetTestServers.h"

#include "panels/FrameImageTree.h"
#include "panels/RollUpPanel.h"
#include "services/CloudFTP.h"
#include "services/FormCloudStorage.h"
#include "settings/FormSettings.h"

#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDesktopServices>
#include <QImage>
#include <QImageWriter>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QProgressBar>
#include <QPushButton>

#include <sys/socket.h>
#include <sys/stat.h>
#include <netinet/in.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>

namespace quillora::test {
namespace {

namespace fs = std::filesystem;

// A file that can't be opened comes back as an empty string, not an error, so a missing file shows
// up as a failed comparison in the callers.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Comparing digests keeps a failed expectation's output to 32 bytes instead of whole file
// contents.
QByteArray Sha256(const std::string& bytes) { return QCryptographicHash::hash(QByteArray::fromStdString(bytes), QCryptographicHash::Sha256); }

// A picture in format, padded with zeros after its end to size bytes (decoders stop at the end).
std::string PictureBytes(const char* format, QColor color, int size)
{
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The save writes through the buffer into bytes, so its size is known for the padding below.
    image.save(&buffer, format);
    // The larger of the two sizes is taken, so a picture that encodes to more than size bytes
    // stays whole instead of being cut.
    bytes.resize(std::max<qsizetype>(size, bytes.size()), '\0');
    return bytes.toStdString();
}

// The seed is fixed, so the same n gives the same bytes on each call and a shorter result is the
// start of a longer one. Each value keeps only its low eight bits, so zeros, line ends and bytes
// above 127 turn up and a transfer that alters any of them is noticed.
std::string RandomBytes(std::size_t n)
{
    std::mt19937 rng(7);
    std::string s(n, '\0');
    for (char& c : s) c = char(rng());
    return s;
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    fs::create_directories(fs::path(path).parent_path());
    // The temporary stream is closed at the end of this statement, so the bytes are written out
    // before a caller reads or sends the file. An existing file of that name is replaced.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Sorts a copy by byte value, so capitals come first: "E.JPG" stands before "a.jpg". Expected
// lists that are written out by hand must follow that order.
std::vector<std::string> Sorted(std::vector<std::string> v)
{
    std::sort(v.begin(), v.end());
    return v;
}

// Names only, subfolders included, so an unexpected folder in the cache would show too. The
// iterator's order is unspecified, hence the sorting; a folder that doesn't exist throws.
std::vector<std::string> FilesIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    return Sorted(names);
}

// The five files of the "art" folder, each 12288 bytes, and a folder whose name passes every filter.
const std::vector<std::string> ArtFiles = {"a.jpg", "b.webp", "c.jpg", "d.qaw", "E.JPG"};

void FillArtFolder(const TNetTestServers& servers)
{
    const std::string art = servers.FtpRoot() + "/home/art/";
    // WebP writing depends on an image plugin. Without it b.webp gets random bytes, which still
    // serve for listing and transfer but are no picture.
    const bool webp = QImageWriter::supportedImageFormats().contains("webp");
    WriteFile(art + "a.jpg", PictureBytes("JPG", Qt::red, 12288));
    WriteFile(art + "b.webp", webp ? PictureBytes("WEBP", Qt::green, 12288) : RandomBytes(12288));
    WriteFile(art + "c.jpg", PictureBytes("JPG", Qt::blue, 12288));
    WriteFile(art + "d.qaw", RandomBytes(12288));
    WriteFile(art + "E.JPG", PictureBytes("JPG", Qt::yellow, 12288));
    // The name matches both "*.jpg" and "*.*", so only its type can keep it out of the listings.
    fs::create_directories(art + "folder.jpg");
}

// Waits for the count as well as for idleness: right after a click the form may not be busy yet,
// and idleness alone would pass before the work began. The count runs from the form's opening, so
// each caller passes the running total, not the number of new operations.
bool WaitIdle(const TFormCloudStorage& form, int operations, int ms = 30000)
{
    return WaitUntil([&] { return form.OperationsStarted() >= operations && !form.Busy(); }, ms);
}

class CloudStorageProgram : public TProgramFixture {
protected:
    static void SetUpTestSuite()
    {
        // This static function hides the base's one, so the base's setup has to be called by name.
        TProgramFixture::SetUpTestSuite();
        Servers = std::make_unique<TNetTestServers>();
    }
    static void TearDownTestSuite() { Servers.reset(); }
    static void WriteServices(const std::string& text)
    {
        const std::string file = Home() + "/Quillora/Quillora x64/Config/Services.cfg";
        fs::create_directories(fs::path(file).parent_path());
        std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
        ::chmod(file.c_str(), 0600);
    }
    // The Debug page's "Upload" button, at the developer level.
    QPushButton* UploadButton()
    {
        // The hook holds a more general type; if it is unset or something else, the cast gives
        // null and the caller's assertion stops the test.
        auto* settings = dynamic_cast<TFormSettings*>(Window().Commands().Hooks.Settings);
        if (!settings) return nullptr;
        settings->SetDevModeEnabled(true);
        settings->SetUserLevel(3);
        settings->show();
        settings->SetActiveTab(mtDebug);
        if (TRollUpPanel* debug = settings->Section("scExPanel_Debug")) debug->show();
        return settings->findChild<QPushButton*>(QStringLiteral("ButtonTestUpload"));
    }
    // Shared by the suite's tests, so whatever one test puts in the server's folders is still
    // there for the next.
    static inline std::unique_ptr<TNetTestServers> Servers;
};

// The checks run inside Reply, which is called while the storage window is open and modal. The
// click at the end therefore returns only after the handler has gone through listing, filters,
// download and upload and the window has closed; what remains is to look at the traces left
// behind.
TEST_F(CloudStorageProgram, TheDebugPagesUploadButtonListsFiltersDownloadsAndUploadsOverTLS)
{
    ASSERT_TRUE(Servers->FtpReady()) << "python3-pyftpdlib and python3-openssl are needed (scripts/install-deps)";
    FillArtFolder(*Servers);
    // The settings are written before the program starts. The two names in Folders become entries
    // 0 and 1 of the remote path list, which the handler switches between by index.
    WriteServices("[Cloud]\nHost=localhost\nPort=" + std::to_string(Servers->Port("ftps")) + "\nUser=" + Servers->User() +
                  "\nPassword=" + Servers->Password() + "\nFolders=art; empty\n[TLS]\nCAFile=" + Servers->CAFile() + "\n");
    StartProgram();
    QPushButton* open = UploadButton();
    ASSERT_NE(open, nullptr);

    const std::string bigFile = Home() + "/upload/big.bin";
    const std::string big = RandomBytes(3 * 1024 * 1024);
    WriteFile(bigFile, big);
    // These two live outside the handler because they are read after the window has closed.
    std::string cache;
    bool checked = false;
    Reply = [&](const TModalQuestion& q) -> QString {
        // This must come before the checked test: the upload's file question arrives while the
        // first call of the handler is still running, when checked is already true.
        if (q.Caption == QStringLiteral("Upload")) return QString::fromStdString(bigFile);
        auto* form = dynamic_cast<TFormCloudStorage*>(QApplication::activeModalWidget());
        if (!form || checked) return QString();
        // Set before any waiting, so a further call during the waits doesn't start the whole
        // sequence again.
        checked = true;
        cache = form->CacheFolder();
        struct stat st {};
        EXPECT_EQ(::stat(cache.c_str(), &st), 0);
        // The mask drops the file type bits and leaves the permissions: full access for the owner,
        // none for group and others.
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        EXPECT_EQ(form->Caption(), QStringLiteral("Cloud Storage"));
        // One listing once shown, with the first folder and "*.*": the five files, not the folder.
        EXPECT_TRUE(WaitIdle(*form, 1));
        // The wait accepts one or more, so this makes sure that filling the lists while opening
        // didn't start a second listing.
        EXPECT_EQ(form->OperationsStarted(), 1);
        EXPECT_EQ(Sorted(form->FileNames()), Sorted(ArtFiles));
        EXPECT_EQ(form->Tree().NodeCount(), 5);
        EXPECT_TRUE(form->DownloadButton()->isEnabled());
        EXPECT_FALSE(form->ActivityBar()->isVisible());

        // Each filter lists again: case-insensitive wildcards, alternatives separated by ";".
        const std::vector<std::pair<QString, std::vector<std::string>>> filters = {
            {"*.jpg", {"E.JPG", "a.jpg", "c.jpg"}},
            {"*.webp", {"b.webp"}},
            {"*.qaw", {"d.qaw"}},
            {"*.qaw;*.jpg", {"E.JPG", "a.jpg", "c.jpg", "d.qaw"}},
            {"*.webp;*.jpg", {"E.JPG", "a.jpg", "b.webp", "c.jpg"}},
            {"*.*", {"E.JPG", "a.jpg", "b.webp", "c.jpg", "d.qaw"}},
        };
        for (const auto& [filter, names] : filters) {
            // Taken before the change, so the wait is for this filter's own listing and not
            // satisfied by the previous one.
            const int before = form->OperationsStarted();
            form->FileFilterList()->setCurrentText(filter);
            EXPECT_TRUE(WaitIdle(*form, before + 1)) << filter.toStdString();
            EXPECT_EQ(Sorted(form->FileNames()), names) << filter.toStdString();
        }
        // An empty folder: nothing listed, nothing to download.
        form->RemotePathList()->setCurrentIndex(1);
        // The opening listing and the six filters make seven operations, so this one is the
        // eighth; going back to the first folder is the ninth, the download the tenth and the
        // upload the eleventh. Adding a filter above shifts all of these numbers.
        EXPECT_TRUE(WaitIdle(*form, 8));
        EXPECT_TRUE(form->FileNames().empty());
        EXPECT_FALSE(form->DownloadButton()->isEnabled());
        form->RemotePathList()->setCurrentIndex(0);
        EXPECT_TRUE(WaitIdle(*form, 9));

        // "Load": every file whole in the cache, the third one's bytes counted before it is done.
        std::vector<QString> texts;
        // Progress texts are soon overwritten in the label, so they are collected as they come and
        // searched afterwards.
        form->OnProgressTextObserver = [&](const QString& t) { texts.push_back(t); };
        QTest::mouseClick(form->DownloadButton(), Qt::LeftButton);
        EXPECT_TRUE(WaitIdle(*form, 10));
        // 12288 bytes are 12 KB, and "2 / 5" means that two files were finished when this text was
        // shown.
        EXPECT_NE(std::find(texts.begin(), texts.end(), QStringLiteral("12 KB read (2 / 5)")), texts.end());
        EXPECT_EQ(form->ProgressLabel()->text(), QStringLiteral("Download done"));
        EXPECT_EQ(form->ProgressBar()->value(), 0);
        EXPECT_EQ(FilesIn(cache), Sorted(ArtFiles));
        for (const std::string& name : ArtFiles)
            EXPECT_EQ(Sha256(ReadAll(cache + name)), Sha256(ReadAll(Servers->FtpRoot() + "/home/art/" + name))) << name;
        // The grid shows the pictures (JPEG and WebP), not the artwork file.
        EXPECT_EQ(form->ImageGrid()->model()->rowCount(), 4);
        GrabToPng(*form, "cloud-storage");

        // "Save": the picked file goes up whole, halfway shown as "50% of 3 MB", then listed.
        texts.clear();
        // The click leads to a question with the caption "Upload", which the first line of this
        // handler answers with the path of big.bin.
        QTest::mouseClick(form->UploadButton(), Qt::LeftButton);
        EXPECT_TRUE(WaitIdle(*form, 11, 60000));
        EXPECT_NE(std::find(texts.begin(), texts.end(), QStringLiteral("50% of 3 MB")), texts.end());
        EXPECT_EQ(Sha256(ReadAll(Servers->FtpRoot() + "/home/art/big.bin")), Sha256(big));
        EXPECT_NE(std::find(form->FileNames().begin(), form->FileNames().end(), "big.bin"), form->FileNames().end());
        // The observer refers to texts, which ends with this call, so it is removed before the
        // form can report anything more.
        form->OnProgressTextObserver = nullptr;
        return QString();  // closes it
    };
    // A simulated mouse click needs a visible button; click() also works when the page isn't on
    // screen.
    if (open->isVisible()) QTest::mouseClick(open, Qt::LeftButton);
    else open->click();
    // Without this the test would pass even if the window had never opened, since the other checks
    // sit in the handler.
    EXPECT_TRUE(checked);
    // Closed: the cache is gone; the password went only over TLS and is in no log of ours.
    EXPECT_FALSE(cache.empty());
    EXPECT_FALSE(fs::exists(cache));
    const std::string log = Servers->FtpLog("ftps");
    // If "AUTH TLS" is missing, find gives npos, the largest value, and the comparison fails as it
    // should.
    EXPECT_LT(log.find("AUTH TLS"), log.find("USER")) << log;
    EXPECT_EQ(log.find(Servers->Password()), std::string::npos);
    for (const TConsoleLine& line : Program->Console().Lines()) EXPECT_EQ(line.Text.find(Servers->Password()), std::string::npos);
}

// ---- the window opened directly

class CloudStorageWindow : public testing::Test {
protected:
    static void SetUpTestSuite() { Servers = std::make_unique<TNetTestServers>(); }
    static void TearDownTestSuite() { Servers.reset(); }
    // The server's name only selects the port; user and certificate authority are the same for
    // each server. An empty password stands for the right one, so a login with an empty password
    // can't be tested through this helper.
    static TCloudAccount Account(const char* server, std::string password = {})
    {
        return {"localhost", Servers->Port(server), Servers->User(), password.empty() ? Servers->Password() : password,
                Servers->CAFile()};
    }
    static inline std::unique_ptr<TNetTestServers> Servers;
};

TEST_F(CloudStorageWindow, WithoutAnAccountItSaysSoAndConnectsNowhere)
{
    TFormCloudStorage form(nullptr, {}, {});
    form.show();
    EXPECT_TRUE(WaitUntil([&] { return form.ProgressLabel()->text() == QStringLiteral("No cloud account configured"); }))
        << form.ProgressLabel()->text().toStdString();
    EXPECT_EQ(form.OperationsStarted(), 0);
    // The name and author boxes only show their texts; the tree's rows take the hidden label's font.
    auto* fileName = form.findChild<QLineEdit*>(QStringLiteral("Edit_filename"));
    auto* author = form.findChild<QLineEdit*>(QStringLiteral("Edit_Author"));
    auto* rowFont = form.findChild<QLabel*>(QStringLiteral("Label_Size1"));
    ASSERT_TRUE(fileName && author && rowFont);
    EXPECT_EQ(fileName->text(), QStringLiteral("Edit_filename"));
    EXPECT_EQ(author->text(), QStringLiteral("Author name"));
    EXPECT_FALSE(rowFont->isVisible());
    ASSERT_TRUE(form.Tree().OnGetFontSize);
    // QFontInfo gives the point size of the font actually used, while the font's own pointSize()
    // is -1 when its size was set in pixels.
    EXPECT_EQ(form.Tree().OnGetFontSize(1), QFontInfo(rowFont->font()).pointSize());
    EXPECT_FALSE(form.RefreshButton()->isEnabled());
    EXPECT_FALSE(form.UploadButton()->isEnabled());
    // The call itself has to refuse, not just the disabled button, since code can reach it
    // directly.
    EXPECT_FALSE(form.ListRemoteFolder());
    form.close();
    EXPECT_FALSE(form.isVisible());
}

TEST_F(CloudStorageWindow, AHostileListingWritesNothingOutsideTheCache)
{
    ASSERT_TRUE(Servers->FtpReady());
    // Held by pointer so that the test can destroy the form before its end and look for the cache
    // afterwards.
    auto form = std::make_unique<TFormCloudStorage>(nullptr, Account("ftphostile"), std::vector<std::string>{});
    const std::string cache = form->CacheFolder();
    // The cache path ends in a slash, so the first parent_path() only strips that: "/x/cache/"
    // becomes "/x/cache", and the second gives "/x", the folder where "../evil" would land.
    const fs::path beside = fs::path(cache).parent_path().parent_path();
    WriteFile((beside / "evil").string(), "sentinel");
    form->show();
    ASSERT_TRUE(WaitIdle(*form, 1));
    // Only the plain name is listed; "../evil", "a/b", "..", "/abs/x" and the control character stay out.
    EXPECT_EQ(form->FileNames(), std::vector<std::string>{"good.jpg"});
    QTest::mouseClick(form->DownloadButton(), Qt::LeftButton);
    ASSERT_TRUE(WaitIdle(*form, 2));
    // An exact comparison, so a rejected name stored under some altered form would fail here too.
    EXPECT_EQ(FilesIn(cache), std::vector<std::string>{"good.jpg"});
    EXPECT_EQ(ReadAll((beside / "evil").string()), "sentinel");
    EXPECT_FALSE(fs::exists("/abs/x"));
    // "Open temp folder" shows the cache in the desktop's file browser.
    TUrlCatcher catcher;
    // Catches file links in place of the desktop. The handler is global and catcher is a local, so
    // it is unset again right after the click.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "Open");
    auto* openCache = form->findChild<QToolButton*>(QStringLiteral("scGPCharGlyphButton1"));
    ASSERT_NE(openCache, nullptr);
    QTest::mouseClick(openCache, Qt::LeftButton);
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    EXPECT_EQ(catcher.Opened, QStringList{QUrl::fromLocalFile(QString::fromStdString(cache)).toString()});
    const std::string log = Servers->FtpLog("ftphostile");
    EXPECT_NE(log.find("RETR good.jpg"), std::string::npos) << log;
    // This prefix covers both ".." and "../evil": such names must not even be asked for, let alone
    // written.
    EXPECT_EQ(log.find("RETR .."), std::string::npos) << log;
    EXPECT_EQ(log.find("RETR a/b"), std::string::npos) << log;
    form.reset();
    EXPECT_FALSE(fs::exists(cache));
}

TEST_F(CloudStorageWindow, WhileATransferRunsClicksStartNothingAndClosingIsRefused)
{
    ASSERT_TRUE(Servers->FtpReady());
    TFormCloudStorage form(nullptr, Account("ftpslow"), {"art"});
    std::vector<std::string> notices;
    // Catches the notice that a refused close gives; only the title is kept.
    form.OnNotify = [&](const std::string& title, const std::string&) { notices.push_back(title); };
    form.show();
    ASSERT_TRUE(WaitIdle(form, 1));
    TTempDir dir;
    const std::string file = dir.Path() + "/slow.bin";
    WriteFile(file, RandomBytes(1024 * 1024));
    ASSERT_TRUE(form.UploadFile(file));
    ASSERT_TRUE(form.Busy());
    LayOut();
    // Checked again after the layout, because the refusals below prove nothing once the upload has
    // ended.
    ASSERT_TRUE(form.Busy()) << "the slow server's upload ended at once";
    EXPECT_FALSE(form.RefreshButton()->isEnabled());
    QTest::mouseClick(form.RefreshButton(), Qt::LeftButton);
    QTest::mouseClick(form.DownloadButton(), Qt::LeftButton);
    EXPECT_FALSE(form.ListRemoteFolder());
    // The opening listing and the upload, with nothing added by the two clicks or the direct call.
    EXPECT_EQ(form.OperationsStarted(), 2);
    form.close();
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(notices, std::vector<std::string>{"File transfer in progress."});
    ASSERT_TRUE(WaitIdle(form, 2, 60000));
    // The refused clicks and the refused close must not have disturbed the transfer, so the file
    // has to arrive whole.
    EXPECT_EQ(Sha256(ReadAll(Servers->FtpRoot() + "/home/art/slow.bin")), Sha256(ReadAll(file)));
    form.close();
    EXPECT_FALSE(form.isVisible());
}

TEST_F(CloudStorageWindow, EveryFailureIsShownAndLeavesTheWindowClosable)
{
    ASSERT_TRUE(Servers->FtpReady());
    // A port nobody listens on.
    int closedPort = 0;
    {
        // The address is bound with port 0, which makes the system pick a free one, and
        // getsockname reads back which. The socket never listens and is closed at once, so a
        // connection to that port is refused.
        const int s = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
        closedPort = ntohs(a.sin_port);
        ::close(s);
    }
    struct TCase {
        const char* Name;
        TCloudAccount Account;
        std::string Folder;
        const char* Error;
    };
    // Differs from a working account only in its port, so the error can come from nothing else.
    TCloudAccount stopped = Account("ftps");
    stopped.Port = closedPort;
    const std::vector<TCase> cases = {
        {"wrong password", Account("ftps", "not-the-password"), "art", "The server refused the login."},
        {"missing folder", Account("ftps"), "no-such-folder", "The remote folder or file is not there, or not allowed."},
        {"stopped server", stopped, "art", "No connection to the server."},
        {"no TLS offered", Account("ftpplain"), "art", "The server offers no secure connection; nothing was sent to it."},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TFormCloudStorage form(nullptr, c.Account, {c.Folder});
        form.show();
        // A failed operation still counts as started, and the form must come back to idle after
        // it.
        ASSERT_TRUE(WaitIdle(form, 1));
        EXPECT_EQ(form.ProgressLabel()->text(), QString::fromLatin1(c.Error));
        EXPECT_FALSE(form.ActivityBar()->isVisible());
        EXPECT_TRUE(form.FileNames().empty());
        // Refresh stays available, so the user can try again without reopening the window.
        EXPECT_TRUE(form.RefreshButton()->isEnabled());
        form.close();
        EXPECT_FALSE(form.isVisible());
    }
    // The server without TLS never saw the account.
    const std::string plain = Servers->FtpLog("ftpplain");
    // The refusal has to come before the login: neither command may appear in the log, not merely
    // the password.
    EXPECT_EQ(plain.find("USER"), std::string::npos) << plain;
    EXPECT_EQ(plain.find("PASS"), std::string::npos) << plain;
}

TEST(CloudNames, OnlyPlainNamesAreFetchedAndListingsParse)
{
    // The edges matter here: 255 bytes is the longest name accepted, and leading dots are fine as
    // long as the whole name isn't "." or "..". The backslash is refused as well as the slash, and
    // bytes outside ASCII are allowed.
    const std::vector<std::pair<std::string, bool>> names = {
        {"good.jpg", true}, {"..", false}, {".", false}, {"../evil", false}, {"a/b", false}, {"/abs/x", false},
        {"a\\b", false}, {"bad\x07.jpg", false}, {"", false}, {std::string(255, 'x'), true}, {std::string(256, 'x'), false},
        {"..x", true}, {"ünï.jpg", true},
    };
    for (const auto& [name, plain] : names) EXPECT_EQ(IsPlainRemoteName(name), plain) << name;
    std::string type;
    TCloudEntry e;
    // The facts end at the first space and everything after it is the name, so the semicolons and
    // spaces in the name survive. The fact names come in mixed case on purpose: "Type" and "Size"
    // must be read as well as "modify".
    ASSERT_TRUE(ParseMLSDLine("Type=file;Size=12288;modify=20240102030405; name; with; semicolons.jpg", type, e));
    EXPECT_EQ(type, "file");
    EXPECT_EQ(e.Size, 12288);
    EXPECT_EQ(e.Modified, "20240102030405");
    EXPECT_EQ(e.Name, "name; with; semicolons.jpg");
    EXPECT_FALSE(ParseMLSDLine("no facts here", type, e));
    const TCloudAccount a{"h", 2121, "u", "p", ""};
    // User and password stay out of the address. An empty folder and "~" both mean the login
    // folder.
    EXPECT_EQ(CloudFolderURL(a, ""), "ftp://h:2121/");
    EXPECT_EQ(CloudFolderURL(a, "~"), "ftp://h:2121/");
    EXPECT_EQ(CloudFolderURL(a, "~/public html/x"), "ftp://h:2121/public%20html/x/");
    // In an FTP address a plain leading slash is relative to the login folder, so an absolute path
    // needs its first slash written as %2F. The slash already at the end isn't doubled.
    EXPECT_EQ(CloudFolderURL(a, "/srv/files/"), "ftp://h:2121/%2Fsrv/files/");
}

} // namespace
} // namespace quillora::test
