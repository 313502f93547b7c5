#include "app/MainRoutine.h"

#include "app/Assembly.h"
#include "app/HeapPrefault.h"
#include "app/PreRunCheck.h"
#include "platform/ui/SingleInstance.h"

#include <QApplication>
#include <QSurfaceFormat>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace quillora {

namespace {

// What the heap grows by from here to the first frame under a software rasteriser: the
// simulation maps of the start-up painting (117 MiB at its default 768 x 512), the tool windows
// made with it and the first picture's buffers (about 100 MiB more on a 1280 x 1024 screen).
// What is warmed and not taken stays resident: measured, 15-17 MiB more than the 367 MiB the
// program holds after its start-up without it.
constexpr std::size_t StartupHeapBytes = std::size_t(224) << 20;

} // namespace

int RunMainRoutine(int argc, char** argv)
{
    // First of all, so that the worker has the whole start-up to touch the heap in.
    THeapPrefault prefault(StartupHeapBytes);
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
    program.SetHeapPrefault(&prefault);
    if (!program.Start(std::move(guard))) return program.ExitStatus();
    return program.Run();
}

} // namespace quillora
