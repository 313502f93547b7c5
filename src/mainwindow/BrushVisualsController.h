#pragma once
// TBrushVisualsController: the brush over the canvas. The tufts with their outline and shadow,
// the ferrule of the handle, the skeleton views and the sprayer's drops, ring and aim, drawn
// after the canvas view and before the heads-up widgets; the brush head's switching shows or
// hides them. The window hosts it: the painting, the view, the brush's opacity.

#include "view/BrushVisuals.h"

#include <memory>

#include <glm/mat4x4.hpp>

namespace quillora {

class TCanvasCamera;
class TCanvasScene;
class TPaintingSession;

class TBrushVisualsHost {
public:
    virtual ~TBrushVisualsHost() = default;
    // The painting; null until it exists and after shutdown.
    virtual TPaintingSession* Session() const = 0;
    virtual const TCanvasCamera& Camera() const = 0;
    // The tree the canvas draws (its handle model collars the ferrule); null before the painting.
    virtual TCanvasScene* CanvasScene() const = 0;
    // The brush's opacity as it shows, and whether it has a layer of its own.
    virtual float BrushOpacity() const = 0;
    virtual bool UseBrushLayer() const = 0;
    // A recording plays or is paused: it moves the brush, not the pen.
    virtual bool RecordingDrivesBrush() const = 0;
    // The brush pen paints its contact's ellipse: the brush's tufts show only in the frames
    // just after a pen down.
    virtual bool TuftsHiddenByBrushPen() const = 0;
    virtual void RepaintCanvas() = 0;
};

class TBrushVisualsController {
public:
    explicit TBrushVisualsController(TBrushVisualsHost& host);
    ~TBrushVisualsController();
    TBrushVisualsController(const TBrushVisualsController&) = delete;
    TBrushVisualsController& operator=(const TBrushVisualsController&) = delete;

    // Pixels of the tufts' outline rim.
    int OutlineWidth = 4;
    // How the tufts are drawn (the brush-details level and the settings' list choose it).
    TBrushShader Shader = TBrushShader::bsOutlined;
    // With the handle shown: only its collar stands for it (true), or the handle's model too.
    bool HandleIndicativeOnly = false;
    // Whether the brush shows over the canvas (the brush head's enabled state).
    bool BrushVisible() const { return FBrushVisible; }
    // The brush head switched on or off: the brush and its handle show or hide.
    void OnBrushEnabledChange(bool value);
    const TFerruleView* FerruleView() const { return FFerruleView.get(); }
    // The tufts, the ferrule and the skeleton views (a render hook, the canvas's context current).
    void RenderBrushVisuals();
    // The aim mark of the sprayer, moved every frame while in sprayer mode (a frame step).
    const TSprayerAim& SprayerAim() const { return FSprayerAim; }
    void SprayerAimStep();
    // Opacity of the sprayer's ring and aim mark as seen: higher when the brush has its own layer.
    float SprayAimAlpha() const { return FHost.UseBrushLayer() ? 0.44f : 0.2f; }
    // The meshes and programs go (with the canvas's context current).
    void FreeViews();

private:
    void RenderSprayer(const glm::mat4& viewProjection);
    TBrushVisualsHost& FHost;
    std::unique_ptr<TTuftView> FTuftView;
    std::unique_ptr<TFerruleView> FFerruleView;
    std::unique_ptr<TSkeletonView> FSkeletonView;
    std::unique_ptr<TSprayerView> FSprayerView;
    TSprayerAim FSprayerAim;
    bool FBrushVisible = true;
    bool FTuftProgramsFailed = false;
};

} // namespace quillora
