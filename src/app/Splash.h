#pragma once
// The splash window of start-up: black, borderless, centred, with a progress caption; it fades
// out step by step once the main window shows.

#include <QWidget>

class QLabel;

namespace quillora {

// The fade's counter, apart from the window: 400 at the start, 20 less per step.
struct TSplashFade {
    int AnimateStep = 400;
    bool AnimationEnabled = true;
    // One step: the new opacity 0..255 (when blending) and whether the window moves down a pixel.
    void Step(int& alpha, bool& moveDown);
    bool AnimatingClosing() const { return AnimateStep <= 20; }
};

class TFormSplash : public QWidget {
public:
    explicit TFormSplash(QWidget* parent = nullptr);
    void SetMessage(const QString& text);
    QString Message() const;
    void AnimationProgress();
    bool AnimatingClosing() const { return FFade.AnimatingClosing(); }

private:
    QLabel* FMessage = nullptr;
    TSplashFade FFade;
};

// The splash of this run; null before it is made and after it is gone.
TFormSplash* Splash();
void SetSplash(TFormSplash* form);
// Safe without a splash: then they do nothing.
void ShowSplashMessage(const std::string& text);
void AppendSplashMessage(const std::string& text);

} // namespace quillora
