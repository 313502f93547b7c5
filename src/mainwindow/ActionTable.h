#pragma once
// The program's commands as one table: every row names an action (its objectName, also the key
// the user's shortcut assignments use), its caption, hint, default shortcut and further
// shortcuts, and the keys and typed characters the canvas reads for it. The window makes one
// QAction per row; each command's owner registers its handler by name (ActionRegistry.h).

#include <span>
#include <string_view>

namespace quillora {

struct TActionRow {
    std::string_view Name;
    std::string_view Caption;
    std::string_view Hint;
    std::string_view Shortcut;   // QKeySequence text; empty: none
    std::string_view Secondary;  // further shortcuts separated by ";"; empty: none
    int Tag = 0;
    std::string_view Menu;       // the menu the action appears in; empty: none
    // Key chords the canvas reads itself (QKeySequence texts separated by spaces), for keys that
    // are no shortcut of the menu action, separated by ";": "PgUp;Alt+F14".
    std::string_view Keys = {};
    // Characters typed on the canvas, separated by spaces; "Shift+," is a comma typed with Shift
    // held. A letter matches as typed ("q" and "Q" are different rows).
    std::string_view Chars = {};
};

std::span<const TActionRow> ActionRows();
// The row of that name, or nullptr.
const TActionRow* FindActionRow(std::string_view name);

} // namespace quillora
