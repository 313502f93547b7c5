#include "input/StrokePlayer.h"

namespace quillora {

namespace {

float Param(std::span<const float> p, std::size_t i) { return i < p.size() ? p[i] : 0.0f; }
int WholeParam(std::span<const float> p, std::size_t i) { return RoundParam(Param(p, i)); }

} // namespace

TStrokePlayer::TStrokePlayer(TStrokeRecorder& recorder, IPlaybackTarget& target) : FRecorder(recorder), FTarget(target)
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

void TStrokePlayer::OnRecorderApplyBrushPost(const TBrushPost& brushPost, bool updatePhysics)
{
    FTarget.ApplyBrushPost(brushPost, updatePhysics);
}

void TStrokePlayer::OnRecorderApplyBrushConfig(const TSpineConfig& brushConfig) { FTarget.ApplyBrushConfig(brushConfig); }

void TStrokePlayer::OnRecorderBrushDown() { FTarget.StrokeDown(); }

void TStrokePlayer::OnRecorderBrushUp() { FTarget.StrokeUp(); }

void TStrokePlayer::OnRecorderCommand(char command, std::span<const float> params)
{
    const float p0 = Param(params, 0);
    const float p1 = Param(params, 1);
    switch (command) {
    case 'B': FTarget.SetBrushSize(WholeParam(params, 0)); break;
    case 'C': FTarget.SelectColorPreset(WholeParam(params, 0)); break;
    case 'T': FTarget.SetBrushProfile(WholeParam(params, 0)); break;
    case 'L':
        switch (TLayerCommandKind(WholeParam(params, 0))) {
        case TLayerCommandKind::lkSwap: FTarget.SwapLayers(WholeParam(params, 1), WholeParam(params, 2)); break;
        case TLayerCommandKind::lkCycle: FTarget.CycleLayers(WholeParam(params, 1) != 0); break;
        case TLayerCommandKind::lkMove: FTarget.MoveLayer(WholeParam(params, 1), WholeParam(params, 2)); break;
        }
        break;
    case 'p':
    case 'P':
        // (100, 0) and (0, 100) mark the start and the end of a pan; everything else is a move.
        if (p0 == 100 && p1 == 0) FTarget.PaperTranslateBegin(command == 'P');
        else if (p0 == 0 && p1 == 100) FTarget.PaperTranslateEnd();
        else FTarget.PaperTranslate(p0, p1);
        break;
    case 'S': FTarget.StraightenBrush(); break;
    case 'a': FTarget.AdjustColor(WholeParam(params, 0), p1); break;
    case 'c':
        if (FTarget.CanUndoRedoNow()) FTarget.ClearPaper();
        break;
    case 'd': FTarget.SetDepositionParam(WholeParam(params, 0), p1); break;
    case 'e': FTarget.SetEraserControl(WholeParam(params, 0)); break;
    case 'f': FTarget.SetBrushStiffness(p0); break;
    case 'h': FTarget.CommandBrushMode(WholeParam(params, 0), p1); break;
    case 'k': FTarget.SetLockAreaMode(WholeParam(params, 0)); break;
    case 'l':
        FTarget.LoadColorLoadingNode(WholeParam(params, 0), WholeParam(params, 1), WholeParam(params, 2), WholeParam(params, 3));
        break;
    case 'm': FTarget.CommandMoist(WholeParam(params, 0)); break;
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

bool TStrokePlayer::PlayToEnd(const std::function<void()>& afterFrame)
{
    if (!FRecorder.PlayLoadedStrokes()) return false;
    const int last = FRecorder.SelectionLastFrame();
    while (FRecorder.IsPlaying()) {
        FRecorder.ProgressPlaying();
        if (afterFrame) afterFrame();
    }
    return FRecorder.PlaybackError().empty() && FRecorder.StrokeFrameIndex() > last;
}

} // namespace quillora
