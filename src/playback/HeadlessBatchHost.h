#pragma once
// A batch host over the headless player: documents are loaded into its session, recordings
// played through it, and the pictures written by the image export with the snapshot options.
// Dry-stroke maps and effect frames need the window's panels and are skipped with a reason.

#include "files/ArtworkExport.h"
#include "files/BatchProcess.h"
#include "playback/HeadlessPlayer.h"

#include <string>

namespace quillora {

class THeadlessBatchHost : public IBatchHost {
public:
    THeadlessBatchHost(THeadlessPlayer& player, TArtworkExport& exporter, const TSnapshotParams& params);

    bool LoadDocument(const std::string& path, std::string& error) override;
    bool LoadDryStrokeMap(const std::string& path, std::string& error) override;
    bool LoadRecording(const std::string& path, std::string& error) override;
    bool PlayRecording(const std::function<bool()>& aborted, std::string& error) override;
    bool LoadEffectFrames(int index, const std::string& controlMap, const std::string& colorMap,
                          std::string& error) override;
    TFileIOResult Export(const std::string& fileSansExt, TOutputFormat format, IDialogProgress* progress,
                         std::string& error) override;
    bool ConverterPresent(std::string& message) override { return CheckConverterPresent(&message); }
    bool DryingInProgress() override { return false; }
    void AdvanceDrying() override { FPlayer.Step(); }

    TSnapshotParams Params;

private:
    THeadlessPlayer& FPlayer;
    TArtworkExport& FExport;
    std::string FRecording;
};

} // namespace quillora
