#pragma once
// A picture shown with the painting but not painted on: the overlay above the layers, the
// underlay below them, the big reference beside the paper, and the pictures that feed effects
// (the special-effects maps, the stamp's height field). Each is a texture with its role, an
// alpha, optional lightboxing, and the operations that load, fit, crop, fill and clear it. The
// main window shows and loads them; undo steps keep and restore the overlay and the underlay.
//
// Loading never loses the picture shown: a file is decoded first, and the texture is replaced
// only when that worked.

#include "foundation/Bitmap32.h"
#include "foundation/Dim2D.h"
#include "gl/GLTexture.h"

#include <cstdint>
#include <functional>
#include <string>

namespace quillora {

class TGLSceneNode;
class TTextureOp;
struct TMargin4i;

enum class TExtraImageLayer : std::uint8_t { itOverlay, itUnderlay, itBigRef, itOthers };

struct TExtraImage {
    TExtraImage() = default;
    explicit TExtraImage(TExtraImageLayer layer, std::string name = {}) : ImageLayer(layer), Name(std::move(name)) {}

    TGLTexture Texture;
    bool Loaded = false;
    TDim2D TargetDim;                  // the size the picture is fitted to when a load asks for it
    std::function<void()> OnChange;    // the picture panel and the view caches follow
    TExtraImageLayer ImageLayer = TExtraImageLayer::itOthers;
    std::string Name;                  // used in messages
    TGLSceneNode* SceneObject = nullptr;  // shows the picture on the canvas (the big reference's plane)
    bool Flipped = false;
    bool BlendMultiply = false;
    int ScaleFactor = 4;               // picture width / paint-map width (snap-down scale)
    // Optional: reads a picture file (the file module's reader; PNG files without one).
    std::function<TBitmap32(const std::string& fileName)> Decoder;
    // "Error loading <Name>" and the reason.
    std::function<void(const std::string&)> OnError;

    // Binds the scene object that shows the picture; the texture repeats in both directions.
    void Init(TGLSceneNode* sceneObject);
    bool Initialized() const { return FInitialized; }

    // No picture: the texture's storage is freed, the picture counts as not loaded and the scene
    // object is hidden.
    void Clear()
    {
        Loaded = false;
        Texture.Release();
        Texture.SetSize(0, 0);
        NotifyChange();
    }
    // Shows the scene object exactly while a picture is loaded, then tells OnChange.
    void NotifyChange();

    // The picture of a file or a bitmap; fitted to TargetDim when asked. False, with the previous
    // picture kept shown and loaded, when the file cannot be read.
    bool LoadGLTexture(const std::string& fileName, bool fitTargetDim, TTextureOp* op = nullptr);
    bool LoadGLTexture(const TBitmap32& source, bool fitTargetDim, TTextureOp* op = nullptr);

    float Alpha() const { return FAlpha; }
    void SetAlpha(float alpha) { FAlpha = alpha; }
    // The texture when a picture is loaded and visible (alpha above 0), else nullptr.
    TGLTexture* GetSampledTexture() { return Loaded && FAlpha > 0.0f ? &Texture : nullptr; }
    TDim2D Dim() const { return {Texture.Width(), Texture.Height()}; }
    int Width() const { return Texture.Width(); }
    int Height() const { return Texture.Height(); }
    float LightBoxDegree() const { return FLightBoxDegree; }
    bool LightBoxed() const { return FLightBoxed; }
    // Stores the degree; the lightbox pass runs over the texture when there is one.
    void ApplyLightBoxing(float degree, const std::function<void(TGLTexture&, float)>& lightBoxPass);
    // ScaleFactor := round(texture width / paint-map width).
    void UpdateDimScale(const TDim2D& paintMapDim);
    void CropExpand(const TMargin4i& delta, TTextureOp& op);
    // The colour's RGB with alpha 0 everywhere, when a texture exists.
    void FillColor(const glm::vec3& rgb, TTextureOp& op);
    // Renders the picture at the size the fitting rule gives for the target (nothing when it is
    // already that size) into a texture of that size, which then replaces it.
    void FitTextureToDim(const TDim2D& targetDim, TTextureOp& op);
    // The size FitTextureToDim renders at: the picture's side along the target's longer ratio
    // rounded to a multiple of 64 (at least 64), the other from the target's ratio, then fitted
    // inside the target. The texture's size when nothing is to do or there is no picture.
    static TDim2D FitDim(const TDim2D& textureDim, const TDim2D& targetDim);

    // ---- the picture as it lies on the paper
    // Renders the artwork's appearance at a size with every paint layer hidden and the overlay,
    // underlay and big-reference toggles given (0 hides a picture, above 1 shows it at full
    // alpha, else the toggle times its alpha; this image's own alpha counts as 1): the
    // snapshotter's, bound by the window. An empty bitmap when the rendering failed.
    std::function<TBitmap32(const TDim2D& dim, float overlayToggle, float underlayToggle, float bigRefToggle)> RenderAppearance;
    // Writes the appearance at a size, underlay only, into an image file named fileNameSansExt
    // plus the type's extension (the file manager's export, bound by the window); the file
    // written, or "" when nothing was.
    std::function<std::string(const std::string& fileNameSansExt, const TDim2D& dim, bool hq)> SaveAppearance;
    // The canvas is frozen around such a render (not while an artwork loads, when there is none).
    std::function<void()> OnBeforeRenderToBitmap, OnAfterRenderToBitmap;
    std::function<void(TExtraImage&)> OnBeforeGenerateThumbnail, OnAfterGenerateThumbnail;
    std::function<void(const std::string&)> OnConsole;

    // The extra pictures only, at dim, with the toggles for the duration; empty without a renderer
    // or when it failed.
    TBitmap32 CreateBitmap(const TDim2D& dim, float overlayToggle, float underlayToggle, float bigRefToggle,
                           bool loadingArtwork);
    // False when nothing was written.
    bool SaveToFile(const std::string& fileNameSansExt, const TDim2D& dim, bool hq);
    // The same under a random three-letter name in the temporary folder; the file's name, or ""
    // when nothing was written.
    std::string SaveToTmpFile(const TDim2D& dim, bool hq);
    // The overlay alone (any other image: the underlay alone) at three times the thumbnail size
    // along the paint map's longer side; the receiving control scales it down.
    void GenerateThumbnail(TBitmap32& target, int thumbnailSizePx, const TDim2D& paintMapDim, bool loadingArtwork);
    // The size GenerateThumbnail renders at: the paint map's ratio, the longer side 3 x size.
    static TDim2D ThumbnailRenderDim(const TDim2D& paintMapDim, int thumbnailSizePx);

private:
    // This image's alpha pushed to 1 for the duration of a render of it.
    struct TAlphaOne {
        explicit TAlphaOne(TExtraImage& image) : Image(image), Saved(image.FAlpha) { image.FAlpha = 1.0f; }
        ~TAlphaOne() { Image.FAlpha = Saved; }
        TExtraImage& Image;
        float Saved;
    };
    bool FInitialized = false;
    float FAlpha = 1.0f;
    float FLightBoxDegree = 0.0f;
    bool FLightBoxed = false;
};

// Loads a PNG file into the texture; the texture is replaced only when the file decoded. False,
// with "Error loading PNG '<resName>': <reason>" told to onError, when it did not.
bool LoadPNGToTexture(TGLTexture& texture, const std::string& fileName, const std::string& resName,
                      const std::function<void(const std::string&)>& onError);

} // namespace quillora
