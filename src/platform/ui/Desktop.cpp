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

void ShellOpenFile(const std::string& path)
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
}

void OpenFolder(const std::string& path) { ShellOpenFile(path); }

void OpenURL(const std::string& url) { QDesktopServices::openUrl(QUrl(QString::fromStdString(url))); }

void ShowInExplorer(const std::string& path, bool select)
{
    const QString file = QFileInfo(QString::fromStdString(path)).absoluteFilePath();
    const std::string folder = QFileInfo(file).absolutePath().toStdString();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!select || !bus.isConnected()) {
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

void RestartApplication(TSingleInstanceGuard* guard)
{
    if (guard) guard->Close();
    QProcess::startDetached(QCoreApplication::applicationFilePath(), {});
    QCoreApplication::quit();
}

std::string BrowseForFolder(QWidget* parent)
{
    QFileDialog dialog(parent, QStringLiteral("Select Folder"));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Select"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().first().toStdString();
}

bool AskTextEquals(const std::string& caption, const std::string& expected, QWidget* parent)
{
    bool ok = false;
    QString text = QInputDialog::getText(parent, QString::fromStdString(caption), QStringLiteral("?"),
                                         QLineEdit::Normal, QString(), &ok);
    if (!ok) text.clear();
    return text.toStdString() == expected;
}

} // namespace quillora
