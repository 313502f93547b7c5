#pragma once
// The glyphs that windows and menus share, made once and rescaled once to the screen's scale,
// and the busy-cursor guard.

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <memory>

#include "foundation/ui/UIHelpers.h"

namespace quillora {

class TModGlyphs {
public:
    static TModGlyphs& Instance();

    enum TGlyph { gOK, gStop, gExit, gTrash, gSave, gFolder, gAbort };
    // The same icon object every time, so callers may compare cacheKey().
    const QIcon& Glyph(TGlyph which) const;
    // The message-box icon of the index (87 error, 89 question, 94 aborted, anything else
    // information), drawn from the style's standard icons and tinted in color; size is logical.
    QPixmap MessageIcon(int imageIndex, const QColor& color, int size, double devicePixelRatio) const;

    // Image lists of 16 and 24 pixels; Init rescales them to the factor (exactly 1 changes nothing).
    TImageList ILGlyphReg16, ILGlyphs, ILGlyph24;
    void Init(double dpiScale);

private:
    TModGlyphs();
    QIcon FGlyphs[gAbort + 1];
};

// Shows a cursor for as long as the guard lives; nested guards restore in reverse order.
class TAutoCursor {
public:
    explicit TAutoCursor(Qt::CursorShape cursor);
    ~TAutoCursor();
    TAutoCursor(const TAutoCursor&) = delete;
    TAutoCursor& operator=(const TAutoCursor&) = delete;
};
using ICursor = std::unique_ptr<TAutoCursor>;
[[nodiscard]] ICursor SetAutoCursor(Qt::CursorShape cursor);
[[nodiscard]] ICursor SetAutoHourGlass();

} // namespace quillora
