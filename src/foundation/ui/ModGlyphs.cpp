#include "foundation/ui/ModGlyphs.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>

namespace quillora {

namespace {

TImageList StyleImageList(int size, std::initializer_list<QStyle::StandardPixmap> pixmaps)
{
    TImageList list{QSize(size, size), {}};
    for (QStyle::StandardPixmap sp : pixmaps)
        list.Images << QApplication::style()->standardIcon(sp).pixmap(size, size).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    return list;
}

// Dark parts of the picture take color, light parts stay light: a standard icon keeps its drawing
// and reads in the message's colour.
QImage Tint(const QImage& source, const QColor& color)
{
    QImage image = source.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = line[x];
            const double t = std::clamp((qGray(p) / 255.0 - 0.55) / 0.35, 0.0, 1.0);
            auto mix = [t](int c) { return int(c + (255 - c) * t); };
            line[x] = qRgba(mix(color.red()), mix(color.green()), mix(color.blue()), qAlpha(p));
        }
    }
    return image;
}

} // namespace

TModGlyphs& TModGlyphs::Instance()
{
    static TModGlyphs glyphs;
    return glyphs;
}

TModGlyphs::TModGlyphs()
{
    QStyle* s = QApplication::style();
    FGlyphs[gOK] = s->standardIcon(QStyle::SP_DialogOkButton);
    FGlyphs[gStop] = s->standardIcon(QStyle::SP_BrowserStop);
    FGlyphs[gExit] = s->standardIcon(QStyle::SP_DialogCloseButton);
    FGlyphs[gTrash] = s->standardIcon(QStyle::SP_TrashIcon);
    FGlyphs[gSave] = s->standardIcon(QStyle::SP_DialogSaveButton);
    FGlyphs[gFolder] = s->standardIcon(QStyle::SP_DirOpenIcon);
    FGlyphs[gAbort] = s->standardIcon(QStyle::SP_DialogCancelButton);
    ILGlyphReg16 = StyleImageList(16, {QStyle::SP_DialogOkButton, QStyle::SP_DialogCancelButton});
    ILGlyphs = StyleImageList(16, {QStyle::SP_DialogOkButton, QStyle::SP_DialogCancelButton, QStyle::SP_DialogSaveButton,
                                   QStyle::SP_DirOpenIcon, QStyle::SP_TrashIcon, QStyle::SP_BrowserStop});
    ILGlyph24 = StyleImageList(24, {QStyle::SP_DialogOkButton, QStyle::SP_DialogCancelButton});
}

const QIcon& TModGlyphs::Glyph(TGlyph which) const { return FGlyphs[which]; }

QPixmap TModGlyphs::MessageIcon(int imageIndex, const QColor& color, int size, double devicePixelRatio) const
{
    QStyle::StandardPixmap sp = QStyle::SP_MessageBoxInformation;
    if (imageIndex == 87) sp = QStyle::SP_MessageBoxCritical;
    else if (imageIndex == 89) sp = QStyle::SP_MessageBoxQuestion;
    else if (imageIndex == 94) sp = QStyle::SP_MessageBoxWarning;
    const int device = Rnd(size * devicePixelRatio);
    const QImage raw = QApplication::style()->standardIcon(sp).pixmap(device, device).toImage().scaled(
        device, device, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QPixmap pixmap = QPixmap::fromImage(Tint(raw, color));
    pixmap.setDevicePixelRatio(devicePixelRatio);
    return pixmap;
}

void TModGlyphs::Init(double dpiScale)
{
    for (TImageList* list : {&ILGlyphReg16, &ILGlyphs, &ILGlyph24}) ScaleImageList(*list, dpiScale, true);
}

TAutoCursor::TAutoCursor(Qt::CursorShape cursor) { QGuiApplication::setOverrideCursor(QCursor(cursor)); }
TAutoCursor::~TAutoCursor() { QGuiApplication::restoreOverrideCursor(); }

ICursor SetAutoCursor(Qt::CursorShape cursor) { return std::make_unique<TAutoCursor>(cursor); }
ICursor SetAutoHourGlass() { return SetAutoCursor(Qt::WaitCursor); }

} // namespace quillora
