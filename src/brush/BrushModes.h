#pragma once
// Small enumerations of the brush that the simulation reads too: which link hulls a deposition
// draws and the eraser control. One definition for both modules, so a file may include the
// brush's headers and the simulation's together.

#include <cstdint>

namespace quillora {

// Which link hull meshes are shown (and which surfaces a deposition pass draws).
enum class TMeshInUse : std::uint8_t { uhFront, uhBack, uhBackAndFront, uhSelf };

// Eraser control of the brush: off, erasing, or rubbing (the pigment adjuster's use of it).
enum class TEraserControl : std::uint8_t { ecOff, ecErase, ecRub };

} // namespace quillora
