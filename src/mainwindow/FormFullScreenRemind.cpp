// The full-screen reminder.

#include "mainwindow/FormFullScreenRemind.h"

#include "foundation/Language.h"

#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainterPath>
#include <QPointer>
#include <QRegion>
#include <QScreen>
#include <QWindowStateChangeEvent>

#include <cmath>

namespace quillora {

// Shows a short notice when a window goes full screen and takes it away by itself. A watcher
// filters the window's state changes and builds the notice on the first entry, then shows the same
// widget again on later ones. Each show places the notice and starts its timer. The timer, or
// leaving full screen, closes the notice, which hides it without deleting it.
TFormFullScreenRemind::TFormFullScreenRemind(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus)
{
    setObjectName(QStringLiteral("FormFullScreenRemind"));
    // Focus stays with the window beneath, so the keys the notice names still go there.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(40, 40, 44));
    pal.setColor(QPalette::WindowText, Qt::white);
    setPalette(pal);
    FMessage = new QLabel(QString::fromStdString(Translate("Press ESC or F11 to quit fullscreen")), this);
    FMessage->setObjectName(QStringLiteral("LabelMessage"));
    FMessage->setAlignment(Qt::AlignCenter);
    QFont f = FMessage->font();
    f.setPointSizeF(f.pointSizeF() * 1.4);
    FMessage->setFont(f);
    setAccessibleName(FMessage->text());
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(FMessage);
    const double scale = logicalDpiX() / 96.0;
    // Measured after the font is enlarged, so the width suits the larger text. At 144 dpi the
    // scale is 1.5, giving 84 pixels beyond the text width and a height of 72.
    resize(int(std::lround(56 * scale)) + FMessage->sizeHint().width(), int(std::lround(48 * scale)));
    FTimer.setSingleShot(true);
    FTimer.setInterval(ShowMs);
    QObject::connect(&FTimer, &QTimer::timeout, this, [this] { close(); });

}

void TFormFullScreenRemind::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    // Rounded corners.
    const double corner = std::lround(25 * logicalDpiX() / 96.0);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), corner / 2, corner / 2);
    setMask(QRegion(path.toFillPolygon().toPolygon()));
}

void TFormFullScreenRemind::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // Centred across the screen of the window it reminds of, in its upper part.
    const QWidget* owner = parentWidget();
    QScreen* screen = owner && owner->screen() ? owner->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        const QRect s = screen->geometry();
        // The screen's own origin is added, since a second monitor need not start at 0. On a 1920
        // by 1080 screen at 0,0 a notice 400 wide lands at 760,216.
        move(s.x() + (s.width() - width()) / 2, s.y() + s.height() / 5);
    }
    // Starting a running timer restarts it, so a count left over from an early close cannot cut
    // this showing short.
    FTimer.start();
}

namespace {

class TFullScreenWatch final : public QObject {
public:
    explicit TFullScreenWatch(QWidget& window) : QObject(&window), FWindow(window)
    {
        setObjectName(QStringLiteral("FullScreenWatch"));
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (o == &FWindow && e->type() == QEvent::WindowStateChange) {
            const auto* change = static_cast<QWindowStateChangeEvent*>(e);
            const bool now = FWindow.windowState() & Qt::WindowFullScreen;
            // Acts only on the change into full screen; minimising a window that keeps the flag
            // does not show the notice again.
            if (now && !(change->oldState() & Qt::WindowFullScreen)) {
                // Shown once the switch is done (the window system may still be moving windows).
                QTimer::singleShot(0, this, [this] {
                    // The window may have left full screen before this queued call runs.
                    if (!(FWindow.windowState() & Qt::WindowFullScreen)) return;
                    if (!FRemind) FRemind = new TFormFullScreenRemind(&FWindow);
                    FRemind->show();
                    FRemind->raise();
                });
            } else if (!now && FRemind) {
                FRemind->close();
            }
        }
        return QObject::eventFilter(o, e);
    }

private:
    QWidget& FWindow;
    QPointer<TFormFullScreenRemind> FRemind;
};

} // namespace

QObject* InstallFullScreenRemind(QWidget& window) { return new TFullScreenWatch(window); }

} // namespace quillora
