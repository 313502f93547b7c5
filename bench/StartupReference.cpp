// quillora-startup-reference: the least a Qt program with an OpenGL view does before its first
// frame: a main window holding one 3.3 core QOpenGLWidget that clears itself. Prints
// "first-frame" at that frame and quits. The start-up benchmark measures quillora beside it.
#include <QApplication>
#include <QMainWindow>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLWidget>
#include <QTimer>

#include <cstdio>

namespace {

class TView : public QOpenGLWidget {
protected:
    void paintGL() override
    {
        QOpenGLFunctions* f = context()->functions();
        f->glClearColor(0.93f, 0.91f, 0.86f, 1.0f);
        f->glClear(GL_COLOR_BUFFER_BIT);
        if (FDone) return;
        FDone = true;
        std::printf("first-frame\n");
        std::fflush(stdout);
        QTimer::singleShot(0, [] { QApplication::exit(0); });
    }

private:
    bool FDone = false;
};

} // namespace

int main(int argc, char** argv)
{
    QSurfaceFormat format;
    format.setVersion(3, 3);
    format.setProfile(QSurfaceFormat::CoreProfile);
    QSurfaceFormat::setDefaultFormat(format);
    QApplication app(argc, argv);
    QMainWindow window;
    window.setCentralWidget(new TView);
    window.resize(1024, 720);
    window.show();
    return app.exec();
}
