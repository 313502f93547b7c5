#pragma once
// TStoredSettings: the settings model the program paints with, kept between runs in the two
// settings files ("Norvik.cfg" and "Norvik_extra.cfg", each written aside and renamed by its
// store). The program restores it before the painting is made (before the first frame), hands
// the restored values on once the painting and its panels exist, and saves it at the end of the
// run and before the settings are exported. GUI thread only.

#include "params/SettingsModel.h"

#include <vector>

namespace quillora {

class TConfigStore;

class TStoredSettings {
public:
    // The stores may be null (nothing is read or written for that file); they must outlive this.
    TStoredSettings(TConfigStore* main, TConfigStore* casual) : FMain(main), FCasual(casual) {}

    TSettingsModel& Model() { return FModel; }

    // Reads the main file, then the casual file (which wins for the rows both keep), value by
    // value: a value that cannot be used keeps the default and gets a console line naming file
    // and key; an unreadable file is left as it is and its settings start from the defaults. A
    // file in an older key format is rewritten in today's at once. Once per run.
    void Restore();
    // Hands the restored values to the objects that keep their own copies, in the replay order.
    // Nothing happens before Restore.
    void Replay();
    // Writes both files. Nothing is written unless Restore ran: a model that never read the files
    // holds defaults, not the painter's settings.
    void Save();

    bool Restored() const { return FRestored; }
    // What the replays of this run handed on, in the order the objects heard it (a value an
    // object writes while it hears another is there too), and how many replays ran.
    const std::vector<TSettingId>& Handed() const { return FHanded; }
    int Replays() const { return FReplays; }

private:
    std::vector<TSettingId> FHanded;
    int FReplays = 0;
    TConfigStore* FMain;
    TConfigStore* FCasual;
    TSettingsModel FModel;
    bool FRestored = false;
};

} // namespace quillora
