// Pan sets as stored in a profile file, and colour entries: any text is read or refused with
// EQuilloraError; a set read holds a name per colour and at most MaxPansPerSet of them, and
// writes back to the same set. A colour text read writes back to a text that reads the same.

#include "FuzzInput.h"
#include "foundation/IniFile.h"
#include "foundation/QuilloraError.h"
#include "panels/colors/PanSet.h"

using namespace quillora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text = fuzz::Text(data, size);
    if (const auto c = ParseColorText(text)) {
        QUILLORA_FUZZ_CHECK(*c >= 0 && *c <= 0xFFFFFF);
        QUILLORA_FUZZ_CHECK(ParseColorText(ColorToText(*c)) == c);
    }
    TMemIniFile ini;
    ini.SetText(text);
    for (const char* section : {"Pans", "Main"}) {
        try {
            const TPanSet set = ReadPanSet(ini, section);
            QUILLORA_FUZZ_CHECK(set.Colors.size() == set.Names.size());
            QUILLORA_FUZZ_CHECK(set.Colors.size() <= std::size_t(MaxPansPerSet));
            TMemIniFile out;
            WritePanSet(out, "Pans", set);
            QUILLORA_FUZZ_CHECK(ReadPanSet(out, "Pans").Colors == set.Colors);
        } catch (const EQuilloraError&) {
        }
    }
    return 0;
}
