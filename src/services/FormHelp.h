#pragma once
// TFormHelp: a small stay-on-top tool window showing the keyboard-shortcut page of the interface
// language ("Hotkeys <Language>.htm" in the program's Doc folder, English when the language has
// none), zoomed to the window's width. Web links open in the browser, local pages navigate,
// anything else is ignored. "Guide" opens the user guide copy in the user folder; the guide's
// download and the support page need their addresses, and say so when none is configured.
// GUI thread only.

#include "foundation/ui/SCFormBase.h"
#include "mainwindow/CommandContracts.h"

#include <QUrl>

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
    // "Guide": opens the local copy of the current language's guide; without one, tells that no
    // address for downloading it is configured. Returns whether a guide was opened.
    bool OpenUserGuide(int language);
    // The addresses of the guides' folder and of the support page; empty: none configured.
    std::string GuideBaseURL, SupportURL;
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
};

} // namespace quillora
