#pragma once
// The factory main settings file "Norvik.cfg": every setting kept in the main settings file at
// its default, section = the form, key = the control. Written from the settings model, so the
// file and the table never disagree (data/Default/Norvik.cfg is its output, checked by a test).

#include <string>

namespace quillora {

std::string DefaultSettingsFileText();

} // namespace quillora
