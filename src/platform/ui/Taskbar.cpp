#include "platform/ui/Taskbar.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QVariantMap>

#include <algorithm>
#include <memory>

namespace quillora {

namespace {

struct TLauncherEntry {
    QString AppUri;
    double Progress = 0;
};

std::unique_ptr<TLauncherEntry>& Entry()
{
    static std::unique_ptr<TLauncherEntry> entry;
    return entry;
}

void Send(const QVariantMap& properties)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/com/canonical/unity/launcherentry/quillora"),
                                                     QStringLiteral("com.canonical.Unity.LauncherEntry"),
                                                     QStringLiteral("Update"));
    signal << Entry()->AppUri << properties;
    bus.send(signal);
}

} // namespace

void CreateTaskbar(const std::string& desktopEntry)
{
    Entry() = std::make_unique<TLauncherEntry>();
    Entry()->AppUri = QStringLiteral("application://") + QString::fromStdString(desktopEntry);
}

void FreeTaskbar()
{
    if (!Entry()) return;
    auto entry = std::move(Entry());
    Entry().reset();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/com/canonical/unity/launcherentry/quillora"),
                                                         QStringLiteral("com.canonical.Unity.LauncherEntry"),
                                                         QStringLiteral("Update"));
        signal << entry->AppUri << QVariantMap{{QStringLiteral("progress-visible"), false}};
        bus.send(signal);
    }
}

bool TaskbarExists() { return Entry() != nullptr; }

bool SetTaskbarProgressState(TTaskbarProgressState state)
{
    if (!Entry()) return false;
    const bool visible = state != TTaskbarProgressState::None && state != TTaskbarProgressState::Indeterminate;
    QVariantMap properties{{QStringLiteral("progress-visible"), visible}};
    if (visible) properties.insert(QStringLiteral("progress"), Entry()->Progress);
    Send(properties);
    return true;
}

bool SetTaskbarProgress(long long value, long long max)
{
    if (!Entry()) return false;
    Entry()->Progress = max > 0 ? std::clamp(double(value) / double(max), 0.0, 1.0) : 0.0;
    Send({{QStringLiteral("progress"), Entry()->Progress}, {QStringLiteral("progress-visible"), true}});
    return true;
}

} // namespace quillora
