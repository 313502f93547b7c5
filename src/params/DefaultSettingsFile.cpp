#include "params/DefaultSettingsFile.h"

#include "foundation/IniFile.h"
#include "params/SettingsModel.h"

namespace quillora {

std::string DefaultSettingsFileText()
{
    const TSettingsModel defaults;
    TMemIniFile ini;
    ini.SetEncoding(TIniEncoding::ieUTF8);
    for (const auto& [key, value] : defaults.SaveToPairs(TSettingStorage::ssMain)) {
        const auto slash = key.find('/');
        ini.WriteString(key.substr(0, slash), key.substr(slash + 1), value);
    }
    return ini.Text();
}

} // namespace quillora
