#pragma once
// TWindowBatchHost: batch runs of the export dialog in the window. Documents load as the File
// menu loads them (without its messages), recordings play through the window's playback target
// (so the panels follow them), and pictures are written by the window's snapshot export with the
// export dialog's choices.

#include "files/BatchProcess.h"
#include "files/Snapshotter.h"

#include <functional>
#include <string>

namespace quillora {

class TFormMain;

class TWindowBatchHost : public IBatchHost {
public:
    // params gives the export dialog's choices when a picture is written.
    TWindowBatchHost(TFormMain& form, std::function<TSnapshotParams()> params);

    bool LoadDocument(const std::string& path, std::string& error) override;
    bool LoadDryStrokeMap(const std::string& path, std::string& error) override;
    bool LoadRecording(const std::string& path, std::string& error) override;
    bool PlayRecording(const std::function<bool()>& aborted, std::string& error) override;
    bool LoadEffectFrames(int index, const std::string& controlMap, const std::string& colorMap,
                          std::string& error) override;
    TFileIOResult Export(const std::string& fileSansExt, TOutputFormat format, IDialogProgress* progress,
                         std::string& error) override;
    bool ConverterPresent(std::string& message) override;
    bool DryingInProgress() override;
    void AdvanceDrying() override;
    // Asked between the frames of an effect run: true stops it.
    std::function<bool()> Aborted;

private:
    TFormMain& FForm;
    std::function<TSnapshotParams()> FParams;
    std::string FRecording;
};

} // namespace quillora
