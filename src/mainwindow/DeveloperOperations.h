#pragma once
// Runs the settings window's maintenance buttons on the painting: the named operation of the
// simulation, its support or the paper, in the canvas's context, after an undo step when the
// button saves one. Each call is logged ("Developer: <operation> <arguments>").

#include "settings/DeveloperButtons.h"

namespace quillora {

class TFormMain;

// False when the painting is busy (a stroke or an undo still ending) or the operation unknown.
bool RunDeveloperOperation(TFormMain& window, const TDeveloperCall& call);

} // namespace quillora
