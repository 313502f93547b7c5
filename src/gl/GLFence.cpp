#include "gl/GLFence.h"

namespace quillora {

void TGLFence::Place()
{
    Reset();
    FSync = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    glFlush();  // the fence must reach the GPU, or polling it would never see it pass
}

bool TGLFence::Passed()
{
    if (!FSync) return false;
    const GLenum r = glClientWaitSync(FSync, 0, 0);
    return r == GL_ALREADY_SIGNALED || r == GL_CONDITION_SATISFIED;
}

bool TGLFence::Wait()
{
    if (!FSync) return false;
    for (;;) {
        const GLenum r = glClientWaitSync(FSync, GL_SYNC_FLUSH_COMMANDS_BIT, 1000000000ull);  // ns
        if (r == GL_ALREADY_SIGNALED || r == GL_CONDITION_SATISFIED) return true;
        if (r == GL_WAIT_FAILED) return false;
    }
}

void TGLFence::WaitHere()
{
    if (!FSync) return;
    glWaitSync(FSync, 0, GL_TIMEOUT_IGNORED);
    Reset();
}

void TGLFence::Reset()
{
    if (FSync) glDeleteSync(FSync);
    FSync = nullptr;
}

} // namespace quillora
