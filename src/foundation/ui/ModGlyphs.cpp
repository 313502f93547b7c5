#include "foundation/ui/ModGlyphs.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>

namespace quillora {

namespace {

TImageList StyleImageList(int Size, std::initializer_list<QStyle::StandardPixmap> Pixmaps)
{
    TImageList list{QSize(Size, Size), {}};
    for (QStyle::StandardPixmap sp : Pixmaps)
        list.Images << QApplication::style()->standardIcon(sp).pixmap(Size, Size).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    return list;
}

// Dark parts of the picture take Color, light parts stay light: a standard icon keeps its drawing
// and reads in the message's colour.
QImage Tint(const QImage& Source, const QColor& Color)
{
    QImage image = Source.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = line[x];
            const double t = std::clamp((qGray(p) / 255.0 - 0.55) / 0.35, 0.0, 1.0);
            auto mix = [t](int c) { return int(c + (255 - c) * t); };
            line[x] = qRgba(mix(Color.red()), mix(Color.green()), mix(Color.blue()), qAlpha(p));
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

const QIcon& TModGlyphs::Glyph(TGlyph Which) const { return FGlyphs[Which]; }

QPixmap TModGlyphs::MessageIcon(int ImageIndex, const QColor& Color, int Size, double DevicePixelRatio) const
{
    QStyle::StandardPixmap sp = QStyle::SP_MessageBoxInformation;
    if (ImageIndex == 87) sp = QStyle::SP_MessageBoxCritical;
    else if (ImageIndex == 89) sp = QStyle::SP_MessageBoxQuestion;
    else if (ImageIndex == 94) sp = QStyle::SP_MessageBoxWarning;
    const int device = Rnd(Size * DevicePixelRatio);
    const QImage raw = QApplication::style()->standardIcon(sp).pixmap(device, device).toImage().scaled(
        device, device, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QPixmap pixmap = QPixmap::fromImage(Tint(raw, Color));
    pixmap.setDevicePixelRatio(DevicePixelRatio);
    return pixmap;
}

void TModGlyphs::Init(double aDPIScale)
{
    for (TImageList* list : {&ILGlyphReg16, &ILGlyphs, &ILGlyph24}) ScaleImageList(*list, aDPIScale, true);
}

TAutoCursor::TAutoCursor(Qt::CursorShape aCursor) { QGuiApplication::setOverrideCursor(QCursor(aCursor)); }
TAutoCursor::~TAutoCursor() { QGuiApplication::restoreOverrideCursor(); }

ICursor SetAutoCursor(Qt::CursorShape aCursor) { return std::make_unique<TAutoCursor>(aCursor); }
ICursor SetAutoHourGlass() { return SetAutoCursor(Qt::WaitCursor); }

} // namespace quillora
