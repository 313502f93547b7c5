// What a settings-window control shows and how a painter moves it, whatever its kind: shared by
// the tests that walk the window's rows.
#pragma once

#include "panels/RollUpPanel.h"
#include "panels/colors/ColorWindows.h"
#include "panels/widgets/BarSpinEdit.h"
#include "panels/widgets/FrameSlider.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

namespace quillora::test {

// The range a control offers and the value it shows, whatever its kind.
struct TShown {
    double Min = 0, Max = 0, Value = 0;
    bool Known = false;
};

inline TShown Shown(QWidget* w)
{
    if (auto* c = qobject_cast<QAbstractButton*>(w); c && c->isCheckable()) return {0, 1, c->isChecked() ? 1.0 : 0.0, true};
    if (auto* r = dynamic_cast<TRollUpPanel*>(w)) return {0, 1, r->RollUpState() ? 1.0 : 0.0, true};
    if (auto* c = qobject_cast<QComboBox*>(w)) return {0, double(c->count() - 1), double(c->currentIndex()), true};
    if (auto* s = qobject_cast<QSpinBox*>(w)) return {double(s->minimum()), double(s->maximum()), double(s->value()), true};
    if (auto* s = qobject_cast<QDoubleSpinBox*>(w)) return {s->minimum(), s->maximum(), s->value(), true};
    if (auto* s = dynamic_cast<TFrameSlider*>(w)) return {s->Min(), s->Max(), s->Value(), true};
    if (auto* s = dynamic_cast<TFrBarSpinEdit*>(w)) return {s->MinValue(), s->MaxValue(), s->Value(), true};
    if (auto* c = dynamic_cast<TFrameColorButton*>(w)) return {0, double(0xFFFFFF), double(c->SelectedColor()), true};
    return {};
}

// A key a painter presses on the control to move it one step towards up (or down).
inline bool Nudge(QWidget* w, bool up)
{
    if (!w->isEnabled()) return false;  // a toggle of a window this program does not have
    if (auto* c = qobject_cast<QCheckBox*>(w)) {
        QTest::mouseClick(c, Qt::LeftButton, {}, QPoint(8, c->height() / 2));
        return true;
    }
    if (auto* c = qobject_cast<QAbstractButton*>(w); c && c->isCheckable()) {
        QTest::mouseClick(c, Qt::LeftButton);
        return true;
    }
    if (auto* r = dynamic_cast<TRollUpPanel*>(w)) {
        QTest::mouseClick(r->CaptionButton(), Qt::LeftButton);
        return true;
    }
    const Qt::Key key = up ? Qt::Key_Up : Qt::Key_Down;
    if (qobject_cast<QComboBox*>(w)) {
        QTest::keyClick(w, up ? Qt::Key_Down : Qt::Key_Up);  // a list's next item lies below
        return true;
    }
    if (qobject_cast<QAbstractSpinBox*>(w)) {
        QTest::keyClick(w, key);
        return true;
    }
    if (auto* s = dynamic_cast<TFrameSlider*>(w)) {
        QTest::keyClick(s->GaugeBar(), up ? Qt::Key_PageUp : Qt::Key_PageDown);
        return true;
    }
    if (auto* s = dynamic_cast<TFrBarSpinEdit*>(w)) {
        QTest::keyClick(s->SpinEdit(), key);
        return true;
    }
    return false;  // the colour button opens its picker
}

} // namespace quillora::test
