#include "playback/EnginePlaybackTarget.h"

#include "brush/BrushHead.h"
#include "engine/artwork/Paper.h"
#include "engine/sim/ModPaintSim.h"
#include "engine/sim/SimStepper.h"
#include "engine/support/SimSupport.h"
#include "engine/undo/UndoManager.h"
#include "params/PresetManagers.h"

namespace quillora {

TBrushPose BrushPoseOf(const TBrushPost& p) { return {{p.Pos[0], p.Pos[1], p.Pos[2]}, p.Pitch, p.Turn, p.Roll, p.Pressure}; }

void TEnginePlaybackTarget::Step() { FSession.Step(); }

void TEnginePlaybackTarget::Skipped(char letter, const std::string& why) const
{
    if (OnNote) OnNote(std::string("command '") + letter + "' skipped: " + why);
}

void TEnginePlaybackTarget::SelectProfile(char letter, int Index)
{
    TProfileSet& set = letter == 'C' ? FSession.Presets().Colors : FSession.Presets().Brush;
    if (!set.SetCurrentProfile(Index))
        Skipped(letter, "no " + std::string(set.Kind().Type) + " preset " + std::to_string(Index) + " (" +
                            std::to_string(set.ProfileCount()) + " loaded)");
}

void TEnginePlaybackTarget::ApplyBrushPost(const TBrushPost& aBrushPost, bool UpdatePhysics)
{
    FSession.SetBrushPose(BrushPoseOf(aBrushPost), UpdatePhysics);
}

void TEnginePlaybackTarget::ApplyBrushConfig(const TSpineConfig& aBrushConfig) { FSession.Head().ApplySpineConfig(aBrushConfig); }
void TEnginePlaybackTarget::StrokeDown() { FSession.StrokeDown(); }
void TEnginePlaybackTarget::StrokeUp() { FSession.StrokeUp(); }
bool TEnginePlaybackTarget::CanUndoRedoNow() const { return FSession.CanUndoRedoNow(); }
void TEnginePlaybackTarget::SetBrushSize(int Size) { FSession.SetBrushSize(Size); }
void TEnginePlaybackTarget::SelectColorPreset(int Index) { SelectProfile('C', Index); }
void TEnginePlaybackTarget::SetBrushProfile(int Index) { SelectProfile('T', Index); }

void TEnginePlaybackTarget::SwapLayers(int Index0, int Index1)
{
    if (!FSession.SwapLayers(Index0, Index1))
        Skipped('L', "layer " + std::to_string(Index0) + " or " + std::to_string(Index1) + " does not exist");
}

void TEnginePlaybackTarget::CycleLayers(bool Forward)
{
    if (!FSession.CycleLayers(Forward)) Skipped('L', "cycling needs three layers");
}

void TEnginePlaybackTarget::MoveLayer(int SrcIndex, int DstIndex)
{
    if (!FSession.MoveLayer(SrcIndex, DstIndex))
        Skipped('L', "layer " + std::to_string(SrcIndex) + " or " + std::to_string(DstIndex) + " does not exist");
}

void TEnginePlaybackTarget::PaperTranslateBegin(bool AllLayers) { FSession.Paper().TranslateBegin(AllLayers); }
void TEnginePlaybackTarget::PaperTranslate(float dx, float dy) { FSession.TranslatePaper(dx, dy); }
void TEnginePlaybackTarget::PaperTranslateEnd() { FSession.Paper().TranslateEnd(); }
void TEnginePlaybackTarget::StraightenBrush() { FSession.Head().Straighten(true); }

void TEnginePlaybackTarget::AdjustColor(int Type, float Value)
{
    if (!FSession.AdjustLoading(Type, Value)) Skipped('a', "no colour adjustment " + std::to_string(Type));
}

void TEnginePlaybackTarget::ClearPaper() { FSession.ClearPaper(); }

void TEnginePlaybackTarget::SetDepositionParam(int Type, float Value)
{
    if (!FSession.SetDepositionParam(Type, Value)) Skipped('d', "no deposition control " + std::to_string(Type));
}

void TEnginePlaybackTarget::SetEraserControl(int Control)
{
    if (!FSession.SetEraserControl(Control)) Skipped('e', "no eraser control " + std::to_string(Control));
}

void TEnginePlaybackTarget::SetBrushStiffness(float Stiffness) { FSession.SetBrushStiffness(Stiffness); }
void TEnginePlaybackTarget::CommandBrushMode(int, float) { Skipped('h', "brush modes belong to the brush panel"); }
void TEnginePlaybackTarget::SetLockAreaMode(int Mode) { FSession.Sim().Stepper().SetWetAreaLock(Mode); }

void TEnginePlaybackTarget::LoadColorLoadingNode(int Stop, int R, int G, int B)
{
    if (!FSession.SetLoadingStopColor(Stop, R, G, B)) Skipped('l', "the loading gradient has no stop " + std::to_string(Stop));
}

void TEnginePlaybackTarget::CommandMoist(int Code)
{
    if (!FSession.Moisten(Code)) Skipped('m', "no moisture command " + std::to_string(Code));
}

void TEnginePlaybackTarget::Redo() { FSession.Undo().UserRedo(); }
void TEnginePlaybackTarget::Undo() { FSession.Undo().UserUndo(); }
void TEnginePlaybackTarget::CommandTilt(float TiltX, float TiltY) { FSession.Support().SetTilt({TiltX, TiltY}); }
void TEnginePlaybackTarget::SetMasterWetness(float Wetness, bool ApplyToEasyLevel) { FSession.SetMasterWetness(Wetness, ApplyToEasyLevel); }
void TEnginePlaybackTarget::SetPaperTextureShift(float, float) { Skipped('x', "the paper texture shift belongs to the paper panel"); }

} // namespace quillora
