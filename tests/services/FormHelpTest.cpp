// The help window: which shortcut page it shows, its zoom, the links it follows, the guide.
#include "services/FormHelp.h"

#include "foundation/Console.h"
#include "foundation/Language.h"
#include "foundation/ui/ModalAnswerer.h"

#include <QTemporaryDir>
#include <QScreen>
#include <QTextBrowser>

#include <gtest/gtest.h>

#include <fstream>

namespace quillora {
namespace {

// Runs the help window against real files in a temporary folder, with one subfolder for the
// shipped pages and one for the user's guides. The fixture gives the window a console, a handler
// that answers its questions, and a callback in place of a real browser. Tests write the pages
// they need, call the window, then compare its source, its text and the recorded URLs and
// questions. The UI language is shared by the whole process, so the test that changes it also puts
// it back.
void Write(const QString& path, const std::string& text)
{
    std::ofstream f(path.toStdString(), std::ios::binary);
    f << text;
}

class FormHelp : public testing::Test {
protected:
    void SetUp() override
    {
        SetConsole(&FConsole);
        // The first button is pressed for the user, so a message cannot stop the run waiting for a
        // click; a question without buttons gets an empty answer.
        TModalAnswerer::SetHandler([this](const TModalQuestion& q) {
            Asked.push_back(q.Text);
            return q.Buttons.isEmpty() ? QString() : q.Buttons.front();
        });
        Docs = Dir.path() + "/Doc/";
        QDir().mkpath(Docs);
        User = Dir.path() + "/user/";
        QDir().mkpath(User);
        // Built last, because it takes the folder names by value of the strings set above and may
        // report to the console and handler already installed.
        Help = std::make_unique<TFormHelp>(nullptr, Docs.toStdString(), User.toStdString());
        Help->OnOpenURL = [this](const QUrl& url) { Opened.push_back(url); };
    }
    void TearDown() override
    {
        // The window goes first, while the console and the handler, which captures this fixture,
        // are still in place.
        Help.reset();
        TModalAnswerer::SetHandler({});
        SetConsole(nullptr);
    }
    bool ConsoleShows(const std::string& text) const
    {
        for (const TConsoleLine& line : FConsole.Lines())
            if (line.Text.find(text) != std::string::npos) return true;
        return false;
    }

    TConsole FConsole;
    QTemporaryDir Dir;
    QString Docs, User;
    std::unique_ptr<TFormHelp> Help;
    std::vector<QUrl> Opened;
    std::vector<QString> Asked;
};

TEST_F(FormHelp, PageOfTheLanguageElseEnglishElseNothing)
{
    const int korean = int(TUILanguage::uiKorean), german = int(TUILanguage::uiGerman);
    // The folder is still empty, so the Korean page and the English fallback are both missing; the
    // console then names the English page.
    EXPECT_FALSE(Help->LoadFile(korean)) << "neither page";
    EXPECT_FALSE(Help->DocumentLoaded());
    EXPECT_TRUE(ConsoleShows((Docs + "Hotkeys English.htm not found").toStdString()));

    Write(Docs + "Hotkeys English.htm", "<html><body><p>English keys</p></body></html>");
    Write(Docs + "Hotkeys German.htm", "<html><body><p>Deutsche Tasten</p></body></html>");
    // With only English and German pages on disk, Korean falls back to English, and so does 99.
    struct TCase {
        int Language;
        const char* Page;
        const char* Text;
    } cases[] = {
        {korean, "Hotkeys English.htm", "English keys"},
        {german, "Hotkeys German.htm", "Deutsche Tasten"},
        {0, "Hotkeys English.htm", "English keys"},
        {99, "Hotkeys English.htm", "English keys"},
    };
    for (const TCase& c : cases) {
        EXPECT_TRUE(Help->LoadFile(c.Language)) << c.Language;
        EXPECT_EQ(Help->Source(), QUrl::fromLocalFile(Docs + c.Page)) << c.Language;
        EXPECT_TRUE(Help->Browser().toPlainText().contains(c.Text)) << c.Language;
    }
}

TEST_F(FormHelp, AChangeOfLanguageReloadsTheShownPage)
{
    Write(Docs + "Hotkeys English.htm", "<html><body><p>English keys</p></body></html>");
    Write(Docs + "Hotkeys German.htm", "<html><body><p>Deutsche Tasten</p></body></html>");
    // Kept so that the last line can restore the setting for tests that run later in the same
    // process.
    const int before = UILanguageSetting().Index;
    // Starting from index 0 makes the switch to German a real change, whichever language was set
    // before.
    SetUILanguage(0);
    // A window not yet shown stays as it is; a shown one follows every change.
    SetUILanguage(int(TUILanguage::uiGerman));
    EXPECT_FALSE(Help->DocumentLoaded());
    Help->ShowHelp();
    EXPECT_EQ(Help->Source(), QUrl::fromLocalFile(Docs + "Hotkeys German.htm"));
    SetUILanguage(int(TUILanguage::uiKorean));  // no page of its own
    EXPECT_EQ(Help->Source(), QUrl::fromLocalFile(Docs + "Hotkeys English.htm"));
    SetUILanguage(int(TUILanguage::uiGerman));
    EXPECT_TRUE(Help->Browser().toPlainText().contains("Deutsche Tasten"));
    // A window that is gone is no longer told.
    Help.reset();
    // The window is already destroyed here; if it were still registered for language changes, this
    // call would reach a dead object.
    SetUILanguage(0);
    SetUILanguage(before);
}

TEST_F(FormHelp, ZoomFollowsTheWidth)
{
    // The expected values follow width / 450 * 96 / dpi: 900 at 96 gives 2.0 and 450 at 192 gives
    // 0.5. A dpi of 0 gives the same zoom as 96 instead of a division by zero.
    struct TCase {
        int Width;
        double Dpi, Zoom;
    } cases[] = {{450, 96, 1.0}, {900, 96, 2.0}, {450, 192, 0.5}, {225, 96, 0.5}, {450, 0, 1.0}};
    for (const TCase& c : cases) EXPECT_DOUBLE_EQ(TFormHelp::ZoomFor(c.Width, c.Dpi), c.Zoom) << c.Width << " " << c.Dpi;

    Write(Docs + "Hotkeys English.htm", "<html><body><p>keys</p></body></html>");
    Help->ShowHelp(0);
    Help->resize(900, 500);
    const double dpi = Help->screen()->logicalDotsPerInch();
    // Compared with the width the window really has and the dpi of the real screen, since neither
    // need match the table.
    EXPECT_DOUBLE_EQ(Help->Zoom(), TFormHelp::ZoomFor(Help->width(), dpi));
    const double wide = Help->Browser().document()->defaultFont().pointSizeF();
    Help->resize(450, 500);
    const double narrow = Help->Browser().document()->defaultFont().pointSizeF();
    // The factors reduce to 900 / actual width. At 450 that is 2.0; if the window stops shrinking
    // at 500, it is 1.8. The tolerance leaves room for rounding of the font size.
    EXPECT_NEAR(wide / narrow, double(900) / double(Help->width()) * (450.0 / 900.0) * 2.0, 0.05)
        << "half the width, half the font";
}

TEST_F(FormHelp, OnlyWebLinksOpenAndLocalPagesNavigate)
{
    Write(Docs + "Hotkeys English.htm", "<html><body><a href='more.htm'>more</a></body></html>");
    Write(Docs + "more.htm", "<html><body><p>More keys</p></body></html>");
    // Lies one level above the Doc folder and really exists, so "../secret.htm" must be refused
    // for where it points and not because the file is missing.
    Write(Dir.path() + "/secret.htm", "<html><body><p>outside</p></body></html>");
    ASSERT_TRUE(Help->LoadFile(0));
    struct TCase {
        const char* Url;
        bool Followed, Opened;
    } cases[] = {
        {"https://example.org/a", true, true},
        {"http://example.org/b", true, true},
        {"javascript:alert(1)", false, false},
        {"file:///etc/passwd", false, false},
        {"mailto:x@example.org", false, false},
        {"../secret.htm", false, false},
        {"more.htm", true, false},
    };
    for (const TCase& c : cases) {
        // Emptied for each link, so that Opened tells about this link alone.
        Opened.clear();
        EXPECT_EQ(Help->FollowLink(QUrl(c.Url)), c.Followed) << c.Url;
        EXPECT_EQ(!Opened.empty(), c.Opened) << c.Url;
    }
    // "more.htm" is the last case, so the browser still shows the page it led to.
    EXPECT_TRUE(Help->Browser().toPlainText().contains("More keys"));
}

TEST_F(FormHelp, GuideByLanguageAndWithoutAnAddress)
{
    EXPECT_EQ(TFormHelp::GuideFileName(int(TUILanguage::uiChinese)), "QuilloraUserGuide-zh_CN.pdf");
    EXPECT_EQ(TFormHelp::GuideFileName(int(TUILanguage::uiFinnish)), "QuilloraUserGuide-fi.pdf");
    EXPECT_EQ(TFormHelp::GuideFileName(int(TUILanguage::uiJapanese)), "QuilloraUserGuide.pdf");
    // No guide has been written yet, so the call fails after showing a message, which the
    // fixture's handler answers and records.
    EXPECT_FALSE(Help->OpenUserGuide(int(TUILanguage::uiJapanese)));
    EXPECT_TRUE(Opened.empty());
    ASSERT_FALSE(Asked.empty()) << "a message says there is no guide and no address";
    Write(User + "QuilloraUserGuide-zh_CN.pdf", "%PDF-1.4");
    EXPECT_TRUE(Help->OpenUserGuide(int(TUILanguage::uiChinese)));
    ASSERT_EQ(Opened.size(), 1u);
    // The guide found in the user folder goes out through OnOpenURL as a file URL, although
    // FollowLink refuses such a URL when it comes from a page.
    EXPECT_EQ(Opened[0], QUrl::fromLocalFile(User + "QuilloraUserGuide-zh_CN.pdf"));
}

} // namespace
} // namespace quillora
