#pragma once
// The rotary dial and the colour-capture pen in the main window: a dial click shows or hides
// the heads-up dial menu, a turn moves its selection or adjusts what it selects; a captured
// colour joins the colour panel's pans and loads the brush.

#include <string>

namespace quillora {

class TFormMain;

// Binds the input manager's dial and capturer to the window (once the painting exists).
void BindDialAndCapture(TFormMain& window);
// The colour-capture exchange file of this user: "ColorCapture.txt" in the documents folder's
// "Zodadivir/Quillora", a folder the pen's software makes. "" (and why, in error) while that
// folder does not exist.
std::string ColorCaptureExchangeFile(std::string& error);

} // namespace quillora
