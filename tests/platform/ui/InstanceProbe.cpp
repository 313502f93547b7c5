// A program that does what the real one does with the single-instance guard, and says so on
// stdout: "role first|further|forwarded", then for the first "doc <path>" per document and
// "activate" per hand-over. PROBE_RECEIVER_DELAY_MS holds back the receiver as a slow start-up
// would; PROBE_LIFETIME_MS ends it (default 10 s); PROBE_RESTART makes the first restart itself
// once (the new process starts without it).
#include "platform/ui/Desktop.h"
#include "platform/ui/SingleInstance.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::vector<std::string> arguments(argv + 1, argv + argc);
    std::unique_ptr<quillora::TSingleInstanceGuard> guard;
    using TRole = quillora::TSingleInstanceGuard::TRole;
    TRole role = quillora::TSingleInstanceGuard::Start(arguments, guard);
    std::printf("role %s\n", role == TRole::First ? "first" : role == TRole::Further ? "further" : "forwarded");
    std::fflush(stdout);
    if (role == TRole::Forwarded) return 0;
    auto env = [](const char* name, int fallback) {
        const char* v = std::getenv(name);
        return v ? std::atoi(v) : fallback;
    };
    if (guard) {
        QTimer::singleShot(env("PROBE_RECEIVER_DELAY_MS", 0), [&guard] {
            std::printf("receiver\n");
            std::fflush(stdout);
            guard->SetReceiver(
                [](const QStringList& docs) {
                    for (const auto& d : docs) std::printf("doc %s\n", d.toUtf8().constData());
                    std::fflush(stdout);
                },
                [] {
                    std::printf("activate\n");
                    std::fflush(stdout);
                });
        });
    }
    if (guard && qEnvironmentVariableIsSet("PROBE_RESTART")) {
        qunsetenv("PROBE_RESTART");
        QTimer::singleShot(0, [&guard] { quillora::RestartApplication(guard.get()); });
    }
    QTimer::singleShot(env("PROBE_LIFETIME_MS", 10000), &app, &QCoreApplication::quit);
    return app.exec();
}
