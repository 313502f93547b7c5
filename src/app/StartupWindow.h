#pragma once
// A stand-in for the main window until the real one exists: a window holding one OpenGL view
// that clears itself to the paper's colour. It proves the canvas gets its 3.3 core context,
// takes what later starts hand over, and with QUILLORA_STARTUP_PROBE set prints "first-frame"
// at its first painted frame and quits (tests and the start-up benchmark).

#include <QMainWindow>
#include <QOpenGLWidget>

#include <functional>
#include <string>

namespace quillora {

class TStartupCanvas : public QOpenGLWidget {
public:
    explicit TStartupCanvas(QWidget* Parent = nullptr);
    // Called once the context exists: empty text when it is good, else why it is not.
    std::function<void(const std::string& Problem)> OnContextChecked;
    std::function<void()> OnFirstFrame;

protected:
    void initializeGL() override;
    void paintGL() override;

private:
    bool FPainted = false;
    bool FContextGood = false;
};

class TStartupWindow : public QMainWindow {
public:
    TStartupWindow();
    TStartupCanvas* Canvas() const { return FCanvas; }
    void BringToFront();

private:
    TStartupCanvas* FCanvas = nullptr;
};

} // namespace quillora
