#include "mainwindow/StoredSettings.h"

#include "foundation/Console.h"
#include "mainwindow/ConfigStores.h"
#include "params/SettingsStore.h"

#include <utility>

namespace quillora {

void TStoredSettings::Restore()
{
    if (FRestored) return;
    const std::pair<TConfigStore*, TSettingsFile> stores[] = {{FMain, TSettingsFile::sfMain}, {FCasual, TSettingsFile::sfCasual}};
    for (const auto& [store, file] : stores) {
        if (!store) continue;
        if (!store->ReadProblem().empty()) {
            ConsoleSay(store->FileName() + " could not be read; its settings start from the defaults and the file is kept as it is: " +
                store->ReadProblem());
            continue;
        }
        const TSettingsFileLoad load = RestoreSettingsFile(FModel, store->Ini(), file);
        for (const TSettingsFileProblem& p : load.Problems) ConsoleSay(p.ConsoleLine());
        if (load.OlderFormat) {
            // Read once in the older form, kept from now on in today's.
            SaveSettingsFile(FModel, store->Ini(), file);
            store->Flush();
        }
    }
    FRestored = true;
}

void TStoredSettings::Replay()
{
    if (!FRestored) return;
    ++FReplays;
    const TSettingsModel::TObserverToken token = FModel.Subscribe([this](TSettingId id, double) { FHanded.push_back(id); });
    ReplayRestoredSettings(FModel);
    FModel.Unsubscribe(token);
}

void TStoredSettings::Save()
{
    if (!FRestored) return;
    if (FMain) {
        SaveSettingsFile(FModel, FMain->Ini(), TSettingsFile::sfMain);
        FMain->Flush();
    }
    if (FCasual) {
        SaveSettingsFile(FModel, FCasual->Ini(), TSettingsFile::sfCasual);
        FCasual->Flush();
    }
}

} // namespace quillora
