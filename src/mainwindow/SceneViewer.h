#pragma once
// TGLSceneViewer: the canvas widget, an OpenGL 3.3 core widget in whose context the painting
// lives. Its events reach the window and the pointer input through its callbacks.

#include <epoxy/gl.h>  // before Qt's OpenGL headers

#include <QImage>
#include <QOpenGLWidget>

#include <functional>
#include <memory>
#include <string>

class QEnterEvent;
class QMouseEvent;
class QTabletEvent;
class QTouchEvent;
class QMoveEvent;
class QHideEvent;

namespace quillora {

class TGLTexture;
class TCanvasPresenter;

// The canvas. Reports whether its context is good, paints through OnPaint, hands the mouse on.
class TGLSceneViewer : public QOpenGLWidget {
public:
    explicit TGLSceneViewer(QWidget* parent = nullptr);
    ~TGLSceneViewer() override;
    // Called once the context exists: empty text when it is good, else why it is not.
    std::function<void(const std::string& problem)> OnContextChecked;
    // Draws a frame; true when it drew the picture (a paint whose framebuffer is about to be
    // replaced draws none).
    std::function<bool()> OnPaint;
    // Once, after the first paint that drew the picture.
    std::function<void()> OnFirstFrame;
    std::function<void(QMouseEvent*)> OnMousePress, OnMouseMove, OnMouseRelease;
    bool ContextGood() const { return FContextGood; }

    // ---- pen and pointer input
    // Pen and touch are taken here (the window system makes no mouse events of them) and reach
    // the pointer handlers with ssPen, or ssTouch for the painting finger.
    std::function<void(QTabletEvent*)> OnTablet;
    // One touch contact: client position, contact ellipse diameters x 100, id, the number of
    // contacts in the event, whether a pen made it.
    using TTouchEvent = std::function<void(int x, int y, int touchWidth, int touchHeight, unsigned touchID,
                                           int touchCount, bool fromPen)>;
    TTouchEvent OnTouchDown, OnTouchMove, OnTouchUp;
    std::function<void()> OnTouchCancel;
    std::function<void()> OnMouseEnter, OnMouseLeave;
    bool PenAsTouch = false;
    bool MouseInControl() const { return FMouseInControl; }
    // 0: no wait for the display; 1: one frame per refresh.
    void SetVSync(bool sync);
    // Observer: after each paint, with the context current (measurements read the frame here).
    std::function<void()> OnAfterPaint;
    // The picture as last drawn.
    QImage CreateSnapShotBitmap() { return grabFramebuffer(); }
    // ---- presentation
    // Asks for a frame, drawn from the event loop (asks made meanwhile make one frame). The
    // frame goes on screen through the window laid over the canvas; before the first picture,
    // while a widget of the canvas's own shows over it (a hint), or where that window cannot be
    // had, through the main window's composition as update() does.
    void RequestFrame();
    // After each frame put on screen through the window over the canvas.
    std::function<void()> OnPresented;
    const TCanvasPresenter& Presenter() const { return *FPresenter; }
    // ---- frozen buffer
    // While frozen the last picture stays on screen and OnPaint is not called: the painting may
    // be half rebuilt (layers deleted or merged, an export in progress). Needs the context to
    // exist; calls nest, the outermost melt draws again.
    void Freeze();
    void Melt();
    bool Frozen() const { return FFreezeDepth > 0; }

protected:
    void initializeGL() override;
    void paintGL() override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void tabletEvent(QTabletEvent* e) override;
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;

private:
    void DispatchTouch(QTouchEvent* e);
    // Whether frames go on screen through the window over the canvas.
    bool DirectPresentation() const;
    // The frame goes through the main window's composition: the window over the canvas away.
    void ShowComposed();
    void DrawFrame();
    std::unique_ptr<TCanvasPresenter> FPresenter;
    bool FFrameAsked = false;
    bool FPresentedLast = false;  // the last paint went on screen through the window over the canvas
    bool PaintFrozen();
    int FFreezeDepth = 0;
    std::unique_ptr<TGLTexture> FFrozenPicture;  // the picture kept at the outermost freeze
    bool FMouseInControl = false;
    bool FContextGood = false;
    bool FPictureShown = false;
};

} // namespace quillora
