#include "panels/colors/HUDColorPicker.h"

#include <QAction>
#include <QBoxLayout>
#include <QContextMenuEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QToolButton>

#include "foundation/IniFile.h"
#include "panels/colors/ColorLoadingUI.h"
#include "panels/colors/ColorPickers.h"
#include "panels/colors/ColorWindows.h"
#include "panels/colors/FrColors.h"
#include "panels/widgets/PanelText.h"

namespace quillora {

namespace {
constexpr std::string_view StoreSection = "FormHUDColorPicker";
constexpr int CloseDelayMs = 500;
QPointer<TFormHUDColorPicker> GInstance;
}

TFormHUDColorPicker::TFormHUDColorPicker(TFrColors& panel, QWidget* parent)
    : QWidget(parent ? parent : &panel, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), FPanel(panel)
{
    setObjectName("FormHUDColorPicker");
    setWindowTitle(PanelTr("Quick Color Picker"));
    setAttribute(Qt::WA_ShowWithoutActivating, false);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(3, 3, 3, 3);
    column->setSpacing(2);

    FCaptionBar = new QWidget(this);
    auto* caption = new QHBoxLayout(FCaptionBar);
    caption->setContentsMargins(2, 0, 0, 0);
    FCaption = new QLabel(PanelTr("Quick Color Picker"), FCaptionBar);
    FCaption->setObjectName("CaptionLabel");
    FCaption->installEventFilter(this);  // the caption moves the window
    FCloseButton = new QToolButton(FCaptionBar);
    FCloseButton->setObjectName("CloseButton");
    FCloseButton->setText(QStringLiteral("\u2715"));
    FCloseButton->setAutoRaise(true);
    caption->addWidget(FCaption, 1);
    caption->addWidget(FCloseButton);
    column->addWidget(FCaptionBar);

    FPicker = new TSLHColorPicker(this);
    FPicker->setCursor(Qt::CrossCursor);
    FPicker->setMinimumSize(180, 180);
    FPicker->installEventFilter(this);
    column->addWidget(FPicker, 1);

    FLoadingPanel = new QWidget(this);
    FLoadingPanel->setObjectName("Panel_ColorLoadingUI");
    auto* lcol = new QVBoxLayout(FLoadingPanel);
    lcol->setContentsMargins(0, 0, 0, 0);
    FLoadingUI = new TFormColorLoadingUI(panel, FLoadingPanel);
    lcol->addWidget(FLoadingUI);
    column->addWidget(FLoadingPanel);

    FBlendPanel = new QWidget(this);
    FBlendPanel->setObjectName("Panel_BlendControl");
    auto* bcol = new QVBoxLayout(FBlendPanel);
    bcol->setContentsMargins(0, 0, 0, 0);
    FBlend = new TUIColorBlend(panel.Model(), FBlendPanel);
    FBlend->setWindowFlags(Qt::Widget);  // lives inside the picker
    bcol->addWidget(FBlend);
    column->addWidget(FBlendPanel);
    FBlendPanel->hide();

    FOptions = new QMenu(this);
    FOptions->setObjectName("PM_Options");
    FColorBlendControl1 = FOptions->addAction(PanelTr("Controls"));
    FColorBlendControl1->setObjectName("ColorBlendControl1");
    FColorBlendControl1->setCheckable(true);
    FDisplayRGBvalues1 = FOptions->addAction(PanelTr("Display RGB values"));
    FDisplayRGBvalues1->setObjectName("DisplayRGBvalues1");
    FDisplayRGBvalues1->setCheckable(true);
    QObject::connect(FColorBlendControl1, &QAction::toggled, this, [this](bool v) { SetShowBlendControl(v); });
    QObject::connect(FDisplayRGBvalues1, &QAction::toggled, this, [this](bool v) { SetDisplayRGBvalues(v); });

    FTimerClose = new QTimer(this);
    FTimerClose->setObjectName("TimerClose");
    FTimerClose->setSingleShot(true);
    FTimerClose->setInterval(CloseDelayMs);
    QObject::connect(FTimerClose, &QTimer::timeout, this, [this] {
        if (!frameGeometry().contains(QCursor::pos())) close();
    });
    QObject::connect(FCloseButton, &QToolButton::clicked, this, [this] { close(); });

    FPicker->OnPress = [this](const TPickPress& p) { PickerPressed(PickPressure(p)); };
    FPicker->OnHeldMove = [this](const TPickPress& p) {
        if (p.Pressure >= 0) FPanel.Host().SetCursorPressure(p.Pressure);
    };
    FPicker->OnRelease = [this] { PickerReleased(); };
    FPicker->OnHover = [this] {
        FWasMouseInside = true;
        FTimerClose->stop();
    };
    FPicker->OnChange = [this] {
        FPanel.HSLRingPicker()->SelectColor(FPicker->SelectedColor());
        if (FDisplayRGBvalues) UpdateTitle();
    };
    UpdateTitle();
}

TFormHUDColorPicker::~TFormHUDColorPicker()
{
    if (FPickerMouseDown) FPanel.SourceReleased();
}

TColor TFormHUDColorPicker::SelectedColor() const { return FPicker->SelectedColor(); }

bool TFormHUDColorPicker::OnPickingArea() const
{
    return isVisible() && FPicker->InSLArea(FPicker->mapFromGlobal(QCursor::pos()).toPointF());
}

void TFormHUDColorPicker::Present(TColor color, bool titleBar)
{
    FShowTitleBar = titleBar;
    FCaptionBar->setVisible(titleBar);
    FPicker->SelectColor(color);
    UpdateTitle();
    adjustSize();
}

void TFormHUDColorPicker::ShowAsPopup(TColor selectedColor)
{
    Present(selectedColor, false);
    // Centred on the pointer, kept on its screen.
    QRect r(QPoint(0, 0), size());
    r.moveCenter(QCursor::pos());
    if (const QScreen* screen = QGuiApplication::screenAt(QCursor::pos())) {
        const QRect work = screen->availableGeometry();
        r.moveLeft(std::clamp(r.left(), work.left(), std::max(work.left(), work.right() - r.width() + 1)));
        r.moveTop(std::clamp(r.top(), work.top(), std::max(work.top(), work.bottom() - r.height() + 1)));
    }
    move(r.topLeft());
    show();
    raise();
}

void TFormHUDColorPicker::ShowAsToolWindow(TColor selectedColor)
{
    Present(selectedColor, true);
    if (FStore && FStore->ValueExists(StoreSection, "Left"))
        move(FStore->ReadInteger(StoreSection, "Left", x()), FStore->ReadInteger(StoreSection, "Top", y()));
    show();
    raise();
}

void TFormHUDColorPicker::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    FWasMouseInside = true;
    // After the window is laid out: the loading window settles its bars.
    QTimer::singleShot(0, this, [this] {
        if (isVisible()) FLoadingUI->MyOnAfterShow();
    });
}

void TFormHUDColorPicker::hideEvent(QHideEvent* e)
{
    QWidget::hideEvent(e);
    FTimerClose->stop();
    if (FPickerMouseDown) PickerReleased();
    SaveStorage();
}

void TFormHUDColorPicker::DoOnLeave(bool closeWithDelay)
{
    if (!IsPoppedUp()) return;  // the tool window stays
    if (!closeWithDelay) {
        close();
    } else if (FWasMouseInside) {
        FTimerClose->start();
    }
}

void TFormHUDColorPicker::leaveEvent(QEvent* e)
{
    QWidget::leaveEvent(e);
    // Menus and a held pick take the pointer away without the painter leaving.
    if (!FPickerMouseDown && !FOptions->isVisible()) DoOnLeave(false);
}

void TFormHUDColorPicker::keyPressEvent(QKeyEvent* e)
{
    DoOnLeave(false);
    QWidget::keyPressEvent(e);
}

void TFormHUDColorPicker::contextMenuEvent(QContextMenuEvent* e) { FOptions->popup(e->globalPos()); }

bool TFormHUDColorPicker::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == FCaption) {
        auto* m = static_cast<QMouseEvent*>(e);
        if (e->type() == QEvent::MouseButtonPress && m->button() == Qt::LeftButton) {
            FDragOffset = m->globalPosition().toPoint() - pos();
        } else if (e->type() == QEvent::MouseMove && (m->buttons() & Qt::LeftButton)) {
            move(m->globalPosition().toPoint() - FDragOffset);
        }
    } else if (watched == FPicker && e->type() == QEvent::KeyPress) {
        DoOnLeave(false);
    }
    return QWidget::eventFilter(watched, e);
}

void TFormHUDColorPicker::PickerPressed(float pressure)
{
    FPickerMouseDown = true;
    FPanel.SetColorPickerMouseDown(true);
    FPanel.Host().SetCursorLeftButton(true);
    FPanel.Host().SetCursorPressure(pressure);
}

void TFormHUDColorPicker::PickerReleased()
{
    FPickerMouseDown = false;
    FPanel.SourceReleased();
}

void TFormHUDColorPicker::DabLoadingOnProgress(double deltaTime)
{
    if (!FPickerMouseDown) return;
    const float pressure = FPanel.Host().CursorPressure();
    FPanel.DabLoadColor(FPicker->SelectedColor(), 1, pressure, deltaTime);
    FPanel.ShowPickPressure(pressure);
}

void TFormHUDColorPicker::UpdateTitle()
{
    QString title = PanelTr("Quick Color Picker");
    if (FDisplayRGBvalues) {
        const TColor c = FPicker->SelectedColor();
        title = QString("%1: RGB %2 %3 %4").arg(PanelTr("Color")).arg(c & 0xFF).arg((c >> 8) & 0xFF).arg((c >> 16) & 0xFF);
    }
    FCaption->setText(title);
    setWindowTitle(title);
}

void TFormHUDColorPicker::SetShowBlendControl(bool v)
{
    FShowBlendControl = v;
    if (FColorBlendControl1->isChecked() != v) FColorBlendControl1->setChecked(v);
    FBlendPanel->setVisible(v);
    if (isVisible()) adjustSize();
}

void TFormHUDColorPicker::SetDisplayRGBvalues(bool v)
{
    FDisplayRGBvalues = v;
    if (FDisplayRGBvalues1->isChecked() != v) FDisplayRGBvalues1->setChecked(v);
    UpdateTitle();
}

void TFormHUDColorPicker::SetStorage(TMemIniFile* store)
{
    FStore = store;
    if (!store) return;
    SetShowBlendControl(store->ReadBool(StoreSection, "ColorBlendControl1.Checked", FShowBlendControl));
    SetDisplayRGBvalues(store->ReadBool(StoreSection, "DisplayRGBvalues1.Checked", FDisplayRGBvalues));
}

void TFormHUDColorPicker::SaveStorage()
{
    if (!FStore) return;
    FStore->WriteBool(StoreSection, "ColorBlendControl1.Checked", FShowBlendControl);
    FStore->WriteBool(StoreSection, "DisplayRGBvalues1.Checked", FDisplayRGBvalues);
    if (FShowTitleBar) {  // a popup's place is the pointer's, never kept
        FStore->WriteInteger(StoreSection, "Left", x());
        FStore->WriteInteger(StoreSection, "Top", y());
    }
}

TFormHUDColorPicker& CreateFormHUDColorPicker(TFrColors& panel)
{
    if (!GInstance) GInstance = new TFormHUDColorPicker(panel);
    return *GInstance;
}

TFormHUDColorPicker* FormHUDColorPicker() { return GInstance.data(); }

bool IsHUDColorPickerPoppedUp() { return GInstance && GInstance->IsPoppedUp(); }

} // namespace quillora
