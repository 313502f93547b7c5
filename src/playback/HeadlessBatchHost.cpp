#include "playback/HeadlessBatchHost.h"

#include "engine/artwork/Paper.h"

#include <exception>
#include <filesystem>

namespace quillora {

THeadlessBatchHost::THeadlessBatchHost(THeadlessPlayer& player, TArtworkExport& exporter,
                                       const TSnapshotParams& params)
    : Params(params), FPlayer(player), FExport(exporter)
{
}

bool THeadlessBatchHost::LoadDocument(const std::string& path, std::string& error)
{
    try {
        FPlayer.LoadArtwork(path);
        return true;
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
}

bool THeadlessBatchHost::LoadDryStrokeMap(const std::string& path, std::string& error)
{
    error = "Dry stroke maps are loaded by the window: " + path;
    return false;
}

bool THeadlessBatchHost::LoadRecording(const std::string& path, std::string& error)
{
    if (!CheckBatchInputFile(path, error)) return false;
    FRecording = path;
    return true;
}

bool THeadlessBatchHost::PlayRecording(const std::function<bool()>& aborted, std::string& error)
{
    // The player plays to the end in one call; the abort is looked at before it starts and
    // after each progress report through the exception below.
    struct TAborted {};
    auto saved = FPlayer.OnProgress;
    FPlayer.OnProgress = [&](int, int) {
        if (aborted && aborted()) throw TAborted{};
    };
    try {
        FPlayer.PlayFile(FRecording);
        FPlayer.OnProgress = saved;
        return true;
    } catch (const TAborted&) {
        error = "User Aborted";
    } catch (const std::exception& e) {
        error = e.what();
    }
    FPlayer.OnProgress = saved;
    return false;
}

bool THeadlessBatchHost::LoadEffectFrames(int, const std::string& controlMap, const std::string&, std::string& error)
{
    error = "Effect frames are loaded by the window's effects panel: " + controlMap;
    return false;
}

TFileIOResult THeadlessBatchHost::Export(const std::string& fileSansExt, TOutputFormat format,
                                         IDialogProgress* progress, std::string& error)
{
    const int layers = FPlayer.Session().Paper().LayerManager.Count();
    const TFileIOResult r = FExport.SaveArtworkAppearanceToFile(fileSansExt, Params.OutputDim,
                                                                Params.AsOutputParam(layers), Params.OneFilePerLayer,
                                                                ImageFileTypeOf(format), progress);
    if (r != TFileIOResult::srSuccess) error = FExport.LastExportError;
    return r;
}

} // namespace quillora
