#pragma once
// What the main window is made of besides its canvas: its commands (with the auto-saver) as the
// window is made, and its tool panels (colour, brush) once its painting exists. The window asks
// its parts for them at those two points; MakeMainWindow makes a window with the program's
// parts, and is how the program's assembly and every test of the window make one.

#include <memory>

namespace quillora {

class TFormMain;
class TMainCommands;
struct TPaintingSessionOptions;

class TMainWindowParts {
public:
    virtual ~TMainWindowParts() = default;
    // Makes the window's commands (a child object of the window) while the window is made.
    virtual TMainCommands& MakeCommands(TFormMain& window) = 0;
    // Makes the tool panels and hands them to the window, once its painting exists.
    virtual void MakePanels(TFormMain& window) = 0;
    // Whether the window has every part the program has (the start-up check of the action
    // table holds only such a window to it).
    virtual bool Whole() const = 0;
};

// The tool panels a window is made with: the program has both; a test of the canvas alone may
// leave them out so that the canvas keeps the window's width.
struct TWindowPanels {
    bool Colors = true;
    bool Brush = true;
    bool Settings = true;
    // Made as the program makes it: once started, a development build holds the action table to
    // the whole program (every row handled). A window test that starts a whole window without the
    // program's services clears it.
    bool AsProgram = true;
    static TWindowPanels None() { return {false, false, false, false}; }
};

std::unique_ptr<TFormMain> MakeMainWindow(const TPaintingSessionOptions& options, TWindowPanels panels);

} // namespace quillora
