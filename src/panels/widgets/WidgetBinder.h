#pragma once
// Binds a panel's widgets to the settings model: every descendant whose objectName has a row of
// the panel's form takes range, decimals and value from the row, writes user changes through
// SetValue and follows model changes (comparing first, so no update loops). Value widgets
// (TValueWidget) and plain Qt check boxes, toggle buttons, combo boxes, spin boxes, sliders and
// tab widgets (the page shown) are bound. The model must outlive the binder; the binder may
// outlive widgets.

#include <QPointer>
#include <QWidget>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "params/SettingsModel.h"

namespace quillora {

class TValueWidget;

class TWidgetBinder {
public:
    TWidgetBinder(TSettingsModel& model, QWidget& panel, std::string_view form);
    ~TWidgetBinder();
    TWidgetBinder(const TWidgetBinder&) = delete;
    TWidgetBinder& operator=(const TWidgetBinder&) = delete;

    // Binds the controls of a part of the panel made after the binder (those below root, and
    // root itself); a row bound already keeps its widget.
    void BindChildren(QWidget& root);

    const std::string& Form() const { return FForm; }
    // The bound rows, in the order the panel's children were found.
    std::vector<TSettingId> BoundIds() const;
    QWidget* WidgetOf(TSettingId id) const;
    // Names of children that look like controls (a value widget) but have no row of the form.
    const std::vector<std::string>& Unbound() const { return FUnbound; }

private:
    struct TBinding {
        TSettingId Id;
        QPointer<QWidget> Widget;
        std::function<double()> Get;
        std::function<void(double)> Set;
        QMetaObject::Connection Connection;  // of a plain Qt widget
        TValueWidget* Value = nullptr;  // of a value widget
    };
    void Bind(QWidget& w, TSettingId id);
    void Consider(QWidget& w, const QWidget& panel);
    void WidgetChanged(std::size_t index);
    void ModelChanged(TSettingId id, double value);

    TSettingsModel& FModel;
    std::string FForm;
    std::vector<TBinding> FBindings;
    std::vector<int> FIndexOfId;  // per TSettingId: index into FBindings, or -1
    std::vector<std::string> FUnbound;
    TSettingsModel::TObserverToken FToken = 0;
    bool FUpdating = false;
};

} // namespace quillora
