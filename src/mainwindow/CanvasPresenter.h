#pragma once
// TCanvasPresenter: puts the canvas's picture on screen through a window of its own, a native
// child of the main window laid over the canvas that takes no input (the canvas under it gets
// the pointer and the keys as before). A frame then costs a copy and a swap of the canvas alone;
// through the main window it would cost a composition of the whole window with every widget.

#include "gl/GLName.h"

#include <QPointer>
#include <QRect>

#include <functional>
#include <memory>

class QOpenGLContext;
class QOpenGLWidget;
class QWindow;

namespace quillora {

class TCanvasPresenter {
public:
    explicit TCanvasPresenter(QOpenGLWidget& canvas);
    ~TCanvasPresenter();
    TCanvasPresenter(const TCanvasPresenter&) = delete;
    TCanvasPresenter& operator=(const TCanvasPresenter&) = delete;

    // Copies the canvas's framebuffer to the window over the canvas and swaps it. Call with the
    // canvas's context current, after the frame is drawn; the canvas's context is current again
    // after it. False when nothing was shown: the main window has no native window yet, no
    // context could share the canvas's (the main window's composition shows the canvas then),
    // or the window over the canvas is not on screen yet (OnExposed tells when it is).
    bool Present();
    // Takes the window away: the main window's composition shows the canvas again.
    void Hide();
    bool Shown() const;
    // Shown but not on screen yet: OnExposed will tell when it is.
    bool Waiting() const;
    // False once no context could share the canvas's: the main window's composition shows the
    // canvas from then on.
    bool Available() const { return !FUnavailable; }
    // Frames put on screen so far.
    long long Presented() const { return FPresented; }
    // Where the window over the canvas is, in the main window's coordinates (empty when none).
    QRect Geometry() const;
    // Lets the window and its context go (the next Present makes them again); the canvas's
    // context is current after it, when the canvas has one.
    void Release();
    // The window over the canvas came on screen (shown, or uncovered): it shows nothing until
    // the next Present.
    std::function<void()> OnExposed;

private:
    bool Ensure();
    QOpenGLWidget& FCanvas;
    std::unique_ptr<QOpenGLContext> FContext;  // shares the canvas's objects
    QPointer<QWindow> FWindow;                 // a child of the main window's native window
    TGLFramebufferName FRead;                  // FContext's, reads the canvas's colour texture
    long long FPresented = 0;
    bool FUnavailable = false;  // no context sharing the canvas's could be made
};

} // namespace quillora
