#pragma once
// TGLFence: a point in the current context's command stream, owned (its GLsync dies with it, with
// a context of the share group current). The processor can poll or wait for the GPU to pass it,
// or another context of the share group can make its own later commands wait for it.

#include <epoxy/gl.h>

namespace quillora {

class TGLFence {
public:
    TGLFence() = default;
    TGLFence(const TGLFence&) = delete;
    TGLFence& operator=(const TGLFence&) = delete;
    ~TGLFence() { Reset(); }
    // Places the fence after the commands given so far and flushes them.
    void Place();
    // True once the GPU has passed the fence (never waits).
    bool Passed();
    // Blocks until the GPU has passed the fence (flushes first); false when none is placed.
    bool Wait();
    // The current context's commands from now on wait for the fence (the processor goes on);
    // the fence is spent then.
    void WaitHere();
    bool Placed() const { return FSync != nullptr; }
    void Reset();

private:
    GLsync FSync = nullptr;
};

} // namespace quillora
