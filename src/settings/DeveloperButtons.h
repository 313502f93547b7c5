#pragma once
// The maintenance buttons of the Debug page: each runs one operation of the painting, with the
// values of the settings it names as arguments. The window only says which; the main window
// runs it.

#include "params/SettingsModel.h"

#include <string>
#include <vector>

namespace quillora {

struct TDeveloperButton {
    const char* Control;   // objectName
    const char* Caption;
    const char* Section;   // the roll-up section that holds it
    const char* Operation;
    std::vector<TSettingId> Arguments;  // read when clicked, in order
    bool SavesUndo = false;             // an undo step is saved first: of the active layer,
    bool UndoAllLayers = false;         // or of every layer but the reference
    std::vector<double> Constants = {}; // the button's own arguments, ahead of the settings'
    bool MockUnlessShift = false;       // a last argument 1 (a trial: nothing is written or read)
                                        // unless Shift is held while clicking, 0 with Shift
    const char* Hint = "";              // what the caption leaves unsaid (also its accessible name)
    const char* Row = "";               // buttons of one row share a line headed by this text
};
const std::vector<TDeveloperButton>& DeveloperButtons();

struct TDeveloperCall {
    std::string Operation;
    std::vector<double> Arguments;
    bool SavesUndo = false;
    bool UndoAllLayers = false;
    bool operator==(const TDeveloperCall&) const = default;
};

} // namespace quillora
