/*
 * Answers which part of the dry mask may be marked by matching both copies, by address and
 * serials, against a short list of remembered states. Of() is asked before a pass and its answer
 * handed to Written() after it, which stores the serials the maps have by then.
 */
#include "engine/sim/DryMarkRegion.h"

#include "gl/GLTexture.h"

#include <cmath>

namespace quillora {

namespace {

// A clear that left no coverage and no value the dry-mask program would repair.
bool UnmarkedClear(const std::optional<glm::vec4>& c)
{
    return c && c->y == 0.0f && std::isfinite(c->x) && std::isfinite(c->z) && std::isfinite(c->w);
}

} // namespace

bool TDryMarkRegion::TCopy::Is(const TGLTexture& t) const
{
    return Map == &t && Storage == t.StorageSerial() && Content == t.ContentSerial();
}

std::optional<TMyRect> TDryMarkRegion::Of(const TGLTexture& read, const TGLTexture& write) const
{
    // Mipmapped sampling reads beyond a texel's neighbours.
    for (const TGLTexture* t : {&read, &write})
        if (!t->IsAllocated() || t->MinFilter() == TGLMinFilter::miLinearMipmapLinear) return std::nullopt;
    const std::optional<glm::vec4> r = read.ClearedColor(), w = write.ClearedColor();
    // Tracking starts here: two copies cleared alike need no stored state.
    if (UnmarkedClear(r) && w == r) return TMyRect{};
    for (const TState& s : FStates)
        if ((s.A.Is(read) && s.B.Is(write)) || (s.A.Is(write) && s.B.Is(read))) return s.Region;
    return std::nullopt;
}

void TDryMarkRegion::Written(const TGLTexture& read, const TGLTexture& write, const std::optional<TMyRect>& before,
                             const TMyRect& changed)
{
    // States naming either map go even when `before` is unknown, as the write outdated them.
    std::erase_if(FStates, [&](const TState& s) {
        return s.A.Map == &read || s.A.Map == &write || s.B.Map == &read || s.B.Map == &write;
    });
    if (!before) return;
    // Dropping the oldest state only makes its region unknown.
    if (FStates.size() >= MaxStates) FStates.erase(FStates.begin());
    FStates.push_back({{&read, read.StorageSerial(), read.ContentSerial()},
                       {&write, write.StorageSerial(), write.ContentSerial()},
                       TMyRect::Union(*before, changed)});
}

TMyRect TDryMarkRegion::FillReach(const TMyRect& region)
{
    // Nothing marked means nothing to fill, so no margin is added.
    if (region.IsEmpty()) return {};
    TMyRect reach = region;
    reach.Inflate(1, 1);
    return reach;
}

} // namespace quillora
