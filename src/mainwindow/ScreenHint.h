#pragma once
// TScreenHint: one line of text at the top of the canvas (a copy to the clipboard, the zoom and
// the turn while the view changes, progress of file work), hidden again 1250 ms after the last
// auto-hiding hint. Nothing shows before Init gives it its label.
//
// TViewManipulationFlags: the kinds of view change in progress (pan, zoom, turn). Setting one
// restarts a 250 ms timer; when it runs out every flag clears and OnSettled tells the canvas to
// render at full quality again.

#include <QObject>
#include <QTimer>

#include <functional>
#include <string>

class QLabel;

namespace quillora {

class TScreenHint : public QObject {
public:
    static constexpr int AutoHideMs = 1250;
    TScreenHint();

    // The label (a child of the canvas) the line is written into; it is hidden here.
    void Init(QLabel* label);
    bool Initialized() const { return FLabel != nullptr; }

    // An empty hint hides the line (even with autoHide). A centred line is placed in the middle
    // of its parent, a left one 10 pixels x DPIScale from the left edge. With refreshDisplay the
    // line is painted before this returns (pending events run). With autoHide the line hides
    // AutoHideMs after the last auto-hiding hint.
    void DisplayHint(const std::string& hint, bool autoHide, bool centered = true, bool refreshDisplay = false);
    // The hint with " ✔", auto-hiding, centred, painted at once.
    void DisplayHintDone(const std::string& hint);
    // The zoom ("🔍 2.0x") and/or turn ("∠ 12.5°") of the view, auto-hiding.
    void DisplayZoomRotateHint(float zoomPixelScale, float rotation, bool zooming, bool rotating);
    static std::string ZoomRotateText(float zoomPixelScale, float rotation, bool zooming, bool rotating);
    void HideHint();

    bool Visible() const;
    std::string Text() const;
    Qt::Alignment Alignment() const { return FAlignment; }
    float DPIScale = 1.0f;
    bool ESCToAbortEnabled = false;
    QTimer& Timer() { return FTimer; }

private:
    QTimer FTimer;
    QLabel* FLabel = nullptr;
    Qt::Alignment FAlignment = Qt::AlignHCenter;
};

struct TViewManipulationFlags : public QObject {
    static constexpr int SettleMs = 250;
    TViewManipulationFlags();

    bool Panning() const { return FPanning; }
    bool Zooming() const { return FZooming; }
    bool Rotating() const { return FRotating; }
    void SetPanning(bool v) { Set(FPanning, v); }
    void SetZooming(bool v) { Set(FZooming, v); }
    void SetRotating(bool v) { Set(FRotating, v); }
    bool Any() const { return FPanning || FZooming || FRotating; }
    std::function<void()> OnSettled;
    QTimer& Timer() { return FTimer; }

private:
    void Set(bool& flag, bool v);
    QTimer FTimer;
    bool FPanning = false, FZooming = false, FRotating = false;
};

} // namespace quillora
