#include "gl/GLContext.h"  // epoxy before any Qt OpenGL header
#include "mainwindow/CanvasPresenter.h"
#include "gl/GLFence.h"
#include "gl/GLTargetOps.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLWidget>
#include <QWindow>

#include <cmath>

namespace quillora {
namespace {

class TPresentationWindow : public QWindow {
public:
    TPresentationWindow(QWindow* parent, std::function<void()> onExposed) : QWindow(parent), FOnExposed(std::move(onExposed)) {}

protected:
    void exposeEvent(QExposeEvent*) override
    {
        if (isExposed() && FOnExposed) FOnExposed();
    }

private:
    std::function<void()> FOnExposed;
};

} // namespace

TCanvasPresenter::TCanvasPresenter(QOpenGLWidget& canvas) : FCanvas(canvas) {}

TCanvasPresenter::~TCanvasPresenter() { Release(); }

bool TCanvasPresenter::Ensure()
{
    QOpenGLContext* canvasContext = FCanvas.context();
    QWindow* top = FCanvas.window() ? FCanvas.window()->windowHandle() : nullptr;
    if (!canvasContext || !top || FUnavailable) return false;
    // The canvas's context was made again: a context sharing the new one's objects.
    if (FContext && FContext->shareContext() != canvasContext) Release();
    // The main window's native window was made again (its flags changed): a new one over it.
    if (FWindow && FWindow->parent() != top) delete FWindow.data();
    if (!FContext) {
        QSurfaceFormat format = canvasContext->format();
        format.setSwapInterval(FCanvas.format().swapInterval());
        auto context = std::make_unique<QOpenGLContext>();
        context->setFormat(format);
        context->setShareContext(canvasContext);
        if (!context->create() || !context->shareContext()) {
            FUnavailable = true;  // the main window's composition shows the canvas from now on
            return false;
        }
        FContext = std::move(context);
    }
    if (!FWindow) {
        FWindow = new TPresentationWindow(top, [this] {
            if (OnExposed) OnExposed();
        });
        FWindow->setObjectName(QStringLiteral("CanvasPresentation"));
        FWindow->setSurfaceType(QSurface::OpenGLSurface);
        FWindow->setFormat(FContext->format());
        FWindow->setFlag(Qt::WindowTransparentForInput);
    }
    const QRect at(FCanvas.mapTo(FCanvas.window(), QPoint(0, 0)), FCanvas.size());
    if (FWindow->geometry() != at) FWindow->setGeometry(at);
    if (!FWindow->isVisible()) FWindow->show();
    return FWindow->isExposed();
}

bool TCanvasPresenter::Present()
{
    if (!Ensure()) return false;
    const qreal dpr = FCanvas.devicePixelRatioF();
    const int w = int(std::lround(FCanvas.width() * dpr)), h = int(std::lround(FCanvas.height() * dpr));
    const GLuint texture = FramebufferColorTexture(FCanvas.defaultFramebufferObject());
    BindFramebuffer(FCanvas.defaultFramebufferObject());
    if (texture == 0 || w <= 0 || h <= 0) return false;
    // The copy waits for the frame, and the canvas's next frame for the copy.
    TGLFence drawn, copied;
    drawn.Place();
    if (!FContext->makeCurrent(FWindow)) {
        FCanvas.makeCurrent();
        return false;
    }
    drawn.WaitHere();
    if (!FRead) FRead = GenFramebuffer();
    BlitTextureColor(FRead.Id(), texture, FContext->defaultFramebufferObject(), w, h);
    copied.Place();
    FContext->swapBuffers(FWindow);
    FCanvas.makeCurrent();
    copied.WaitHere();
    ++FPresented;
    return true;
}

void TCanvasPresenter::Hide()
{
    if (FWindow && FWindow->isVisible()) FWindow->hide();
}

bool TCanvasPresenter::Shown() const { return FWindow && FWindow->isVisible(); }

bool TCanvasPresenter::Waiting() const { return FWindow && FWindow->isVisible() && !FWindow->isExposed(); }

QRect TCanvasPresenter::Geometry() const { return FWindow ? FWindow->geometry() : QRect(); }

void TCanvasPresenter::Release()
{
    if (FContext && FRead) {
        // Made current where it can be: on its window, or on a surface of its own once that is gone.
        QOffscreenSurface spare;
        QSurface* surface = FWindow.data();
        if (!surface) {
            spare.setFormat(FContext->format());
            spare.create();
            surface = &spare;
        }
        if (FContext->makeCurrent(surface)) FRead.Reset();
        else FRead.Abandon();  // the context's end deletes it
    }
    delete FWindow.data();
    FContext.reset();
    if (FCanvas.context()) FCanvas.makeCurrent();
}

} // namespace quillora
