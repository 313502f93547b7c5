#include "input/StrokePlayer.h"

namespace quillora {

namespace {

float Param(std::span<const float> p, std::size_t i) { return i < p.size() ? p[i] : 0.0f; }
int WholeParam(std::span<const float> p, std::size_t i) { return RoundParam(Param(p, i)); }

} // namespace

TStrokePlayer::TStrokePlayer(TStrokeRecorder& Recorder, IPlaybackTarget& Target) : FRecorder(Recorder), FTarget(Target)
{
    FRecorder.OnApplyBrushPost = [this](const TBrushPost& post, bool update) { OnRecorderApplyBrushPost(post, update); };
    FRecorder.OnApplyBrushConfig = [this](const TSpineConfig& config) { OnRecorderApplyBrushConfig(config); };
    FRecorder.OnBrushDown = [this](TStrokeRecorder&) { OnRecorderBrushDown(); };
    FRecorder.OnBrushUp = [this](TStrokeRecorder&) { OnRecorderBrushUp(); };
    FRecorder.OnPerformCommand = [this](char c, std::span<const float> p) { OnRecorderCommand(c, p); };
}

TStrokePlayer::~TStrokePlayer()
{
    FRecorder.OnApplyBrushPost = nullptr;
    FRecorder.OnApplyBrushConfig = nullptr;
    FRecorder.OnBrushDown = nullptr;
    FRecorder.OnBrushUp = nullptr;
    FRecorder.OnPerformCommand = nullptr;
}

void TStrokePlayer::OnRecorderApplyBrushPost(const TBrushPost& aBrushPost, bool UpdatePhysics)
{
    FTarget.ApplyBrushPost(aBrushPost, UpdatePhysics);
}

void TStrokePlayer::OnRecorderApplyBrushConfig(const TSpineConfig& aBrushConfig) { FTarget.ApplyBrushConfig(aBrushConfig); }

void TStrokePlayer::OnRecorderBrushDown() { FTarget.StrokeDown(); }

void TStrokePlayer::OnRecorderBrushUp() { FTarget.StrokeUp(); }

void TStrokePlayer::OnRecorderCommand(char Command, std::span<const float> Params)
{
    const float p0 = Param(Params, 0);
    const float p1 = Param(Params, 1);
    switch (Command) {
    case 'B': FTarget.SetBrushSize(WholeParam(Params, 0)); break;
    case 'C': FTarget.SelectColorPreset(WholeParam(Params, 0)); break;
    case 'T': FTarget.SetBrushProfile(WholeParam(Params, 0)); break;
    case 'L':
        switch (TLayerCommandKind(WholeParam(Params, 0))) {
        case TLayerCommandKind::lkSwap: FTarget.SwapLayers(WholeParam(Params, 1), WholeParam(Params, 2)); break;
        case TLayerCommandKind::lkCycle: FTarget.CycleLayers(WholeParam(Params, 1) != 0); break;
        case TLayerCommandKind::lkMove: FTarget.MoveLayer(WholeParam(Params, 1), WholeParam(Params, 2)); break;
        }
        break;
    case 'p':
    case 'P':
        // (100, 0) and (0, 100) mark the start and the end of a pan; everything else is a move.
        if (p0 == 100 && p1 == 0) FTarget.PaperTranslateBegin(Command == 'P');
        else if (p0 == 0 && p1 == 100) FTarget.PaperTranslateEnd();
        else FTarget.PaperTranslate(p0, p1);
        break;
    case 'S': FTarget.StraightenBrush(); break;
    case 'a': FTarget.AdjustColor(WholeParam(Params, 0), p1); break;
    case 'c':
        if (FTarget.CanUndoRedoNow()) FTarget.ClearPaper();
        break;
    case 'd': FTarget.SetDepositionParam(WholeParam(Params, 0), p1); break;
    case 'e': FTarget.SetEraserControl(WholeParam(Params, 0)); break;
    case 'f': FTarget.SetBrushStiffness(p0); break;
    case 'h': FTarget.CommandBrushMode(WholeParam(Params, 0), p1); break;
    case 'k': FTarget.SetLockAreaMode(WholeParam(Params, 0)); break;
    case 'l':
        FTarget.LoadColorLoadingNode(WholeParam(Params, 0), WholeParam(Params, 1), WholeParam(Params, 2), WholeParam(Params, 3));
        break;
    case 'm': FTarget.CommandMoist(WholeParam(Params, 0)); break;
    case 'r':
        if (FTarget.CanUndoRedoNow()) FTarget.Redo();
        break;
    case 'u':
        if (FTarget.CanUndoRedoNow()) FTarget.Undo();
        break;
    case 't': FTarget.CommandTilt(p0, p1); break;
    case 'w': FTarget.SetMasterWetness(p0, FRecorder.IsPlaying()); break;
    case 'x': FTarget.SetPaperTextureShift(p0, p1); break;
    default: break;
    }
}

bool TStrokePlayer::PlayToEnd(const std::function<void()>& AfterFrame)
{
    if (!FRecorder.PlayLoadedStrokes()) return false;
    const int last = FRecorder.SelectionLastFrame();
    while (FRecorder.IsPlaying()) {
        FRecorder.ProgressPlaying();
        if (AfterFrame) AfterFrame();
    }
    return FRecorder.PlaybackError().empty() && FRecorder.StrokeFrameIndex() > last;
}

} // namespace quillora
