#pragma once
// The level rule of the windows and panels: a component whose "Tag" property is a level (0 to 3)
// is shown exactly when the user level is at least that tag; a tab page so tagged keeps its tab
// only then. A tag above 3 hides the component at every level (code shows it where it must);
// a negative tag and tag 10 leave the component alone, and a tab widget tagged 100 keeps itself
// and all its pages whatever the level. Components without the property are left alone.

class QWidget;

namespace quillora {

constexpr const char* TagProperty = "Tag";
constexpr int TagLeftAlone = 10;
constexpr int TagAllPages = 100;

// Applies the rule to every tagged widget under root (root included).
void ApplyTagRule(QWidget& root, int level);

} // namespace quillora
