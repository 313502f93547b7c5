#pragma once
// TSnapshotter: the composed artwork off-screen, at any output size, whole or one quarter of the
// paper at a time, into a picture, a texture or the clipboard. It renders through the painting's
// TArtworkRenderer with a render mode, layer values and extra-image alphas of its own for the
// duration, and puts every one of them back however the rendering ends.

#include "engine/artwork/ArtworkInfo.h"
#include "engine/display/ArtworkRenderer.h"
#include "foundation/Bitmap32.h"
#include "foundation/Dim2D.h"

#include <glm/vec2.hpp>

#include <functional>
#include <string>
#include <vector>

namespace quillora {

class TGLContext;
class TGLTexture;
class TPaintingSession;
class TArtworkExport;

enum class TTilingMode : std::uint8_t { tmAuto, tmNoTiled, tmTiledSingle, tmTiledQuarters };
enum class TOutputFormat : std::uint8_t { ofPNG, ofPSD, ofJPG, ofBMP, ofWEBP, ofWEBPLL };

// The parameters of one rendering of the artwork's appearance.
struct TOutputParam {
    bool Tiled = false;
    bool HQ = false;
    bool OneFilePerLayer = false;
    TRenderMode RenderMode;
    std::vector<float> LayerAlphas;  // one visibility weight (LayerToggle) per paint layer
    float OverlayAlpha = 1.0f, UnderlayAlpha = 1.0f, BigRefAlpha = 1.0f;

    // Every layer value 1.0 (layerCount of them); overlay and underlay alpha 1.0.
    static TOutputParam Create(const TRenderMode& mode, bool tiled, bool hq, int layerCount);
    static TOutputParam Create(const TRenderMode& mode, bool tiled, bool hq, std::vector<float> layerAlphas);
    static TOutputParam Create(const TRenderMode& mode, bool tiled, bool hq, int layerCount, float overlayAlpha,
                               float underlayAlpha, float bigRefAlpha);
    static TOutputParam Create(const TRenderMode& mode, bool tiled, bool hq, std::vector<float> layerAlphas,
                               float overlayAlpha, float underlayAlpha, float bigRefAlpha);

    // The current layer toggles and render mode of the artwork into this record.
    void SaveVisualParam(const TPaper& paper);
    // This record's layer values (as many as both have) and render mode into the artwork.
    void ApplyVisualParam(TPaper& paper) const;
};

// The export options the snapshot dialog chooses.
struct TSnapshotParams {
    TDim2D OutputDim{1024, 1024};
    bool Tiled = false;
    bool HQ = false;
    TRenderMode RenderMode;
    TOutputFormat FormatIndex = TOutputFormat::ofPNG;
    bool OneFilePerLayer = false;
    float OverlayAlpha = 1.0f;
    float BigRefAlpha = 1.0f;
    bool WetDarkening = false;

    TOutputParam AsOutputParam(int layerCount) const;
};

// Where the snapshot camera stands over the paper plane (W x H scene units): its (x, z) and its
// scene scale.
struct TSnapCamera {
    float X = 0.0f, Z = 0.0f, Scale = 1.0f;
};
TSnapCamera SnapCameraFor(TSnapPartMode mode, float planeWidth, float planeHeight, float paintMapAspect);

// A picture laid over the artwork where it lies on the paper (the big reference): its pixels, row
// 0 its top, its alpha, and where its top-left, top-right and bottom-left corners lie as parts of
// the paper's width and height from the paper's top-left corner.
struct TPictureOnPaper {
    TBitmap32 Picture;
    float Alpha = 1.0f;
    glm::vec2 TopLeft{0.0f}, TopRight{1.0f, 0.0f}, BottomLeft{0.0f, 1.0f};
};
// Lays the picture over `part` of an output of width x height (what `target` holds), straight
// alpha over straight alpha, each output pixel sampling the picture bilinearly at its centre.
void LayPictureOnPart(const TPictureOnPaper& picture, int width, int height, TSnapPartMode part, TBitmap32& target);

// A picture on the clipboard: the pixels and whether their alpha counts; with alpha a PNG copy
// too when asked.
struct TClipboardPicture {
    TBitmap32 Bitmap;
    bool WithAlpha = false;
    bool IncludePNG = false;
};

class TSnapshotter {
public:
    explicit TSnapshotter(TPaintingSession& session);
    TSnapshotter(const TSnapshotter&) = delete;
    TSnapshotter& operator=(const TSnapshotter&) = delete;

    // The main window copies the export's parameters here; WetDarkening is read while rendering.
    TSnapshotParams SnapshotParams;

    TTilingMode TilingMode() const { return FTilingMode; }
    void SetTilingMode(TTilingMode v) { FTilingMode = v; }

    // The part at width x height (the whole output's size; a quarter is that output's quarter
    // of it). An empty picture when the rendering failed, after OnError with the message. The
    // picture is built in reuse's memory when that has the size read back.
    TBitmap32 CreateSnapShotBitmap(int width, int height, const TRenderMode& renderMode, TSnapPartMode snapMode,
                                   TBitmap32 reuse = {});
    TBitmap32 CreateSnapShotBitmap(const TDim2D& dim, const TRenderMode& renderMode, TSnapPartMode snapMode)
    {
        return CreateSnapShotBitmap(dim.Width, dim.Height, renderMode, snapMode);
    }
    // The whole artwork with the layer values applied for the duration.
    TBitmap32 CreateSnapShotBitmap(const TDim2D& dim, const TRenderMode& renderMode,
                                   const std::vector<float>& layerAlphas);
    // Into a texture (which takes the part's size); failures throw.
    void CreateSnapShotToTex(int width, int height, TGLTexture& destTex, const TRenderMode& renderMode,
                             TSnapPartMode snapMode, bool readWrite);
    void SnapshotToTex(const TDim2D& bmpDim, const TRenderMode& renderMode, const std::vector<float>& layerAlphas,
                       TGLTexture& destTex, bool readWrite);
    // The whole artwork onto the clipboard (through OnPutOnClipboard). Anti-aliased copies go
    // through the image export (tiled above 23,592,960 pixels). False when nothing was copied.
    bool SnapshotToClipboard(const TDim2D& dim, const TRenderMode& renderMode, bool antiAliased,
                             const std::vector<float>& layerAlphas, float overlayAlpha, float underlayAlpha,
                             float bigRefAlpha);

    void SaveAndSetSnapMode(TSnapPartMode mode);
    void RestoreSnapMode() { SaveAndSetSnapMode(FSaveSnapMode); }
    TSnapPartMode SnapMode() const { return FSnapMode; }
    const TSnapCamera& Camera() const { return FCamera; }

    TPaintingSession& Session() { return FSession; }
    int LayerCount() const;

    // Hooks of the window: the clipboard (QClipboard in the window), the screen hint before a PNG
    // copy, errors, console lines. The export used for anti-aliased copies.
    std::function<void(const TClipboardPicture&)> OnPutOnClipboard;
    std::function<void()> OnBeforeCopyPNG;
    std::function<void(const std::string&)> OnError;
    std::function<void(const std::string&)> OnLog;
    TArtworkExport* Export = nullptr;
    // The big reference as it lies on the paper, laid over every picture rendered while the
    // display's BigRefToggle is above 0; false (or no hook): there is none to show.
    std::function<bool(TPictureOnPaper&)> BigReference;
    bool IncludePNGForCopyToClipboard = true;
    // The context the painting's objects live in, made current before every rendering: a
    // progress or log hook may run the window's event loop, and a window that draws itself
    // there leaves its own context current, where the painting's framebuffers do not exist.
    // nullptr: whatever context is current.
    TGLContext* Context = nullptr;

    // Anti-aliased clipboard copies above this many pixels render tiled.
    static constexpr std::int64_t ClipboardTiledPixels = 23592960;

private:
    void Log(const std::string& line) const;
    // The part rendered with the mode and snap mode applied for the duration.
    void RenderPart(int width, int height, const TRenderMode& renderMode, TSnapPartMode snapMode, TBitmap32& picture);

    TPaintingSession& FSession;
    TSnapPartMode FSnapMode = TSnapPartMode::smWhole, FSaveSnapMode = TSnapPartMode::smWhole;
    TTilingMode FTilingMode = TTilingMode::tmAuto;
    TSnapCamera FCamera;
};

// Puts back the extra-image alphas of the display on leaving a scope (the snapshot's push/pop of
// the overlay, underlay and big-reference toggles).
class TExtraAlphaPush {
public:
    TExtraAlphaPush(TPaintingSession& session, float overlay, float underlay, float bigRef);
    ~TExtraAlphaPush();
    TExtraAlphaPush(const TExtraAlphaPush&) = delete;
    TExtraAlphaPush& operator=(const TExtraAlphaPush&) = delete;

private:
    TPaintingSession& FSession;
    float FOverlay, FUnderlay, FBigRef;
};

} // namespace quillora
