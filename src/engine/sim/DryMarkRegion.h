#pragma once
// Where the dry mask may hold anything but a clear, unmarked paper.
//
// A wet brush's dry-mask pass only raises the coverage of dry-brush marks it passes over; where
// no dry brush has marked the paper it writes back what it read. Over a map cleared to one colour
// with no coverage, the pass changes nothing outside the marks and the texel round them that its
// filtered read reaches: the stroke step can leave it out wherever its brush does not come near
// a mark, which on a painting without dry-brush work is every step.
//
// TDryMarkRegion keeps that region on the CPU, for the state of both copies of the dry mask as
// their storage and content serials name it: empty right after both copies were cleared to one
// colour without coverage, grown by what each tracked write may have changed, and unknown (the
// whole map) after any write it was not told of (an undo, a layer load, an import) until the
// map is cleared again. A few states are kept, so that the layers' maps, swapped in and out as
// the painter changes layers, keep theirs.

#include "foundation/MyRect.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace quillora {

class TGLTexture;

class TDryMarkRegion {
public:
    // The region (dry-mask texels) outside which both copies hold the colour of their last clear,
    // with no coverage: empty when they hold it everywhere; nothing when it is not known.
    std::optional<TMyRect> Of(const TGLTexture& read, const TGLTexture& write) const;
    // After a write of the copies that changed them only within `changed`, from a state whose
    // region was `before` (Of() just before the write): the region grows by `changed`. Unknown
    // before, unknown after.
    void Written(const TGLTexture& read, const TGLTexture& write, const std::optional<TMyRect>& before, const TMyRect& changed);
    // What a pass that only raises coverage already there may change, given the region: the
    // region and the texel round it that the pass's filtered read takes in.
    static TMyRect FillReach(const TMyRect& region);

private:
    struct TCopy {
        const TGLTexture* Map = nullptr;
        std::uint64_t Storage = 0, Content = 0;
        bool Is(const TGLTexture& t) const;
    };
    struct TState {
        TCopy A, B;
        TMyRect Region;
    };
    static constexpr std::size_t MaxStates = 16;
    std::vector<TState> FStates;  // newest last
};

} // namespace quillora
