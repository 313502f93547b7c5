#include "mainwindow/SettingsArchiveCommands.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QStandardPaths>

#include "files/SettingsArchive.h"
#include "foundation/Files.h"
#include "foundation/GlobalPaths.h"
#include "foundation/Console.h"
#include "foundation/ui/DialogProgress.h"
#include "foundation/ui/MessageForm.h"
#include "foundation/ui/ModalAnswerer.h"
#include "mainwindow/FormMain.h"
#include "mainwindow/FormMainCommands.h"
#include "platform/ui/Desktop.h"

namespace quillora {

namespace {

QString DocumentsFolder() { return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation); }

TSettingsArchive ArchiveOfTheSettings() { return TSettingsArchive(GlobalPaths().INIFileCustomPath, GetConfigFileName()); }

bool ConfirmLosingSettings()
{
    return ShowMessageDialog(QObject::tr("Warning"),
                             QObject::tr("If proceed with this operation, all the current settings would be lost.") + " " +
                                 QObject::tr("Do you want to proceed?"),
                             mbYes | mbCancel, 90, QColor(230, 160, 0), false) == mrYes;
}

// The archive's file chosen in a dialog; "" when cancelled.
QString ChooseArchive(QWidget* parent, bool save)
{
    QFileDialog dialog(parent, save ? QObject::tr("Export Settings") : QObject::tr("Import Settings"), DocumentsFolder(),
                       "(Zip File) (*.zip)");
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setDefaultSuffix("zip");
    dialog.selectFile(save ? QString::fromStdString("QuilloraSettings_" + TimeStampString()) : QString("QuilloraSettings"));
    if (TModalAnswerer::Exec(dialog, dialog.windowTitle()) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().first();
}

// The progress dialog as the archive reports to it; its Abort cancels.
TArchiveProgress ProgressOf(TDialogProgress& dialog)
{
    return [&dialog](std::string_view step, std::uint64_t done, std::uint64_t total) {
        dialog.SetDetailText(QString::fromUtf8(step.data(), qsizetype(step.size())));
        dialog.ShowProgress(float(total ? double(done) / double(total) : 1.0));
        QCoreApplication::processEvents();
        return !dialog.UserAbort;
    };
}

// After an import or a reset nothing of this run writes into the settings folder again.
void StopWritingSettings(TFormMain& window)
{
    StopSettingsFolderWrites();
    window.Stored().SettingsReplaced = true;
}

void ExportSettings(TFormMain& window)
{
    const QString file = ChooseArchive(&window, true);
    if (file.isEmpty()) return;
    // The archive holds what the painter sees now: written as quitting writes it.
    if (!window.Stored().SettingsReplaced) window.Stored().WriteNow();
    TDialogProgress progress(&window);
    progress.SetCustomCaption(QObject::tr("Settings Export"));
    progress.ShowMessage(QObject::tr("Exporting settings"));
    progress.show();
    try {
        ArchiveOfTheSettings().Export(file.toStdString(), ProgressOf(progress));
    } catch (const std::exception& e) {
        progress.close();
        ShowErrorDialog(QObject::tr("Error"), QObject::tr("Error exporting settings: %1").arg(QString::fromStdString(e.what())), false);
        return;
    }
    progress.close();
    if (ShowMessageDialog(QObject::tr("Settings Export"), QObject::tr("App Settings exported."), mbOpenFolder | mbCancel, 89,
                          QColor(0, 120, 215), false) == mrAll)
        ShowInExplorer(file.toStdString(), true);
}

void ImportSettings(TFormMain& window)
{
    if (!ConfirmLosingSettings()) return;
    const QString file = ChooseArchive(&window, false);
    if (file.isEmpty()) return;
    TDialogProgress progress(&window);
    progress.SetCustomCaption(QObject::tr("Import Settings"));
    progress.ShowMessage(QObject::tr("Importing settings"));
    progress.show();
    try {
        ArchiveOfTheSettings().Import(file.toStdString(), ProgressOf(progress));
    } catch (const std::exception& e) {
        progress.close();
        // Nothing was changed: the program goes on writing its settings as before.
        const QString text = QObject::tr("Error importing settings") + ": " + QString::fromStdString(e.what());
        if (TConsole* console = Console()) console->Display(text.toStdString());
        ShowErrorDialog(QObject::tr("Error"), text, false);
        return;
    }
    progress.close();
    StopWritingSettings(window);
    ShowInfoDialog(QObject::tr("Import Settings"), QObject::tr("Please restart app to take effect."), false);
}

void FactoryResetSettings(TFormMain& window)
{
    if (!ConfirmLosingSettings()) return;
    std::string error;
    if (!ArchiveOfTheSettings().FactoryReset(&error)) {
        // The folder is whole and the program goes on writing its settings.
        if (TConsole* console = Console()) console->Display(error);
        ShowErrorDialog(QObject::tr("Error"), QString::fromStdString(error), false);
        return;
    }
    StopWritingSettings(window);
    ShowInfoDialog(QObject::tr("Factory Reset"), QObject::tr("Please restart app to take effect."), false);
}

} // namespace

void BindSettingsArchiveActions(TFormMain& window)
{
    TMainCommands& commands = window.Commands();
    commands.BindAction("Action_Settings_Export", [&window] { ExportSettings(window); });
    commands.BindAction("Action_Settings_Import", [&window] { ImportSettings(window); });
    commands.BindAction("Action_Settings_Factory_Reset", [&window] { FactoryResetSettings(window); });
}

} // namespace quillora
