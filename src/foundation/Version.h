#pragma once
// Program name, version and the date this binary was built.

#include <string>

namespace quillora {

std::string ProgramName();     // "Quillora"
std::string ProgramVersion();  // "0.1.0"
std::string BuildDate();       // ISO date of the build, "YYYY-MM-DD"

} // namespace quillora
