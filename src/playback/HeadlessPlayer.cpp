#include "playback/HeadlessPlayer.h"

#include <cmath>
#include <span>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <numbers>

#include "brush/BrushHead.h"
#include "engine/display/ArtworkRenderer.h"
#include "engine/brushlink/BrushSimLink.h"
#include "engine/sim/ModPaintSim.h"
#include "engine/artwork/Paper.h"
#include "engine/display/PaintDisplay.h"
#include "engine/sim/SimStepper.h"
#include "engine/brushlink/SimStrokeHost.h"
#include "engine/support/SimSupport.h"
#include "foundation/Files.h"
#include "foundation/GlobalPaths.h"
#include "foundation/QuilloraError.h"
#include "gl/GLTextureTransfer.h"
#include "input/StrokePlayer.h"
#include "input/StrokeRecorder.h"
#include "params/EngineSettings.h"
#include "params/PresetManagers.h"
#include "params/SettingsModel.h"

namespace quillora {

namespace {

constexpr float DegToRad = std::numbers::pi_v<float> / 180.0f;
// One frame of a recording is one frame of the window's 60 Hz frame step.
constexpr double FrameSec = 1.0 / 60.0;
// The paper's absorbance the stroke end uses to widen a very wet stroke's undo rectangle.
constexpr float PaperAbsorbance = 0.5f;

std::vector<float> ReadBackFloats(TGLTexture& t)
{
    std::vector<float> data(std::size_t(t.Width()) * std::size_t(t.Height()) * 4);
    ReadTexture(t, GL_FLOAT, std::as_writable_bytes(std::span(data)));
    return data;
}

void AppendInt32LE(std::string& out, std::int32_t v)
{
    const auto u = std::uint32_t(v);
    for (int i = 0; i < 4; ++i) out.push_back(char((u >> (8 * i)) & 0xFFu));
}

} // namespace

struct THeadlessPlayer::TImpl {
    TSettingsModel Model;
    TPresetManagers Presets{Model};
    TEngineSettings Engine{Model};
    TModPaintSim Sim{Model, Engine};
    TCurrentArtworkFile ArtworkFile;
    std::unique_ptr<TLayerPasses> Passes;
    TPaper Paper;
    std::unique_ptr<TPaintDisplay> Display;
    std::unique_ptr<TArtworkRenderer> Renderer;
    std::unique_ptr<TSimSupport> Support;
    std::unique_ptr<TSimStrokeHost> StrokeHost;
    TBrushMesh MainMesh, LinkMesh;
    std::unique_ptr<TBrushHead> Head;
    std::unique_ptr<TBrushSimLink> Link;

    TBrushPost Pose;              // the last recorded pose
    bool PoseDeforms = true;      // the next frame runs the brush physics
    bool Playing = false;

    glm::vec2 PaperSize() const { return Sim.PaperSize(); }
    TVector3f BasePos() const
    {
        // The recorded height is the brush's height over the paper: the base stands one tuft
        // length above it, as the pen's pressure-to-height mapping places it.
        return {Pose.Pos[0], Head->AbsoluteLength() + Pose.Pos[1], Pose.Pos[2]};
    }
    T3DFrame Frame() const { return TBrushHead::FrameFromPose(Pose.Pitch * DegToRad, Pose.Turn * DegToRad, Pose.Roll * DegToRad); }
};

THeadlessPlayer::THeadlessPlayer(const THeadlessPlayerOptions& options) : F(std::make_unique<TImpl>())
{
    TPaintSimDimensons d;
    d.Assign(options.Width, options.Height, options.LBMRatio, options.DryMaskRatio, 1.0f);
    F->Sim.Init(d);
    TModPaintSim& sim = F->Sim;
    // Init prepares the first sheet (or the plain paper when no data folder is found).
    if (options.PaperSheet != 1) {
        if (options.PaperSheet < 1 || options.PaperSheet > FactoryPaperSheetCount)
            throw EQuilloraError("No factory paper sheet " + std::to_string(options.PaperSheet) + " (1.." +
                                 std::to_string(FactoryPaperSheetCount) + ")");
        if (!sim.LoadFactoryPaper(FindDefaultDataFolder(), options.PaperSheet))
            throw EQuilloraError("The factory paper sheet " + std::to_string(options.PaperSheet) + " cannot be loaded");
    }
    // Paint is kept premultiplied (the simulation's own alpha mode); the picture shows it over
    // the paper.
    sim.Env.ArtworkAlphaMode = 1;
    F->Passes = std::make_unique<TLayerPasses>(
        TActiveLayerMLPPSet{&sim.PaintMapSet(), &sim.LBMSet(), &sim.WetMaskSet(), &sim.DryPaintSet(), &sim.FlowMaskSet()},
        sim.Shaders(), sim.TextureOp(), F->ArtworkFile);
    F->Passes->ClearColors.PaintMap = sim.GetPaintMapClearColor();
    F->Passes->AlphaModeValue = 1.0f;
    F->Paper.Init(*F->Passes);
    F->Paper.ArtworkInfo.FPaperTint = ColorWhite;
    F->Paper.ArtworkInfo.ArtworkAlphaMode = 1;
    F->Paper.ArtworkInfo.SetTextureDegree(0.4f);
    F->Display = std::make_unique<TPaintDisplay>(sim, F->Paper);
    F->Display->Wire();
    F->Renderer = std::make_unique<TArtworkRenderer>(sim, F->Paper, *F->Display);

    F->Support = std::make_unique<TSimSupport>(sim, &F->Paper);
    F->Support->Display = F->Display.get();
    F->Support->PaperDryer.IsPlayingRecording = [this] { return F->Playing; };
    F->StrokeHost = std::make_unique<TSimStrokeHost>(*F->Support);

    F->Head = std::make_unique<TBrushHead>(TBrushHead::DefaultTuftCount, TBrushHead::DefaultSegCount, F->MainMesh, F->LinkMesh);
    TBrushHead& head = *F->Head;
    head.ApplySettings(F->Model);
    head.SetStrokeHost(F->StrokeHost.get());
    head.BrushLoading->SetInitialized(true);
    // The paint maps hold premultiplied colour, so the loading hands out premultiplied colour:
    // a colour that derives a partial alpha (white derives none: clear water) lays only that
    // much pigment.
    head.BrushLoading->SetPreMultiplyAlphaMode(true);
    F->Link = std::make_unique<TBrushSimLink>(sim);

    // A selected preset's values are in the model; the brush keeps its own copies of the brush
    // panel's, and the paint load (the loading gradient) is a named value of its profile. The
    // paper's are read from the model where they are used.
    F->Presets.OnProfileApplied = [this](const TProfileSet& set, int index, const TRestoreReport& report) {
        const std::string what = std::string(set.Kind().Type) + " preset " + std::to_string(index);
        if (!report.Skipped.empty()) {
            std::string keys;
            for (const TRestoreProblem& p : report.Skipped) keys += " " + p.Key + " (" + p.Reason + ")";
            Note(what + ": entries skipped:" + keys);
        }
        if (&set == &F->Presets.Brush) F->Head->ApplySettings(F->Model);
        if (&set == &F->Presets.Colors) {
            try {
                F->Head->BrushLoading->LoadColorGradient(set.Storage(), TProfileSet::SectionName(index));
            } catch (const EQuilloraError& e) {
                Note(what + ": loading colours kept: " + e.what());
            }
        }
    };

    F->Support->OnBrushStrokeDown = [this](bool cursorCanStartStroke) {
        TBrushHead& h = *F->Head;
        // As at pointer down: the tip stripe starts where the brush is.
        const TVector3f base = h.BaseOrigin();
        h.SetStartPoint({base.x, 0, base.z});
        h.OnStrokeDown(F->Pose.Pressure, cursorCanStartStroke, F->PaperSize().x, F->PaperSize().y);
    };
    F->Support->OnBrushStrokeUp = [this](bool applyScissoring) {
        F->Head->OnStrokeUp(applyScissoring, F->PaperSize().x, F->PaperSize().y, PaperAbsorbance);
    };

    // The brush hangs at rest above the paper's centre until the recording moves it.
    F->Pose.Pos = {0, head.GetHeightFromPressure(), 0};
    head.Update(F->Frame(), F->BasePos() + F->Frame().e1 * head.AbsoluteLength(), F->BasePos(), 0, false);
}

THeadlessPlayer::~THeadlessPlayer()
{
    if (!F) return;
    // The link and the stroke host point into the simulation and its support: they go first.
    F->Link.reset();
    F->Head.reset();
    F->StrokeHost.reset();
    F->Support.reset();
    F->Renderer.reset();
    F->Display.reset();
}

void THeadlessPlayer::Note(const std::string& line)
{
    FLog.push_back(line);
    if (OnLog) OnLog(line);
}

void THeadlessPlayer::Skipped(char letter, const std::string& why)
{
    Note(std::string("command '") + letter + "' skipped: " + why);
}

const TSettingsModel& THeadlessPlayer::Settings() const { return F->Model; }

TPresetManagers& THeadlessPlayer::Presets() { return F->Presets; }

void THeadlessPlayer::SelectProfile(char letter, int Index)
{
    TProfileSet& set = letter == 'C' ? F->Presets.Colors : F->Presets.Brush;
    if (!set.SetCurrentProfile(Index))
        Skipped(letter, "no " + std::string(set.Kind().Type) + " preset " + std::to_string(Index) + " (" +
                            std::to_string(set.ProfileCount()) + " loaded)");
}

int THeadlessPlayer::PlayFile(const std::string& fileName)
{
    TStrokeRecorder recorder;
    bool settingsRefused = false;
    recorder.OnLoadConfigFromFolder = [&](const std::string& folder) {
        settingsRefused = !F->Presets.LoadConfigFromFolder(folder);
        return !settingsRefused;
    };
    if (!recorder.LoadRecordingFromFile(fileName)) {
        if (settingsRefused) throw EStrokeFileError(fileName + ": its settings cannot be applied: " + F->Presets.LastError());
        throw EStrokeFileError("Not a stroke file or painting recording (.qst, .qpt): " + fileName);
    }
    if (recorder.GetFrameCount() == 0) throw EStrokeFileError(fileName + ": the recording holds no frames");
    TStrokePlayer player(recorder, *this);
    F->Playing = true;
    const int before = FStepCount;
    bool ok = false;
    try {
        ok = player.PlayToEnd([this] { Step(); });
    } catch (...) {
        F->Playing = false;
        throw;
    }
    F->Playing = false;
    if (!ok) {
        const std::string why = recorder.PlaybackError().empty() ? "playback ended early" : recorder.PlaybackError();
        throw EQuilloraError("Playing " + fileName + " failed at " + why);
    }
    return FStepCount - before;
}

void THeadlessPlayer::Step()
{
    TBrushHead& head = *F->Head;
    const T3DFrame frame = F->Frame();
    const TVector3f base = F->BasePos();
    head.SetPressure(F->Pose.Pressure);
    if (F->PoseDeforms) head.Update(frame, base + frame.e1 * head.AbsoluteLength(), base, F->Pose.Pitch * DegToRad, false);
    F->PoseDeforms = true;
    head.UpdateFeibaiVariation();
    F->Link->Frame(head.GetFrameState(), F->MainMesh, F->LinkMesh, *head.BrushLoading);
    F->Sim.Stepper().Step(FrameSec, false);
    if (F->Support->FixLastDabRequest()) F->Support->FixLastDab();
    ++FStepCount;
}

void THeadlessPlayer::Settle(int count)
{
    F->Pose.Pressure = 0;
    for (int i = 0; i < count; ++i) Step();
}

double THeadlessPlayer::TotalWater()
{
    const std::vector<float> d0 = ReadBackFloats(F->Sim.LBMSet().Read("Dist0Map"));
    double sum = 0;
    // Channel 0 is the water held in the paper, channel 2 the standing water over it.
    for (std::size_t i = 0; i + 3 < d0.size(); i += 4) sum += double(d0[i]) + double(d0[i + 2]);
    return sum;
}

int THeadlessPlayer::SettleUntilDry(int maxSteps)
{
    // Reading the water back stalls the pipeline: look every few steps only.
    constexpr int CheckPeriod = 30;
    F->Pose.Pressure = 0;
    for (int done = 0; done < maxSteps;) {
        if (TotalWater() <= DryWaterLimit) return done;
        const int n = std::min(CheckPeriod, maxSteps - done);
        for (int i = 0; i < n; ++i) Step();
        done += n;
    }
    return maxSteps;
}

void THeadlessPlayer::RenderToPNG(const std::string& fileName)
{
    TArtworkRenderOptions options;
    options.Export = true;
    F->Renderer->RenderToPNG(fileName, options);
}

std::vector<TMapDump> THeadlessPlayer::ReadMaps()
{
    std::vector<TMapDump> maps;
    TModPaintSim& sim = F->Sim;
    for (TGLMatLibPingPong* set : {&sim.PaintMapSet(), &sim.LBMSet(), &sim.WetMaskSet(), &sim.DryPaintSet()})
        for (int i = 0; i < set->TextureCount(); ++i) {
            TGLTexture& t = set->Read(i);
            maps.push_back({set->ReadMat(i).Name(), t.Width(), t.Height(), ReadBackFloats(t)});
        }
    TGLTexture& sup = sim.SupPaintMap();
    maps.push_back({"SupPaintMap", sup.Width(), sup.Height(), ReadBackFloats(sup)});
    return maps;
}

void THeadlessPlayer::DumpMaps(const std::string& folder)
{
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) throw EQuilloraError("Cannot make the folder " + folder + ": " + ec.message());
    for (const TMapDump& m : ReadMaps()) {
        std::string bytes;
        bytes.reserve(8 + m.Texels.size() * 4);
        AppendInt32LE(bytes, m.Width);
        AppendInt32LE(bytes, m.Height);
        for (float v : m.Texels) {
            std::uint32_t u;
            std::memcpy(&u, &v, 4);
            AppendInt32LE(bytes, std::int32_t(u));
        }
        WriteFileAside((std::filesystem::path(folder) / (m.Name + ".raw")).string(), bytes);
    }
}

// ---- TPlaybackTarget

void THeadlessPlayer::ApplyBrushPost(const TBrushPost& aBrushPost, bool UpdatePhysics)
{
    F->Pose = aBrushPost;
    F->Head->SetPressure(aBrushPost.Pressure);
    if (!UpdatePhysics) {
        F->Head->UpdatePosForEffect(F->Frame(), F->BasePos());
        F->PoseDeforms = false;
    }
}

void THeadlessPlayer::ApplyBrushConfig(const TSpineConfig& aBrushConfig) { F->Head->ApplySpineConfig(aBrushConfig); }

void THeadlessPlayer::StrokeDown()
{
    // As the window's stroke start: the footprint colour starts at the brush's loading instead
    // of easing over from the last stroke's paint.
    F->Sim.FootprintColorResetRequest = true;
    F->Support->DoStrokeDown(true);
}

void THeadlessPlayer::StrokeUp() { F->Support->DoStrokeUp(); }

bool THeadlessPlayer::CanUndoRedoNow() const
{
    return !F->Head->IsStroking() && !F->Support->UndoManager().StrokeInProgress();
}

void THeadlessPlayer::SetBrushSize(int Size)
{
    // The size slider takes the value within its range; the brush reads the slider, also when
    // a later brush setting or preset applies the panel's values again.
    F->Model.SetValue(TSettingId::sFrameSlider_Brush_Size, Size);
    F->Head->SetSize(F->Model.IntValue(TSettingId::sFrameSlider_Brush_Size));
}

void THeadlessPlayer::SelectColorPreset(int Index) { SelectProfile('C', Index); }

void THeadlessPlayer::SetBrushProfile(int Index) { SelectProfile('T', Index); }

void THeadlessPlayer::SwapLayers(int Index0, int Index1)
{
    const int n = F->Paper.LayerManager.Count();
    if (Index0 < 0 || Index1 < 0 || Index0 >= n || Index1 >= n) {
        Skipped('L', "layer " + std::to_string(Index0) + " or " + std::to_string(Index1) + " does not exist");
        return;
    }
    F->Support->SwapLayersAndRefresh(Index0, Index1, true, true);
}

void THeadlessPlayer::CycleLayers(bool Forward)
{
    if (F->Paper.LayerManager.Count() != 3) {
        Skipped('L', "cycling needs three layers");
        return;
    }
    F->Support->RotateThreeLayers(Forward);
}

void THeadlessPlayer::MoveLayer(int SrcIndex, int DstIndex)
{
    const int n = F->Paper.LayerManager.Count();
    if (SrcIndex < 0 || DstIndex < 0 || SrcIndex >= n || DstIndex >= n) {
        Skipped('L', "layer " + std::to_string(SrcIndex) + " or " + std::to_string(DstIndex) + " does not exist");
        return;
    }
    F->Paper.MoveLayer(SrcIndex, DstIndex);
}

void THeadlessPlayer::PaperTranslateBegin(bool AllLayers) { F->Paper.TranslateBegin(AllLayers); }

void THeadlessPlayer::PaperTranslate(float dx, float dy)
{
    F->Paper.Translate({dx, dy}, F->PaperSize().x, F->PaperSize().y);
}

void THeadlessPlayer::PaperTranslateEnd() { F->Paper.TranslateEnd(); }

void THeadlessPlayer::StraightenBrush() { F->Head->Straighten(true); }

void THeadlessPlayer::AdjustColor(int, float) { Skipped('a', "colour adjustment belongs to the colour panel"); }

void THeadlessPlayer::ClearPaper()
{
    F->Paper.ClearContent(false, {TPaperClearFlag::pcWetPaint, TPaperClearFlag::pcSettledPaint});
}

void THeadlessPlayer::SetDepositionParam(int, float) { Skipped('d', "deposition controls belong to the colour panel"); }

void THeadlessPlayer::SetEraserControl(int Control)
{
    if (Control < 0 || Control > 2) {
        Skipped('e', "no eraser control " + std::to_string(Control));
        return;
    }
    F->Head->Eraser.SetControl(TEraserControl(Control));
}

void THeadlessPlayer::SetBrushStiffness(float Stiffness)
{
    F->Model.SetValue(TSettingId::sFrameSlider_Root_Stiff, Stiffness);
    F->Head->ApplySettings(F->Model);
}

void THeadlessPlayer::CommandBrushMode(int, float) { Skipped('h', "brush modes belong to the brush panel"); }

void THeadlessPlayer::SetLockAreaMode(int Mode) { F->Sim.Stepper().SetWetAreaLock(Mode); }

void THeadlessPlayer::LoadColorLoadingNode(int Stop, int R, int G, int B)
{
    TBrushLoading& loading = *F->Head->BrushLoading;
    auto channel = [](int v) { return TColor32(std::clamp(v, 0, 255)); };
    if (Stop < 0 || Stop >= loading.Base().StopCount()) {
        Skipped('l', "the loading gradient has no stop " + std::to_string(Stop));
        return;
    }
    loading.Base().SetColor(0xFF000000u | (channel(R) << 16) | (channel(G) << 8) | channel(B), Stop);
    loading.ResetAdjustment(true);
    F->Head->NotifyColorChange();
}

void THeadlessPlayer::CommandMoist(int Code)
{
    TPaperDryer& dryer = F->Support->PaperDryer;
    switch (Code) {
    case -2: dryer.DryCompletely(); break;
    case -1: dryer.DryGradually(); break;
    case 1: dryer.RewetPaintedArea(1.0f); break;
    case 2: dryer.WetWholePaper(); break;
    default: Skipped('m', "no moisture command " + std::to_string(Code)); break;
    }
}

void THeadlessPlayer::Redo() { F->Support->UndoManager().UserRedo(); }

void THeadlessPlayer::Undo() { F->Support->UndoManager().UserUndo(); }

void THeadlessPlayer::CommandTilt(float TiltX, float TiltY) { F->Support->SetTilt({TiltX, TiltY}); }

void THeadlessPlayer::SetMasterWetness(float Wetness, bool ApplyToEasyLevel)
{
    F->Head->SetMasterWetness(Wetness);
    if (ApplyToEasyLevel) F->Head->BrushLoading->ApplyMasterWetnessToEasyLevel();
}

void THeadlessPlayer::SetPaperTextureShift(float, float) { Skipped('x', "the paper texture shift belongs to the paper panel"); }

} // namespace quillora
