#pragma once
// The welcome window's view of the program: opening a recent artwork through the main window's
// commands, the desktop's file browser, and the system settings' choice to show the window at
// start-up. The assembly makes it with the welcome window.

#include "services/FormWelcome.h"

#include <functional>
#include <string>

namespace quillora {

class TFormMain;
class TUpdateController;

class TWelcomeHost : public IWelcomeHost {
public:
    explicit TWelcomeHost(TFormMain& window) : FWindow(window) {}
    bool OpenRecentArtwork(const std::string& entry, bool skipAddMRU) override;
    void ShowInFileBrowser(const std::string& path) override;
    bool ShowWelcomeAtStart() const override;
    void SetShowWelcomeAtStart(bool show) override;
    bool UpdateCheckDue() const override { return FUpdates && FUpdateCheckDue && FUpdateCheckDue(); }
    bool CheckForUpdateQuietly(std::function<void(bool found, const std::string& releaseDate)> done) override;
    void AttachUpdateButton(TFrameUpdateButton& button) override;
    bool FirstRun() const override;
    void ShowHelp() override;
    // The program's updater (made after this host) and its start-up schedule.
    void SetUpdates(TUpdateController* updates, std::function<bool()> checkDue)
    {
        FUpdates = updates;
        FUpdateCheckDue = std::move(checkDue);
    }

private:
    TFormMain& FWindow;
    TUpdateController* FUpdates = nullptr;
    std::function<bool()> FUpdateCheckDue;
};

// Makes the welcome window over the main window with its recent list in the user folder, and
// joins it to the window: the commands tell it of saved and opened documents, the File menu
// lists the recent artworks after "Import as Reference...", the start-up step shows it, and the
// tool-window toggler hides and restores it.
std::unique_ptr<TFormWelcome> MakeWelcomeWindow(TFormMain& window, IWelcomeHost& host);

// The settings window's "Update" button, beside "More options" on its App Menu page: it checks
// the chosen server (offering what it finds), and its server choice is the program's, kept in
// the casual settings between runs. Hidden while no update server is set up.
void PlaceSettingsUpdateButton(TFormMain& window, TUpdateController& updates);

// The Debug page's "Upload" button (developer level): opens the cloud storage window modally.
void PlaceCloudStorageButton(TFormMain& window);

// Both of the above, once the settings window exists (each places its button once).
void PlaceSettingsServiceButtons(TFormMain& window, TUpdateController& updates);

// Where the help window's shortcut pages lie, with a trailing "/": "Doc/" beside the program
// when it exists (the build writes them there), else in the factory data folder.
std::string HelpDocFolder();

} // namespace quillora
