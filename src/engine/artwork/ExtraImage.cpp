// Extra images: loading, fitting and the small operations on their textures.

#include "engine/artwork/ExtraImage.h"

#include "engine/gpu/TextureOp.h"
#include "foundation/Files.h"
#include "foundation/QuilloraError.h"
#include "gl/GLTextureTransfer.h"
#include "gl/SceneTree.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>
#include <span>
#include <vector>

namespace quillora {

namespace {

// The picture's texels, row 0 at the bottom as textures store them.
std::vector<std::uint8_t> PictureTexels(const TBitmap32& b)
{
    // The sides are widened to size_t before multiplying, so a large picture's byte count cannot
    // overflow int.
    std::vector<std::uint8_t> rgba(std::size_t(b.Width()) * std::size_t(b.Height()) * 4);
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x) {
            // Bitmap row 0 is the top one, so the rows are read in reverse: with a height of 3,
            // texture row 0 comes from bitmap row 2.
            const TColor32 c = b.Pixel(x, b.Height() - 1 - y);
            std::uint8_t* p = &rgba[(std::size_t(y) * std::size_t(b.Width()) + std::size_t(x)) * 4];
            // A colour holds alpha in its highest byte, then red, green and blue, while the
            // texture wants red first. 0x80FF4000 becomes the bytes FF, 40, 00, 80.
            p[0] = std::uint8_t(c >> 16), p[1] = std::uint8_t(c >> 8), p[2] = std::uint8_t(c), p[3] = std::uint8_t(c >> 24);
        }
    return rgba;
}

// Works on the given texture in place: its storage is sized first, then filled. A caller that must
// keep its old picture on failure passes a fresh texture instead.
void Upload(TGLTexture& texture, const TBitmap32& picture)
{
    texture.InitFormatSize(picture.Width(), picture.Height(), TGLTextureFormat::tfRGBA);
    const std::vector<std::uint8_t> texels = PictureTexels(picture);
    WriteTextureRect(texture, {0, 0, picture.Width(), picture.Height()}, GL_UNSIGNED_BYTE, std::as_bytes(std::span(texels)));
}

TBitmap32 DecodePNGFile(const std::string& fileName)
{
    TBitmap32 b;
    bool alpha = false;
    LoadPNGFileIntoBitmap32(b, fileName, alpha, 1 << 14);
    return b;
}

} // namespace

// Keeps a plain pointer that is never deleted here, so the node must outlive this image or be
// replaced. The node's visibility stays as it is until the next NotifyChange.
void TExtraImage::Init(TGLSceneNode* sceneObject)
{
    SceneObject = sceneObject;
    Texture.SetWrap(TGLTextureWrap::twRepeat);
    FInitialized = true;
}

// The node is updated before OnChange runs, so a listener already finds it shown or hidden to
// match Loaded. An image without a node only tells its listener.
void TExtraImage::NotifyChange()
{
    if (SceneObject) SceneObject->SetVisible(Loaded);
    if (OnChange) OnChange();
}

bool TExtraImage::LoadGLTexture(const std::string& fileName, bool fitTargetDim, TTextureOp* op)
{
    TBitmap32 picture;
    try {
        picture = Decoder ? Decoder(fileName) : DecodePNGFile(fileName);
        // An empty result is thrown so that it takes the same path as a decoder's own failure: one
        // message, and the texture untouched.
        if (picture.Empty()) throw EQuilloraError("the picture is empty");
    } catch (const std::exception& e) {
        // The picture shown stays shown and loaded.
        if (OnError) OnError("Error loading " + Name + ": " + e.what());
        return false;
    }
    return LoadGLTexture(picture, fitTargetDim, op);
}

bool TExtraImage::LoadGLTexture(const TBitmap32& source, bool fitTargetDim, TTextureOp* op)
{
    if (source.Empty()) {
        if (OnError) OnError("Error loading " + Name + ": the picture is empty");
        return false;
    }
    try {
        // The upload goes into a separate texture, so if it throws, Texture still holds the
        // previous picture. Label and wrap are set on the new one because it replaces the old
        // object whole.
        TGLTexture fresh;
        fresh.SetLabel(Texture.Label());
        Upload(fresh, source);
        fresh.SetWrap(TGLTextureWrap::twRepeat);
        Texture = std::move(fresh);
        Loaded = true;
        // Loaded is already true here because fitting calls NotifyChange, which shows the node by
        // that flag. A load that fits therefore notifies twice, here and at the end. Without an op
        // or a target size the picture keeps its own size.
        if (fitTargetDim && op && !TargetDim.HasZero()) FitTextureToDim(TargetDim, *op);
    } catch (const std::exception& e) {
        if (OnError) OnError("Error loading " + Name + ": " + e.what());
        return false;
    }
    NotifyChange();
    return true;
}

// Degree and flag are stored even when there is no texture or pass to run. A degree of 0 clears
// the flag but still runs the pass.
void TExtraImage::ApplyLightBoxing(float degree, const std::function<void(TGLTexture&, float)>& lightBoxPass)
{
    FLightBoxDegree = degree;
    FLightBoxed = degree > 0.0f;
    if (Texture.Width() > 0 && Texture.Height() > 0 && lightBoxPass) lightBoxPass(Texture, degree);
}

// Only widths count: a texture 4096 wide over a paint map 1024 wide gives 4. A paint map without
// width leaves the old factor.
void TExtraImage::UpdateDimScale(const TDim2D& paintMapDim)
{
    if (paintMapDim.Width > 0) ScaleFactor = int(std::lround(double(Texture.Width()) / double(paintMapDim.Width)));
}

void TExtraImage::CropExpand(const TMargin4i& delta, TTextureOp& op)
{
    if (Texture.Width() <= 0 || Texture.Height() <= 0) return;
    op.CropExpand(Texture, delta, glm::vec4(1.0f, 1.0f, 1.0f, 0.0f));
    NotifyChange();
}

// Unlike CropExpand, this does not call NotifyChange, so listeners are not told of the new colour.
void TExtraImage::FillColor(const glm::vec3& rgb, TTextureOp& op)
{
    if (Texture.Width() > 0 && Texture.Height() > 0) op.ClearTexture(Texture, glm::vec4(rgb, 0.0f));
}

TDim2D TExtraImage::FitDim(const TDim2D& tex, const TDim2D& target)
{
    // Returning early for zero sides also protects the ratio divisions below.
    if (tex.Height <= 0 || tex.Width <= 0 || target.HasZero() || !tex.IsDifferent(target)) return tex;
    // Multiples of 64, never below one (a side under 32 pixels would round to 0).
    auto round64 = [](int v) { return std::max(64, int(std::lround(double(v) / 64.0)) * 64); };
    const double targetRatio = double(target.Width) / double(target.Height);
    const double texRatio = double(tex.Width) / double(tex.Height);
    TDim2D mid;
    // The side kept is the one that makes the other grow to reach the target's ratio. For a 1000 x
    // 500 picture and an 800 x 800 target, the width rounds to 1024, the height becomes 1024 too,
    // and scaling into the target gives 800 x 800.
    if (targetRatio > texRatio) {
        mid.Height = round64(tex.Height);
        mid.Width = std::max(1, int(std::lround(mid.Height * targetRatio)));
    } else {
        mid.Width = round64(tex.Width);
        mid.Height = std::max(1, int(std::lround(mid.Width / targetRatio)));
    }
    const TDim2D fitted = mid.ScaleToMax(target);
    return {std::max(1, fitted.Width), std::max(1, fitted.Height)};
}

void TExtraImage::FitTextureToDim(const TDim2D& targetDim, TTextureOp& op)
{
    const TDim2D tex = Dim();
    if (!tex.IsDifferent(targetDim) || tex.Height <= 0) return;
    const TDim2D size = FitDim(tex, targetDim);
    // Rendered straight into a texture of the new size, which then replaces the picture.
    TGLTexture fitted;
    fitted.SetLabel(Texture.Label());
    op.CopyTextureResize(fitted, Texture, size.Width, size.Height);
    fitted.SetWrap(TGLTextureWrap::twRepeat);
    Texture = std::move(fitted);
    NotifyChange();
}

TBitmap32 TExtraImage::CreateBitmap(const TDim2D& dim, float overlayToggle, float underlayToggle, float bigRefToggle,
                                    bool loadingArtwork)
{
    // Returns before the first hook, so a refused render never freezes the canvas without
    // releasing it.
    if (!RenderAppearance || dim.Width <= 0 || dim.Height <= 0) return {};
    const bool freeze = !loadingArtwork;
    if (freeze && OnBeforeRenderToBitmap) OnBeforeRenderToBitmap();
    TBitmap32 result;
    try {
        // Scoped inside the try block, so the image's own alpha is back before the after-render
        // hook runs, whether the render succeeded or threw.
        const TAlphaOne alpha(*this);
        result = RenderAppearance(dim, overlayToggle, underlayToggle, bigRefToggle);
    } catch (...) {
        if (freeze && OnAfterRenderToBitmap) OnAfterRenderToBitmap();
        throw;
    }
    if (freeze && OnAfterRenderToBitmap) OnAfterRenderToBitmap();
    return result;
}

bool TExtraImage::SaveToFile(const std::string& fileNameSansExt, const TDim2D& dim, bool hq)
{
    if (!SaveAppearance) return false;
    const TAlphaOne alpha(*this);
    return !SaveAppearance(fileNameSansExt, dim, hq).empty();
}

std::string TExtraImage::SaveToTmpFile(const TDim2D& dim, bool hq)
{
    if (!SaveAppearance) return {};
    static const char Letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::random_device random;
    std::string name = GetTempFolder();
    // The letters are appended directly, so the folder name has to end with its separator. The
    // modulus of 26 keeps the array's terminating zero from being picked.
    for (int i = 0; i < 3; ++i) name += Letters[random() % 26];
    const TAlphaOne alpha(*this);
    return SaveAppearance(name, dim, hq);
}

TDim2D TExtraImage::ThumbnailRenderDim(const TDim2D& paintMap, int size)
{
    if (paintMap.Width <= 0 || paintMap.Height <= 0 || size <= 0) return {};
    const double longer = double(std::max(paintMap.Width, paintMap.Height));
    // For a 2000 x 1000 paint map and size 100, f is 0.15 and the result 300 x 150. A very thin
    // map would round its short side to 0, hence the minimum of 1.
    const double f = 3.0 * double(size) / longer;
    return {std::max(1, int(std::lround(paintMap.Width * f))), std::max(1, int(std::lround(paintMap.Height * f)))};
}

void TExtraImage::GenerateThumbnail(TBitmap32& target, int size, const TDim2D& paintMapDim, bool loadingArtwork)
{
    const auto start = std::chrono::steady_clock::now();
    const TDim2D dim = ThumbnailRenderDim(paintMapDim, size);
    if (OnBeforeGenerateThumbnail) OnBeforeGenerateThumbnail(*this);
    Texture.SetWrap(TGLTextureWrap::twRepeat);
    const bool overlay = ImageLayer == TExtraImageLayer::itOverlay;
    // A toggle of 2 is above 1 and so shows the picture at full alpha. The result goes to a local
    // first: if rendering throws, target keeps its old content.
    TBitmap32 picture = CreateBitmap(dim, overlay ? 2.0f : 0.0f, overlay ? 0.0f : 2.0f, 0.0f, loadingArtwork);
    target = std::move(picture);
    if (OnAfterGenerateThumbnail) OnAfterGenerateThumbnail(*this);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    if (OnConsole)
        OnConsole("GenTN (" + std::to_string(dim.Width) + " x " + std::to_string(dim.Height) + ") " + std::to_string(ms) + " ms");
}

bool LoadPNGToTexture(TGLTexture& texture, const std::string& fileName, const std::string& resName,
                      const std::function<void(const std::string&)>& onError)
{
    TBitmap32 picture;
    try {
        // Decoding comes before the upload because the upload changes the caller's texture
        // directly. The texture's wrap mode is left to the caller.
        picture = DecodePNGFile(fileName);
        Upload(texture, picture);
    } catch (const std::exception& e) {
        if (onError) onError("Error loading PNG '" + resName + "': " + e.what());
        return false;
    }
    return true;
}

} // namespace quillora
