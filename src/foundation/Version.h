#pragma once
// Program name and version. The build date is in GlobalPaths.h.

#include <string>

namespace quillora {

std::string ProgramName();     // "Quillora"
std::string ProgramVersion();  // "0.1.0"

} // namespace quillora
