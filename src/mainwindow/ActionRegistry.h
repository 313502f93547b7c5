#pragma once
// TActionRegistry: every command a painter can give, as rows. A row has a name (its identity,
// also the key the user's shortcut assignments use), a caption, a hint, its default keys and a
// handler registered by the part of the program that owns the command: the main window's command
// groups, the colour panel, the brush panel, the heads-up layer. Menus, keys, the heads-up icons,
// the middle-button menu and the application-command keys all run rows through it.
//
// A row whose window is still to be built answers through that window's stand-in ("not available
// yet"); such rows and stand-ins are named in the checked-in not-yet list (NotYet.txt), which may
// only shrink. VerifyActions refuses a row without a handler, a stand-in row or class missing from
// the list, and a list entry that no longer names one.
//
// Plain C++: the checks run without a display.

#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quillora {

struct TActionEntry {
    std::string Name = {};
    std::string Caption = {};
    std::string Hint = {};
    std::string Menu = {};                    // the menu the row appears in; empty: none
    int Tag = 0;
    std::vector<std::string> Shortcuts = {};  // key sequences bound as shortcuts of the menu action
    std::vector<std::string> Keys = {};       // further key chords read by the canvas ("PgUp", "Alt+,")
    std::vector<std::string> Chars = {};      // typed characters read by the canvas ("q", "Shift+,")
    std::string Owner = {};                   // who registered the handler
    std::function<void()> Handler = {};
    std::string StandIn = {};                 // the stand-in class that answers for a window not built yet
};

class TActionRegistry {
public:
    // Adds a row; a second row of the same name is refused (std::invalid_argument).
    TActionEntry& Add(TActionEntry row);
    // Binds the handler of an existing row (std::out_of_range for an unknown name).
    void Bind(std::string_view name, std::string owner, std::function<void()> handler);
    // Binds a row to the stand-in of a window still to be built.
    void BindStandIn(std::string_view name, std::string standIn, std::function<void()> handler);
    // A stand-in class answering for a window still to be built.
    void AddStandIn(std::string className, std::string window);

    const TActionEntry* Find(std::string_view name) const;
    const std::vector<TActionEntry>& Rows() const { return FRows; }
    const std::map<std::string, std::string, std::less<>>& StandIns() const { return FStandIns; }
    // Runs the row's handler; false when there is no such row or it has no handler.
    bool Run(std::string_view name) const;

private:
    std::vector<TActionEntry> FRows;
    std::map<std::string, std::size_t, std::less<>> FIndex;
    std::map<std::string, std::string, std::less<>> FStandIns;  // class -> window
};

// One line of the not-yet list: a row or stand-in class, and the window still to be built.
struct TNotYetEntry {
    std::string Name;
    std::string Window;
    int Line = 0;
};

// The windows still to be built that the list may name.
std::span<const std::string_view> NotYetWindows();
// Reads the list: "<name> : <window>" a line; '#' starts a comment. Bad lines go to problems.
std::vector<TNotYetEntry> ParseNotYetList(std::string_view text, std::vector<std::string>& problems);
// Everything wrong with the registry against the list; empty when it passes.
std::vector<std::string> VerifyActions(const TActionRegistry& registry, std::string_view notYetText);

// The checked-in not-yet list as built into the program.
std::string_view NotYetListText();

// Splits "a b c" into its words.
std::vector<std::string> SplitWords(std::string_view text);

} // namespace quillora
