// The main of the windows' benchmarks: a QApplication with the program's 3.3 core default
// format and shared contexts, on the offscreen platform when there is no display.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QSurfaceFormat>

#include <cstdlib>

int main(int argc, char** argv)
{
    if (!std::getenv("DISPLAY")) ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QSurfaceFormat format;
    format.setVersion(3, 3);
    format.setProfile(QSurfaceFormat::CoreProfile);
    QSurfaceFormat::setDefaultFormat(format);
    QApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
