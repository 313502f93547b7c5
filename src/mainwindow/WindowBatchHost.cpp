/*
 * Carries out the steps of a batch run on the open main window and its current painting, rather
 * than on a separate engine. Inputs come in through the window's commands, a remembered recording
 * path or the effects panel, and pictures go out through the snapshot export. Failures return as
 * false or a fail result with a text in error. LoadRecording has to succeed before PlayRecording,
 * because it only checks and keeps the path that playing reads later.
 */
#include "mainwindow/WindowBatchHost.h"

#include "engine/session/PaintingSession.h"
#include "engine/support/PaperDryer.h"
#include "files/ImageConverter.h"
#include "foundation/LastUsed.h"
#include "mainwindow/FormMain.h"
#include "mainwindow/FormMainCommands.h"
#include "panels/effects/FrSFX.h"
#include "params/SettingsModel.h"
#include "playback/RecordingPlay.h"

#include <QApplication>

#include <exception>
#include <filesystem>

namespace quillora {

TWindowBatchHost::TWindowBatchHost(TFormMain& form, std::function<TSnapshotParams()> params)
    : FForm(form), FParams(std::move(params))
{
}

bool TWindowBatchHost::LoadDocument(const std::string& path, std::string& error)
{
    return FForm.Commands().LoadArtworkQuietly(path, error);
}

// Refuses every path, so a batch of such maps gets an error text for each file and the painting
// stays untouched.
bool TWindowBatchHost::LoadDryStrokeMap(const std::string& path, std::string& error)
{
    error = "Dry stroke maps cannot be loaded in a batch: " + path;
    return false;
}

bool TWindowBatchHost::LoadRecording(const std::string& path, std::string& error)
{
    // The path is kept only after the check, so a refused file leaves the earlier recording in
    // place.
    if (!CheckBatchInputFile(path, error)) return false;
    FRecording = path;
    return true;
}

bool TWindowBatchHost::PlayRecording(const std::function<bool()>& aborted, std::string& error)
{
    TPaintingSession* session = FForm.Session();
    if (!session) {
        error = "No painting";
        return false;
    }
    // The frame loop rests while the recording plays here, frame by frame; the window's events
    // run between frames so the progress shows and Abort is heard.
    struct TAborted {};
    // Both catch blocks below lead on to the matching pop, so an aborted or failed playback also
    // lets the frame loop go on.
    FForm.PushPauseGPU();
    bool ok = false;
    try {
        FForm.Canvas()->makeCurrent();
        PlayRecordingToEnd(*session, FForm.PlaybackTarget(), FRecording, [&](int played, int) {
            // Events run at frames 8, 16, 24 and so on. Their handlers may make another GL context
            // current, so the canvas's is taken back before the next frame.
            if (played % 8 == 0) {
                QApplication::processEvents();
                FForm.Canvas()->makeCurrent();
            }
            // The frame callback returns nothing, so throwing is how it leaves the playback early.
            // TAborted is no std::exception, which keeps the two error texts apart.
            if (aborted && aborted()) throw TAborted{};
        });
        ok = true;
    } catch (const TAborted&) {
        error = "User Aborted";
    } catch (const std::exception& e) {
        error = e.what();
    }
    FForm.PopPauseGPU();
    FForm.Canvas()->RequestFrame();
    return ok;
}

bool TWindowBatchHost::LoadEffectFrames(int index, const std::string& controlMap, const std::string& colorMap, std::string& error)
{
    FForm.Tools().CreateSFXPanel();  // made on first use
    TFrSFX* panel = FForm.Tools().SFXPanel();
    TPaintingSession* session = FForm.Session();
    if (!panel || !session) {
        error = "No effects panel: " + controlMap;
        return false;
    }
    if (!panel->OnLoadSrcCtrlMapFrame(index, controlMap)) {
        error = "Control map not loaded: " + controlMap;
        return false;
    }
    // The colour map is optional: an empty path skips it, while one that fails to load ends the
    // step before the effect runs.
    if (!colorMap.empty() && !panel->OnLoadSrcColMapFrame(index, colorMap)) {
        error = "Color map not loaded: " + colorMap;
        return false;
    }
    // One run of the effect over this map, stepped here frame by frame.
    const TSettingsModel& m = session->Settings();
    const bool done = panel->PerformSim(m.Checked(TSettingId::sCheckBox_SFX_Sequence_Frame_Anew), m.Checked(TSettingId::sCheckBox_SFX_WetPaperFirst),
                                        Aborted, [this] {
                                            FForm.ResetIdle();
                                            FForm.AdvanceSimAndVisual();
                                            QCoreApplication::processEvents();
                                        });
    if (!done) error = "The effect run stopped before its end: " + controlMap;
    return done;
}

TFileIOResult TWindowBatchHost::Export(const std::string& fileSansExt, TOutputFormat format, IDialogProgress* progress,
                                       std::string& error)
{
    TSnapshotParams params = FParams();
    params.FormatIndex = format;
    // A local copy takes the format, counted from one: format value 2 is stored as 3.
    TLastUsed lastUsed = LastUsed();
    lastUsed.SnapshotFormat = int(format) + 1;
    if (FForm.Aids().UserSaveArtWorkSnapshot(fileSansExt + BatchOutputExtension(format), params, lastUsed, true, progress))
        return TFileIOResult::srSuccess;
    error = FForm.Aids().ArtworkExporter().LastExportError;
    return TFileIOResult::srFail;
}

bool TWindowBatchHost::ConverterPresent(std::string& message) { return CheckConverterPresent(&message); }

bool TWindowBatchHost::DryingInProgress()
{
    TPaintingSession* session = FForm.Session();
    // Without a painting the answer is false, as there is nothing to dry.
    return session && session->Dryer().DryingInProgress();
}

void TWindowBatchHost::AdvanceDrying()
{
    FForm.Canvas()->makeCurrent();
    FForm.PlaybackTarget().Step();
}

} // namespace quillora
