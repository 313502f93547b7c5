/*
 * Builds a tabbed dialog of shortcut frames and turns controller, pen, touch and
 * application-command input into the tasks assigned to them. An input method finds its frames by
 * objectName, checks the tick of their group where they have one, and calls SetPressed or
 * PerformAssignment. The frames report back through OnJoyPressDown to OnJoyPressDownEvent, which
 * keeps the four held-key flags and hands the rest to the host. The objectNames also form the keys
 * that Save writes and Restore reads, so one name ties together a widget, its input and its stored
 * value. Restore blocks most signals while it sets values, then RunAfterRestore does what the
 * handlers would have done.
 */
#include "settings/ShortcutDialog.h"

#include "foundation/IniFile.h"
#include "foundation/ui/UIHelpers.h"
#include "settings/ShortcutFrame.h"
#include "settings/ShortcutManager.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputDevice>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

#include <charconv>
#include <cmath>

namespace quillora {

namespace {

using enum TShortcutAssigment;

// The group boxes, in their stored order.
constexpr const char* ButtonsGroup = "CheckBox_Buttons";
constexpr const char* DPadGroup = "CheckBox_DPad";
constexpr const char* LeftStickGroup = "CheckBox_LeftStick";
constexpr const char* RightStickGroup = "CheckBox_RightStick";
constexpr const char* ExtraAxisGroup = "CheckBox_ExtraAxis";
constexpr const char* PenShortcutGroup = "CheckBox_PenShortcutButton";
constexpr const char* PenSideGroup = "CheckBox_BarrlButtons";
constexpr const char* SwipeGroup = "CheckBox_3FingerSwipe";
constexpr const char* VolumeGroup = "CheckBox_VolKeys";
constexpr const char* MediaGroup = "CheckBox_MediaKeys";
constexpr const char* BrowserGroup = "CheckBox_BrowserKeys";
// Groups that are enabled and disabled together with the controller. ControllerEnabledChanged uses
// the result of Group() for each without a null test, so every name listed needs a box made by
// MakeControllerTab.
constexpr std::array ControllerGroups = {ButtonsGroup, DPadGroup, LeftStickGroup, RightStickGroup, ExtraAxisGroup};

// The application-command keys: command number, frame, the group that lets it act (none: always).
struct TAppKey {
    int Command;
    const char* Frame;
    const char* Group;
};
// AppCommand takes the first row whose number matches. Command 9, for example, reaches FrSCVolDown
// and acts only while the volume group is ticked; commands 1 and 2 share their frames with the
// Mouse tab and have no group to gate them.
constexpr std::array AppKeys = {
    TAppKey{1, "FrSCBack", nullptr},           TAppKey{2, "FrSCForward", nullptr},
    TAppKey{3, "FrSCBrowser_Refresh", BrowserGroup}, TAppKey{4, "FrSCBrowser_Stop", BrowserGroup},
    TAppKey{5, "FrSCBrowser_Search", BrowserGroup},  TAppKey{6, "FrSCBrowser_Fav", BrowserGroup},
    TAppKey{7, "FrSCBrowser_Home", BrowserGroup},    TAppKey{8, "FrSCVolMute", VolumeGroup},
    TAppKey{9, "FrSCVolDown", VolumeGroup},          TAppKey{10, "FrSCVolUp", VolumeGroup},
    TAppKey{11, "FrSCMediaNext", MediaGroup},        TAppKey{12, "FrSCMediaPrev", MediaGroup},
    TAppKey{13, "FrSCMediaStop", MediaGroup},        TAppKey{14, "FrSCMediaPlay", MediaGroup},
    TAppKey{15, "FrSCMail", BrowserGroup},
};
// Indexed by the button argument of PenTopButton, so the order is fixed: 0 click, 1 double click,
// 2 long press.
constexpr std::array PenTopFrames = {"FrSCPen_TopButton_Click", "FrSCPen_TopButton_DoubleClick", "FrSCPen_TopButton_PressHold"};

// The stick frames: the group, then Up, Down, Left, Right.
struct TStick {
    const char* Group;
    const char* Up;
    const char* Down;
    const char* Left;
    const char* Right;
};
constexpr TStick DPad{DPadGroup, "FrSCJoyButtonUp", "FrSCJoyButtonDown", "FrSCJoyButtonLeft", "FrSCJoyButtonRight"};
constexpr TStick Stick1{LeftStickGroup, "FrSCJoyStick1Up", "FrSCJoyStick1Down", "FrSCJoyStick1Left", "FrSCJoyStick1Right"};
constexpr TStick Stick2{RightStickGroup, "FrSCJoyStick2Up", "FrSCJoyStick2Down", "FrSCJoyStick2Left", "FrSCJoyStick2Right"};
constexpr TStick Stick3{ExtraAxisGroup, "FrSCJoyStick3Up", "FrSCJoyStick3Down", "FrSCJoyStick3Left", "FrSCJoyStick3Right"};
// MakeControllerTab pairs this order with its captions by index, so an entry moved or added must
// be matched there.
constexpr std::array Sticks = {DPad, Stick1, Stick2, Stick3};

// Up, down, left, right: the order in which MakeControllerTab lists the frames of a stick.
// MakeTouchTab takes entries 2 and 3 for its left and right swipes.
const QString Arrow[4] = {QStringLiteral("\u2191"), QStringLiteral("\u2193"), QStringLiteral("\u2190"), QStringLiteral("\u2192")};

// Keeps a problem line short: a text of 45 characters shows its first 40 and "...", one of exactly
// 40 is shown whole.
std::string Quoted(const std::string& text)
{
    return "\"" + (text.size() > 40 ? text.substr(0, 40) + "..." : text) + "\"";
}

// Accepts a text only if all of it is one number that fits an int: "12" and "-1" pass, while "", "
// 12", "+5" and "12px" give nothing. from_chars skips no blanks, and the test of p against end
// refuses anything left over.
std::optional<int> WholeNumber(const std::string& text)
{
    int v = 0;
    const char* end = text.data() + text.size();
    const auto [p, ec] = std::from_chars(text.data(), end, v);
    if (ec != std::errc() || p != end) return std::nullopt;
    return v;
}

// Matches these spellings exactly; "yes" or an empty text gives nothing, which lets Restore report
// the value and keep the present one instead of reading it as false.
std::optional<bool> Boolean(const std::string& text)
{
    if (text == "1" || text == "TRUE" || text == "True" || text == "true") return true;
    if (text == "0" || text == "FALSE" || text == "False" || text == "false") return false;
    return std::nullopt;
}

} // namespace

// The tabs come first because making them fills FFrames and FGroups, which the loops further down
// walk to connect the callbacks. A frame or group added after those loops would be stored by Save
// but would report nothing to the dialog.
TDialogShortcut::TDialogShortcut(TShortcutTaskHost& host, QWidget* owner) : TSCFormBase(owner), FHost(host)
{
    setObjectName(QString::fromLatin1(Section));
    SetCaption(Tr("Shortcut Setup"));
    setModal(true);
    auto* layout = new QVBoxLayout(ClientPanel());
    FTabs = new QTabWidget(ClientPanel());
    FTabs->setObjectName(QStringLiteral("PageControl"));
    layout->addWidget(FTabs, 1);
    FTabs->addTab(MakeControllerTab(), Tr("Controller"));
    FTabs->addTab(MakeStylusTab(), Tr("Stylus"));
    FTabs->addTab(MakeMouseTab(), Tr("Mouse"));
    FTabs->addTab(MakeTouchTab(), Tr("Touch"));
    FTabs->addTab(MakeKeysTab(), Tr("Keys"));
    bool pen = false, touch = false;
    // One device of a kind is enough to show its tab. The devices are looked up during
    // construction, so the result reflects what was attached at that moment.
    for (const QInputDevice* d : QInputDevice::devices()) {
        pen = pen || d->type() == QInputDevice::DeviceType::Stylus || d->type() == QInputDevice::DeviceType::Airbrush;
        touch = touch || d->type() == QInputDevice::DeviceType::TouchScreen;
    }
    // Tab numbers follow the addTab calls above: 1 is Stylus, 3 is Touch. Inserting a tab before
    // them shifts both. A hidden tab still has its frames and groups, so its assignments are saved
    // and restored as usual.
    FTabs->setTabVisible(1, pen);
    FTabs->setTabVisible(3, touch);
    auto* ok = new QPushButton(Tr("OK"), ClientPanel());
    ok->setObjectName(QStringLiteral("ButtonOK"));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(ok, 0, Qt::AlignRight);
    // Frames know nothing of the host: a press or release comes back here with its task, and
    // OnReleased drops the held flags.
    for (TFrShortcut* f : FFrames) {
        f->OnJoyPressDown = [this](TShortcutAssigment task, bool pressed, bool oneShot) { OnJoyPressDownEvent(task, pressed, oneShot); };
        f->OnReleased = [this] { ClearKeyPressed(); };
    }
    // Every group starts ticked, the controller off.
    for (QGroupBox* g : FGroups) connect(g, &QGroupBox::toggled, this, [this, g] { GroupToggled(g); });
    // Both enabling boxes start unticked, so no toggled signal has come yet; this call puts the
    // controller groups and the Clear button into their disabled state.
    ControllerEnabledChanged();
    // The layout sets the dialog's minimum now, not when the event loop first gets to it: the
    // size the dialog stores at exit must not depend on whether it was laid out yet.
    if (QLayout* l = QWidget::layout()) l->activate();
    resize(560, 520);
}

// The box is ticked before the constructor connects toggled, so GroupToggled does not run while
// tabs are still being made. Its name becomes the stored key name + ".Checked"; renaming it
// orphans values already saved.
QGroupBox* TDialogShortcut::NewGroup(QWidget* parent, const char* name, const QString& caption)
{
    auto* g = new QGroupBox(caption, parent);
    g->setObjectName(QString::fromLatin1(name));
    g->setCheckable(true);
    g->setChecked(true);
    g->setAccessibleName(caption);
    FGroups.push_back(g);
    return g;
}

// Creates a frame with its default task and registers it for lookup, saving and restoring. It
// joins the layout of parent only if there is one by then, which is why the tabs give each group a
// layout before its first frame.
TFrShortcut* TDialogShortcut::NewFrame(QWidget* parent, const char* name, const QString& label, TShortcutAssigment task, bool repeat)
{
    auto* f = new TFrShortcut(parent, QString::fromLatin1(name), label, task);
    f->RepeatPress = repeat;
    FFrames.push_back(f);
    if (parent->layout()) parent->layout()->addWidget(f);
    return f;
}

// The two enabling boxes stand for two ways of reading a controller; either one is enough for
// JoystickEnabled. The device list and the Refresh button appear only while the DX box is ticked.
QWidget* TDialogShortcut::MakeControllerTab()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("TabSheet_Controller"));
    auto* layout = new QVBoxLayout(page);
    auto* device = new QHBoxLayout;
    FJoystickEnabled = NewCheckBox(page, "CheckBox_JoystickEnabled", Tr("Enabled"), false);
    FJoystickEnabled->setToolTip(Tr("Using Old Joystick API"));
    FDXDevice = NewCheckBox(page, "CheckBox_DXDevice", QStringLiteral("DX ") + Tr("Enabled"), false);
    FDXDevice->setToolTip(Tr("Using DirectX Input API"));
    FDXDeviceList = new QComboBox(page);
    FDXDeviceList->setObjectName(QStringLiteral("ComboBox_DXDevice"));
    FDXDeviceList->setAccessibleName(Tr("Device"));
    FDXDeviceList->setVisible(false);
    FClear = new QPushButton(Tr("Clear"), page);
    FClear->setObjectName(QStringLiteral("Button_Clear"));
    device->addWidget(FJoystickEnabled);
    device->addWidget(FDXDevice);
    FDXRefresh = new QPushButton(Tr("Refresh"), page);
    FDXRefresh->setObjectName(QStringLiteral("Button_DXRefresh"));
    FDXRefresh->setVisible(false);
    device->addWidget(FDXDeviceList, 1);
    device->addWidget(FDXRefresh);
    device->addStretch();
    device->addWidget(FClear);
    layout->addLayout(device);
    connect(FJoystickEnabled, &QCheckBox::toggled, this, [this] { ControllerEnabledChanged(); });
    // The list is filled before its count is tested, so an empty result resets the axes as well.
    // ControllerEnabledChanged comes last and runs for unticking too, since the other box may
    // still keep the controller on.
    connect(FDXDevice, &QCheckBox::toggled, this, [this](bool on) {
        FDXDeviceList->setVisible(on);
        FDXRefresh->setVisible(on);
        if (on) RefreshDevices();
        if (!on || FDXDeviceList->count() == 0) ResetAxisStates();
        ControllerEnabledChanged();
    });
    connect(FDXRefresh, &QPushButton::clicked, this, [this] { RefreshDevices(); });
    // activated comes from a choice by the user, not from setCurrentIndex, so filling the list in
    // RefreshDevices does not open a device through this handler. The index is remembered for a
    // time when the list is empty.
    connect(FDXDeviceList, &QComboBox::activated, this, [this](int index) {
        FDXPendingIndex = index;
        if (OnSelectDevice && index >= 0) OnSelectDevice(index);
    });
    // Clears the button frames and the sixteen direction frames, that is, this tab only; the tasks
    // of the pen, mouse, touch and keys stay.
    connect(FClear, &QPushButton::clicked, this, [this] {
        for (TFrShortcut* f : FFrSCJoyButton) f->ClearAssignment();
        for (const TStick& s : Sticks)
            for (const char* n : {s.Up, s.Down, s.Left, s.Right}) Frame(QString::fromLatin1(n))->ClearAssignment();
    });

    auto* buttons = NewGroup(page, ButtonsGroup, Tr("Buttons"));
    auto* scroll = new QScrollArea(buttons);
    scroll->setObjectName(QStringLiteral("ScrollBox_Buttons"));
    scroll->setWidgetResizable(true);
    scroll->setMinimumHeight(170);
    auto* list = new QWidget;
    auto* grid = new QGridLayout(list);
    // Names and labels count from 1, the array from 0: FFrSCJoyButton[0] is "FrSCJoyButton1" and
    // follows bit 0 of the button mask.
    for (int i = 0; i < ButtonCount; ++i) {
        const std::string name = "FrSCJoyButton" + std::to_string(i + 1);
        FFrSCJoyButton[std::size_t(i)] = NewFrame(list, name.c_str(), QString::number(i + 1), saNone);
        // NewFrame has already added the frame to this grid without a chosen cell; adding it again
        // moves it to its place in two columns. With i = 5, button 6 lands in row 2, column 1.
        grid->addWidget(FFrSCJoyButton[std::size_t(i)], i / 2, i % 2);
    }
    scroll->setWidget(list);
    (new QVBoxLayout(buttons))->addWidget(scroll);
    layout->addWidget(buttons, 1);

    auto* sticks = new QGridLayout;
    // Same order as Sticks, as both are read with the index s.
    const QString captions[4] = {Tr("D-Pad"), Tr("Left Stick"), Tr("Right Stick"), Tr("Extra Axis")};
    for (std::size_t s = 0; s < Sticks.size(); ++s) {
        QGroupBox* g = NewGroup(page, Sticks[s].Group, captions[s]);
        auto* v = new QVBoxLayout(g);
        // Must keep the order of Arrow, or a frame gets the arrow of another direction.
        const char* names[4] = {Sticks[s].Up, Sticks[s].Down, Sticks[s].Left, Sticks[s].Right};
        for (int k = 0; k < 4; ++k) NewFrame(g, names[k], Arrow[k], saNone);
        // Compares pointers, not text; this works because the Group of Stick2 was copied from this
        // very constant.
        if (Sticks[s].Group == RightStickGroup) {
            FRightStickAxis = new QComboBox(g);
            FRightStickAxis->setObjectName(QStringLiteral("ComboBox_RightStickAxis"));
            FRightStickAxis->setAccessibleName(Tr("Right Stick Axis"));
            FRightStickAxis->addItems({QStringLiteral("(Z, R)"), QStringLiteral("(U, R)")});
            FRightStickAxis->setCurrentIndex(0);
            // Index 0 means (Z, R) and 1 means (U, R); JoystickAxisInput tests for 1, and gives
            // whichever of Z and U is left to the extra axis.
            v->addWidget(FRightStickAxis);
            connect(FRightStickAxis, &QComboBox::currentIndexChanged, this, [this] { ResetAxisStates(); });
        }
        // D-pad and left stick share the top row, right stick and extra axis the second: s = 2
        // gives row 1, column 0.
        sticks->addWidget(g, int(s / 2), int(s % 2));
    }
    layout->addLayout(sticks);
    return page;
}

// Frame names of the upper group must match PenTopFrames, those of the lower one the literals in
// PenButtons. Neither place would notice a rename at compile time.
QWidget* TDialogShortcut::MakeStylusTab()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("TabSheet_Stylus"));
    auto* layout = new QVBoxLayout(page);
    auto* top = NewGroup(page, PenShortcutGroup, Tr("Shortcut Button"));
    // Gives the group its layout before the first NewFrame; without it the frames would be
    // children of the group but in no layout.
    new QVBoxLayout(top);
    NewFrame(top, "FrSCPen_TopButton_Click", Tr("Click"), saUndo);
    NewFrame(top, "FrSCPen_TopButton_DoubleClick", Tr("Double-Click"), saRedo);
    NewFrame(top, "FrSCPen_TopButton_PressHold", Tr("Long Press"), saClear);
    layout->addWidget(top);
    auto* side = NewGroup(page, PenSideGroup, Tr("Side Buttons"));
    new QVBoxLayout(side);
    // The one frame that passes repeat as false explicitly. PenButtons hands it the eraser state
    // on each call, and its assignment also decides what PenButtons returns.
    NewFrame(side, "FrSCPen_Eraser", Tr("Eraser Button"), saNone, false);
    NewFrame(side, "FrSCPen_Button1", Tr("Side Button 1"), saNone);
    NewFrame(side, "FrSCPen_Button2", Tr("Side Button 2"), saNone);
    layout->addWidget(side);
    auto* note = new QLabel(Tr("You may need to also change stylus vendor's settings to avoid double assignment."), page);
    note->setWordWrap(true);
    layout->addWidget(note);
    FBarrelButton = NewCheckBox(page, "CheckBox_BarrelButton_AdjustBrushTilt", Tr("Barrel button for brush tilt"), true);
    FBarrelButton->setToolTip(Tr("Check this to let a drag with the pen's barrel button adjust the brush tilt."));
    // clicked is used, not toggled, so a value set by the program, as in Init, is not reported
    // back as a change by the user.
    connect(FBarrelButton, &QCheckBox::clicked, this, [this](bool on) {
        if (OnBarrelButtonChange) OnBarrelButtonChange(on);
    });
    layout->addWidget(FBarrelButton);
    layout->addStretch();
    return page;
}

// The right click, forward and back frames sit directly on the page, in no group, so no tick can
// switch them off. The last two are also reached through AppCommand 2 and 1.
QWidget* TDialogShortcut::MakeMouseTab()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("TabSheet_Mouse"));
    auto* layout = new QVBoxLayout(page);
    NewFrame(page, "FrSCMouseRightClick", Tr("Right Click"), saNone);
    NewFrame(page, "FrSCForward", Tr("Forward"), saRedo);
    NewFrame(page, "FrSCBack", Tr("Back"), saUndo);
    FMMBMenu = NewCheckBox(page, "CheckBox_MMB_Menu", Tr("Mouse middle button (MMB) menu"), true);
    layout->addWidget(FMMBMenu);
    FMMBMenuItem = new QComboBox(page);
    FMMBMenuItem->setObjectName(QStringLiteral("scGPComboBox_MMBMenuItem"));
    FMMBMenuItem->setAccessibleName(Tr("MMB Menu selected"));
    layout->addWidget(new QLabel(Tr("MMB Menu selected"), page));
    layout->addWidget(FMMBMenuItem);
    // toggled also fires when Restore changes the box, so the callback can run during a restore
    // and once more from RunAfterRestore; it should tolerate being told the same value twice.
    connect(FMMBMenu, &QCheckBox::toggled, this, [this](bool on) {
        FMMBMenuItem->setEnabled(on);
        if (OnMMBMenuEnabledChange) OnMMBMenuEnabledChange(on);
    });
    connect(FMMBMenuItem, &QComboBox::activated, this, [this](int item) {
        if (OnMMBMenuItemChange && item >= 0) OnMMBMenuItemChange(item);
    });
    layout->addStretch();
    return page;
}

QWidget* TDialogShortcut::MakeTouchTab()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("TabSheet_Touch"));
    auto* layout = new QVBoxLayout(page);
    auto* swipe = NewGroup(page, SwipeGroup, Tr("3-Finger Swipe"));
    new QVBoxLayout(swipe);
    NewFrame(swipe, "Fr3Finger_Swipe_Left", Arrow[2], saUndo);
    NewFrame(swipe, "Fr3Finger_Swipe_Right", Arrow[3], saRedo);
    layout->addWidget(swipe);
    // Placed on the page and not in the swipe group, so unticking the swipes leaves the double tap
    // working.
    NewFrame(page, "Fr2FingerDoubleTap", Tr("2-Finger Double Tap"), saViewReset);
    layout->addStretch();
    return page;
}

// The captions "Stop" appear in two groups; the objectNames tell the frames apart, and AppKeys
// looks them up by those names.
QWidget* TDialogShortcut::MakeKeysTab()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("TabSheet_Keys"));
    auto* layout = new QVBoxLayout(page);
    auto* volume = NewGroup(page, VolumeGroup, Tr("Volume Keys"));
    new QVBoxLayout(volume);
    NewFrame(volume, "FrSCVolDown", QStringLiteral("-"), saBrushSizeDec);
    NewFrame(volume, "FrSCVolUp", QStringLiteral("+"), saBrushSizeInc);
    NewFrame(volume, "FrSCVolMute", Tr("Mute"), saNoColorTog);
    layout->addWidget(volume);
    // Hiding the system's volume popup has no counterpart here: the box keeps its value only.
    FHideVolumeOSD = NewCheckBox(page, "CheckBox_HideVolumeOSD", Tr("Auto hide volume control popup"), true);
    FHideVolumeOSD->setVisible(false);
    auto* media = NewGroup(page, MediaGroup, Tr("Media Keys"));
    new QVBoxLayout(media);
    NewFrame(media, "FrSCMediaStop", Tr("Stop"), saNone);
    NewFrame(media, "FrSCMediaPlay", Tr("Play"), saNone);
    NewFrame(media, "FrSCMediaNext", Tr("Next"), saRedo);
    NewFrame(media, "FrSCMediaPrev", Tr("Prev"), saUndo);
    layout->addWidget(media);
    auto* browser = NewGroup(page, BrowserGroup, Tr("Browser Keys"));
    new QVBoxLayout(browser);
    NewFrame(browser, "FrSCBrowser_Stop", Tr("Stop"), saNone);
    NewFrame(browser, "FrSCBrowser_Refresh", Tr("Refresh"), saNone);
    NewFrame(browser, "FrSCBrowser_Fav", Tr("Fav"), saNone);
    NewFrame(browser, "FrSCBrowser_Search", Tr("Search"), saNone);
    NewFrame(browser, "FrSCBrowser_Home", Tr("Home"), saNone);
    NewFrame(browser, "FrSCMail", Tr("Mail"), saNone);
    layout->addWidget(browser);
    layout->addStretch();
    return page;
}

// Compares objectNames one by one and gives null for an unknown name. Many callers pass a fixed
// name and use the result at once, so a frame must be renamed in NewFrame, the tables and those
// callers together.
TFrShortcut* TDialogShortcut::Frame(const QString& name) const
{
    for (TFrShortcut* f : FFrames)
        if (f->objectName() == name) return f;
    return nullptr;
}

QGroupBox* TDialogShortcut::Group(const QString& name) const
{
    for (QGroupBox* g : FGroups)
        if (g->objectName() == name) return g;
    return nullptr;
}

// An unknown group counts as unticked. Only the tick is read, not whether the box is enabled: a
// controller group stays ticked while the controller is off, so input methods ask JoystickEnabled
// as well.
bool TDialogShortcut::Ticked(const char* group) const
{
    const QGroupBox* g = Group(QString::fromLatin1(group));
    return g && g->isChecked();
}

// ---------------------------------------------------------------- tasks

void TDialogShortcut::ClearKeyPressed()
{
    // Read before the flags are cleared, so the host hears of a change only if something was held.
    const bool any = ColorPickerKeyPressed || ZoomKeyPressed || PanKeyPressed || RotateKeyPressed;
    ColorPickerKeyPressed = ZoomKeyPressed = PanKeyPressed = RotateKeyPressed = false;
    if (any) FHost.HeldStatesChanged();
}

// Central point for the tasks of all frames. The row of the task decides the path: a held key
// changes only the flags, a named action goes to RunShortcutAction, and anything else goes to
// RunShortcutTask along with pressed.
void TDialogShortcut::OnJoyPressDownEvent(TShortcutAssigment task, bool pressed, bool oneShot)
{
    const TShortcutTaskRow& row = ShortcutTaskRow(task);
    // A held input stands for a held key; a click holds nothing.
    if (!oneShot) {
        // The four flags are rebuilt from this one event, so at most one is true afterwards. If
        // zoom is held and a pan input is pressed, zoom falls and pan rises with a single
        // HeldStatesChanged; a release clears all four, whatever its task.
        const bool before[4] = {ColorPickerKeyPressed, ZoomKeyPressed, PanKeyPressed, RotateKeyPressed};
        ColorPickerKeyPressed = pressed && row.Held == TShortcutHeld::shColorPicker;
        ZoomKeyPressed = pressed && row.Held == TShortcutHeld::shZoom;
        PanKeyPressed = pressed && row.Held == TShortcutHeld::shPan;
        RotateKeyPressed = pressed && row.Held == TShortcutHeld::shRotate;
        const bool after[4] = {ColorPickerKeyPressed, ZoomKeyPressed, PanKeyPressed, RotateKeyPressed};
        if (!std::equal(before, before + 4, after)) FHost.HeldStatesChanged();
    }
    // Stands after the flags on purpose to note: an input without a task still updates them, but
    // runs nothing and does not wake the host.
    if (task == saNone) return;
    // An action takes precedence over Held. A row with a held key and no action ends with the
    // flags set above, so it neither runs a task nor logs one as unavailable.
    if (!row.Action.empty()) {
        if (!FHost.RunShortcutAction(std::string(row.Action)))
            FHost.ShortcutLog(ShortcutCaption(task) + ": " + std::string(row.Action) + " is not available");
    } else if (row.Held == TShortcutHeld::shNone && !FHost.RunShortcutTask(task, pressed)) {
        FHost.ShortcutLog(ShortcutCaption(task) + ": not available yet");
    }
    // Reached after a failed action or task too, once the message has been logged.
    FHost.WakeUp();
}

// Null means "do nothing" and can have two causes: the group is unticked, or no frame has that
// name. A null group skips the tick test.
TFrShortcut* TDialogShortcut::GatedFrame(const char* frame, const char* group) const
{
    if (group && !Ticked(group)) return nullptr;
    return Frame(QString::fromLatin1(frame));
}

// A known command returns even when its group is unticked or its frame does nothing, so the log
// line is kept for numbers missing from AppKeys. Command 9 with the volume group unticked is
// silent; command 20 is logged.
void TDialogShortcut::AppCommand(int command)
{
    for (const TAppKey& key : AppKeys)
        if (key.Command == command) {
            if (TFrShortcut* f = GatedFrame(key.Frame, key.Group)) f->PerformAssignment();
            return;
        }
    FHost.ShortcutLog("Application command " + std::to_string(command) + " is not read");
}

void TDialogShortcut::PenTopButton(int button)
{
    // Must precede the cast to size_t, which would turn a negative number into a huge index.
    if (button < 0 || button >= int(PenTopFrames.size())) return;
    if (TFrShortcut* f = GatedFrame(PenTopFrames[std::size_t(button)], PenShortcutGroup)) f->PerformAssignment();
}

// ---------------------------------------------------------------- controller

bool TDialogShortcut::JoystickEnabled() const { return FJoystickEnabled->isChecked() || FDXDevice->isChecked(); }

// Switching on ticks the old joystick box and leaves the DX box as it is; switching off has to
// untick both, as either one keeps JoystickEnabled true.
void TDialogShortcut::SetJoystickEnabled(bool value)
{
    if (value) FJoystickEnabled->setChecked(true);
    else {
        FJoystickEnabled->setChecked(false);
        FDXDevice->setChecked(false);
    }
    // setChecked signals only a real change, so this call covers the case where nothing changed.
    // Otherwise the update, with its callback, runs more than once.
    ControllerEnabledChanged();
}

// Brings the widgets and the owner in line with JoystickEnabled. It may be called repeatedly with
// the same state; each call reports to OnControllerEnabledChange again.
void TDialogShortcut::ControllerEnabledChanged()
{
    const bool on = JoystickEnabled();
    // The input methods return early once the controller is off, so a frame still pressed at this
    // point would get no release from them.
    if (!on) ReleaseControllerFrames();
    FClear->setEnabled(on);
    for (const char* g : ControllerGroups) Group(QString::fromLatin1(g))->setEnabled(on);
    FRightStickAxis->setEnabled(on && Ticked(RightStickGroup));
    if (OnControllerEnabledChange) OnControllerEnabledChange(on);
}

void TDialogShortcut::ReleaseControllerFrames()
{
    for (const char* g : ControllerGroups) ReleaseGroup(g);
}

// group is compared by address, so pass one of the group constants, not another string with equal
// text. A group that is neither the buttons nor a stick matches nothing and is left alone.
void TDialogShortcut::ReleaseGroup(const char* group)
{
    if (group == ButtonsGroup) {
        for (TFrShortcut* f : FFrSCJoyButton) f->SetPressed(false);
        return;
    }
    for (const TStick& s : Sticks)
        if (s.Group == group)
            for (const char* n : {s.Up, s.Down, s.Left, s.Right}) Frame(QString::fromLatin1(n))->SetPressed(false);
}

void TDialogShortcut::GroupToggled(QGroupBox* group)
{
    const std::string name = group->objectName().toStdString();
    // The box itself stays; everything in it follows.
    for (QWidget* w : group->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) w->setEnabled(group->isChecked());
    // An unticked group is skipped by JoystickAxisInput and OnJoystickPOV, so a direction held at
    // this moment has to be let go here. The text comparison finds the matching constant, which
    // ReleaseGroup needs for its comparison by address.
    if (!group->isChecked())
        for (const char* g : ControllerGroups)
            if (name == g) ReleaseGroup(g);
    // The loop above enables everything in a ticked group, including this list; it must stay
    // disabled while the controller is off.
    if (name == RightStickGroup) FRightStickAxis->setEnabled(JoystickEnabled() && group->isChecked());
}

// Takes the full state of the buttons, not a change: a mask of 5 (binary 101) presses buttons 1
// and 3 and releases the others. ButtonCount must not exceed 32, the width of the mask.
void TDialogShortcut::OnJoystickButtonEvent(std::uint32_t buttons)
{
    if (!JoystickEnabled()) return;
    for (int i = 0; i < ButtonCount; ++i) FFrSCJoyButton[std::size_t(i)]->SetPressed((buttons >> i) & 1u);
}

// The held flags are dropped after the frames have followed the mask, even if another button is
// still down or the controller is off.
void TDialogShortcut::OnJoystickButtonUp(std::uint32_t buttons)
{
    OnJoystickButtonEvent(buttons);
    ClearKeyPressed();
}

// The tick of the button group is tested at this level, as OnJoystickButtonEvent does not look at
// it; the axes test their own groups.
void TDialogShortcut::OnJoystickInput(const TControllerAxes& axes, std::uint32_t buttons)
{
    if (!JoystickEnabled()) return;
    if (Ticked(ButtonsGroup)) OnJoystickButtonEvent(buttons);
    JoystickAxisInput(axes);
}

void TDialogShortcut::OnJoystickIdle()
{
    // Nothing comes from the controller: nothing it held stays held.
    ReleaseControllerFrames();
}

void TDialogShortcut::OnJoystickRemoved() { ReleaseControllerFrames(); }

void TDialogShortcut::SetPair(TFrShortcut* first, TFrShortcut* second, double value)
{
    first->SetPressed(value < -0.5);
    second->SetPressed(value > 0.5);
}

void TDialogShortcut::JoystickAxisInput(const TControllerAxes& axes)
{
    auto f = [this](const char* n) { return Frame(QString::fromLatin1(n)); };
    if (Ticked(LeftStickGroup)) ForceJoystickAxis1(axes.X, axes.Y);
    // Z and U swap roles. With (Z, R) chosen, the right stick reads Z and the extra axis U; with
    // (U, R) it is the reverse, so no axis drives two groups.
    const bool uAxis = FRightStickAxis->currentIndex() == 1;
    if (Ticked(RightStickGroup)) ForceJoystickAxis2(uAxis ? axes.U : axes.Z, axes.R);
    if (Ticked(ExtraAxisGroup)) {
        SetPair(f(Stick3.Left), f(Stick3.Right), uAxis ? axes.Z : axes.U);
        SetPair(f(Stick3.Up), f(Stick3.Down), axes.V);
    }
}

// Negative x is left and negative y is up. Neither the tick of the group nor the controller state
// is tested, so callers check those first.
void TDialogShortcut::ForceJoystickAxis1(double x, double y)
{
    SetPair(Frame(QString::fromLatin1(Stick1.Left)), Frame(QString::fromLatin1(Stick1.Right)), x);
    SetPair(Frame(QString::fromLatin1(Stick1.Up)), Frame(QString::fromLatin1(Stick1.Down)), y);
}

// x may carry Z or U, as chosen by the caller; the signs read as for the left stick.
void TDialogShortcut::ForceJoystickAxis2(double x, double y)
{
    SetPair(Frame(QString::fromLatin1(Stick2.Left)), Frame(QString::fromLatin1(Stick2.Right)), x);
    SetPair(Frame(QString::fromLatin1(Stick2.Up)), Frame(QString::fromLatin1(Stick2.Down)), y);
}

// The title shows the position even if the group is unticked or the controller off; the frames
// move only when both are on.
void TDialogShortcut::OnJoystickPOV(double degrees)
{
    QGroupBox* g = Group(QString::fromLatin1(DPadGroup));
    // Written as a negation so that a NaN, which fails every comparison, counts as centred along
    // with values above 360.
    const bool centred = !(degrees <= 360.0);
    g->setTitle(Tr("D-Pad") + QStringLiteral("  (POV: ") +
                (centred ? QStringLiteral("[-]") : QString::number(degrees, 'f', 0)) + QStringLiteral(")"));
    if (!g->isChecked() || !JoystickEnabled()) return;
    // Each range includes its ends, so a diagonal presses two frames: 45 gives up and right, 315
    // left and up, while 90 gives right alone. Up joins two ranges because it spans the jump from
    // 360 to 0.
    const bool up = !centred && (degrees >= 315 || degrees <= 45);
    const bool right = !centred && degrees >= 45 && degrees <= 135;
    const bool down = !centred && degrees >= 135 && degrees <= 225;
    const bool left = !centred && degrees >= 225 && degrees <= 315;
    Frame(QString::fromLatin1(DPad.Up))->SetPressed(up);
    Frame(QString::fromLatin1(DPad.Right))->SetPressed(right);
    Frame(QString::fromLatin1(DPad.Down))->SetPressed(down);
    Frame(QString::fromLatin1(DPad.Left))->SetPressed(left);
}

// Lists the devices anew and selects one by position, not by name. Without an OnListDevices
// callback the list is simply empty.
void TDialogShortcut::RefreshDevices()
{
    const std::vector<std::string> names = OnListDevices ? OnListDevices() : std::vector<std::string>{};
    // An empty list has index -1, so the remembered choice steps in. A stored 2 is taken if three
    // devices are found; with two devices it is out of range and the first is selected.
    const int keep = FDXDeviceList->currentIndex() >= 0 ? FDXDeviceList->currentIndex() : FDXPendingIndex;
    {
        const QSignalBlocker block(FDXDeviceList);
        FDXDeviceList->clear();
        for (const std::string& n : names) FDXDeviceList->addItem(QString::fromStdString(n));
        FDXDeviceList->setCurrentIndex(names.empty() ? -1 : (keep >= 0 && keep < int(names.size()) ? keep : 0));
    }
    // Leaves FDXPendingIndex untouched, so the choice survives for a later refresh and for Save.
    if (names.empty()) {
        ResetAxisStates();
        return;
    }
    // The selection is sent to OnSelectDevice even if the index has not changed, so Refresh
    // selects the same device again.
    FDXPendingIndex = FDXDeviceList->currentIndex();
    if (OnSelectDevice && !OnSelectDevice(FDXPendingIndex))
        FHost.ShortcutLog("The device \"" + names[std::size_t(FDXPendingIndex)] + "\" could not be opened");
}

// ---------------------------------------------------------------- middle button, barrel button

void TDialogShortcut::InitMMBMenuItems(const std::vector<std::string>& captions, int defaultSelected)
{
    const QSignalBlocker block(FMMBMenuItem);
    FMMBMenuItem->clear();
    for (const std::string& c : captions) FMMBMenuItem->addItem(Tr(c.c_str()));
    // A default outside the list leaves nothing selected, where SetMMBMenuItem would keep the
    // present item.
    FMMBMenuItem->setCurrentIndex(defaultSelected >= 0 && defaultSelected < int(captions.size()) ? defaultSelected : -1);
}

// An item outside the list is ignored. The owner gets no OnMMBMenuItemChange, which is meant for
// choices by the user.
void TDialogShortcut::SetMMBMenuItem(int item)
{
    const QSignalBlocker block(FMMBMenuItem);
    if (item >= 0 && item < FMMBMenuItem->count()) FMMBMenuItem->setCurrentIndex(item);
}

bool TDialogShortcut::MMBMenuEnabled() const { return FMMBMenu->isChecked(); }

// Loads the value without reporting it through OnBarrelButtonChange. Save and Restore do not
// handle this box, so its owner has to supply the value.
void TDialogShortcut::Init(bool barrelButtonAdjustBrushTilt)
{
    const QSignalBlocker block(FBarrelButton);
    FBarrelButton->setChecked(barrelButtonAdjustBrushTilt);
}

bool TDialogShortcut::BarrelButtonAdjustBrushTilt() const { return FBarrelButton->isChecked(); }

// ---------------------------------------------------------------- pointer frames

bool TDialogShortcut::RightClick()
{
    TFrShortcut* f = Frame(QStringLiteral("FrSCMouseRightClick"));
    return f && f->PerformAssignment();
}

// Takes the complete pen state: bit value 2 is side button 1 and 4 is side button 2, so 6 presses
// both. True means that the eraser has a task, whether or not the eraser is in use now; with the
// group unticked the result is false and no frame changes.
bool TDialogShortcut::PenButtons(int buttons, bool eraser)
{
    if (Ticked(PenSideGroup)) {
        Frame(QStringLiteral("FrSCPen_Button1"))->SetPressed(buttons & 2);
        Frame(QStringLiteral("FrSCPen_Button2"))->SetPressed(buttons & 4);
        TFrShortcut* e = Frame(QStringLiteral("FrSCPen_Eraser"));
        if (e->AssignmentNew() != saNone) {
            e->SetPressed(eraser);
            return true;
        }
    }
    return false;
}

void TDialogShortcut::ThreeFingerSwipe(bool left)
{
    if (TFrShortcut* f = GatedFrame(left ? "Fr3Finger_Swipe_Left" : "Fr3Finger_Swipe_Right", SwipeGroup)) f->PerformAssignment();
}

bool TDialogShortcut::TwoFingerDoubleTap()
{
    TFrShortcut* f = Frame(QStringLiteral("Fr2FingerDoubleTap"));
    // An unassigned frame gives false before PerformAssignment is tried, so the caller can tell
    // that the gesture was not used.
    return f && f->AssignmentNew() != saNone && f->PerformAssignment();
}

// ---------------------------------------------------------------- window

void TDialogShortcut::showEvent(QShowEvent* event)
{
    // Runs at each showing and before the base class, so the owner can update the contents first;
    // the frame texts are refreshed at the first showing only.
    if (OnShowing) OnShowing();
    if (!FTranslated) {
        FTranslated = true;
        for (TFrShortcut* f : FFrames) f->UpdateTranslation();
    }
    TSCFormBase::showEvent(event);
}

void TDialogShortcut::keyPressEvent(QKeyEvent* event)
{
    // Escape goes through close(), and so through the close event, instead of the key handling of
    // the base class.
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    TSCFormBase::keyPressEvent(event);
}

// ---------------------------------------------------------------- the process-wide companion

void TDialogShortcut::InitShortcutManager(TShortcutManager& manager)
{
    // Lends the first three button frames to the manager. They belong to this dialog, so the
    // pointers are valid no longer than it lives.
    for (int i = 0; i < 3; ++i) manager.Shortcuts[std::size_t(i)].Frame = FFrSCJoyButton[std::size_t(i)];
    manager.SetDialog(this);
}

// The tick alone is not enough: with the volume group off the answer is false, though the box
// keeps its value.
bool TDialogShortcut::HideVolumeOSDEnabled() const { return Ticked(VolumeGroup) && FHideVolumeOSD->isChecked(); }

void TDialogShortcut::SetHideVolumeOSDEnabled(bool value) { FHideVolumeOSD->setChecked(value); }

// ---------------------------------------------------------------- "Shortcuts.cfg"

void TDialogShortcut::Save(TMemIniFile& ini) const
{
    // One key per frame, such as "FrSCMail.AssignmentText". Restore builds its keys in the same
    // way, so a change of suffix must be made in both.
    for (const TFrShortcut* f : FFrames) ini.WriteString(Section, f->objectName().toStdString() + ".AssignmentText", f->AssignmentText());
    for (const QGroupBox* g : FGroups) ini.WriteBool(Section, g->objectName().toStdString() + ".Checked", g->isChecked());
    // The same four boxes are read in Restore. The barrel button box and the selected
    // middle-button item are not stored here; they reach the owner through their callbacks.
    for (const QCheckBox* c : {FHideVolumeOSD, FJoystickEnabled, FDXDevice, FMMBMenu})
        ini.WriteBool(Section, c->objectName().toStdString() + ".Checked", c->isChecked());
    ini.WriteInteger(Section, FRightStickAxis->objectName().toStdString() + ".ItemIndex", FRightStickAxis->currentIndex());
    // A device choice not listed in this run (the list fills once "DX" is ticked) is kept.
    ini.WriteInteger(Section, FDXDeviceList->objectName().toStdString() + ".ItemIndex",
                     FDXDeviceList->count() > 0 ? FDXDeviceList->currentIndex() : FDXPendingIndex);
    ini.WriteInteger(Section, "Left", x());
    ini.WriteInteger(Section, "Top", y());
    ini.WriteInteger(Section, "Width", width());
    ini.WriteInteger(Section, "Height", height());
}

// Each key stands alone: an absent one leaves its setting as it is without a word, an unreadable
// one does the same but adds a line to the result. One bad value therefore does not stop the rest.
std::vector<std::string> TDialogShortcut::Restore(const TMemIniFile& ini)
{
    std::vector<std::string> problems;
    auto problem = [&](const std::string& key, const std::string& text, const char* why) {
        problems.push_back(std::string(FileName) + ": [" + Section + "] " + key + " = " + Quoted(text) + ": " + why + "; kept");
    };
    // Tells an absent key from an empty one: the first gives nothing, the second an empty text
    // that goes on to be checked.
    auto read = [&](const std::string& key) -> std::optional<std::string> {
        if (!ini.ValueExists(Section, key)) return std::nullopt;
        return ini.ReadString(Section, key, "");
    };
    {
        // Ticking the DX box would otherwise run RefreshDevices at once, before the stored device
        // index has been read further down. RunAfterRestore makes up for both handlers.
        const QSignalBlocker blockEnabled(FJoystickEnabled), blockDX(FDXDevice);
        for (TFrShortcut* f : FFrames) {
            const std::string key = f->objectName().toStdString() + ".AssignmentText";
            if (auto text = read(key); text && !f->SetAssignmentText(*text)) problem(key, *text, "no such task");
        }
        std::vector<std::pair<QAbstractButton*, std::string>> boxes;
        for (QGroupBox* g : FGroups) {
            const std::string key = g->objectName().toStdString() + ".Checked";
            if (auto text = read(key)) {
                if (auto v = Boolean(*text)) {
                    // Holds back GroupToggled until all values are in; RunAfterRestore then calls
                    // it for each group.
                    const QSignalBlocker block(g);
                    g->setChecked(*v);
                } else problem(key, *text, "not a yes or no");
            }
        }
        for (QCheckBox* c : {FHideVolumeOSD, FJoystickEnabled, FDXDevice, FMMBMenu}) {
            const std::string key = c->objectName().toStdString() + ".Checked";
            if (auto text = read(key)) {
                if (auto v = Boolean(*text)) c->setChecked(*v);
                else problem(key, *text, "not a yes or no");
            }
        }
        for (QComboBox* c : {FRightStickAxis, FDXDeviceList}) {
            const std::string key = c->objectName().toStdString() + ".ItemIndex";
            if (auto text = read(key)) {
                // -1 means no selection and is allowed. For the two entries of the right stick
                // axis this accepts -1, 0 and 1, and reports 2.
                const std::optional<int> v = WholeNumber(*text);
                if (!v || *v < -1 || *v >= c->count()) {
                    // A device list is filled only once a device is read: its choice waits.
                    if (c == FDXDeviceList && v && *v >= -1 && *v < 1000) FDXPendingIndex = *v;
                    else problem(key, *text, "not an item of the list");
                } else {
                    const QSignalBlocker block(c);
                    c->setCurrentIndex(*v);
                }
            }
        }
        // Starts from the present placement, so a missing or refused value keeps its own part
        // while the others still apply.
        int place[4] = {x(), y(), width(), height()};
        const char* names[4] = {"Left", "Top", "Width", "Height"};
        for (int i = 0; i < 4; ++i)
            if (auto text = read(names[i])) {
                const std::optional<int> v = WholeNumber(*text);
                // Left and Top may be negative, as on a screen left of the main one; Width and
                // Height must be above zero. A Left of -200 is taken, a Width of 0 is reported.
                if (v && std::abs(*v) < 100000 && (i < 2 || *v > 0)) place[i] = *v;
                else problem(names[i], *text, "not a placement");
            }
        setGeometry(place[0], place[1], place[2], place[3]);
    }
    RunAfterRestore();
    return problems;
}

// Does the work of the handlers whose signals were blocked and notes each name in
// FAfterRestoreRun, in the order run. The list is cleared first, so it describes the latest
// restore.
void TDialogShortcut::RunAfterRestore()
{
    FAfterRestoreRun.clear();
    auto ran = [this](const char* name) { FAfterRestoreRun.emplace_back(name); };
    // Needs a remembered index: with the DX box ticked but no choice stored, the devices are not
    // listed until the user asks for a refresh.
    if (FDXDevice->isChecked() && FDXPendingIndex >= 0) {
        RefreshDevices();
        ran("ComboBox_DXDevice");
    }
    FDXDeviceList->setVisible(FDXDevice->isChecked());
    FDXRefresh->setVisible(FDXDevice->isChecked());
    ran("CheckBox_DXDevice");
    ControllerEnabledChanged();
    ran("CheckBox_JoystickEnabled");
    // This loop and the one below cover all eleven groups between them. A new group must be added
    // to one of them, or its contents won't follow a restored tick.
    for (const char* g : {ButtonsGroup, DPadGroup, LeftStickGroup, RightStickGroup, ExtraAxisGroup, VolumeGroup, SwipeGroup}) {
        GroupToggled(Group(QString::fromLatin1(g)));
        ran(g);
    }
    FMMBMenuItem->setEnabled(FMMBMenu->isChecked());
    // Called even if the box did not change, so the owner learns the restored state in either
    // case.
    if (OnMMBMenuEnabledChange) OnMMBMenuEnabledChange(FMMBMenu->isChecked());
    ran("CheckBox_MMB_Menu");
    for (const char* g : {MediaGroup, BrowserGroup, PenShortcutGroup, PenSideGroup}) {
        GroupToggled(Group(QString::fromLatin1(g)));
        ran(g);
    }
    // Recorded by name alone; this box has no handler to run.
    ran("CheckBox_HideVolumeOSD");
}

} // namespace quillora
