#include "settings/SettingsPageBuilder.h"

#include "foundation/Language.h"
#include "panels/RollUpPanel.h"
#include "panels/colors/ColorWindows.h"
#include "panels/widgets/BarSpinEdit.h"
#include "panels/widgets/FrameSlider.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>
#include <QTabWidget>
#include <QAbstractButton>
#include <QVariant>
#include <QToolButton>
#include <QVBoxLayout>

namespace quillora {

namespace {

QString Text(const std::string& s) { return QString::fromStdString(Translate(s.c_str())); }

// The untranslated text a widget shows, kept for a language change.
constexpr const char* MsgIdProperty = "quilloraMsgId";
constexpr const char* ItemMsgIdsProperty = "quilloraItemMsgIds";

void KeepMsgId(QWidget& w, const std::string& msgid) { w.setProperty(MsgIdProperty, QString::fromStdString(msgid)); }

// A label beside the control, on one row.
QWidget* Labelled(QWidget& parent, const QString& caption, QWidget* control)
{
    auto* row = new QWidget(&parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel(caption, row);
    label->setWordWrap(true);  // a long caption takes two lines in a narrow column, not its width
    label->setBuddy(control);
    label->setProperty(MsgIdProperty, control->property(MsgIdProperty));
    control->setParent(row);
    layout->addWidget(label, 1);
    layout->addWidget(control, 1);
    return row;
}

} // namespace

QWidget* BuildSettingsControl(QWidget& parent, const TSettingsPageControl& c)
{
    const TSettingInfo& row = SettingInfo(c.Id);
    const QString name = QString::fromUtf8(row.Control.data(), qsizetype(row.Control.size()));
    const QString caption = Text(c.Caption);
    QWidget* control = nullptr;
    switch (c.Widget) {
    case TSettingsWidgetKind::swCheck: control = new QCheckBox(caption, &parent); break;
    case TSettingsWidgetKind::swCombo: {
        auto* box = new QComboBox(&parent);
        // Its longest item does not widen the page: the list shows it when it opens.
        box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        box->setMinimumContentsLength(6);
        QStringList msgids;
        if (c.Items.empty())
            for (int i = int(row.Min); i <= int(row.Max); ++i) box->addItem(QString::number(i));
        else
            for (const std::string& item : c.Items) {
                box->addItem(Text(item));
                msgids << QString::fromStdString(item);
            }
        if (!msgids.isEmpty()) box->setProperty(ItemMsgIdsProperty, msgids);
        control = box;
        break;
    }
    case TSettingsWidgetKind::swSlider: {
        auto* slider = new TFrameSlider(&parent);
        slider->SetCaption(caption);
        slider->SetShowCaption(true);
        control = slider;
        break;
    }
    case TSettingsWidgetKind::swBar: control = new TFrBarSpinEdit(&parent); break;
    case TSettingsWidgetKind::swSpin:
        if (row.Kind == TSettingKind::skInt) control = new QSpinBox(&parent);
        else control = new QDoubleSpinBox(&parent);
        break;
    case TSettingsWidgetKind::swColor: control = new TFrameColorButton(&parent); break;
    case TSettingsWidgetKind::swToggle: {
        auto* button = new QToolButton(&parent);
        button->setText(caption);
        button->setCheckable(true);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        control = button;
        break;
    }
    case TSettingsWidgetKind::swMenuItem: return nullptr;  // the window's caption menu holds it
    case TSettingsWidgetKind::swRollUp: return nullptr;    // the section itself shows it
    case TSettingsWidgetKind::swKept: return nullptr;      // the control is another's
    }
    KeepMsgId(*control, c.Caption);
    // A check box, toggle and slider carry their caption; the others get a label beside them.
    const bool captioned = c.Widget == TSettingsWidgetKind::swCheck || c.Widget == TSettingsWidgetKind::swSlider ||
                           c.Widget == TSettingsWidgetKind::swToggle;
    QWidget* shown = captioned ? control : Labelled(parent, caption, control);
    control->setObjectName(name);
    control->setAccessibleName(caption);
    control->setToolTip(caption);
    return shown;
}

std::map<std::string, TRollUpPanel*> BuildSettingsSections(QWidget& parent, QVBoxLayout& layout,
                                                           const std::vector<TSettingsPageSection>& sections,
                                                           std::string_view page)
{
    std::map<std::string, TRollUpPanel*> made;
    for (const TSettingsPageSection& s : sections) {
        if (s.Page != page) continue;
        auto* section = new TRollUpPanel(&parent, s.Name.c_str(), Text(s.Caption));
        section->CaptionButton()->setAccessibleName(Text(s.Caption));
        KeepMsgId(*section->CaptionButton(), s.Caption);
        // The section's pages, if it has any, under the controls that stand above them.
        QTabWidget* pages = nullptr;
        std::map<std::string, QWidget*> pageOf;
        if (!s.Pages.empty()) {
            pages = new QTabWidget(section->Content());
            pages->setObjectName(QString::fromStdString(s.PageControl));
            // The tabs stand down the left side: the window's column is narrow, and a page is
            // taller than its tabs.
            pages->setTabPosition(QTabWidget::West);
            pages->setUsesScrollButtons(false);
            QStringList msgids;
            for (const auto& [name, caption] : s.Pages) {
                auto* page = new QWidget(pages);
                page->setObjectName(QString::fromStdString(name));
                auto* pageLayout = new QVBoxLayout(page);
                pageLayout->setContentsMargins(4, 4, 4, 4);
                pages->setTabToolTip(pages->addTab(page, Text(caption)), Text(caption));
                msgids << QString::fromStdString(caption);
                pageOf[name] = page;
            }
            pages->setProperty(ItemMsgIdsProperty, msgids);
        }
        for (const TSettingsPageControl& c : s.Controls) {
            QWidget* page = c.Page.empty() ? nullptr : pageOf[c.Page];
            QWidget& owner = page ? *page : *section->Content();
            QWidget* w = BuildSettingsControl(owner, c);
            if (!w) continue;
            if (page) static_cast<QVBoxLayout*>(page->layout())->addWidget(w);
            else section->ContentLayout()->addWidget(w);
        }
        if (pages) {
            // Each page's rows from its top; a shorter page leaves its room below them.
            for (const auto& entry : pageOf) static_cast<QVBoxLayout*>(entry.second->layout())->addStretch(1);
            section->ContentLayout()->addWidget(pages);
        }
        layout.addWidget(section);
        made[s.Name] = section;
    }
    return made;
}

void RetranslateSettingsWidgets(QWidget& root)
{
    for (QWidget* w : root.findChildren<QWidget*>()) {
        const QVariant msgid = w->property(MsgIdProperty);
        if (msgid.isValid()) {
            const QString text = Text(msgid.toString().toStdString());
            if (auto* b = qobject_cast<QAbstractButton*>(w)) b->setText(text);
            else if (auto* l = qobject_cast<QLabel*>(w)) l->setText(text);
            else if (auto* s = dynamic_cast<TFrameSlider*>(w)) s->SetCaption(text);
            // A hint of its own names the control where the caption is too short to.
            const QVariant hint = w->property(HintMsgIdProperty);
            const QString named = hint.isValid() ? Text(hint.toString().toStdString()) : text;
            if (!w->accessibleName().isEmpty()) w->setAccessibleName(named);
            if (!w->toolTip().isEmpty()) w->setToolTip(named);
        }
        // Page captions too.
        if (auto* pages = qobject_cast<QTabWidget*>(w)) {
            const QStringList items = pages->property(ItemMsgIdsProperty).toStringList();
            for (int i = 0; i < items.size() && i < pages->count(); ++i) {
                pages->setTabText(i, Text(items[i].toStdString()));
                pages->setTabToolTip(i, Text(items[i].toStdString()));
            }
        }
        // List items change their text; the selection stays.
        if (auto* box = qobject_cast<QComboBox*>(w)) {
            const QStringList items = box->property(ItemMsgIdsProperty).toStringList();
            for (int i = 0; i < items.size() && i < box->count(); ++i) box->setItemText(i, Text(items[i].toStdString()));
        }
    }
}

} // namespace quillora
