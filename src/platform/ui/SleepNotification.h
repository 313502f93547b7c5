#pragma once
// Suspend and resume of the machine, from logind's PrepareForSleep signal on the system bus.

#include <QDBusConnection>
#include <QObject>

#include <functional>

namespace quillora {

// Calls OnSleep(true) before the machine suspends and OnSleep(false) after it resumed.
// False without the newer interfaces ("comp") or without the bus. enable with no registration
// yet registers and returns whether that worked; any other call removes a registration and
// returns true. bus: the system bus, or another for tests.
bool SetSuspendResumeNotification(bool enable, std::function<void(bool sleeping)> onSleep = {},
                                  QDBusConnection bus = QDBusConnection::systemBus());

class TSleepListener : public QObject {
    Q_OBJECT
public:
    std::function<void(bool)> OnSleep;
public slots:
    void PrepareForSleep(bool sleeping)
    {
        if (OnSleep) OnSleep(sleeping);
    }
};

} // namespace quillora
