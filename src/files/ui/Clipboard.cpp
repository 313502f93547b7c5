#include "files/ui/Clipboard.h"

#include "files/ImageFiles.h"

#include <QApplication>
#include <QByteArray>
#include <QClipboard>
#include <QImage>
#include <QMimeData>

#include <algorithm>

namespace quillora {

QImage ClipboardPictureImage(const TClipboardPicture& picture)
{
    const TBitmap32& b = picture.Bitmap;
    QImage image(b.Width(), b.Height(), picture.WithAlpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int y = 0; y < b.Height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        const auto src = b.Row(y);
        for (int x = 0; x < b.Width(); ++x)
            row[x] = picture.WithAlpha ? QRgb(src[std::size_t(x)]) : QRgb(src[std::size_t(x)] | 0xFF000000u);
    }
    return image;
}

TBitmap32 BitmapFromImage(const QImage& image)
{
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    TBitmap32 b(argb.width(), argb.height());
    for (int y = 0; y < argb.height(); ++y) {
        const auto* src = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        std::copy(src, src + argb.width(), b.Row(y).begin());
    }
    return b;
}

QImage ClipboardImage()
{
    const QMimeData* data = QApplication::clipboard()->mimeData();
    QImage picture;
    if (data && data->hasImage()) picture = qvariant_cast<QImage>(data->imageData());
    if (picture.isNull() && data && data->hasFormat("image/png")) picture.loadFromData(data->data("image/png"), "PNG");
    return picture;
}

void PutPictureOnClipboard(const TClipboardPicture& picture)
{
    auto* data = new QMimeData;
    data->setImageData(ClipboardPictureImage(picture));
    if (picture.WithAlpha && picture.IncludePNG) {
        const std::string png = EncodePNG(picture.Bitmap, true);
        data->setData("image/png", QByteArray(png.data(), qsizetype(png.size())));
    }
    QApplication::clipboard()->setMimeData(data);
}

void WireSnapshotterClipboard(TSnapshotter& snapshotter)
{
    snapshotter.OnPutOnClipboard = [](const TClipboardPicture& p) { PutPictureOnClipboard(p); };
}

} // namespace quillora
