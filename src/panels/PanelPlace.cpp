#include "panels/PanelPlace.h"

#include "panels/RollUpPanel.h"

#include <QScrollArea>
#include <QScrollBar>

namespace quillora {

void KeepRollUpState(TRollUpPanel& section, TSettingsModel& model, TSettingId id)
{
    section.SetRollUpState(model.Checked(id));
    section.OnRollChange = [before = section.OnRollChange, &model, id](bool rolledUp) {
        model.SetValue(id, rolledUp ? 1.0 : 0.0);
        if (before) before(rolledUp);
    };
}

TScrollPlace::TScrollPlace(QScrollArea& area, TSettingsModel& model, TSettingId id)
    : QObject(&area), FArea(area), FModel(model), FId(id), FKept(model.IntValue(id))
{
    QScrollBar* bar = FArea.verticalScrollBar();
    // Each new range goes as near the kept place as it can: the range grows as the panel is laid
    // out after the start, and again after any re-layout that made it short for a while.
    auto follow = [this, bar] {
        if (bar->value() < FKept) bar->setValue(FKept);
    };
    QObject::connect(bar, &QScrollBar::rangeChanged, this, follow);
    QObject::connect(bar, &QScrollBar::valueChanged, this, [this, bar](int v) {
        // A range too short for the kept place pushes the bar to its end: the layout moved it,
        // not the painter, and the place comes back when the range allows it again.
        if (v < FKept && v == bar->maximum()) return;
        FKept = v;
        FModel.SetValue(FId, v);
    });
    follow();
}

} // namespace quillora
