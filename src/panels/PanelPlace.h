#pragma once
// Where a painter left a panel: which of its roll-up sections were rolled up and how far its
// column was scrolled. Both are settings rows kept with the main settings, so the panel opens
// the same way at the next start.

#include "params/SettingsModel.h"

#include <QObject>

class QScrollArea;

namespace quillora {

class TRollUpPanel;

// The section takes the row's state now and writes every roll change into the row.
void KeepRollUpState(TRollUpPanel& section, TSettingsModel& model, TSettingId id);
// The column scrolls to the row's position, as far as its range allows, and the painter's
// scrolling is written into the row. A range too short for the place (the panel not laid out
// yet, or laid out again) moves the bar to its end without changing the place; a longer range
// brings the place back. It belongs to the scroll area (made with new, freed with it).
class TScrollPlace : public QObject {
public:
    TScrollPlace(QScrollArea& area, TSettingsModel& model, TSettingId id);
    int Kept() const { return FKept; }

private:
    QScrollArea& FArea;
    TSettingsModel& FModel;
    TSettingId FId;
    int FKept = 0;  // the painter's place, px of the column
};

} // namespace quillora
