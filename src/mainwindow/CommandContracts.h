#pragma once
// What the main window's commands ask of the parts around them, as pure interfaces. Each is
// implemented in full by its owner: the colour and brush panels (panels/PanelCommands.h), the
// heads-up layer, and, for a window still to be built, its named stand-in (NotYetWindows.h),
// which says "not available yet" on the console. Nothing answers with a silent default.

#include "panels/PanelCommands.h"

#include <string>

namespace quillora {

// The heads-up layer: the middle-button list menu, the quick colour picker, the geometric aid
// and the brush hint beside the brush.
class THeadsUpCommands {
public:
    virtual ~THeadsUpCommands() = default;
    virtual bool MMBMenuVisible() const = 0;
    virtual void HideMMBMenu() = 0;
    // The wheel over the shown menu moves its selection.
    virtual void MMBMenuMoveSelection(int wheelDelta) = 0;
    // The item the wheel applies while the menu is hidden (0 "Brush Size" ... 6 "Undo / Redo").
    virtual int MMBMenuSelected() const = 0;
    virtual bool QuickPickerVisible() const = 0;
    virtual void HideQuickPicker() = 0;
    virtual bool GeometricAidOn() const = 0;
    virtual void SwitchGeometricAidOff() = 0;
    virtual void ShowBrushHint(const std::string& text) = 0;
};

// ---- windows still to be built

class TSettingsWindowCommands {
public:
    virtual ~TSettingsWindowCommands() = default;
    // F2: the settings window's menu page shown or hidden.
    virtual void ToggleMenuPage() = 0;
    // The menu page's command buttons: off while a file is being saved or loaded.
    virtual void SetActionBarEnabled(bool enabled) = 0;
    // A pen down (true) shows the brush in detail until its release (false).
    virtual void ForceDisplayBrushUILevel(bool /*forceDisplay*/) {}
};

class TPaperOperationsCommands {
public:
    virtual ~TPaperOperationsCommands() = default;
    // F4: the paper operations window shown or hidden.
    virtual void TogglePaperOperationsPage() = 0;
    // Holds the flow the paper's tilt drives, or releases it.
    virtual void ToggleFreezeFlow() = 0;
    // K: the wet area locked (with the kind the window's menu chose) or released.
    virtual void ToggleWetAreaLock() = 0;
    // New: the size of the new sheet asked for and applied, the sheet emptied; false when the
    // painter cancelled (nothing changed).
    virtual bool ChooseNewPaper() = 0;
};

class TLayersPanelCommands {
public:
    virtual ~TLayersPanelCommands() = default;
    virtual void ToggleLayersPage() = 0;
};

class THelpCommands {
public:
    virtual ~THelpCommands() = default;
    virtual void ShowHelp() = 0;
};

class TUpdateCommands {
public:
    virtual ~TUpdateCommands() = default;
    virtual void CheckUpdate() = 0;
};

class TPeripheralCommands {
public:
    virtual ~TPeripheralCommands() = default;
    // The application-command keys (1 back ... 15 mail).
    virtual void AppCommand(int command) = 0;
    // The pen's top button: 0 click, 1 double click, 2 press and hold.
    virtual void PenTopButton(int button) = 0;
};

} // namespace quillora
