// Quick-stroke mode, the display snap-down and the texture inspector's rows.

#include "view/QuickStroke.h"

#include "gl/GLTexture.h"
#include "gl/HUDSprite.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace quillora {

// The two follower hooks get the value on every call, also when it has not changed; only the
// preload waits for a real change from off to on.
void TQuickStrokeMode::SetEnabled(bool v)
{
    const bool switchedOn = v && !FEnabled;
    FEnabled = v;
    if (OnExtraBufferEnabled) OnExtraBufferEnabled(v);
    if (OnSettleFastMode) OnSettleFastMode(v);
    if (switchedOn && WindowInitialized && WindowInitialized() && OnPreloadShaders) OnPreloadShaders();
}

// An erasing stroke skips the stroke-only display but is still announced through SetNewStrokeMode;
// Active is already true when the hooks after it run.
void TQuickStrokeMode::Begin(bool eraserOn)
{
    if (ClearSupPaintLeavingWetBits) ClearSupPaintLeavingWetBits();
    Active = true;
    if (!eraserOn && ShowNewStrokeRender) ShowNewStrokeRender(true);
    if (SetNewStrokeMode) SetNewStrokeMode(true, eraserOn);
}

// Undoes Begin and then settles: the flow flag is down before the step runs, the distance field is
// made after the step, and the full refresh comes last so that it follows both.
void TQuickStrokeMode::End()
{
    if (ShowNewStrokeRender) ShowNewStrokeRender(false);
    Active = false;
    if (SetNewStrokeMode) SetNewStrokeMode(false, false);
    if (SetStepperFlowFlag) SetStepperFlowFlag(false);
    if (StepSimulation) StepSimulation();
    if (RegenerateLayerSDF) RegenerateLayerSDF(0);
    if (RenderScreenCacheFull) RenderScreenCacheFull();
}

void TQuickStrokeMode::ContinuousFlowStep(float brushSpeed, bool wetStroke)
{
    if (!ContinuousFlow || !wetStroke) return;
    ++FrameCount;
    const float lerp = std::min(std::max(brushSpeed, 0.0f) / 0.1f, 1.0f);
    // The interval between toggles grows with the brush speed from 5 frames, so the modulo below
    // does not divide by 0: speed 0 gives 5, 0.05 gives 27.5 rounded to 28, 0.1 and above give 50.
    const int m = int(std::lround(lerp * 45 + 5));
    if (DebugMsg) {
        char buf[96];
        std::snprintf(buf, sizeof buf, "BrushSpd %.4f Lerp %.1f Mod %d", double(brushSpeed), double(lerp), m);
        DebugMsg(buf);
    }
    // Lowered on every wet frame, so a raised flag lasts one frame at most while these continue.
    // At a steady interval of 5, frame 5 raises it (toggle 1), frame 10 leaves it down (toggle 2)
    // and frame 15 raises it again; each of them asks for a refresh.
    if (SetStepperFlowFlag) SetStepperFlowFlag(false);
    if (FrameCount % m == 0) {
        ++ToggleCount;
        if (SetStepperFlowFlag) SetStepperFlowFlag(ToggleCount % 2 == 1);
        RefreshRequested = true;
    }
}

void TQuickStrokeMode::RefreshStep()
{
    // A request made before the flow was switched off stays pending, since the early return leaves
    // it set.
    if (!ContinuousFlow || !RefreshRequested) return;
    if (RenderScreenCacheNow) RenderScreenCacheNow();
    RefreshRequested = false;
}

// ---------------------------------------------------------------- snap-down

void TAADisplaySnapDown::SetEnabled(bool v)
{
    if (v == FEnabled) return;
    FEnabled = v;
    if (!v) UnSnap();
}

void TAADisplaySnapDown::TimerTick(bool pausedForDialog, bool noInputForAWhile, float sceneScale)
{
    if (pausedForDialog || !noInputForAWhile || !FEnabled || !(sceneScale < 10)) return;
    Snap();
}

void TAADisplaySnapDown::Snap()
{
    // The timer may call this again and again while idle; the return keeps state 3 from falling
    // back to 2 and the caches from being redone.
    if (IsSnapped()) return;
    const auto t0 = std::chrono::steady_clock::now();
    if (!(UnderlayLoaded && UnderlayLoaded()) && SetUnderlayPictureAlpha1) SetUnderlayPictureAlpha1();
    const auto [w, h] = UnderlayTargetSize ? UnderlayTargetSize() : std::pair<int, int>{0, 0};
    char buf[96];
    std::snprintf(buf, sizeof buf, "Snapdown for AA %d x %d", w, h);
    if (ConsoleMsg) ConsoleMsg(buf, 2);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
    std::snprintf(buf, sizeof buf, "SnapDown %d ms", int(ms));
    if (ConsoleMsg) ConsoleMsg(buf, 2);
    if (DebugMsg) DebugMsg("FSnappedForAADisplay = TRUE");
    // Set before the caches update, so that the hook already finds IsSnapped() true; UnSnap keeps
    // the same order. State 2 becomes 3 at WakeUp, and both count as snapped.
    FSnappedForAADisplay = 2;
    if (UpdateAllCache) UpdateAllCache();
}

void TAADisplaySnapDown::UnSnap()
{
    if (!IsSnapped()) return;
    FSnappedForAADisplay = 0;
    if (DebugMsg) DebugMsg("FSnappedForAADisplay = False");
    if (UpdateAllCache) UpdateAllCache();
}

// ---------------------------------------------------------------- texture inspector

std::vector<TTextureVisPlane> TTextureVis::LayoutRow(const std::string& libName,
                                                     const std::vector<TTextureVisTexture>& textures, float column,
                                                     float row, int count, const std::string& prefix, bool horizontal,
                                                     bool visShader, float templateW, float templateH)
{
    std::vector<TTextureVisPlane> out;
    // A count beyond the list is cut to its size, and the sign only picks the direction: with
    // three textures, -2 takes indexes 2 and 1.
    const int n = std::min(std::abs(count), int(textures.size()));
    for (int i = 0; i < n; ++i) {
        const TTextureVisTexture& t = textures[std::size_t(count < 0 ? int(textures.size()) - 1 - i : i)];
        TTextureVisPlane p;
        p.TexName = prefix + t.Name + " (" + std::to_string(t.Width) + " x " + std::to_string(t.Height) + ")";
        p.LibName = libName;
        if (horizontal) {
            p.X = float(i) + column;
            p.Y = row;
        } else {
            p.X = -column;
            p.Y = float(i) + row;
        }
        // Fits the picture into the template with its proportions kept. In a 2 x 2 template a 200
        // x 100 texture starts at 4 x 2, is too wide and ends at 2 x 1; a 100 x 200 one is 1 x 2
        // at once. A texture of no height counts as square.
        const float aspect = t.Height > 0 ? float(t.Width) / float(t.Height) : 1.0f;
        p.Height = templateH;
        p.Width = templateH * aspect;
        if (p.Width > templateW) {
            p.Width = templateW;
            p.Height = aspect > 0 ? templateW / aspect : templateH;
        }
        p.VisShader = visShader;
        p.Texture = t.Texture;
        out.push_back(p);
    }
    return out;
}

void TTextureVis::AddRows(const std::vector<TTextureVisSource>& rows, std::vector<TTextureVisPlane>& out)
{
    float nextRow = 0;
    for (const TTextureVisSource& r : rows) {
        const float row = r.AfterPrevious ? nextRow : r.Row;
        const int n = int(r.Textures.size());
        const auto planes = LayoutRow(r.LibName, r.Textures, r.Column, row, r.Reverse ? -n : n, r.Prefix, r.Horizontal,
                                      r.VisShader, TemplateSide, TemplateSide);
        out.insert(out.end(), planes.begin(), planes.end());
        nextRow = row + float(n);
    }
}

void TTextureVis::ClearDebugPlanes(std::vector<TTextureVisPlane>& planes)
{
    // (The dial is polled by the frame on this thread: no dial input comes while this runs.)
    planes.clear();
}

bool TTextureVis::ReCreateDebugPlanes(const std::vector<TTextureVisSource>& rows,
                                      const std::vector<TTextureVisSource>& undoRows, bool recreateUndoBufferOnly)
{
    FTemplateVisible = true;
    struct THide {
        bool& F;
        ~THide() { F = false; }
    } hide{FTemplateVisible};
    // Before the first full build an undo-only request is widened to a full one, as there are no
    // texture planes to keep.
    const bool full = !recreateUndoBufferOnly || !FBuiltOnce || CacheUseVisShader != FLastCacheUseShowAlphaShader;
    if (full) {
        ClearDebugPlanes(FPlanes);
        AddRows(rows, FPlanes);
        FLastCacheUseShowAlphaShader = CacheUseVisShader;
        // Set after the rows are in: a first build that throws is tried in full again by the next
        // call.
        FBuiltOnce = true;
    }
    ClearDebugPlanes(FUndoPlanes);
    AddRows(undoRows, FUndoPlanes);
    return full;
}

std::string TTextureVis::ChannelLabel(int channel)
{
    static const char* const Labels[] = {"RGB", "R", "G", "B", "A"};
    return channel >= 0 && channel <= 4 ? Labels[channel] : Labels[0];
}

glm::vec4 TTextureVis::ChannelColour(int channel)
{
    switch (channel) {
    case 1: return {1, 0, 0, 1};
    case 2: return {0, 1, 0, 1};
    case 3: return {0, 0, 1, 1};
    default: return {0.85f, 0.85f, 0.85f, 1};
    }
}

void TTextureVis::Render(THUDQuadRenderer& quads, TGLBitmapFont* font, glm::vec2 originPx, float slotPx,
                         const glm::mat4& viewProjection, glm::vec2 labelPx) const
{
    const float unit = slotPx / TemplateSide;
    const auto clip = [&viewProjection](glm::vec2 px) { return glm::vec2(viewProjection * glm::vec4(px, 0, 1)); };
    if (font && font->LineHeight() > 0)
        font->DrawText(ChannelLabel(Channel), labelPx.x, labelPx.y, ChannelColour(Channel), viewProjection);
    for (const auto* planes : {&FPlanes, &FUndoPlanes})
        for (const TTextureVisPlane& p : *planes) {
            // The plane sits centred in its slot.
            const glm::vec2 centre = originPx + glm::vec2(p.X + 0.5f, p.Y + 0.5f) * slotPx;
            // The factor 0.45 leaves a margin: with slots of 100 pixels, unit is 50 and a plane 2
            // wide gets a half width of 45, so 90 pixels of the 100.
            const glm::vec2 half = glm::vec2(p.Width, p.Height) * unit * 0.45f;
            THUDQuadRenderer::TQuad q{centre - half, centre + half, {0, 1}, {1, 0}};  // row 0 at the bottom
            // A dark backing: maps whose alpha is 0 still show where they are.
            quads.Draw({q}, nullptr, glm::vec4(0.12f, 0.12f, 0.12f, 0.9f), viewProjection);
            // A buffer not allocated yet keeps only its backing.
            const bool allocated = p.Texture && p.Texture->Width() > 0;
            // Pixel y grows downwards, so P0.x with P1.y is the lower left corner; passing it
            // first puts texel row 0 at the bottom, as the quad's texture coordinates do in the
            // plain draw below, which also serves when the hook is unset.
            if (allocated && p.VisShader && DrawWithVisProgram)
                DrawWithVisProgram(*p.Texture, clip({q.P0.x, q.P1.y}), clip({q.P1.x, q.P0.y}));
            else if (allocated)
                quads.Draw({q}, p.Texture, glm::vec4(1.0f), viewProjection);
            if (!font || font->LineHeight() <= 0) continue;
            const float y = centre.y + half.y;
            font->DrawText(p.TexName, centre.x - half.x, y, glm::vec4(1, 1, 0.6f, 1), viewProjection);
            font->DrawText(p.LibName, centre.x - half.x, y + float(font->LineHeight()), glm::vec4(0.7f, 0.9f, 1, 1),
                           viewProjection);
        }
}

} // namespace quillora
