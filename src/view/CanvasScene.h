#pragma once
// TCanvasScene: the canvas's scene tree in its traversal order, with the render hooks that switch
// GL state around their siblings, set the flags the simulation's programs read, draw small
// overlays and keep bookkeeping in step with rendering; the three brush-handle models and the
// choice between them. What the hooks ask of the rest of the program comes through the
// std::function members (unset: the hook's default).

#include "foundation/Dim2D.h"
#include "foundation/MyRect.h"
#include "gl/GLFBORenderer.h"
#include "gl/LineRenderer.h"
#include "gl/SceneShapes.h"
#include "gl/SceneTree.h"

#include <array>
#include <functional>
#include <optional>
#include <string>

namespace quillora {

class TCanvasScene {
public:
    TCanvasScene();

    TGLSceneNode& Root() { return FRoot; }
    // The node of that name; throws std::out_of_range when the tree has none.
    TGLSceneNode& Node(std::string_view name);
    // Draws the tree. The hooks switch depth writes and tests for the nodes after them; the
    // state is put back afterwards, so the simulation's next passes find what they left.
    void Render(const TSceneRenderInfo& info);

    // ---- what the hooks read
    std::function<bool()> ScissoringInUse;              // the simulation's scissored rendering
    std::function<TScissorBox()> StrokeScissorRect;     // the new stroke on screen (GL rows)
    std::function<TScissorBox()> WholeView;             // the canvas view
    std::function<bool()> DisplayHandle;                // the display-handle setting
    // Nodes of the main tuft's ellipse (rim, then centre), drawn as its rim while shown.
    std::function<std::vector<glm::vec3>()> BrushPenEllipse;
    std::function<void(const TSceneRenderInfo&)> OnPaintLayer;     // DGLPaintLayer: the cache refresh
    std::function<void(const TSceneRenderInfo&)> OnPaintVisCache;  // DGLPaintVisCache: the composite
    // The quick stroke's display (DCNewStrokeRender): HUDNewStrokeBG, the picture frozen at the
    // stroke's start; HUDNewStrokeRender, the new stroke composed over it.
    std::function<void(const TSceneRenderInfo&)> OnNewStrokeBG;
    std::function<void(const TSceneRenderInfo&)> OnNewStrokeLayer;
    glm::ivec2 ViewportPx{0, 0};

    // ---- flags and bookkeeping the hooks keep
    bool FerruleTopFlag = false;
    bool LinkMeshFlag = false;
    bool NeedRefreshMemUsage = false;
    int LastGPUAvailableMemoryKB = 0;
    glm::vec3 BrushTopPos{0.0f};
    float SprayAimAlpha = 1.0f;

    // ---- handle models
    // DCHandleSmall below 0.075, DCHandleLarge above 0.25, else DCHandleMedium.
    TGLSceneNode& GetGLBrushHandle(float absoluteRadiusInGLSpace);
    TGLSceneNode* CurrentBrushHandleModel = nullptr;
    TGLSceneNode* BrushTopTokenObject = nullptr;
    // Picks the model for the radius, scales it by scale x (radius / k) and the top token for the level.
    void SetBrushHandleModel(float radius, float scale, int brushLevel);
    // Level 5: the top of the decorative part; 4: the wetness indicator's top disk; else the brush root.
    void UpdateBrushTopTokenObject(TGLSceneNode& model, int brushLevel);
    // True hides the decorative parts and shows the wetness indicators' tops.
    void SetBrushHandleIndicativeOnly(bool on);
    // Poses the brush chain (DCBrushPosAndViewAdjust .. DCBrushTurnAndBase): the brush root at
    // origin, the models' y along up (the handle's axis, away from the tip), their x along side
    // (made square to up). The roll, pitch and turn nodes each take their own angle.
    void PoseBrush(const glm::vec3& origin, const glm::vec3& up, const glm::vec3& side);
    // What DGLBrushHandle draws when the handle shows: the current model under
    // DCBrushTurnAndBase, over what is drawn (depth-tested among its own parts only), then
    // BrushTopPos from the top token. The GL depth and blend state is left as it was.
    void RenderBrushHandle(const TSceneRenderInfo& info);

    // The GPU's free memory in KiB by the NVIDIA or AMD query; 0 (unknown) when neither answers.
    int QueryGPUAvailableMemoryKB() const;

    // ---- handle geometry
    // The ferrule radius each model is built for (small, medium, large): the model's scale is
    // the brush's radius over it.
    static constexpr float HandleModelRadius[3] = {0.06f, 0.125f, 0.375f};
    // In ferrule radii: the wetness indicator's height, the stick's length, the top's height.
    static constexpr float HandleFerruleHeight = 2.4f, HandleStickLength = 12.0f;
    static constexpr float HandleTopY = HandleFerruleHeight + 0.5f + HandleStickLength;

    // ---- boundary walls
    // Four planes a grid: 0 and 3 along the near and far edges, 1 and 2 along the right and left.
    using TBCWalls = std::array<TGLPlaneNode*, 4>;
    TBCWalls BCLBMWalls{}, BCMaskWalls{}, BCPaintMapWalls{};
    // The paper's size in scene units: makes the walls the first time (copies of each kind's
    // template under its parent, the templates hidden), then fits the mask and paint-map walls
    // to the paint map's grid and the LBM walls to the lattice's.
    void SetPaperDimension(glm::vec2 paperSize, const TDim2D& paintMapDim, const TDim2D& lbmDim);
    // Each wall two grid cells thick along its edge of a paper of paperSize.
    static void LayoutBCWalls(TBCWalls& walls, glm::vec2 paperSize, const TDim2D& grid);

private:
    void CreateBCWalls();
    static inline const glm::vec4 FerruleColor{0.72f, 0.72f, 0.75f, 1.0f}, ColorTagColor{0.75f, 0.2f, 0.18f, 1.0f},
                               StickColor{0.36f, 0.22f, 0.12f, 1.0f};
    void Build();
    void SetScissor(const TScissorBox& box, bool on);

    TGLShapeProgram FShapeProgram;   // before the tree: its shapes draw with it
    TGLSceneNode FRoot{"Scene"};
    bool FSavedTuftMeshVisible = true, FSavedLinkMeshVisible = true;
    TGLLineRenderer FLines;
};

} // namespace quillora
