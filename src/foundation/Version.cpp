#include "foundation/Version.h"

namespace quillora {

std::string ProgramName() { return "Quillora"; }
std::string ProgramVersion() { return QUILLORA_VERSION; }

} // namespace quillora
