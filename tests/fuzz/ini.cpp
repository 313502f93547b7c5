// The INI store: any bytes parse; an unchanged store writes back byte for byte; every value reads
// without undefined behaviour; a value written reads back as written, whatever the encoding.

#include "FuzzInput.h"
#include "foundation/IniFile.h"

using namespace quillora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes = fuzz::Text(data, size);
    TMemIniFile ini;
    ini.SetText(bytes);
    QUILLORA_FUZZ_CHECK(ini.Text() == bytes);
    for (const std::string& section : ini.ReadSections())
        for (const std::string& key : ini.ReadSection(section)) {
            (void)ini.ReadInteger(section, key, 0);
            (void)ini.ReadFloat(section, key, 0.0);
            (void)ini.ReadBool(section, key, false);
        }
    ini.WriteString("Fuzz", "K\xC3\xA9y", "v\xE2\x82\xAC\xE4\xB8\xAD");
    TMemIniFile reread;
    reread.SetText(ini.Text());
    QUILLORA_FUZZ_CHECK(reread.ReadString("Fuzz", "K\xC3\xA9y", "") == "v\xE2\x82\xAC\xE4\xB8\xAD");
    for (const std::string& section : ini.ReadSections())
        QUILLORA_FUZZ_CHECK(reread.ReadSectionValues(section) == ini.ReadSectionValues(section));
    return 0;
}
