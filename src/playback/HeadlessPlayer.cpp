#include "playback/HeadlessPlayer.h"

#include "foundation/QuilloraError.h"
#include "files/FileIOManager.h"
#include "input/StrokePlayer.h"
#include "input/StrokeRecorder.h"
#include "params/PresetManagers.h"
#include "playback/MapDump.h"
#include "playback/RecordingPlay.h"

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
    return PlayRecordingToEnd(*FSession, *FTarget, fileName, OnProgress);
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
