/*
 * Turns a line-based layout text into sections with their inner pages and controls, checking it
 * against the settings table as it goes. The first word of a line decides its meaning: a section,
 * a page control, a page, or otherwise the name of a table row. Lines attach to the section opened
 * last, so their order carries the structure. The first error throws and no partial layout is
 * returned; rows left without a control are found after the last line.
 */
#include "params/SettingsPages.h"

#include "foundation/QuilloraError.h"

#include <cmath>
#include <set>
#include <sstream>

namespace quillora {

// A const pointer at namespace scope has internal linkage by default; extern makes this name refer
// to a definition shared between source files.
extern const char* const SettingsPagesText;

namespace {

// Strips the carriage return as well, since getline splits at the newline only and would leave it
// on lines with Windows endings.
std::string Trim(std::string_view s)
{
    const auto b = s.find_first_not_of(" \t\r");
    if (b == std::string_view::npos) return {};
    const auto e = s.find_last_not_of(" \t\r");
    return std::string(s.substr(b, e - b + 1));
}

// Splits off the first word of rest (rest keeps what follows it).
std::string Word(std::string& rest)
{
    // For "slider  Line width" this returns "slider" and leaves "Line width". An exhausted rest
    // yields an empty word, which callers use to detect a missing field.
    rest = Trim(rest);
    const auto end = rest.find_first_of(" \t");
    std::string w = rest.substr(0, end);
    rest = end == std::string::npos ? std::string() : Trim(std::string_view(rest).substr(end));
    return w;
}

bool ParseWidget(const std::string& w, TSettingsWidgetKind& kind)
{
    static const std::pair<const char*, TSettingsWidgetKind> Names[] = {
        {"check", TSettingsWidgetKind::swCheck}, {"combo", TSettingsWidgetKind::swCombo},
        {"slider", TSettingsWidgetKind::swSlider}, {"bar", TSettingsWidgetKind::swBar},
        {"spin", TSettingsWidgetKind::swSpin},     {"color", TSettingsWidgetKind::swColor},
        {"item", TSettingsWidgetKind::swMenuItem}, {"toggle", TSettingsWidgetKind::swToggle},
        {"rollup", TSettingsWidgetKind::swRollUp}, {"kept", TSettingsWidgetKind::swKept}};
    // Names match exactly, including case, and kind stays untouched when none does.
    for (const auto& [name, k] : Names)
        if (w == name) {
            kind = k;
            return true;
        }
    return false;
}

bool Fits(TSettingsWidgetKind w, TSettingKind k)
{
    // There is no default label, so compilers that check enum switches can point out a newly added
    // widget kind. A kept value has no control to suit, so it goes with every row kind.
    switch (w) {
    case TSettingsWidgetKind::swCheck:
    case TSettingsWidgetKind::swToggle:
    case TSettingsWidgetKind::swRollUp:
    case TSettingsWidgetKind::swMenuItem: return k == TSettingKind::skBool;
    case TSettingsWidgetKind::swCombo: return k == TSettingKind::skList;
    case TSettingsWidgetKind::swColor: return k == TSettingKind::skColor;
    case TSettingsWidgetKind::swSlider:
    case TSettingsWidgetKind::swBar:
    case TSettingsWidgetKind::swSpin: return k == TSettingKind::skFloat || k == TSettingKind::skInt;
    case TSettingsWidgetKind::swKept: return true;
    }
    return false;
}

} // namespace

std::vector<TSettingsPageSection> ParseSettingsPages(std::string_view text, std::string_view form)
{
    std::vector<TSettingsPageSection> sections;
    std::set<TSettingId> seen;
    std::set<std::string> sectionNames;
    // The braces matter: with parentheses this line would declare a function instead of a stream.
    std::istringstream in{std::string(text)};
    std::string line;
    int number = 0;
    // Captures the line counter by reference, so messages name the current line. It always throws,
    // and the code below relies on that, for instance when it dereferences id right after the
    // check.
    auto fail = [&](const std::string& what) {
        throw EQuilloraError("settings pages, line " + std::to_string(number) + ": " + what);
    };
    while (std::getline(in, line)) {
        ++number;
        std::string rest = Trim(line);
        // Only a leading # makes a comment; further along the line it is ordinary text, so
        // captions may contain it.
        if (rest.empty() || rest[0] == '#') continue;
        const std::string first = Word(rest);
        if (first == "section") {
            TSettingsPageSection s;
            s.Page = Word(rest);
            s.Name = Word(rest);
            // Page and name are single words, while the caption is all that remains and may
            // contain spaces.
            s.Caption = rest;
            if (s.Page != "AppMenu" && s.Page != "Debug" && s.Page != "Menu") fail("unknown page '" + s.Page + "'");
            if (s.Name.empty() || s.Caption.empty()) fail("a section has a page, a name and a caption");
            if (!sectionNames.insert(s.Name).second) fail("section '" + s.Name + "' given twice");
            sections.push_back(std::move(s));
            continue;
        }
        // From here on sections.back() is valid, which every branch below depends on.
        if (sections.empty()) fail("control '" + first + "' before any section");
        // Pages inside the section: "pages <name>" names their page control, "page <name>
        // <caption>" starts one; the controls that follow stand on it.
        if (first == "pages") {
            if (!sections.back().PageControl.empty()) fail("section '" + sections.back().Name + "' has its pages already");
            sections.back().PageControl = Word(rest);
            // An empty name has to be refused because a non-empty PageControl is also the sign
            // that the 'pages' line has been read.
            if (sections.back().PageControl.empty() || !rest.empty()) fail("'pages' takes the page control's name");
            continue;
        }
        if (first == "page") {
            TSettingsPageSection& s = sections.back();
            if (s.PageControl.empty()) fail("a page before its section's 'pages' line");
            std::string name = Word(rest);
            if (name.empty() || rest.empty()) fail("a page has a name and a caption");
            // Shares one set with the section names, so a page can repeat neither a section's name
            // nor that of a page in another section.
            if (!sectionNames.insert(name).second) fail("page '" + name + "' given twice");
            s.Pages.emplace_back(std::move(name), rest);
            continue;
        }
        const std::optional<TSettingId> id = FindSetting(form, first);
        if (!id) fail("'" + first + "' is no row of " + std::string(form));
        // The set covers the whole layout rather than one section, and it also feeds the
        // completeness check at the end.
        if (!seen.insert(*id).second) fail("'" + first + "' given twice");
        TSettingsPageControl c{*id, {}, {}, {}, {}};
        const std::string widget = Word(rest);
        if (!ParseWidget(widget, c.Widget)) fail("unknown widget '" + widget + "'");
        const TSettingInfo& row = SettingInfo(*id);
        if (!Fits(c.Widget, row.Kind)) fail("widget '" + widget + "' does not fit the row of '" + first + "'");
        // Compares two conditions for equality, so it catches a menu item on another page as well
        // as any other widget, even a kept value, in a Menu section.
        if ((c.Widget == TSettingsWidgetKind::swMenuItem) != (sections.back().Page == "Menu"))
            fail("'" + first + "': menu items, and only they, go in a section of the Menu page");
        // Caption, then the items after bars.
        std::vector<std::string> parts;
        // "Mode | Off | Slow | Fast" splits into four trimmed parts, the caption and three items.
        // Empty parts are kept, so a trailing bar adds an empty item that counts in the checks
        // below.
        std::size_t start = 0;
        for (;;) {
            const std::size_t bar = rest.find('|', start);
            parts.push_back(Trim(std::string_view(rest).substr(start, bar == std::string::npos ? std::string::npos : bar - start)));
            if (bar == std::string::npos) break;
            start = bar + 1;
        }
        c.Caption = parts.front();
        if (c.Caption.empty()) fail("'" + first + "' has no caption");
        c.Items.assign(parts.begin() + 1, parts.end());
        if (!c.Items.empty()) {
            if (c.Widget != TSettingsWidgetKind::swCombo) fail("only a list has items ('" + first + "')");
            // List values are item indexes starting at 0, so a maximum of 2 calls for exactly
            // three items. Comparing as doubles keeps a fractional maximum from being cut down to
            // a match.
            if (double(c.Items.size()) != row.Max + 1 || row.Min != 0)
                fail("'" + first + "' has " + std::to_string(c.Items.size()) + " items for a range of 0.." +
                     std::to_string(int(row.Max)));
        }
        // The page started last takes the control. Controls listed before the section's first page
        // keep an empty Page.
        if (!sections.back().Pages.empty()) c.Page = sections.back().Pages.back().first;
        sections.back().Controls.push_back(std::move(c));
    }
    // Has to wait until the whole text is read, since a row may appear in any section. Its message
    // carries no line number because the omission belongs to no line.
    for (const TSettingInfo& row : SettingsTable)
        if (row.Form == form && !seen.count(row.Id))
            throw EQuilloraError("settings pages: the row '" + std::string(row.Control) + "' has no control");
    return sections;
}

const std::vector<TSettingsPageSection>& SettingsWindowPages()
{
    // Parsed on the first call, and C++ makes that initialization run once even with several
    // threads calling. If parsing throws, the static stays uninitialized and the next call parses
    // again.
    static const std::vector<TSettingsPageSection> pages = ParseSettingsPages(SettingsPagesText, "FormSettings");
    return pages;
}

} // namespace quillora
