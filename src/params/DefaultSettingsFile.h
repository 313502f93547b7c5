#pragma once
// The factory main settings file "Norvik.cfg": every setting kept in the main settings file at
// its default, under the settings store's keys (section = the form, key = "<Control>.<Property>").
// Written from the settings model, so the
// file and the table never disagree (data/Default/Norvik.cfg is its output, checked by a test).

#include <string>

namespace quillora {

std::string DefaultSettingsFileText();

// The factory brush presets "Brush.cfg", copied into a new user folder at its first start: a
// few brushes made from the panel's defaults (data/Default/Brush.cfg is its output, checked by a
// test). The first one is the last used, so a first start paints with it and keeps it.
std::string FactoryBrushSetText();

} // namespace quillora
