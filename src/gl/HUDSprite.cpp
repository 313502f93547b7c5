// Heads-up sprites, bitmap fonts and texts.

#include "gl/HUDSprite.h"

#include "gl/GLTexture.h"
#include "gl/GLTextureTransfer.h"

#include <glm/gtc/matrix_transform.hpp>

#include <cmath>

namespace quillora {

namespace {

const char* QuadVertex = R"(#version 330 core
layout(location = 0) in vec2 aPixel;
layout(location = 1) in vec2 aUV;
uniform mat4 uMVP;
out vec2 vUV;
void main()
{
    vUV = aUV;
    gl_Position = uMVP * vec4(aPixel, 0.0, 1.0);
}
)";

const char* QuadFragment = R"(#version 330 core
in vec2 vUV;
uniform sampler2D TexMap;
uniform int uTextured;
uniform vec4 uColor;
out vec4 FragColor;
void main()
{
    vec4 t = uTextured != 0 ? texture(TexMap, vUV) : vec4(1.0);
    FragColor = t * uColor;
}
)";

} // namespace

// ---------------------------------------------------------------- quads

THUDQuadRenderer::THUDQuadRenderer() { FShader.SetSources(QuadVertex, QuadFragment, "HUDQuad.vp", "HUDQuad.fp"); }
THUDQuadRenderer::~THUDQuadRenderer() = default;

glm::mat4 THUDQuadRenderer::PixelProjection(float width, float height)
{
    return glm::ortho(0.0f, width, height, 0.0f, -1.0f, 1.0f);
}

void THUDQuadRenderer::Draw(const std::vector<TQuad>& quads, TGLTexture* texture, const glm::vec4& colour,
                            const glm::mat4& viewProjection)
{
    if (quads.empty() || colour.a <= 0) return;
    std::vector<float> v;
    v.reserve(quads.size() * 24);
    for (const TQuad& q : quads) {
        const float c[4][4] = {{q.P0.x, q.P0.y, q.UV0.x, q.UV0.y},
                               {q.P1.x, q.P0.y, q.UV1.x, q.UV0.y},
                               {q.P0.x, q.P1.y, q.UV0.x, q.UV1.y},
                               {q.P1.x, q.P1.y, q.UV1.x, q.UV1.y}};
        for (int k : {0, 1, 2, 2, 1, 3}) v.insert(v.end(), c[k], c[k] + 4);
    }
    if (FVao.IsEmpty()) {
        FVao = GenVertexArray();
        FVbo = GenBuffer();
    }
    glBindVertexArray(FVao.Id());
    glBindBuffer(GL_ARRAY_BUFFER, FVbo.Id());
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(v.size() * sizeof(float)), v.data(), GL_STREAM_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float), reinterpret_cast<const void*>(2 * sizeof(float)));
    const bool textured = texture != nullptr && texture->Width() > 0;
    FShader.OnApply = [&](TGLSLShader& sh) {
        sh.SetUniform("uMVP", viewProjection);
        sh.SetUniform("uColor", colour);
        sh.SetUniform("uTextured", textured ? 1 : 0);
        if (textured) sh.SetSampler("TexMap", *texture);
    };
    const GLboolean blend = glIsEnabled(GL_BLEND);
    const GLboolean depth = glIsEnabled(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_DEPTH_TEST);
    if (FShader.Apply()) {
        glDrawArrays(GL_TRIANGLES, 0, GLsizei(v.size() / 4));
        ++FDrawCalls;
        FShader.UnApply();
    }
    FShader.OnApply = nullptr;
    if (!blend) glDisable(GL_BLEND);
    if (depth) glEnable(GL_DEPTH_TEST);
    glBindVertexArray(0);
}

// ---------------------------------------------------------------- sprites

glm::vec4 TGLHUDSprite::Colour() const { return Material ? Material->FrontDiffuse() : glm::vec4(1.0f); }

void TGLHUDSprite::DoRender(const TSceneRenderInfo& info)
{
    const glm::vec3 c = glm::vec3(info.Model[3]);  // the model already holds the position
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
        int n = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
        if (n < 0 || i + std::size_t(n) >= s.size() + (n == 0 ? 1 : 0)) {
            if (n != 0) {
                out.push_back(0xFFFD);
                ++i;
                continue;
            }
        }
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
    for (char32_t c : DecodeUTF8(utf8))
        if (const TGlyph* g = Glyph(c)) w += g->Advance;
    return w;
}

bool TGLBitmapFont::AddTextQuads(std::string_view utf8, float x, float y, std::vector<THUDQuadRenderer::TQuad>& quads) const
{
    if (FAtlasW <= 0 || FAtlasH <= 0) return false;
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
            text->Position = pos + glm::vec3(d, 0.0f);
            const glm::vec2 at = text->TopLeft(info.Model * text->LocalMatrix());
            text->Font->AddTextQuads(text->Text, at.x, at.y, quads);
        }
        text->Position = pos;
        text->Font->Draw(quads, text->Tag == 1 ? glm::vec4(1.0f) : glm::vec4(0.0f, 0.0f, 0.0f, 1.0f), info.ViewProjection);
    }
}

} // namespace quillora
