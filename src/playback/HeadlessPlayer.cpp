#include "playback/HeadlessPlayer.h"

#include "foundation/QuilloraError.h"
#include "files/FileIOManager.h"
#include "input/StrokePlayer.h"
#include "input/StrokeRecorder.h"
#include "params/PresetManagers.h"
#include "playback/MapDump.h"

namespace quillora {

THeadlessPlayer::THeadlessPlayer(const THeadlessPlayerOptions& options)
    : FSession(std::make_unique<TPaintingSession>(options)), FTarget(std::make_unique<TEnginePlaybackTarget>(*FSession))
{
    FSession->OnNote = [this](const std::string& line) { Note(line); };
    FTarget->OnNote = FSession->OnNote;
}

THeadlessPlayer::~THeadlessPlayer() = default;

void THeadlessPlayer::Note(const std::string& line)
{
    FLog.push_back(line);
    if (OnLog) OnLog(line);
}

const TSettingsModel& THeadlessPlayer::Settings() const { return FSession->Settings(); }

TPresetManagers& THeadlessPlayer::Presets() { return FSession->Presets(); }

int THeadlessPlayer::PlayFile(const std::string& fileName)
{
    TStrokeRecorder recorder;
    bool settingsRefused = false;
    recorder.OnLoadConfigFromFolder = [&](const std::string& folder) {
        settingsRefused = !Presets().LoadConfigFromFolder(folder);
        return !settingsRefused;
    };
    if (!recorder.LoadRecordingFromFile(fileName)) {
        if (settingsRefused) throw EStrokeFileError(fileName + ": its settings cannot be applied: " + Presets().LastError());
        throw EStrokeFileError("Not a stroke file or painting recording (.qst, .qpt): " + fileName);
    }
    const int total = recorder.GetFrameCount();
    if (total == 0) throw EStrokeFileError(fileName + ": the recording holds no frames");
    TStrokePlayer player(recorder, *FTarget);
    FSession->SetPlayingRecording(true);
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
            if (blank && FSession->Quiet())
                FSession->PassQuietFrame();
            else
                Step();
            ++played;
            if (OnProgress) OnProgress(played, total);
        });
    } catch (...) {
        FSession->SetPlayingRecording(false);
        throw;
    }
    FSession->SetPlayingRecording(false);
    if (!ok) {
        const std::string why = recorder.PlaybackError().empty() ? "playback ended early" : recorder.PlaybackError();
        throw EQuilloraError("Playing " + fileName + " failed at " + why);
    }
    return played;
}

void THeadlessPlayer::Step() { FTarget->Step(); }
void THeadlessPlayer::SetSprayerMode(bool on) { FSession->SetSprayerMode(on); }
void THeadlessPlayer::Settle(int count) { FSession->Settle(count); }
int THeadlessPlayer::SettleUntilDry(int maxSteps) { return FSession->SettleUntilDry(maxSteps); }
double THeadlessPlayer::TotalWater() { return FSession->TotalWater(); }
void THeadlessPlayer::RenderToPNG(const std::string& fileName) { FSession->RenderToPNG(fileName); }
std::vector<TMapDump> THeadlessPlayer::ReadMaps() { return FSession->ReadMaps(); }
void THeadlessPlayer::DumpMaps(const std::string& folder) { DumpSessionMaps(*FSession, folder); }

void THeadlessPlayer::SaveArtwork(const std::string& fileName)
{
    auto io = MakeSessionFileIO(*FSession, [this](const std::string& line) { Note(line); });
    if (!io->SaveArtworkToFile(fileName)) throw EQuilloraError("Cannot save " + fileName + ": " + io->LastErrorMsg);
}

void THeadlessPlayer::LoadArtwork(const std::string& fileName)
{
    auto io = MakeSessionFileIO(*FSession, [this](const std::string& line) { Note(line); });
    if (!io->LoadArtworkFromFile(fileName)) throw EQuilloraError("Cannot load " + fileName + ": " + io->LastErrorMsg);
}
int THeadlessPlayer::StepCount() const { return FSession->StepCount(); }

} // namespace quillora
