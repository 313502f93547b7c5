// Heads-up sprites, bitmap fonts and texts.

#include "gl/HUDSprite.h"

#include "foundation/Finally.h"
#include "gl/GLTexture.h"
#include "gl/GLTextureTransfer.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

namespace quillora {

namespace {

// Attribute locations 0 to 3 must match those Flush sets up. Colour and slot are flat, taken from
// one vertex of each triangle, which works because PushQuad gives all corners of a quad the same
// values.
const char* QuadVertex = R"(#version 330 core
layout(location = 0) in vec2 aPixel;
layout(location = 1) in vec2 aUV;
layout(location = 2) in vec4 aColor;
layout(location = 3) in int aSlot;
uniform mat4 uMVP;
out vec2 vUV;
flat out vec4 vColor;
flat out int vSlot;
void main()
{
    vUV = aUV;
    vColor = aColor;
    vSlot = aSlot;
    gl_Position = uMVP * vec4(aPixel, 0.0, 1.0);
}
)";

// A quad's fragments all take the same branch, so each samples as a draw of its own texture would.
const char* QuadFragment = R"(#version 330 core
in vec2 vUV;
flat in vec4 vColor;
flat in int vSlot;
uniform sampler2D TexMap1;
uniform sampler2D TexMap2;
uniform sampler2D TexMap3;
out vec4 FragColor;
void main()
{
    vec4 t = vec4(1.0);
    if (vSlot == 1) t = texture(TexMap1, vUV);
    else if (vSlot == 2) t = texture(TexMap2, vUV);
    else if (vSlot == 3) t = texture(TexMap3, vUV);
    FragColor = t * vColor;
}
)";

int NextPowerOfTwo(int v)
{
    int p = 1;
    while (p < v) p *= 2;
    return p;
}

} // namespace

// ---------------------------------------------------------------- atlas

THUDTextureAtlas::THUDTextureAtlas() = default;
THUDTextureAtlas::~THUDTextureAtlas() = default;

bool THUDTextureAtlas::Packable(const TGLTexture& t)
{
    return t.Width() > 0 && t.Height() > 0 && t.Format() == TGLTextureFormat::tfRGBA &&
           t.MinFilter() == TGLMinFilter::miLinear && t.MagFilter() == TGLMagFilter::maLinear &&
           t.Wrap() == TGLTextureWrap::twClampToEdge && !t.Disabled();
}

// Makes the fingerprint that Update compares. The serials show a change of storage or texels
// without reading pixels; order and repeats count too, so the same pictures in another order also
// cause a rebuild.
std::vector<THUDTextureAtlas::TSource> THUDTextureAtlas::Sources(const std::vector<TGLTexture*>& pictures)
{
    std::vector<TSource> out;
    for (const TGLTexture* t : pictures)
        if (t && Packable(*t)) out.push_back({t, t->Width(), t->Height(), t->StorageSerial(), t->ContentSerial()});
    return out;
}

const THUDTextureAtlas::TCell* THUDTextureAtlas::Find(const TGLTexture* picture) const
{
    const auto it = FCells.find(picture);
    return it == FCells.end() ? nullptr : &it->second;
}

bool THUDTextureAtlas::Update(const std::vector<TGLTexture*>& pictures)
{
    // FBuilt makes the first call build even with no pictures, when both lists are empty and would
    // compare equal.
    if (FBuilt && Sources(pictures) == FSources) return false;
    Build(pictures);
    return true;
}

void THUDTextureAtlas::Build(const std::vector<TGLTexture*>& pictures)
{
    FCells.clear();
    // Set first: a build that fails is not retried every frame; what it left out draws unpacked.
    FBuilt = true;
    FSources = Sources(pictures);
    std::vector<TGLTexture*> packed;
    for (TGLTexture* t : pictures)
        if (t && Packable(*t) && std::find(packed.begin(), packed.end(), t) == packed.end()) packed.push_back(t);
    // Shelves of pictures, tallest first; a power-of-two atlas keeps the cells' coordinates exact.
    std::stable_sort(packed.begin(), packed.end(), [](const TGLTexture* a, const TGLTexture* b) { return a->Height() > b->Height(); });
    GLint maxSide = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSide);
    int atlasW = 1024;
    // Wide enough for the widest picture with its borders: 1022 texels need 1026 and so give 2048.
    // The driver's limit is applied afterwards.
    for (const TGLTexture* t : packed) atlasW = std::max(atlasW, NextPowerOfTwo(t->Width() + 2 * Border));
    atlasW = std::min(atlasW, int(maxSide));
    struct TPlace {
        TGLTexture* Texture;
        int X, Y;
    };
    std::vector<TPlace> places;
    int x = 0, y = 0, shelf = 0;
    for (TGLTexture* t : packed) {
        const int cw = t->Width() + 2 * Border, ch = t->Height() + 2 * Border;
        // At a width of 1024, icons of 64 take cells of 68: fifteen fill 1020 texels and the
        // sixteenth starts a shelf at y = 68.
        if (x + cw > atlasW) {
            x = 0;
            y += shelf;
            shelf = 0;
        }
        // Tested after the wrap, when y is the shelf the cell would stand on. A skipped picture
        // moves neither x nor shelf, so a smaller one after it may still fit.
        if (cw > atlasW || y + ch > maxSide) continue;  // drawn from its own texture
        places.push_back({t, x + Border, y + Border});
        x += cw;
        shelf = std::max(shelf, ch);
    }
    // The cells were cleared above, so Find now fails for every picture and BeginQuads does not
    // reach Texture(), which may have no texture to return.
    if (places.empty()) return;
    const int atlasH = NextPowerOfTwo(y + shelf);
    if (!FTexture) {
        FTexture = std::make_unique<TGLTexture>();
        FTexture->SetLabel("HUDIconAtlas");
    }
    FTexture->SetSize(atlasW, atlasH);
    const GLuint atlasId = FTexture->Handle();

    GLint previousRead = 0, previousDraw = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previousRead);
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &previousDraw);
    const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    GLfloat clear[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    // Locals are destroyed in reverse order, so declaring this before the framebuffer names puts
    // the earlier bindings back after those are gone. It also covers an exception on the way.
    const TFinally restore{[&] {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(previousRead));
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(previousDraw));
        glClearColor(clear[0], clear[1], clear[2], clear[3]);
        if (scissor) glEnable(GL_SCISSOR_TEST);
    }};
    const TGLFramebufferName readFbo = GenFramebuffer(), drawFbo = GenFramebuffer();
    glDisable(GL_SCISSOR_TEST);  // blits and clears obey the scissor box
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, drawFbo.Id());
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, atlasId, 0);
    const GLenum buffer = GL_COLOR_ATTACHMENT0;
    glDrawBuffers(1, &buffer);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, readFbo.Id());
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    const float aw = float(atlasW), ah = float(atlasH);
    for (const TPlace& p : places) {
        glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, p.Texture->Handle(), 0);
        // A picture that cannot be read gets no cell and is drawn from its own texture.
        if (glCheckFramebufferStatus(GL_READ_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) continue;
        const int w = p.Texture->Width(), h = p.Texture->Height(), b = Border;
        // Source span [s0, s1) to target span [d0, d1) on each axis: the picture, and its first
        // and last texel repeated over the border. Every blit copies texel for texel, one border
        // line at a time: a software rasteriser copies those as memory, where a stretching blit
        // would first build a GPU program for it.
        const int spans[3][4] = {{0, 1, -b, 0}, {0, w, 0, w}, {w - 1, w, w, w + b}};
        const int rows[3][4] = {{0, 1, -b, 0}, {0, h, 0, h}, {h - 1, h, h, h + b}};
        for (const auto& xr : spans)
            for (const auto& yr : rows) {
                // Source spans are one texel or the whole side, and Packable has ruled out empty
                // sides, so the steps are never 0. With a border of 2 each axis has five targets:
                // two single lines, the picture, two single lines. The nine pairs of spans thus
                // make 25 blits, corners included.
                const int sw = xr[1] - xr[0], sh = yr[1] - yr[0];
                for (int dx = p.X + xr[2]; dx < p.X + xr[3]; dx += sw)
                    for (int dy = p.Y + yr[2]; dy < p.Y + yr[3]; dy += sh)
                        glBlitFramebuffer(xr[0], yr[0], xr[1], yr[1], dx, dy, dx + sw, dy + sh, GL_COLOR_BUFFER_BIT, GL_NEAREST);
            }
        // The cell is the picture without its border: 64 texels at X = 2 in a width of 1024 run
        // from 2/1024 to 66/1024.
        FCells[p.Texture] = {{float(p.X) / aw, float(p.Y) / ah}, {float(p.X + w) / aw, float(p.Y + h) / ah}};
    }
    FTexture->NoteContentChanged();
}

// ---------------------------------------------------------------- quads

THUDQuadRenderer::THUDQuadRenderer() { FShader.SetSources(QuadVertex, QuadFragment, "HUDQuad.vp", "HUDQuad.fp"); }
THUDQuadRenderer::~THUDQuadRenderer() = default;

// Bottom and top are handed over swapped to make y grow downwards: pixel (0, 0) lands at (-1, 1)
// and (width, height) at (1, -1).
glm::mat4 THUDQuadRenderer::PixelProjection(float width, float height)
{
    return glm::ortho(0.0f, width, height, 0.0f, -1.0f, 1.0f);
}

void THUDQuadRenderer::Draw(const std::vector<TQuad>& quads, TGLTexture* texture, const glm::vec4& colour,
                            const glm::mat4& viewProjection)
{
    if (quads.empty()) return;
    TQuadTexture t;
    if (!BeginQuads(texture, colour, viewProjection, t)) return;
    for (const TQuad& q : quads)
        PushQuad({q.P0, glm::vec2(q.P1.x, q.P0.y), glm::vec2(q.P0.x, q.P1.y), q.P1},
                 {q.UV0, glm::vec2(q.UV1.x, q.UV0.y), glm::vec2(q.UV0.x, q.UV1.y), q.UV1}, colour, t);
    if (!FBatching) Flush();
}

void THUDQuadRenderer::DrawCorners(const glm::vec2 (&corners)[4], TGLTexture* texture, const glm::vec4& colour,
                                   const glm::mat4& viewProjection)
{
    TQuadTexture t;
    if (!BeginQuads(texture, colour, viewProjection, t)) return;
    PushQuad({corners[0], corners[1], corners[2], corners[3]},
             {glm::vec2(0, 0), glm::vec2(1, 0), glm::vec2(0, 1), glm::vec2(1, 1)}, colour, t);
    if (!FBatching) Flush();
}

bool THUDQuadRenderer::BeginQuads(TGLTexture* texture, const glm::vec4& colour, const glm::mat4& viewProjection,
                                  TQuadTexture& t)
{
    if (colour.a <= 0) return false;
    // One draw call has one matrix, so quads gathered under another are drawn first. That must
    // happen before the new matrix is stored, because Flush uploads FViewProjection.
    if (!FVertices.empty() && viewProjection != FViewProjection) Flush();
    FViewProjection = viewProjection;
    if (texture && texture->Width() <= 0) texture = nullptr;
    // A packed picture is swapped for the atlas, and its 0 to 1 coordinates are mapped into its
    // cell. Packed pictures thus share one slot.
    if (texture && FAtlas)
        if (const THUDTextureAtlas::TCell* cell = FAtlas->Find(texture)) {
            texture = &FAtlas->Texture();
            t.UVOrigin = cell->UV0;
            t.UVScale = cell->UV1 - cell->UV0;
        }
    t.Slot = 0;
    if (texture) {
        auto it = std::find(FTextures.begin(), FTextures.end(), texture);
        if (it == FTextures.end()) {
            // With all slots taken, a new texture first draws the batch. Flush empties FTextures,
            // so the newcomer gets slot 1; working out the slot only afterwards keeps the number
            // right.
            if (int(FTextures.size()) == BatchTextures) Flush();
            FTextures.push_back(texture);
            it = FTextures.end() - 1;
        }
        t.Slot = std::int32_t(it - FTextures.begin()) + 1;
    }
    return true;
}

void THUDQuadRenderer::PushQuad(const std::array<glm::vec2, 4>& corners, const std::array<glm::vec2, 4>& uvs,
                                const glm::vec4& colour, const TQuadTexture& t)
{
    TVertex c[4];
    for (std::size_t k = 0; k < 4; ++k) {
        const glm::vec2 uv = t.UVOrigin + uvs[k] * t.UVScale;
        c[k] = {corners[k].x, corners[k].y, uv.x, uv.y, colour.r, colour.g, colour.b, colour.a, t.Slot};
    }
    // Two triangles, 0-1-2 and 2-1-3, share the diagonal; there is no index buffer, so corners 1
    // and 2 are stored twice.
    for (int k : {0, 1, 2, 2, 1, 3}) FVertices.push_back(c[k]);
}

void THUDQuadRenderer::BeginBatch()
{
    Flush();
    FBatching = true;
}

void THUDQuadRenderer::EndBatch()
{
    Flush();
    FBatching = false;
}

void THUDQuadRenderer::CancelBatch()
{
    FVertices.clear();
    FTextures.clear();
    FBatching = false;
}

// Draws everything gathered in one call and empties the lists, but leaves FBatching alone, so a
// batch goes on after it. FTextures holds plain pointers: the textures must live until this runs.
void THUDQuadRenderer::Flush()
{
    if (FVertices.empty()) {
        FTextures.clear();
        return;
    }
    if (FVao.IsEmpty()) {
        FVao = GenVertexArray();
        FVbo = GenBuffer();
    }
    glBindVertexArray(FVao.Id());
    glBindBuffer(GL_ARRAY_BUFFER, FVbo.Id());
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(FVertices.size() * sizeof(TVertex)), FVertices.data(), GL_STREAM_DRAW);
    const auto at = [](std::size_t offset) { return reinterpret_cast<const void*>(offset); };
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(TVertex), at(offsetof(TVertex, X)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(TVertex), at(offsetof(TVertex, U)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(TVertex), at(offsetof(TVertex, R)));
    glEnableVertexAttribArray(3);
    glVertexAttribIPointer(3, 1, GL_INT, sizeof(TVertex), at(offsetof(TVertex, Slot)));
    // Slot k reads the sampler at index k - 1, so TexMap1 belongs to slot 1. Only the samplers in
    // use are set.
    FShader.OnApply = [this](TGLSLShader& sh) {
        sh.SetUniform("uMVP", FViewProjection);
        static const char* const names[BatchTextures] = {"TexMap1", "TexMap2", "TexMap3"};
        for (std::size_t i = 0; i < FTextures.size(); ++i) sh.SetSampler(names[i], *FTextures[i]);
    };
    const GLboolean blend = glIsEnabled(GL_BLEND);
    const GLboolean depth = glIsEnabled(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    // Alpha has factors of its own so that coverage adds up: 0.5 over an empty target gives 0.5,
    // where GL_SRC_ALPHA would give 0.25.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_DEPTH_TEST);
    if (FShader.Apply()) {
        glDrawArrays(GL_TRIANGLES, 0, GLsizei(FVertices.size()));
        ++FDrawCalls;
        FShader.UnApply();
    }
    FShader.OnApply = nullptr;
    if (!blend) glDisable(GL_BLEND);
    if (depth) glEnable(GL_DEPTH_TEST);
    glBindVertexArray(0);
    FVertices.clear();
    FTextures.clear();
}

// ---------------------------------------------------------------- sprites

glm::vec4 TGLHUDSprite::Colour() const { return Material ? Material->FrontDiffuse() : glm::vec4(1.0f); }

void TGLHUDSprite::DoRender(const TSceneRenderInfo& info)
{
    const glm::vec3 c = glm::vec3(info.Model[3]);  // the model already holds the position
    // Only the translation was taken from the model, so scale and rotation have no effect. A 16 x
    // 16 sprite at (100, 50) covers (92, 42) to (108, 58).
    const glm::vec2 half(Width * 0.5f, Height * 0.5f);
    TGLTexture* tex = Material ? &Material->Texture() : nullptr;
    Renderer->Draw({{glm::vec2(c) - half, glm::vec2(c) + half}}, tex, Colour(), info.ViewProjection);
}

// ---------------------------------------------------------------- fonts

std::u32string DecodeUTF8(std::string_view s)
{
    std::u32string out;
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char b = static_cast<unsigned char>(s[i]);
        // n is the number of bytes that follow, read from the lead byte's top bits: 0xE2 >> 4 is
        // 14, so two follow. A stray continuation byte gives -1.
        int n = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
        // Catches a bad lead byte and a sequence that the end of the string cuts off. One byte is
        // consumed for each U+FFFD, so E2 82 at the end gives two.
        if (n < 0 || i + std::size_t(n) >= s.size() + (n == 0 ? 1 : 0)) {
            if (n != 0) {
                out.push_back(0xFFFD);
                ++i;
                continue;
            }
        }
        // The mask strips the length bits: 0x0F for n = 2. E2 82 AC gives 2, then 0x82, then
        // 0x20AC.
        char32_t c = n == 0 ? b : b & (0x3F >> n);
        bool ok = true;
        for (int k = 1; k <= n; ++k) {
            const unsigned char t = static_cast<unsigned char>(s[i + std::size_t(k)]);
            if ((t >> 6) != 2) {
                ok = false;
                break;
            }
            c = (c << 6) | (t & 0x3F);
        }
        out.push_back(ok ? c : char32_t(0xFFFD));
        // After a broken sequence only the lead byte is skipped, so the byte that broke it is read
        // afresh: E2 41 42 gives U+FFFD, A, B.
        i += ok ? std::size_t(n) + 1 : 1;
    }
    return out;
}

void TGLBitmapFont::SetAtlas(int width, int height, std::vector<std::uint8_t> rgba, std::map<char32_t, TGlyph> glyphs,
                             int lineHeight)
{
    FAtlasW = width;
    FAtlasH = height;
    FPixels = std::move(rgba);
    // With the old texture gone, the next Draw finds none and uploads the new pixels.
    FAtlas.reset();
    SetMetrics(std::move(glyphs), lineHeight);
}

void TGLBitmapFont::SetMetrics(std::map<char32_t, TGlyph> glyphs, int lineHeight)
{
    FGlyphs = std::move(glyphs);
    FLineHeight = lineHeight;
}

const TGLBitmapFont::TGlyph* TGLBitmapFont::Glyph(char32_t c) const
{
    const auto it = FGlyphs.find(c);
    return it == FGlyphs.end() ? nullptr : &it->second;
}

int TGLBitmapFont::TextWidth(std::string_view utf8) const
{
    int w = 0;
    // Skips unknown characters just as AddTextQuads does; if the two differed, centred and
    // right-justified texts would be placed wrongly.
    for (char32_t c : DecodeUTF8(utf8))
        if (const TGlyph* g = Glyph(c)) w += g->Advance;
    return w;
}

bool TGLBitmapFont::AddTextQuads(std::string_view utf8, float x, float y, std::vector<THUDQuadRenderer::TQuad>& quads) const
{
    // A font given metrics only still has an atlas size of 0. Refusing it here also keeps the
    // divisions below from dividing by 0.
    if (FAtlasW <= 0 || FAtlasH <= 0) return false;
    // Starts on a whole pixel, and whole advances keep the pen there, so glyph texels meet screen
    // pixels one to one. A start of 82.5 becomes 83.
    float pen = std::round(x);
    const float top = std::round(y);
    for (char32_t c : DecodeUTF8(utf8)) {
        const TGlyph* g = Glyph(c);
        if (!g) continue;
        if (g->W > 0 && g->H > 0) {
            // Atlas rows are uploaded top row first, so v grows downwards like y.
            quads.push_back({{pen, top}, {pen + float(g->W), top + float(g->H)},
                             {float(g->X) / float(FAtlasW), float(g->Y) / float(FAtlasH)},
                             {float(g->X + g->W) / float(FAtlasW), float(g->Y + g->H) / float(FAtlasH)}});
        }
        pen += float(g->Advance);
    }
    return true;
}

void TGLBitmapFont::Draw(const std::vector<THUDQuadRenderer::TQuad>& quads, const glm::vec4& colour,
                         const glm::mat4& viewProjection)
{
    if (FAtlasW <= 0 || FAtlasH <= 0) return;
    // Uploaded at first use, when a context has to be current. Nearest filters keep neighbouring
    // glyphs from bleeding in, as the cells get no border here.
    if (!FAtlas) {
        FAtlas = std::make_unique<TGLTexture>(FAtlasW, FAtlasH);
        FAtlas->SetMinFilter(TGLMinFilter::miNearest);
        FAtlas->SetMagFilter(TGLMagFilter::maNearest);
        WriteTextureRect(*FAtlas, {0, 0, FAtlasW, FAtlasH}, GL_UNSIGNED_BYTE, std::as_bytes(std::span(FPixels)));
    }
    FRenderer->Draw(quads, FAtlas.get(), colour, viewProjection);
}

void TGLBitmapFont::DrawText(std::string_view utf8, float x, float y, const glm::vec4& colour,
                             const glm::mat4& viewProjection)
{
    std::vector<THUDQuadRenderer::TQuad> quads;
    if (AddTextQuads(utf8, x, y, quads)) Draw(quads, colour, viewProjection);
}

// ---------------------------------------------------------------- texts

glm::vec2 TGLHUDText::TopLeft(const glm::mat4& model) const
{
    const glm::vec3 p = glm::vec3(model[3]);
    const float w = float(TextWidth());
    // A width of 35 at x = 100 gives 82.5 centred and 65 right-justified; the half pixel is
    // rounded off later, in AddTextQuads.
    const float x = Alignment == THUDTextAlignment::taCenter ? p.x - w / 2
                    : Alignment == THUDTextAlignment::taRightJustify ? p.x - w
                                                                     : p.x;
    return {x, p.y};
}

void TGLHUDText::DoRender(const TSceneRenderInfo& info)
{
    if (!Font || Text.empty()) return;
    const glm::vec2 at = TopLeft(info.Model);
    Font->DrawText(Text, at.x, at.y, Colour, info.ViewProjection);
}

void THUDOutlineHook::DoRender(const TSceneRenderInfo& info)
{
    for (int i = 0; i < ChildCount(); ++i) {
        auto* text = dynamic_cast<TGLHUDText*>(&Child(i));
        if (!text || !text->Visible() || !text->Font || text->Text.empty()) continue;
        const glm::vec3 pos = text->Position;
        std::vector<THUDQuadRenderer::TQuad> quads;
        for (glm::vec2 d : {glm::vec2(-1, -1), glm::vec2(-1, 1), glm::vec2(1, -1), glm::vec2(1, 1)}) {
            // The child is really moved, so that its own LocalMatrix and alignment place each
            // copy: under an unmoved parent, a text at (10, 20) gives (9, 19), (9, 21), (11, 19)
            // and (11, 21).
            text->Position = pos + glm::vec3(d, 0.0f);
            const glm::vec2 at = text->TopLeft(info.Model * text->LocalMatrix());
            text->Font->AddTextQuads(text->Text, at.x, at.y, quads);
        }
        // Without this the text itself would be drawn at the last offset, one pixel right and
        // down.
        text->Position = pos;
        text->Font->Draw(quads, text->Tag == 1 ? glm::vec4(1.0f) : glm::vec4(0.0f, 0.0f, 0.0f, 1.0f), info.ViewProjection);
    }
}

} // namespace quillora
