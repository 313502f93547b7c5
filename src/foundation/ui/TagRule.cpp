/*
 * Walks a widget tree and shows or hides each widget with a numeric level tag by comparing the tag
 * with the level, going through the tab widget when the widget is one of its pages.
 */
#include "foundation/ui/TagRule.h"

#include <QStackedWidget>
#include <QTabWidget>
#include <QVariant>
#include <QWidget>

namespace quillora {

namespace {

bool Tagged(const QWidget& w, int& tag)
{
    const QVariant v = w.property(TagProperty);
    if (!v.isValid()) return false;
    bool ok = false;
    tag = v.toInt(&ok);
    return ok;
}

// The tab widget whose page w is (its stack's child), or nullptr.
QTabWidget* TabOwner(const QWidget& w)
{
    auto* stack = qobject_cast<QStackedWidget*>(w.parentWidget());
    return stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
}

void Apply(QWidget& w, int level)
{
    int tag = 0;
    if (!Tagged(w, tag) || tag < 0 || tag == TagLeftAlone || tag == TagAllPages) return;
    // At level 1 a tag of 1 shows and a tag of 2 hides.
    const bool shown = level >= tag;
    if (QTabWidget* tabs = TabOwner(w)) {
        int ownerTag = 0;
        if (Tagged(*tabs, ownerTag) && ownerTag == TagAllPages) return;
        const int index = tabs->indexOf(&w);
        // A page's visibility belongs to its tab widget, so the tab is switched instead of the
        // page.
        if (index >= 0) tabs->setTabVisible(index, shown);
        return;
    }
    w.setVisible(shown);
}

} // namespace

void ApplyTagRule(QWidget& root, int level)
{
    Apply(root, level);
    for (QWidget* w : root.findChildren<QWidget*>()) Apply(*w, level);
}

} // namespace quillora
