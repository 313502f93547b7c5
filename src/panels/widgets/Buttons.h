#pragma once
// Small button frames: the option button that opens a menu, the LED toggle, the up/down pair and
// the eye toggle of visibility.

#include <QToolButton>
#include <QWidget>
#include <functional>

#include "panels/widgets/ValueWidget.h"

class QMenu;

namespace quillora {

class TFrOptionButton : public QWidget {
public:
    explicit TFrOptionButton(QWidget* parent = nullptr);
    QMenu* Menu() const { return FMenu; }
    void SetMenu(QMenu* m) { FMenu = m; }
    QToolButton* BtnOptions() const { return FButton; }
    // Observer: where the last click asked the menu to pop up (the cursor position), for tests.
    std::function<void(QMenu*, QPoint)> OnPopup;
protected:
    void changeEvent(QEvent* e) override;
private:
    QToolButton* FButton;
    QMenu* FMenu = nullptr;
};

class TFrLEDButton : public QWidget, public TValueWidget {
public:
    explicit TFrLEDButton(QWidget* parent = nullptr);
    bool Down() const { return FButton->isChecked(); }
    void SetDown(bool v);  // fires OnDownStateChange only when the state changes
    QString Caption() const { return FButton->text(); }
    void SetCaption(const QString& v) { FButton->setText(v); }
    QToolButton* Button() const { return FButton; }
    std::function<void(TFrLEDButton*)> OnDownStateChange;  // observer
    std::function<void(TFrLEDButton*)> OnClick;

    void ApplyRow(const TSettingInfo&) override {}
    double BoundValue() const override { return Down() ? 1 : 0; }
    void SetBoundValue(double v) override { SetDown(v != 0); }
private:
    QToolButton* FButton;
};

class TFrSpinButton : public QWidget {
public:
    explicit TFrSpinButton(QWidget* parent = nullptr);
    QToolButton* ButtonUp() const { return FUp; }
    QToolButton* ButtonDown() const { return FDown; }
    std::function<void(QObject* sender)> OnUpPress, OnDownPress;
protected:
    void resizeEvent(QResizeEvent* e) override;
private:
    QToolButton* FUp;
    QToolButton* FDown;
};

class TFrameVisibilityIcon : public QWidget, public TValueWidget {
public:
    explicit TFrameVisibilityIcon(QWidget* parent = nullptr);
    bool EyeVisible() const { return FEyeVisible; }
    // Stores the state, shows its glyph and fires OnVisibilityChange, also when unchanged.
    void SetEyeVisible(bool v);
    QToolButton* BtnToggle() const { return FButton; }
    std::function<void(bool eyeVisible)> OnVisibilityChange;

    void ApplyRow(const TSettingInfo&) override {}
    double BoundValue() const override { return FEyeVisible ? 1 : 0; }
    void SetBoundValue(double v) override;
private:
    QToolButton* FButton;
    bool FEyeVisible = true;
};

// The glyph of the eye: open for visible, closed for hidden.
QIcon EyeGlyph(bool visible);

} // namespace quillora
