#pragma once
// The calls the engine makes into the user interface and the main window. Every host answers
// each of them: the main window's (its own windows, or the named stand-ins of windows still to
// be built), or THeadlessEngineHost for runs without a window.

#include <string_view>

namespace quillora {

enum class TSystemMode;

class TEngineHost {
public:
    virtual ~TEngineHost() = default;

    // Settings window.
    virtual void OnUndoBufferStackChange(bool isPart2, bool needRecreateUndoBuffer) = 0;
    virtual void RefreshThumbnails(bool layersOnly, bool force) = 0;
    virtual void ReportMemoryUsage(int freeMB) = 0;
    virtual void SetSystemMode(TSystemMode mode) = 0;
    virtual void UpdateButtonStates(bool paperCleared) = 0;
    virtual void OnStrokeDown() = 0;
    virtual void OnStrokeUp() = 0;
    virtual void OnViewAngleChange(float angleInDeg) = 0;
    virtual void OnMasterWetnessChange(int masterWetnessEasyLevel) = 0;
    // Paper panel: redraw after a display change.
    virtual void RefreshRendering() = 0;
    // Colour panel: wetness shown in the simple interface.
    virtual void DisplayWetnessInSimpleUI(float reloadWetness, float wetness) = 0;

    // Asks whether an artwork painted in a lite mode should be converted when the
    // full mode is chosen. Headless runs answer No: nothing is converted unasked.
    virtual bool ConfirmLiteToFullConversion() = 0;
    // Colour panel: the operation featureName ("partial paint settling") needs the artwork in an
    // RGBA alpha mode; the window converts it with the user's consent and answers whether the
    // caller may go on. Headless runs answer No: nothing is converted unasked.
    virtual bool AskSwitchToRGBAMode(std::string_view featureName) = 0;
    virtual void ConvertLiteToFull() = 0;
    // The artwork information's copy of the system mode.
    virtual void SetArtworkSystemMode(TSystemMode mode) = 0;

    // View caches and the main window's materials and scene objects.
    virtual void SetCacheSimplifiedMode(bool liteMode) = 0;
    virtual void MarkAllCachesDirtyByContent() = 0;
    virtual void SetMasterWetnessLiteMode(bool liteMode) = 0;
    virtual void LoadShadersForLiteMode() = 0;
    virtual void PreloadShaders(bool force) = 0;
    virtual void SetCacheCompositeProgram(std::string_view program) = 0;
    virtual void SetPaperDisplayProgram(std::string_view program) = 0;
    virtual void SetProxyCachedObjectsVisible(bool visible) = 0;
    virtual void SetScreenViewCacheEnabled(bool enabled) = 0;
    virtual void SetBoundaryPlanesVisible(bool group, bool lbm, bool mask, bool paintMap) = 0;
    virtual void RecreateSimTextures() = 0;
    virtual void SetFrameLoopPaused(bool paused) = 0;
    virtual void SetIgnoreIdlePenPackets(bool ignore) = 0;
    virtual void WetWholePaper() = 0;
    virtual void FreezeViewer() = 0;
    virtual void MeltViewer() = 0;

    // Main window: the frame loop does no GPU work while pushes outnumber pops (they nest).
    virtual void PushPauseGPU() = 0;
    virtual void PopPauseGPU() = 0;
    // A notice the user must see: a toast, or a message box.
    virtual void ShowNotification(std::string_view title, std::string_view message) = 0;
    // The brush hint shows the eye-dropper's indicator instead of the brush's.
    virtual void SetBrushHintShowForEyeDropper(bool on) = 0;

    // The console.
    virtual void Display(std::string_view message) = 0;

    // A picture larger than the paper is imported: "Expand paper to accommodate import image?"
    // Headless runs answer No: the paper keeps its size and the picture is cropped.
    virtual bool AskExpandPaperForImport(std::string_view question) = 0;

    // ---- GPU fault recovery
    // An error the user is told of, with a tip on what happens next (the usage log's report).
    virtual void ReportError(std::string_view message, std::string_view tip) = 0;
    // A fault came while the pen was down: the window's brush state leaves the stroke.
    virtual void RecoverFromBrushDown() = 0;
    // The paper was made anew at another size: the view shows all of it again.
    virtual void ResetView() = 0;
    // Recovery failed: may the program restart? Headless runs answer No and go on.
    virtual bool AskRestartApp(std::string_view question) = 0;
    virtual void RestartApp() = 0;
};

// The host of runs without a window (the render tool, benchmarks, tests): nothing to show, and
// every question answered No, so nothing is converted, expanded or restarted unasked.
class THeadlessEngineHost : public TEngineHost {
public:
    void OnUndoBufferStackChange(bool /*isPart2*/, bool /*needRecreateUndoBuffer*/) override {}
    void RefreshThumbnails(bool /*layersOnly*/, bool /*force*/) override {}
    void ReportMemoryUsage(int /*freeMB*/) override {}
    void SetSystemMode(TSystemMode /*mode*/) override {}
    void UpdateButtonStates(bool /*paperCleared*/) override {}
    void OnStrokeDown() override {}
    void OnStrokeUp() override {}
    void OnViewAngleChange(float /*angleInDeg*/) override {}
    void OnMasterWetnessChange(int /*masterWetnessEasyLevel*/) override {}
    void RefreshRendering() override {}
    void DisplayWetnessInSimpleUI(float /*reloadWetness*/, float /*wetness*/) override {}
    bool ConfirmLiteToFullConversion() override { return false; }
    bool AskSwitchToRGBAMode(std::string_view /*featureName*/) override { return false; }
    void ConvertLiteToFull() override {}
    void SetArtworkSystemMode(TSystemMode /*mode*/) override {}
    void SetCacheSimplifiedMode(bool /*liteMode*/) override {}
    void MarkAllCachesDirtyByContent() override {}
    void SetMasterWetnessLiteMode(bool /*liteMode*/) override {}
    void LoadShadersForLiteMode() override {}
    void PreloadShaders(bool /*force*/) override {}
    void SetCacheCompositeProgram(std::string_view /*program*/) override {}
    void SetPaperDisplayProgram(std::string_view /*program*/) override {}
    void SetProxyCachedObjectsVisible(bool /*visible*/) override {}
    void SetScreenViewCacheEnabled(bool /*enabled*/) override {}
    void SetBoundaryPlanesVisible(bool /*group*/, bool /*lbm*/, bool /*mask*/, bool /*paintMap*/) override {}
    void RecreateSimTextures() override {}
    void SetFrameLoopPaused(bool /*paused*/) override {}
    void SetIgnoreIdlePenPackets(bool /*ignore*/) override {}
    void WetWholePaper() override {}
    void FreezeViewer() override {}
    void MeltViewer() override {}
    void PushPauseGPU() override {}
    void PopPauseGPU() override {}
    void ShowNotification(std::string_view /*title*/, std::string_view /*message*/) override {}
    void SetBrushHintShowForEyeDropper(bool /*on*/) override {}
    void Display(std::string_view /*message*/) override {}
    bool AskExpandPaperForImport(std::string_view /*question*/) override { return false; }
    void ReportError(std::string_view /*message*/, std::string_view /*tip*/) override {}
    void RecoverFromBrushDown() override {}
    void ResetView() override {}
    bool AskRestartApp(std::string_view /*question*/) override { return false; }
    void RestartApp() override {}
};

// The one headless host, used where nobody installed another.
TEngineHost& HeadlessEngineHost();

} // namespace quillora
