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
// The column scrolls to the row's position once its content is tall enough (the range grows as
// the panel is laid out; after a second a window too short keeps what it can show), and from
// then on the painter's scrolling is written into the row. It belongs to the scroll area (made with new, freed with it).
class TScrollPlace : public QObject {
public:
    TScrollPlace(QScrollArea& area, TSettingsModel& model, TSettingId id);
    int Kept() const { return FKept; }

private:
    QScrollArea& FArea;
    TSettingsModel& FModel;
    TSettingId FId;
    int FKept = 0;
    bool FApplied = false;
};

} // namespace quillora
