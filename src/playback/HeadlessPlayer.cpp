#include "playback/HeadlessPlayer.h"

#include "brush/BrushHead.h"
#include "engine/artwork/Paper.h"
#include "engine/sim/ModPaintSim.h"
#include "engine/sim/SimStepper.h"
#include "engine/support/SimSupport.h"
#include "foundation/QuilloraError.h"
#include "files/FileIOManager.h"
#include "input/StrokePlayer.h"
#include "input/StrokeRecorder.h"
#include "params/PresetManagers.h"
#include "playback/MapDump.h"

namespace quillora {

THeadlessPlayer::THeadlessPlayer(const THeadlessPlayerOptions& options) : FSession(std::make_unique<TPaintingSession>(options))
{
    FSession->OnNote = [this](const std::string& line) { Note(line); };
}

THeadlessPlayer::~THeadlessPlayer() = default;

void THeadlessPlayer::Note(const std::string& line)
{
    FLog.push_back(line);
    if (OnLog) OnLog(line);
}

void THeadlessPlayer::Skipped(char letter, const std::string& why)
{
    Note(std::string("command '") + letter + "' skipped: " + why);
}

const TSettingsModel& THeadlessPlayer::Settings() const { return FSession->Settings(); }

TPresetManagers& THeadlessPlayer::Presets() { return FSession->Presets(); }

void THeadlessPlayer::SelectProfile(char letter, int Index)
{
    TProfileSet& set = letter == 'C' ? Presets().Colors : Presets().Brush;
    if (!set.SetCurrentProfile(Index))
        Skipped(letter, "no " + std::string(set.Kind().Type) + " preset " + std::to_string(Index) + " (" +
                            std::to_string(set.ProfileCount()) + " loaded)");
}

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
    TStrokePlayer player(recorder, *this);
    FSession->SetPlayingRecording(true);
    const int before = StepCount();
    bool ok = false;
    try {
        ok = player.PlayToEnd([&] {
            Step();
            if (OnProgress) OnProgress(StepCount() - before, total);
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
    return StepCount() - before;
}

void THeadlessPlayer::Step() { FSession->Step(); }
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

// ---- IPlaybackTarget

void THeadlessPlayer::ApplyBrushPost(const TBrushPost& aBrushPost, bool UpdatePhysics)
{
    const TBrushPost& p = aBrushPost;
    FSession->SetBrushPose({{p.Pos[0], p.Pos[1], p.Pos[2]}, p.Pitch, p.Turn, p.Roll, p.Pressure}, UpdatePhysics);
}

void THeadlessPlayer::ApplyBrushConfig(const TSpineConfig& aBrushConfig) { FSession->Head().ApplySpineConfig(aBrushConfig); }
void THeadlessPlayer::StrokeDown() { FSession->StrokeDown(); }
void THeadlessPlayer::StrokeUp() { FSession->StrokeUp(); }
bool THeadlessPlayer::CanUndoRedoNow() const { return FSession->CanUndoRedoNow(); }
void THeadlessPlayer::SetBrushSize(int Size) { FSession->SetBrushSize(Size); }
void THeadlessPlayer::SelectColorPreset(int Index) { SelectProfile('C', Index); }
void THeadlessPlayer::SetBrushProfile(int Index) { SelectProfile('T', Index); }

void THeadlessPlayer::SwapLayers(int Index0, int Index1)
{
    if (!FSession->SwapLayers(Index0, Index1))
        Skipped('L', "layer " + std::to_string(Index0) + " or " + std::to_string(Index1) + " does not exist");
}

void THeadlessPlayer::CycleLayers(bool Forward)
{
    if (!FSession->CycleLayers(Forward)) Skipped('L', "cycling needs three layers");
}

void THeadlessPlayer::MoveLayer(int SrcIndex, int DstIndex)
{
    if (!FSession->MoveLayer(SrcIndex, DstIndex))
        Skipped('L', "layer " + std::to_string(SrcIndex) + " or " + std::to_string(DstIndex) + " does not exist");
}

void THeadlessPlayer::PaperTranslateBegin(bool AllLayers) { FSession->Paper().TranslateBegin(AllLayers); }
void THeadlessPlayer::PaperTranslate(float dx, float dy) { FSession->TranslatePaper(dx, dy); }
void THeadlessPlayer::PaperTranslateEnd() { FSession->Paper().TranslateEnd(); }
void THeadlessPlayer::StraightenBrush() { FSession->Head().Straighten(true); }
void THeadlessPlayer::AdjustColor(int Type, float Value)
{
    if (!FSession->AdjustLoading(Type, Value)) Skipped('a', "no colour adjustment " + std::to_string(Type));
}
void THeadlessPlayer::ClearPaper() { FSession->ClearPaper(); }
void THeadlessPlayer::SetDepositionParam(int Type, float Value)
{
    if (!FSession->SetDepositionParam(Type, Value)) Skipped('d', "no deposition control " + std::to_string(Type));
}

void THeadlessPlayer::SetEraserControl(int Control)
{
    if (!FSession->SetEraserControl(Control)) Skipped('e', "no eraser control " + std::to_string(Control));
}

void THeadlessPlayer::SetBrushStiffness(float Stiffness) { FSession->SetBrushStiffness(Stiffness); }
void THeadlessPlayer::CommandBrushMode(int, float) { Skipped('h', "brush modes belong to the brush panel"); }
void THeadlessPlayer::SetLockAreaMode(int Mode) { FSession->Sim().Stepper().SetWetAreaLock(Mode); }

void THeadlessPlayer::LoadColorLoadingNode(int Stop, int R, int G, int B)
{
    if (!FSession->SetLoadingStopColor(Stop, R, G, B)) Skipped('l', "the loading gradient has no stop " + std::to_string(Stop));
}

void THeadlessPlayer::CommandMoist(int Code)
{
    if (!FSession->Moisten(Code)) Skipped('m', "no moisture command " + std::to_string(Code));
}

void THeadlessPlayer::Redo() { FSession->Undo().UserRedo(); }
void THeadlessPlayer::Undo() { FSession->Undo().UserUndo(); }
void THeadlessPlayer::CommandTilt(float TiltX, float TiltY) { FSession->Support().SetTilt({TiltX, TiltY}); }
void THeadlessPlayer::SetMasterWetness(float Wetness, bool ApplyToEasyLevel) { FSession->SetMasterWetness(Wetness, ApplyToEasyLevel); }
void THeadlessPlayer::SetPaperTextureShift(float, float) { Skipped('x', "the paper texture shift belongs to the paper panel"); }

} // namespace quillora
