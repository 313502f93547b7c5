/*
 * Keeps a table of tasks that read and write through to a frame where one is bound, and moves that
 * table and the Ready flag to and from the ini storage. Loading goes value by value, so one bad
 * value does not stop the rest.
 */
#include "settings/ShortcutManager.h"

#include "foundation/IniFile.h"
#include "settings/ShortcutDialog.h"
#include "settings/ShortcutFrame.h"

namespace quillora {

TShortcutAssigment TShortcutEntry::Task() const { return Frame ? Frame->AssignmentNew() : FTask; }

void TShortcutEntry::SetTask(TShortcutAssigment task)
{
    // Stored for a bound entry too, because Task falls back to FTask once the QPointer is null. A
    // choice made in the frame's own list is not copied here.
    FTask = task;
    if (Frame) Frame->SetAssignmentNew(task);
}

std::vector<std::string> TShortcutManager::LoadAssignments(const TMemIniFile& storage)
{
    const char* section = TDialogShortcut::Section;
    std::vector<std::string> problems;
    auto kept = [&](const std::string& key, const std::string& text, const char* why) {
        const std::string shown = text.size() > 40 ? text.substr(0, 40) + "..." : text;
        problems.push_back(std::string(TDialogShortcut::FileName) + ": [" + section + "] " + key + " = \"" + shown + "\": " + why + "; kept");
    };
    if (storage.ValueExists(section, "Ready")) {
        const std::string text = storage.ReadString(section, "Ready", "");
        // Just the exact texts "1" and "0" are taken; "true" is reported and FReady stays as it
        // was.
        if (text == "1" || text == "0") FReady = text == "1";
        else kept("Ready", text, "not a yes or no");
    }
    for (int i = 0; i < EntryCount; ++i) {
        TShortcutEntry& entry = Shortcuts[std::size_t(i)];
        const std::string key = "Button" + std::to_string(i);
        // The default is the entry's current stored name, so a missing key sets the same task
        // again and reports nothing.
        const std::string text = storage.ReadString(section, key, ShortcutStoredName(entry.Task()));
        if (const auto task = ShortcutTaskOfStoredName(text)) entry.SetTask(*task);
        else kept(key, text, "no such task");
    }
    return problems;
}

void TShortcutManager::SaveAssignments(TMemIniFile& storage) const
{
    const char* section = TDialogShortcut::Section;
    storage.WriteBool(section, "Ready", FReady);
    for (int i = 0; i < EntryCount; ++i)
        storage.WriteString(section, "Button" + std::to_string(i), ShortcutStoredName(Shortcuts[std::size_t(i)].Task()));
}

bool TShortcutManager::HideVolumeOSDEnabled() const { return FDialog && FDialog->HideVolumeOSDEnabled(); }

void TShortcutManager::SetHideVolumeOSDEnabled(bool value)
{
    // Without a dialog the value is dropped, not kept for a later one.
    if (FDialog) FDialog->SetHideVolumeOSDEnabled(value);
}

TShortcutManager& ShortcutManager()
{
    static TShortcutManager manager;
    return manager;
}

} // namespace quillora
