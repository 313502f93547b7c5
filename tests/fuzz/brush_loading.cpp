// A colour preset's loading gradient: any profile text is taken or refused with
// EQuilloraError, and a refused one leaves the loading as it was.

#include "FuzzInput.h"
#include "brush/BrushLoading.h"
#include "foundation/IniFile.h"
#include "foundation/QuilloraError.h"

using namespace quillora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    TMemIniFile ini;
    ini.SetText(fuzz::Text(data, size));
    TBrushLoading loading;
    for (const std::string& section : ini.ReadSections()) {
        try {
            loading.LoadColorGradient(ini, section);
        } catch (const EQuilloraError&) {
        }
    }
    return 0;
}
