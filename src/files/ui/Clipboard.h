#pragma once
// The snapshot on the desktop's clipboard: a QImage (with alpha when the picture has it) and,
// with alpha, the PNG bytes as "image/png" too, so other programs get the transparency.

#include "files/Snapshotter.h"

class QImage;

namespace quillora {

// The picture as a QImage (ARGB32, straight alpha; opaque without alpha).
QImage ClipboardPictureImage(const TClipboardPicture& picture);
// Any QImage as straight-alpha pixels, row 0 at the top.
TBitmap32 BitmapFromImage(const QImage& image);
// The desktop clipboard's picture (its image, else its "image/png"); a null image when none.
QImage ClipboardImage();
void PutPictureOnClipboard(const TClipboardPicture& picture);
// Points the snapshotter's clipboard hook at the desktop's clipboard.
void WireSnapshotterClipboard(TSnapshotter& snapshotter);

} // namespace quillora
