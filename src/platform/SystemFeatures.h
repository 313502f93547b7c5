#pragma once
// Which newer system interfaces the program uses, and the display-orientation arithmetic.
// On this system the newer interfaces are the desktop bus services (logind's sleep signal, the
// launcher's progress); the command-line switch "comp" ("-comp", "/comp") turns them off.

#include <cstdint>
#include <string>
#include <vector>

namespace quillora {

// Set once from the command line (parameters 1..n) before the main routine.
void InitSystemFeatures(const std::vector<std::string>& arguments);
bool Win8APIAvailable();  // true unless "comp" was given
bool IsWin8OrLater();     // always
bool IsWin7OrLater();     // always

// Auto-rotation preference bits: 1 landscape, 2 portrait, 4 landscape flipped, 8 portrait flipped.
std::uint32_t OrientationPreferenceBits(int orientation, bool allowFlip);
// The window system keeps no auto-rotation preference for a program: these store the bits for
// reading back and change nothing else.
void SetOrientationPreference(int orientation, bool allowFlip);
std::uint32_t GetAutoRotationPreferences();
void SetAutoRotationPreferences(std::uint32_t bits);
// No volume overlay of the system can be suppressed from a program here: does nothing.
void SetVolumeOSDEnabled(bool enable);

// orientation: quarter turns clockwise from the display's native orientation, 0..3.
bool IsNativePortrait(int orientation, int screenWidth, int screenHeight);
int OrientationLandscapeBased(int orientation, int screenWidth, int screenHeight);

} // namespace quillora
