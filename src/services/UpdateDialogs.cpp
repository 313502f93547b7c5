#include "services/UpdateDialogs.h"

#include "foundation/Console.h"
#include "foundation/GlobalPaths.h"
#include "foundation/Language.h"
#include "foundation/Version.h"
#include "foundation/ui/MessageForm.h"
#include "foundation/ui/ModalAnswerer.h"
#include "foundation/ui/UIHelpers.h"
#include "platform/ui/Desktop.h"
#include "services/NetworkManager.h"

#include <QActionGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace quillora {

namespace {

template <typename T>
T* Named(T* widget, const char* name, const QString& accessible = {})
{
    widget->setObjectName(QString::fromLatin1(name));
    widget->setAccessibleName(accessible.isEmpty() ? QString::fromLatin1(name) : accessible);
    return widget;
}

std::string DateText(std::chrono::sys_seconds t, const char* format)
{
    const std::chrono::year_month_day ymd(std::chrono::floor<std::chrono::days>(t));
    char buf[32];
    std::snprintf(buf, sizeof buf, format, int(ymd.year()), unsigned(ymd.month()), unsigned(ymd.day()));
    return buf;
}

} // namespace

// ---- "Update Available"

TDialogNewUpdate::TDialogNewUpdate(QWidget* owner) : TSCFormBase(owner)
{
    setObjectName(QStringLiteral("DialogNewUpdate"));
    SetCaption(Tr("Update Available"));
    setWindowTitle(Tr("Update Available"));
    auto* client = ClientPanel();
    FGrid = new QGridLayout(client);
    FMsg = Named(new QLabel(Tr("Do you want to update now?"), client), "Label_Msg");
    FDates = Named(new QWidget(client), "Panel_Dates");
    auto* dates = new QHBoxLayout(FDates);
    FCurrent = Named(new QLabel(FDates), "Label_Current_Version");
    FNew = Named(new QLabel(FDates), "Label_New_Version");
    dates->addWidget(new QLabel(QStringLiteral("v."), FDates));
    dates->addWidget(FCurrent);
    dates->addWidget(new QLabel(QStringLiteral("\u2192"), FDates));
    dates->addWidget(new QLabel(QStringLiteral("v."), FDates));
    dates->addWidget(FNew);
    dates->addStretch();
    FWhatsNew = Named(new QLabel(client), "Label_WhatsNew", Tr("What's New"));
    FWhatsNew->setTextFormat(Qt::RichText);
    FWhatsNew->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    connect(FWhatsNew, &QLabel::linkActivated, this, [this](const QString&) {
        if (!FWhatsNewURL.empty()) OpenURL(FWhatsNewURL);
    });
    FWhatsNew->hide();
    FLater = Named(new QPushButton(Tr("&Later"), client), "ButtonNoThanks", Tr("Later"));
    FUpdate = Named(new QPushButton(Tr("&Update"), client), "OKBtn", Tr("Update"));
    FUpdate->setDefault(true);
    connect(FLater, &QPushButton::clicked, this, &QDialog::reject);
    connect(FUpdate, &QPushButton::clicked, this, &QDialog::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(FLater);
    buttons->addWidget(FUpdate);
    FGrid->addWidget(FMsg, 0, 0);
    FGrid->addWidget(FDates, 1, 0);
    FGrid->addWidget(FWhatsNew, 2, 0);
    FGrid->addLayout(buttons, 3, 0);
    resize(360, 180);
}

int TDialogNewUpdate::ShowDialog(const QString& newVersion, const QString& currentVersion)
{
    FCurrent->setText(currentVersion);
    FNew->setText(newVersion == currentVersion ? newVersion + QStringLiteral("(upd)") : newVersion);
    SetCaption(Tr("Update Available"));
    FLater->setEnabled(true);
    return TModalAnswerer::Exec(*this, FMsg->text() + QStringLiteral(" v.") + FCurrent->text() + QStringLiteral(" -> v.") + FNew->text());
}

void TDialogNewUpdate::SetAPPXMode(bool value)
{
    FDates->setVisible(!value);
    FWhatsNew->setVisible(!value && !FWhatsNewURL.empty());
    FGrid->setRowStretch(0, value ? 15 : 0);
    FGrid->setRowStretch(3, value ? 85 : 0);
}

QString TDialogNewUpdate::NewVersionText() const { return FNew->text(); }
QString TDialogNewUpdate::CurrentVersionText() const { return FCurrent->text(); }

void TDialogNewUpdate::SetWhatsNewURL(const std::string& url)
{
    FWhatsNewURL = url;
    FWhatsNew->setText(QStringLiteral("<a href=\"#\">") + Tr("What's New") + QStringLiteral("</a>"));
    FWhatsNew->setVisible(!url.empty() && FDates->isVisibleTo(this));
}

// ---- the "Update" button

TFrameUpdateButton::TFrameUpdateButton(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrameUpdateButton"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    FButton = Named(new QToolButton(this), "Button_Update_Now", Tr("Update"));
    FButton->setPopupMode(QToolButton::MenuButtonPopup);
    FMenu = Named(new QMenu(FButton), "PM_Update_Server");
    auto* group = new QActionGroup(FMenu);
    FServer1 = FMenu->addAction(QString());
    FServer2 = FMenu->addAction(QString());
    FServer1->setObjectName(QStringLiteral("Server11"));
    FServer2->setObjectName(QStringLiteral("Server21"));
    for (QAction* a : {FServer1, FServer2}) {
        a->setCheckable(true);
        group->addAction(a);
        connect(a, &QAction::triggered, this, [this] {
            if (OnServerChosen) OnServerChosen(ServerOption());
        });
    }
    FServer1->setChecked(true);
    FButton->setMenu(FMenu);
    layout->addWidget(FButton);
    connect(FButton, &QToolButton::clicked, this, [this] { Clicked(); });
    UpdateTranslation();
    FLanguageListener = AddLanguageChangeListener([this] { UpdateTranslation(); });
}

TFrameUpdateButton::~TFrameUpdateButton() { RemoveLanguageChangeListener(FLanguageListener); }

void TFrameUpdateButton::SetHint(const char* msgid)
{
    FHint = msgid;
    FButton->setToolTip(FHint ? Tr(FHint) : QString());
}

int TFrameUpdateButton::ServerOption() const
{
    if (FServer1->isChecked()) return 0;
    if (FServer2->isChecked()) return 1;
    return -1;
}

void TFrameUpdateButton::SetServerOption(int option)
{
    (std::clamp(option, 0, OptionCount() - 1) == 1 ? FServer2 : FServer1)->setChecked(true);
}

void TFrameUpdateButton::CycleServerOption() { SetServerOption(ServerOption() == 0 ? 1 : 0); }

void TFrameUpdateButton::UpdateTranslation()
{
    FButton->setText(Tr("Update"));
    FServer1->setText(Tr("Server 1"));
    FServer1->setToolTip(Tr("The primary update server"));
    FServer2->setText(Tr("Server 2") + QStringLiteral(" (") + Tr("includes beta") + QStringLiteral(")"));
    FServer2->setToolTip(Tr("The alternate update server, with beta builds"));
    if (FHint) FButton->setToolTip(Tr(FHint));
}

void TFrameUpdateButton::Clicked()
{
    if (!FButton->isEnabled()) return;
    FButton->setEnabled(false);
    struct TEnableAgain {
        QToolButton* Button;
        ~TEnableAgain() { Button->setEnabled(true); }
    } again{FButton};
    if (OnClick) OnClick();
}

// ---- the controller

TUpdateController::TUpdateController(QWidget* window, TServicesConfig config) : FWindow(window), FUpdater(std::move(config)) {}

TUpdateController::~TUpdateController() = default;

void TUpdateController::CheckUpdate()
{
    if (!Available()) {
        ConsoleSay("Check for update: no update server is set up.");
        return;
    }
    if (!Execute(FServerOption, false)) ConsoleSay("Check for update: a check is already running.");
}

bool TUpdateController::Execute(int option, bool silent, bool noDialog)
{
    if (FUpdater.CheckingInProgress()) return false;
    SetServerOption(option);
    const bool started = FUpdater.StartCheck(FServerOption, [this, silent, noDialog](const TUpdateCheck& check) {
        QMetaObject::invokeMethod(this, [this, check, silent, noDialog] { Finish(check, silent, noDialog); }, Qt::QueuedConnection);
    });
    if (started && OnCheckStarted) OnCheckStarted();
    return started;
}

bool TUpdateController::CheckQuietly(std::function<void(const TUpdateCheck& check, const std::string& releaseDate)> done)
{
    const bool started = FUpdater.StartCheck(0, [this, done = std::move(done)](const TUpdateCheck& check) {
        QMetaObject::invokeMethod(
            this,
            [this, check, done] {
                const TUpdateInfo info = FUpdater.UpdateInfo();
                done(check, check.Result == 1 && info.DateTime ? DateText(*info.DateTime, "%04d-%02u-%02u") : std::string());
                if (OnCheckFinishedObserver) OnCheckFinishedObserver(check);
            },
            Qt::QueuedConnection);
    });
    if (started && OnCheckStarted) OnCheckStarted();
    return started;
}

void TUpdateController::AttachButton(TFrameUpdateButton* button, bool noDialog)
{
    FButtons.push_back(button);
    button->SetServerOption(FServerOption);
    button->OnServerChosen = [this](int option) { SetServerOption(option); };
    button->OnClick = [this, button, noDialog] {
        if (!TNetworkManager::IsInternetConnected()) {
            ShowErrorDialog(Tr("Error Notice"), Tr("No internet connection detected.") + QStringLiteral("\r\r") +
                                                    Tr("Please connect to the internet and try again."), false);
            return;
        }
        if (!Execute(button->ServerOption(), false, noDialog)) ConsoleSay("Update: a check is already running.");
    };
    connect(button, &QObject::destroyed, this, [this, button] { std::erase(FButtons, button); });
}

void TUpdateController::SetServerOption(int option)
{
    option = std::clamp(option, 0, 1);
    const bool changed = option != FServerOption;
    FServerOption = option;
    for (TFrameUpdateButton* b : FButtons) b->SetServerOption(option);
    if (changed && OnServerOptionChanged) OnServerOptionChanged(option);
}

void TUpdateController::DownloadError() { SetServerOption(FServerOption == 0 ? 1 : 0); }

void TUpdateController::Finish(const TUpdateCheck& check, bool silent, bool noDialog)
{
    const QString version = QString::fromStdString(ProgramVersion());
    if (check.Result == 1) {
        const TUpdateInfo info = FUpdater.UpdateInfo();
        bool update = noDialog;
        if (!noDialog) {
            TDialogNewUpdate dialog(FWindow);
            dialog.SetWhatsNewURL(FUpdater.HostServer().ServerType == TServerType::stHttps ? ServicesConfig().UpdateLogPage : std::string());
            const QString newVersion = QString::fromStdString(DateText(*info.DateTime, "%04d.%02u.%02u"));
            update = dialog.ShowDialog(newVersion, QString::fromStdString(BuildDateText())) == QDialog::Accepted;
        }
        if (update) {
            const std::string url = FUpdater.UpdaterPageURL();
            if (url.empty()) {
                ConsoleSay("Update: the server names no update page.");
            } else {
                if (OnBeforeInstall) OnBeforeInstall(info.Filename, FUpdater.HostServer().Folder, DateText(*info.DateTime, "%04d-%02u-%02u"));
                OpenURL(url);
            }
        }
    } else if (check.Result == 0) {
        if (!silent)
            ShowInfoDialog(QStringLiteral("Quillora x64 v. ") + version, Tr("Your copy is up-to-date."), false);
    } else {
        if (!silent && check.ShowError)
            ShowErrorDialog(Tr("Error Notice"), Tr("There was a network error: ") + QString::fromStdString(check.Error) + QStringLiteral(". ") +
                                                    Tr("Please try again later."), false);
        if (check.ShowError) DownloadError();
    }
    if (OnCheckFinishedObserver) OnCheckFinishedObserver(check);
}

} // namespace quillora
