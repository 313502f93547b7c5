#pragma once
// TToolWindowsController: the tool windows and panels the main window hosts. The colour panel
// ("Paint Load") and the brush panel with the pressure-curve dialog; the layers window, which
// holds the picture panels too; the paper operations window with the settling timer; the paper
// material panel; the special-effects window and its sequence output; the oil-paint window; the
// navigator ("Whole View") and the paper grid over the canvas. Each window is made once the
// painting exists, docks to the main window, comes back where the painter left it, and is freed
// at shutdown with the canvas's context current. The window hosts it: the painting, the canvas,
// the frames, the commands and the layout its windows dock in.

#include "view/PaperGrid.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QMainWindow;
class QOpenGLWidget;

namespace quillora {

class TGLSceneViewer;

class IBatchHost;
class TActionRegistry;
class TBitmap32;
class TBrushPanelHost;
class TCanvasCamera;
class TColorPanelHost;
class TConfigStore;
class TFormBrush;
class TFormColors;
class TFormDockable;
class TFormHUDSettlePaint;
class TFrameLoopController;
class TFrBrush;
class TFrColors;
class TFrLayers;
class TFrOilPaint;
class TFrPaperMat;
class TFrPaperOp;
class TFrSFX;
class TInputManager;
class TLayersPanelHost;
class TMainCommands;
class TNavigator;
class TNavigatorHost;
class TOilPaintPanelHost;
class TPaintingSession;
class TPaperMatPanelHost;
class TPaperOpPanelHost;
class TPictureAidsController;
class TScreenCache;
class TSFXPanelHost;
class TStrokeRecorder;
class TWindowLayoutController;
enum class TQuarter : std::uint8_t;
struct TDim2D;
struct TSnapshotParams;

class TToolWindowsHost {
public:
    virtual ~TToolWindowsHost() = default;
    // The window the tool windows dock to: their parent and the target their edges snap to.
    virtual QMainWindow& LaidOutWindow() = 0;
    // The painting; null until it exists and after shutdown.
    virtual TPaintingSession* Session() const = 0;
    // The canvas: GL work of the panels makes it current, their changes repaint it.
    virtual TGLSceneViewer* CanvasWidget() const = 0;
    virtual const TCanvasCamera& Camera() const = 0;
    // The commands the panels run, and the rows the windows' toggles bind.
    virtual TMainCommands& Commands() = 0;
    // The panels follow the painting in frame steps; the grid draws in a render hook.
    virtual TFrameLoopController& Frames() = 0;
    // Where a tool window comes back as the painter left it.
    virtual TWindowLayoutController& Layout() = 0;
    // The snapshotter (layer thumbnails), picture files and the export's choices.
    virtual TPictureAidsController& Aids() = 0;
    virtual TInputManager& InputManager() = 0;
    // The stroke recorder: the paper material panel records its commands into it.
    virtual TStrokeRecorder& Recorder() = 0;
    virtual TScreenCache* ScreenCaching() const = 0;
    virtual void UpdateAllCache() = 0;
    virtual void ResetIdle() = 0;
    virtual void SetNeedPromptSave(bool value) = 0;
    // A modal dialog shows: the frames wait for its answer.
    virtual void SetPauseForDialogInteraction(bool value) = 0;
    virtual bool Stroking() const = 0;
    virtual int UserLevel() const = 0;
    virtual TQuarter BrushQuarter() const = 0;
    // Where the tool windows keep their places and choices between runs (null: nowhere).
    virtual TConfigStore* FormValuesStore() const = 0;
    // A settings observer that ends with the painting.
    virtual void AddSettingsObserver(std::uint32_t token) = 0;
    // The paper has a new size: the view, the caches and the panels follow.
    virtual void PaperSizeChanged() = 0;
    // The whole painting at size, as the navigator shows it (empty when it cannot be made now).
    virtual TBitmap32 RenderWholeView(TDim2D size) = 0;
    // The effects panel's palette answers as the colour panel's host does.
    virtual std::unique_ptr<TColorPanelHost> MakeColorPanelHost() = 0;
    // The sequence output runs through the window, with the export dialog's choices.
    virtual std::unique_ptr<IBatchHost> MakeBatchHost(std::function<TSnapshotParams()> params) = 0;
};

class TToolWindowsController {
public:
    explicit TToolWindowsController(TToolWindowsHost& host);
    ~TToolWindowsController();
    TToolWindowsController(const TToolWindowsController&) = delete;
    TToolWindowsController& operator=(const TToolWindowsController&) = delete;

    // The rows that are the tool windows' whatever window is made (the paper operations' keys).
    // The windows' own toggles are bound as each window is made.
    void BindActions(TActionRegistry& actions);

    // ---- colour panel
    // The colour panel in its dockable window "Paint Load", made by the window's parts as soon as
    // the painting exists; its paint loading runs in the frame loop while a colour source is held.
    void ReceiveColorPanel(std::unique_ptr<TColorPanelHost> host, TFrColors& panel, TFormColors& form);
    TFrColors* ColorPanel() const { return FColorPanel; }
    // ---- brush panel
    // The brush panel in its dockable window "Brush", made by the window's parts as soon as the
    // painting exists; its presets are the user's Brush.cfg.
    void ReceiveBrushPanel(std::unique_ptr<TBrushPanelHost> host, TFrBrush& panel, TFormBrush& form);
    TFrBrush* BrushPanel() const { return FBrushPanel; }
    // The brush panel's "Adjustment Curve": the pen's pressure curve in its dialog.
    void ShowPressureCurveDialog();
    // The colour and brush windows fade while the pen works over the canvas.
    void FadeFloatingToolWindows();
    // The colour panel goes first (it works on the painting's loading), then the brush panel.
    void FreeColorAndBrushPanels();
    // Stores the brush presets as the painter left them.
    void StoreBrushPresets();

    // ---- the layers panel: its tool window hosts the overlay and underlay pictures
    TFrLayers* LayersPanel() const { return FLayersPanel; }
    TFormDockable* LayersWindow() const { return FFormLayers; }
    // The layers window shown and raised (F5 toggles it).
    void ShowLayersWindow();
    // The layers panel's host (it answers the layer commands too) and its window.
    std::unique_ptr<TLayersPanelHost> MakeLayersHost();
    // The layers panel, its host and its window, made by the window's parts with the painting.
    void ReceiveLayersPanel(std::unique_ptr<TLayersPanelHost> host, TFrLayers& panel, TFormDockable& form);
    void FreeLayersPanel();

    // ---- paper operations window
    TFrPaperOp* PaperOpPanel() const { return FPaperOpPanel; }
    TFormDockable* PaperOpWindow() const { return FFormPaperOp; }
    void CreatePaperOpPanel();
    void ShowPaperOpWindow();
    void FreePaperOpPanel();
    // The settling timer (the brush panel's timer button shows and hides it).
    TFormHUDSettlePaint* SettleTimerWindow() const { return FSettleTimer; }
    void ShowSettleTimer(bool on);
    // The paper has a new size: the size display, the layer thumbnails and the navigator follow.
    void PaperSizeChanged();

    // ---- the paper grid (the settings window's "Paper Grid")
    TPaperGrid& PaperGrid() { return FPaperGrid; }
    void CreatePaperGrid();
    void FreePaperGrid();

    // ---- the navigator ("Whole View")
    TNavigator* Navigator() const { return FNavigator.get(); }
    void CreateNavigator();
    void FreeNavigator();

    // ---- the special-effects window (control maps, timed runs, floating ink)
    // The effects' and oil display's presets opened as the painting is made (their last presets
    // are in the model before the first frame), the rows their panels answer watched, and their
    // windows' toggles bound: each window is made on first use, the effects window at once only
    // when it has something to show (the maps of the last run, the floating ink's palette).
    void OpenEffectPresets();
    // Null until the window is first used.
    TFrSFX* SFXPanel() const { return FSFXPanel; }
    TFormDockable* SFXWindow() const { return FFormSFX; }
    // Made once: at start (atStart: placed with the main window's stored layout) or on first use
    // (placed where it was without moving the other windows).
    void CreateSFXPanel(bool atStart = false);
    void ShowSFXWindow();
    void FreeSFXPanel();
    // "Output...": the export choices, the output folder, then one run per control map of the
    // sequence, each result written as a picture.
    void ShowSFXSequenceOutput();
    // Optional: the tests' answer instead of the folder dialog: the folder the sequence is
    // written to ("" cancelled).
    std::function<std::string()> ChooseSequenceFolder;

    // ---- the oil-paint window (the oil display's switch, values and presets)
    // Null until the window is first used.
    TFrOilPaint* OilPaintPanel() const { return FOilPaintPanel; }
    TFormDockable* OilPaintWindow() const { return FFormOilPaint; }
    void CreateOilPaintPanel();
    void FreeOilPaintPanel();

    // ---- the paper material panel
    TFrPaperMat* PaperMatPanel() const { return FPaperMatPanel; }
    TFormDockable* PaperMatWindow() const { return FFormPaperMat; }
    void ShowPaperMatWindow();  // F3 toggles it
    void CreatePaperMatPanel();  // once; the window's parts make it with the other panels
    void FreePaperMatPanel();

    // The painter's level: the panels show the pages it admits.
    void SetUserLevel(int level);
    // What the panels keep between runs, stored as quitting does.
    void StorePanelValues();

    // A rolled-up tool window the pointer comes onto while a stroke runs stays rolled up; its
    // hover delay starts only once the stroke is over.
    void KeepRolledUpWhileStroking(TFormDockable& window);

private:
    // Docks a tool window to the main window, its edges snapping to it; it keeps rolled up while
    // a stroke runs.
    void Dock(TFormDockable& window);
    // A docked window takes a tab beside the other tool windows; a floating one shows and rises.
    void ShowDocked(TFormDockable& window);
    // A tool window made after start takes its stored place without the other windows moving.
    void RestoreLateToolWindow(TFormDockable& window);
    // The painting's view follows a change the effects or oil display show.
    void EffectContentChanged();

    TToolWindowsHost& FHost;
    // ---- colour panel
    std::unique_ptr<TColorPanelHost> FColorHost;
    TFrColors* FColorPanel = nullptr;  // owned by its window
    TFormColors* FFormColors = nullptr;
    // ---- brush panel
    std::unique_ptr<TBrushPanelHost> FBrushHost;
    TFrBrush* FBrushPanel = nullptr;  // owned by its window
    TFormBrush* FFormBrush = nullptr;
    // ---- layers
    std::unique_ptr<TLayersPanelHost> FLayersHost;
    TFrLayers* FLayersPanel = nullptr;  // owned by its window
    TFormDockable* FFormLayers = nullptr;
    // ---- paper operations
    std::unique_ptr<TPaperOpPanelHost> FPaperOpHost;
    TFrPaperOp* FPaperOpPanel = nullptr;  // owned by its window
    TFormDockable* FFormPaperOp = nullptr;
    TFormHUDSettlePaint* FSettleTimer = nullptr;
    // ---- paper grid
    TPaperGrid FPaperGrid;
    // ---- navigator
    std::unique_ptr<TNavigatorHost> FNavigatorHost;
    std::unique_ptr<TNavigator> FNavigator;
    // ---- special effects
    std::unique_ptr<TSFXPanelHost> FSFXHost;
    TFrSFX* FSFXPanel = nullptr;  // owned by its window
    TFormDockable* FFormSFX = nullptr;
    // ---- oil paint
    std::unique_ptr<TOilPaintPanelHost> FOilPaintHost;
    TFrOilPaint* FOilPaintPanel = nullptr;  // owned by its window
    TFormDockable* FFormOilPaint = nullptr;
    // ---- paper material
    std::unique_ptr<TPaperMatPanelHost> FPaperMatHost;
    TFrPaperMat* FPaperMatPanel = nullptr;  // owned by its window
    TFormDockable* FFormPaperMat = nullptr;
};

} // namespace quillora
