#pragma once
// The six extra images of the program (overlay, underlay, big reference, the special-effects
// control and source-colour maps, the stamp's height field) and the main window's arithmetic of
// the planes that show them.

#include "engine/artwork/ExtraImage.h"

#include <glm/vec2.hpp>

#include <array>
#include <memory>

namespace quillora {

class TExtraImageManager {
public:
    // The overlay and the underlay are the painting's own (its undo steps keep them); the other
    // four are made here.
    TExtraImageManager(TExtraImage& overlay, TExtraImage& underlay);
    TExtraImage& OverlayImage() { return *FOverlay; }
    TExtraImage& UnderlayImage() { return *FUnderlay; }
    TExtraImage& BigRefImage() { return FBigRef; }
    TExtraImage& SFXMapImage() { return FSFXMap; }
    TExtraImage& SFXSrcColMapImage() { return FSFXSrcColMap; }
    TExtraImage& StampHFImage() { return FStampHF; }
    // The six in their order.
    std::array<TExtraImage*, 6> All() { return {FOverlay, FUnderlay, &FBigRef, &FSFXMap, &FSFXSrcColMap, &FStampHF}; }

private:
    TExtraImage* FOverlay;
    TExtraImage* FUnderlay;
    TExtraImage FBigRef{TExtraImageLayer::itBigRef, "BigRef"};
    TExtraImage FSFXMap{TExtraImageLayer::itOthers, "SFXMap"};
    TExtraImage FSFXSrcColMap{TExtraImageLayer::itOthers, "SFXSrcColMap"};
    TExtraImage FStampHF{TExtraImageLayer::itOthers, "StampHF"};
};

// A picture of pictureDim fitted inside a plane of planeSize (scene units), its ratio kept
// (AlignOverlayGLPlane, UpdateUnderlayPlane); zero for an empty picture.
glm::vec2 FitPictureToPlane(const TDim2D& pictureDim, glm::vec2 planeSize);

// One picture pixel on one artwork texel: the plane's size, and its place (half a texel on an
// axis whose picture side is odd, with roundOffForExactTexel) (AlignGLPlaneByTexelSize).
struct TTexelPlane {
    glm::vec2 Size{0.0f};
    glm::vec2 Position{0.0f};   // scene x, scene z
};
TTexelPlane AlignPlaneByTexelSize(const TDim2D& pictureDim, float paperPlaneHeight, int artworkTexHeight,
                                  bool roundOffForExactTexel);

// The overlay material's horizontal texture scale and offset: mirrored (-1, 1) or not (1, 0).
struct TTextureMirror {
    float ScaleX = 1.0f, OffsetX = 0.0f;
};
inline TTextureMirror OverlayMirror(bool flipped) { return flipped ? TTextureMirror{-1.0f, 1.0f} : TTextureMirror{}; }

} // namespace quillora
