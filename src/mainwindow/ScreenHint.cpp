#include "mainwindow/ScreenHint.h"

#include <QApplication>
#include <QLabel>

#include <cmath>
#include <cstdio>

namespace quillora {

TScreenHint::TScreenHint()
{
    FTimer.setSingleShot(true);
    FTimer.setInterval(AutoHideMs);
    FTimer.setTimerType(Qt::PreciseTimer);  // a coarse timer may fire 5 % early
    connect(&FTimer, &QTimer::timeout, this, [this] { HideHint(); });
}

void TScreenHint::Init(QLabel* label)
{
    FLabel = label;
    if (FLabel) FLabel->hide();
}

void TScreenHint::DisplayHint(const std::string& hint, bool autoHide, bool centered, bool refreshDisplay)
{
    if (!FLabel) return;
    if (hint.empty()) {
        HideHint();
        return;
    }
    FLabel->setText(QString::fromStdString(hint));
    FLabel->adjustSize();
    FAlignment = centered ? Qt::AlignHCenter : Qt::AlignLeft;
    const int parentWidth = FLabel->parentWidget() ? FLabel->parentWidget()->width() : FLabel->width();
    const int left = centered ? (parentWidth - FLabel->width()) / 2 : int(std::lround(10 * DPIScale));
    FLabel->move(left, 0);
    FLabel->show();
    FLabel->raise();
    if (refreshDisplay) {
        FLabel->repaint();
        QApplication::processEvents();
    }
    if (autoHide) FTimer.start();  // from zero again
}

void TScreenHint::DisplayHintDone(const std::string& hint) { DisplayHint(hint + " \u2714", true, true, true); }

std::string TScreenHint::ZoomRotateText(float zoomPixelScale, float rotation, bool zooming, bool rotating)
{
    std::string text;
    char buf[64];
    if (zooming) {
        std::snprintf(buf, sizeof buf, "\U0001F50D %.1fx", double(zoomPixelScale));
        text = buf;
    }
    if (rotating) {
        if (!text.empty()) text += "   ";
        std::snprintf(buf, sizeof buf, "\u2220 %.1f\u00B0", double(rotation));
        text += buf;
    }
    return text;
}

void TScreenHint::DisplayZoomRotateHint(float zoomPixelScale, float rotation, bool zooming, bool rotating)
{
    const std::string text = ZoomRotateText(zoomPixelScale, rotation, zooming, rotating);
    if (!text.empty()) DisplayHint(text, true, true, false);
}

void TScreenHint::HideHint()
{
    if (FLabel) FLabel->hide();
}

bool TScreenHint::Visible() const { return FLabel && FLabel->isVisible(); }

std::string TScreenHint::Text() const { return FLabel ? FLabel->text().toStdString() : std::string(); }

// ---- view manipulation

TViewManipulationFlags::TViewManipulationFlags()
{
    FTimer.setSingleShot(true);
    FTimer.setInterval(SettleMs);
    FTimer.setTimerType(Qt::PreciseTimer);
    connect(&FTimer, &QTimer::timeout, this, [this] {
        FPanning = FZooming = FRotating = false;
        if (OnSettled) OnSettled();
    });
}

void TViewManipulationFlags::Set(bool& flag, bool v)
{
    flag = v;
    if (v) FTimer.start();
}

} // namespace quillora
