#include "panels/PanelPlace.h"

#include "panels/RollUpPanel.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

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
    auto apply = [this, bar] {
        if (FApplied) return;
        bar->setValue(FKept);
        FApplied = bar->value() == FKept;
    };
    QObject::connect(bar, &QScrollBar::rangeChanged, this, apply);
    QObject::connect(bar, &QScrollBar::valueChanged, this, [this](int v) {
        if (!FApplied) return;
        FKept = v;
        FModel.SetValue(FId, v);
    });
    apply();
    QTimer::singleShot(1000, this, [this] { FApplied = true; });
}

} // namespace quillora
