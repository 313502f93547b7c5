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

void TEnginePlaybackTarget::SelectProfile(char letter, int index)
{
    TProfileSet& set = letter == 'C' ? FSession.Presets().Colors : FSession.Presets().Brush;
    if (!set.SetCurrentProfile(index))
        Skipped(letter, "no " + std::string(set.Kind().Type) + " preset " + std::to_string(index) + " (" +
                            std::to_string(set.ProfileCount()) + " loaded)");
}

void TEnginePlaybackTarget::ApplyBrushPost(const TBrushPost& brushPost, bool updatePhysics)
{
    if (updatePhysics) FSession.SetPointerStepSpan(brushPost.StepSpan);  // the hand's pace as it was recorded
    FSession.SetBrushPose(BrushPoseOf(brushPost), updatePhysics);
}

void TEnginePlaybackTarget::ApplyBrushConfig(const TSpineConfig& brushConfig) { FSession.Head().ApplySpineConfig(brushConfig); }
void TEnginePlaybackTarget::StrokeDown() { FSession.StartStroke(); }  // as the press started it
void TEnginePlaybackTarget::StrokeUp() { FSession.StrokeUp(); }
bool TEnginePlaybackTarget::CanUndoRedoNow() const { return FSession.CanUndoRedoNow(); }
void TEnginePlaybackTarget::SetBrushSize(int size) { FSession.SetBrushSize(size); }
void TEnginePlaybackTarget::SelectColorPreset(int index) { SelectProfile('C', index); }
void TEnginePlaybackTarget::SetBrushProfile(int index) { SelectProfile('T', index); }

void TEnginePlaybackTarget::SwapLayers(int index0, int index1)
{
    if (!FSession.SwapLayers(index0, index1))
        Skipped('L', "layer " + std::to_string(index0) + " or " + std::to_string(index1) + " does not exist");
}

void TEnginePlaybackTarget::CycleLayers(bool forward)
{
    if (!FSession.CycleLayers(forward)) Skipped('L', "cycling needs three layers");
}

void TEnginePlaybackTarget::MoveLayer(int srcIndex, int dstIndex)
{
    if (!FSession.MoveLayer(srcIndex, dstIndex))
        Skipped('L', "layer " + std::to_string(srcIndex) + " or " + std::to_string(dstIndex) + " does not exist");
}

void TEnginePlaybackTarget::PaperTranslateBegin(bool allLayers) { FSession.Paper().TranslateBegin(allLayers); }
void TEnginePlaybackTarget::PaperTranslate(float dx, float dy) { FSession.TranslatePaper(dx, dy); }
void TEnginePlaybackTarget::PaperTranslateEnd() { FSession.Paper().TranslateEnd(); }
void TEnginePlaybackTarget::StraightenBrush() { FSession.Head().Straighten(true); }

void TEnginePlaybackTarget::AdjustColor(int type, float value)
{
    if (!FSession.AdjustLoading(type, value)) Skipped('a', "no colour adjustment " + std::to_string(type));
}

void TEnginePlaybackTarget::ClearPaper() { FSession.ClearPaper(); }

void TEnginePlaybackTarget::SetDepositionParam(int type, float value)
{
    if (!FSession.SetDepositionParam(type, value)) Skipped('d', "no deposition control " + std::to_string(type));
}

void TEnginePlaybackTarget::SetEraserControl(int control)
{
    if (!FSession.SetEraserControl(control)) Skipped('e', "no eraser control " + std::to_string(control));
}

void TEnginePlaybackTarget::SetBrushStiffness(float stiffness) { FSession.SetBrushStiffness(stiffness); }
void TEnginePlaybackTarget::CommandBrushMode(int, float) { Skipped('h', "brush modes belong to the brush panel"); }
void TEnginePlaybackTarget::SetLockAreaMode(int mode) { FSession.Sim().Stepper().SetWetAreaLock(mode); }

void TEnginePlaybackTarget::LoadColorLoadingNode(int stop, int r, int g, int b)
{
    if (!FSession.SetLoadingStopColor(stop, r, g, b)) Skipped('l', "the loading gradient has no stop " + std::to_string(stop));
}

void TEnginePlaybackTarget::CommandMoist(int code)
{
    if (!FSession.Moisten(code)) Skipped('m', "no moisture command " + std::to_string(code));
}

void TEnginePlaybackTarget::Redo() { FSession.Undo().UserRedo(); }
void TEnginePlaybackTarget::Undo() { FSession.Undo().UserUndo(); }
void TEnginePlaybackTarget::CommandTilt(float tiltX, float tiltY)
{
    if (!FSession.Support().SetUserTilt(tiltX, tiltY)) Skipped('t', "the tilt is not a number");
}
void TEnginePlaybackTarget::SetMasterWetness(float wetness, bool applyToEasyLevel) { FSession.SetMasterWetness(wetness, applyToEasyLevel); }
void TEnginePlaybackTarget::SetPaperTextureShift(float dx, float dy)
{
    if (!FSession.SetPaperTextureShift(dx, dy)) Skipped('x', "the paper texture shift is not a number");
}

} // namespace quillora
