#include "panels/HUDSettlePaint.h"

#include "engine/support/AutoSettler.h"
#include "foundation/ui/DialogProgress.h"
#include "panels/SettleDegree.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace quillora {

using enum TSettingId;

namespace {

constexpr double SpeedSteps = 8.0;

QSlider* Bar(QWidget* parent, const char* name, int min, int max, const QString& hint)
{
    auto* s = new QSlider(Qt::Horizontal, parent);
    s->setObjectName(name);
    s->setRange(min, max);
    s->setToolTip(hint);
    s->setAccessibleName(hint);
    return s;
}

} // namespace

TFormHUDSettlePaint::TFormHUDSettlePaint(TSettingsModel& model, TAutoSettler& settler, std::function<void(float)> settle,
                                         QWidget* parent)
    : TFormDockable(parent), FModel(model), FSettler(settler), FSettle(std::move(settle))
{
    setObjectName(QStringLiteral("FormHUDSettlePaint"));
    SetCaption(tr("Settling Timer"));
    auto* content = new QWidget(this);
    auto* v = new QVBoxLayout(content);
    v->setContentsMargins(6, 6, 6, 6);

    FSwitch = new QCheckBox(tr("Auto settle"), content);
    FSwitch->setObjectName(QStringLiteral("Switch_AutoSettle"));
    FSwitch->setToolTip(tr("Auto settle paint at certain intervals"));
    FSwitch->setAccessibleName(tr("Auto settle"));
    connect(FSwitch, &QCheckBox::toggled, this, [this](bool on) { FModel.SetChecked(sSwitch_AutoSettle, on); });
    v->addWidget(FSwitch);

    // The button sits inside the countdown's circle.
    auto* middle = new QWidget(content);
    auto* centre = new QHBoxLayout(middle);
    centre->setContentsMargins(0, 0, 0, 0);
    auto* square = new QWidget(middle);
    square->setFixedSize(96, 96);
    centre->addStretch(1);
    centre->addWidget(square);
    centre->addStretch(1);
    auto* stack = new QStackedLayout(square);
    stack->setStackingMode(QStackedLayout::StackAll);
    FButton = new QToolButton(square);
    FButton->setObjectName(QStringLiteral("Button_SettlePaint"));
    FButton->setText(QStringLiteral("-"));
    FButton->setToolTip(tr("Settle paint now"));
    FButton->setAccessibleName(tr("Settle paint"));
    FButton->setAutoRaise(true);
    FButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    connect(FButton, &QToolButton::clicked, this, [this] {
        if (FSettle) FSettle(float(FModel.Value(sscGPTrackBar_SettleDegree) / SettleDegreeSteps));
        FSettler.ReStartTimer(true);
        Follow();
    });
    FCircle = new TCircularProgressBar(square);
    FCircle->setObjectName(QStringLiteral("scGPCircledProgressBar"));
    FCircle->setAttribute(Qt::WA_TransparentForMouseEvents);
    stack->addWidget(FButton);
    stack->addWidget(FCircle);
    v->addWidget(middle, 1);

    auto* grid = new QWidget(content);
    auto* g = new QGridLayout(grid);
    g->setContentsMargins(0, 0, 0, 0);
    FSpeed = Bar(grid, "scGPTrackBar_SpeedAdjust", -8, 8, tr("Time adjustment"));
    FSpeedLabel = new QLabel(QStringLiteral("0"), grid);
    FSpeedLabel->setObjectName(QStringLiteral("scLabel_TimeAdjuster"));
    connect(FSpeed, &QSlider::valueChanged, this, [this](int v) { FModel.SetValue(sscGPTrackBar_SpeedAdjust, v); });
    g->addWidget(new QLabel(tr("Time"), grid), 0, 0);
    g->addWidget(FSpeed, 0, 1);
    g->addWidget(FSpeedLabel, 0, 2);
    FDegree = Bar(grid, "scGPTrackBar_SettleDegree", 0, int(SettleDegreeSteps), tr("Drying portion"));
    FDegreeLabel = new QLabel(tr("Degree"), grid);
    FDegreeLabel->setObjectName(QStringLiteral("scGPLabel_Degree"));
    connect(FDegree, &QSlider::valueChanged, this, [this](int v) { FModel.SetValue(sscGPTrackBar_SettleDegree, v); });
    g->addWidget(FDegreeLabel, 1, 0);
    g->addWidget(FDegree, 1, 1, 1, 2);
    FSaveUndo = new QCheckBox(tr("Save for undo before auto-settle"), grid);
    FSaveUndo->setObjectName(QStringLiteral("scGPCheckBox_SettlePaintSaveUndo"));
    FSaveUndo->setAccessibleName(FSaveUndo->text());
    connect(FSaveUndo, &QCheckBox::toggled, this, [this](bool on) { FModel.SetChecked(sscGPCheckBox_SettlePaintSaveUndo, on); });
    g->addWidget(FSaveUndo, 2, 0, 1, 3);
    v->addWidget(grid);
    SetContentFrame(content);

    FToken = FModel.Subscribe([this](TSettingId id, double value) { SettingChanged(id, value); }, true);
    for (TSettingId id : {sSwitch_AutoSettle, sscGPTrackBar_SpeedAdjust, sscGPTrackBar_SettleDegree, sscGPCheckBox_SettlePaintSaveUndo})
        SettingChanged(id, FModel.Value(id));
    Follow();
}

TFormHUDSettlePaint::~TFormHUDSettlePaint() { FModel.Unsubscribe(FToken); }

void TFormHUDSettlePaint::SettingChanged(TSettingId id, double value)
{
    switch (id) {
    case sSwitch_AutoSettle: {
        const QSignalBlocker block(FSwitch);
        FSwitch->setChecked(value != 0);
        FSpeed->setEnabled(value != 0);
        break;
    }
    case sscGPTrackBar_SpeedAdjust: {
        const QSignalBlocker block(FSpeed);
        FSpeed->setValue(int(value));
        FSettler.SetSpeedAdjustment(float(value / SpeedSteps));
        FSpeed->setToolTip(tr("Time adjustment") + QString::asprintf(": %.1f", value / SpeedSteps));
        FSpeedLabel->setText(QString::asprintf("%.1f", value / SpeedSteps));
        break;
    }
    case sscGPTrackBar_SettleDegree: {
        const QSignalBlocker block(FDegree);
        FDegree->setValue(int(value));
        FDegree->setToolTip(QString::asprintf("Settling degree = %.2f", value / SettleDegreeSteps));
        FDegreeLabel->setText(QString::asprintf("Degree = %.2f", value / SettleDegreeSteps));
        break;
    }
    case sscGPCheckBox_SettlePaintSaveUndo: {
        const QSignalBlocker block(FSaveUndo);
        FSaveUndo->setChecked(value != 0);
        FSettler.SaveUndoBeforeSettle = value != 0;
        break;
    }
    default: break;
    }
}

void TFormHUDSettlePaint::Follow()
{
    if (FCircle->Max() != FSettler.ProgressMax()) FCircle->SetMax(FSettler.ProgressMax());
    if (FCircle->Value() != FSettler.Progress()) FCircle->SetValue(FSettler.Progress());
    const QString caption = FSettler.IsCounting() ? QString::number(FSettler.Progress()) : QStringLiteral("-");
    if (FButton->text() != caption) FButton->setText(caption);
}

void TFormHUDSettlePaint::closeEvent(QCloseEvent* e)
{
    TFormDockable::closeEvent(e);
    if (OnClosedByUser) OnClosedByUser();
}

} // namespace quillora
