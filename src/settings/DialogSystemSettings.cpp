/*
 * Builds the system settings dialog from one table of controls and carries each value to the host,
 * the settings model or the INI store. An edit goes through Changed, which runs the control's
 * handler and then stores the value. Restore loads the stored values with that path muted and then
 * runs the handlers in a fixed order through Reapply, so the host gets the whole state. Widgets
 * are found by name in FControls, and FRows holds the widget to hide along with each. Execute
 * shows the dialog and keeps its placement.
 */
#include "settings/DialogSystemSettings.h"

#include "foundation/Console.h"
#include "foundation/Files.h"
#include "foundation/QuilloraError.h"
#include "foundation/ui/MessageForm.h"
#include "foundation/ui/ModalAnswerer.h"
#include "foundation/ui/UIHelpers.h"
#include "foundation/IniFile.h"
#include "panels/widgets/WidgetBinder.h"
#include "params/SettingsModel.h"
#include "platform/FileAssociation.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/SingleInstance.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QFileSystemModel>
#include <QFormLayout>
#include <QGuiApplication>
#include <QScreen>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <QWindow>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace quillora {

namespace {

// One name for three uses: the dialog's object name, the section in the INI store and the form
// name by which rows of the settings model are looked up. Changing it would lose stored values and
// break the binding.
constexpr const char* SystemSettingsForm = "DialogSystemSettings";

// Rows of the settings model whose only control is here (bound by name like the others).
constexpr TSettingId OwnRows[] = {TSettingId::sCheckBox_ShowQuarterModeGridLines, TSettingId::sSpinEdit_uMax};

bool IsModifierKey(int key)
{
    // Key codes 0 and unknown are treated like modifiers, so a press that names no key never
    // becomes a shortcut.
    return key == Qt::Key_Control || key == Qt::Key_Shift || key == Qt::Key_Alt || key == Qt::Key_Meta ||
           key == Qt::Key_AltGr || key == Qt::Key_Super_L || key == Qt::Key_Super_R || key == Qt::Key_Hyper_L ||
           key == Qt::Key_Hyper_R || key == Qt::Key_unknown || key == 0;
}

// The action text without its accelerator marks.
QString PlainActionText(const QAction& a) { return a.text().remove(u'&').trimmed(); }

// The edits of the two commands with user shortcuts, and their standard keys.
struct TUserShortcut {
    // Ticking this box opens the edit for a shortcut of the user's own; clearing it puts Standard
    // back.
    const char* Box;
    const char* Edit;
    const char* Label;
    // The name under which the host is asked for the QAction.
    const char* Action;
    const char* Standard;
};
constexpr TUserShortcut UserShortcuts[] = {
    {"CheckBox_Disable_CtrlC", "Edit_Custom_Hotkey1", "Label_CustomHotkey1", "Action_Copy", "Ctrl+C"},
    {"CheckBox_CustomHK_Undo", "Edit_Custom_Hotkey2", "Label_CustomHotkey2", "Action_Undo", "Ctrl+Z"},
};

} // namespace

void THotkeyEdit::keyPressEvent(QKeyEvent* e)
{
    const int key = e->key();
    if (IsModifierKey(key)) {  // a modifier alone is no shortcut
        e->accept();
        return;
    }
    // The keypad flag is dropped so that 5 on the keypad and 5 in the number row make the same
    // shortcut.
    const QKeySequence sequence(QKeyCombination(e->modifiers() & ~Qt::KeypadModifier, Qt::Key(key)));
    e->accept();
    // The key is not passed to the base class, so nothing is typed into the edit. Its text changes
    // when SyncHotkeys shows the shortcut the action really has.
    if (OnKey) OnKey(sequence);
}

const std::vector<TDialogSystemSettings::TControl>& TDialogSystemSettings::Controls()
{
    using K = TKind;
    // The number in each row is the default: 0 or 1 for a check box, the item's index for a combo,
    // the value itself for digits and sliders. A slider's two items are its lowest and highest
    // value as text. The flag after the default says whether the value is stored, and the last one
    // hides the row. The table must stay static, because the signal handlers made in BuildControl
    // keep references to its rows.
    static const std::vector<TControl> controls = {
        // General
        {"General", "ComboBox_Auto_Check_Update", K::Combo, "Auto check update", {"Every Start", "Daily", "Weekly", "Don't update"}, 2, true, "", false},
        {"General", "CheckBox_Restore_Last_Files", K::Check, "Restore last opened files", {}, 0, true, "", false},
        {"General", "CheckBox_Send_Usage_Data", K::Check, "Send usage data to help our development", {}, 0, true, "", false},
        {"General", "CheckBox_SnapDown_Confirm", K::Check, "Confirm Snap-Down via Hotkey", {}, 1, true, "", false},
        {"General", "CheckBox_Allow_MultipleInstance", K::Check, "Allow multiple instance", {}, 0, true, "This is a beta feature", false},
        {"General", "CheckBox_SnapToScreen", K::Check, "Snap windows to screen edges", {}, 1, true, "", false},
        {"General", "CheckBox_DragSubWindowsAlong", K::Check, "Drag sub-windows along main window", {}, 0, true, "", false},
        {"General", "CheckBox_AutoAssociateFile", K::Check, "Auto", {}, 0, true, "Auto associate on every app start", false},
        // Display
        {"Display", "ComboBox_ScreenIconDisplay", K::Combo, "Screen icons", {"Left", "Right", "None"}, 0, true, "For tablet use", false},
        {"Display", "CheckBox_ScreenIcon_AutoHide", K::Check, "Auto hide", {}, 1, true, "", false},
        {"Display", "CheckBox_Show_Brand", K::Check, "Brand logo", {}, 1, true, "", false},
        {"Display", "ComboBox_Screen_Lock", K::Combo, "Screen orientation", {"Free", "Landscape", "Portrait", "Auto"}, 3, true, "For tablet use", true},
        {"Display", "CheckBox_ZoomOut_Quality_Auto", K::Check, "Auto", {}, 1, true, "Auto adjust according to rendering speed", false},
        {"Display", "CheckBox_Antialiased_Display", K::Check, "Anti-aliased", {}, 0, true, "Display anti-aliased rendering when not stroking", false},
        {"Display", "ComboBox_Rendering_MipMap", K::Combo, "Zoomed-out quality", {"Low", "High", "Dynamic"}, 0, true, "Rendering quality when artwork is zoomed-out", false},
        {"Display", "CheckBox_Show_Hint_Eraser_Residue", K::Check, "Residue when erasing", {}, 0, true, "Toggle via Shift key", false},
        {"Display", "CheckBox_Hint_Tool_Switch", K::Check, "Mode", {}, 1, true, "", false},
        {"Display", "CheckBox_Hint_Brush_Size_Change", K::Check, "Size", {}, 1, true, "", false},
        {"Display", "CheckBox_Hint_Brush_Wetness_Change", K::Check, "Wetness", {}, 1, true, "", false},
        {"Display", "CheckBox_Hint_Drying", K::Check, "Drying", {}, 1, true, "", false},
        {"Display", "CheckBox_Show_Hint_GeneralUI", K::Check, "General user interface", {}, 1, true, "", false},
        {"Display", "CheckBox_Show_Welcome", K::Check, "Welcome screen", {}, 1, true, "", false},
        {"Display", "CheckBox_ShowQuarterModeGridLines", K::Check, "Grid lines for Quarter Mode", {}, 1, true, "", false},
        {"Display", "CheckBox_Show_Copy_Dialog", K::Check, "Copy dialog", {}, 1, true, "Dailog that appears when users press Ctrl-C", false},
        {"Display", "ComboBox_AcrylicBlurMode", K::Combo, "Acrylic blur", {"Auto", "Disabled", "All"}, 0, true, "Choose 'Auto' to avoid performance hit. Choose 'All' only if your GPU is fast enough.", false},
        // Input
        {"Input", "RadioButton_Arrows_Adjust_Brush_Tilt", K::Radio, "Adjust Brush Tilt", {}, 0, true, "", false},
        {"Input", "CheckBox_Mouse_Button_Flipped", K::Check, "Mouse buttons flipped", {}, 0, true, "Check this if you have mouse left and right buttons flipped system-wide", false},
        {"Input", "CheckBox_Stylus_Alternate_Button", K::Check, "Alternate button for stylus", {}, 0, true, "", false},
        {"Input", "CheckBox_LNP_Compatibile", K::Check, "Lazy Nezumi Pro compatibility", {}, 0, true, "Check this to disable stroke tailing", false},
        {"Input", "CheckBox_SubPixelAccuracy", K::Check, "Sub-pixel accuracy", {}, 1, true, "Apply sub-pixel accuracy for stylus input ", false},
        {"Input", "CheckBox_UseOSStylusAPI", K::Check, "Windows Ink", {}, 1, false, "", false},
        {"Input", "CheckBox_DirectTilt_FlipX", K::Check, "Flip Tilt X", {}, 0, true, "", false},
        {"Input", "CheckBox_DirectTilt_FlipY", K::Check, "Flip Tilt Y", {}, 0, true, "", false},
        {"Input", "CheckBox_DirectTilt_SwapXY", K::Check, "Swap X Y", {}, 0, true, "", false},
        {"Input", "CheckBox_PenID_Profiles_Enabled", K::Check, "Pen ID Profiles", {}, 0, true, "", false},
        {"Input", "Edit_VendorIDRangeHi", K::Digits, "Vendor ID: 1 -", {}, VendorRangeDefault, true, "", false},
        {"Input", "Edit_PenTypeIDRangeHi", K::Digits, "Type ID: 1 -", {}, TypeRangeDefault, true, "", false},
        {"Input", "CheckBox_ColorKingSupport", K::Check, "Via Color King", {}, 1, true, "", false},
        {"Input", "CheckBox_ColorCapture_Via_API", K::Check, "Via Mozbii API", {}, 0, true, "", false},
        {"Input", "ComboBox_ColorCaptureMode", K::Combo, "Auto load", {"None", "Single color", "Two colors", "Three colors"}, 1, true, "Auto-loaded into the brush", false},
        {"Input", "FrameSlider_RotateAngleStep", K::Slider, "Rotate angle step", {"1", "6"}, 1, true, "Step when you use rotate left/right shortcuts e.g. PgUp, PgDn", false},
        // Import
        {"Import", "CheckBox_Show_Image_Import_Dialog", K::Check, "Image import dialog", {}, 1, false, "", false},
        {"Import", "ComboBox_Import_DimLimit", K::Combo, "Size Limit", {"None", "1024", "2048", "4096", "6144", "8192", "12288"}, 2, true, "Auto-reduce image size for faster loading", false},
        // Saving
        {"Saving ", "CheckBox_SavePreviewFile", K::Check, "Save preview file", {}, 1, true, "", false},
        {"Saving ", "ComboBox_SaveButton_OptionNew", K::Combo, "Save button", {"Always ask for filename", "Save with auto numbering", "Overwrite old file"}, 0, true, "", false},
        {"Saving ", "JvDirectoryEdit_Temp_Folder", K::Folder, "Custom temp folder", {}, 0, true, "", false},
        {"Saving ", "ComboBox_PreviewFileMode", K::Combo, "Preview file quality", {"Fast", "Custom"}, 1, true, "Choose 'Fast' for quick output (output size would be proportional to Whole View window).", false},
        {"Saving ", "ComboBox_Prefiew_File_Size", K::Combo, "Size", {"S (1024)", "M (1440)", "L (2048)"}, 1, true, "", false},
        {"Saving ", "ComboBox_Preview_AlphaMode", K::Combo, "Alpha", {"No Alpha", "Translucent", "Masked"}, 0, true, "Preview with no alpha will be saved as JPG file.", false},
        {"Saving ", "ComboBox_PreviewFileQuality", K::Combo, "Quality", {"High", "Low"}, 0, true, "'LQ' for faster artwork file saving", false},
        {"Saving ", "JvDirectoryEdit_AutoSaveFolder", K::Folder, "Auto save folder", {}, 0, true, "", false},
        {"Saving ", "CheckBox_AutoSave", K::Check, "Auto save", {}, 1, true, "Auto save artwork", false},
        {"Saving ", "ComboBox_AutoSave_Interval", K::Combo, "Interval (minutes)", {"1", "3", "5", "10", "15", "20", "25", "30"}, 4, true, "", false},
        {"Saving ", "ComboBox_AutoSave_KeepPeriod", K::Combo, "Period of keeping (days)", {"10", "30", "180", "365", "\u221e"}, 3, true, "", false},
        {"Saving ", "CheckBox_AutoSaveLowKey", K::Check, "Lowkey", {}, 0, true, "No prominent progress dialog", false},
        // Advanced
        {"Advanced", "ComboBox_FPS_Limit", K::Combo, "Simulation FPS limit", {"100", "200", "400", "600", "800"}, 2, true, "Limit the simulation so that it's not too faster or consuming too much power", false},
        {"Advanced", "CheckBox_PowerSaving", K::Check, "Save power on idle", {}, 1, true, "Stops rendering on idle", false},
        {"Advanced", "FrameSlider_Idle_Time_Multiplier", K::Slider, "Delay (x 0.1)", {"10", "30"}, 20, true, "System automatically sets a longer delay when your brush is larger and wetter. You can still adjust it here.", false},
        {"Advanced", "CheckBox_QuickStrokeMode", K::Check, "Quick Stroke Mode", {}, 0, true, "Temporarily render current stroke with less fidelity for increased interactivity", false},
        {"Advanced", "CheckBox_QSM_ContinuousFlow", K::Check, "Continous flow", {}, 0, false, "", false},
        {"Advanced", "CheckBox_OptForSpeedWhePanningOrZooming", K::Check, "Optimize for speed when panning or zooming", {}, 0, true, "", false},
        {"Advanced", "ComboBox_StylusInputMode", K::Combo, "Stylus Input Mode", {"Pressure", "Pressure + Hover"}, 0, false, "", false},
        {"Advanced", "TrackBar_PHMode_hover_contribution", K::Slider, "Hover contribution", {"0", "10"}, 5, false, "", false},
        {"Advanced", "CheckBox_IncludePNGForCopyToClipboard", K::Check, "Inlude PNG format when copying image to clipboard", {}, 1, true, "Include PNG for better compatibility. Exclude it for faster operation.", false},
        {"Advanced", "ComboBox_Rendering_FPS_Limit", K::Combo, "Rendering FPS limit", {"10", "20", "30", "60", "120", "240"}, 1, true, "Limit the rendering to leave more computation for simulation", false},
        // Fixes
        {"Fixes", "CheckBox_OpenGL_Debug_Context2", K::Check, "OpenGL debug context", {}, 0, true, "OpenGL uses Debug Context", false},
        {"Fixes", "CheckBox_SkipPressureForPenState", K::Check, "Fix for use with Duet Display", {}, 0, true, "This stops using pressure to determine pen-down state", false},
        {"Fixes", "CheckBox_AvoidStickyBrush", K::Check, "Avoid sticky brush", {}, 1, true, "", true},
        {"Fixes", "CheckBox_FixHoverTilt", K::Check, "Avoid Wrong Hover Tilt Values", {}, 0, true, "", true},
        {"Fixes", "CheckBox_Disable_CtrlC", K::Check, "User-defined hotkey for Copy", {}, 0, false, "", false},
        {"Fixes", "CheckBox_CustomHK_Undo", K::Check, "User-defined hotkey for Undo", {}, 0, false, "", false},
        // Dev
        {"Dev", "CheckBox_SaveBackupPaintMap", K::Check, "Including PaintMap Backup", {}, 1, true, "", false},
        {"Dev", "CheckBox_BrushSimEnabled", K::Check, "Brush Sim Enabled", {}, 1, false, "", false},
        {"Dev", "CheckBox_MultiMouse", K::Check, "Multi-Mouse support", {}, 0, true, "", false},
        {"Dev", "CheckBox_QuickStrokeModeScissor", K::Check, "QSM Scissoring", {}, 1, true, "Scissoring for Quick Stroke Mode", false},
    };
    return controls;
}

const std::vector<const char*>& TDialogSystemSettings::ReapplyOrder()
{
    // The order matters where handlers lean on each other: the auto save interval and folder reach
    // the host before auto save is switched on. A name without a branch in RunHandler, such as
    // "ComboBox_Auto_Check_Update", does nothing. "CheckBox_ColorCapture_Via_API" needs no entry,
    // since the "CheckBox_ColorKingSupport" handler sends it too.
    static const std::vector<const char*> order = {
        "CheckBox_UseOSStylusAPI", "ComboBox_Auto_Check_Update", "ComboBox_FPS_Limit", "CheckBox_Stylus_Alternate_Button",
        "CheckBox_PowerSaving", "ComboBox_ScreenIconDisplay", "CheckBox_PenID_Profiles_Enabled", "Edit_VendorIDRangeHi",
        "CheckBox_DirectTilt_FlipX", "CheckBox_DirectTilt_FlipY", "CheckBox_DirectTilt_SwapXY", "CheckBox_FixHoverTilt",
        "CheckBox_Show_Hint_GeneralUI", "CheckBox_AvoidStickyBrush", "ComboBox_AutoSave_Interval",
        "JvDirectoryEdit_AutoSaveFolder", "CheckBox_AutoSave", "CheckBox_Antialiased_Display", "CheckBox_Hint_Tool_Switch",
        "CheckBox_SaveBackupPaintMap", "CheckBox_SkipPressureForPenState", "CheckBox_ShowQuarterModeGridLines",
        "CheckBox_Show_Brand", "CheckBox_LNP_Compatibile", "CheckBox_Allow_MultipleInstance",
        "TrackBar_PHMode_hover_contribution", "ComboBox_StylusInputMode", "CheckBox_SnapToScreen", "ComboBox_AcrylicBlurMode",
        "CheckBox_ColorKingSupport", "CheckBox_QuickStrokeModeScissor", "CheckBox_QuickStrokeMode",
        "CheckBox_QSM_ContinuousFlow", "FrameSlider_Idle_Time_Multiplier", "FrameSlider_RotateAngleStep",
        "ComboBox_PreviewFileMode", "ComboBox_Screen_Lock", "ComboBox_FPS_Limit", "ComboBox_ColorCaptureMode",
        "ComboBox_SaveButton_OptionNew", "CheckBox_SubPixelAccuracy", "CheckBox_DragSubWindowsAlong",
        // What other parts read from here and the folders of this run.
        "Edit_PenTypeIDRangeHi", "ComboBox_Import_DimLimit", "CheckBox_SavePreviewFile", "JvDirectoryEdit_Temp_Folder",
        "ComboBox_AutoSave_KeepPeriod", "CheckBox_IncludePNGForCopyToClipboard", "CheckBox_Mouse_Button_Flipped",
        "CheckBox_OpenGL_Debug_Context2", "CheckBox_Restore_Last_Files", "CheckBox_MultiMouse", "CheckBox_AutoSaveLowKey",
    };
    return order;
}

TDialogSystemSettings::TDialogSystemSettings(TSettingsModel& model, TSystemSettingsHost& host, TMemIniFile* store,
                                             std::function<void()> flush, QWidget* owner)
    : TSCFormBase(owner), FModel(model), FHost(host), FStore(store), FFlush(std::move(flush))
{
    setObjectName(SystemSettingsForm);
    SetCaption(Tr("System Settings"));
    // The widgets have to exist before the binder is made, since it ties model rows to them by
    // object name.
    Build();
    FBinder = std::make_unique<TWidgetBinder>(FModel, *this, SystemSettingsForm);
    for (TSettingId id : OwnRows)
        if (!FBinder->WidgetOf(id)) ConsoleSay("System settings: no control for " + SettingKey(id));
    // Comes last because it reaches into the tabs and controls made by Build. It also hides the
    // developer rows until Execute decides otherwise.
    SetDeveloperMode(false);
}

// The binder refers to this dialog and its widgets, so it goes first, before the base class
// destructor deletes the child widgets.
TDialogSystemSettings::~TDialogSystemSettings() { FBinder.reset(); }

QWidget* TDialogSystemSettings::Control(const char* name) const
{
    // For radio and folder rows this is the inner button or edit, not the box around it, so
    // callers can cast straight to the kind they expect. An unknown name gives null.
    const auto it = FControls.find(name);
    return it == FControls.end() ? nullptr : it->second;
}

int TDialogSystemSettings::Index(const char* name) const
{
    auto* combo = qobject_cast<QComboBox*>(Control(name));
    // -1 stands both for a combo with nothing selected and for a name that is no combo.
    return combo ? combo->currentIndex() : -1;
}

bool TDialogSystemSettings::Checked(const char* name) const
{
    if (auto* box = qobject_cast<QCheckBox*>(Control(name))) return box->isChecked();
    if (auto* radio = qobject_cast<QRadioButton*>(Control(name))) return radio->isChecked();
    // A missing control, or one that can't be ticked, reads as off.
    return false;
}

void TDialogSystemSettings::Build()
{
    auto* layout = new QVBoxLayout(ClientPanel());
    layout->setContentsMargins(6, 6, 6, 6);
    FTabs = new QTabWidget(ClientPanel());
    FTabs->setObjectName("PageControl1");
    layout->addWidget(FTabs, 1);
    std::map<std::string, QFormLayout*> pages;
    // The tab texts are the keys of the pages map and must match the Tab field of the table to the
    // letter, including the space at the end of "Saving ". "Dev" has to stay last, since
    // SetDeveloperMode takes the last tab for it.
    for (const char* tab : {"General", "Display", "Input", "Import", "Saving ", "Advanced", "Fixes", "Dev"}) {
        auto* scroll = new QScrollArea(FTabs);
        scroll->setWidgetResizable(true);
        auto* page = new QWidget(scroll);
        // Trimmed, so the page of "Saving " is named "TabSheet_Saving".
        page->setObjectName(QStringLiteral("TabSheet_") + QString::fromLatin1(tab).trimmed());
        auto* form = new QFormLayout(page);
        scroll->setWidget(page);
        FTabs->addTab(scroll, Tr(tab));
        pages[tab] = form;
    }
    for (const TControl& c : Controls()) {
        // A tab text missing from the list above would get a null entry here, and the next line
        // would use it.
        QFormLayout* form = pages[c.Tab];
        QWidget* page = form->parentWidget();
        QWidget* w = BuildControl(*page, c);
        QWidget* row = w;
        // Check boxes and the radio group carry their own text and fill the whole row. The others
        // get a label, and it is the label that FRows keeps, so that hiding a setting can take its
        // label away too.
        if (c.Kind == TKind::Check || c.Kind == TKind::Radio) form->addRow(w);
        else {
            auto* label = new QLabel(Tr(c.Caption), page);
            label->setBuddy(w);
            form->addRow(label, w);
            row = label;
        }
        FRows[c.Name] = row;
        // Control and label are hidden separately, as hiding one leaves the other standing.
        if (c.Hidden) {
            w->setVisible(false);
            row->setVisible(false);
        }
    }
    // The pens' profiles are cleared (after asking) under their range rows.
    if (QWidget* type = Control("Edit_PenTypeIDRangeHi")) {
        auto* form = pages["Input"];
        int at = -1;
        QFormLayout::ItemRole role;
        // The row number is looked up rather than fixed, so the button stays right below the type
        // range when rows are added to the table.
        form->getWidgetPosition(type, &at, &role);
        auto* clear = new QPushButton(Tr("Clear"), form->parentWidget());
        clear->setObjectName("Button_Clear_PenID_Profiles");
        clear->setToolTip(Tr("Clear Pen ID Profiles"));
        form->insertRow(at + 1, QString(), clear);
        // Entered in both maps although it is not in the table: the
        // "CheckBox_PenID_Profiles_Enabled" handler shows and hides it by name like the two range
        // edits.
        FControls["Button_Clear_PenID_Profiles"] = clear;
        FRows["Button_Clear_PenID_Profiles"] = clear;
        connect(clear, &QPushButton::clicked, this, [this] { FHost.ClearPenIDProfiles(); });
    }
    // The one stylus source of this system.
    if (auto* ink = qobject_cast<QCheckBox*>(Control("CheckBox_UseOSStylusAPI"))) {
        ink->setChecked(true);
        ink->setEnabled(false);
        auto* provider = new QLabel(Tr("Currently using: ") + Tr("the window system's tablet events"), ink->parentWidget());
        provider->setObjectName("Current_Stylus_Provider");
        pages["Input"]->insertRow(pages["Input"]->rowCount(), provider);
    }
    if (auto* rotate = Control("FrameSlider_RotateAngleStep")) {
        // The text fits the default step of 1; the handler of the step replaces it after each
        // change.
        auto* angle = new QLabel(Tr("2.5 degrees"), rotate->parentWidget());
        angle->setObjectName("Label_RotateAngle");
        pages["Input"]->addRow(angle);
    }
    BuildButtons(*pages["General"]->parentWidget());
    BuildFixes(*pages["Fixes"]->parentWidget());
    BuildDev(*pages["Dev"]->parentWidget());
    FStatus = new QLabel(ClientPanel());
    // Shows why a temp folder was refused.
    FStatus->setObjectName("StatusBar");
    FStatus->setWordWrap(true);
    layout->addWidget(FStatus);
    auto* ok = new QPushButton(Tr("OK"), ClientPanel());
    ok->setObjectName("OKBtn");
    // Return ends an edit, never the dialog.
    ok->setAutoDefault(false);
    // OK only closes the dialog. Each edit has already been applied and stored by Changed, so
    // there is nothing left to commit and nothing to roll back.
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(ok, 0, Qt::AlignRight);
    resize(ScaleToPPI(560), ScaleToPPI(620));
}

QWidget* TDialogSystemSettings::BuildControl(QWidget& page, const TControl& c)
{
    // Defaults are set before the signals are connected, so building the dialog neither calls the
    // host nor writes to the store. Each handler captures a reference to the table row, which
    // lives as long as the program.
    QWidget* w = nullptr;
    switch (c.Kind) {
    case TKind::Check: {
        auto* box = NewCheckBox(&page, c.Name, Tr(c.Caption), c.Default != 0);
        connect(box, &QCheckBox::toggled, this, [this, &c] { Changed(c); });
        w = box;
        break;
    }
    case TKind::Radio: {
        // "Fine-Pan Screen" or "Adjust Brush Tilt" for the arrow keys; the tilt button is kept.
        auto* group = new QWidget(&page);
        auto* row = new QHBoxLayout(group);
        row->setContentsMargins(0, 0, 0, 0);
        auto* pan = new QRadioButton(Tr("Fine-Pan Screen"), group);
        pan->setObjectName("RadioButton_Arrows_Pan_View");
        auto* tilt = new QRadioButton(Tr(c.Caption), group);
        tilt->setObjectName(c.Name);
        (c.Default ? tilt : pan)->setChecked(true);
        row->addWidget(new QLabel(Tr("Arrow Keys"), group));
        row->addWidget(pan);
        row->addWidget(tilt);
        // Only the tilt button is watched. The two buttons share a parent and exclude each other,
        // so choosing either one toggles it.
        connect(tilt, &QRadioButton::toggled, this, [this, &c] { Changed(c); });
        // This case returns early with the group, so it enters the button itself; the shared code
        // at the end would enter the group.
        FControls[c.Name] = tilt;
        return group;
    }
    case TKind::Combo: {
        auto* combo = new QComboBox(&page);
        combo->setObjectName(c.Name);
        for (const char* item : c.Items) combo->addItem(Tr(item));
        // Set while nothing is connected yet, so it raises no Changed.
        combo->setCurrentIndex(c.Default);
        connect(combo, &QComboBox::currentIndexChanged, this, [this, &c] { Changed(c); });
        w = combo;
        break;
    }
    case TKind::Edit:
    case TKind::Digits: {
        auto* edit = new QLineEdit(&page);
        edit->setObjectName(c.Name);
        if (c.Kind == TKind::Digits) {
            edit->setText(QString::number(c.Default));
            // Only digits can be typed.
            edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
        }
        // Fires on Return or when the focus leaves, so a half-typed number or path is not acted
        // on.
        connect(edit, &QLineEdit::editingFinished, this, [this, &c] { Changed(c); });
        w = edit;
        break;
    }
    case TKind::Folder: {
        auto* edit = new QLineEdit(&page);
        edit->setObjectName(c.Name);
        connect(edit, &QLineEdit::editingFinished, this, [this, &c] { Changed(c); });
        auto* box = new QWidget(&page);
        auto* row = new QHBoxLayout(box);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(edit, 1);
        auto* browse = new QToolButton(box);
        browse->setObjectName(QString::fromLatin1(c.Name) + "_Browse");
        browse->setText(QStringLiteral("..."));
        browse->setFixedWidth(32);  // logical pixels: the screen's scale widens it
        connect(browse, &QToolButton::clicked, this, [this, edit] {
            const std::string folder = BrowseForFolder(this);
            // An empty result leaves the edit as it was.
            if (folder.empty()) return;
            edit->setText(QString::fromStdString(folder));
            // setText doesn't raise editingFinished by itself. Without this line a folder picked
            // by browsing would be shown but neither applied nor stored.
            emit edit->editingFinished();
        });
        row->addWidget(browse);
        // The edit is entered, not the box returned for the layout, because the handlers and the
        // store read the text by this name.
        FControls[c.Name] = edit;
        if (c.Hint && *c.Hint) edit->setToolTip(Tr(c.Hint));
        return box;
    }
    case TKind::Slider: {
        auto* spin = new QSpinBox(&page);
        spin->setObjectName(c.Name);
        // The limits come from the table as text: "1" and "6" for the rotate step.
        spin->setRange(QString::fromLatin1(c.Items[0]).toInt(), QString::fromLatin1(c.Items[1]).toInt());
        spin->setValue(c.Default);
        connect(spin, &QSpinBox::valueChanged, this, [this, &c] { Changed(c); });
        w = spin;
        break;
    }
    }
    if (c.Hint && *c.Hint) w->setToolTip(Tr(c.Hint));
    FControls[c.Name] = w;
    return w;
}

void TDialogSystemSettings::BuildButtons(QWidget& page)
{
    auto* form = qobject_cast<QFormLayout*>(page.layout());
    auto* associate = new QPushButton(Tr("Associate .QAW files"), &page);
    associate->setObjectName("Button_AssociateFile");
    associate->setToolTip(Tr("Associate .QAW (Quillora Artwork) files to this program"));
    connect(associate, &QPushButton::clicked, this, [this] {
        const QString exe = QCoreApplication::applicationFilePath();
        try {
            // Failure arrives as an exception, so the message after this call is shown only when
            // the call went through.
            RegisterFileAssociation(".qaw", "Quillora.ArtworkFile", "Quillora Artwork File", exe.toStdString(), 1);
            ShowInfoDialog(Tr("Information"), Tr("Done associating Quillora Artwork files.") + "\n(" + exe + ")", false);
        } catch (const std::exception& e) {
            ShowErrorDialog(Tr("Error"), QStringLiteral("%1: %2").arg("Error", QString::fromStdString(e.what())), false);
        }
    });
    form->addRow(associate);
    // The settings folder as a whole ("App settings"): the File menu's commands.
    auto* archive = new QWidget(&page);
    auto* row = new QHBoxLayout(archive);
    row->setContentsMargins(0, 0, 0, 0);
    struct TArchiveButton {
        const char* Name;
        const char* Caption;
        const char* Hint;
        const char* Action;
    };
    constexpr TArchiveButton buttons[] = {
        {"ButtonSettingsImport", "Import...", "Requires app restart to take effect", "Action_Settings_Import"},
        {"ButtonSettingsExport", "Export...", "Exports all settings include paper, brush and color presets", "Action_Settings_Export"},
        {"Button_FactoryReset", "Factory Reset", "Please restart app to take effect", "Action_Settings_Factory_Reset"},
    };
    for (const TArchiveButton& b : buttons) {
        QAction* action = FHost.Action(QString::fromLatin1(b.Action));
        // A host without this action gets no button, rather than one that does nothing.
        if (!action) continue;
        auto* button = new QPushButton(Tr(b.Caption), archive);
        button->setObjectName(b.Name);
        button->setToolTip(Tr(b.Hint));
        // The button triggers the host's own action, so it does exactly what that action does
        // elsewhere. With the action as receiver, the connection ends when the action is deleted.
        connect(button, &QPushButton::clicked, action, &QAction::trigger);
        row->addWidget(button);
    }
    auto* label = new QLabel(Tr("App settings"), &page);
    label->setToolTip(Tr("Include everything from saved settings to all presets"));
    form->addRow(label, archive);
}

void TDialogSystemSettings::BuildFixes(QWidget& page)
{
    auto* form = qobject_cast<QFormLayout*>(page.layout());
    for (const TUserShortcut& s : UserShortcuts) {
        auto* edit = new THotkeyEdit(&page);
        edit->setObjectName(s.Edit);
        // Starts disabled; SyncHotkeys enables it while its check box is ticked.
        edit->setEnabled(false);
        auto* label = new QLabel(Tr("Press your hotkey here"), &page);
        label->setObjectName(s.Label);
        label->setVisible(false);
        form->addRow(label, edit);
        // Copied out so that the lambda holds a pointer to the literal and doesn't depend on the
        // loop variable.
        const char* action = s.Action;
        edit->OnKey = [this, action](const QKeySequence& key) { return ProposeHotkey(action, key); };
    }
    auto* problem = new QLabel(&page);
    // ProposeHotkey finds this label by its name, so the two must match.
    problem->setObjectName("Label_HotkeyProblem");
    problem->setWordWrap(true);
    form->addRow(problem);
}

void TDialogSystemSettings::BuildDev(QWidget& page)
{
    auto* form = qobject_cast<QFormLayout*>(page.layout());
    auto* uMax = new QDoubleSpinBox(&page);
    // This spin box is not in the Controls table. The binder connects it to its model row by this
    // name, and Changed, Store and RunHandler never see it.
    uMax->setObjectName("SpinEdit_uMax");
    uMax->setDecimals(3);
    uMax->setRange(0.7, 1.0);
    uMax->setSingleStep(0.001);
    form->addRow(new QLabel(QStringLiteral("uMax"), &page), uMax);
    // The folder browser: the program's folder and the presets' folder, each loaded as it opens
    // and never through a link.
    FListDir = new QComboBox(&page);
    FListDir->setObjectName("ComboBox_ListDir");
    FTree = new QTreeView(&page);
    FTree->setObjectName("TreeView1");
    FFolderModel = new QFileSystemModel(FTree);
    FFolderModel->setFilter(QDir::AllDirs | QDir::Files | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    // The tree is for looking only: files can't be renamed or deleted through it.
    FFolderModel->setReadOnly(true);
    FTree->setModel(FFolderModel);
    FTree->setMinimumHeight(ScaleToPPI(160));
    form->addRow(FListDir);
    form->addRow(FTree);
    connect(FListDir, &QComboBox::currentIndexChanged, this, [this](int index) { FillFolderTree(index); });
}

void TDialogSystemSettings::FillFolderTree(int index)
{
    // Emptying the list gives index -1, for which there is no folder to show.
    if (index < 0 || !FFolderModel) return;
    const QString folder = FListDir->itemText(index);
    // setRootPath returns the index of the folder. Without setting it as the root, the tree would
    // show the file system from the top.
    FTree->setRootIndex(FFolderModel->setRootPath(folder));
}

std::string TDialogSystemSettings::StoredKey(const TControl& c) const
{
    // Restore and Store both take their key from here, so a value is read back where it was
    // written: "CheckBox_AutoSave.Checked", "ComboBox_FPS_Limit.ItemIndex". Edits, digits and
    // folders share ".Text". Changing a suffix would make the stored values unreadable.
    switch (c.Kind) {
    case TKind::Check:
    case TKind::Radio: return std::string(c.Name) + ".Checked";
    case TKind::Combo: return std::string(c.Name) + ".ItemIndex";
    case TKind::Slider: return std::string(c.Name) + ".Position";
    default: return std::string(c.Name) + ".Text";
    }
}

void TDialogSystemSettings::Restore()
{
    // While this is set, Changed returns at once. Otherwise each widget set below would run its
    // handler on a half-loaded dialog and write the value straight back.
    FRestoring = true;
    if (FStore) {
        for (const TControl& c : Controls()) {
            if (!c.Stored || FindSetting(SystemSettingsForm, c.Name)) continue;  // the model's rows are the store's
            QWidget* w = Control(c.Name);
            const std::string key = StoredKey(c);
            if (auto* box = qobject_cast<QCheckBox*>(w)) box->setChecked(FStore->ReadBool(SystemSettingsForm, key, c.Default != 0));
            else if (auto* radio = qobject_cast<QRadioButton*>(w)) {
                const bool on = FStore->ReadBool(SystemSettingsForm, key, c.Default != 0);
                // Unchecking a radio button of an exclusive pair has no effect, so "off" is set by
                // checking its partner.
                if (on) radio->setChecked(true);
                else if (auto* other = findChild<QRadioButton*>("RadioButton_Arrows_Pan_View")) other->setChecked(true);
            } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
                int index = FStore->ReadInteger(SystemSettingsForm, key, c.Default);
                // "FPSLimitIndex" wins over the usual key, whose value serves as its fallback.
                // Store writes both, so they agree.
                if (std::string_view(c.Name) == "ComboBox_FPS_Limit")
                    index = FStore->ReadInteger(SystemSettingsForm, "FPSLimitIndex", index);
                // An index outside the list leaves nothing selected rather than picking a
                // neighbour: 7 in a list of five becomes -1. Each reader of a combo therefore has
                // to cope with -1; the FPS limit handler then chooses 400.
                combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : -1);
            } else if (auto* spin = qobject_cast<QSpinBox*>(w)) {
                const int v = FStore->ReadInteger(SystemSettingsForm, key, c.Default);
                // A stored 40 for the idle delay, which runs from 10 to 30, becomes 30.
                spin->setValue(std::clamp(v, spin->minimum(), spin->maximum()));
            } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
                const QString def = c.Kind == TKind::Digits ? QString::number(c.Default) : QString();
                // The text goes in unchecked, since setText passes by the validator. Range edits
                // and the temp folder are checked when Reapply runs their handlers.
                edit->setText(QString::fromStdString(FStore->ReadString(SystemSettingsForm, key, def.toStdString())));
            }
        }
        // The two named values that mirror rows of the model.
        if (const auto residue = FindSetting(SystemSettingsForm, "CheckBox_Show_Hint_Eraser_Residue"))
            FModel.SetChecked(*residue, FStore->ReadBool(SystemSettingsForm, "Hint_Erase_Residue", FModel.Checked(*residue)));
    }
    // Done after the store was read, so that a stored but empty path gets the default as well. It
    // also covers a dialog without a store.
    if (auto* folder = qobject_cast<QLineEdit*>(Control("JvDirectoryEdit_AutoSaveFolder")); folder && folder->text().isEmpty())
        folder->setText(QString::fromStdString(FHost.DefaultAutoSaveFolder()));
    FRestoring = false;
    // The host has heard nothing so far. Reapply calls the handlers directly, not through Changed,
    // so values reach the host without being stored again.
    Reapply();
}

void TDialogSystemSettings::ShowAutoSaveFolder(const std::string& folder)
{
    // Only the text changes. setText raises no editingFinished, so the folder is neither sent to
    // the host nor stored from here.
    if (auto* edit = qobject_cast<QLineEdit*>(Control("JvDirectoryEdit_AutoSaveFolder"))) edit->setText(QString::fromStdString(folder));
}

void TDialogSystemSettings::Reapply()
{
    for (const char* name : ReapplyOrder()) RunHandler(name);
    // The two shortcut boxes are not in ReapplyOrder, so their edits and labels are brought up to
    // date here.
    SyncHotkeys();
}

void TDialogSystemSettings::Changed(const TControl& c)
{
    if (FRestoring) return;
    // The handler runs before the store because it may correct the control: an empty range goes
    // back to its default and a refused temp folder to the one in force. What gets stored is then
    // the corrected text.
    RunHandler(c.Name);
    if (c.Stored) Store(c);
}

void TDialogSystemSettings::Store(const TControl& c)
{
    if (!FStore) return;
    const std::string name = c.Name;
    // These three settings have a second, named value in the store, written even when the setting
    // itself is a row of the model. That is why they stand before the early return below.
    if (name == "CheckBox_Show_Hint_Eraser_Residue") FStore->WriteBool(SystemSettingsForm, "Hint_Erase_Residue", Checked(c.Name));
    if (name == "CheckBox_Show_Welcome") FStore->WriteBool(SystemSettingsForm, "ShowWelcome", Checked(c.Name));
    if (name == "ComboBox_FPS_Limit") FStore->WriteInteger(SystemSettingsForm, "FPSLimitIndex", Index(c.Name));
    if (FindSetting(SystemSettingsForm, c.Name)) {  // kept by the settings store
        // The model's side has the value already, so only the flush is left to do.
        if (FFlush) FFlush();
        return;
    }
    QWidget* w = Control(c.Name);
    const std::string key = StoredKey(c);
    // The key and the type written here must match what Restore reads for the same kind of
    // control.
    if (c.Kind == TKind::Check || c.Kind == TKind::Radio) FStore->WriteBool(SystemSettingsForm, key, Checked(c.Name));
    else if (auto* combo = qobject_cast<QComboBox*>(w)) FStore->WriteInteger(SystemSettingsForm, key, combo->currentIndex());
    else if (auto* spin = qobject_cast<QSpinBox*>(w)) FStore->WriteInteger(SystemSettingsForm, key, spin->value());
    else if (auto* edit = qobject_cast<QLineEdit*>(w)) FStore->WriteString(SystemSettingsForm, key, edit->text().toStdString());
    if (FFlush) FFlush();
}

int TDialogSystemSettings::ParseRangeHi(const QString& text, int fallback)
{
    bool ok = false;
    const qlonglong v = text.trimmed().toLongLong(&ok);
    // Parsed as 64 bits, so that a number too large for int is noticed before the cast. An empty
    // text, "0" or "99999999999" gives the fallback; 1 to 2147483647 is taken as it is.
    if (!ok || v < 1 || v > 0x7FFFFFFF) return fallback;
    return int(v);
}

QString TDialogSystemSettings::SetTempFolder(const QString& folder)
{
    const std::string path = folder.trimmed().toStdString();
    // An empty path is a valid choice and takes the custom folder away.
    if (path.empty()) {
        SetCustomTempFolder("");
        return {};
    }
    std::error_code ec;
    // An empty return value means success; any other text is the reason for refusal, and the
    // folder in force is left alone. The overload with an error code doesn't throw, so a path that
    // can't be examined is refused like a missing one.
    if (!std::filesystem::is_directory(path, ec)) return Tr("The folder does not exist: ") + folder;
    // Creating a file in a folder needs the right to enter it as well as to write to it.
    if (::access(path.c_str(), W_OK | X_OK) != 0) return Tr("The folder cannot be written to: ") + folder;
    SetCustomTempFolder(path);
    return {};
}

void TDialogSystemSettings::RunHandler(const std::string& name)
{
    // Both an edit and Reapply end up here, so each branch reads the current state from the
    // widgets and can run repeatedly with the same result. Several branches cast and use the
    // control without a null check, which relies on Build having made the table's controls. A name
    // that matches no branch is ignored.
    if (name == "CheckBox_UseOSStylusAPI") {
        // One stylus source: always on, never switched.
        if (auto* ink = qobject_cast<QCheckBox*>(Control("CheckBox_UseOSStylusAPI"))) {
            // Setting the box would otherwise raise toggled and come back here through Changed.
            const QSignalBlocker block(ink);
            ink->setChecked(true);
            ink->setEnabled(false);
        }
    } else if (name == "ComboBox_FPS_Limit") {
        auto* combo = qobject_cast<QComboBox*>(Control("ComboBox_FPS_Limit"));
        // Nothing is selected after an index out of range was restored. 400 is also the table's
        // default, the item at index 2.
        if (combo->currentIndex() < 0) {
            const QSignalBlocker block(combo);
            combo->setCurrentIndex(combo->findText(QStringLiteral("400")));
        }
        // The limit is the number in the item's text, not its index, so the items must stay plain
        // numbers.
        FFPSLimit = combo->currentText().toInt();
        FHost.SetSimulationFPSLimit(FFPSLimit);
    } else if (name == "CheckBox_PowerSaving") {
        FHost.SetPowerSaving(Checked("CheckBox_PowerSaving"));
    } else if (name == "CheckBox_PenID_Profiles_Enabled") {
        const bool on = Checked("CheckBox_PenID_Profiles_Enabled");
        for (const char* edit : {"Edit_VendorIDRangeHi", "Edit_PenTypeIDRangeHi", "Button_Clear_PenID_Profiles"}) {
            // The control and its row widget are switched together; for the Clear button both are
            // the same widget.
            Control(edit)->setVisible(on);
            FRows[edit]->setVisible(on);
        }
        // During Reapply this runs before the two range edits are parsed. Their handlers call
        // SetPenIDSwitch again, so the host ends up with the restored ranges.
        FHost.SetPenIDSwitch(on, FVendorHi, FTypeHi);
    } else if (name == "Edit_VendorIDRangeHi" || name == "Edit_PenTypeIDRangeHi") {
        const bool vendor = name == "Edit_VendorIDRangeHi";
        auto* edit = qobject_cast<QLineEdit*>(Control(name.c_str()));
        const int value = ParseRangeHi(edit->text(), vendor ? VendorRangeDefault : TypeRangeDefault);
        (vendor ? FVendorHi : FTypeHi) = value;
        // The edit is rewritten to the number in force, so "007" becomes "7" and an empty edit
        // shows the default. The blocker keeps the correction from counting as another edit.
        if (edit->text() != QString::number(value)) {
            const QSignalBlocker block(edit);
            edit->setText(QString::number(value));
        }
        // The switch and both ranges travel in one call, so a change of either range sends the
        // other one along unchanged.
        FHost.SetPenIDSwitch(Checked("CheckBox_PenID_Profiles_Enabled"), FVendorHi, FTypeHi);
    } else if (name == "CheckBox_ColorKingSupport" || name == "CheckBox_ColorCapture_Via_API" ||
               name == "ComboBox_ColorCaptureMode") {
        const auto* mode = qobject_cast<QComboBox*>(Control("ComboBox_ColorCaptureMode"));
        // The three colour capture settings are handed over together, whichever of them changed.
        // With no mode selected, 1 is sent, the index of "Single color" and the table's default.
        FHost.SetColorCapture(Checked("CheckBox_ColorKingSupport"), Checked("CheckBox_ColorCapture_Via_API"),
                              mode && mode->currentIndex() >= 0 ? mode->currentIndex() : 1);
    } else if (name == "ComboBox_AutoSave_Interval") {
        FHost.SetAutoSaveInterval(qobject_cast<QComboBox*>(Control(name.c_str()))->currentText().toInt());
    } else if (name == "JvDirectoryEdit_AutoSaveFolder") {
        auto* edit = qobject_cast<QLineEdit*>(Control(name.c_str()));
        if (edit->text().trimmed().isEmpty()) {  // empty puts the default back
            const QSignalBlocker block(edit);
            edit->setText(QString::fromStdString(FHost.DefaultAutoSaveFolder()));
        }
        // The host gets the text as typed; trimming is used only to tell whether it is empty.
        FHost.SetAutoSaveFolder(edit->text().toStdString());
    } else if (name == "CheckBox_AutoSave") {
        FHost.SetAutoSaveEnabled(Checked("CheckBox_AutoSave"));
    } else if (name == "CheckBox_AutoSaveLowKey") {
        FHost.SetAutoSaveProgressOnHint(AutoSaveProgressFeedbackMode() == TProgressFeedbackMode::pfmHint);
    } else if (name == "ComboBox_AutoSave_KeepPeriod") {
        FHost.SetAutoSaveKeepDays(AutoSaveKeepPeriodInDays());
    } else if (name == "CheckBox_Allow_MultipleInstance") {
        try {
            SetMultipleInstancesAllowed(Checked("CheckBox_Allow_MultipleInstance"));
        } catch (const EQuilloraError& e) {
            // A failure is noted on the console and the box keeps its state.
            ConsoleSay(e.what());
        }
    } else if (name == "FrameSlider_Idle_Time_Multiplier") {
        // The slider counts tenths: 20 is sent as 2.0, and the range of 10 to 30 covers 1.0 to
        // 3.0.
        FHost.SetIdleTimeMultiplier(float(qobject_cast<QSpinBox*>(Control(name.c_str()))->value()) / 10.0f);
    } else if (name == "FrameSlider_RotateAngleStep") {
        const int step = std::max(1, qobject_cast<QSpinBox*>(Control(name.c_str()))->value());
        // Each step is worth 2.5 degrees, so 1 to 6 cover 2.5 to 15.0 degrees. The label shows the
        // same figure that is sent to the host.
        const float degrees = float(step) * 2.5f;
        FHost.SetRotateAngleStep(degrees);
        if (auto* label = findChild<QLabel*>("Label_RotateAngle"))
            label->setText(QString::asprintf("%.1f ", double(degrees)) + Tr("degrees"));
    } else if (name == "ComboBox_PreviewFileMode") {
        // The three detail rows matter only in "Custom" mode and are hidden with their labels in
        // "Fast" mode.
        const bool custom = !PreviewFileFastMode();
        for (const char* row : {"ComboBox_Prefiew_File_Size", "ComboBox_Preview_AlphaMode", "ComboBox_PreviewFileQuality"}) {
            Control(row)->setVisible(custom);
            FRows[row]->setVisible(custom);
        }
    } else if (name == "ComboBox_Screen_Lock") {
        // No orientation to lock here: the row stays hidden.
        FRows[name]->setVisible(false);
        Control(name.c_str())->setVisible(false);
    } else if (name == "ComboBox_Import_DimLimit") {
        FHost.SetImportDimLimit(DimLimit());
    } else if (name == "CheckBox_SavePreviewFile") {
        FHost.SetSavePreviewFile(Checked("CheckBox_SavePreviewFile"));
    } else if (name == "JvDirectoryEdit_Temp_Folder") {
        auto* edit = qobject_cast<QLineEdit*>(Control(name.c_str()));
        const QString problem = SetTempFolder(edit->text());
        if (!problem.isEmpty()) {
            // Refused: the folder in force stays, and the edit shows it again.
            const QSignalBlocker block(edit);
            // SetTempFolder changed nothing, so CustomTempFolder still gives the folder in use.
            // Changed stores the text after this handler, and so the refused path is not kept.
            edit->setText(QString::fromStdString(CustomTempFolder()));
            FStatus->setText(problem);
            // The error dialog is for someone looking at this window. When the settings are
            // reapplied while it is hidden, the reason goes only to the status label and the
            // console.
            if (!FRestoring && isVisible()) ShowErrorDialog(Tr("Custom temp folder"), problem, false);
            ConsoleSay(problem.toStdString());
        }
    } else if (name == "CheckBox_IncludePNGForCopyToClipboard") {
        FHost.SetIncludePNGOnClipboard(Checked("CheckBox_IncludePNGForCopyToClipboard"));
    } else if (name == "CheckBox_DirectTilt_FlipX" || name == "CheckBox_DirectTilt_FlipY" || name == "CheckBox_DirectTilt_SwapXY") {
        FHost.SetTiltFlips(Checked("CheckBox_DirectTilt_FlipX"), Checked("CheckBox_DirectTilt_FlipY"),
                           Checked("CheckBox_DirectTilt_SwapXY"));
    } else if (name == "CheckBox_Mouse_Button_Flipped") {
        FHost.SetMouseButtonsFlipped(Checked("CheckBox_Mouse_Button_Flipped"));
    } else if (name == "CheckBox_OpenGL_Debug_Context2") {
        const TWaitCursor wait;
        // The wait cursor above lasts until the end of this branch, so it covers the call.
        FHost.SetDebugContext(Checked("CheckBox_OpenGL_Debug_Context2"));
    } else if (name == "ComboBox_SaveButton_OptionNew") {
        FHost.SetSaveButtonMode(int(SaveArtworkFileMode()));
    } else if (name == "CheckBox_LNP_Compatibile") {
        FHost.SetLazyModeCompatible(Checked("CheckBox_LNP_Compatibile"));
    } else if (name == "CheckBox_Show_Brand") {
        FHost.SetBrandVisible(Checked("CheckBox_Show_Brand"));
    } else if (name == "CheckBox_SkipPressureForPenState") {
        // The box says "skip", the host's switch says "use", hence the negation.
        FHost.SetPressureForPenState(!Checked("CheckBox_SkipPressureForPenState"));
    } else if (name == "CheckBox_SaveBackupPaintMap") {
        FHost.SetSaveBackupPaintMap(Checked("CheckBox_SaveBackupPaintMap"));
    } else if (name == "CheckBox_MultiMouse") {
        FHost.SetMultiMouseEnabled(MultiMouseEnabled());
    } else if (name == "CheckBox_SnapToScreen") {
        FHost.SetSnapToScreen(Checked("CheckBox_SnapToScreen"));
    } else if (name == "CheckBox_Restore_Last_Files") {
        FHost.SetRestoreLastFiles(Checked("CheckBox_Restore_Last_Files"));
    } else if (name == "CheckBox_Show_Hint_GeneralUI") {
        FHost.SetGUIHints(Checked("CheckBox_Show_Hint_GeneralUI"));
    } else if (name == "CheckBox_Disable_CtrlC" || name == "CheckBox_CustomHK_Undo") {
        for (const TUserShortcut& s : UserShortcuts) {
            // Only the box that changed counts, and only when it was cleared: the action then gets
            // its standard key back. Ticking the box leaves the shortcut alone until a key is
            // pressed in the edit.
            if (name != s.Box || Checked(s.Box)) continue;
            if (QAction* a = FHost.Action(QString::fromLatin1(s.Action))) a->setShortcut(QKeySequence(QString::fromLatin1(s.Standard)));
        }
        SyncHotkeys();
    }
}

void TDialogSystemSettings::SyncHotkeys()
{
    for (const TUserShortcut& s : UserShortcuts) {
        auto* edit = findChild<QLineEdit*>(s.Edit);
        auto* label = findChild<QLabel*>(s.Label);
        if (!edit || !label) continue;
        const bool on = Checked(s.Box);
        edit->setEnabled(on);
        label->setVisible(on);
        QAction* a = FHost.Action(QString::fromLatin1(s.Action));
        // The text comes from the action and not from the last key pressed, so the edit shows the
        // shortcut in force. It is empty when the host has no such action.
        edit->setText(a ? a->shortcut().toString(QKeySequence::NativeText) : QString());
    }
}

bool TDialogSystemSettings::ProposeHotkey(const char* actionName, const QKeySequence& key)
{
    QAction* target = FHost.Action(QString::fromLatin1(actionName));
    auto* problem = findChild<QLabel*>("Label_HotkeyProblem");
    if (!target) return false;
    for (QAction* other : FHost.Actions()) {
        // The action itself is skipped, so pressing the shortcut it already has is no clash.
        if (!other || other == target) continue;
        // Looks through the whole list of an action's shortcuts, since a clash with a second one
        // counts as much as with the first.
        if (other->shortcuts().contains(key)) {
            FHotkeyProblem = Tr("%1 is already the shortcut of \"%2\".")
                                 .arg(key.toString(QKeySequence::NativeText), PlainActionText(*other));
            if (problem) problem->setText(FHotkeyProblem);
            // True means the key is taken: the old shortcut stays and the label names the action
            // that has it. False covers both a key that was set and an action the host doesn't
            // know.
            return true;
        }
    }
    // The message of an earlier refusal is cleared before the new key is set, so it doesn't linger
    // beside a shortcut that works.
    FHotkeyProblem.clear();
    if (problem) problem->clear();
    // setShortcut replaces the action's whole list, so the former key stops working at once.
    target->setShortcut(key);
    SyncHotkeys();
    return false;
}

void TDialogSystemSettings::SetDeveloperMode(bool on)
{
    FDeveloperMode = on;
    // Relies on "Dev" being the last page added in Build; a tab placed after it would be hidden in
    // its stead.
    const int dev = FTabs->count() - 1;
    FTabs->setTabVisible(dev, on);
    for (const char* name : {"CheckBox_Antialiased_Display", "ComboBox_Rendering_MipMap", "CheckBox_ZoomOut_Quality_Auto"}) {
        Control(name)->setVisible(on);
        FRows[name]->setVisible(on);
    }
    auto* size = qobject_cast<QComboBox*>(Control("ComboBox_Prefiew_File_Size"));
    // The counts of 3 and 5 show whether the two large sizes are present, so repeated calls
    // neither add them twice nor remove one of the basic three.
    if (on && size->count() == 3) {
        size->addItem(QStringLiteral("L2 (3072)"));
        size->addItem(QStringLiteral("L3 (4096)"));
    } else if (!on && size->count() == 5) {
        // From the end backwards: with item 3 gone first, item 4 would move down to 3.
        size->removeItem(4);
        size->removeItem(3);
    }
}

void TDialogSystemSettings::Execute(bool developer)
{
    SetDeveloperMode(developer);
    SyncHotkeys();
    // The folder browser: the program's folder and the presets' folder.
    FListDir->clear();
    // The list is refilled at each showing, because the preset folder is asked from the host anew.
    // FillFolderTree follows the selection through the combo's signal.
    FListDir->addItem(QCoreApplication::applicationDirPath());
    FListDir->addItem(QString::fromStdString(FHost.PresetFolder()));
    FListDir->setCurrentIndex(0);
    // The placement of the last showing, when it is still on a screen.
    if (FStore && FStore->ValueExists(SystemSettingsForm, "Width")) {
        // "Width" serves as the mark that a placement was stored; any other value missing falls
        // back to the present geometry.
        const QRect placed(FStore->ReadInteger(SystemSettingsForm, "Left", x()), FStore->ReadInteger(SystemSettingsForm, "Top", y()),
                           FStore->ReadInteger(SystemSettingsForm, "Width", width()),
                           FStore->ReadInteger(SystemSettingsForm, "Height", height()));
        // The screen is chosen by the centre of the stored rectangle. If that point lies on no
        // screen, say after a monitor was unplugged, the stored placement is dropped and the
        // window opens where it would by default.
        const QScreen* screen = QGuiApplication::screenAt(placed.center());
        if (screen && placed.width() >= minimumWidth() && placed.height() >= minimumHeight() && placed.width() > 0 &&
            placed.height() > 0 && screen->availableGeometry().intersects(placed))
            setGeometry(placed);
    }
    TModalAnswerer::Exec(*this, Caption());
    if (FStore) {
        // Read after the dialog was closed, so it holds the last position. geometry() leaves out
        // the window frame, as setGeometry does, so the window doesn't creep by the frame's size
        // from one showing to the next.
        const QRect g = geometry();
        FStore->WriteInteger(SystemSettingsForm, "Left", g.x());
        FStore->WriteInteger(SystemSettingsForm, "Top", g.y());
        FStore->WriteInteger(SystemSettingsForm, "Width", g.width());
        FStore->WriteInteger(SystemSettingsForm, "Height", g.height());
        if (FFlush) FFlush();
    }
}

int TDialogSystemSettings::DimLimit() const
{
    auto* combo = qobject_cast<QComboBox*>(Control("ComboBox_Import_DimLimit"));
    // "None" is passed on as -1. With nothing selected the text is empty and no number, which
    // gives 2048, the table's default.
    if (combo->currentIndex() == 0) return -1;
    bool ok = false;
    const int v = combo->currentText().toInt(&ok);
    return ok ? v : 2048;
}

int TDialogSystemSettings::AutoSaveKeepPeriodInDays() const
{
    auto* combo = qobject_cast<QComboBox*>(Control("ComboBox_AutoSave_KeepPeriod"));
    bool ok = false;
    const int v = combo->currentText().toInt(&ok);
    // The infinity sign is no number, so it comes out as -1, and so does an empty selection.
    return ok ? v : -1;
}

int TDialogSystemSettings::ScreenCacheRefreshFPSLimit() const
{
    bool ok = false;
    const int v = qobject_cast<QComboBox*>(Control("ComboBox_Rendering_FPS_Limit"))->currentText().toInt(&ok);
    // 20 is the text of the table's default item, used when nothing is selected.
    return ok ? v : 20;
}

TSaveArtworkFileMode TDialogSystemSettings::SaveArtworkFileMode() const
{
    // The clamp turns the -1 of an empty selection into 0, the first item, so the cast receives
    // only 0, 1 or 2.
    return TSaveArtworkFileMode(std::clamp(Index("ComboBox_SaveButton_OptionNew"), 0, 2));
}

TProgressFeedbackMode TDialogSystemSettings::AutoSaveProgressFeedbackMode() const
{
    return Checked("CheckBox_AutoSaveLowKey") ? TProgressFeedbackMode::pfmHint : TProgressFeedbackMode::pfmDialog;
}

// An empty selection gives -1 and so counts as "Custom".
bool TDialogSystemSettings::PreviewFileFastMode() const { return Index("ComboBox_PreviewFileMode") == 0; }

// The index in the order of the table's items, 0 for "Every Start" to 3 for "Don't update", or -1
// with nothing selected.
int TDialogSystemSettings::CheckUpdateFrequency() const { return Index("ComboBox_Auto_Check_Update"); }

bool TDialogSystemSettings::MultiMouseEnabled() const { return Checked("CheckBox_MultiMouse"); }

void TDialogSystemSettings::showEvent(QShowEvent* e)
{
    TSCFormBase::showEvent(e);
    // The native window may not exist before the first showing, so the screen is looked up here
    // and not in the constructor.
    WatchScreen();
}

void TDialogSystemSettings::WatchScreen()
{
    // 96 is the DPI at scale 1: a ratio of 1.5 gives 144, and no screen gives 96.
    auto dpiOf = [](const QScreen* screen) { return int(std::lround(96.0 * (screen ? screen->devicePixelRatio() : 1.0))); };
    QWindow* shown = windowHandle();
    if (!shown) return;
    SetDPI(dpiOf(shown->screen()));
    // The DPI is refreshed at each showing, but the signals are connected once per window;
    // otherwise each showing would add another SetDPI call to every change of screen.
    if (shown == FWatchedWindow) return;
    FWatchedWindow = shown;
    connect(shown, &QWindow::destroyed, this, [this, shown] {
        // Forgotten when destroyed, so that a later window is watched again even if it happens to
        // get the same address.
        if (FWatchedWindow == shown) FWatchedWindow = nullptr;
    });
    connect(shown, &QWindow::screenChanged, this, [this, dpiOf](QScreen* screen) { SetDPI(dpiOf(screen)); });
}

} // namespace quillora
