#pragma once
// THeadlessPlayer: plays a stroke recording through a painting session without a window, then
// lets the paint settle and writes the artwork as a picture (the render tool, the determinism
// tests and the playback benchmark use it). It plays through the session's playback target
// (TEnginePlaybackTarget), the one the window derives its own from: each recorded pose, stroke
// begin and end and command reaches the brush head, the simulation and the paper as the pen and
// the panels would have caused it. A painting
// recording's colour, brush and paper presets are loaded before it plays, and its preset
// commands select among them. Commands that need the panels (colour adjustment, deposition and
// brush-mode controls, paper texture shift) are logged and skipped.
//
// Needs a current GL context for its whole life (construction included); GL thread only.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/session/PaintingSession.h"
#include "playback/EnginePlaybackTarget.h"

namespace quillora {

// The session's size, grids and paper.
using THeadlessPlayerOptions = TPaintingSessionOptions;

class THeadlessPlayer {
public:
    // Builds the painting session (see TPaintingSession: its failures are the player's).
    explicit THeadlessPlayer(const THeadlessPlayerOptions& options = {});
    ~THeadlessPlayer();
    THeadlessPlayer(const THeadlessPlayer&) = delete;
    THeadlessPlayer& operator=(const THeadlessPlayer&) = delete;

    // Loads a stroke file (.qst) or painting recording (.qpt) and plays it to its end, one
    // simulation step per frame. A recording's settings (its colour, brush and paper presets)
    // are applied first. A missing or bad file throws EStrokeFileError before anything is
    // painted; so do settings that cannot be applied, and then no setting changes. An error
    // while playing throws EQuilloraError naming the frame. Returns the number of frames played.
    int PlayFile(const std::string& fileName);
    // One frame without a recorded pose: the brush follows its last pose, the paint moves.
    void Step();
    // The sprayer button down (or up) while the recording plays: the pen sprays ink drops.
    void SetSprayerMode(bool on);
    // Steps count frames with the brush lifted.
    void Settle(int count);
    // Steps until the paper holds no more standing water than DryWaterLimit, at most maxSteps;
    // returns the steps taken (maxSteps when it never dried).
    int SettleUntilDry(int maxSteps);
    // Total water of the active layer (Dist0Map summed over the lattice).
    double TotalWater();

    // The artwork as the exported picture shows it, written through a temporary file renamed
    // over fileName. Throws EQuilloraError naming the file.
    void RenderToPNG(const std::string& fileName);
    // The active layer's simulation maps (water, wet mask, paint, dry maps, supplement), read back.
    std::vector<TMapDump> ReadMaps();
    // Writes every map of ReadMaps as "<folder>/<Name>.raw": width and height as little-endian
    // signed 32-bit, then the texels as float32 RGBA, the whole texture in one run (the texture
    // dump form of documents whose every map is stored as floats). Each file goes through a
    // temporary file. Throws EQuilloraError naming the file.
    void DumpMaps(const std::string& folder);
    // The artwork as a document (".qaw" added when missing) with its preview, packed at once.
    // Throws EQuilloraError with the reason; an older document is then left as it was.
    void SaveArtwork(const std::string& fileName);
    // Replaces the artwork by a document's. The player's size must be the document's
    // (DocumentDimensions); throws EQuilloraError naming the problem, the artwork unchanged.
    void LoadArtwork(const std::string& fileName);

    // The settings the brush, the simulation and the paper read, and the preset sets that
    // write into them.
    const TSettingsModel& Settings() const;
    TPresetManagers& Presets();

    // Frames and simulation steps since construction.
    int StepCount() const;
    // After every frame PlayFile plays: frames played so far of the recording's total.
    std::function<void(int played, int total)> OnProgress;
    // The painting the recording plays into.
    TPaintingSession& Session() { return *FSession; }
    // Lines about commands that were skipped and why (also handed to OnLog).
    const std::vector<std::string>& Log() const { return FLog; }
    std::function<void(const std::string&)> OnLog;

    // Below this much water in total (Dist0Map units summed) the paper counts as dry.
    static constexpr double DryWaterLimit = TPaintingSession::DryWaterLimit;

    // What the played recording's calls act on.
    TEnginePlaybackTarget& Target() { return *FTarget; }

private:
    void Note(const std::string& line);

    std::unique_ptr<TPaintingSession> FSession;
    std::unique_ptr<TEnginePlaybackTarget> FTarget;
    std::vector<std::string> FLog;
};

} // namespace quillora
