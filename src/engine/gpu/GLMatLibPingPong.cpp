#include "engine/gpu/GLMatLibPingPong.h"

#include <string>

namespace quillora {

TGLMatLibPingPong::TGLMatLibPingPong(TGLMaterialLibrary& matLib, TTextureOp& textureOp)
    : FOwnLib(std::make_unique<TGLMaterialLibrary>(matLib.Name() + "_")), FTextureOp(textureOp)
{
    for (int i = 0; i < matLib.Count(); ++i) FOwnLib->AddCopyOf(matLib.At(i));
    FLibs = {&matLib, FOwnLib.get()};
    FFlipped.assign(std::size_t(matLib.Count()), false);
    FBlanks.assign(std::size_t(matLib.Count()), false);
}

int TGLMatLibPingPong::CheckedIndex(int texIndex) const
{
    if (texIndex < 0 || texIndex >= TextureCount())
        throw ETextureOpError(FLibs[0]->Name() + ": texture index " + std::to_string(texIndex) + " outside 0.." +
                              std::to_string(TextureCount() - 1));
    return texIndex;
}

int TGLMatLibPingPong::CheckedIndex(std::string_view name) const
{
    int i = IndexOf(name);
    if (i < 0) throw ETextureOpError(FLibs[0]->Name() + ": no texture named " + std::string(name));
    return i;
}

TGLLibMaterial& TGLMatLibPingPong::ReadMat(int texIndex)
{
    int i = CheckedIndex(texIndex);
    return FFlipped[std::size_t(i)] ? RawPong().At(i) : RawPing().At(i);
}

TGLLibMaterial& TGLMatLibPingPong::WriteMat(int texIndex)
{
    int i = CheckedIndex(texIndex);
    return FFlipped[std::size_t(i)] ? RawPing().At(i) : RawPong().At(i);
}

TGLTexture& TGLMatLibPingPong::Read(int texIndex) { return ReadMat(texIndex).Texture(); }
TGLTexture& TGLMatLibPingPong::Write(int texIndex) { return WriteMat(texIndex).Texture(); }

void TGLMatLibPingPong::Repoint()
{
    for (TGLFBORenderer* r : FRenderers)
        if (r) r->SetMaterialLibrary(&RawPong());
    for (TGLSceneObject* o : FObjects) {
        if (o == nullptr || o->Material() == nullptr) continue;
        if (TGLLibMaterial* m = RawPing().ByName(o->Material()->Name())) o->SetMaterial(m);
    }
}

void TGLMatLibPingPong::Swap()
{
    if (!FFlippingEnabled) return;
    FPingIndex = 1 - FPingIndex;
    Repoint();
}

void TGLMatLibPingPong::Swap(int texIndex)
{
    int i = CheckedIndex(texIndex);
    if (!FFlippingEnabled) return;
    FFlipped[std::size_t(i)] = !FFlipped[std::size_t(i)];
}

void TGLMatLibPingPong::SetUseMipMap(bool on)
{
    FUseMipMap = on;
    for (TGLMaterialLibrary* lib : FLibs) SetMatLibMipmapping(*lib, on);
}

void TGLMatLibPingPong::SetMipMap(int texIndex, bool on)
{
    int i = CheckedIndex(texIndex);
    for (TGLMaterialLibrary* lib : FLibs) SetTextureMipmapping(lib->At(i).Texture(), on);
}

bool TGLMatLibPingPong::WrapAround()
{
    return TextureCount() > 0 && RawPing().At(0).Texture().Wrap() == TGLTextureWrap::twRepeat;
}

void TGLMatLibPingPong::SetWrapAround(bool on)
{
    for (TGLMaterialLibrary* lib : FLibs) SetMatLibWrapAround(*lib, on);
}

void TGLMatLibPingPong::RegisterFBORender(TGLFBORenderer& renderer)
{
    FRenderers.push_back(&renderer);
    renderer.SetMaterialLibrary(&RawPong());
}

void TGLMatLibPingPong::RegisterGLObject(TGLSceneObject& object)
{
    FObjects.push_back(&object);
    if (object.Material())
        if (TGLLibMaterial* m = RawPing().ByName(object.Material()->Name())) object.SetMaterial(m);
}

void TGLMatLibPingPong::ClearRegisteredFBORenderList()
{
    FRenderers.clear();
    FObjects.clear();
}

void TGLMatLibPingPong::GetPongTextures(std::vector<TGLTexture*>& out)
{
    out.resize(std::size_t(TextureCount()));
    for (int i = 0; i < TextureCount(); ++i) out[std::size_t(i)] = &Write(i);
}

std::string TGLMatLibPingPong::FlipStateText()
{
    std::string text;
    for (int i = 0; i < TextureCount(); ++i)
        text += ReadMat(i).Name() + (FFlipped[std::size_t(i)] ? " is flipped\n" : " is not flipped\n");
    return text + "-------\n";
}

void TGLMatLibPingPong::CopyPingToPong()
{
    for (int i = 0; i < TextureCount(); ++i) CopyPingToPong(i);
}

void TGLMatLibPingPong::CopyPongToPing()
{
    for (int i = 0; i < TextureCount(); ++i) CopyPongToPing(i);
}

void TGLMatLibPingPong::CopyPingToPong(int i) { FTextureOp.CopyTexture(Write(i), Read(i)); }
void TGLMatLibPingPong::CopyPongToPing(int i) { FTextureOp.CopyTexture(Read(i), Write(i)); }

// Rectangle copies follow the effective roles too: copying by raw library would, for a texture
// swapped on its own, copy the stale copy over the current one.
void TGLMatLibPingPong::CopyPingToPong(int i, const TMyRect& rect) { FTextureOp.CopyTexture(Write(i), Read(i), rect); }
void TGLMatLibPingPong::CopyPongToPing(int i, const TMyRect& rect) { FTextureOp.CopyTexture(Read(i), Write(i), rect); }

void TGLMatLibPingPong::CopyRawPingToPong()
{
    for (int i = 0; i < TextureCount(); ++i) CopyRawPingToPong(i);
}

void TGLMatLibPingPong::CopyRawPongToPing()
{
    for (int i = 0; i < TextureCount(); ++i) CopyRawPongToPing(i);
}

void TGLMatLibPingPong::CopyRawPingToPong(int i)
{
    i = CheckedIndex(i);
    FTextureOp.CopyTexture(RawPong().At(i).Texture(), RawPing().At(i).Texture());
}

void TGLMatLibPingPong::CopyRawPongToPing(int i)
{
    i = CheckedIndex(i);
    FTextureOp.CopyTexture(RawPing().At(i).Texture(), RawPong().At(i).Texture());
}

void TGLMatLibPingPong::ClearTexture(int texIndex, const glm::vec4& color, const glm::vec4& mask)
{
    int i = CheckedIndex(texIndex);
    FTextureOp.ClearTexture(Write(i), color, mask, &Read(i));
    FTextureOp.ClearTexture(Read(i), color, mask, &Write(i));
}

void TGLMatLibPingPong::ClearAllTextures(const glm::vec4& color)
{
    for (int i = 0; i < TextureCount(); ++i) ClearTexture(i, color);
}

void TGLMatLibPingPong::ResizeRenderers(int width, int height)
{
    for (TGLFBORenderer* r : FRenderers)
        if (r) r->SetSize(width, height);
}

void TGLMatLibPingPong::CropExpand(const TMargin4i& delta, const glm::vec4& borderColor)
{
    if (TextureCount() == 0) return;
    const int width = Width(), height = Height();
    for (int i = 0; i < TextureCount(); ++i) {
        FTextureOp.CropExpand(Read(i), delta, borderColor);
        FTextureOp.CropExpand(Write(i), delta, borderColor);
    }
    ResizeRenderers(delta.Left + width + delta.Right, delta.Top + height + delta.Bottom);
}

void TGLMatLibPingPong::CropExpand(std::string_view name, const TMargin4i& delta, const glm::vec4& borderColor)
{
    int i = CheckedIndex(name);
    FTextureOp.CropExpand(Read(i), delta, borderColor);
    FTextureOp.CropExpand(Write(i), delta, borderColor);
    ResizeRenderers(Read(i).Width(), Read(i).Height());
}

void TGLMatLibPingPong::HorizontalFlip(int texIndex)
{
    int i = CheckedIndex(texIndex);
    TTexSimpleParams params = FTextureOp.TexSimpleParams();
    params.TexMap0 = &Read(i);
    params.Flip = true;
    FTextureOp.RenderTexSimple(Write(i), params);
    FTextureOp.CopyTexture(Read(i), Write(i));
}

void TGLMatLibPingPong::HorizontalFlip()
{
    for (int i = 0; i < TextureCount(); ++i) HorizontalFlip(i);
}

void TGLMatLibPingPong::TranslateBegin(int texIndex)
{
    // The write copy keeps the current content for the whole translation; copying the other way
    // would put whatever the last pass left in the write copy over the current map.
    FTransTexIndex = CheckedIndex(texIndex);
    CopyPingToPong(FTransTexIndex);
}

void TGLMatLibPingPong::TranslateBegin()
{
    FTransTexIndex = -1;
    CopyPingToPong();
}

void TGLMatLibPingPong::Translate(const glm::vec2& delta, int texIndex, const glm::vec4& clearColor)
{
    int i = CheckedIndex(texIndex);
    TTexSimpleParams params = FTextureOp.TexSimpleParams();
    params.TexMap0 = &Write(i);  // the content as it was at TranslateBegin
    params.Trans = delta;
    params.BorderColor = clearColor;
    FTextureOp.RenderTexSimple(Read(i), params);
}

void TGLMatLibPingPong::Translate(const glm::vec2& delta)
{
    if (FTransTexIndex >= 0) {
        Translate(delta, FTransTexIndex, glm::vec4(0.0f));
        return;
    }
    for (int i = 0; i < TextureCount(); ++i) Translate(delta, i, glm::vec4(0.0f));
}

void TGLMatLibPingPong::TranslateEnd()
{
    if (FTransTexIndex >= 0)
        CopyPingToPong(FTransTexIndex);
    else
        CopyPingToPong();
    // Back to "all textures": ending on index 0 would make a later Translate act on texture 0 only.
    FTransTexIndex = -1;
}

void TGLMatLibPingPong::SetSizeAndFormat(int width, int height, TGLTextureFormat format, int texIndex)
{
    if (width < 1 || height < 1)
        throw ETextureOpError(FLibs[0]->Name() + ": texture size " + std::to_string(width) + " x " +
                              std::to_string(height));
    int i = CheckedIndex(texIndex);
    for (TGLMaterialLibrary* lib : FLibs) lib->At(i).Texture().InitFormatSize(width, height, format);
    ResizeRenderers(width, height);
}

void TGLMatLibPingPong::SetSizeAndFormat(int width, int height, TGLTextureFormat format)
{
    for (int i = 0; i < TextureCount(); ++i) SetSizeAndFormat(width, height, format, i);
}

void TGLMatLibPingPong::SetShader(TGLSLShader* shader)
{
    for (TGLMaterialLibrary* lib : FLibs)
        for (int i = 0; i < lib->Count(); ++i) lib->At(i).SetShader(shader);
}

} // namespace quillora
