#include "gl/GLContext.h"  // epoxy before any Qt OpenGL header

#include "panels/SettleDegree.h"
#include "panels/paper/FrPaperOp.h"

#include "engine/display/PaintDisplay.h"
#include "engine/session/PaintingSession.h"
#include "engine/sim/ModPaintSim.h"
#include "engine/sim/SimStepper.h"
#include "engine/support/SimSupport.h"
#include "engine/artwork/Paper.h"
#include "engine/undo/UndoManager.h"
#include "foundation/QuilloraError.h"
#include "panels/RollUpPanel.h"
#include "panels/paper/DialogSetPaperSize.h"
#include "panels/widgets/WidgetBinder.h"
#include "params/EngineSettings.h"

#include <QAction>
#include <QActionGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QProgressBar>
#include <QScrollArea>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <numeric>

namespace quillora {

using enum TSettingId;

namespace {

constexpr int TileSide = 64;

QString Degree(const char* format, double value) { return QString::asprintf(format, value); }

// The paper's shape in its tiles, with a line at every tile boundary unless it is in pixels.
class TPaperShape final : public QWidget {
public:
    explicit TPaperShape(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("PaintBox32_Paper_Shape"));
        setAccessibleName(QObject::tr("Paper shape"));
        setMinimumSize(72, 48);
    }
    void SetPaper(int width, int height, bool rawUnit)
    {
        FWidth = width;
        FHeight = height;
        FRaw = rawUnit;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        if (FWidth <= 0 || FHeight <= 0) return;
        const double scale = std::min((width() - 4.0) / FWidth, (height() - 4.0) / FHeight);
        const QSizeF size(FWidth * scale, FHeight * scale);
        const QRectF r(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size);
        p.fillRect(r, Qt::white);
        if (!FRaw) {
            p.setPen(QColor(0xEF, 0xEF, 0xEF));
            for (int x = TileSide; x < FWidth; x += TileSide) p.drawLine(QPointF(r.left() + x * scale, r.top()), QPointF(r.left() + x * scale, r.bottom()));
            for (int y = TileSide; y < FHeight; y += TileSide) p.drawLine(QPointF(r.left(), r.top() + y * scale), QPointF(r.right(), r.top() + y * scale));
        }
        p.setPen(Qt::black);
        p.drawRect(r);
    }

private:
    int FWidth = 0, FHeight = 0;
    bool FRaw = false;
};

QToolButton* Toggle(QWidget* parent, const char* name, const QString& caption, const QString& hint)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(caption);
    b->setToolTip(hint);
    b->setAccessibleName(caption);
    b->setCheckable(true);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return b;
}

QToolButton* PlainButton(QWidget* parent, const char* name, const QString& caption, const QString& hint)
{
    QToolButton* b = Toggle(parent, name, caption, hint);
    b->setCheckable(false);
    return b;
}

QSlider* DegreeBar(QWidget* parent, const char* name, const QString& hint)
{
    auto* s = new QSlider(Qt::Horizontal, parent);
    s->setObjectName(name);
    s->setRange(0, int(SettleDegreeSteps));
    s->setToolTip(hint);
    s->setAccessibleName(hint);
    return s;
}

// A radio item of a split button's menu.
QAction* Choice(QMenu* menu, QActionGroup* group, const char* name, const QString& caption)
{
    QAction* a = menu->addAction(caption);
    a->setObjectName(name);
    a->setCheckable(true);
    group->addAction(a);
    return a;
}

QToolButton* SplitButton(QWidget* parent, const char* name, QMenu* menu)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setPopupMode(QToolButton::MenuButtonPopup);
    b->setMenu(menu);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return b;
}

} // namespace

TFrPaperOp::TFrPaperOp(TPaintingSession& session, TPaperOpPanelHost& host, QWidget* parent)
    : QWidget(parent), FSession(session), FModel(session.Settings()), FHost(host)
{
    setObjectName(QStringLiteral("FrPaperOp"));
    Build();
    FBinder = std::make_unique<TWidgetBinder>(FModel, *this, "FrPaperOp");
    FToken = FModel.Subscribe([this](TSettingId id, double value) { SettingChanged(id, value); }, true);
    // The rows' current values reach their targets and the controls' texts once.
    for (TSettingId id : {sscGPTrackBar_SettleDegree, sscGPTrackBar_LiftDegree, sButton_GlobalLift, sW1, sMI_DryAll,
                          sSpdBtn_Hold_Tilt_Flow, sSpdBtn_WetArea_Show})
        SettingChanged(id, FModel.Value(id));
    // The lock shows the stepper's own mode (a recording or a key may have set it already).
    SetLockAreaMode(FSession.Sim().Stepper().WetAreaLock);
    UpdatePaperDimensonsDisplay();
}

TFrPaperOp::~TFrPaperOp()
{
    FModel.Unsubscribe(FToken);
    FBinder.reset();
}

void TFrPaperOp::Build()
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("scScrollBox_PaperOp"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);
    auto* box = new QWidget(scroll);
    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(4, 4, 4, 4);
    scroll->setWidget(box);
    auto section = [&](const char* name, const QString& caption) {
        auto* s = new TRollUpPanel(box, name, caption);
        boxLayout->addWidget(s);
        return s;
    };

    // ---- Edit
    TRollUpPanel* edit = section("scExPanel_Edit", tr("Edit"));
    {
        auto* row = new QWidget(edit->Content());
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        QToolButton* flip = PlainButton(row, "SpdBtn_Edit_FlipH", tr("Flip Horizontally"), tr("Flip Horizontally"));
        if (QAction* a = FHost.Action("ActionFlipH")) connect(flip, &QToolButton::clicked, a, &QAction::trigger);
        h->addWidget(flip);
        h->addWidget(Toggle(row, "SpdBtn_Apply_All_Layers", tr("All layers"), tr("Apply to all layers")));
        edit->ContentLayout()->addWidget(row);
    }

    // ---- Format: the paper's size
    TRollUpPanel* format = section("scExPanel_Format", tr("Format"));
    {
        auto* row = new QWidget(format->Content());
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        auto* shape = new TPaperShape(row);
        FShape = shape;
        h->addWidget(shape);
        FSizeW = new QLabel(QStringLiteral("12"), row);
        FSizeW->setObjectName(QStringLiteral("Label_Paper_SizeW"));
        auto* x = new QLabel(QStringLiteral("x"), row);
        x->setObjectName(QStringLiteral("Label_x"));
        FSizeH = new QLabel(QStringLiteral("8"), row);
        FSizeH->setObjectName(QStringLiteral("Label_Paper_SizeH"));
        FUnits = new QLabel(tr("units"), row);
        FUnits->setObjectName(QStringLiteral("Label_Units"));
        for (QLabel* l : {FSizeW, x, FSizeH, FUnits}) h->addWidget(l);
        h->addStretch(1);
        QToolButton* change = Button(row, "Button_Change_Paper_Size", tr("Change Dimensions"), tr("Change Dimensions"));
        connect(change, &QToolButton::clicked, this, [this] { ShowSetPaperSizeDialog(false); });
        h->addWidget(change);
        format->ContentLayout()->addWidget(row);
    }

    // ---- Moisture / Tilt
    TRollUpPanel* moisture = section("scExPanel_Moisture", tr("Moisture / Tilt"));
    {
        auto* grid = new QWidget(moisture->Content());
        auto* g = new QGridLayout(grid);
        g->setContentsMargins(0, 0, 0, 0);

        FWetMenu = new QMenu(this);
        FWetMenu->setObjectName(QStringLiteral("PM_AddMoisture"));
        auto* wetGroup = new QActionGroup(FWetMenu);
        FW2 = Choice(FWetMenu, wetGroup, "W2", tr("Rewet strokes"));
        FW1 = Choice(FWetMenu, wetGroup, "W1", tr("Wet whole paper"));
        connect(wetGroup, &QActionGroup::triggered, this, [this](QAction* a) { FModel.SetChecked(sW1, a == FW1); });
        FWetButton = SplitButton(grid, "scButton_WetPaper", FWetMenu);

        FDryMenu = new QMenu(this);
        FDryMenu->setObjectName(QStringLiteral("PM_DryPaper"));
        auto* dryGroup = new QActionGroup(FDryMenu);
        FMIDry = Choice(FDryMenu, dryGroup, "MI_Dry", tr("Reduce moisture"));
        FMIDryAll = Choice(FDryMenu, dryGroup, "MI_DryAll", tr("Dry all"));
        connect(dryGroup, &QActionGroup::triggered, this, [this](QAction* a) { FModel.SetChecked(sMI_DryAll, a == FMIDryAll); });
        FDryButton = SplitButton(grid, "scButton_DryPaper", FDryMenu);
        g->addWidget(FWetButton, 0, 0);
        g->addWidget(FDryButton, 0, 1);

        QToolButton* hold = Toggle(grid, "SpdBtn_Hold_Tilt_Flow", tr("Freeze Flow"), tr("Freeze Flow (F)"));
        QToolButton* show = Toggle(grid, "SpdBtn_WetArea_Show", tr("Show Wet Area"), tr("Show Wet Area"));
        g->addWidget(hold, 1, 0);
        g->addWidget(show, 1, 1);

        auto* lockRow = new QWidget(grid);
        auto* lh = new QHBoxLayout(lockRow);
        lh->setContentsMargins(0, 0, 0, 0);
        lh->setSpacing(0);
        lh->addWidget(Toggle(lockRow, "SpdBtn_WetArea_Lock", tr("Lock Wet Area"), tr("Lock Wet Area Expansion") + QStringLiteral(" (K)")));
        FLockMenu = new QMenu(this);
        FLockMenu->setObjectName(QStringLiteral("PM_Lock"));
        auto* lockGroup = new QActionGroup(FLockMenu);
        FMILockWetArea = Choice(FLockMenu, lockGroup, "MILockWetArea", tr("Lock wet area"));
        FMILockAlpha = Choice(FLockMenu, lockGroup, "MILockAlpha", tr("Lock stroke alpha (WIP)"));
        connect(lockGroup, &QActionGroup::triggered, this, [this](QAction* a) { FModel.SetChecked(sMILockWetArea, a == FMILockWetArea); });
        auto* options = new QToolButton(lockRow);
        options->setObjectName(QStringLiteral("Button_LockOptionDropdown"));
        options->setToolTip(tr("Options for locking"));
        options->setAccessibleName(tr("Options for locking"));
        options->setMenu(FLockMenu);
        options->setPopupMode(QToolButton::InstantPopup);
        options->setArrowType(Qt::DownArrow);
        lh->addWidget(options);
        g->addWidget(lockRow, 2, 0, 1, 2);
        moisture->ContentLayout()->addWidget(grid);
    }

    // ---- Paint Settling / Lifting
    TRollUpPanel* settling = section("scExPanel_Settle", tr("Paint Settling / Lifting (Beta)"));
    {
        FSettleProgress = new QProgressBar(settling->Content());
        FSettleProgress->setObjectName(QStringLiteral("ProgressBar_AutoSettle"));
        FSettleProgress->setAccessibleName(tr("Auto settle"));
        FSettleProgress->setRange(0, 100);
        FSettleProgress->setValue(0);
        FSettleProgress->setTextVisible(false);
        FSettleProgress->setMaximumHeight(4);
        settling->ContentLayout()->addWidget(FSettleProgress);

        auto* grid = new QWidget(settling->Content());
        auto* g = new QGridLayout(grid);
        g->setContentsMargins(0, 0, 0, 0);
        QToolButton* settle = PlainButton(grid, "Button_SettlePaint", tr("Settle"), tr("Settle paint") + QStringLiteral(" (V)"));
        connect(settle, &QToolButton::clicked, this, [this] { FHost.SettlePaint(SettleDegree()); });
        FSettleLabel = new QLabel(tr("Degree"), grid);
        FSettleLabel->setObjectName(QStringLiteral("scGPLabel_SettleDegree"));
        g->addWidget(settle, 0, 0);
        g->addWidget(FSettleLabel, 0, 1);
        g->addWidget(DegreeBar(grid, "scGPTrackBar_SettleDegree", tr("Drying portion")), 0, 2);

        auto* liftBox = new QWidget(grid);
        auto* lb = new QHBoxLayout(liftBox);
        lb->setContentsMargins(0, 0, 0, 0);
        lb->setSpacing(0);
        lb->addWidget(Toggle(liftBox, "Button_GlobalLift", tr("All"), tr("Rewet settled paint")));
        FLiftButton = PlainButton(liftBox, "Button_LiftPaint", tr("Lift"), QString());
        connect(FLiftButton, &QToolButton::clicked, this, [this] { FHost.LiftPaint(FModel.Checked(sButton_GlobalLift), LiftDegree()); });
        lb->addWidget(FLiftButton);
        FLiftLabel = new QLabel(tr("Degree"), grid);
        FLiftLabel->setObjectName(QStringLiteral("scGPLabel_LiftDegree"));
        g->addWidget(liftBox, 1, 0);
        g->addWidget(FLiftLabel, 1, 1);
        g->addWidget(DegreeBar(grid, "scGPTrackBar_LiftDegree", tr("Drying portion")), 1, 2);
        settling->ContentLayout()->addWidget(grid);
    }
    boxLayout->addStretch(1);
}

TRollUpPanel* TFrPaperOp::Section(const char* objectName) const { return findChild<TRollUpPanel*>(QString::fromLatin1(objectName)); }

void TFrPaperOp::SettingChanged(TSettingId id, double value)
{
    const bool on = value != 0;
    switch (id) {
    case sscGPTrackBar_SettleDegree: {
        const double degree = value / SettleDegreeSteps;
        FSession.Support().AutoSettler().SetSettleDegree(float(degree));
        FSettleLabel->setText(Degree("Degree = %.2f", degree));
        if (QWidget* w = FBinder ? FBinder->WidgetOf(id) : nullptr) w->setToolTip(Degree("Settling degree = %.2f", degree));
        break;
    }
    case sscGPTrackBar_LiftDegree: {
        const double degree = value / SettleDegreeSteps;
        FSession.Support().PaintLifter().LiftDegree = float(degree);
        FLiftLabel->setText(Degree("Degree = %.2f", degree));
        if (QWidget* w = FBinder ? FBinder->WidgetOf(id) : nullptr) w->setToolTip(Degree("Lifting degree = %.2f", degree));
        break;
    }
    case sButton_GlobalLift:
        FLiftButton->setToolTip((on ? tr("Rewet and lift settled paint") : tr("Lift settled paint on wet area only")) +
                                QStringLiteral(" (Shift+V)"));
        break;
    case sW1: ApplyWetChoice(); break;
    case sMI_DryAll: ApplyDryChoice(); break;
    case sSpdBtn_Hold_Tilt_Flow:
        FSession.Support().SurfaceGravity.SetHold(on);
        FSession.Support().UpdateEnvironment();
        FHost.Wake();
        break;
    case sSpdBtn_WetArea_Show:
        FSession.Engine().SetWetAreaVisOn(on);
        FSession.Display().WetAreaVisOn = on;
        FHost.Wake();
        break;
    case sSpdBtn_WetArea_Lock:
    case sMILockWetArea:
        FMILockWetArea->setChecked(FModel.Checked(sMILockWetArea));
        FMILockAlpha->setChecked(!FModel.Checked(sMILockWetArea));
        if (!FApplyingLock) ApplyLock();
        break;
    default: break;
    }
}

void TFrPaperOp::ApplyWetChoice()
{
    const bool whole = FModel.Checked(sW1);
    FW1->setChecked(whole);
    FW2->setChecked(!whole);
    if (QAction* a = FHost.Action(whole ? "Action_WetWholePaper" : "Action_Rewet_Strokes")) FWetButton->setDefaultAction(a);
    FWetButton->setMenu(FWetMenu);  // a default action takes the menu's place otherwise
    FWetButton->setAccessibleName(FWetButton->text());
}

void TFrPaperOp::ApplyDryChoice()
{
    const bool all = FModel.Checked(sMI_DryAll);
    FMIDryAll->setChecked(all);
    FMIDry->setChecked(!all);
    if (QAction* a = FHost.Action(all ? "Action_DryCompletely" : "Action_DryPaper")) FDryButton->setDefaultAction(a);
    FDryButton->setMenu(FDryMenu);
    FDryButton->setAccessibleName(FDryButton->text());
}

int TFrPaperOp::LockAreaMode() const
{
    if (!FModel.Checked(sSpdBtn_WetArea_Lock)) return 0;
    return FModel.Checked(sMILockWetArea) ? 1 : 2;
}

void TFrPaperOp::ApplyLock()
{
    const int mode = LockAreaMode();
    if (FSession.Sim().Stepper().WetAreaLock != mode) FHost.ApplyWetAreaLock(mode);
}

void TFrPaperOp::SetLockAreaMode(int mode)
{
    if (mode < 0 || mode > 2) mode = 0;
    {
        FApplyingLock = true;
        // Off keeps the chosen kind of lock for the next time it goes on.
        if (mode > 0) FModel.SetChecked(sMILockWetArea, mode == 1);
        FModel.SetChecked(sSpdBtn_WetArea_Lock, mode > 0);
        FApplyingLock = false;
    }
    FMILockWetArea->setChecked(FModel.Checked(sMILockWetArea));
    FMILockAlpha->setChecked(!FModel.Checked(sMILockWetArea));
    ApplyLock();
}

void TFrPaperOp::ToggleWetAreaLock() { FModel.SetChecked(sSpdBtn_WetArea_Lock, !FModel.Checked(sSpdBtn_WetArea_Lock)); }

void TFrPaperOp::ToggleFreezeFlow() { FModel.SetChecked(sSpdBtn_Hold_Tilt_Flow, !FModel.Checked(sSpdBtn_Hold_Tilt_Flow)); }

void TFrPaperOp::UnfreezeFlow()
{
    if (FModel.Checked(sSpdBtn_Hold_Tilt_Flow)) FModel.SetChecked(sSpdBtn_Hold_Tilt_Flow, false);
}

float TFrPaperOp::SettleDegree() const { return float(FModel.Value(sscGPTrackBar_SettleDegree) / SettleDegreeSteps); }
float TFrPaperOp::LiftDegree() const { return float(FModel.Value(sscGPTrackBar_LiftDegree) / SettleDegreeSteps); }

void TFrPaperOp::UpdatePaperDimensonsDisplay()
{
    const TDim2D d = FSession.Sim().GridDim(TSimGrid::sgPaint);
    if (d.Height < 1 || d.Width < 1) return;
    // A size that is not whole tiles shows in pixels; pixels stay until the size dialog switches back.
    if (d.Width % TileSide != 0 || d.Height % TileSide != 0) FRawUnit = true;
    static_cast<TPaperShape*>(FShape)->SetPaper(d.Width, d.Height, FRawUnit);
    if (FRawUnit) {
        FSizeW->setText(QString::number(d.Width));
        FSizeH->setText(QString::number(d.Height));
        FUnits->setText(tr("px ") + tr("units"));
    } else {
        FSizeW->setText(QString::number(d.Width / TileSide));
        FSizeH->setText(QString::number(d.Height / TileSide));
        FUnits->setText(tr("units"));
    }
    const int g = std::gcd(d.Width, d.Height);
    const QString ratio = tr("Aspect Ratio") + QStringLiteral(" %1 : %2").arg(d.Width / g).arg(d.Height / g);
    for (QWidget* w : {FShape, static_cast<QWidget*>(FSizeW), static_cast<QWidget*>(FSizeH)}) w->setToolTip(ratio);
}

QString TFrPaperOp::SizeText() const { return FSizeW->text() + QStringLiteral(" x ") + FSizeH->text() + QStringLiteral(" ") + FUnits->text(); }

void TFrPaperOp::ShowSettleProgress(int value, int maximum)
{
    if (FSettleProgress->maximum() != maximum) FSettleProgress->setMaximum(maximum);
    if (FSettleProgress->value() != value) FSettleProgress->setValue(value);
}

bool TFrPaperOp::ShowSetPaperSizeDialog(bool asNewPaper)
{
    TDialogSetPaperSize::TInit init;
    init.PaperDim = FSession.Sim().GridDim(TSimGrid::sgPaint);
    init.AsNewPaper = asNewPaper;
    init.UserLevel = FHost.UserLevel();
    init.HasContent = FSession.Paper().HasContent();
    init.RawUnit = FRawUnit;
    init.MaxOutputSize = FHost.MaxOutputSize();
    init.MaxPaperSide = MaxPaperSide(FSession.Sim().Dimensons().DryMaskRatio);
    init.RenderThumbnail = [this](int w, int h) { return FHost.RenderArtwork(w, h); };
    TMargin4i margins;
    bool clear = false;
    {
        TDialogSetPaperSize dialog(init, window());
        if (dialog.ShowDialog() != QDialog::Accepted) return false;
        FRawUnit = dialog.Choice().Raw();
        clear = dialog.ClearContent();
        margins = dialog.OutDeltaInRawUnit();
    }
    const bool resize = margins.Left != 0 || margins.Top != 0 || margins.Right != 0 || margins.Bottom != 0;
    if (!resize && !clear) return false;
    FHost.MakeCurrent();
    if (resize) {
        try {
            FSession.Support().UserCropExpand(margins);  // one undo step; a refused size changes nothing
        } catch (const std::exception& e) {
            FHost.ShowError(tr("The paper size was not changed: ") + QString::fromUtf8(e.what()));
            UpdatePaperDimensonsDisplay();
            return false;
        }
    }
    if (clear) {
        FSession.Undo().SaveToUndo(false, NewUndoOperation(TUndoAction::uaAllLayersSanRef, TMyRect{-1, 0, 0, 0}, true,
                                                           TQuarter::qtUndefined, 0),
                                   true);
        FSession.Paper().ClearContent(false, {TPaperClearFlag::pcWetPaint, TPaperClearFlag::pcSettledPaint});
    }
    UpdatePaperDimensonsDisplay();
    FHost.NoteArtworkChange();
    FHost.Wake();
    return true;
}

} // namespace quillora
