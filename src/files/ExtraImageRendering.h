#pragma once
// The extra pictures' renderings through the snapshotter and the image export: an extra image's
// bitmap and thumbnail show the picture as it lies on the paper with every paint layer hidden.

namespace quillora {

class TArtworkExport;
class TSnapshotter;
struct TExtraImage;

// Binds the image's appearance renderer to the snapshotter and, with an export, its file saver
// (BMP). Both must outlive the image's use of them.
void BindExtraImageRendering(TExtraImage& image, TSnapshotter& snapshotter, TArtworkExport* artworkExport);

} // namespace quillora
