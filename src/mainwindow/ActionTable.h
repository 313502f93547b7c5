#pragma once
// The main window's commands as one table: every row names an action (its objectName, also
// the key the user's shortcut assignments use), its caption, hint, default shortcut and
// further shortcuts. The window makes one QAction per row and binds its handler by name.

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
};

std::span<const TActionRow> ActionRows();
// The row of that name, or nullptr.
const TActionRow* FindActionRow(std::string_view name);

} // namespace quillora
