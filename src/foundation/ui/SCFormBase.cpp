/*
 * Draws and runs a window's own frame in place of the system's. Construction only creates the
 * parts inside a border panel; an install call, or the window itself, then lays them out. From
 * there an event filter on the window and the panel does the work: it paints the border, places
 * the grip and handles show, state and activation changes. The border's line waits for the first
 * show, and layout fixes are queued to the event loop, so their callbacks run after the event that
 * caused them.
 */
#include "foundation/ui/SCFormBase.h"

#include <QAbstractButton>
#include <QAction>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPainter>
#include <qdrawutil.h>
#include <QSizeGrip>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>
#include <cmath>

#include "foundation/Language.h"

namespace quillora {

TCaptionBar::TCaptionBar(QWidget* parent, int height) : QFrame(parent)
{
    setObjectName("scGPPanel_CaptionBar");
    setFixedHeight(height);
    setMouseTracking(true);
    FLabelCaption = new QLabel(this);
    FLabelCaption->setObjectName("LabelCaption");
    FLabelCaption->setMouseTracking(true);
    // The label lets the mouse through, so presses and moves over the caption text reach the bar
    // and can drag the window.
    FLabelCaption->setAttribute(Qt::WA_TransparentForMouseEvents);
    FLabelCaption->setTextFormat(Qt::PlainText);
    // A long caption must not set the window's least width, so the label's own width is ignored
    // and it takes what the buttons leave.
    FLabelCaption->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    FCloseButton = new QToolButton(this);
    FCloseButton->setObjectName("CloseButton");
    FCloseButton->setAutoRaise(true);
    FCloseButton->setFixedSize(45, height);
    FCloseButton->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    FCloseButton->setFocusPolicy(Qt::NoFocus);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(FLabelCaption, 1);
    row->addWidget(FCloseButton);
}

void TCaptionBar::AddButton(QToolButton* button)
{
    button->setParent(this);
    button->setFixedHeight(height());
    auto* row = static_cast<QHBoxLayout*>(layout());
    // Each new button goes directly left of the close button: adding A and then B gives A, B,
    // close.
    row->insertWidget(row->indexOf(FCloseButton), button);
}

void TCaptionBar::mousePressEvent(QMouseEvent* e)
{
    if (OnPress) OnPress();
    if (!DragsWindow || e->button() != Qt::LeftButton) {
        e->ignore();
        return;
    }
    // A window manager moves the window itself; without one (Xvfb) the bar follows the pointer.
    QWindow* handle = window()->windowHandle();
    if (handle && handle->startSystemMove()) return;
    FDragging = true;
    FPressGlobal = e->globalPosition().toPoint();
    FWindowAtPress = window()->pos();
}

void TCaptionBar::mouseMoveEvent(QMouseEvent* e)
{
    if (FDragging) {
        // Worked out from the press, not from the last move, so no error builds up: a window at
        // (100, 50) pressed at (300, 60) with the pointer now at (320, 55) goes to (120, 45).
        window()->move(FWindowAtPress + e->globalPosition().toPoint() - FPressGlobal);
        return;
    }
    if (e->buttons() == Qt::NoButton && OnHover) OnHover();
    if (!DragsWindow) e->ignore();
}

void TCaptionBar::mouseReleaseEvent(QMouseEvent* e)
{
    if (!FDragging) e->ignore();
    FDragging = false;
}

// The parts are created before the two calls at the end, since those already touch the panel, the
// label and the close button. The window owns this object and the panel, so both go with it.
TSCFormChrome::TSCFormChrome(QWidget* window, int captionHeight) : QObject(window), FWindow(window)
{
    FBorderPanel = new QFrame(window);
    FBorderPanel->setObjectName("BorderPanel");
    FCaptionBar = new TCaptionBar(FBorderPanel, captionHeight);
    FCaptionBar->OnPress = [this] { RefreshWindow(); };
    FClientPanel = new QWidget(FBorderPanel);
    FClientPanel->setObjectName("ClientPanel");
    FSizeBox = new QSizeGrip(FBorderPanel);
    FSizeBox->setObjectName("scGPSizeBox");
    FSizeBox->setFixedSize(25, 25);
    FSizeBox->hide();
    QObject::connect(FCaptionBar->CloseButton(), &QToolButton::clicked, FWindow, &QWidget::close);
    FBorderPanel->installEventFilter(this);
    FWindow->installEventFilter(this);
    // The creation step of every styled window.
    SetInactiveCaptionToggle(true);
    CheckAcrylicAvailable();
}

void TSCFormChrome::InstallAsFrame()
{
    FWindow->setWindowFlag(Qt::FramelessWindowHint, !FUseOriginalCaptionBar);
    auto* outer = new QVBoxLayout(FWindow);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(FBorderPanel);
    auto* inner = new QVBoxLayout(FBorderPanel);
    inner->setSpacing(0);
    inner->addWidget(FCaptionBar);
    inner->addWidget(FClientPanel, 1);
    // The panel had no layout when the constructor set the frame width, so the margins are applied
    // now.
    ApplyBorder();
}

void TSCFormChrome::InstallOnMainWindow(QMainWindow& mainWindow)
{
    mainWindow.setWindowFlag(Qt::FramelessWindowHint, !FUseOriginalCaptionBar);
    // The main window takes the bar out of the border panel, so hiding the panel afterwards leaves
    // the caption showing.
    mainWindow.setMenuWidget(FCaptionBar);
    FBorderPanel->hide();  // the main window lays out its own central widget and docks
}

QLabel* TSCFormChrome::LabelCaption() const { return FCaptionBar->LabelCaption(); }
QToolButton* TSCFormChrome::CloseButton() const { return FCaptionBar->CloseButton(); }
int TSCFormChrome::CaptionHeight() const { return FCaptionBar->height(); }

QString TSCFormChrome::Caption() const { return LabelCaption()->text(); }

void TSCFormChrome::SetCaption(const QString& value)
{
    FWindow->setWindowTitle(value);
    LabelCaption()->setText(value);
}

void TSCFormChrome::SetAcrylicBlur(bool value)
{
    // No compositor-backed blur is offered on this platform, so a request for it falls back to
    // the opaque frame rather than leaving a see-through window without the blur behind it.
    FAcrylicBlur = false;
    (void)value;
    FBorderPanel->setAutoFillBackground(true);
    FFrameWidth = 1;
    ApplyBorder();
}

void TSCFormChrome::CheckAcrylicAvailable() { SetAcrylicBlur(false); }

void TSCFormChrome::SetFrameWidth(int value)
{
    FFrameWidth = std::max(0, value);
    ApplyBorder();
}

void TSCFormChrome::SetBorderColor(const QColor& value)
{
    FBorderColor = value;
    ApplyBorder();
}

void TSCFormChrome::ApplyBorder()
{
    // The margins change at once, shown or not; only the line waits.
    if (QLayout* l = FBorderPanel->layout()) l->setContentsMargins(FFrameWidth, FFrameWidth, FFrameWidth, FFrameWidth);
    // The line itself comes with the window's first show (the sizes a window works out before
    // it shows leave it out). It is the panel's own plain frame, painted in the border's colour
    // (eventFilter): no style sheet, which would restyle the panel's whole subtree, the dearest
    // part of showing a tool window.
    if (!FBorderStyled) return;
    FBorderPanel->setFrameStyle(FFrameWidth > 0 ? QFrame::Box | QFrame::Plain : QFrame::NoFrame);
    FBorderPanel->setLineWidth(FFrameWidth);
    FBorderPanel->update();
}

// The border's line, a solid band of the frame's width all round the panel (the frame style
// would draw it in the panel's text colour, which its children inherit).
void TSCFormChrome::PaintBorder()
{
    // Both values come from ApplyBorder, so nothing is drawn before the first show or at a frame
    // width of 0.
    if (FBorderPanel->frameShape() == QFrame::NoFrame || FBorderPanel->lineWidth() <= 0) return;
    QPainter p(FBorderPanel);
    qDrawPlainRect(&p, FBorderPanel->rect(), FBorderColor.isValid() ? FBorderColor : FWindow->palette().color(QPalette::Mid),
                   FBorderPanel->lineWidth());
}

void TSCFormChrome::SetInactiveCaptionToggle(bool value)
{
    FInactiveCaptionToggle = value;
    // A window that is not visible yet counts as active, so it does not start out with a grey
    // caption.
    ApplyCaptionState(!value || FWindow->isActiveWindow() || !FWindow->isVisible());
}

void TSCFormChrome::ApplyCaptionState(bool active)
{
    FCaptionActive = active;
    QPalette p = LabelCaption()->palette();
    p.setColor(QPalette::WindowText, active ? FWindow->palette().color(QPalette::ButtonText) : QColor(128, 128, 128));
    LabelCaption()->setPalette(p);
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(CloseButton()->graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(CloseButton());
        CloseButton()->setGraphicsEffect(effect);
    }
    effect->setOpacity(active ? 1.0 : 150.0 / 255.0);
}

void TSCFormChrome::SetUseResizeBox(bool value)
{
    FUseResizeBox = value;
    FSizeBox->setVisible(value);
    // The grip is in no layout and shares the panel with the client area, so it is raised to stay
    // on top.
    if (value) FSizeBox->raise();
}

void TSCFormChrome::SetUseOriginalCaptionBar(bool value)
{
    FUseOriginalCaptionBar = value;
    FCaptionBar->setVisible(!value);
    // Changing a window flag hides a window that is showing, so the caller has to show it again
    // afterwards.
    FWindow->setWindowFlag(Qt::FramelessWindowHint, !value);
}

void TSCFormChrome::FixUI()
{
    // Activating a layout resizes widgets, and a handler of that may call back here; the flag ends
    // such a nested call at once.
    if (FInFixUI) return;
    FInFixUI = true;
    if (QLayout* l = FClientPanel->layout()) {
        l->invalidate();
        l->activate();
    }
    if (QLayout* l = FWindow->layout()) {
        l->invalidate();
        l->activate();
    }
    FWindow->update();
    FInFixUI = false;
}

void TSCFormChrome::RefreshWindow() { FBorderPanel->update(); }

int TSCFormChrome::ScaleToPPI(int value) const
{
    // At a ratio of 1.5, 3 gives 4.5 and so 4, while 5 gives 7.5 and so 8.
    return int(std::nearbyint(value * FWindow->devicePixelRatioF()));  // ties to even
}

// Each text is looked up by what the widget shows now, so a second call looks up already
// translated text. The caption label is skipped in the loop because SetCaption handles it together
// with the title.
void TSCFormChrome::TranslateTexts()
{
    auto tr = [](const QString& s) { return s.isEmpty() ? s : QString::fromStdString(Translate(s.toUtf8().constData())); };
    if (!FWindow->windowTitle().isEmpty()) SetCaption(tr(FWindow->windowTitle()));
    for (QLabel* l : FWindow->findChildren<QLabel*>())
        if (l != LabelCaption()) l->setText(tr(l->text()));
    for (QAbstractButton* b : FWindow->findChildren<QAbstractButton*>()) b->setText(tr(b->text()));
    for (QAction* a : FWindow->findChildren<QAction*>()) a->setText(tr(a->text()));
}

// Only the border panel's paint is swallowed; every other event returns false and goes on to its
// receiver.
bool TSCFormChrome::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == FBorderPanel && event->type() == QEvent::Resize) {
        // The grip sits inside the border's corner: a 400 by 300 panel with a frame of 1 puts the
        // 25 pixel grip at (374, 274).
        FSizeBox->move(FBorderPanel->width() - FSizeBox->width() - FFrameWidth, FBorderPanel->height() - FSizeBox->height() - FFrameWidth);
        return false;
    }
    if (watched == FBorderPanel && event->type() == QEvent::Paint) {
        PaintBorder();
        return true;  // the panel itself paints nothing else (its background is filled before)
    }
    if (watched == FBorderPanel && event->type() == QEvent::MouseButtonPress) {
        RefreshWindow();
        return false;
    }
    if (watched != FWindow) return false;
    switch (event->type()) {
    case QEvent::Show:
        // The window's content is made by now: its border's line comes now.
        if (!FBorderStyled) {
            FBorderStyled = true;
            ApplyBorder();
        }
        // Without an owner the window stays where it is, but the request is still used up.
        if (CentreOnShow && InitPositionFlag) {
            if (QWidget* owner = FWindow->parentWidget() ? FWindow->parentWidget()->window() : nullptr)
                FWindow->move(PositionAtOwnerFormCenter(FWindow->frameGeometry(), owner->frameGeometry()));
            InitPositionFlag = false;
        }
        if (!FRefreshed) {
            // Once per window: hiding and showing it again queues no second fix and no second
            // OnAfterShow.
            FRefreshed = true;
            QTimer::singleShot(0, this, [this] {
                FixUI();
                FSizeBox->update();
                if (OnAfterShow) OnAfterShow();
            });
        }
        break;
    case QEvent::WindowStateChange:
        if (FWindow->isVisible())
            QTimer::singleShot(0, this, [this] {
                if (!FWindow->isVisible()) return;
                FixUI();
                if (OnClientMaximizeRestore) OnClientMaximizeRestore();
            });
        break;
    case QEvent::ActivationChange:
        if (FInactiveCaptionToggle) ApplyCaptionState(FWindow->isActiveWindow());
        break;
    default:
        break;
    }
    return false;
}

QPoint PositionAtOwnerFormCenter(const QRect& form, const QRect& owner)
{
    // A 300 by 200 form on an 800 by 600 owner at (100, 100) goes to (350, 300); a form 100 wider
    // than its owner starts 50 to its left.
    return {owner.x() + (owner.width() - form.width()) / 2, owner.y() + (owner.height() - form.height()) / 2};
}

TSCFormBase::TSCFormBase(QWidget* owner, int captionHeight) : QDialog(owner)
{
    FChrome = new TSCFormChrome(this, captionHeight);
    FChrome->InstallAsFrame();
}

} // namespace quillora
