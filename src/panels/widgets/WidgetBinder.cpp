#include "panels/widgets/WidgetBinder.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <cmath>

#include "panels/widgets/ValueWidget.h"

namespace quillora {

namespace {
bool InsideValueWidget(const QWidget& w, const QWidget& panel)
{
    for (const QWidget* p = w.parentWidget(); p && p != &panel; p = p->parentWidget())
        if (dynamic_cast<const TValueWidget*>(p)) return true;
    return false;
}
} // namespace

TWidgetBinder::TWidgetBinder(TSettingsModel& model, QWidget& panel, std::string_view form)
    : FModel(model), FForm(form), FIndexOfId(SettingsTable.size(), -1)
{
    for (QWidget* w : panel.findChildren<QWidget*>()) Consider(*w, panel);
    FToken = FModel.Subscribe([this](TSettingId id, double v) { ModelChanged(id, v); }, true);
}

void TWidgetBinder::BindChildren(QWidget& root)
{
    const QWidget* panel = root.parentWidget() ? root.parentWidget() : &root;
    if (&root != panel) Consider(root, *panel);
    for (QWidget* w : root.findChildren<QWidget*>()) Consider(*w, *panel);
}

void TWidgetBinder::Consider(QWidget& w, const QWidget& panel)
{
    const std::string name = w.objectName().toStdString();
    if (name.empty() || InsideValueWidget(w, panel)) return;  // a value widget's own parts
    const auto id = FindSetting(FForm, name);
    if (!id) {
        if (dynamic_cast<TValueWidget*>(&w)) FUnbound.push_back(name);
        return;
    }
    if (FIndexOfId[std::size_t(*id)] >= 0) return;  // the first widget of a name wins
    Bind(w, *id);
}

TWidgetBinder::~TWidgetBinder()
{
    FModel.Unsubscribe(FToken);
    // Widgets that outlive the binder stop calling into it.
    for (TBinding& b : FBindings) {
        if (!b.Widget) continue;
        QObject::disconnect(b.Connection);
        if (b.Value) b.Value->OnBoundChange = nullptr;
    }
}

std::vector<TSettingId> TWidgetBinder::BoundIds() const
{
    std::vector<TSettingId> ids;
    for (const TBinding& b : FBindings) ids.push_back(b.Id);
    return ids;
}

QWidget* TWidgetBinder::WidgetOf(TSettingId id) const
{
    const int i = FIndexOfId[std::size_t(id)];
    return i < 0 ? nullptr : FBindings[std::size_t(i)].Widget.data();
}

void TWidgetBinder::Bind(QWidget& w, TSettingId id)
{
    const TSettingInfo& row = SettingInfo(id);
    const std::size_t index = FBindings.size();
    TBinding b{id, &w, {}, {}, {}, nullptr};
    auto changed = [this, index] { WidgetChanged(index); };
    if (auto* v = dynamic_cast<TValueWidget*>(&w)) {
        v->ApplyRow(row);
        if (v->KeepsExactValue()) FModel.SetKeepsExact(id, true);
        b.Get = [v] { return v->BoundValue(); };
        b.Set = [v](double x) { v->SetBoundValue(x); };
        v->OnBoundChange = changed;
        b.Value = v;
    } else if (auto* c = qobject_cast<QComboBox*>(&w)) {
        b.Get = [c] { return double(c->currentIndex()); };
        b.Set = [c](double x) { c->setCurrentIndex(int(std::lround(x))); };
        b.Connection = QObject::connect(c, &QComboBox::currentIndexChanged, c, changed);
    } else if (auto* t = qobject_cast<QTabWidget*>(&w)) {
        b.Get = [t] { return double(t->currentIndex()); };
        b.Set = [t](double x) { t->setCurrentIndex(int(std::lround(x))); };
        b.Connection = QObject::connect(t, &QTabWidget::currentChanged, t, changed);
    } else if (auto* s = qobject_cast<QDoubleSpinBox*>(&w)) {
        s->setRange(row.Min, row.Max);
        s->setDecimals(row.Decimals);
        b.Get = [s] { return s->value(); };
        b.Set = [s](double x) { s->setValue(x); };
        b.Connection = QObject::connect(s, &QDoubleSpinBox::valueChanged, s, changed);
    } else if (auto* s = qobject_cast<QSpinBox*>(&w)) {
        s->setRange(int(row.Min), int(row.Max));
        b.Get = [s] { return double(s->value()); };
        b.Set = [s](double x) { s->setValue(int(std::lround(x))); };
        b.Connection = QObject::connect(s, &QSpinBox::valueChanged, s, changed);
    } else if (auto* s = qobject_cast<QSlider*>(&w)) {
        s->setRange(int(row.Min), int(row.Max));
        b.Get = [s] { return double(s->value()); };
        b.Set = [s](double x) { s->setValue(int(std::lround(x))); };
        b.Connection = QObject::connect(s, &QSlider::valueChanged, s, changed);
    } else if (auto* a = qobject_cast<QAbstractButton*>(&w); a && a->isCheckable()) {
        b.Get = [a] { return a->isChecked() ? 1.0 : 0.0; };
        b.Set = [a](double x) { a->setChecked(x != 0); };
        b.Connection = QObject::connect(a, &QAbstractButton::toggled, a, changed);
    } else {
        return;  // not a value control
    }
    FIndexOfId[std::size_t(id)] = int(index);
    FBindings.push_back(std::move(b));
    FUpdating = true;
    FBindings.back().Set(FModel.Value(id));
    FUpdating = false;
}

void TWidgetBinder::WidgetChanged(std::size_t index)
{
    if (FUpdating) return;
    const TBinding& b = FBindings[index];
    if (!b.Widget) return;
    FModel.SetValue(b.Id, b.Get());  // compares first; a clamped value comes back through ModelChanged
}

void TWidgetBinder::ModelChanged(TSettingId id, double value)
{
    const int i = FIndexOfId[std::size_t(id)];
    if (i < 0 || FUpdating) return;
    const TBinding& b = FBindings[std::size_t(i)];
    if (!b.Widget || b.Get() == value) return;
    FUpdating = true;
    b.Set(value);
    FUpdating = false;
}

} // namespace quillora
