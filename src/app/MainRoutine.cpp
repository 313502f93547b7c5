#include "app/MainRoutine.h"

#include "app/Assembly.h"
#include "app/PreRunCheck.h"
#include "platform/ui/SingleInstance.h"

#include <QApplication>
#include <QSurfaceFormat>

#include <memory>
#include <string>
#include <vector>

namespace quillora {

int RunMainRoutine(int argc, char** argv)
{
    QSurfaceFormat format;
    format.setVersion(RequiredGLMajor, RequiredGLMinor);
    format.setProfile(QSurfaceFormat::CoreProfile);
    QSurfaceFormat::setDefaultFormat(format);
    // Every GL view shares the painting's textures (the moisture view shows one of them).
    QApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillora"));
    QApplication::setApplicationDisplayName(QStringLiteral("Quillora"));
    QApplication::setDesktopFileName(QStringLiteral("quillora"));

    const std::vector<std::string> arguments(argv + 1, argv + argc);
    // The guard decides before anything else is made: a later start ends here.
    std::unique_ptr<TSingleInstanceGuard> guard;
    if (TSingleInstanceGuard::Start(arguments, guard) == TSingleInstanceGuard::TRole::Forwarded) return 0;

    TAssembly program(arguments);
    if (!program.Start(std::move(guard))) return program.ExitStatus();
    return program.Run();
}

} // namespace quillora
