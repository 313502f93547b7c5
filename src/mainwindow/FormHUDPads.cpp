// The console and brush-tilt pads.
#include "gl/GLContext.h"  // epoxy before any Qt OpenGL header

#include "mainwindow/FormHUDPads.h"

#include "engine/session/PaintingSession.h"
#include "foundation/ui/UIHelpers.h"
#include "mainwindow/ActionRegistry.h"
#include "mainwindow/FormMain.h"
#include "mainwindow/FormMainCommands.h"
#include "params/SettingsModel.h"
#include "params/SettingsTable.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace quillora {

// Provides two small tool windows and the actions that toggle them. One mirrors the quick stroke
// setting in both directions; the other turns mouse drags on its label into pitch and roll steps,
// which go through a callback to the session's brush pose. A pad is built on the first trigger of
// its action, hidden on closing and then reused. Closing it by the action or by its own window
// runs OnClosed, which keeps the action's check mark in step.
TFormHUDConsole::TFormHUDConsole(TSettingsModel& model, QWidget* parent)
    : QWidget(parent, Qt::Tool), FModel(model)
{
    setObjectName(QStringLiteral("FormHUDConsole"));
    setWindowTitle(Tr("Console"));
    auto* row = new QHBoxLayout(this);
    auto* label = new QLabel(Tr("Quick mode"), this);
    label->setObjectName(QStringLiteral("Label_FastMode"));
    const QString hint = Tr("Quick Stroke Mode") + "\n" + Tr("Use this mode on slow GPU");
    label->setToolTip(hint);
    auto* sw = new QCheckBox(this);
    sw->setObjectName(QStringLiteral("Switch_QSM"));
    sw->setToolTip(hint);
    // Set before the connection below, so the starting state is not written back to the model.
    sw->setChecked(FModel.Checked(TSettingId::sCheckBox_QuickStrokeMode));
    FSwitch = sw;
    row->addWidget(label);
    row->addWidget(sw);
    QObject::connect(sw, &QCheckBox::toggled, this, [this](bool on) {
        // Both handlers compare first, so a change passed from switch to model, or back, does not
        // go round again.
        if (FModel.Checked(TSettingId::sCheckBox_QuickStrokeMode) != on) FModel.SetChecked(TSettingId::sCheckBox_QuickStrokeMode, on);
    });
    // The mode switched elsewhere (the options dialog, a key) shows here too.
    FToken = FModel.Subscribe([this](TSettingId id, double) {
        if (id == TSettingId::sCheckBox_QuickStrokeMode && FSwitch->isChecked() != FModel.Checked(id)) FSwitch->setChecked(FModel.Checked(id));
    });
}

// The callback holds a pointer to this pad, so it must not outlast the pad.
TFormHUDConsole::~TFormHUDConsole() { FModel.Unsubscribe(FToken); }

void TFormHUDConsole::closeEvent(QCloseEvent* e)
{
    QWidget::closeEvent(e);
    if (OnClosed) OnClosed();
}

TFormHUDBrushTilt::TFormHUDBrushTilt(std::function<void(float, float)> rotate, std::function<void()> showHUD, QWidget* parent)
    : QWidget(parent, Qt::Tool), FRotate(std::move(rotate)), FShowHUD(std::move(showHUD))
{
    setObjectName(QStringLiteral("FormHUDBrushTilt"));
    setWindowTitle(Tr("Brush tilt control pad"));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(4, 4, 4, 4);
    auto* pad = new QLabel(Tr("Drag here to adjust brush tilt"), this);
    pad->setObjectName(QStringLiteral("ClientPanel"));
    pad->setAlignment(Qt::AlignCenter);
    pad->setFrameShape(QFrame::StyledPanel);
    pad->setMinimumSize(160, 120);
    pad->installEventFilter(this);
    v->addWidget(pad);
    FPad = pad;
}

bool TFormHUDBrushTilt::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != FPad) return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const QPoint p = static_cast<QMouseEvent*>(event)->position().toPoint();
        FDown = true;
        FTarget = p + FKept;
        FStart = FLast = p;
        if (FShowHUD) FShowHUD();
        return true;
    }
    case QEvent::MouseMove: {
        if (!FDown) return false;
        const QPoint p = static_cast<QMouseEvent*>(event)->position().toPoint();
        // Each step is measured from the last position, so the steps add up to the whole drag. Up
        // is positive pitch and left is positive roll: moving from 50,40 to 47,50 gives pitch -10
        // and roll 3.
        if (FRotate && p != FLast) FRotate(float(FLast.y() - p.y()), float(FLast.x() - p.x()));
        FLast = p;
        return true;
    }
    case QEvent::MouseButtonRelease: {
        if (!FDown) return false;
        const QPoint p = static_cast<QMouseEvent*>(event)->position().toPoint();
        if (std::abs(p.x() - FStart.x()) + std::abs(p.y() - FStart.y()) > 3) FKept = FTarget - p;
        FDown = false;
        return true;
    }
    default: return false;
    }
}

void TFormHUDBrushTilt::closeEvent(QCloseEvent* e)
{
    // A pad closed in mid-drag may not see the release, and would otherwise still count as
    // dragging when shown again.
    FDown = false;
    QWidget::closeEvent(e);
    if (OnClosed) OnClosed();
}

// Adds the steps to the current pose and hands the whole pose back. Pitch and roll stop at 90
// either way and the excess is dropped: 85 plus 10 gives 90, and a following -10 gives 80. Turn
// has no limit here.
void RotateBrushDelta(TPaintingSession& session, float dPitch, float dRoll, float dTurn)
{
    TBrushPose pose = session.BrushPose();
    pose.Pitch = std::clamp(pose.Pitch + dPitch, -90.0f, 90.0f);
    pose.Roll = std::clamp(pose.Roll + dRoll, -90.0f, 90.0f);
    pose.Turn += dTurn;
    session.SetBrushPose(pose, true);
}

namespace {

// A pad's toggle: checkable, down while its pad shows; the pad is made on the first press.
template <class TPad>
void BindPadToggle(TFormMain& window, const char* action, std::function<TPad*()> make)
{
    QAction* a = window.Commands().Action(QString::fromLatin1(action));
    const TActionEntry* row = window.Commands().Registry().Find(action);
    if (!a || (row && row->Owner == "heads-up pads")) return;  // bound already
    a->setCheckable(true);
    // Shared by copies of the handler, so they all see one pad. The pointer clears itself if the
    // pad is destroyed, and the next press then makes a new one.
    auto pad = std::make_shared<QPointer<TPad>>();
    window.Commands().Registry().Bind(action, "heads-up pads", [a, pad, make] {
        if (!*pad) {
            *pad = make();
            (*pad)->OnClosed = [a] { a->setChecked(false); };
        }
        TPad* p = *pad;
        if (p->isVisible()) {
            p->close();
        } else {
            p->show();
            p->raise();
        }
        // A checkable action flips itself when triggered, so the mark is set again from whether
        // the pad is really showing.
        a->setChecked(p->isVisible());
    });
}

} // namespace

void InstallHUDPads(TFormMain& window)
{
    BindPadToggle<TFormHUDConsole>(window, "Action_Show_HUD_Console", [&window] {
        return new TFormHUDConsole(window.Session()->Settings(), &window);
    });
    BindPadToggle<TFormHUDBrushTilt>(window, "Action_Show_HUD_Brush_Tilt", [&window] {
        return new TFormHUDBrushTilt(
            [&window](float dPitch, float dRoll) {
                if (!window.Session()) return;
                // The canvas context is made current first, so any GL work done while the pose is
                // set finds it.
                window.Canvas()->makeCurrent();
                RotateBrushDelta(*window.Session(), dPitch, dRoll, 0.0f);
                window.ResetIdle();
                window.Canvas()->RequestFrame();
            },
            [&window] { window.ResetIdle(); }, &window);
    });
}

} // namespace quillora
