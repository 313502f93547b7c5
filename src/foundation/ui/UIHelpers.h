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
class QComboBox;
class QProgressBar;
class QSlider;
class QTabWidget;
class QWidget;

namespace quillora {

int Rnd(double Value);  // nearest integer, halves to the even neighbour

// --- scaling -----------------------------------------------------------------------------------

// Images of one size, drawn with their alpha (the masks of the image list).
struct TImageList {
    QSize Size;
    QList<QImage> Images;
};
// Rescales every image to rnd(size x Scale): up to 1.5 (unless ForceStretch) the old picture is
// centred unscaled in the larger cell, beyond that it is stretched. A Scale of exactly 1 changes
// nothing.
void ScaleImageList(TImageList& List, double Scale, bool ForceStretch);
// Line steps of one wheel notch on a scroll area of the given DPI: rnd(PPI x lines / 96).
int WheelLineSteps(int PPI, int WheelScrollLines);
// Scrolls the area by WheelLineSteps lines, horizontally with Shift held, down for a delta <= 0.
// Returns the number of steps taken.
int ScrollBoxMouseWheel(QAbstractScrollArea& Area, bool Shift, int WheelDelta, int PPI, int WheelScrollLines);

// --- window geometry ---------------------------------------------------------------------------

// Moves Form inside the union of the monitors (a form larger than it ends at its left and top).
QRect KeepFormOnScreen(const QRect& Form, const QList<QRect>& Monitors);
void KeepFormOnScreen(QWidget& Form);
// A stored placement made safe to restore: kept as it is when it overlaps a monitor by at least
// a caption's height, else (saved on a monitor that is gone) moved and shrunk into Primary.
QRect FitPlacementOnScreen(const QRect& Placement, const QList<QRect>& Monitors, const QRect& Primary);

bool IsFormAtTop(const QRect& Form, const QRect& R);
bool IsFormAtRight(const QRect& Form, const QRect& R);
bool IsFormAtBottom(const QRect& Form, const QRect& R);
bool IsFormAtLeft(const QRect& Form, const QRect& R);
bool IsFormInsideRect(const QRect& Form, const QRect& R);
// Form overlaps Main grown by Margin on every side (a negative Margin shrinks it).
bool IsFormOverlapping(const QRect& Form, const QRect& Main, int Margin);
// Form's edges all lie within Main grown by Margin.
bool IsFormWithin(const QRect& Form, const QRect& Main, int Margin);
// Moves the windows attached to Main by the distance Main moved since OldPos, then sets OldPos to
// Main's position. Mode 0 moves every window, 1 those overlapping Main shrunk by a pixel, 2 those
// lying within Main grown by 15 pixels.
void MoveAttachedForms(const QRect& Main, QPoint& OldPos, QList<QRect>& Forms, int Mode);
// The point lies strictly within half the sprite's size of its centre on both axes.
bool IsPointInHUDSprite(const QPointF& SpriteCentre, const QSizeF& SpriteSize, double x, double y);
// The control's new rectangle, centred in a parent of client size Parent, shrunk with its aspect
// kept when it does not fit (1 pixel from the parent's edges).
QRect CenterControlKeepAspect(const QRect& Control, const QSize& Parent, bool HorizontalOnly);

// --- control accessors -------------------------------------------------------------------------

// Position within the slider's range, 0..1; 0 for an empty range.
float GetTrackBarRatio(const QSlider& TrackBar);
// Ratios outside 0..1 are clamped; NaN gives 0.
void SetTrackBarRatio(QSlider& TrackBar, float Ratio);
void SetProgressBarRatio(QProgressBar& ProgressBar, float Ratio);
QString GetComboBoxSelectedText(const QComboBox& ComboBox);  // empty when nothing is selected
int FindComboBoxItem(const QComboBox& ComboBox, const QString& Caption);  // exact, -1 when none
void CycleComboBox(QComboBox& ComboBox, bool Reverse);  // next item, wrapping; emits the change
// Item i's caption := the translation of Captions[i]; the selection stays, the hint is translated.
void TranslateComboItems(QComboBox& ComboBox, const QStringList& Captions);
void HidePageTabs(QTabWidget& PageControl, int ActiveIndex);  // a card stack: no tabs shown
int CountVisibleTabs(const QTabWidget& PageControl);

// --- preview pictures --------------------------------------------------------------------------

// Src shrunk to fit MaxSize (never enlarged; a picture that fits is returned unchanged, Square
// ignored). With Square the result is MaxSize x MaxSize filled with Fill, the picture centred.
QImage MakeThumbnail(const QImage& Src, int MaxSize, bool Square, const QColor& Fill);
// The picture file shrunk by MakeThumbnail (filled with the window colour when Square); a null
// image when the file cannot be read.
QImage LoadPreviewBitmap(const QString& FileName, int MaxSize, bool Square);
// A one-pixel frame in Color around the whole picture; with a valid Fill the inside is filled too.
void FrameBitmap(QImage& Image, const QColor& Color, const QColor& Fill = QColor());
// White square with a silver frame and "No preview" in grey; Size >= 1.
QImage CreateNoPreviewBitmap(int Size, int FontSize);

} // namespace quillora
