#pragma once
// How the settings window lays out the rows of its form: roll-up sections on two pages, each
// holding controls made from rows of the settings table. The layout is the text of
// SettingsPages.rows, built into the program; parsing it checks that every row of the form has
// exactly one control and that every control names a row of the form, with a widget that fits
// the row's kind, so a row and its control cannot drift apart.

#include "params/SettingsTable.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quillora {

// swMenuItem: a checkable item of the window's caption menu (on the "Menu" page only).
// swToggle: a toggle button (down: 1). swRollUp: no control of its own, the roll-up state of the
// section of the row's name (1: rolled up). swKept: no control on the pages, a value the window
// keeps for a control that is not one of its rows (its own page stack, a tool panel's unit, the
// brush's wetness level); it stands in the section nearest to that control.
enum class TSettingsWidgetKind { swCheck, swCombo, swSlider, swBar, swSpin, swColor, swMenuItem, swToggle, swRollUp, swKept };

struct TSettingsPageControl {
    TSettingId Id;
    TSettingsWidgetKind Widget;
    std::string Caption;             // beside the control, and its accessible name
    std::vector<std::string> Items;  // a list's item texts (empty: the item numbers)
    std::string Page;                // the section's page it stands on (empty: above the pages)
};

struct TSettingsPageSection {
    std::string Page;     // "AppMenu" or "Debug"; "Menu": items of the caption menu, on no page
    std::string Name;     // the section's objectName
    std::string Caption;
    std::vector<TSettingsPageControl> Controls;
    // Pages inside the section, in their order (objectName, caption), under a page control of
    // the name PageControl; none: the controls stack in the section itself.
    std::string PageControl;
    std::vector<std::pair<std::string, std::string>> Pages;
};

// Parses a layout text for the rows of form. Throws EQuilloraError naming the line on a
// malformed line, an unknown page or widget, a control that names no row of the form or a row
// twice, a widget that does not fit its row's kind, a list whose items do not match its range,
// and (at the end) a row of the form that has no control.
std::vector<TSettingsPageSection> ParseSettingsPages(std::string_view text, std::string_view form);

// The program's layout of the "FormSettings" rows, parsed once.
const std::vector<TSettingsPageSection>& SettingsWindowPages();

} // namespace quillora
