// The settings files: any bytes restore into the model without undefined behaviour; every value
// the model then holds is finite and within its row's range; and what is saved from it reads
// back as the same values with nothing reported.

#include "FuzzInput.h"
#include "foundation/IniFile.h"
#include "params/SettingsStore.h"

#include <cmath>

using namespace quillora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes = fuzz::Text(data, size);
    TMemIniFile ini;
    ini.SetText(MarkUnmarkedUtf16(std::string(bytes)));
    TSettingsModel model;
    for (TSettingsFile file : {TSettingsFile::sfMain, TSettingsFile::sfCasual}) {
        const TSettingsFileLoad load = RestoreSettingsFile(model, ini, file);
        for (const TSettingsFileProblem& p : load.Problems) QUILLORA_FUZZ_CHECK(p.ConsoleLine().size() < 4096);
    }
    for (const TSettingInfo& row : SettingsTable) {
        const double v = model.Value(row.Id);
        QUILLORA_FUZZ_CHECK(std::isfinite(v) && v >= row.Min && v <= row.Max);
    }

    SaveSettingsFile(model, ini, TSettingsFile::sfCasual);
    TMemIniFile reread;
    reread.SetText(ini.Text());
    TSettingsModel again;
    const TSettingsFileLoad load = RestoreSettingsFile(again, reread, TSettingsFile::sfCasual);
    QUILLORA_FUZZ_CHECK(load.Problems.empty());
    for (const TSettingInfo& row : SettingsTable)
        if (KeptInSettingsFile(row.Id, TSettingsFile::sfCasual)) QUILLORA_FUZZ_CHECK(again.Value(row.Id) == model.Value(row.Id));
    return 0;
}
