#pragma once
// The rotary dial and the colour-capture pen in the main window: a dial click shows or hides
// the heads-up dial menu, a turn moves its selection or adjusts what it selects; a captured
// colour joins the colour panel's pans and loads the brush.

#include <string>

namespace quillora {

class TFormMain;

// The folder the dial's bridge library is looked for in: the program's own unless set before
// the window starts its input devices.
std::string& DialBridgeFolder();
// Before the input manager starts the dial: where its bridge is, what the painter is told when
// the bridge cannot be used, and what happens when it does not start (OnSurfDialInitFail).
void PrepareDialStart(TFormMain& window);
// The dial did not start: the settings window's dial row goes away (the dial stays off).
void OnSurfDialInitFail(TFormMain& window);
// Binds the input manager's dial and capturer to the window (once the painting exists).
void BindDialAndCapture(TFormMain& window);
// The colour-capture exchange file of this user: "ColorCapture.txt" in the documents folder's
// "Zodadivir/Quillora", a folder the pen's software makes. "" (and why, in error) while that
// folder does not exist.
std::string ColorCaptureExchangeFile(std::string& error);

} // namespace quillora
