#include "playback/RecordingPlay.h"

#include "engine/session/PaintingSession.h"
#include "foundation/QuilloraError.h"
#include "input/StrokePlayer.h"
#include "input/StrokeRecorder.h"
#include "params/PresetManagers.h"
#include "playback/EnginePlaybackTarget.h"

namespace quillora {

int PlayRecordingToEnd(TPaintingSession& session, TEnginePlaybackTarget& target, const std::string& fileName,
                       const std::function<void(int played, int total)>& onFrame)
{
    TStrokeRecorder recorder;
    bool settingsRefused = false;
    recorder.OnLoadConfigFromFolder = [&](const std::string& folder) {
        settingsRefused = !session.Presets().LoadConfigFromFolder(folder);
        return !settingsRefused;
    };
    if (!recorder.LoadRecordingFromFile(fileName)) {
        if (settingsRefused)
            throw EStrokeFileError(fileName + ": its settings cannot be applied: " + session.Presets().LastError());
        throw EStrokeFileError("Not a stroke file or painting recording (.qst, .qpt): " + fileName);
    }
    const int total = recorder.GetFrameCount();
    if (total == 0) throw EStrokeFileError(fileName + ": the recording holds no frames");
    TStrokePlayer player(recorder, target);
    session.SetPlayingRecording(true);
    int played = 0;
    bool ok = false;
    try {
        ok = player.PlayToEnd([&] {
            // A blank line is a frame with nothing in it. While nothing is wet and the brush is
            // lifted such a frame needs no simulation pass: a recording of millions of them
            // plays in seconds. The recorder never writes one, so what it records plays as it did.
            const int frame = recorder.StrokeFrameIndex() - 1;
            const bool blank = frame >= 0 && frame < total &&
                               recorder.StrokeFrameList().CommandAt(frame) == TStrokeFrame::EmptyLineCommand;
            if (blank && session.Quiet())
                session.PassQuietFrame();
            else
                target.Step();
            ++played;
            if (onFrame) onFrame(played, total);
        });
    } catch (...) {
        session.SetPlayingRecording(false);
        throw;
    }
    session.SetPlayingRecording(false);
    if (!ok) {
        const std::string why = recorder.PlaybackError().empty() ? "playback ended early" : recorder.PlaybackError();
        throw EQuilloraError("Playing " + fileName + " failed at " + why);
    }
    return played;
}

} // namespace quillora
