#include "mainwindow/ActionRegistry.h"

#include <array>
#include <set>
#include <stdexcept>

namespace quillora {

// The returned reference points into FRows, so a later Add may invalidate it when the vector
// grows.
TActionEntry& TActionRegistry::Add(TActionEntry row)
{
    if (row.Name.empty()) throw std::invalid_argument("an action row needs a name");
    if (FIndex.contains(row.Name)) throw std::invalid_argument("action row registered twice: " + row.Name);
    // The size before the push is the position the new row will get: the first row is indexed as
    // 0. Positions stay right because rows are only ever appended.
    FIndex.emplace(row.Name, FRows.size());
    FRows.push_back(std::move(row));
    return FRows.back();
}

void TActionRegistry::Bind(std::string_view name, std::string owner, std::function<void()> handler)
{
    const auto it = FIndex.find(name);
    if (it == FIndex.end()) throw std::out_of_range("no action row " + std::string(name));
    TActionEntry& row = FRows[it->second];
    row.Owner = std::move(owner);
    row.Handler = std::move(handler);
    row.StandIn.clear();
}

// Bind must come first because it clears StandIn. It gets a copy of standIn as the owner, which
// leaves the string intact for the move below, and it throws for an unknown name, so the second
// find cannot miss.
void TActionRegistry::BindStandIn(std::string_view name, std::string standIn, std::function<void()> handler)
{
    Bind(name, standIn, std::move(handler));
    FRows[FIndex.find(name)->second].StandIn = std::move(standIn);
}

// Registering the same class again replaces its window.
void TActionRegistry::AddStandIn(std::string className, std::string window) { FStandIns[std::move(className)] = std::move(window); }

const TActionEntry* TActionRegistry::Find(std::string_view name) const
{
    const auto it = FIndex.find(name);
    return it == FIndex.end() ? nullptr : &FRows[it->second];
}

bool TActionRegistry::Run(std::string_view name) const
{
    const TActionEntry* row = Find(name);
    // Calling an empty std::function would throw, so an unbound row is answered with false.
    if (!row || !row->Handler) return false;
    row->Handler();
    return true;
}

std::span<const std::string_view> NotYetWindows()
{
    // Static storage keeps the returned span valid after the call.
    static constexpr std::array<std::string_view, 8> Windows = {
        "layers panel",       "paper panels",    "settings window",        "presets and system settings",
        "shortcut manager",   "network and update", "cloud, welcome and help", "peripheral devices"};
    return Windows;
}

namespace {

// Stripping '\r' lets a list with Windows line ends parse like any other.
std::string_view Trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

} // namespace

// Only the space separates, so a tab stays inside a word. " a  b " gives "a" and "b".
std::vector<std::string> SplitWords(std::string_view text)
{
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && text[i] == ' ') ++i;
        const std::size_t start = i;
        while (i < text.size() && text[i] != ' ') ++i;
        if (i > start) words.emplace_back(text.substr(start, i - start));
    }
    return words;
}

std::vector<TNotYetEntry> ParseNotYetList(std::string_view text, std::vector<std::string>& problems)
{
    std::vector<TNotYetEntry> entries;
    std::set<std::string, std::less<>> seen;
    int lineNo = 0;
    while (!text.empty()) {
        ++lineNo;
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A last line without a newline leaves text empty, which ends the loop.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (const std::size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
        line = Trim(line);
        if (line.empty()) continue;
        const std::size_t colon = line.find(':');
        const std::string where = "not-yet list line " + std::to_string(lineNo);
        if (colon == std::string_view::npos) {
            problems.push_back(where + ": expected \"name : window\"");
            continue;
        }
        // The first colon splits the line: "Foo : layers panel # later" gives "Foo" and "layers
        // panel", while a second colon would become part of the window.
        TNotYetEntry e{std::string(Trim(line.substr(0, colon))), std::string(Trim(line.substr(colon + 1))), lineNo};
        if (e.Name.empty() || e.Window.empty()) {
            problems.push_back(where + ": expected \"name : window\"");
            continue;
        }
        bool known = false;
        for (std::string_view w : NotYetWindows()) known = known || w == e.Window;
        // An entry with an unknown window or a repeated name is reported but still kept, so the
        // checks in VerifyActions see it too.
        if (!known) problems.push_back(where + ": \"" + e.Window + "\" is no window still to be built");
        if (!seen.insert(e.Name).second) problems.push_back(where + ": " + e.Name + " listed twice");
        entries.push_back(std::move(e));
    }
    return entries;
}

std::vector<std::string> VerifyActions(const TActionRegistry& registry, std::string_view notYetText)
{
    std::vector<std::string> problems;
    const std::vector<TNotYetEntry> list = ParseNotYetList(notYetText, problems);
    std::map<std::string, std::string, std::less<>> listed;
    // For a name listed twice the later window wins.
    for (const TNotYetEntry& e : list) listed[e.Name] = e.Window;
    for (const TActionEntry& row : registry.Rows()) {
        if (!row.Handler) {
            problems.push_back("action row " + row.Name + " has no handler");
            continue;
        }
        if (row.StandIn.empty()) {
            if (listed.contains(row.Name))
                problems.push_back("action row " + row.Name + " has its own handler now: remove it from the not-yet list");
            continue;
        }
        const auto standIn = registry.StandIns().find(row.StandIn);
        const auto entry = listed.find(row.Name);
        if (standIn == registry.StandIns().end())
            problems.push_back("action row " + row.Name + " answers through " + row.StandIn + ", which is no registered stand-in");
        if (entry == listed.end())
            problems.push_back("action row " + row.Name + " answers through " + row.StandIn + " but is not on the not-yet list");
        else if (standIn != registry.StandIns().end() && entry->second != standIn->second)
            problems.push_back("action row " + row.Name + " is listed for the " + entry->second + ", its stand-in is for the " +
                               standIn->second);
    }
    for (const auto& [cls, window] : registry.StandIns()) {
        const auto entry = listed.find(cls);
        if (entry == listed.end()) problems.push_back("stand-in " + cls + " is not on the not-yet list");
        else if (entry->second != window)
            problems.push_back("stand-in " + cls + " is listed for the " + entry->second + ", it answers for the " + window);
    }
    for (const TNotYetEntry& e : list) {
        const TActionEntry* row = registry.Find(e.Name);
        if (!row && !registry.StandIns().contains(e.Name))
            problems.push_back("not-yet list line " + std::to_string(e.Line) + ": " + e.Name +
                               " is neither an action row nor a stand-in: remove it");
    }
    return problems;
}

} // namespace quillora
