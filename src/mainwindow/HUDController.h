#pragma once
// THUDController: the heads-up layer over the canvas. The icon bar and its commands, the brush
// hint and fader, the middle-button and dial menus, the geometric aid, quick-stroke mode, the
// display snap-down, the loading indicator beside the brush and the developers' texture
// inspector; their share of the pointer dispatch, the frame step and the drawing, and the clock
// that animates them. It is the commands' heads-up part (THeadsUpCommands). The window hosts it:
// the painting, the canvas, the frames, the pointer's state and the brand logo's place.

#include "mainwindow/CommandContracts.h"
#include "view/HUDScene.h"

#include <QElapsedTimer>
#include <QPointF>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QTimer>

#include <glm/vec2.hpp>

#include <cstdint>
#include <memory>
#include <vector>

class QAction;
class QMenu;
class QOpenGLWidget;
class QToolButton;
class QWidget;

namespace quillora {

class TGLSceneViewer;

class TBrushVisualsController;
class TCanvasViewController;
class TCursorManager;
class TFrameLoopController;
class TGLMaterialLibrary;
class TGLPaperQuad;
class TInputManager;
class TPaintingSession;
class TSCFormChrome;
class TScreenCache;
class TSCursor;
struct TViewCaches;

class THUDHost {
public:
    virtual ~THUDHost() = default;
    // The painting; null until it exists and after shutdown.
    virtual TPaintingSession* Session() const = 0;
    virtual TGLSceneViewer* CanvasWidget() const = 0;
    // The window's frame: the inspector's button sits in its caption bar; menus are its children.
    virtual TSCFormChrome* Chrome() const = 0;
    virtual QWidget& MenuParent() = 0;
    virtual float DPIScale() const = 0;
    virtual int UserLevel() const = 0;
    virtual bool LiteMode() const = 0;
    virtual bool ShuttingDown() const = 0;
    // The menu action of a command row (icons run their rows through it); null when unknown.
    virtual QAction* CommandAction(const QString& name) = 0;
    virtual TFrameLoopController& Frames() = 0;
    virtual TCanvasViewController& View() = 0;
    virtual const TBrushVisualsController& BrushVisuals() const = 0;
    virtual TInputManager& InputManager() = 0;
    virtual TCursorManager& CursorManager() = 0;
    virtual TSCursor& SceneCursorRef() = 0;
    virtual bool PauseForDialogInteraction() const = 0;
    virtual void ResetIdle() = 0;
    // ---- the pointer's state
    virtual bool Stroking() const = 0;
    virtual bool UserPanning() const = 0;
    // A pan, zoom, turn or gesture of the view is in progress.
    virtual bool ViewBeingChanged() const = 0;
    // The pointer left the canvas: it is over no icon.
    virtual bool PointerOutside() const = 0;
    virtual bool RightButtonDown() const = 0;
    virtual bool RightDragRotatedBrush() const = 0;
    virtual bool ScreenSpaceControl() const = 0;
    // A recording or its playback moves the brush (this frame included).
    virtual bool PlaybackOwnsBrush() const = 0;
    virtual float GetPixelScaling() const = 0;
    // ---- the brush as the fader shows it
    virtual void SetBrushOpacity(float value) = 0;
    // ---- the view caches
    virtual TScreenCache* ScreenCaching() const = 0;
    virtual void UpdateAllCache() = 0;
    // The screen cache's extra buffers and the view caches (the inspector's planes); null before
    // the painting.
    virtual TGLMaterialLibrary* ScreenCacheExtras() const = 0;
    virtual TViewCaches* ViewCaches() const = 0;
    // ---- the underlay picture: the layers window's underlay control shows it in full (the
    // anti-aliased display's snap-down draws the paint through it).
    virtual void SetUnderlayPictureAlpha1() = 0;
    // ---- the brand logo, placed by the window's layout
    virtual QPoint BrandnamePosition() const = 0;
    virtual QSize BrandnameSize() const = 0;
    virtual bool BrandVisible() const = 0;
    virtual void UpdateBrandnamePosition(bool iconsOnLeft, int viewerWidth, int viewerHeight) = 0;
    // The painting's settings observer ends with the painting.
    virtual void AddSettingsObserver(std::uint32_t token) = 0;
};

class THUDController : private THeadsUpCommands {
public:
    explicit THUDController(THUDHost& host);
    ~THUDController() override;
    THUDController(const THUDController&) = delete;
    THUDController& operator=(const THUDController&) = delete;

    // Makes the heads-up branch, its clock and the inspector's menu (with the window); its render
    // hook and frame step join the frames.
    void Create();
    // The branch's textures and programs go, with the canvas's context made current.
    void Release();
    // The commands' heads-up part.
    THeadsUpCommands& Commands() { return *this; }

    // The heads-up branch (null before Create and after Release).
    THUDScene& Scene() { return *FScene; }
    const THUDScene& Scene() const { return *FScene; }
    bool HasScene() const { return FScene != nullptr; }
    TIconManager& IconManager() { return FScene->IconManager; }
    // Rebuilds the icon bar: the full set, or undo and clear only.
    void CreateIcons(bool simpleMode);
    // A press at pos may start a stroke: not on a shown icon, no view change in progress, no
    // list menu up, the eye-dropper off.
    bool CursorCanStartStroke(QPointF pos) const;
    // Compiles and draws the quick-stroke display programs off-screen, once per run.
    void PreloadQSMShaders();
    bool QSMShaderPreloaded() const { return FQSMShaderPreloaded; }
    void SetGeometricAidEnabled(bool on);
    // The dot cursor: a dot of that many view pixels at the pointer while it is over the canvas;
    // 0 hides it.
    void SetDotCursorPixels(float pixels) { FDotCursorPixels = pixels; }
    float DotCursorPixels() const { return FDotCursorPixels; }
    // The painter's view of the canvas with the heads-up layer left out (benchmarks).
    bool Visible = true;
    void Render();
    // The texture inspector (developers): the painting's textures as planes over the canvas.
    bool TextureInspectorVisible() const { return FTextureInspectorVisible; }
    void SetTextureInspectorVisible(bool v);
    // The channel the inspector's program shows: 0 colour, 1 red, 2 green, 3 blue, 4 alpha.
    void SetDebugShowChannel(int mode);
    // Rebuilds the planes from the painting's textures (undoBufferOnly: the undo and redo
    // planes, unless the cache option changed).
    void ShowDebugPlanes(bool undoBufferOnly);
    // The undo stack changed: the inspector's undo and redo planes show its slots as they now are
    // when asked to follow them, else they go (a slot they showed may have been freed).
    void UndoSlotsChanged(bool follow);
    // The developers' caption button: a click shows or hides the inspector, its menu
    // (PM_DebugTex) picks the channel and whether the view caches draw through the program.
    QToolButton* DebugTexButton() const { return FDebugTexButton; }
    QMenu* DebugTexMenu() const { return FPMDebugTex; }
    // The user level changed: the inspector's button shows above level 2.
    void ApplyUserLevel(int level);
    // The brand logo's sprite follows its place and whether it shows.
    void UpdateBrandSprite();
    // The system cursor over the canvas: hidden while the brush stands in for it.
    void UpdateSystemCursor();
    // The brush-details level's share of the layer: whether the brush may fade while idle (and
    // then only with "Auto hide"), and whether the canvas shows the arrow instead of the brush.
    void SetBrushDetailsLook(bool faderEnabled, bool viewerArrow);
    bool ViewerArrow() const { return FViewerArrow; }
    // The frames woke up: a clock slowed while idle ticks at once and takes its own pace again.
    void WakeClock();

    // ---- the pointer dispatch's share
    // True when the press went to the heads-up widgets; a Shift press on the geometric aid
    // moves pos onto its ruler.
    bool PointerDown(unsigned shift, QPointF& pos);
    void PointerMove(unsigned shift, QPointF& pos);
    // A right click without Ctrl, pen away and in screen-space control toggles the brush's
    // idle fade.
    void PointerUp(unsigned shift);
    // A middle click (no drag) shows or hides the middle-button menu; a release inside the
    // shown menu closes it.
    void ToggleMMBMenuOnUp(bool middleClick, QPointF pos);
    void Touch(int phase, int x, int y);  // 0 down, 1 move, 2 up

    // ---- the loading indicator, drawn by the painting's programs once the painting exists
    void BindLoadingIndicator();
    void FreeLoadingIndicator();

private:
    // ---- the commands' heads-up part
    bool MMBMenuVisible() const override;
    void HideMMBMenu() override;
    void MMBMenuMoveSelection(int wheelDelta) override;
    int MMBMenuSelected() const override;
    bool QuickPickerVisible() const override;
    void HideQuickPicker() override;
    bool GeometricAidOn() const override;
    void SwitchGeometricAidOff() override;
    void ShowBrushHint(const std::string& text) override;

    void BindSettings();
    void FrameStep();
    void ClockTick();
    void CreateDebugTexMenu();
    // The fader's alpha on the brush; at 0 the system cursor shows in its place.
    void ApplyFaderAlpha(float alpha);
    // The pointer has rested: the brush straightens and the paper may build its dry-mask levels.
    void BrushIdle();
    void RepaintCanvas();

    THUDHost& FHost;
    std::unique_ptr<THUDScene> FScene;
    bool FBrushFadesByLevel = true;
    bool FViewerArrow = false;
    std::unique_ptr<TGLPaperQuad> FLoadingQuad;
    bool FSettingsBound = false;
    bool FPicturesMade = false;
    bool FQSMShaderPreloaded = false;
    QTimer FClock;
    QElapsedTimer FClockTime;
    double FLastTime = 0;
    glm::ivec2 FViewSize{0, 0};
    THUDCursor FCursor;
    QPointF FLastMove{-1, -1};
    bool FTextureInspectorVisible = false;
    float FDotCursorPixels = 0;
    void PlaceDotCursor();
    QToolButton* FDebugTexButton = nullptr;
    QMenu* FPMDebugTex = nullptr;
    std::vector<QAction*> FDebugTexChannelItems;  // by tag: RGB, R, G, B, A, Auto Switch
};

} // namespace quillora
