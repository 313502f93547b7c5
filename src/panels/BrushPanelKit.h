#pragma once
// How the brush panel makes and binds its controls: every value control is a value widget
// placed under the objectName of its settings row and bound to the model by that name. The
// panel's code talks to controls only through these few calls.

#include <QStringList>
#include <QWidget>

namespace quillora {

enum class TKitControl {
    kcSlider,       // TFrameSlider
    kcImageSlider,  // TFrameImageSlider
    kcBarSpin,      // TFrBarSpinEdit
    kcCheck,        // check box
    kcSwitch,       // toggle switch
    kcCombo,        // list
    kcSpin          // whole-number spin edit
};

struct TKitOptions {
    QStringList Items;   // lists
    int Slots = 0;       // sliders: positions (0 = continuous)
    bool PlusMinus = false;
    QString HintLeft, HintRight;   // image sliders' picture hints
};

// Makes the control objectName with its caption as a child of parent and returns what goes into
// the layout: the control itself, or a row of a caption label and the control for the kinds
// that show no caption of their own. TWidgetBinder binds the control by its objectName.
QWidget* MakeKitControl(QWidget* parent, TKitControl kind, const char* objectName, const QString& caption,
                        const TKitOptions& options = {});
// The hint a control shows (image sliders: their custom hint).
void SetKitHint(QWidget* control, const QString& hint);
QString KitHint(QWidget* control);

} // namespace quillora
