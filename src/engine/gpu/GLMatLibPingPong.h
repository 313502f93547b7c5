#pragma once
// Ping-pong texture sets: every map of a library twice, so a pass reads one copy (Read) and
// writes the other (Write), after which the roles exchange (Swap).

#include "engine/gpu/TextureOp.h"

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quillora {

// Takes a library of named textures (not owned; it must outlive the set) and makes a partner
// library "<name>_" with the same materials. Roles: the set as a whole has a read and a write
// library, and each texture may additionally be swapped on its own; Read(i) / Write(i) give the
// effective roles. Registered passes write into the current write library and registered
// objects show the current read library; a set-wide Swap re-points them. All copies, clears and
// passes run on the operator given at construction; every call needs the context current.
class TGLMatLibPingPong {
public:
    TGLMatLibPingPong(TGLMaterialLibrary& matLib, TTextureOp& textureOp);
    TGLMatLibPingPong(const TGLMatLibPingPong&) = delete;
    TGLMatLibPingPong& operator=(const TGLMatLibPingPong&) = delete;

    // Effective roles of texture i (or of the texture of that name; ETextureOpError if none).
    TGLTexture& Read(int texIndex = 0);
    TGLTexture& Write(int texIndex = 0);
    TGLTexture& Read(std::string_view name) { return Read(CheckedIndex(name)); }
    TGLTexture& Write(std::string_view name) { return Write(CheckedIndex(name)); }
    TGLLibMaterial& ReadMat(int texIndex);
    TGLLibMaterial& WriteMat(int texIndex);
    // Set-wide exchange: costs no GPU work; re-points registered passes and objects.
    void Swap();
    // Exchange for one texture; registered passes and objects do not follow it.
    void Swap(int texIndex);

    // The same under the names the rest of the engine was described with.
    TGLTexture& PingTex(int i) { return Read(i); }
    TGLTexture& PongTex(int i) { return Write(i); }
    TGLLibMaterial& PingMat(int i) { return ReadMat(i); }
    TGLLibMaterial& PongMat(int i) { return WriteMat(i); }
    void Flip() { Swap(); }
    void Flip(int i) { Swap(i); }

    TGLMaterialLibrary& RawPing() { return *FLibs[std::size_t(FPingIndex)]; }
    TGLMaterialLibrary& RawPong() { return *FLibs[std::size_t(1 - FPingIndex)]; }
    int TextureCount() const { return FLibs[0]->Count(); }
    // Position of the texture of that name; -1 when there is none.
    int IndexOf(std::string_view name) const { return FLibs[0]->IndexOf(name); }
    bool IsFlipped(int texIndex) const { return FFlipped[std::size_t(CheckedIndex(texIndex))]; }

    // False freezes the roles: Swap then does nothing.
    bool FlippingEnabled() const { return FFlippingEnabled; }
    void SetFlippingEnabled(bool on) { FFlippingEnabled = on; }
    bool UseMipMap() const { return FUseMipMap; }
    void SetUseMipMap(bool on);
    void SetMipMap(bool on) { SetUseMipMap(on); }
    void SetMipMap(int texIndex, bool on);
    bool WrapAround();
    void SetWrapAround(bool on);
    // Size of read texture 0.
    int Width() { return Read(0).Width(); }
    int Height() { return Read(0).Height(); }

    void RegisterFBORender(TGLFBORenderer& renderer);
    void RegisterGLObject(TGLSceneObject& object);
    void ClearRegisteredFBORenderList();
    // Every effective write texture in index order (outputs of whole-set passes).
    void GetPongTextures(std::vector<TGLTexture*>& out);
    // One line per texture: "<name> is flipped" / "<name> is not flipped", then "-------".
    std::string FlipStateText();
    bool GetBlanks(int texIndex) const { return FBlanks[std::size_t(CheckedIndex(texIndex))]; }

    // Copies by effective roles (all textures, one, or a rectangle of one).
    void CopyPingToPong();
    void CopyPongToPing();
    void CopyPingToPong(int texIndex);
    void CopyPongToPing(int texIndex);
    void CopyPingToPong(int texIndex, const TMyRect& rect);
    void CopyPongToPing(int texIndex, const TMyRect& rect);
    // Copies between the raw libraries, whatever the per-texture flags say.
    void CopyRawPingToPong();
    void CopyRawPongToPing();
    void CopyRawPingToPong(int texIndex);
    void CopyRawPongToPing(int texIndex);

    // Both copies end equal: the read copy's values with the masked channels set to color.
    void ClearTexture(int texIndex, const glm::vec4& color, const glm::vec4& mask);
    void ClearTexture(int texIndex, const glm::vec4& color = glm::vec4(0.0f)) { ClearTexture(texIndex, color, glm::vec4(1.0f)); }
    void ClearAllTextures(const glm::vec4& color = glm::vec4(0.0f));

    // Crop or expand both copies of every texture (or of one); registered passes take the new size.
    void CropExpand(const TMargin4i& delta, const glm::vec4& borderColor = glm::vec4(0.0f));
    void CropExpand(std::string_view name, const TMargin4i& delta, const glm::vec4& borderColor = glm::vec4(0.0f));
    // Mirrors one texture (or all) left to right, both copies.
    void HorizontalFlip(int texIndex);
    void HorizontalFlip();

    // Panning: TranslateBegin keeps the content in the write copy; each Translate renders it
    // shifted by the total delta (texture coordinates) into the read copy, so steps do not
    // accumulate; TranslateEnd copies the result into the write copy and ends the translation.
    void TranslateBegin(int texIndex);
    void TranslateBegin();
    void Translate(const glm::vec2& delta, int texIndex, const glm::vec4& clearColor);
    void Translate(const glm::vec2& delta);
    void TranslateEnd();
    // Texture being translated; -1 = all (also outside a translation).
    int TransTexIndex() const { return FTransTexIndex; }

    // Both copies of texture i (or of every texture) become blank textures of that size and
    // format; registered passes take the size. Throws ETextureOpError for a size below 1.
    void SetSizeAndFormat(int width, int height, TGLTextureFormat format, int texIndex);
    void SetSizeAndFormat(int width, int height, TGLTextureFormat format);
    // Every material of both libraries draws with this program.
    void SetShader(TGLSLShader* shader);

private:
    int CheckedIndex(int texIndex) const;
    int CheckedIndex(std::string_view name) const;
    void Repoint();
    void ResizeRenderers(int width, int height);

    std::array<TGLMaterialLibrary*, 2> FLibs{};
    std::unique_ptr<TGLMaterialLibrary> FOwnLib;
    TTextureOp& FTextureOp;
    int FPingIndex = 0;
    std::vector<bool> FFlipped;
    std::vector<bool> FBlanks;
    std::vector<TGLFBORenderer*> FRenderers;
    std::vector<TGLSceneObject*> FObjects;
    bool FFlippingEnabled = true;
    bool FUseMipMap = false;
    int FTransTexIndex = -1;
};

} // namespace quillora
