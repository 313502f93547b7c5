#include "app/WelcomeHost.h"

#include "foundation/GlobalPaths.h"
#include "mainwindow/ConfigStores.h"
#include "mainwindow/FormMain.h"
#include "mainwindow/FormMainCommands.h"
#include "mainwindow/Notificator.h"
#include "foundation/ui/UIHelpers.h"
#include "platform/ui/Desktop.h"
#include "settings/FormSettings.h"
#include "panels/RollUpPanel.h"
#include "services/FormCloudStorage.h"
#include "services/UpdateDialogs.h"

#include <QAction>
#include <QBoxLayout>
#include <QPushButton>
#include <QToolButton>
#include <QCoreApplication>
#include <QFileInfo>

namespace quillora {

bool TWelcomeHost::OpenRecentArtwork(const std::string& entry, bool skipAddMRU)
{
    TMainCommands& commands = FWindow.Commands();
    if (commands.ArtworkLoading() || !FWindow.Session()) return false;
    if (!commands.PromptSaveArtwork(TPromptType::ptPaperChange, "")) return false;
    return commands.LoadArtworkWithChecking(entry + ".qaw", false, skipAddMRU);
}

void TWelcomeHost::ShowInFileBrowser(const std::string& path) { ShowInExplorer(path, true); }

bool TWelcomeHost::ShowWelcomeAtStart() const
{
    const TPaintingSession* s = FWindow.Session();
    return s ? s->Settings().Checked(TSettingId::sCheckBox_Show_Welcome) : true;
}

void TWelcomeHost::SetShowWelcomeAtStart(bool show)
{
    if (TPaintingSession* s = FWindow.Session()) s->Settings().SetChecked(TSettingId::sCheckBox_Show_Welcome, show);
}

bool TWelcomeHost::CheckForUpdateQuietly(std::function<void(bool found, const std::string& releaseDate)> done)
{
    if (!FUpdates || !FUpdates->Available()) return false;
    return FUpdates->CheckQuietly([done = std::move(done)](const TUpdateCheck& check, const std::string& releaseDate) {
        done(check.Result == 1, releaseDate);
    });
}

void TWelcomeHost::AttachUpdateButton(TFrameUpdateButton& button)
{
    if (FUpdates) FUpdates->AttachButton(&button, true);
}

bool TWelcomeHost::FirstRun() const { return FWindow.Life().FirstRun; }

void TWelcomeHost::ShowHelp() { FWindow.Commands().RunAction(QStringLiteral("Action_Help")); }

std::unique_ptr<TFormWelcome> MakeWelcomeWindow(TFormMain& window, IWelcomeHost& host)
{
    auto welcome = std::make_unique<TFormWelcome>(&window, host, QString::fromStdString(GetUserDataFolder() + "RecentFiles.txt"),
                                                  &MainConfigStore().Ini());
    TFormWelcome* w = welcome.get();
    TMainCommands& commands = window.Commands();
    commands.SetRecentArtworksOptional(w);
    TMRUFiles& recent = w->RecentFiles();
    recent.SetMenuItem(commands.Action(QStringLiteral("Action_ImportAsReference")));
    recent.OnClick = [w, &host](const QString& entry) {
        const bool first = !w->RecentFiles().Files().isEmpty() && w->RecentFiles().Files().first() == entry;
        host.OpenRecentArtwork(entry.toStdString(), first);
    };
    window.Life().OnWelcome = [w](bool artworkLoaded) { w->StartUp(artworkLoaded); };
    ToolWinToggler().Welcome = w;
    // Gone, it is no one's to show (the program's end, a second run in the same process).
    QObject::connect(w, &QObject::destroyed, [w] {
        if (ToolWinToggler().Welcome == w) ToolWinToggler().Welcome = nullptr;
    });
    return welcome;
}

void PlaceSettingsUpdateButton(TFormMain& window, TUpdateController& updates)
{
    static constexpr const char* Section = "FormSettings";
    static constexpr const char* Key = "UpdateServerOption";
    updates.SetServerOption(CasualConfigStore().ReadInteger(Section, Key, 0));
    updates.OnServerOptionChanged = [](int option) { CasualConfigStore().WriteInteger(Section, Key, option); };
    auto* settings = dynamic_cast<TFormSettings*>(window.Commands().Hooks.Settings);
    QToolButton* more = settings ? settings->findChild<QToolButton*>(QStringLiteral("Button_More_Options")) : nullptr;
    if (!more || settings->findChild<TFrameUpdateButton*>(QStringLiteral("FrameUpdateButton"))) return;  // not made yet, or placed
    auto* button = new TFrameUpdateButton(more->parentWidget());
    button->SetHint("Check for update");
    button->setVisible(updates.Available());
    if (!settings->InsertGridButtonAfter(*more, *button)) {
        delete button;
        return;
    }
    updates.AttachButton(button);
}

namespace {

void AddCloudStorageButton(TFormMain& window, TFormSettings& settings)
{
    TRollUpPanel* section = settings.Section("scExPanel_Debug");
    if (!section || section->findChild<QPushButton*>(QStringLiteral("ButtonTestUpload"))) return;
    auto* button = new QPushButton(Tr("Upload"), section->Content());
    button->setObjectName(QStringLiteral("ButtonTestUpload"));
    button->setProperty("quilloraMsgId", QStringLiteral("Upload"));  // re-translated with the page
    section->ContentLayout()->addWidget(button);
    QObject::connect(button, &QPushButton::clicked, &window, [&window] {
        window.SetPauseForDialogInteraction(true);
        ShowCloudStorage(&window, [&window](const std::string& title, const std::string& text) {
            window.Aids().Notificator().ShowNotification(title, text);
        });
        window.SetPauseForDialogInteraction(false);
    });
}

} // namespace

void PlaceCloudStorageButton(TFormMain& window)
{
    auto* settings = dynamic_cast<TFormSettings*>(window.Commands().Hooks.Settings);
    if (!settings) return;
    // On the Debug page, once that page is made.
    settings->WhenDebugPageBuilt([&window, settings] { AddCloudStorageButton(window, *settings); });
}

void PlaceSettingsServiceButtons(TFormMain& window, TUpdateController& updates)
{
    PlaceSettingsUpdateButton(window, updates);
    PlaceCloudStorageButton(window);
}

std::string HelpDocFolder()
{
    const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/Doc/");
    if (QFileInfo(beside).isDir()) return beside.toStdString();
    return FindDefaultDataFolder() + "Doc/";
}

} // namespace quillora
