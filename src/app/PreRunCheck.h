#pragma once
// The check before any window: the graphics driver (OpenGL 3.3 core on an offscreen surface),
// the main settings file and the stored interface language.

#include <string>

namespace quillora {

// Major and minor version the program's canvas needs (a core profile).
inline constexpr int RequiredGLMajor = 3;
inline constexpr int RequiredGLMinor = 3;

// Reads the driver and the machine into SystemInfo(), copies the factory settings file when the
// user has none, stores the settings' language index, then checks the driver: below the
// requirement the Abort/Ignore error and the driver warning. False: the user chose Abort.
bool RunPreRunCheck(std::string& openGLVersion);

// The largest number of simultaneous touches a touch screen of the window system reports.
int MaxTouchCount();

} // namespace quillora
