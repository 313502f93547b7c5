// Icon pictures and font atlases of the heads-up widgets.
#include "gl/GLContext.h"  // epoxy before any Qt OpenGL header

#include "mainwindow/HUDPictures.h"

#include "gl/GLMaterialLibrary.h"
#include "gl/GLTextureTransfer.h"
#include "gl/HUDSprite.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <vector>

namespace quillora {

namespace {

// Shared by the glyph atlases and the logo. The family list is tried in order, and the sans-serif
// hint guides the substitute if none of the three is installed.
QFont HUDFont(int pixelHeight, bool bold)
{
    QFont f(QStringLiteral("Segoe UI"));
    f.setStyleHint(QFont::SansSerif);
    f.setFamilies({QStringLiteral("Segoe UI"), QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans")});
    // The size is in pixels, not points, so the screen's DPI does not change how much of an atlas
    // row or of the logo's picture the text takes.
    f.setPixelSize(pixelHeight);
    f.setBold(bold);
    return f;
}

// QPainter draws into premultiplied images here, while the textures are given straight alpha, so
// the colours are divided by alpha on the way. White at alpha 120 is held as 120, 120, 120, 120
// and comes out as 255, 255, 255, 120. The result is tightly packed, top row first: pixel (x, y)
// starts at byte (y * width + x) * 4.
std::vector<std::uint8_t> StraightRGBA(const QImage& premultiplied)
{
    // This format fixes the byte order as R, G, B, A on every machine; the ARGB32 formats are
    // 32-bit words whose byte order follows the processor.
    const QImage img = premultiplied.convertToFormat(QImage::Format_RGBA8888);
    std::vector<std::uint8_t> out(std::size_t(img.width() * img.height() * 4));
    for (int y = 0; y < img.height(); ++y)
        std::memcpy(out.data() + std::size_t(y * img.width() * 4), img.constScanLine(y), std::size_t(img.width() * 4));
    return out;
}

// One picture per material name, drawn into a side x side square of unit 1 = side / 64.
using TPainter = std::function<void(QPainter&, double u)>;

// Draws the dark plate and then leaves the painter set up for the symbol: no brush and a white
// round-capped pen 4 units wide. Painters that use it must call it first, since it would cover
// what is already drawn and replace their pen and brush.
void Backdrop(QPainter& p, double u)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(28, 28, 32, 210));
    p.drawRoundedRect(QRectF(4 * u, 4 * u, 56 * u, 56 * u), 12 * u, 12 * u);
    // Without this, closed shapes drawn next, such as the page of IconClear or the ring of
    // IconDry, would be filled with the plate's colour.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Qt::white, 4 * u, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
}

void Arrow(QPainter& p, double u, bool clockwise)
{
    // Three quarters of a circle with a head at its end.
    const QRectF r(18 * u, 18 * u, 28 * u, 28 * u);
    // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock. The
    // clockwise arrow starts at 210 degrees and sweeps -240 to end at -30; the other starts at -30
    // and sweeps 240 to end at 210.
    p.drawArc(r, clockwise ? 210 * 16 : -30 * 16, clockwise ? -240 * 16 : 240 * 16);
    const double a = (clockwise ? -30.0 : 210.0) * M_PI / 180.0;
    // The sine is subtracted because y grows downwards in the picture. For the clockwise arrow, at
    // -30 degrees, this gives about (44.1, 39) in units, where the arc stops.
    const QPointF end(32 * u + 14 * u * std::cos(a), 32 * u - 14 * u * std::sin(a));
    // Flips the x offsets of the head's two strokes, so that the two arrows are mirror images.
    const double s = clockwise ? 1 : -1;
    p.drawLine(end, end + QPointF(-s * 2 * u, -10 * u));
    p.drawLine(end, end + QPointF(-s * 10 * u, 2 * u));
}

// The keys are the material names that UploadHUDIconPictures finds or adds, so renaming one here
// redirects its picture to another material. The table is built on the first call and lives until
// the program ends, which keeps the returned reference valid.
const std::map<QString, TPainter>& Pictures()
{
    static const std::map<QString, TPainter> pictures = {
        {"IconOpen",
         [](QPainter& p, double u) {
             Backdrop(p, u);
             QPainterPath f;
             f.moveTo(14 * u, 46 * u);
             f.lineTo(14 * u, 20 * u);
             f.lineTo(26 * u, 20 * u);
             f.lineTo(30 * u, 25 * u);
             f.lineTo(50 * u, 25 * u);
             f.lineTo(50 * u, 46 * u);
             f.closeSubpath();
             p.drawPath(f);
         }},
        {"IconSave",
         [](QPainter& p, double u) {
             Backdrop(p, u);
             p.drawLine(QPointF(32 * u, 14 * u), QPointF(32 * u, 38 * u));
             p.drawLine(QPointF(22 * u, 29 * u), QPointF(32 * u, 39 * u));
             p.drawLine(QPointF(42 * u, 29 * u), QPointF(32 * u, 39 * u));
             p.drawPolyline(QPolygonF({QPointF(15 * u, 38 * u), QPointF(15 * u, 48 * u), QPointF(49 * u, 48 * u),
                                       QPointF(49 * u, 38 * u)}));
         }},
        {"IconClear",
         [](QPainter& p, double u) {
             Backdrop(p, u);
             p.drawRect(QRectF(18 * u, 14 * u, 28 * u, 36 * u));
             p.drawLine(QPointF(24 * u, 24 * u), QPointF(40 * u, 40 * u));
             p.drawLine(QPointF(40 * u, 24 * u), QPointF(24 * u, 40 * u));
         }},
        {"IconViewReset",
         [](QPainter& p, double u) {
             Backdrop(p, u);
             for (QPointF c : {QPointF(16, 16), QPointF(48, 16), QPointF(16, 48), QPointF(48, 48)}) {
                 // The signs point from each corner towards the middle, so one polyline serves all
                 // four brackets. For (48, 16) they are -1 and 1, and the line runs (48, 26), (48,
                 // 16), (38, 16).
                 const double sx = c.x() < 32 ? 1 : -1, sy = c.y() < 32 ? 1 : -1;
                 p.drawPolyline(QPolygonF({QPointF(c.x() * u, (c.y() + sy * 10) * u), c * u,
                                           QPointF((c.x() + sx * 10) * u, c.y() * u)}));
             }
             p.drawEllipse(QPointF(32 * u, 32 * u), 5 * u, 5 * u);
         }},
        {"IconDry",
         [](QPainter& p, double u) {
             Backdrop(p, u);
             p.drawEllipse(QPointF(32 * u, 32 * u), 8 * u, 8 * u);
             for (int i = 0; i < 8; ++i) {
                 const double a = i * M_PI / 4;
                 // The rays run from radius 13 to 19. The ring reaches radius 10 with half its pen
                 // and the round caps start at 11, so a thin gap stays between them.
                 p.drawLine(QPointF(32 * u + 13 * u * std::cos(a), 32 * u + 13 * u * std::sin(a)),
                            QPointF(32 * u + 19 * u * std::cos(a), 32 * u + 19 * u * std::sin(a)));
             }
         }},
        {"IconRedo", [](QPainter& p, double u) {
             Backdrop(p, u);
             Arrow(p, u, true);
         }},
        {"IconUndo", [](QPainter& p, double u) {
             Backdrop(p, u);
             Arrow(p, u, false);
         }},
        {"IconEraser",
         [](QPainter& p, double u) {
             Backdrop(p, u);
             // Moving the origin to the centre first makes the rotation turn the eraser about its
             // own middle. The transform is not undone, which is fine because every picture gets a
             // painter of its own.
             p.translate(32 * u, 32 * u);
             p.rotate(-35);
             p.drawRoundedRect(QRectF(-18 * u, -9 * u, 36 * u, 18 * u), 3 * u, 3 * u);
             p.drawLine(QPointF(-4 * u, -9 * u), QPointF(-4 * u, 9 * u));
         }},
        {"IconBrush",
         [](QPainter& p, double u) {
             Backdrop(p, u);
             p.drawLine(QPointF(46 * u, 14 * u), QPointF(28 * u, 34 * u));
             QPainterPath tip;
             tip.moveTo(28 * u, 32 * u);
             tip.cubicTo(18 * u, 36 * u, 20 * u, 46 * u, 14 * u, 50 * u);
             tip.cubicTo(26 * u, 50 * u, 34 * u, 44 * u, 32 * u, 36 * u);
             tip.closeSubpath();
             p.setBrush(Qt::white);
             p.drawPath(tip);
         }},
        {"IconMouseWheel",
         [](QPainter& p, double u) {
             // There is no plate here, so the pen has to be set; a new painter has no brush, which
             // leaves the body hollow.
             p.setPen(QPen(Qt::white, 4 * u));
             p.drawRoundedRect(QRectF(18 * u, 8 * u, 28 * u, 48 * u), 14 * u, 14 * u);
             p.drawLine(QPointF(32 * u, 16 * u), QPointF(32 * u, 26 * u));
         }},
        {"IconDial",
         [](QPainter& p, double u) {
             p.setPen(QPen(Qt::white, 4 * u));
             p.drawEllipse(QPointF(32 * u, 32 * u), 22 * u, 22 * u);
             p.drawLine(QPointF(32 * u, 14 * u), QPointF(32 * u, 24 * u));
         }},
        {"IconTarget",
         [](QPainter& p, double u) {
             p.setPen(QPen(QColor(255, 0, 0), 4 * u));
             p.drawEllipse(QPointF(32 * u, 32 * u), 20 * u, 20 * u);
             p.drawLine(QPointF(32 * u, 4 * u), QPointF(32 * u, 60 * u));
             p.drawLine(QPointF(4 * u, 32 * u), QPointF(60 * u, 32 * u));
         }},
        {"TuftLoadingWaterDrop",
         [](QPainter& p, double u) {
             QPainterPath d;
             d.moveTo(32 * u, 4 * u);
             d.cubicTo(52 * u, 30 * u, 56 * u, 40 * u, 56 * u, 44 * u);
             // The negative sweep runs clockwise on screen from (56, 40) through the bottom at
             // (32, 60) to (8, 40), where the last curve takes over. arcTo itself joins the
             // previous point to the arc's start with a line.
             d.arcTo(QRectF(8 * u, 20 * u, 48 * u, 40 * u), 0, -180);
             d.cubicTo(8 * u, 40 * u, 12 * u, 30 * u, 32 * u, 4 * u);
             p.setPen(QPen(Qt::white, 3 * u));
             p.setBrush(QColor(60, 140, 255));
             p.drawPath(d);
         }},
        {"TuftLoadingUI",
         [](QPainter& p, double u) {
             p.setPen(QPen(Qt::black, 3 * u));
             p.setBrush(Qt::white);
             p.drawRoundedRect(QRectF(2 * u, 2 * u, 60 * u, 60 * u), 8 * u, 8 * u);
         }},
        {"TuftLoadingUIPureWhite", [](QPainter& p, double) { p.fillRect(p.window(), Qt::white); }},
        {"DotCursor",
         [](QPainter& p, double u) {
             // Dark with a light rim: it shows over dark ink and white paper alike.
             p.setPen(QPen(Qt::white, 8 * u));
             p.setBrush(QColor(20, 20, 20));
             // The pen straddles the outline: 8 wide on radius 26, it covers 22 to 30 and stays
             // inside the square's half side of 32.
             p.drawEllipse(QPointF(32 * u, 32 * u), 26 * u, 26 * u);
         }},
        {"IconTouchModifier",
         [](QPainter& p, double u) {
             p.setPen(Qt::NoPen);
             p.setBrush(Qt::white);
             p.drawEllipse(QPointF(32 * u, 32 * u), 30 * u, 30 * u);
         }},
    };
    return pictures;
}

} // namespace

// Works in two passes: the first places a cell for each character by font metrics alone, which
// yields the atlas height, and the second draws into an image of that size. Only printable ASCII
// and the three extra signs get a glyph.
void BuildHUDFontAtlas(TGLBitmapFont& font, int pixelHeight, bool bold)
{
    const QFont f = HUDFont(pixelHeight, bold);
    const QFontMetrics fm(f);
    std::u32string chars;
    for (char32_t c = 32; c < 127; ++c) chars.push_back(c);
    chars += U"°×…";
    const int lineH = fm.height();
    const int atlasW = 1024;
    std::map<char32_t, TGLBitmapFont::TGlyph> glyphs;
    int x = 0, y = 0;
    for (char32_t c : chars) {
        const QString s = QString::fromUcs4(&c, 1);
        const int adv = fm.horizontalAdvance(s);
        const int cell = adv + 4;  // room for overhangs
        // A cell may end exactly at the right edge. One of 20 pixels at x = 1010 would reach 1030,
        // so it opens the next row instead.
        if (x + cell > atlasW) {
            x = 0;
            y += lineH;
        }
        // The cell includes the padding but the advance does not, so the padding need not widen
        // the text's spacing.
        glyphs[c] = {x, y, cell, lineH, adv};
        x += cell;
    }
    // y is the top of the last row, so that row's height is still to be added: three rows of 20
    // leave y at 40 and need 60.
    const int atlasH = y + lineH;
    QImage img(atlasW, atlasH, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    {
        // The painter has its own block so that it has finished with the image before the pixels
        // are read.
        QPainter p(&img);
        p.setFont(f);
        p.setPen(Qt::white);
        for (auto& [c, g] : glyphs) {
            const char32_t ch = c;
            // drawText takes the baseline, hence the ascent below the cell's top. Of the 4 spare
            // pixels, 1 is left of the origin and 3 lie past the advance.
            p.drawText(QPointF(g.X + 1, g.Y + fm.ascent()), QString::fromUcs4(&ch, 1));
        }
    }
    font.SetAtlas(atlasW, atlasH, StraightRGBA(img), glyphs, lineH);
}

// Materials are looked up by name before being added, so a repeated call, say with another side,
// redraws the existing ones. The side applies to the square icons only; the logo keeps its own
// size.
void UploadHUDIconPictures(TGLMaterialLibrary& ml, int side)
{
    for (const auto& [name, paint] : Pictures()) {
        TGLLibMaterial* m = ml.ByName(name.toStdString());
        if (!m) m = &ml.Add(name.toStdString());
        QImage img(side, side, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        {
            QPainter p(&img);
            p.setRenderHint(QPainter::Antialiasing);
            // The divisor is a double so that small sides keep their fraction: 32 gives a unit of
            // 0.5, where integer division would give 0 and collapse the drawing.
            paint(p, side / 64.0);
        }
        TGLTexture& t = m->Texture();
        t.SetSize(side, side);
        // Plain linear minification samples the base level alone, so these textures need no
        // mipmaps.
        t.SetMinFilter(TGLMinFilter::miLinear);
        t.SetMagFilter(TGLMagFilter::maLinear);
        const std::vector<std::uint8_t> px = StraightRGBA(img);
        WriteTextureRect(t, {0, 0, side, side}, GL_UNSIGNED_BYTE, std::as_bytes(std::span(px)));
    }
    // The brand logo: the program's name, light and half see-through over the desk around the
    // paper, 400 x 137 (shown at half that size).
    constexpr int LogoW = 400, LogoH = 137;
    // The logo is handled apart from the table because its picture is not square and is laid out
    // in pixels rather than in units.
    TGLLibMaterial* logo = ml.ByName("Logo");
    if (!logo) logo = &ml.Add("Logo");
    QImage img(LogoW, LogoH, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    {
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.setFont(HUDFont(88, true));
        p.setPen(QColor(255, 255, 255, 120));
        p.drawText(QRect(0, 0, LogoW, LogoH), Qt::AlignCenter, QStringLiteral("Quillora"));
    }
    TGLTexture& t = logo->Texture();
    t.SetSize(LogoW, LogoH);
    t.SetMinFilter(TGLMinFilter::miLinear);
    t.SetMagFilter(TGLMagFilter::maLinear);
    const std::vector<std::uint8_t> px = StraightRGBA(img);
    WriteTextureRect(t, {0, 0, LogoW, LogoH}, GL_UNSIGNED_BYTE, std::as_bytes(std::span(px)));
}

} // namespace quillora
