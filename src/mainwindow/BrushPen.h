#pragma once
// The brush-shaped pen in the main window: its library is loaded when the window binds its
// devices, the settings window's "Brush Pen" section switches it on and tunes it, and its
// contacts become strokes, the brush's lean and pressure, two corner commands (undo at the top
// left, clear at the bottom left), finger gestures and clicks on the colour panel.

#include <string>

namespace quillora {

class TFormMain;
class TFormSettings;
class TBrushPenSensorSection;

// The folder the library is looked for in: the program's own unless set before the window
// binds its devices or before the switch is turned on.
std::string& BrushPenLibraryFolder();
void BindBrushPen(TFormMain& window);
// The sensor's saved calibration profiles on the settings window's "Brush Pen" section, read
// from the settings folder with the one used last applied.
TBrushPenSensorSection& MakeBrushPenSensorSection(TFormMain& window, TFormSettings& form);

} // namespace quillora
