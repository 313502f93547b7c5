#pragma once
// TDialogShortcut, "Shortcut Setup": gives a task to every extra input the program reads: the
// buttons, D-pad and sticks of a game controller, the pen's shortcut button, the mouse's side
// buttons, the keyboard's volume, media and browser keys. Made once at start-up, it lives for the
// whole run: its assignments act whether it is shown or not. Each input is a TFrShortcut frame;
// the dialog turns controller state into held and released frames and carries out the task a
// frame fires, through the action rows (so every command's own gate applies) or, for the few
// tasks no row carries, through its host.
//
// The assignments and group boxes are kept in "Shortcuts.cfg" (Save / Restore, section
// "DialogShortcut", keys "<Control>.<Property>"). A restore goes value by value: a value that
// cannot be read keeps the current one and is reported.

#include "foundation/ui/SCFormBase.h"
#include "mainwindow/CommandContracts.h"
#include "params/ShortcutAssignment.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QPushButton;
class QTabWidget;

namespace quillora {

class TFrShortcut;
class TMemIniFile;
class TShortcutManager;

// What the dialog's tasks act on.
class TShortcutTaskHost {
public:
    virtual ~TShortcutTaskHost() = default;
    // Runs the action row as its menu item does; false when the row has no handler.
    virtual bool RunShortcutAction(const std::string& name) = 0;
    // The tasks no action row carries (eraser state, eye-dropper, sprayer, pigment, layer
    // stain); false when their target is not there.
    virtual bool RunShortcutTask(TShortcutAssigment task, bool pressed) = 0;
    // The held states changed (the main window reads them: a held Pan input pans).
    virtual void HeldStatesChanged() = 0;
    // Any task but "None" wakes the main window.
    virtual void WakeUp() = 0;
    virtual void ShortcutLog(const std::string& line) = 0;
};

// The readings of a game controller, as its reader hands them on (on the GUI thread).
// Axes go from -1 to 1: X, Y the left stick, U, R the right one, Z the right trigger minus the
// left, V 0. Bit i of the buttons is the dialog's button i + 1. The hat reads degrees clockwise
// from up, above 360 when centred.
struct TControllerAxes {
    double X = 0, Y = 0, Z = 0, R = 0, U = 0, V = 0;
};
class TControllerEvents {
public:
    virtual ~TControllerEvents() = default;
    virtual void OnJoystickInput(const TControllerAxes& axes, std::uint32_t buttons) = 0;
    virtual void OnJoystickButtonEvent(std::uint32_t buttons) = 0;  // a button went down
    virtual void OnJoystickButtonUp(std::uint32_t buttons) = 0;
    virtual void OnJoystickPOV(double degrees) = 0;
    virtual void OnJoystickIdle() = 0;
    virtual void OnJoystickRemoved() = 0;
};

class TDialogShortcut final : public TSCFormBase, public TPeripheralCommands, public TControllerEvents {
public:
    static constexpr int ButtonCount = 32;

    TDialogShortcut(TShortcutTaskHost& host, QWidget* owner);

    // ---- the frames and boxes, by their names
    TFrShortcut* Frame(const QString& name) const;
    TFrShortcut* JoyButton(int oneBased) const { return FFrSCJoyButton[std::size_t(oneBased - 1)]; }
    QGroupBox* Group(const QString& name) const;
    QTabWidget* Tabs() const { return FTabs; }

    // ---- the held states of held inputs
    bool ColorPickerKeyPressed = false, ZoomKeyPressed = false, PanKeyPressed = false, RotateKeyPressed = false;
    void ClearKeyPressed();

    // ---- controller
    void OnJoystickInput(const TControllerAxes& axes, std::uint32_t buttons) override;
    void OnJoystickButtonEvent(std::uint32_t buttons) override;
    void OnJoystickButtonUp(std::uint32_t buttons) override;
    void OnJoystickPOV(double degrees) override;
    void OnJoystickIdle() override;
    void OnJoystickRemoved() override;
    void JoystickAxisInput(const TControllerAxes& axes);
    void ForceJoystickAxis1(double x, double y);
    void ForceJoystickAxis2(double x, double y);
    void ResetAxisStates() { JoystickAxisInput({}); }
    // "Enabled" ticked: the controller's frames act.
    bool JoystickEnabled() const;
    // The "Enabled" boxes changed: the program reads its controllers while either is ticked.
    std::function<void(bool enabled)> OnControllerEnabledChange;
    void SetJoystickEnabled(bool value);
    // Releases every controller frame (buttons, D-pad, sticks, extra axis).
    void ReleaseControllerFrames();
    // The devices picked by index ("DX"): the reader lists their names and opens one.
    std::function<std::vector<std::string>()> OnListDevices;
    std::function<bool(int index)> OnSelectDevice;
    // Lists the devices again (the refresh button, ticking "DX"); with none chosen the first is.
    void RefreshDevices();
    QComboBox* DeviceList() const { return FDXDeviceList; }

    // ---- the mouse's middle-button menu
    // Fills the list with the menu's captions and shows the given item.
    void InitMMBMenuItems(const std::vector<std::string>& captions, int defaultSelected);
    // Shows the menu's choice (when the menu itself changed it).
    void SetMMBMenuItem(int item);
    bool MMBMenuEnabled() const;
    std::function<void(bool on)> OnMMBMenuEnabledChange;
    std::function<void(int item)> OnMMBMenuItemChange;

    // ---- "Barrel button for brush tilt", one value with the settings window's box
    void Init(bool barrelButtonAdjustBrushTilt);
    bool BarrelButtonAdjustBrushTilt() const;
    std::function<void(bool on)> OnBarrelButtonChange;
    // The dialog is about to show (the owner brings its lists up to date).
    std::function<void()> OnShowing;

    // ---- the pointer's frames, as the main window presses them
    // Performs the right-click frame's task; false when it has none.
    bool RightClick();
    // The pen's buttons (bit 2 the first side button, bit 4 the second) and its eraser end. True
    // when the eraser frame has a task and so takes the eraser end.
    bool PenButtons(int buttons, bool eraser);
    // A three-finger swipe, to the left or the right.
    void ThreeFingerSwipe(bool left);
    // A two-finger double tap; false when its frame has no task.
    bool TwoFingerDoubleTap();

    // ---- keys and buttons of the main window (each key one path)
    // 1 back, 2 forward, 3 refresh, 4 stop, 5 search, 6 favourites, 7 home, 8 mute, 9 volume
    // down, 10 volume up, 11 next, 12 previous, 13 stop, 14 play, 15 mail.
    void AppCommand(int command) override;
    // 0 click, 1 double click, 2 press and hold.
    void PenTopButton(int button) override;

    // The task of a frame: the held states, then the task itself.
    void OnJoyPressDownEvent(TShortcutAssigment task, bool pressed, bool oneShot);

    // ---- the process-wide companion
    // Binds the first three controller buttons' frames to the manager's first three entries and
    // lets the manager reach this dialog.
    void InitShortcutManager(TShortcutManager& manager);
    // "Volume Keys" and "Auto hide volume control popup" both ticked; writing sets the latter.
    bool HideVolumeOSDEnabled() const;
    void SetHideVolumeOSDEnabled(bool value);

    // ---- "Shortcuts.cfg"
    static constexpr const char* FileName = "Shortcuts.cfg";
    static constexpr const char* Section = "DialogShortcut";
    void Save(TMemIniFile& ini) const;
    // Returns the values not applied, as console lines.
    std::vector<std::string> Restore(const TMemIniFile& ini);
    // The handlers the last restore ran, in order.
    const std::vector<std::string>& AfterRestoreRun() const { return FAfterRestoreRun; }

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct TFrameSpec;
    QWidget* MakeControllerTab();
    QWidget* MakeStylusTab();
    QWidget* MakeMouseTab();
    QWidget* MakeTouchTab();
    QWidget* MakeKeysTab();
    QGroupBox* NewGroup(QWidget* parent, const char* name, const QString& caption);
    TFrShortcut* NewFrame(QWidget* parent, const char* name, const QString& label, TShortcutAssigment task, bool repeat = true);
    void GroupToggled(QGroupBox* group);
    void ControllerEnabledChanged();
    void SetPair(TFrShortcut* first, TFrShortcut* second, double value);
    void ReleaseGroup(const char* group);
    void RunAfterRestore();
    bool Ticked(const char* group) const;
    TFrShortcut* GatedFrame(const char* frame, const char* group) const;

    TShortcutTaskHost& FHost;
    QTabWidget* FTabs;
    std::array<TFrShortcut*, ButtonCount> FFrSCJoyButton{};
    std::vector<TFrShortcut*> FFrames;
    std::vector<QGroupBox*> FGroups;
    QCheckBox* FJoystickEnabled = nullptr;
    QCheckBox* FDXDevice = nullptr;
    QComboBox* FDXDeviceList = nullptr;
    QComboBox* FRightStickAxis = nullptr;
    QPushButton* FClear = nullptr;
    QCheckBox* FHideVolumeOSD = nullptr;
    QCheckBox* FMMBMenu = nullptr;
    QComboBox* FMMBMenuItem = nullptr;
    QCheckBox* FBarrelButton = nullptr;
    QPushButton* FDXRefresh = nullptr;
    int FDXPendingIndex = -1;  // a stored device choice, until the list is filled
    bool FTranslated = false;
    std::vector<std::string> FAfterRestoreRun;
};

} // namespace quillora
