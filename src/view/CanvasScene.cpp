// The canvas scene tree and its render hooks.

#include "view/CanvasScene.h"

#include "platform/SystemInfo.h"

#include <epoxy/gl.h>
#include <glm/trigonometric.hpp>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace quillora {

namespace {

using THook = TGLDirectHook;

// Puts back the depth and blend switches a drawing changes.
struct TDepthBlendKeeper {
    GLboolean Mask = GL_TRUE, Test = GL_FALSE, Blend = GL_FALSE;
    GLint Func = GL_LESS;
    // Reads the state from GL, so a keeper must be made with the context current and before the
    // first change. The destructor writes the values back on every way out of the scope,
    // exceptions included. Only the depth mask, depth function and the two switches are covered;
    // the blend function and the scissor are not.
    TDepthBlendKeeper()
    {
        glGetBooleanv(GL_DEPTH_WRITEMASK, &Mask);
        glGetIntegerv(GL_DEPTH_FUNC, &Func);
        Test = glIsEnabled(GL_DEPTH_TEST);
        Blend = glIsEnabled(GL_BLEND);
    }
    ~TDepthBlendKeeper()
    {
        glDepthMask(Mask);
        glDepthFunc(GLenum(Func));
        if (Test) glEnable(GL_DEPTH_TEST);
        else glDisable(GL_DEPTH_TEST);
        if (Blend) glEnable(GL_BLEND);
        else glDisable(GL_BLEND);
    }
    // A copy would write the old state back a second time, at the end of its own scope.
    TDepthBlendKeeper(const TDepthBlendKeeper&) = delete;
    TDepthBlendKeeper& operator=(const TDepthBlendKeeper&) = delete;
};

} // namespace

// The whole tree stands before the first Render. Its hooks capture this, so they hold only as long
// as the scene stays at the same address.
TCanvasScene::TCanvasScene() { Build(); }

void TCanvasScene::Render(const TSceneRenderInfo& info)
{
    // Hooks in the tree, such as DGLBeforePaper, turn depth writing or testing off without turning
    // it on again; this puts the caller's state back once the whole tree has run.
    const TDepthBlendKeeper keep;
    FRoot.Render(info);
}

// Searches from the root on each call. A misspelt or renamed node throws instead of giving null,
// so callers use the result unchecked, and the names given in Build must match those used in the
// hooks and setters below.
TGLSceneNode& TCanvasScene::Node(std::string_view name)
{
    TGLSceneNode* n = FRoot.Find(name);
    if (n == nullptr) throw std::out_of_range("the canvas scene has no node " + std::string(name));
    return *n;
}

void TCanvasScene::SetScissor(const TScissorBox& box, bool on)
{
    // The box is set even when the test is being turned off, so a later enable without a box of
    // its own starts from this one.
    glScissor(box.X, box.Y, box.Width, box.Height);
    if (on) glEnable(GL_SCISSOR_TEST);
    else glDisable(GL_SCISSOR_TEST);
}

// Adds the nodes branch by branch and ties the hooks to them. Hooks look nodes up by name when
// they run, so they may name nodes built further down; direct uses of Node() in this method need
// the node to exist already.
void TCanvasScene::Build()
{
    // An unset callback counts as scissoring being off.
    auto scissoring = [this] { return ScissoringInUse && ScissoringInUse(); };
    auto hide = [](TGLSceneNode& n) -> TGLSceneNode& {
        n.SetVisible(false);
        return n;
    };

    // 1. The simulation's scene (hidden branches are drawn by its passes).
    hide(FRoot.Add("DCPaintSimTemp"));
    hide(FRoot.Add("DCPaintSim"));
    TGLSceneNode& sim = FRoot.Add("DCSimScene");
    TGLSceneNode& simPaper = sim.Add("DCSimPaper");
    // Keeps the paper from writing depth. The mask stays off for the nodes that follow until
    // another hook sets it or the keeper in Render restores it.
    simPaper.Add<THook>("DGLBeforePaper", [](const TSceneRenderInfo&) { glDepthMask(GL_FALSE); });
    simPaper.Add("SimPaper");
    // Each of the three branches starts with one template plane; CreateBCWalls later copies it
    // into four walls.
    TGLSceneNode& bc = hide(simPaper.Add("DCBoundaryCondition"));
    bc.Add("DCBCLBM").Add<TGLPlaneNode>("GLBCLBMTemplate", &FShapeProgram);
    bc.Add("DCBCMask").Add<TGLPlaneNode>("GLBCMaskTemplate", &FShapeProgram);
    bc.Add("DCBCPaintMap").Add<TGLPlaneNode>("GLBCPaintMapTemplate", &FShapeProgram);
    TGLSceneNode& effectors = sim.Add("DCEffectors");
    TGLSceneNode& tufts = hide(effectors.Add("DCTuftMeshes"));
    // The deposition passes draw the brush's meshes themselves and pick the tube and the links
    // there (the brush's decision and the settings window's "Main Mesh" and "Link Mesh"): this
    // branch keeps the tree's order and draws without depth, as the links always do.
    tufts.Add<THook>("DGLBeforeTuftMeshes", [this](const TSceneRenderInfo&) {
        // Remembers both meshes' visibility so that DGLAfterTuftMeshes can undo whatever is
        // switched while the branch is drawn.
        FSavedTuftMeshVisible = Node("GLTuftMesh").Visible();
        FSavedLinkMeshVisible = Node("GLTuftLinkMesh").Visible();
        glDisable(GL_DEPTH_TEST);
        glDepthMask(GL_FALSE);
    });
    TGLSceneNode& mainMesh = tufts.Add("DCMainMesh");
    // LinkMeshFlag tells which of the two meshes is being drawn: cleared here ahead of the main
    // mesh, set ahead of the link mesh.
    mainMesh.Add<THook>("DGLBeforeMainMesh", [this](const TSceneRenderInfo&) { LinkMeshFlag = false; });
    mainMesh.Add("GLTuftMesh");
    TGLSceneNode& linkMesh = tufts.Add("DCLinkMesh");
    linkMesh.Add<THook>("DGLBeforeLinkMesh", [this](const TSceneRenderInfo&) {
        LinkMeshFlag = true;
        glDisable(GL_DEPTH_TEST);
        glDepthMask(GL_FALSE);
    });
    // When shown, this draws the link mesh one extra time before its own node below does.
    hide(linkMesh.Add<THook>("DGLBackHullLink", [this](const TSceneRenderInfo& info) {
        Node("GLTuftLinkMesh").Render(info);
    }));
    linkMesh.Add("GLTuftLinkMesh");
    tufts.Add<THook>("DGLAfterTuftMeshes", [this](const TSceneRenderInfo&) {
        Node("GLTuftMesh").SetVisible(FSavedTuftMeshVisible);
        Node("GLTuftLinkMesh").SetVisible(FSavedLinkMeshVisible);
    });
    effectors.Add("GLTouchBlob");
    effectors.Add<THook>("DGLInkParticles");
    // The stamp's node sits hidden under DCStamp2D, so it has to be forced to draw at this place
    // among the effectors.
    effectors.Add<THook>("DGLInkingStamp2D", [this](const TSceneRenderInfo& info) {
        Node("GLInkingStamp2D").RenderForced(info);
    });

    // 2. The brush-handle models.
    auto ferruleOn = [this](const TSceneRenderInfo&) { FerruleTopFlag = true; };
    auto ferruleOff = [this](const TSceneRenderInfo&) { FerruleTopFlag = false; };
    // Each model is built for a ferrule of radius k (its scale is the brush's radius over k): the
    // wetness indicator's body from the brush root up, its top disk, the colour ring above it and
    // the decorative stick with its top.
    TGLSceneNode& handles = FRoot.Add("DCHandleModels");
    auto body = [this](TGLSceneNode& model, const char* name, float k) {
        model.Add<TGLShapeNode>(name, TShapeKind::skCylinder, CylinderVertices(k, k, HandleFerruleHeight * k, 24), &FShapeProgram)
            .Color = FerruleColor;
    };
    auto topDisk = [this](TGLSceneNode& parent, const char* name, float k) -> TGLSceneNode& {
        auto& d = parent.Add<TGLShapeNode>(name, TShapeKind::skDisk, DiskVertices(0, k, 24), &FShapeProgram);
        // The disk lies at the height of the body's top edge, closing it at the same radius k.
        d.Position.y = HandleFerruleHeight * k;
        d.Color = FerruleColor;
        return d;
    };
    auto ring = [this](TGLSceneNode& model, const char* name, float k) {
        // Five percent wider than the body, so the ring stands out from it; it starts at the
        // body's top and is 0.5 k high.
        auto& r = model.Add<TGLShapeNode>(name, TShapeKind::skCylinder, CylinderVertices(1.05f * k, 1.05f * k, 0.5f * k, 24),
                                          &FShapeProgram);
        r.Position.y = HandleFerruleHeight * k;
        r.Color = ColorTagColor;
    };
    auto stick = [this](TGLSceneNode& decorative, const char* name, float k) {
        auto& c = decorative.Add<TGLShapeNode>(name, TShapeKind::skCylinder, CylinderVertices(0.8f * k, 0.7f * k, HandleStickLength * k, 16),
                                               &FShapeProgram);
        // The extra 0.5 is the ring's height in units of k, so the stick begins where the ring
        // ends. Changing one means changing the other.
        c.Position.y = (HandleFerruleHeight + 0.5f) * k;
        c.Color = StickColor;
    };
    // Returns the node so that a caller can move it, as the small model does.
    auto ball = [this](TGLSceneNode& parent, const char* name, float k) -> TGLSceneNode& {
        auto& b = parent.Add<TGLShapeNode>(name, TShapeKind::skSphere, SphereVertices(0.9f * k, 16, 10), &FShapeProgram);
        b.Position.y = HandleTopY * k;
        b.Color = StickColor;
        return b;
    };

    TGLSceneNode& medium = handles.Add("DCHandleMedium");
    const float km = HandleModelRadius[1];
    // The stick and the ball hang under a node of their own, so SetBrushHandleIndicativeOnly can
    // hide them together while the body and ring stay.
    TGLSceneNode& mediumDeco = medium.Add("DCHandleMediumDecorative");
    stick(mediumDeco, "HandleStickMedium", km);
    ball(mediumDeco, "HandleTopBall", km);
    body(medium, "HandleWetnessIndicatorMedium", km);
    // The disk is a child of the hook that sets FerruleTopFlag, and the hook that clears it is a
    // child of the disk. Hiding the outer hook therefore drops the disk and both flag changes at
    // once.
    topDisk(medium.Add<THook>("DGLBeforeFerruleTop", ferruleOn), "FerruleTop", km).Add<THook>("DGLAfterFerruleTop", ferruleOff);
    ring(medium, "HandleColorTagMedium", km);

    TGLSceneNode& small = handles.Add("DCHandleSmall");
    const float ks = HandleModelRadius[0];
    TGLSceneNode& smallDeco = small.Add("DCHandleSmallDecorative");
    stick(smallDeco, "HandleStickSmall", ks);
    TGLSceneNode& smallTop = smallDeco.Add("DCHandleTopSmall");
    smallTop.Position.y = HandleTopY * ks;
    // The parent already sits at HandleTopY * ks, so the ball's own offset is zeroed; otherwise
    // the two would add up to twice the height.
    ball(smallTop, "HandleTopBallSmall", ks).Position.y = 0;
    body(small, "HandleSmallWetnessIndicator", ks);
    topDisk(small.Add<THook>("DGLBeforeHandleSmallFTop", ferruleOn), "HandleSmallWetnessIndicatorTop", ks)
        .Add<THook>("DGLAfterHandleSmallFTop", ferruleOff);
    ring(small, "HandleColorTagSmall", ks);

    TGLSceneNode& large = handles.Add("DCHandleLarge");
    const float kl = HandleModelRadius[2];
    TGLSceneNode& largeDeco = large.Add("DCHandleLargeDecorative");
    stick(largeDeco, "HandleStickLarge", kl);
    ball(largeDeco, "GLSphereLarge", kl);
    body(large, "HandleLargeWetnessIndicator", kl);
    topDisk(large, "GLDiskHandle_L_Top", kl).Add<THook>("DGLAfterFerruleTop2", ferruleOff);
    ring(large, "HandleColorTagLarge", kl);
    // The models stay hidden in their own place; RenderBrushHandle force-draws the current one
    // under the brush's pose.
    for (const char* n : {"DCHandleMedium", "DCHandleSmall", "DCHandleLarge"}) hide(Node(n));

    // 3. What the canvas shows.
    TGLSceneNode& visual = FRoot.Add("DCVisual");
    TGLSceneNode& caching = visual.Add("DCCaching");
    // The callback is tested when the hook runs, so it may be set after construction, and an unset
    // one draws nothing. The other On... hooks work the same way.
    caching.Add<THook>("DGLPaintLayer", [this](const TSceneRenderInfo& info) {
        if (OnPaintLayer) OnPaintLayer(info);
    });
    caching.Add("FBOBrushLayer");
    TGLSceneNode& rendered = visual.Add("RenderedScene");
    TGLSceneNode& main = rendered.Add("DCVisualMain");
    TGLSceneNode& normal = main.Add("DCNormalRender");
    normal.Add<THook>("DGLPaintVisCache", [this](const TSceneRenderInfo& info) {
        if (OnPaintVisCache) OnPaintVisCache(info);
    });
    TGLSceneNode& bigRef = hide(normal.Add("GLPlane_BigRef"));
    TGLSceneNode& overlay = hide(normal.Add("GLPaperOverlay"));
    normal.Add("DCUndoDryMaskPlanes");
    // The master is still null because DCCachedObjects is built later; it is filled in below.
    main.Add<TGLProxy>("GLProxyCachedObjects", nullptr);
    TGLSceneNode& newStroke = hide(main.Add("DCNewStrokeRender"));
    TGLSceneNode& nsBG = newStroke.Add("DCNewStrokeBG");
    nsBG.Add<THook>("DGLBeforeNewStrokeBG");
    nsBG.Add<THook>("HUDNewStrokeBG", [this](const TSceneRenderInfo& info) {
        if (OnNewStrokeBG) OnNewStrokeBG(info);
    });
    nsBG.Add<THook>("DGLAfterNewStrokeBG");
    TGLSceneNode& nsLayer = newStroke.Add("DCNewStrokeLayer");
    nsLayer.Add<THook>("DGLBeforeNewStrokeRender", [this, scissoring](const TSceneRenderInfo&) {
        // Limits the new stroke's drawing to its rectangle. DGLAfterNewStrokeRender ends this, so
        // ScissoringInUse must give the same answer in both hooks of one render.
        if (scissoring() && StrokeScissorRect) SetScissor(StrokeScissorRect(), true);
    });
    nsLayer.Add<THook>("HUDNewStrokeRender", [this](const TSceneRenderInfo& info) {
        if (OnNewStrokeLayer) OnNewStrokeLayer(info);
    });
    nsLayer.Add<THook>("DGLAfterNewStrokeRender", [this, scissoring](const TSceneRenderInfo&) {
        // Turns the test off and leaves the box at the whole view, or at the full viewport from
        // (0, 0) when no WholeView is set, so the stroke's small rectangle does not linger.
        if (scissoring()) SetScissor(WholeView ? WholeView() : TScissorBox{0, 0, ViewportPx.x, ViewportPx.y}, false);
    });
    auto& bigRefProxy = main.Add<TGLProxy>("GLProxyBigRefQSM", &bigRef);
    auto& overlayProxy = main.Add<TGLProxy>("GLProxyOverlayQSM", &overlay);
    // The proxies draw nodes that live under DCNormalRender, so their visibility is copied from
    // those nodes on each run. The captured references stay good only while the four nodes live.
    main.Add<THook>("DGLVisibilitySetter", [&bigRefProxy, &overlayProxy, &bigRef, &overlay](const TSceneRenderInfo&) {
        bigRefProxy.SetVisible(bigRef.Visible());
        overlayProxy.SetVisible(overlay.Visible());
    });
    // The setter runs before the proxies it sets.
    auto setter = main.RemoveChild(Node("DGLVisibilitySetter"));
    auto p1 = main.RemoveChild(bigRefProxy);
    auto p2 = main.RemoveChild(overlayProxy);
    main.AddChild(std::move(setter));
    main.AddChild(std::move(p1));
    main.AddChild(std::move(p2));
    // The brush visuals draw the brush straight onto the canvas (among the window's render
    // hooks), not into a layer of its own that would be composed here: these hooks are
    // placeholders, as the window composes only the part of the view that changed.
    TGLSceneNode& hudBrush = rendered.Add("DCHUDBrushLayer");
    hudBrush.Add<THook>("DGL_BrushLayer_Scissor_Enabled");
    hudBrush.Add("HUDBrushLayer");
    hudBrush.Add<THook>("DGL_BrushLayer_Scissor_Disabled");
    TGLSceneNode& stamp = visual.Add("DCStamp2D");
    stamp.Add("GLStamp2DDisk");
    hide(stamp.Add("GLInkingStamp2D"));
    TGLSceneNode& cached = hide(visual.Add("DCCachedObjects"));
    // The master is hidden, so it is not drawn in its own place under DCVisual but through this
    // proxy inside RenderedScene; ForceMasterVisible goes with that.
    static_cast<TGLProxy&>(Node("GLProxyCachedObjects")).Master = &cached;
    static_cast<TGLProxy&>(Node("GLProxyCachedObjects")).ForceMasterVisible = true;
    cached.Add("DCPaper").Add("GLPaper");
    TGLSceneNode& brushObjects = cached.Add("DCBrushLayerObjects");
    TGLSceneNode& sprayer = brushObjects.Add("DCSprayerAim");
    sprayer.Add("GLSprayerAim");
    sprayer.Add<THook>("DGLSprayerAim");
    // Nested in the order PoseBrush relies on: position outermost, then roll, pitch and turn.
    // Reordering these nodes would make its three angles give a different pose.
    TGLSceneNode& turnAndBase = brushObjects.Add("DCBrushPosAndViewAdjust")
                                    .Add("DCBrushPenOrientation")
                                    .Add("DCBrushRoll")
                                    .Add("DCBrushPitch")
                                    .Add("DCBrushTurnAndBase");
    // BrushTopPos is kept current in both cases: RenderBrushHandle updates it while drawing, and
    // without a handle it is read from the token node directly.
    turnAndBase.Add<THook>("DGLBrushHandle", [this](const TSceneRenderInfo& info) {
        if (DisplayHandle && DisplayHandle()) RenderBrushHandle(info);
        else if (BrushTopTokenObject) BrushTopPos = BrushTopTokenObject->AbsolutePosition();
    });
    TGLSceneNode& scale = turnAndBase.Add("DCBrushScale");
    scale.Add("GLSprayerHead");
    scale.Add("DCBrushRoot");
    brushObjects.Add("DCInkingVisuals");
    hide(brushObjects.Add("DCSkeleton"));
    hide(brushObjects.Add("GLGhostBrush"));
    TGLSceneNode& pen = hide(brushObjects.Add("DCBrushPen"));
    hide(pen.Add<THook>("DGLBrushPenEllipse", [this](const TSceneRenderInfo& info) {
        // The rim (the last node is the centre), just above the paper.
        std::vector<glm::vec3> nodes = BrushPenEllipse ? BrushPenEllipse() : std::vector<glm::vec3>{};
        // Three nodes including the centre leave two rim points, the least that makes a line; an
        // unset callback gives an empty list and ends here too.
        if (nodes.size() < 3) return;
        nodes.pop_back();
        // A node at y = 0 or below is raised to 0.001, while one at 0.3 keeps its height.
        for (glm::vec3& p : nodes) p.y = std::max(p.y, 0.001f);
        TLineStyle style;
        style.WidthPx = 4;
        style.Color = {0.5f, 0.5f, 1.0f, 1.0f};
        FLines.Draw(nodes, true, info.ViewProjection, ViewportPx, style);  // the nodes are in scene space
    }));
    visual.Add("DCPaperGridOverlay");
    visual.Add("DCMenu");
    visual.Add("DCSnapShot");
    visual.Add("DCSelection");

    // 4. Bookkeeping after the visuals.
    FRoot.Add<THook>("DGLUpdateGPUMemoryUsage", [this](const TSceneRenderInfo&) {
        // The driver is asked once per request, not on every frame; the flag is cleared after the
        // figure is stored.
        if (!NeedRefreshMemUsage) return;
        LastGPUAvailableMemoryKB = QueryGPUAvailableMemoryKB();
        NeedRefreshMemUsage = false;
    });
    // 5.
    hide(FRoot.Add("DCImport"));

    // Starting values, until SetBrushHandleModel chooses both by the brush's radius and level.
    CurrentBrushHandleModel = &medium;
    BrushTopTokenObject = &Node("DCBrushRoot");
}

int TCanvasScene::QueryGPUAvailableMemoryKB() const
{
    // Asks the driver, so the GL context must be current. Zero stands for no usable figure,
    // negative ones included.
    const int kb = ReadCurrentGLDriverStrings(true).AvailMemoryKB;
    return kb > 0 ? kb : 0;
}

// Must run once only: a second run would add four more walls of the same names to each branch and
// point the arrays at the new ones. The parent nodes own the walls; the arrays only refer to them.
void TCanvasScene::CreateBCWalls()
{
    struct TKind {
        const char* Template;
        TBCWalls* Walls;
    };
    for (const TKind& kind : {TKind{"GLBCLBMTemplate", &BCLBMWalls}, TKind{"GLBCMaskTemplate", &BCMaskWalls},
                              TKind{"GLBCPaintMapTemplate", &BCPaintMapWalls}}) {
        // The cast is unchecked and rests on Build having added these three names as TGLPlaneNode.
        // The same holds for the copies, which Copy hands back as the more general TGLShapeNode.
        auto& tmpl = static_cast<TGLPlaneNode&>(Node(kind.Template));
        TGLSceneNode& parent = *tmpl.Parent();
        // Named after the parent without its "DC": BCLBM0 .. BCLBM3.
        const std::string base = parent.Name().substr(2);
        for (int i = 0; i < 4; ++i) {
            std::unique_ptr<TGLShapeNode> wall = tmpl.Copy(base + std::to_string(i));
            (*kind.Walls)[std::size_t(i)] = static_cast<TGLPlaneNode*>(wall.get());
            // The array entry is taken before this move, which leaves wall empty.
            parent.AddChild(std::move(wall));
        }
        // The template was only the pattern; from here on the four walls stand in its place.
        tmpl.SetVisible(false);
    }
}

// Walls 0 and 3 lie on the edges at negative and positive z, walls 1 and 2 on those at positive
// and negative x, for a paper centred on the origin.
void TCanvasScene::LayoutBCWalls(TBCWalls& walls, glm::vec2 paper, const TDim2D& grid)
{
    // CreateBCWalls fills all four entries together, so the first one speaks for the rest. An
    // empty grid keeps the previous layout and avoids a division by zero.
    if (walls[0] == nullptr || grid.Width <= 0 || grid.Height <= 0) return;
    // Two grid cells thick along each edge of the paper.
    const float w = paper.x, h = paper.y;
    // A paper of 2 by 1 with a grid of 200 by 100 has cells of 0.01, giving strips of 2 by 0.02
    // and 0.02 by 1. Each is centred on its edge, so wall 0 spans z from -0.51 to -0.49, one cell
    // to either side.
    const glm::vec2 across{w, h * 2.0f / float(grid.Height)}, along{w * 2.0f / float(grid.Width), h};
    walls[0]->Position = {0, 0, -h * 0.5f};
    walls[0]->SetSize(across);
    walls[3]->Position = {0, 0, h * 0.5f};
    walls[3]->SetSize(across);
    walls[1]->Position = {w * 0.5f, 0, 0};
    walls[1]->SetSize(along);
    walls[2]->Position = {-w * 0.5f, 0, 0};
    walls[2]->SetSize(along);
}

void TCanvasScene::SetPaperDimension(glm::vec2 paperSize, const TDim2D& paintMapDim, const TDim2D& lbmDim)
{
    // The walls are made on the first call; later calls only lay them out anew. All three sets are
    // made together, so testing one is enough.
    if (BCLBMWalls[0] == nullptr) CreateBCWalls();
    LayoutBCWalls(BCMaskWalls, paperSize, paintMapDim);
    LayoutBCWalls(BCPaintMapWalls, paperSize, paintMapDim);
    // The thickness follows each set's own grid, so these walls differ from the other two when
    // lbmDim differs from paintMapDim.
    LayoutBCWalls(BCLBMWalls, paperSize, lbmDim);
}

TGLSceneNode& TCanvasScene::GetGLBrushHandle(float r)
{
    // Both limits belong to the medium model: 0.05 gives small, 0.075 and 0.25 give medium, 0.3
    // gives large.
    if (r < 0.075f) return Node("DCHandleSmall");
    if (r > 0.25f) return Node("DCHandleLarge");
    return Node("DCHandleMedium");
}

void TCanvasScene::SetBrushHandleModel(float radius, float scale, int brushLevel)
{
    TGLSceneNode& model = GetGLBrushHandle(radius);
    // k must be the radius the chosen model was built with in Build, or the handle will not match
    // the brush's width.
    const float k = &model == &Node("DCHandleSmall") ? HandleModelRadius[0]
                    : &model == &Node("DCHandleLarge") ? HandleModelRadius[2]
                                                        : HandleModelRadius[1];
    // With scale 1, a brush twice as wide as the model's k gets a factor of 2 on all three axes,
    // so its height grows along with its width.
    model.Scale = glm::vec3(scale * (radius / k));
    CurrentBrushHandleModel = &model;
    UpdateBrushTopTokenObject(model, brushLevel);
}

// Chooses the node whose position is reported as BrushTopPos: at level 5 the top of the handle, at
// level 4 the disk on the ferrule, at any other level the brush's root.
void TCanvasScene::UpdateBrushTopTokenObject(TGLSceneNode& model, int level)
{
    const bool small = &model == &Node("DCHandleSmall"), large = &model == &Node("DCHandleLarge");
    if (level == 5) BrushTopTokenObject = &Node(small ? "DCHandleTopSmall" : large ? "GLSphereLarge" : "HandleTopBall");
    else if (level == 4)
        BrushTopTokenObject = &Node(small ? "HandleSmallWetnessIndicatorTop" : large ? "GLDiskHandle_L_Top" : "FerruleTop");
    else BrushTopTokenObject = &Node("DCBrushRoot");
}

// Borrows the current model from DCHandleModels, draws it under DCBrushTurnAndBase and gives it
// back, so a single set of models serves whatever pose the brush has.
void TCanvasScene::RenderBrushHandle(const TSceneRenderInfo& info)
{
    TGLSceneNode& base = Node("DCBrushTurnAndBase");
    if (CurrentBrushHandleModel) {
        const TDepthBlendKeeper keep;
        // The handle lies over the picture: its parts hide one another, nothing else hides them.
        glDepthMask(GL_TRUE);
        // glClear obeys the depth mask, which is why writing is switched on first; otherwise old
        // depths would remain and could hide the handle. Depths drawn earlier into this target are
        // lost.
        glClear(GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LESS);
        glDisable(GL_BLEND);  // opaque: the canvas's alpha stays whole where the handle lies
        TGLSceneNode* home = CurrentBrushHandleModel->Parent();
        CurrentBrushHandleModel->MoveTo(base);
        // The model is hidden, hence the forced render; the base's absolute matrix is handed over
        // so the handle follows the brush's pose.
        CurrentBrushHandleModel->RenderForced(TSceneRenderInfo{info.ViewProjection, base.AbsoluteMatrix(), info.Depth});
        // Read before the model goes home: the token may be one of its parts, whose absolute
        // position follows the brush only while the model hangs under the base.
        if (BrushTopTokenObject) BrushTopPos = BrushTopTokenObject->AbsolutePosition();
        if (home) CurrentBrushHandleModel->MoveTo(*home);
    } else if (BrushTopTokenObject) {
        BrushTopPos = BrushTopTokenObject->AbsolutePosition();
    }
}

// Turns two directions into the angles of the nested pose nodes. up must not be zero, since it is
// normalized unchecked; side need not be at right angles to it or of unit length.
void TCanvasScene::PoseBrush(const glm::vec3& origin, const glm::vec3& up, const glm::vec3& side)
{
    const glm::vec3 y = glm::normalize(up);
    // Takes out the part of side that runs along y: for up (0, 1, 0) and side (1, 0.5, 0), x
    // becomes (1, 0, 0).
    glm::vec3 x = side - glm::dot(side, y) * y;
    // When side is parallel to up nothing is left to normalize, so any perpendicular serves. The
    // helper axis changes from x to y once y leans within 0.9 of the x axis, which keeps the cross
    // product well away from zero.
    x = glm::length(x) > 1e-6f ? glm::normalize(x) : glm::normalize(glm::cross(y, std::abs(y.x) < 0.9f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0)));
    const glm::vec3 z = glm::cross(x, y);
    // Roll (z) over pitch (x) over turn (y), as the chain nests them: R = Rz(c) Rx(b) Ry(a), so
    // R's last row is (-cos b sin a, sin b, cos b cos a) and its middle column holds c.
    const float b = std::asin(std::clamp(y.z, -1.0f, 1.0f));
    // cos b is not negative, as asin stays within 90 degrees, so it scales both arguments without
    // changing the quadrant. An upright brush with side (0, 0, -1) has z = (1, 0, 0), which gives
    // a = 90 degrees and b = c = 0.
    const float a = std::atan2(-x.z, z.z);
    // For up (1, 0, 0) this gives c = -90 degrees.
    const float c = std::atan2(-y.x, y.y);
    // DCBrushPenOrientation, nested between this node and the roll, is left as it is; a rotation
    // set there would add to the pose.
    Node("DCBrushPosAndViewAdjust").Position = origin;
    Node("DCBrushRoll").RollDeg = glm::degrees(c);
    Node("DCBrushPitch").PitchDeg = glm::degrees(b);
    Node("DCBrushTurnAndBase").TurnDeg = glm::degrees(a);
}

// Reduces the handles to the parts that show the brush's state: the decorative branches go, and
// the top disks of the medium and small models appear in their stead. The large model's disk is
// not switched here.
void TCanvasScene::SetBrushHandleIndicativeOnly(bool on)
{
    for (const char* n : {"DCHandleMediumDecorative", "DCHandleSmallDecorative", "DCHandleLargeDecorative"})
        Node(n).SetVisible(!on);
    Node("DGLBeforeFerruleTop").SetVisible(on);
    Node("HandleSmallWetnessIndicatorTop").SetVisible(on);
}

} // namespace quillora
