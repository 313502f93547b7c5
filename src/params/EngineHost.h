#pragma once
// The calls the engine makes into the user interface and the main window. Every
// call has a default that does nothing (or answers as a headless run would), so
// batch runs and tests work without any window.

#include <string_view>

namespace quillora {

enum class TSystemMode;

class TEngineHost {
public:
    virtual ~TEngineHost() = default;

    // Settings window.
    virtual void OnUndoBufferStackChange(bool /*isPart2*/, bool /*needRecreateUndoBuffer*/) {}
    virtual void RefreshThumbnails(bool /*layersOnly*/, bool /*force*/) {}
    virtual void ReportMemoryUsage(int /*freeMB*/) {}
    virtual void SetSystemMode(TSystemMode /*mode*/) {}
    virtual void UpdateButtonStates(bool /*paperCleared*/) {}
    virtual void OnStrokeDown() {}
    virtual void OnStrokeUp() {}
    virtual void OnViewAngleChange(float /*angleInDeg*/) {}
    virtual void OnMasterWetnessChange(int /*masterWetnessEasyLevel*/) {}
    // Paper panel: redraw after a display change.
    virtual void RefreshRendering() {}
    // Colour panel: wetness shown in the simple interface.
    virtual void DisplayWetnessInSimpleUI(float /*reloadWetness*/, float /*wetness*/) {}

    // Asks whether an artwork painted in a lite mode should be converted when the
    // full mode is chosen. Headless runs answer No: nothing is converted unasked.
    virtual bool ConfirmLiteToFullConversion() { return false; }
    // Colour panel: the operation featureName ("partial paint settling") needs the artwork in an
    // RGBA alpha mode; the window converts it with the user's consent and answers whether the
    // caller may go on. Headless runs answer No: nothing is converted unasked.
    virtual bool AskSwitchToRGBAMode(std::string_view /*featureName*/) { return false; }
    virtual void ConvertLiteToFull() {}
    // The artwork information's copy of the system mode.
    virtual void SetArtworkSystemMode(TSystemMode /*mode*/) {}

    // View caches and the main window's materials and scene objects.
    virtual void SetCacheSimplifiedMode(bool /*liteMode*/) {}
    virtual void MarkAllCachesDirtyByContent() {}
    virtual void SetMasterWetnessLiteMode(bool /*liteMode*/) {}
    virtual void LoadShadersForLiteMode() {}
    virtual void PreloadShaders(bool /*force*/) {}
    virtual void SetCacheCompositeProgram(std::string_view /*program*/) {}
    virtual void SetPaperDisplayProgram(std::string_view /*program*/) {}
    virtual void SetProxyCachedObjectsVisible(bool /*visible*/) {}
    virtual void SetScreenViewCacheEnabled(bool /*enabled*/) {}
    virtual void SetBoundaryPlanesVisible(bool /*group*/, bool /*lbm*/, bool /*mask*/, bool /*paintMap*/) {}
    virtual void RecreateSimTextures() {}
    virtual void SetFrameLoopPaused(bool /*paused*/) {}
    virtual void SetIgnoreIdlePenPackets(bool /*ignore*/) {}
    virtual void WetWholePaper() {}
    virtual void FreezeViewer() {}
    virtual void MeltViewer() {}

    // Main window: the frame loop does no GPU work while pushes outnumber pops (they nest).
    virtual void PushPauseGPU() {}
    virtual void PopPauseGPU() {}
    // A notice the user must see: a toast, or a message box.
    virtual void ShowNotification(std::string_view /*title*/, std::string_view /*message*/) {}
    // The brush hint shows the eye-dropper's indicator instead of the brush's.
    virtual void SetBrushHintShowForEyeDropper(bool /*on*/) {}

    // The console.
    virtual void Display(std::string_view /*message*/) {}

    // A picture larger than the paper is imported: "Expand paper to accommodate import image?"
    // Headless runs answer No: the paper keeps its size and the picture is cropped.
    virtual bool AskExpandPaperForImport(std::string_view /*question*/) { return false; }

    // ---- GPU fault recovery
    // An error the user is told of, with a tip on what happens next (the usage log's report).
    virtual void ReportError(std::string_view /*message*/, std::string_view /*tip*/) {}
    // A fault came while the pen was down: the window's brush state leaves the stroke.
    virtual void RecoverFromBrushDown() {}
    // The paper was made anew at another size: the view shows all of it again.
    virtual void ResetView() {}
    // Recovery failed: may the program restart? Headless runs answer No and go on.
    virtual bool AskRestartApp(std::string_view /*question*/) { return false; }
    virtual void RestartApp() {}
};

// The host used when nobody installed one.
TEngineHost& NullEngineHost();

} // namespace quillora
