#pragma once
// A GL suite drawing into a texture of its own, bound as the framebuffer, and reading it back as
// 8-bit RGBA with rows from the top.

#include "GLTestContext.h"
#include "GLTestUtil.h"

#include "gl/GLName.h"
#include "gl/GLTexture.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace quillora::test {

class TGLTargetSuite : public TGLSuite {
protected:
    TGLTargetSuite(int width, int height) : TargetWidth(width), TargetHeight(height) {}
    void SetUp() override
    {
        TGLSuite::SetUp();
        if (IsSkipped()) return;
        Target = std::make_unique<TGLTexture>(TargetWidth, TargetHeight);
        Fbo = BindTargetFramebuffer(*Target);
        ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
    }
    void TearDown() override
    {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        TGLSuite::TearDown();
    }
    // Whether a derived SetUp can go on: the context exists and the target is complete.
    bool TargetReady() const { return !IsSkipped() && !HasFatalFailure(); }
    void ReadTarget()
    {
        Pixels.assign(std::size_t(TargetWidth * TargetHeight * 4), 0);
        glReadPixels(0, 0, TargetWidth, TargetHeight, GL_RGBA, GL_UNSIGNED_BYTE, Pixels.data());
    }
    // x, y from the top left.
    std::array<int, 3> At(int x, int y) const
    {
        const std::size_t i = std::size_t(((TargetHeight - 1 - y) * TargetWidth + x) * 4);
        return {Pixels[i], Pixels[i + 1], Pixels[i + 2]};
    }

    const int TargetWidth, TargetHeight;
    std::unique_ptr<TGLTexture> Target;
    TGLFramebufferName Fbo;
    std::vector<std::uint8_t> Pixels;
};

} // namespace quillora::test
