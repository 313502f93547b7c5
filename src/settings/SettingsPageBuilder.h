#pragma once
// Makes the controls of a settings page from its layout rows: one roll-up section per section
// row, one control per control row, named by the row's control (its objectName) and given the
// row's caption as text and accessible name. The controls are bound afterwards by objectName.

#include "params/SettingsPages.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

class QVBoxLayout;
class QWidget;

namespace quillora {

class TRollUpPanel;

// Adds the sections of page (in their order) to layout, their widgets parented to parent.
// Returns them by objectName.
std::map<std::string, TRollUpPanel*> BuildSettingsSections(QWidget& parent, QVBoxLayout& layout,
                                                           const std::vector<TSettingsPageSection>& sections,
                                                           std::string_view page);

// One control of a row, with its caption (a check box carries its own; the others get a label
// beside them, whose buddy they are).
QWidget* BuildSettingsControl(QWidget& parent, const TSettingsPageControl& control);

// After a language change: the texts of the controls (and sections) made here, in the language
// now in force; lists keep their selection. A control whose HintMsgIdProperty holds a text of
// its own takes that as its hint and accessible name, not its caption.
constexpr const char* HintMsgIdProperty = "quilloraHintMsgId";
void RetranslateSettingsWidgets(QWidget& root);

} // namespace quillora
