#include "platform/ui/Desktop.h"

#include "platform/ui/SingleInstance.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QProcess>
#include <QUrl>

namespace quillora {

void ShellOpenFile(const std::string& Path)
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(Path)));
}

void OpenFolder(const std::string& Path) { ShellOpenFile(Path); }

void OpenURL(const std::string& URL) { QDesktopServices::openUrl(QUrl(QString::fromStdString(URL))); }

void ShowInExplorer(const std::string& Path, bool Select)
{
    const QString file = QFileInfo(QString::fromStdString(Path)).absoluteFilePath();
    const std::string folder = QFileInfo(file).absolutePath().toStdString();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!Select || !bus.isConnected()) {
        OpenFolder(folder);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded)} << QString();
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 5000), QCoreApplication::instance());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [watcher, folder] {
        if (watcher->isError()) OpenFolder(folder);
        watcher->deleteLater();
    });
}

void RestartApplication(TSingleInstanceGuard* Guard)
{
    if (Guard) Guard->Close();
    QProcess::startDetached(QCoreApplication::applicationFilePath(), {});
    QCoreApplication::quit();
}

std::string BrowseForFolder(QWidget* Parent)
{
    QFileDialog dialog(Parent, QStringLiteral("Select Folder"));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Select"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().first().toStdString();
}

bool AskTextEquals(const std::string& Caption, const std::string& Expected, QWidget* Parent)
{
    bool ok = false;
    QString text = QInputDialog::getText(Parent, QString::fromStdString(Caption), QStringLiteral("?"),
                                         QLineEdit::Normal, QString(), &ok);
    if (!ok) text.clear();
    return text.toStdString() == Expected;
}

} // namespace quillora
