#pragma once
// Small helpers of GL tests: fill and read textures as floats, whatever their format.

#include "gl/GLName.h"
#include "gl/GLTexture.h"
#include "gl/GLTextureTransfer.h"

#include <glm/vec4.hpp>

#include <cmath>
#include <functional>
#include <vector>

namespace quillora::test {

// Texel value as float for every format (RGBA8 as 0..1).
inline std::vector<glm::vec4> ReadFloats(TGLTexture& t)
{
    std::vector<glm::vec4> out(std::size_t(t.Width()) * std::size_t(t.Height()));
    ReadTexture(t, GL_FLOAT, std::as_writable_bytes(std::span(out)));
    return out;
}

inline glm::vec4 TexelAt(const std::vector<glm::vec4>& texels, int width, int x, int y)
{
    return texels[std::size_t(y) * std::size_t(width) + std::size_t(x)];
}

// Uploads f(x, y) as floats (the GL converts to the texture's format).
inline void FillTexture(TGLTexture& t, const std::function<glm::vec4(int, int)>& f)
{
    std::vector<glm::vec4> data(std::size_t(t.Width()) * std::size_t(t.Height()));
    for (int y = 0; y < t.Height(); ++y)
        for (int x = 0; x < t.Width(); ++x) data[std::size_t(y) * std::size_t(t.Width()) + std::size_t(x)] = f(x, y);
    WriteTextureRect(t, {0, 0, t.Width(), t.Height()}, GL_FLOAT, std::as_bytes(std::span(data)));
}

// A framebuffer drawing into target alone, left bound; the caller checks it is complete.
inline TGLFramebufferName BindTargetFramebuffer(TGLTexture& target)
{
    TGLFramebufferName fbo = GenFramebuffer();
    glBindFramebuffer(GL_FRAMEBUFFER, fbo.Id());
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target.Handle(), 0);
    return fbo;
}

} // namespace quillora::test
