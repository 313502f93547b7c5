#pragma once
// Heads-up objects of the canvas scene: pictures (sprites) and texts drawn over the painting in
// pixels of the view (origin top left, y down; a sprite's position is its centre). A heads-up
// branch is traversed with THUDQuadRenderer::PixelProjection as its view projection.
//
// Texts use a bitmap font: one atlas texture with a rectangle and an advance per character. Who
// makes the atlas (the window rasterises a system font) hands its pixels and metrics to SetAtlas.

#include "gl/GLMaterialLibrary.h"
#include "gl/GLName.h"
#include "gl/GLSLShader.h"
#include "gl/SceneTree.h"

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quillora {

class TGLTexture;

// Pictures packed into one texture, so that the heads-up layer draws every icon with one texture
// bound. Each picture sits in a cell of its own, bordered by copies of its edge texels: filtering
// at a picture's edge then samples what it samples in the picture's own texture (clamp to edge).
// Only RGBA8 pictures with linear filters and clamped edges are packed (the atlas's own sampling).
class THUDTextureAtlas {
public:
    THUDTextureAtlas();
    ~THUDTextureAtlas();
    THUDTextureAtlas(const THUDTextureAtlas&) = delete;
    THUDTextureAtlas& operator=(const THUDTextureAtlas&) = delete;

    struct TCell {
        glm::vec2 UV0{0}, UV1{1};  // the picture's corners in the atlas
    };
    static constexpr int Border = 2;  // texels of edge copies around each picture
    static bool Packable(const TGLTexture& texture);
    // Packs the pictures again when they differ from those it holds (another set, a new size or
    // new texels); true when it did. Needs a current context.
    bool Update(const std::vector<TGLTexture*>& pictures);
    // Where the picture lies in the atlas; nullptr when it is not packed.
    const TCell* Find(const TGLTexture* picture) const;
    int Count() const { return int(FCells.size()); }
    TGLTexture& Texture() { return *FTexture; }

private:
    struct TSource {
        const TGLTexture* Texture;
        int Width, Height;
        std::uint64_t Storage, Content;
        bool operator==(const TSource&) const = default;
    };
    static std::vector<TSource> Sources(const std::vector<TGLTexture*>& pictures);
    void Build(const std::vector<TGLTexture*>& pictures);
    std::unique_ptr<TGLTexture> FTexture;  // made when there is a picture to pack
    bool FBuilt = false;
    std::vector<TSource> FSources;
    std::map<const TGLTexture*, TCell> FCells;
};

// Draws textured, colour-modulated quads given in the pixels of the current projection. Between
// BeginBatch and EndBatch the draws are gathered into one vertex buffer (colour and texture per
// quad) and drawn in one call for up to BatchTextures textures, in the order they were issued,
// so blending gives the same picture as drawing them one by one. Pictures packed into the atlas
// are drawn from it.
class THUDQuadRenderer {
public:
    THUDQuadRenderer();
    ~THUDQuadRenderer();
    THUDQuadRenderer(const THUDQuadRenderer&) = delete;
    THUDQuadRenderer& operator=(const THUDQuadRenderer&) = delete;

    struct TQuad {
        glm::vec2 P0, P1;          // corners in pixels (top left, bottom right)
        glm::vec2 UV0{0}, UV1{1};  // texture coordinates of the corners
    };
    static constexpr int BatchTextures = 3;
    // texture nullptr: plain colour. Blends with the framebuffer (straight alpha).
    void Draw(const std::vector<TQuad>& quads, TGLTexture* texture, const glm::vec4& colour,
              const glm::mat4& viewProjection);
    // One quad of any shape: the pixels of the texture's corners (u, v) = (0, 0), (1, 0), (0, 1),
    // (1, 1), in that order (a turned or mirrored picture).
    void DrawCorners(const glm::vec2 (&corners)[4], TGLTexture* texture, const glm::vec4& colour,
                     const glm::mat4& viewProjection);
    void BeginBatch();
    // Draws what was gathered; whoever draws otherwise in between flushes first.
    void Flush();
    void EndBatch();
    // Drops what was gathered and ends the batch (a traversal that failed part-way).
    void CancelBatch();
    bool Batching() const { return FBatching; }
    void SetAtlas(THUDTextureAtlas* atlas) { FAtlas = atlas; }
    // Pixels of a w x h view, origin top left.
    static glm::mat4 PixelProjection(float width, float height);
    int DrawCalls() const { return FDrawCalls; }

private:
    struct TVertex {
        float X, Y, U, V;
        float R, G, B, A;
        std::int32_t Slot;  // 0: plain colour, k: the k-th texture of the batch
    };
    // Where a texture's quads sample it (its cell of the atlas) and its slot in the batch.
    struct TQuadTexture {
        glm::vec2 UVOrigin{0.0f}, UVScale{1.0f};
        std::int32_t Slot = 0;
    };
    // Readies a draw in the texture (a flush first when needed); false: nothing to draw.
    bool BeginQuads(TGLTexture* texture, const glm::vec4& colour, const glm::mat4& viewProjection, TQuadTexture& t);
    // One quad by its corners (the order of DrawCorners) and the texture coordinates there.
    void PushQuad(const std::array<glm::vec2, 4>& corners, const std::array<glm::vec2, 4>& uvs, const glm::vec4& colour,
                  const TQuadTexture& t);
    TGLSLShader FShader{"HUDQuad"};
    TGLVertexArrayName FVao;
    TGLBufferName FVbo;
    THUDTextureAtlas* FAtlas = nullptr;
    bool FBatching = false;
    std::vector<TVertex> FVertices;
    std::vector<TGLTexture*> FTextures;
    glm::mat4 FViewProjection{1.0f};
    int FDrawCalls = 0;
};

// A heads-up picture: its library material's texture, modulated by the material's front diffuse
// colour (several sprites sharing a material share its colour and alpha).
class TGLHUDSprite : public TGLSceneNode {
public:
    TGLHUDSprite(std::string name, THUDQuadRenderer& renderer) : TGLSceneNode(std::move(name)), Renderer(&renderer) {}
    float Width = 16, Height = 16;
    TGLLibMaterial* Material = nullptr;  // nullptr: white
    std::string Hint;
    glm::vec4 Colour() const;

protected:
    void DoRender(const TSceneRenderInfo& info) override;
    THUDQuadRenderer* Renderer;
};

// A bitmap font: the atlas and the metrics of its characters.
class TGLBitmapFont {
public:
    struct TGlyph {
        int X = 0, Y = 0, W = 0, H = 0;  // the character's cell in the atlas (pixels, top left)
        int Advance = 0;                 // pixels to the next character
    };
    explicit TGLBitmapFont(THUDQuadRenderer& renderer) : FRenderer(&renderer) {}
    // Atlas pixels are RGBA8, top row first; glyph cells all have the line height.
    void SetAtlas(int width, int height, std::vector<std::uint8_t> rgba, std::map<char32_t, TGlyph> glyphs,
                  int lineHeight);
    // Metrics only (a font measured but not drawn, as in tests without a display).
    void SetMetrics(std::map<char32_t, TGlyph> glyphs, int lineHeight);
    int LineHeight() const { return FLineHeight; }
    // The sum of the advances of every character (unknown characters count as none).
    int TextWidth(std::string_view utf8) const;
    const TGlyph* Glyph(char32_t c) const;
    // Draws the text with its top left at (x, y).
    void DrawText(std::string_view utf8, float x, float y, const glm::vec4& colour, const glm::mat4& viewProjection);
    // The text's character quads at (x, y) added to quads, to draw several texts at once through
    // Draw; false when the font has no atlas to draw with.
    bool AddTextQuads(std::string_view utf8, float x, float y, std::vector<THUDQuadRenderer::TQuad>& quads) const;
    // Draws quads made by AddTextQuads in one colour.
    void Draw(const std::vector<THUDQuadRenderer::TQuad>& quads, const glm::vec4& colour, const glm::mat4& viewProjection);

private:
    THUDQuadRenderer* FRenderer;
    std::map<char32_t, TGlyph> FGlyphs;
    int FLineHeight = 0;
    int FAtlasW = 0, FAtlasH = 0;
    std::vector<std::uint8_t> FPixels;   // until the first draw uploads them
    std::unique_ptr<TGLTexture> FAtlas;
};

enum class THUDTextAlignment { taLeftJustify, taCenter, taRightJustify };

// A heads-up text: position is the top of the line at the left end, centre or right end.
class TGLHUDText : public TGLSceneNode {
public:
    TGLHUDText(std::string name, TGLBitmapFont* font) : TGLSceneNode(std::move(name)), Font(font) {}
    TGLBitmapFont* Font;
    std::string Text;
    glm::vec4 Colour{1.0f};
    THUDTextAlignment Alignment = THUDTextAlignment::taLeftJustify;
    int Tag = 0;
    int TextWidth() const { return Font ? Font->TextWidth(Text) : 0; }
    // Where the text's top left goes when the node's model (its own transform included) is model.
    glm::vec2 TopLeft(const glm::mat4& model) const;

protected:
    void DoRender(const TSceneRenderInfo& info) override;
};

// Draws the outline of its child texts: each four times, offset by a pixel diagonally, in opaque
// black (white for a text whose Tag is 1), the four in one draw; the children then draw
// themselves on top.
class THUDOutlineHook : public TGLSceneNode {
public:
    using TGLSceneNode::TGLSceneNode;

protected:
    void DoRender(const TSceneRenderInfo& info) override;
};

// Decodes UTF-8 (invalid bytes become U+FFFD).
std::u32string DecodeUTF8(std::string_view s);

} // namespace quillora
