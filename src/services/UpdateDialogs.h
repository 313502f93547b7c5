#pragma once
// The updater's windows: "Update Available" (TDialogNewUpdate), the "Update" button with its
// choice of server (TFrameUpdateButton), and the controller that runs a check for the Help menu's
// "Check for update" and for the buttons: the check on a worker, its outcome on the GUI thread.

#include "mainwindow/CommandContracts.h"
#include "services/AutoUpdater.h"
#include "foundation/ui/SCFormBase.h"

#include <QObject>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

class QAction;
class QGridLayout;
class QLabel;
class QMenu;
class QPushButton;
class QToolButton;
class QWidget;

namespace quillora {

class TDialogNewUpdate : public TSCFormBase {
public:
    explicit TDialogNewUpdate(QWidget* owner = nullptr);
    // Shows the dialog modally (through TModalAnswerer); QDialog::Accepted for "Update".
    int ShowDialog(const QString& newVersion, const QString& currentVersion);
    // Hides the versions and "What's New" (a store build that updates itself).
    void SetAPPXMode(bool value);
    QString NewVersionText() const;
    QString CurrentVersionText() const;
    // The page "What's New" opens; hidden while empty.
    void SetWhatsNewURL(const std::string& url);

private:
    QLabel* FMsg = nullptr;
    QWidget* FDates = nullptr;
    QLabel* FCurrent = nullptr;
    QLabel* FNew = nullptr;
    QLabel* FWhatsNew = nullptr;
    QPushButton* FLater = nullptr;
    QPushButton* FUpdate = nullptr;
    QGridLayout* FGrid = nullptr;
    std::string FWhatsNewURL;
};

class TFrameUpdateButton : public QWidget {
public:
    explicit TFrameUpdateButton(QWidget* parent = nullptr);
    ~TFrameUpdateButton() override;
    QToolButton* Button() const { return FButton; }
    // The button's hint, kept untranslated so that it follows a language change.
    void SetHint(const char* msgid);
    // The checked server: 0 "Server 1", 1 "Server 2"; written values are clamped.
    int ServerOption() const;
    void SetServerOption(int option);
    int OptionCount() const { return 2; }
    bool UseAlternateServer() const { return ServerOption() == 1; }
    void CycleServerOption();
    // Texts in the interface's language; runs again on every language change.
    void UpdateTranslation();
    // Runs on a click; the button is disabled until it returns.
    std::function<void()> OnClick;
    // The painter picked a server from the menu.
    std::function<void(int option)> OnServerChosen;

private:
    void Clicked();
    QToolButton* FButton = nullptr;
    QMenu* FMenu = nullptr;
    QAction* FServer1 = nullptr;
    QAction* FServer2 = nullptr;
    const char* FHint = nullptr;
    int FLanguageListener = 0;
};

class TUpdateController : public QObject, public TUpdateCommands {
public:
    explicit TUpdateController(QWidget* window, TServicesConfig config = ServicesConfig());
    ~TUpdateController() override;

    TAutoUpdater& Updater() { return FUpdater; }
    bool Available() const { return FUpdater.Available(); }
    // "Check for update": a check of the current server, answered with a box in every case.
    void CheckUpdate() override;
    // Starts a check of server option (silent: no box unless an update is found; noDialog: a
    // found update opens its page without asking first); false while one runs.
    bool Execute(int option, bool silent, bool noDialog = false);
    // Starts a check of Server 1 whose outcome goes to done on the GUI thread, with no box at all
    // (the welcome window's notice); false while a check runs.
    bool CheckQuietly(std::function<void(const TUpdateCheck& check, const std::string& releaseDate)> done);
    // A button whose server choice the checks use and whose choice a download error cycles.
    // noDialog: the button's click opens a found update's page at once (the welcome window's).
    // Without a network connection a click says so and checks nothing.
    void AttachButton(TFrameUpdateButton* button, bool noDialog = false);
    int ServerOption() const { return FServerOption; }
    // The server the checks use, shown checked on every attached button (clamped to 0..1).
    void SetServerOption(int option);
    // Each change of the server, by a button's menu or by a download error (the program keeps it).
    std::function<void(int option)> OnServerOptionChanged;

    // Before "Update" opens the page: the page's file name, the server and the release date.
    std::function<void(const std::string& file, const std::string& host, const std::string& date)> OnBeforeInstall;
    // Each check that started (the program keeps the time of the last one).
    std::function<void()> OnCheckStarted;
    // Each finished check, on the GUI thread, after its boxes (for the caption and tests).
    std::function<void(const TUpdateCheck&)> OnCheckFinishedObserver;

private:
    void Finish(const TUpdateCheck& check, bool silent, bool noDialog);
    void DownloadError();

    QWidget* FWindow;
    int FServerOption = 0;
    std::vector<TFrameUpdateButton*> FButtons;
    TAutoUpdater FUpdater;  // last: its worker ends before the rest goes
};

} // namespace quillora
