#include "platform/ui/SleepNotification.h"

#include "platform/SystemFeatures.h"

#include <memory>

namespace quillora {

namespace {

struct TRegistration {
    QDBusConnection Bus;
    std::unique_ptr<TSleepListener> Listener;
};

std::unique_ptr<TRegistration>& Registration()
{
    static std::unique_ptr<TRegistration> r;
    return r;
}

const QString Service = QStringLiteral("org.freedesktop.login1");
const QString Path = QStringLiteral("/org/freedesktop/login1");
const QString Interface = QStringLiteral("org.freedesktop.login1.Manager");
const QString Signal = QStringLiteral("PrepareForSleep");

} // namespace

bool SetSuspendResumeNotification(bool enable, std::function<void(bool)> onSleep, QDBusConnection bus)
{
    if (!Win8APIAvailable()) return false;
    if (enable && !Registration()) {
        if (!bus.isConnected()) return false;
        auto listener = std::make_unique<TSleepListener>();
        listener->OnSleep = std::move(onSleep);
        // Any sender: the signal is matched by path, interface and name (logind's own name or
        // a test's).
        if (!bus.connect(QString(), Path, Interface, Signal, listener.get(), SLOT(PrepareForSleep(bool)))) return false;
        Registration() = std::make_unique<TRegistration>(TRegistration{bus, std::move(listener)});
        return true;
    }
    if (auto& r = Registration()) {
        r->Bus.disconnect(QString(), Path, Interface, Signal, r->Listener.get(), SLOT(PrepareForSleep(bool)));
        r.reset();
    }
    return true;
}

} // namespace quillora
