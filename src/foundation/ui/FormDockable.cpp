#include "foundation/ui/FormDockable.h"

#include <QAction>
#include <QApplication>
#include <QActionGroup>
#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QScreen>
#include <QSizeGrip>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "foundation/Console.h"
#include "foundation/IniFile.h"
#include "foundation/Language.h"
#include "foundation/ui/UIHelpers.h"

namespace quillora {

namespace {

// Snaps one axis: the window spans [a, a + len); targets are edges it may lie against.
bool SnapAxis(int& a, std::initializer_list<std::pair<int, int>> edgeAndOffset, int area)
{
    for (auto [edge, offset] : edgeAndOffset) {
        // offset 0: the window's near edge meets Edge; offset len: its far edge does.
        if (std::abs(a + offset - edge) <= area) {
            a = edge - offset;
            return true;
        }
    }
    return false;
}

QList<QRect> MonitorRects()
{
    QList<QRect> rects;
    for (QScreen* s : QGuiApplication::screens()) rects << s->geometry();
    return rects;
}

} // namespace

QPoint SnapToMagnets(const QRect& wValue, const QRect& main, const QRect& screen, int mainArea, int screenArea)
{
    int x = wValue.x(), y = wValue.y();
    const int w = wValue.width(), h = wValue.height();
    bool sx = false, sy = false;
    if (!main.isEmpty()) {
        const int mL = main.x(), mT = main.y(), mR = main.x() + main.width(), mB = main.y() + main.height();
        // Only edges the window can actually lie against: the spans overlap on the other axis.
        const bool besideY = y < mB + mainArea && y + h > mT - mainArea;
        const bool besideX = x < mR + mainArea && x + w > mL - mainArea;
        if (besideY) sx = SnapAxis(x, {{mR, 0}, {mL, w}, {mL, 0}, {mR, w}}, mainArea);
        if (besideX) sy = SnapAxis(y, {{mB, 0}, {mT, h}, {mT, 0}, {mB, h}}, mainArea);
    }
    if (!screen.isEmpty()) {
        const int sL = screen.x(), sT = screen.y(), sR = screen.x() + screen.width(), sB = screen.y() + screen.height();
        if (!sx) SnapAxis(x, {{sL, 0}, {sR, w}}, screenArea);
        if (!sy) SnapAxis(y, {{sT, 0}, {sB, h}}, screenArea);
    }
    return {x, y};
}

TFormDockable::TFormDockable(QWidget* parent) : QDockWidget(parent)
{
    setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    FChrome = new TSCFormChrome(this, CaptionBarHeight);
    FChrome->CentreOnShow = false;  // tool windows keep their own place
    FChrome->CaptionBar()->DragsWindow = false;  // the dock widget drags itself
    setTitleBarWidget(FChrome->CaptionBar());
    auto* inner = new QVBoxLayout(FChrome->BorderPanel());
    inner->setSpacing(0);
    inner->addWidget(FChrome->ClientPanel(), 1);
    FChrome->SetFrameWidth(0);  // a floating dock draws a frame of its own
    setWidget(FChrome->BorderPanel());
    setMaximumWidth(347);

    FButtonCaption = new QToolButton;
    FButtonCaption->setObjectName("ButtonCaption");
    FButtonCaption->setAutoRaise(true);
    FButtonCaption->setPopupMode(QToolButton::InstantPopup);
    FButtonCaption->setFixedWidth(30);
    FChrome->CaptionBar()->AddButton(FButtonCaption);
    FPM = new QMenu(this);
    FPM->setObjectName("PM");
    FAutoRollup1 = FPM->addAction(QStringLiteral("Auto Rollup"));
    FAutoRollup1->setObjectName("AutoRollup1");
    FAutoRollup1->setCheckable(true);
    connect(FAutoRollup1, &QAction::triggered, this, [this](bool on) { SetAutoRollUp(on); });
    QMenu* fade = FPM->addMenu(QStringLiteral("Auto Fade"));
    FFade1 = fade->menuAction();
    FFade1->setObjectName("Fade1");
    auto* group = new QActionGroup(this);
    FMenuItemOff = fade->addAction(QStringLiteral("Off"));
    FMenuItemOff->setObjectName("MenuItemOff");
    FMenuItemFadeLow = fade->addAction(QStringLiteral("15%"));
    FMenuItemFadeLow->setObjectName("MenuItemFadeLow");
    FMenuItemFadeHigh = fade->addAction(QStringLiteral("25%"));
    FMenuItemFadeHigh->setObjectName("MenuItemFadeHigh");
    int degree = 0;
    for (QAction* a : {FMenuItemOff, FMenuItemFadeLow, FMenuItemFadeHigh}) {
        a->setCheckable(true);
        group->addAction(a);
        connect(a, &QAction::triggered, this, [this, degree] {
            SetFadeAlphaDegree(degree);
            if (FSemiHidden) {
                raise();
                setWindowOpacity(FFadeAlphaValue / 255.0);
            }
        });
        ++degree;
    }
    FDockasTab1 = FPM->addAction(QStringLiteral("Dock as tab"));
    FDockasTab1->setObjectName("DockasTab1");
    FDockasTab1->setToolTip(QStringLiteral("Dock to Settings Window"));
    connect(FDockasTab1, &QAction::triggered, this, [this] { close(); });
    FRefreshUI1 = FPM->addAction(QStringLiteral("Refresh UI"));
    FRefreshUI1->setObjectName("RefreshUI1");
    connect(FRefreshUI1, &QAction::triggered, this, [this] { RefreshUI(); });
    FButtonCaption->setMenu(FPM);

    FTimerHover = new QTimer(this);
    FTimerHover->setObjectName("TimerHover");
    FTimerHover->setInterval(500);
    FTimerHover->setSingleShot(true);
    connect(FTimerHover, &QTimer::timeout, this, [this] {
        if (IsStroking()) return;
        if (IsMouseOver()) SetSemiHidden(false);
        if (FRolledUp) SetRolledUp(false);
    });
    FChrome->CaptionBar()->OnHover = [this] {
        if (FRolledUp) SetRolledUp(false);
    };
    FChrome->OnAfterShow = [this] {
        FixUI();
        if (OnAfterShow) OnAfterShow();
    };
    connect(this, &QDockWidget::topLevelChanged, this, [this](bool floating) {
        FIsDocked = !floating;
        setMinimumWidth(floating ? FUndockMinWidth : 0);
        if (!floating && FRolledUp) SetRolledUp(false);
    });
    FIsDocked = !isFloating();
    SetFadeAlphaDegree(2);
    SetAutoRollUp(false);
    setMinimumWidth(FUndockMinWidth);
    FChrome->TranslateTexts();
}

TFormDockable::~TFormDockable()
{
    SaveStateQuietly();
}

void TFormDockable::SaveStateQuietly() const
{
    // Runs from destructors: a store that refuses the values costs the placement, not the program.
    if (!FStorage) return;
    try {
        SaveState(*FStorage);
    } catch (const std::exception& e) {
        if (TConsole* console = Console()) console->Display("Saving the placement of " + objectName().toStdString() + " failed: " + e.what(), 1);
    }
}

int TFormDockable::FrameWidth() const { return style()->pixelMetric(QStyle::PM_DockWidgetFrameWidth, nullptr, this); }

void TFormDockable::SetCaption(const QString& value)
{
    FChrome->SetCaption(value);
    setWindowTitle(value);
}

void TFormDockable::SetContentFrame(QWidget* frame)
{
    FContentFrame = frame;
    QLayout* l = ClientPanel()->layout();
    if (!l) {
        l = new QVBoxLayout(ClientPanel());
        l->setContentsMargins(0, 0, 0, 0);
    }
    l->addWidget(frame);
}

void TFormDockable::Init(TMemIniFile* appStorage)
{
    FDPIScale = float(devicePixelRatioF());
    FStorage = appStorage;
    if (FStorage) RestoreState(*FStorage);
    FInitialized = true;
}

void TFormDockableRollUp::Init(int rollUpHeight, TMemIniFile* appStorage, int undockMinWidth)
{
    SetUndockMinWidth(undockMinWidth);
    SetRollUpHeight(Chrome().CaptionHeight() + rollUpHeight);
    TFormDockable::Init(appStorage);
}

void TFormDockable::RememberFloatingPlacement()
{
    if (isFloating() && isVisible()) {
        FFloatingGeometry = geometry();
        if (FRolledUp && FSavedClientHeight > 0) FFloatingGeometry.setHeight(FSavedClientHeight);
    }
}

void TFormDockable::SaveState(TMemIniFile& ini) const
{
    const std::string section = objectName().toStdString();
    if (section.empty()) return;  // nameless windows have no section to keep their state in
    QRect g = FFloatingGeometry;
    if (isFloating() && isVisible()) g = geometry();  // as it is now, rolled up or not
    if (g.isValid()) {
        ini.WriteInteger(section, "Left", g.x());
        ini.WriteInteger(section, "Top", g.y());
        ini.WriteInteger(section, "Width", g.width());
        ini.WriteInteger(section, "Height", g.height());
    }
    ini.WriteBool(section, "AutoRollup1.Checked", FAutoRollUp);
    ini.WriteInteger(section, "ClientHeight", FSavedClientHeight);
    ini.WriteInteger(section, "AutoFadeDegree", FFadeAlphaDegree);
}

void TFormDockable::RestoreState(const TMemIniFile& ini)
{
    const std::string section = objectName().toStdString();
    if (section.empty()) return;
    FSavedClientHeight = ini.ReadInteger(section, "ClientHeight", 0);
    if (FSavedClientHeight < 0) FSavedClientHeight = 500;
    SetFadeAlphaDegree(ini.ReadInteger(section, "AutoFadeDegree", 1));
    const int w = ini.ReadInteger(section, "Width", 0), h = ini.ReadInteger(section, "Height", 0);
    if (w > 0 && h > 0) {
        // A placement saved on a monitor that is gone would bring the window back out of reach.
        QScreen* primary = QGuiApplication::primaryScreen();
        const QRect stored(ini.ReadInteger(section, "Left", 0), ini.ReadInteger(section, "Top", 0), w, h);
        FFloatingGeometry = primary ? FitPlacementOnScreen(stored, MonitorRects(), primary->availableGeometry()) : stored;
        // Rolled up first: the content's minimum height would stretch the placement asked for.
        if (h <= RolledUpHeight() && isFloating()) {
            if (FSavedClientHeight <= FRollUpClientHeight) FSavedClientHeight = 500;
            FRolledUp = true;
            ApplyRolledLayout();
        }
        if (isFloating()) setGeometry(FFloatingGeometry);
    }
    SetAutoRollUp(ini.ReadBool(section, "AutoRollup1.Checked", false));
}

void TFormDockable::DockToPageControl(QMainWindow* host)
{
    RememberFloatingPlacement();
    FDockSiteHost = host;
    if (FRolledUp) SetRolledUp(false);
    QDockWidget* tabOf = nullptr;
    for (QDockWidget* d : host->findChildren<QDockWidget*>())
        if (d != this && !d->isFloating() && d->isVisibleTo(host) && host->dockWidgetArea(d) == Qt::RightDockWidgetArea) {
            tabOf = d;
            break;
        }
    if (parentWidget() != host || host->dockWidgetArea(this) == Qt::NoDockWidgetArea || isFloating())
        host->addDockWidget(Qt::RightDockWidgetArea, this);
    setFloating(false);
    if (tabOf) host->tabifyDockWidget(tabOf, this);
    show();
    raise();  // its tab becomes the current one
    FIsDocked = true;
    setMinimumWidth(0);
    FButtonCaption->hide();
}

void TFormDockable::DockToPanel(QMainWindow* host)
{
    RememberFloatingPlacement();
    if (FRolledUp) SetRolledUp(false);
    host->addDockWidget(Qt::TopDockWidgetArea, this);
    setFloating(false);
    show();
    FIsDocked = true;
    setMinimumWidth(0);
    FButtonCaption->hide();
}

void TFormDockable::UnDock()
{
    if (OnBeforeUnDock) OnBeforeUnDock();
    setFloating(true);
    FIsDocked = false;
    setMinimumWidth(FUndockMinWidth);
    if (FFloatingGeometry.isValid()) {
        QScreen* primary = QGuiApplication::primaryScreen();
        setGeometry(primary ? FitPlacementOnScreen(FFloatingGeometry, MonitorRects(), primary->availableGeometry()) : FFloatingGeometry);
    }
    FButtonCaption->show();
    show();
    if (OnUnDock) OnUnDock();
}

void TFormDockable::InitDock()
{
    show();
    close();
}

void TFormDockable::closeEvent(QCloseEvent* e)
{
    if (OnCloseRequest && OnCloseRequest()) {
        e->ignore();
        return;
    }
    if (FDockSiteHost) {
        e->ignore();
        if (isFloating() || !isVisible()) DockToPageControl(FDockSiteHost);
        return;
    }
    QDockWidget::closeEvent(e);
}

void TFormDockable::SetAutoRollUp(bool value)
{
    FAutoRollUp = value;
    FButtonCaption->setIcon(style()->standardIcon(value ? QStyle::SP_TitleBarShadeButton : QStyle::SP_TitleBarUnshadeButton));
    FButtonCaption->setToolTip(value ? Tr("Auto Roll-up is Enabled") : Tr("Auto Roll-up is Disabled"));
    if (!value && FRolledUp) SetRolledUp(false);
    FAutoRollup1->setChecked(value);
}

void TFormDockable::ApplyRolledLayout()
{
    // Rolled up, the content gives up its minimum height so the window can shrink to the caption.
    FChrome->BorderPanel()->setSizePolicy(QSizePolicy::Preferred, FRolledUp ? QSizePolicy::Ignored : QSizePolicy::Preferred);
    FChrome->BorderPanel()->setMinimumHeight(0);
    FChrome->SizeBox()->setVisible(FChrome->UseResizeBox() && !FRolledUp);
    if (FRolledUp) setMinimumHeight(0);
}

void TFormDockable::SetRolledUp(bool value)
{
    if (value && !isFloating()) return;  // only floating windows roll up
    FRolledUp = value;
    ApplyRolledLayout();
    if (value) {
        if (height() > 3 * FChrome->CaptionHeight()) FSavedClientHeight = height();
        resize(width(), RolledUpHeight());
        if (OnRollUp) OnRollUp();
    } else {
        if (FSavedClientHeight == 0) FSavedClientHeight = 500;
        resize(width(), FSavedClientHeight);
        if (OnUnroll) OnUnroll();
    }
}

void TFormDockable::ToggleRollUp()
{
    if (FRolledUp) ShowUnrolled();
    else if (FAutoRollUp) SetRolledUp(true);
}

void TFormDockable::ShowUnrolled()
{
    show();
    SetRolledUp(false);
}

void TFormDockable::SetUndockMinWidth(int value)
{
    FUndockMinWidth = value;
    setMinimumWidth(isFloating() ? value : 0);
}

QAction* TFormDockable::FadeItem(int degree) const
{
    return degree == 1 ? FMenuItemFadeLow : degree == 2 ? FMenuItemFadeHigh : FMenuItemOff;
}

void TFormDockable::SetFadeAlphaDegree(int value)
{
    FFadeAlphaDegree = value;
    FFadeAlphaValue = value == 1 ? 216 : value == 2 ? 192 : 255;
    FadeItem(value)->setChecked(true);
}

void TFormDockable::SetSemiHidden(bool value)
{
    FSemiHidden = value;
    setWindowOpacity((value ? FFadeAlphaValue : 255) / 255.0);
    if (FAutoRollUp) SetRolledUp(value);
}

bool TFormDockable::IsMouseOver() const
{
    const QPoint p = QCursor::pos();
    if (frameGeometry().contains(p)) return true;
    if (FIsDocked && parentWidget()) return parentWidget()->window()->frameGeometry().contains(p);
    return false;
}

void TFormDockable::AutoSemiHide(QWidget* mainWindow)
{
    if (!isVisible() || !mainWindow) return;
    QRect r = frameGeometry();
    if (FRolledUp && FSavedClientHeight > 0) r.setHeight(FSavedClientHeight);
    const bool faded = !IsMouseOver() && isFloating() && r.adjusted(1, 1, -1, -1).intersects(mainWindow->frameGeometry());
    SetSemiHidden(faded);
}

void TFormDockable::FixUI()
{
    FChrome->FixUI();
    FButtonCaption->update();
}

void TFormDockable::RefreshUI()
{
    FixUI();
    if (QScreen* s = screen()) {
        const int limit = s->availableGeometry().height();
        if (height() > limit) resize(width(), limit);
    }
}

void TFormDockable::RealignOnScreenChange(const QRect& lastRect, const QRect& newRect)
{
    if (TConsole* console = Console()) {
        console->Display("Realign LastRect L " + std::to_string(lastRect.x()) + " R " + std::to_string(lastRect.x() + lastRect.width()) +
                             " newRect L " + std::to_string(newRect.x()) + " R " + std::to_string(newRect.x() + newRect.width()), 2);
        console->Display("Realign Form L " + std::to_string(x()) + " Width " + std::to_string(width()), 2);
    }
    QRect g = geometry();
    if (g.y() == lastRect.y()) g.moveTop(newRect.y());
    if (g.x() + g.width() == lastRect.x() + lastRect.width()) g.moveLeft(newRect.x() + newRect.width() - g.width());
    else if (g.x() == lastRect.x()) g.moveLeft(newRect.x());
    setGeometry(g);
}

void TFormDockable::MakeFormWithinScreen(const QRect& lastRect, const QRect& newRect)
{
    RealignOnScreenChange(lastRect, newRect);
    if (IsFormInsideRect(frameGeometry(), newRect)) return;
    QScreen* s = QGuiApplication::screenAt(geometry().center());
    if (!s) s = QGuiApplication::primaryScreen();
    if (!s) return;
    const QRect area = s->availableGeometry();
    const int h = std::min(FRolledUp ? RolledUpHeight() : std::max(FSavedClientHeight, height()), area.height());
    setGeometry(area.x(), area.y() + (area.height() - h) / 2, width(), h);
}

void TFormDockable::moveEvent(QMoveEvent* e)
{
    QDockWidget::moveEvent(e);
    if (FInMagnet || !MagnetEnabled || !isFloating() || !isVisible()) return;
    const QRect main = MagnetTarget ? MagnetTarget->frameGeometry() : QRect();
    const QRect screenRect = screen() && ScreenSnapEnabled ? screen()->availableGeometry() : QRect();
    const QPoint snapped = SnapToMagnets(frameGeometry(), main, screenRect);
    if (snapped != frameGeometry().topLeft()) {
        FInMagnet = true;
        move(pos() + snapped - frameGeometry().topLeft());
        FInMagnet = false;
    }
}

void TFormDockable::resizeEvent(QResizeEvent* e)
{
    QDockWidget::resizeEvent(e);
    if (FInitialized && !FRolledUp && isFloating() && height() > 64) FSavedClientHeight = height();
}

void TFormDockable::enterEvent(QEnterEvent* e)
{
    QDockWidget::enterEvent(e);
    if (!FAutoRollUp) SetSemiHidden(false);
    if (FRolledUp && !IsStroking() && !FTimerHover->isActive()) FTimerHover->start();
}

void TFormDockable::leaveEvent(QEvent* e)
{
    QDockWidget::leaveEvent(e);
    FTimerHover->stop();
}

void MoveAttachedForms(const QWidget& main, QPoint& oldPos, int mode)
{
    QList<TFormDockable*> windows;
    QList<QRect> rects;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = dynamic_cast<TFormDockable*>(w); d && d != &main && d->isVisible() && d->isFloating()) {
            windows << d;
            rects << d->frameGeometry();
        }
    MoveAttachedForms(main.frameGeometry(), oldPos, rects, mode);
    for (int i = 0; i < windows.size(); ++i) {
        if (rects[i] == windows[i]->frameGeometry()) continue;
        windows[i]->MagnetEnabled = false;
        windows[i]->move(windows[i]->pos() + rects[i].topLeft() - windows[i]->frameGeometry().topLeft());
        windows[i]->MagnetEnabled = true;
    }
}

void SaveDockHostState(const QMainWindow& host, TMemIniFile& ini)
{
    ini.WriteString(host.objectName().toStdString(), "DockState", host.saveState().toBase64().toStdString());
}

bool RestoreDockHostState(QMainWindow& host, const TMemIniFile& ini)
{
    const std::string state = ini.ReadString(host.objectName().toStdString(), "DockState", "");
    if (state.empty()) return false;
    return host.restoreState(QByteArray::fromBase64(QByteArray::fromStdString(state)));
}

} // namespace quillora
