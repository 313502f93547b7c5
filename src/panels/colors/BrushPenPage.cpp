#include "panels/colors/BrushPenPage.h"

#include "panels/GradientEditor.h"
#include "panels/colors/ColorPickers.h"
#include "panels/widgets/PanelText.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace quillora {

TWetnessBar::TWetnessBar(QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setMinimumWidth(60);
}

void TWetnessBar::SetValue(int v)
{
    v = std::clamp(v, 0, MaxLevel);
    if (v == FValue) return;
    FValue = v;
    update();
}

void TWetnessBar::SetThreshold(int v)
{
    v = std::clamp(v, 0, MaxLevel);
    if (v == FThreshold) return;
    FThreshold = v;
    update();
}

QSize TWetnessBar::sizeHint() const { return {160, 18}; }

void TWetnessBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, false);
    const QRect frame = rect().adjusted(0, 3, -1, -4);
    p.fillRect(frame, palette().color(QPalette::Base));
    const int inner = frame.width() - 1;
    auto xOf = [&](int level) { return frame.left() + 1 + inner * level / MaxLevel; };
    // The ink the brush holds now, dark as ink.
    p.fillRect(QRect(QPoint(frame.left() + 1, frame.top() + 1), QPoint(xOf(FValue) - 1, frame.bottom() - 1)), QColor(40, 44, 52));
    // A tick at each level, so the levels can be counted.
    p.setPen(QColor(150, 150, 150));
    for (int level = 1; level < MaxLevel; ++level) p.drawLine(xOf(level), frame.bottom() - 2, xOf(level), frame.bottom() - 1);
    p.setPen(palette().color(QPalette::Mid));
    p.drawRect(frame);
    // The level the brush was loaded at: a mark standing out of the bar above and below.
    const int x = std::clamp(xOf(FThreshold), frame.left() + 1, frame.right() - 1);
    p.fillRect(QRect(x - 1, 0, 3, height()), QColor(215, 60, 40));
}

TBrushPenPage::TBrushPenPage(QWidget* parent) : QWidget(parent)
{
    setObjectName("scGPPanel_WacomUI");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(4, 4, 4, 4);

    // The base loading as the brush carries it; the whole panel edits it.
    FGradient = new TGradientEditor(this);
    FGradient->setObjectName("GradientEditor_Wacom");
    FGradient->SetRampHeight(12);
    FGradient->SetRenderNodes(false);
    FGradient->setFixedHeight(16);
    FGradient->setAttribute(Qt::WA_TransparentForMouseEvents);
    FGradient->setAccessibleName(PanelTr("Loading"));
    column->addWidget(FGradient);

    FPalette = new TmbColorPalette(this);
    FPalette->setObjectName("mbColorPalette_wacom");
    FPalette->SetCellSize(60);
    FPalette->setAccessibleName(PanelTr("Pans"));
    column->addWidget(FPalette);

    // The wetness row: towel, the bar with its number, inkstone.
    auto* wet = new QHBoxLayout;
    FTowel = new QToolButton(this);
    FTowel->setObjectName("Image32_TowelVE");
    FTowel->setText(PanelTr("Towel"));
    FTowel->setToolTip(PanelTr("Reduce Wetness (w)"));
    FTowel->setAccessibleName(FTowel->toolTip());
    FBar = new TWetnessBar(this);
    FBar->setObjectName("scProgressBar_BrushPenUI_Wetness");
    FBar->setAccessibleName(PanelTr("Brush Moisture"));
    FLabel = new QLabel(QStringLiteral("5"), this);
    FLabel->setObjectName("scGPLabel_BrushPen_Wetness");
    FLabel->setAlignment(Qt::AlignCenter);
    FLabel->setMinimumWidth(FLabel->fontMetrics().horizontalAdvance(QStringLiteral("12")) + 6);
    FLabel->setAccessibleName(PanelTr("Brush Moisture"));
    FInkstone = new QToolButton(this);
    FInkstone->setObjectName("Image32Inkstone");
    FInkstone->setText(PanelTr("Inkstone"));
    FInkstone->setToolTip(PanelTr("Increase Wetness (W)"));
    FInkstone->setAccessibleName(FInkstone->toolTip());
    wet->addWidget(FTowel);
    wet->addWidget(FBar, 1);
    wet->addWidget(FLabel);
    wet->addWidget(FInkstone);
    column->addLayout(wet);

    auto* row = new QHBoxLayout;
    auto* consume = new QCheckBox(PanelTr("Consume"), this);
    consume->setObjectName("scGPToggleSwitch_BrushPen_ConsumingInk");
    consume->setAccessibleName(PanelTr("Consume"));
    FEraser = new QToolButton(this);
    FEraser->setObjectName("SpeedButton_Eraser");
    FEraser->setText(PanelTr("Eraser"));
    FEraser->setToolTip(PanelTr("Eraser (E)"));
    FEraser->setAccessibleName(FEraser->toolTip());
    FEraser->setCheckable(true);
    row->addWidget(consume);
    row->addStretch(1);
    row->addWidget(FEraser);
    column->addLayout(row);
    column->addStretch(1);
}

} // namespace quillora
