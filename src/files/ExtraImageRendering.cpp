// Extra images rendered through the snapshotter.

#include "files/ExtraImageRendering.h"

#include "engine/artwork/ExtraImage.h"
#include "engine/display/PaintDisplay.h"
#include "engine/session/PaintingSession.h"
#include "files/ArtworkExport.h"
#include "engine/gpu/UniformGroups.h"
#include "files/Snapshotter.h"

#include <vector>

namespace quillora {

// The closures keep plain pointers to the image, snapshotter and export, and look up session,
// display and layer count at each call, so later changes to the painting are seen. Without an
// export, SaveAppearance stays as it was.
void BindExtraImageRendering(TExtraImage& image, TSnapshotter& snapshotter, TArtworkExport* artworkExport)
{
    TExtraImage* img = &image;
    TSnapshotter* snap = &snapshotter;
    image.RenderAppearance = [img, snap](const TDim2D& dim, float overlay, float underlay, float bigRef) {
        TPaintingSession& s = snap->Session();
        TPaintDisplay& d = s.Display();
        // The image being rendered shows at its toggle's full strength (its own alpha counts as 1).
        auto alpha = [img](float toggle, TExtraImageLayer role, float panelAlpha) {
            // While the overlay renders, a panel alpha of 0.3 is passed as 1, but the underlay
            // keeps its own panel alpha.
            return RefImageAlpha(toggle, img->ImageLayer == role ? 1.0f : panelAlpha);
        };
        // Must stay a named local: a temporary would be destroyed before the snapshot below is
        // made.
        const TExtraAlphaPush alphas(s, alpha(overlay, TExtraImageLayer::itOverlay, d.Overlay.Alpha),
                                     alpha(underlay, TExtraImageLayer::itUnderlay, d.Underlay.Alpha),
                                     alpha(bigRef, TExtraImageLayer::itBigRef, 1.0f));
        // The overlay's own transparency is the picture's, not a mask.
        const bool ignored = d.Overlay.IgnoreTexAlpha;
        // The flag belongs to the shared display, so the old value is read first and TRestore puts
        // it back on return or when the snapshot throws.
        d.Overlay.IgnoreTexAlpha = true;
        struct TRestore {
            TPaintDisplay& D;
            bool V;
            ~TRestore() { D.Overlay.IgnoreTexAlpha = V; }
        } restore{d, ignored};
        // One zero for each layer present now, which hides all the paint.
        const std::vector<float> hidden(std::size_t(snap->LayerCount()), 0.0f);
        return snap->CreateSnapShotBitmap(dim, MakeOutputRenderMode(TAlphaMode::amNoAlpha, true), hidden);
    };
    if (artworkExport == nullptr) return;
    image.SaveAppearance = [snap, artworkExport](const std::string& base, const TDim2D& dim, bool hq) -> std::string {
        const std::vector<float> hidden(std::size_t(snap->LayerCount()), 0.0f);
        const TOutputParam param =
            TOutputParam::Create(MakeOutputRenderMode(TAlphaMode::amNoAlpha, true), false, hq, hidden, 0.0f, 1.0f, 0.0f);
        const TImageFileType type = ImageFileTypeOf(TOutputFormat::ofBMP);
        // An empty string tells the caller that nothing was saved; otherwise it gets the base name
        // with the BMP extension added.
        if (artworkExport->SaveArtworkAppearanceToFile(base, dim, param, false, type, nullptr) != TFileIOResult::srSuccess) return {};
        return base + ImageFileExtension(type);
    };
}

} // namespace quillora
