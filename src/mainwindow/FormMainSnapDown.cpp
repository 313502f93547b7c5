// Snap-down: the paint layers baked into the underlay picture.
#include "gl/GLContext.h"  // epoxy before any Qt OpenGL header

#include "mainwindow/FormMain.h"

#include "engine/artwork/ExtraImage.h"
#include "engine/artwork/Paper.h"
#include "engine/display/PaintDisplay.h"
#include "engine/sim/ModPaintSim.h"
#include "engine/support/SimSupport.h"
#include "files/Snapshotter.h"
#include "foundation/Console.h"
#include "panels/refimage/UIRefImage.h"

#include <QElapsedTimer>

#include <algorithm>

namespace quillora {

void TFormMain::ShiftLayersToUnderlay(bool allLayers)
{
    if (!FSession) return;
    TPaintingSession& s = *FSession;
    FCanvas->makeCurrent();
    TExtraImage& underlay = s.Support().Underlay;
    if (underlay.TargetDim.HasZero()) {
        const TDim2D paint = s.Sim().GridDim(TSimGrid::sgPaint);
        const int k = std::max(1, underlay.ScaleFactor);
        underlay.TargetDim = {paint.Width * k, paint.Height * k};
    }
    // The baked paint shows at once, also where no picture was loaded before.
    if (!underlay.Loaded && FAids.UnderlayPanel()) FAids.UnderlayPanel()->SetAlpha(1.0f);
    if (auto* c = Console())
        c->Display("Snapdown " + std::to_string(underlay.TargetDim.Width) + " x " + std::to_string(underlay.TargetDim.Height), 2);
    QElapsedTimer watch;
    watch.start();
    TPaintDisplay& display = s.Display();
    struct TFlag {
        bool& F;
        ~TFlag() { F = false; }
    } flag{display.SnapDown};
    display.SnapDown = true;
    std::vector<float> alphas(std::size_t(s.Layers().Count()), allLayers ? 1.0f : 0.0f);
    if (!alphas.empty()) alphas.back() = 1.0f;
    FAids.Snapshotter().SnapshotToTex(underlay.TargetDim,
                                MakeRenderModeTexFlag(TAlphaMode::amTranslucent, true, TPaperColorMode::pcBaseColorOnly),
                                alphas, underlay.Texture, true);
    underlay.Loaded = true;
    // The display reads the picture through its own pointers; the frame step's sync comes too
    // late when the caches refresh first (or frames are paused), and the canvas shows no paint.
    FAids.SyncRefImagesToDisplay();
    if (allLayers) {
        s.Paper().ClearContent(false, {TPaperClearFlag::pcWetPaint, TPaperClearFlag::pcSettledPaint});
    } else {
        s.Support().ShiftLayersDown();
        s.Paper().ClearContent(true, {TPaperClearFlag::pcWetPaint, TPaperClearFlag::pcSettledPaint});
    }
    underlay.NotifyChange();  // the underlay panel's thumbnail and alpha
    UpdateAllCache();
    if (auto* c = Console()) c->Display("SnapDown " + std::to_string(watch.elapsed()) + " ms", 2);
}

} // namespace quillora
