#pragma once
// Helpers of the windows: scaling of glyphs and images, window geometry (keeping windows on
// screen, edge and overlap tests, centring), accessors of sliders, progress bars, combo boxes and
// tab widgets, and the pictures shown as previews. GUI thread only.
//
// Widget geometry is in logical (96-DPI) pixels and is never multiplied again by a scale factor;
// scale factors here (device pixels per logical pixel, 1.5 at 144 DPI) serve device-pixel work:
// GL, textures, glyph rasters. The geometry helpers are pure functions over rectangles, whose
// right and bottom edges are x + width and y + height (one past the last pixel).

#include <QColor>
#include <QImage>
#include <QList>
#include <QRect>
#include <QSize>
#include <QStringList>

class QAbstractScrollArea;
class QCheckBox;
class QComboBox;
class QProgressBar;
class QSlider;
class QTabWidget;
class QWidget;

namespace quillora {

int Rnd(double value);  // nearest integer, halves to the even neighbour
int RoundPx(double value);  // nearest integer, halves away from zero

QString Tr(const char* msgid);  // the text in the user's language (foundation/Language.h)

// The busy cursor for as long as the scope lasts.
struct TWaitCursor {
    TWaitCursor();
    ~TWaitCursor();
    TWaitCursor(const TWaitCursor&) = delete;
    TWaitCursor& operator=(const TWaitCursor&) = delete;
};

// A check box named `name` (its objectName), with its text and state.
QCheckBox* NewCheckBox(QWidget* parent, const char* name, const QString& text, bool checked);

// --- scaling -----------------------------------------------------------------------------------

// Images of one size, drawn with their alpha (the masks of the image list).
struct TImageList {
    QSize Size;
    QList<QImage> Images;
};
// Rescales every image to rnd(size x scale): up to 1.5 (unless forceStretch) the old picture is
// centred unscaled in the larger cell, beyond that it is stretched. A scale of exactly 1 changes
// nothing.
void ScaleImageList(TImageList& list, double scale, bool forceStretch);
// Line steps of one wheel notch on a scroll area of the given DPI: rnd(ppi x lines / 96).
int WheelLineSteps(int ppi, int wheelScrollLines);
// Scrolls the area by WheelLineSteps lines, horizontally with shift held, down for a delta <= 0.
// Returns the number of steps taken.
int ScrollBoxMouseWheel(QAbstractScrollArea& area, bool shift, int wheelDelta, int ppi, int wheelScrollLines);

// --- window geometry ---------------------------------------------------------------------------

// Moves form inside the union of the monitors (a form larger than it ends at its left and top).
QRect KeepFormOnScreen(const QRect& form, const QList<QRect>& monitors);
void KeepFormOnScreen(QWidget& form);
// A stored placement made safe to restore: kept as it is when it overlaps a monitor by at least
// a caption's height, else (saved on a monitor that is gone) moved and shrunk into primary.
QRect FitPlacementOnScreen(const QRect& placement, const QList<QRect>& monitors, const QRect& primary);

bool IsFormAtTop(const QRect& form, const QRect& r);
bool IsFormAtRight(const QRect& form, const QRect& r);
bool IsFormAtBottom(const QRect& form, const QRect& r);
bool IsFormAtLeft(const QRect& form, const QRect& r);
bool IsFormInsideRect(const QRect& form, const QRect& r);
// form overlaps main grown by margin on every side (a negative margin shrinks it).
bool IsFormOverlapping(const QRect& form, const QRect& main, int margin);
// form's edges all lie within main grown by margin.
bool IsFormWithin(const QRect& form, const QRect& main, int margin);
// Moves the windows attached to main by the distance main moved since oldPos, then sets oldPos to
// main's position. mode 0 moves every window, 1 those overlapping main shrunk by a pixel, 2 those
// lying within main grown by 15 pixels.
void MoveAttachedForms(const QRect& main, QPoint& oldPos, QList<QRect>& forms, int mode);
// The point lies strictly within half the sprite's size of its centre on both axes.
bool IsPointInHUDSprite(const QPointF& spriteCentre, const QSizeF& spriteSize, double x, double y);
// The control's new rectangle, centred in a parent of client size parent, shrunk with its aspect
// kept when it does not fit (1 pixel from the parent's edges).
QRect CenterControlKeepAspect(const QRect& control, const QSize& parent, bool horizontalOnly);

// --- control accessors -------------------------------------------------------------------------

// Position within the slider's range, 0..1; 0 for an empty range.
float GetTrackBarRatio(const QSlider& trackBar);
// Ratios outside 0..1 are clamped; NaN gives 0.
void SetTrackBarRatio(QSlider& trackBar, float ratio);
void SetProgressBarRatio(QProgressBar& progressBar, float ratio);
QString GetComboBoxSelectedText(const QComboBox& comboBox);  // empty when nothing is selected
int FindComboBoxItem(const QComboBox& comboBox, const QString& caption);  // exact, -1 when none
void CycleComboBox(QComboBox& comboBox, bool reverse);  // next item, wrapping; emits the change
// Item i's caption := the translation of captions[i]; the selection stays, the hint is translated.
void TranslateComboItems(QComboBox& comboBox, const QStringList& captions);
void HidePageTabs(QTabWidget& pageControl, int activeIndex);  // a card stack: no tabs shown
int CountVisibleTabs(const QTabWidget& pageControl);

// --- preview pictures --------------------------------------------------------------------------

// src shrunk to fit maxSize (never enlarged; a picture that fits is returned unchanged, square
// ignored). With square the result is maxSize x maxSize filled with fill, the picture centred.
QImage MakeThumbnail(const QImage& src, int maxSize, bool square, const QColor& fill);
// The picture file shrunk by MakeThumbnail (filled with the window colour when square); a null
// image when the file cannot be read.
QImage LoadPreviewBitmap(const QString& fileName, int maxSize, bool square);
// The picture file decoded straight at the size that fits maxSize (never enlarged, not squared):
// a reader that can scale while decoding (JPEG) never holds the whole picture. A null image when
// the file cannot be read, declares no size, or its decoding would take more than
// allocationLimitMB of memory.
QImage LoadPreviewThumbnail(const QString& fileName, int maxSize, int allocationLimitMB = 64);
// A one-pixel frame in color around the whole picture; with a valid fill the inside is filled too.
void FrameBitmap(QImage& image, const QColor& color, const QColor& fill = QColor());
// White square with a silver frame and "No preview" in grey; size >= 1.
QImage CreateNoPreviewBitmap(int size, int fontSize);

} // namespace quillora
