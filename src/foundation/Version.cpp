#include "foundation/Version.h"

namespace quillora {

std::string ProgramName() { return "Quillora"; }
std::string ProgramVersion() { return QUILLORA_VERSION; }
std::string BuildDate() { return QUILLORA_BUILD_DATE; }

} // namespace quillora
