#pragma once
// TShortcutManager: the shortcut dialog's process-wide companion. It keeps 32 entries, each a
// task and the frame that carries it (the main window binds the first three controller buttons'
// frames when it starts), whether the shortcuts were set up ("Ready"), and reaches the dialog's
// volume-overlay choice.
//
// A bound entry's task is its frame's: reading it reads the frame, setting it sets the frame, so
// the two never disagree. An unbound entry keeps its own task. The entries are kept in
// "Shortcuts.cfg" next to the dialog's values (section "DialogShortcut", keys "Ready" and
// "Button0" .. "Button31"), written whenever the dialog's values are, so a stored entry always
// agrees with the frame it stands for.

#include "params/ShortcutAssignment.h"

#include <QPointer>

#include <array>
#include <string>
#include <vector>

namespace quillora {

class TDialogShortcut;
class TFrShortcut;
class TMemIniFile;

struct TShortcutEntry {
    // The frame this entry stands for; null while unbound or once the frame is gone.
    QPointer<TFrShortcut> Frame;

    TShortcutAssigment Task() const;
    void SetTask(TShortcutAssigment task);

private:
    TShortcutAssigment FTask = TShortcutAssigment::saNone;
};

class TShortcutManager {
public:
    static constexpr int EntryCount = 32;
    std::array<TShortcutEntry, EntryCount> Shortcuts;

    bool Ready() const { return FReady; }
    // The dialog whose volume choice HideVolumeOSDEnabled reaches (TDialogShortcut sets it).
    void SetDialog(TDialogShortcut* dialog) { FDialog = dialog; }
    TDialogShortcut* Dialog() const { return FDialog; }

    // Reads "Ready" (no by default) and each entry's task by its stored name, the current task
    // when the key is missing. A name that is no task, or a "Ready" that is no yes or no, keeps
    // the current value and is returned as a console line.
    std::vector<std::string> LoadAssignments(const TMemIniFile& storage);
    void SaveAssignments(TMemIniFile& storage) const;
    // The extra inputs reach their frames directly: nothing waits here to be processed.
    void ProcessInput() {}

    // "Volume Keys" and "Auto hide volume control popup" both ticked (no without a dialog).
    bool HideVolumeOSDEnabled() const;
    void SetHideVolumeOSDEnabled(bool value);

private:
    bool FReady = false;
    QPointer<TDialogShortcut> FDialog;
};

// The one instance of the process.
TShortcutManager& ShortcutManager();

} // namespace quillora
