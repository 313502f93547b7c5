/*
 * Builds one labelled brush panel control from a kind, an object name, a caption and options, and
 * sets or reads a control's hint. A plain slider or a check box takes the caption itself and is
 * returned directly; the other kinds are returned inside a row with a label. The object name is on
 * the control, not on the row, so a caller finds the control by that name. The hint functions
 * choose by dynamic type and need the control: given a row, they would use the row's own tooltip.
 */
#include "panels/BrushPanelKit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>

#include "panels/widgets/BarSpinEdit.h"
#include "panels/widgets/FrameImageSlider.h"
#include "panels/widgets/FrameSlider.h"

namespace quillora {

namespace {

QWidget* CaptionRow(QWidget* parent, const QString& caption, QWidget* control)
{
    auto* row = new QWidget(parent);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel(caption, row);
    label->setMinimumWidth(70);
    h->addWidget(label);
    control->setParent(row);
    // The stretch of 1 gives the control the spare width, while the label keeps at least 70
    // pixels.
    h->addWidget(control, 1);
    return row;
}

} // namespace

QWidget* MakeKitControl(QWidget* parent, TKitControl kind, const char* objectName, const QString& caption,
                        const TKitOptions& options)
{
    switch (kind) {
    case TKitControl::kcSlider: {
        auto* s = new TFrameSlider(parent);
        s->setObjectName(objectName);
        s->SetCaption(caption);
        // Zero or less leaves the slider's own slot setting untouched.
        if (options.Slots > 0) s->SetSlots(options.Slots);
        return s;
    }
    case TKitControl::kcImageSlider: {
        auto* s = new TFrameImageSlider(parent);
        s->setObjectName(objectName);
        s->SetHint(caption);
        if (options.PlusMinus) s->SetPlusMinus(true);
        if (options.Slots > 0) s->SetSlots(options.Slots);
        if (!options.HintLeft.isEmpty()) s->SetHintBitmap0(options.HintLeft);
        if (!options.HintRight.isEmpty()) s->SetHintBitmap1(options.HintRight);
        return CaptionRow(parent, caption, s);
    }
    case TKitControl::kcBarSpin: {
        auto* s = new TFrBarSpinEdit(parent);
        s->setObjectName(objectName);
        s->setFixedHeight(40);
        return CaptionRow(parent, caption, s);
    }
    case TKitControl::kcCheck:
    case TKitControl::kcSwitch: {
        auto* c = new QCheckBox(caption, parent);
        c->setObjectName(objectName);
        return c;
    }
    case TKitControl::kcCombo: {
        auto* c = new QComboBox(parent);
        c->setObjectName(objectName);
        c->addItems(options.Items);
        return CaptionRow(parent, caption, c);
    }
    case TKitControl::kcSpin: {
        auto* s = new QSpinBox(parent);
        s->setObjectName(objectName);
        return CaptionRow(parent, caption, s);
    }
    }
    // Reached only by a value that none of the cases handles.
    return nullptr;
}

void SetKitHint(QWidget* control, const QString& hint)
{
    // The cast of a null pointer gives null, so a null control falls through both branches and
    // nothing happens.
    if (auto* s = dynamic_cast<TFrameImageSlider*>(control))
        s->SetCustomHint(hint);
    else if (control)
        control->setToolTip(hint);
}

QString KitHint(QWidget* control)
{
    if (auto* s = dynamic_cast<TFrameImageSlider*>(control)) return s->CustomHint();
    // A null control reads as an empty hint.
    return control ? control->toolTip() : QString();
}

} // namespace quillora
