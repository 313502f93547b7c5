#pragma once
// TDisplaySettingsController: the main window's display and mode settings. The frame limit, the
// live context's debug output, the short deposition pause, how the mouse moves the brush (in
// screen or scene space), the brush's opacity and its own layer, the dot cursor, the look of the
// brush-details level, the painter's level, the lite mode, the client size, and the system pause
// that everything running with the frames follows. The window hosts it: the painting, the
// canvas, the frames, the heads-up layer and the brush visuals that show these settings.

#include "params/BrushDetails.h"

#include <QTimer>

#include <functional>
#include <string>
#include <vector>

class QMainWindow;
class QOpenGLWidget;

namespace quillora {

class TGLSceneViewer;

class TBrushVisualsController;
class TCanvasCamera;
class TFrameLoopController;
class THUDController;
class TPaintingSession;
class TScreenCache;
class TToolWindowsController;

class TDisplaySettingsHost {
public:
    virtual ~TDisplaySettingsHost() = default;
    // The painting; null until it exists and after shutdown.
    virtual TPaintingSession* Session() const = 0;
    // The window: its screen gives the dot cursor's size, its size the client area's.
    virtual QMainWindow& LaidOutWindow() = 0;
    // The canvas: its live context takes the debug output.
    virtual TGLSceneViewer* CanvasWidget() const = 0;
    virtual const TCanvasCamera& Camera() const = 0;
    virtual TFrameLoopController& Frames() = 0;
    // The dot cursor, the brush fader and the viewer's arrow; the icons the level shows.
    virtual THUDController& HUD() = 0;
    virtual const THUDController& HUD() const = 0;
    // The brush's look: its shader and its handle.
    virtual TBrushVisualsController& BrushVisuals() = 0;
    virtual const TBrushVisualsController& BrushVisuals() const = 0;
    // The panels that show pages by the painter's level.
    virtual TToolWindowsController& Tools() = 0;
    virtual TScreenCache* ScreenCaching() const = 0;
    virtual void RepaintCanvas() = 0;
    virtual void UpdateFPSOrZoomDisplay() = 0;
    // Start-up's Init ran.
    virtual bool Initialized() const = 0;
    // The painting could not be made: nothing pauses or resumes any more.
    virtual bool FatalError() const = 0;
};

class TDisplaySettingsController {
public:
    explicit TDisplaySettingsController(TDisplaySettingsHost& host);
    TDisplaySettingsController(const TDisplaySettingsController&) = delete;
    TDisplaySettingsController& operator=(const TDisplaySettingsController&) = delete;

    int GLSceneFPSLimit() const;
    void SetGLSceneFPSLimit(int limit);
    // Debug output of the canvas's live context into the console; asked while frames are
    // stopped it is only remembered and applied by the start-up timer (ApplyRelayedDebugContext).
    bool DebugContext() const { return FDebugContextOn; }
    void SetDebugContext(bool value);
    bool RelayDebugContext() const { return FRelayDebugContext; }
    void ApplyRelayedDebugContext();
    const std::vector<std::string>& GLDebugMessages() const { return FGLDebugMessages; }
    // A short hold of the deposition (half a second, then it lets go by itself).
    bool PauseDeposition() const { return FPauseDeposition; }
    void SetPauseDeposition(bool value);
    void StopTimers() { FPauseDepositionTimer.stop(); }

    enum class TMouseControlMode { mcSceneSpace, mcScreenSpace };
    TMouseControlMode MouseControlMode() const { return FMouseControlMode; }
    void SetMouseControlMode(TMouseControlMode mode);
    // A brush the mouse moves in scene space starts in the middle of the view.
    void PositionBrushToScreenCenter();
    // As the brush shows: halved when it is drawn straight into the picture (no brush layer).
    float BrushOpacity() const { return FUseBrushLayer ? FBrushOpacity : FBrushOpacity * 0.5f; }
    void SetBrushOpacity(float value) { FBrushOpacity = value; }
    bool UseBrushLayer() const { return FUseBrushLayer; }
    void SetUseBrushLayer(bool value) { FUseBrushLayer = value; }
    void UpdateUseBrushLayer(bool usingSeparateLayer, int brushUILevel);
    float DotCursorPixels() const { return FDotCursorVisible ? FDotCursorPixels : 0; }  // 0: hidden
    // The setting's value, kept for a change of screen.
    float DotCursorSize() const { return FDotCursorSize; }
    void SetDotCursorSize(float size);
    bool DotCursorVisible() const { return FDotCursorVisible; }
    void SetDotCursorVisible(bool value);
    // The brush-details level's look (the settings window applies it): the dot cursor, the
    // handle's model or collar alone, the tufts' drawing, the brush's layer and its fading, the
    // canvas's arrow; moveBrushToCentre puts a brush the mouse moves in scene space back in the
    // middle of the view.
    void ApplyBrushUILook(const TBrushUILook& look, int level, bool moveBrushToCentre);
    void SetBrushVisualShader(TBrushShader shader);
    TBrushShader BrushVisualShader() const;
    // The canvas shows the arrow, not the scene's cursor (the lowest brush-details levels).
    bool ViewerArrow() const;
    void SetClientDimensions(int newClientWidth, int newClientHeight);
    int UserLevel() const { return FUserLevel; }
    void SetUserLevel(int level);  // the developers' caption button follows it
    bool LiteMode() const { return FLiteMode; }
    void SetLiteMode(bool value) { FLiteMode = value; }
    // Pauses or resumes everything that runs with the frames; the frames themselves run only
    // while no pause source holds them. Nothing after a fatal error.
    void SetPauseSystem(bool value, bool pauseStylus, bool doGSensor);
    std::vector<std::function<void(bool paused, bool doGSensor)>> OnPauseSystem;

private:
    void ApplyDebugContext(bool value);
    static void GLDebugCallback(unsigned source, unsigned type, unsigned id, unsigned severity, int length,
                                const char* message, const void* user);

    TDisplaySettingsHost& FHost;
    bool FRelayDebugContext = false, FDebugContextOn = false;
    std::vector<std::string> FGLDebugMessages;
    bool FPauseDeposition = false;
    QTimer FPauseDepositionTimer;
    TMouseControlMode FMouseControlMode = TMouseControlMode::mcScreenSpace;
    bool FUseBrushLayer = true;
    float FBrushOpacity = 1.0f;
    float FDotCursorPixels = 0;
    float FDotCursorSize = 0;
    bool FDotCursorVisible = true;
    int FUserLevel = 0;
    bool FLiteMode = false;
    bool FLastPauseSystem = false;
};

} // namespace quillora
