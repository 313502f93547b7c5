#include "app/StartupWindow.h"

#include "app/PreRunCheck.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions>

namespace quillora {

TStartupCanvas::TStartupCanvas(QWidget* Parent) : QOpenGLWidget(Parent)
{
    QSurfaceFormat format = QSurfaceFormat::defaultFormat();
    format.setVersion(RequiredGLMajor, RequiredGLMinor);
    format.setProfile(QSurfaceFormat::CoreProfile);
    setFormat(format);
}

void TStartupCanvas::initializeGL()
{
    std::string problem;
    const QSurfaceFormat got = context()->format();
    if (got.version() < qMakePair(RequiredGLMajor, RequiredGLMinor) || got.profile() != QSurfaceFormat::CoreProfile)
        problem = "the canvas got OpenGL " + std::to_string(got.majorVersion()) + "." +
                  std::to_string(got.minorVersion()) + (got.profile() == QSurfaceFormat::CoreProfile ? " core" : "") +
                  ", it needs " + std::to_string(RequiredGLMajor) + "." + std::to_string(RequiredGLMinor) + " core";
    FContextGood = problem.empty();
    if (OnContextChecked) OnContextChecked(problem);
}

void TStartupCanvas::paintGL()
{
    if (!FContextGood) return;
    QOpenGLFunctions* f = context()->functions();
    f->glClearColor(0.93f, 0.91f, 0.86f, 1.0f);
    f->glClear(GL_COLOR_BUFFER_BIT);
    if (!FPainted) {
        FPainted = true;
        if (OnFirstFrame) OnFirstFrame();
    }
}

TStartupWindow::TStartupWindow()
{
    setObjectName(QStringLiteral("FormMain"));
    setWindowTitle(QStringLiteral("Quillora"));
    FCanvas = new TStartupCanvas(this);
    setCentralWidget(FCanvas);
    resize(1024, 720);
}

void TStartupWindow::BringToFront()
{
    if (isMinimized()) showNormal();
    raise();
    activateWindow();
}

} // namespace quillora
