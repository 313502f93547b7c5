#pragma once
// TFormHelp: a small stay-on-top tool window showing the keyboard-shortcut page of the interface
// language ("Hotkeys <Language>.htm" in the program's Doc folder, English when the language has
// none), zoomed to the window's width. Web links open in the browser, local pages navigate,
// anything else is ignored. "Guide" opens the user guide's copy in the user folder, downloading
// it first (verified https, at most 64 MiB, written aside and renamed only when whole, with a
// progress box whose Abort cancels); the download and the support page need their addresses,
// and say so when none is configured. A change of interface language reloads the page in the
// new language. GUI thread only.

#include "foundation/ui/SCFormBase.h"
#include "mainwindow/CommandContracts.h"

#include <QUrl>

#include <cstdint>
#include <functional>
#include <string>

class QTextBrowser;
class QToolButton;

namespace quillora {

class TFormHelp : public TSCFormBase, public THelpCommands {
public:
    // docFolder: where the shortcut pages lie (with a trailing "/"); userFolder: where the user
    // guide's copy lies.
    TFormHelp(QWidget* owner, std::string docFolder, std::string userFolder);
    ~TFormHelp() override;

    // THelpCommands: the page of the current interface language, then the window shows.
    void ShowHelp() override;
    void ShowHelp(int language);
    // Navigates to the language's page, else the English page; false (console: "<path> not
    // found") when neither exists.
    bool LoadFile(int language);
    bool DocumentLoaded() const { return FDocumentLoaded; }
    QUrl Source() const;
    // Reloads the page in the new language once the window has been shown.
    void UpdateTranslation(int language);

    // "Hotkeys English.htm" for language 0, ...; English for a value out of range.
    static std::string PageName(int language);
    // "QuilloraUserGuide-zh_CN.pdf" for Chinese, "-fi" for Finnish, none for the others.
    static std::string GuideFileName(int language);
    // The page's zoom for a window width and the screen's pixels per inch: 1 at 450 pixels and 96.
    static double ZoomFor(int width, double dpi);
    double Zoom() const { return FZoom; }

    // Runs what a click on a link in the page does; returns whether it was followed.
    bool FollowLink(const QUrl& url);
    // "Guide": opens the local copy of the language's guide, downloading it first when there is
    // none; without an address, says so. Returns whether a guide was opened.
    bool OpenUserGuide(int language);
    // "Update": downloads the guide again (the copy there stays until a whole one replaces it),
    // then opens it.
    bool UpdateUserGuide(int language);
    // Fetches the guide into the user folder; false (the reason told) when it failed or the
    // painter cancelled. The copy there is replaced only by a whole download.
    bool DownloadUserGuide(int language);
    // The addresses of the guides' folder and of the support page; empty: none configured.
    std::string GuideBaseURL, SupportURL;
    // Certificate authorities for the download (empty: the system's store).
    std::string CAFile;
    // The largest guide taken.
    std::uint64_t MaxGuideBytes = 64ull << 20;
    // Opens a link or file with the desktop (the browser, the PDF viewer).
    std::function<void(const QUrl&)> OnOpenURL;

    QTextBrowser& Browser() { return *FBrowser; }

protected:
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void ApplyZoom();
    void Open(const QUrl& url);

    std::string FDocFolder, FUserFolder;
    QTextBrowser* FBrowser;
    QToolButton* FGuide;
    QFont FBaseFont;
    double FZoom = 1.0;
    bool FDocumentLoaded = false;
    bool FDocumentDisplayed = false;
    int FLanguage = 0;
    int FLanguageListener = 0;
    bool FDownloading = false;
};

} // namespace quillora
