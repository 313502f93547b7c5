/*
 * Edits a colour gradient as a ramp with draggable colour wells beneath it, and renders gradients
 * into pictures. Edits that move, add or remove stops change a copy of the list and hand it to
 * Commit, which clamps, sorts and stores it in the gradient FGradient points at, the editor's own
 * or an attached one. Render prepares the ramp picture that paintEvent draws, so gradient changes
 * must render before they repaint. With the mouse, a press selects or adds a stop, moving shifts
 * it through SetStop, and releasing it below the widget deletes it.
 */
#include "panels/GradientEditor.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "foundation/ColorsRYB.h"
#include "foundation/ui/UIHelpers.h"

namespace quillora {

namespace {

// Pairwise exchange over all pairs i < j, carrying the index carried to its new place; equal
// positions stay in the order this exchange leaves them.
void SortStops(std::vector<TGradientStop>& stops, int& carried)
{
    // Carrying an index lets the selection follow its stop. With positions 0.5, 0.2, 0.8 and
    // carried 0, the first exchange puts 0.5 in place 1 and carried becomes 1.
    for (std::size_t i = 0; i < stops.size(); ++i)
        for (std::size_t j = i + 1; j < stops.size(); ++j)
            if (stops[j].Position < stops[i].Position) {
                std::swap(stops[i], stops[j]);
                if (carried == int(i))
                    carried = int(j);
                else if (carried == int(j))
                    carried = int(i);
            }
}

// NaN would pass through std::clamp and then spoil the comparisons of the sort, so non-finite
// values become 0.
float Clamp01(float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f; }

QRgb ToQRgb(TColor32 c) { return QRgb(c); }  // both are 0xAARRGGBB

} // namespace

TGradientEditor::TGradientEditor(QWidget* parent) : QWidget(parent)
{
    resize(200, 40);
    setMinimumHeight(20);
    setAttribute(Qt::WA_AcceptTouchEvents, false);
    setMouseTracking(true);
    Render();
}

void TGradientEditor::Attach(TColorGradient* target)
{
    // Only the pointer is kept, so an attached gradient has to outlive its use here; null returns
    // to the editor's own. The selected index survives if the new gradient has a stop of that
    // number.
    FGradient = target ? target : &FOwn;
    if (FSelectedIndex >= StopCount()) FSelectedIndex = -1;
    Render();
    update();
}

// The one way by which changed stop lists reach the gradient. carried is updated in place: callers
// pass FSelectedIndex to keep the selection on its stop, or a throwaway -1, which matches no
// index. Repainting and callbacks are left to the caller.
void TGradientEditor::Commit(std::vector<TGradientStop> stops, int& carried)
{
    for (TGradientStop& s : stops) s.Position = Clamp01(s.Position);
    SortStops(stops, carried);
    FGradient->SetGradient(stops);  // sorted, clamped and within the stop limit here
    Render();
}

void TGradientEditor::AddItem(TColor32 color, float stop)
{
    if (StopCount() >= MaxGradientStops) return;  // the stored form could not hold more
    std::vector<TGradientStop> stops = FGradient->Stops();
    stops.push_back({color, Clamp01(stop)});
    // The new stop starts last and Commit reports where it lands: adding 0.4 to stops at 0 and 1
    // turns index 2 into 1. That becomes the selection before the callbacks run.
    int index = int(stops.size()) - 1;
    Commit(std::move(stops), index);
    FSelectedIndex = index;
    update();
    Fire(OnChange);
    Fire(OnSelectionChange);
}

void TGradientEditor::SetItem(TColor32 color, float stop, int index)
{
    if (index < 0 || index >= StopCount()) return;
    std::vector<TGradientStop> stops = FGradient->Stops();
    // Clamped like SetStop: a position outside 0..1 would be saved and then refused on reading.
    stops[std::size_t(index)] = {color, Clamp01(stop)};
    Commit(std::move(stops), FSelectedIndex);
    Fire(OnChange);
    update();
}

void TGradientEditor::SetColor(TColor32 color, int index)
{
    if (index < 0 || index >= StopCount()) return;
    // A colour change cannot alter the order, so this goes straight to the gradient without
    // Commit. While FSetColorInprogress is above 0, rendering and repainting wait for EndSetColor,
    // but the callbacks still fire.
    FGradient->SetColor(color, index);
    if (FSetColorInprogress == 0) Render();
    Fire(OnNodeColorChange);
    Fire(OnChange);
    if (FSetColorInprogress == 0) update();
}

void TGradientEditor::EndSetColor()
{
    // Stops at zero, so an extra call does not upset the count; with nested changes only the last
    // call renders.
    if (FSetColorInprogress > 0) --FSetColorInprogress;
    if (FSetColorInprogress == 0) {
        Render();
        update();
    }
}

void TGradientEditor::SetStop(float stop, int index)
{
    if (index < 0 || index >= StopCount()) return;
    std::vector<TGradientStop> stops = FGradient->Stops();
    stops[std::size_t(index)].Position = Clamp01(stop);
    Commit(std::move(stops), FSelectedIndex);
    Fire(OnChange);
    update();
}

void TGradientEditor::DeleteItem(int index)
{
    // At least two stops remain after a deletion.
    if (StopCount() < 3 || index < 0 || index >= StopCount()) return;
    std::vector<TGradientStop> stops = FGradient->Stops();
    stops.erase(stops.begin() + index);
    // The selection is not carried here, because the erased stop may be the selected one. It is
    // put right below: with stop 3 selected, deleting stop 1 makes it 2, and deleting stop 3
    // itself clears it.
    int none = -1;
    Commit(std::move(stops), none);
    Fire(OnChange);
    update();
    if (index == FSelectedIndex) {
        FSelectedIndex = -1;
        Fire(OnSelectionChange);
    } else if (index < FSelectedIndex) {
        --FSelectedIndex;
    }
}

void TGradientEditor::SetStops(int stopCount)
{
    const int n = std::clamp(stopCount, 1, MaxGradientStops);
    std::vector<TGradientStop> stops(static_cast<std::size_t>(n));
    // Spaces the stops by 1/n, so the last lies short of 1: four stops stand at 0, 0.25, 0.5 and
    // 0.75. All get colour 0, which is transparent black. OnChange does not fire here.
    for (int i = 0; i < n; ++i) stops[std::size_t(i)] = {0, float(i) / float(n)};
    int none = -1;
    Commit(std::move(stops), none);
    if (FSelectedIndex >= n) FSelectedIndex = -1;
    update();
}

bool TGradientEditor::SetGradient(std::vector<TGradientStop> stops)
{
    // A refused list leaves the gradient and the selection as they were. An accepted one may be in
    // any order, as Commit sorts it, and the selection then keeps its number, not its stop.
    if (stops.empty() || int(stops.size()) > MaxGradientStops) return false;
    int none = -1;
    Commit(std::move(stops), none);
    if (FSelectedIndex >= StopCount()) FSelectedIndex = -1;
    Fire(OnChange);
    update();
    return true;
}

TColor32 TGradientEditor::SelectedColor() const
{
    // Falls back to the first stop when nothing is selected, whereas GetSelected returns false and
    // leaves its outputs untouched.
    return GetColor(FSelectedIndex >= 0 && FSelectedIndex < StopCount() ? FSelectedIndex : 0);
}

bool TGradientEditor::GetSelected(TColor32& color, float& stop) const
{
    if (FSelectedIndex < 0 || FSelectedIndex >= StopCount()) return false;
    color = GetColor(FSelectedIndex);
    stop = GetStopPos(FSelectedIndex);
    return true;
}

TColor32 TGradientEditor::GetColorAt(float t) const { return Vector4fToColor32(FGradient->ColorAt(t)); }

void TGradientEditor::SetSelectedIndex(int v)
{
    // An index past the end is ignored, but any negative one clears the selection.
    // OnSelectionChange fires even when the index stays the same.
    if (v > StopCount() - 1) return;
    FSelectedIndex = std::max(-1, v);
    update();
    Fire(OnSelectionChange);
}

void TGradientEditor::Deselect()
{
    // Unlike SetSelectedIndex(-1), this does not fire OnSelectionChange.
    FSelectedIndex = -1;
    update();
}

void TGradientEditor::SetRampHeight(int v)
{
    FRampHeight = std::max(1, v);
    Render();
    update();
}

void TGradientEditor::SetColorBoxSize(int v)
{
    FWellSize = std::max(3, v);
    Render();
    update();
}

void TGradientEditor::SetTransparencyCheckersSize(int v)
{
    FCheckersSize = std::max(1, v);
    Render();
    update();
}

void TGradientEditor::SetTrasparencyCheckersColor(QColor c)
{
    FCheckersColor = c;
    Render();
    update();
}

void TGradientEditor::SetTransparency(bool v)
{
    FTransparency = v;
    Render();
    update();
}

void TGradientEditor::SetRenderNodes(bool v)
{
    FRenderNodes = v;
    Render();
    update();
}

void TGradientEditor::SetUseWidthOfRenderNodes(bool v)
{
    FUseWidthOfRenderNodes = v;
    Render();
    update();
}

void TGradientEditor::SetRampAlignClient(bool v)
{
    FRampAlignClient = v;
    Render();
    update();
}

void TGradientEditor::SetSkipBottomLine(bool v)
{
    FSkipBottomLine = v;
    Render();
    update();
}

void TGradientEditor::SetThickFrame(bool v)
{
    FThickFrame = v;
    update();
}

void TGradientEditor::SetUndefined(bool v)
{
    // Rendering does not look at this flag, so a repaint is enough.
    FUndefined = v;
    update();
}

void TGradientEditor::SetRYBMode(bool v)
{
    if (v == FRYBMode) return;
    FRYBMode = v;
    Render();
    update();
}

int TGradientEditor::RampHeightInUse() const
{
    // Leaves one pixel for the frame above and one below: 38 in a widget 40 high. With
    // FSkipBottomLine it is 39, which pushes the frame's bottom line out of the widget.
    if (FRampAlignClient && !FRenderNodes) return std::max(1, height() - (FSkipBottomLine ? 1 : 2));
    return FRampHeight;
}

int TGradientEditor::GetRampWidth() const
{
    if (FRampAlignClient && !FRenderNodes && !FUseWidthOfRenderNodes) return std::max(1, width() - 2 * (FThickFrame ? 2 : 1));
    // Wells reach half their size to either side of their stop, so the ramp gives up a well's
    // width: 190 in a widget 200 wide with wells of 9.
    return std::max(1, width() - FWellSize - 1);
}

QRect TGradientEditor::WellRect(int i) const
{
    const int cx = RampLeft() + Rnd(GetRampWidth() * GetStopPos(i));
    const int top = RampHeightInUse() + 7;
    // This QRect constructor includes both corners, so a well size of 9 spans cx - 4 to cx + 4 and
    // is 9 pixels high.
    return QRect(QPoint(cx - FWellSize / 2, top), QPoint(cx + FWellSize / 2, top + FWellSize - 1));
}

float TGradientEditor::PositionOfX(int x) const
{
    // The reverse of WellRect's centre: with the ramp starting at 5 and 190 wide, x = 100 gives
    // 0.5. Points beyond either end give 0 or 1, so a drag may leave the widget sideways.
    const int x0 = RampLeft();
    if (x < x0) return 0;
    if (x > width() - x0) return 1;
    return Clamp01(float(x - x0) / float(GetRampWidth()));
}

QImage RenderGradientRamp(const TColorGradient& gradient, int w, int h, bool checkers, int checkerSize,
                          QColor checkerColor, bool ryb)
{
    QImage image(std::max(1, w), std::max(1, h), QImage::Format_ARGB32);
    checkerSize = std::max(1, checkerSize);
    for (int x = 0; x < image.width(); ++x) {
        // Dividing by w - 1 puts the last column exactly at position 1: five columns sample 0,
        // 0.25, 0.5, 0.75 and 1. A single column takes position 0 instead of dividing by zero.
        const TColor32 c = Vector4fToColor32(gradient.ColorAt(w > 1 ? float(x) / float(w - 1) : 0.0f));
        // Over checkers the stored colours show; opaque, paint amounts are converted.
        const QColor over = QColor::fromRgb(ToQRgb(ryb && !checkers ? RYBColor32ToRGB32(c) : (c | 0xFF000000u)));
        // Without checkers the weight is 1 and the ground drops out. With them, an alpha of 128
        // turns a channel of 0 over white into 127.
        const double a = checkers ? double(c >> 24) / 255.0 : 1.0;
        for (int y = 0; y < image.height(); ++y) {
            const bool odd = ((x / checkerSize) % 2) != ((y / checkerSize) % 2);
            const QColor under = odd ? QColor(255, 255, 255) : checkerColor;
            image.setPixel(x, y, qRgb(int(std::lround(over.red() * a + under.red() * (1 - a))),
                                      int(std::lround(over.green() * a + under.green() * (1 - a))),
                                      int(std::lround(over.blue() * a + under.blue() * (1 - a)))));
        }
    }
    return image;
}

QImage GradientThumbnail(const TColorGradient& gradient, QSize size)
{
    QImage image = RenderGradientRamp(gradient, size.width(), size.height(), true, 4, QColor(192, 192, 192), false);
    QPainter p(&image);
    p.setPen(QColor(128, 128, 128));
    // A one-pixel outline covers one pixel more than its rectangle's size, hence the reduction to
    // stay inside the picture.
    p.drawRect(image.rect().adjusted(0, 0, -1, -1));
    return image;
}

void TGradientEditor::Render()
{
    // The working copy leaves out a node being dragged out, so the ramp shows the deletion.
    TColorGradient shown = *FGradient;
    // Asks for three stops, as DeleteItem does, so the preview shows a deletion only where it
    // would be carried out. The real gradient keeps the stop, which reappears when the pointer
    // comes back.
    if (FRemoving && FSelectedIndex >= 0 && FSelectedIndex < StopCount() && StopCount() >= 3) {
        std::vector<TGradientStop> stops = FGradient->Stops();
        stops.erase(stops.begin() + FSelectedIndex);
        shown.SetGradient(stops);
    }
    FRampImage = RenderGradientRamp(shown, GetRampWidth(), RampHeightInUse(), FTransparency, FCheckersSize, FCheckersColor, FRYBMode);
    // The strip never gets checkers; in RYB mode every texel is converted, beyond the last stop too.
    const std::vector<TColor32> ramp = shown.Ramp();
    // One texel per entry of the ramp; the loop relies on Ramp() giving at least LoadingRampWidth
    // of them.
    FStrip = QImage(LoadingRampWidth, 1, QImage::Format_ARGB32);
    for (int k = 0; k < LoadingRampWidth; ++k) {
        const TColor32 c = ramp[std::size_t(k)];
        FStrip.setPixel(k, 0, ToQRgb(FRYBMode ? RYBColor32ToRGB32(c) : c));
    }
}

void TGradientEditor::DrawToBitmap(QImage& b) const
{
    if (b.isNull()) return;
    // Drawn at the picture's own size, so its first and last pixels are the end colours.
    QPainter p(&b);
    // Renders the gradient itself, not Render's working copy, so a stop being dragged out is still
    // included.
    p.drawImage(0, 0, RenderGradientRamp(*FGradient, b.width(), b.height(), FTransparency, FCheckersSize, FCheckersColor, FRYBMode));
}

void TGradientEditor::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Button));
    if (FUndefined) {
        // The frame alone.
    } else {
        p.drawImage(RampLeft(), 1, FRampImage);
    }
    const QColor frame = isEnabled() ? QColor(0, 0, 0) : palette().color(QPalette::Dark);
    if (!FUndefined && FRenderNodes) {
        for (int i = 0; i < StopCount(); ++i) {
            const QRect well = WellRect(i);
            const int cx = well.center().x();
            p.setPen(frame);
            p.drawLine(cx, RampHeightInUse() + 2, cx, well.top() - 1);
            const bool dragged = FRemoving && i == FSelectedIndex;
            // Three nested fills: the outline, a ring that takes the outline's colour on the
            // selected well and so makes its border look thicker, and the stop's colour forced
            // opaque.
            p.fillRect(well, frame);
            p.fillRect(well.adjusted(1, 1, -1, -1), i == FSelectedIndex ? frame : palette().color(QPalette::Button));
            p.fillRect(well.adjusted(2, 2, -2, -2),
                       dragged ? palette().color(QPalette::Dark) : QColor::fromRgb(ToQRgb(GetColor(i) | 0xFF000000u)));
            if (dragged) {
                p.setPen(frame);
                p.drawLine(well.topLeft(), well.bottomRight());
                p.drawLine(well.topRight(), well.bottomLeft());
            }
        }
    }
    const int fw = FThickFrame ? 2 : 1;
    p.setPen(QPen(frame, fw));
    p.setBrush(Qt::NoBrush);
    const int x0 = RampLeft();
    // The pen is centred on the rectangle's edge, so half its width is added. A thin frame then
    // lies just outside the ramp, while a thick one also covers the ramp's outermost pixels.
    p.drawRect(QRectF(x0 - 1 + fw / 2.0, fw / 2.0, GetRampWidth() + 2 - fw, RampHeightInUse() + 2 - fw));
}

void TGradientEditor::resizeEvent(QResizeEvent* e)
{
    Render();
    QWidget::resizeEvent(e);
}

void TGradientEditor::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::EnabledChange) update();
    QWidget::changeEvent(e);
}

void TGradientEditor::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton) {
        FMouseDown = true;
        FChanged = false;
        FClickedOnNode = false;
        FRemoving = false;
        FBoxDragging = false;
        const QPoint pt = e->position().toPoint();
        if (pt.y() > RampHeightInUse() + 1) {
            FUndefined = false;
            int hit = -1;
            // Goes backwards because paintEvent draws later wells on top, so where wells overlap
            // the visible one is hit.
            for (int i = StopCount() - 1; i >= 0; --i) {
                const QRect well = WellRect(i);
                // The target is taller than the well: it takes in the 7 pixels of connecting line
                // above and everything down to the widget's bottom.
                if (QRect(QPoint(well.left(), well.top() - 7), QPoint(well.right(), height())).contains(pt)) {
                    hit = i;
                    break;
                }
            }
            if (hit >= 0) {
                // Keeps the well from jumping to the pointer: pressing at 97 on a well centred at
                // 100 stores 3, and moving to 107 then places it at 110.
                FDragHint = WellRect(hit).center().x() - pt.x();
                if ((e->modifiers() & Qt::AltModifier) && !FColorOnly) {
                    // Alt leaves the hit stop in place and adds a copy. AddItem selects the copy,
                    // so the drag that follows moves that one.
                    AddItem(GetColor(hit), GetStopPos(hit));
                    FChanged = true;
                } else if (hit == FSelectedIndex) {
                    // Pressing the selected well deselects it, and mouseMoveEvent then ignores the
                    // drag for want of a selection.
                    SetSelectedIndex(-1);
                } else {
                    SetSelectedIndex(hit);
                }
                FBoxDragging = !FColorOnly;
                FClickedOnNode = true;
            } else if (!FColorOnly) {
                const float at = PositionOfX(pt.x());
                // The new stop takes the colour the gradient already has at that place and can be
                // dragged in the same stroke.
                AddItem(GetColorAt(at), at);
                FChanged = true;
                FBoxDragging = true;
                FDragHint = 0;
            }
        }
    }
    if (OnMouseDown) OnMouseDown(e);
}

void TGradientEditor::mouseMoveEvent(QMouseEvent* e)
{
    if (FBoxDragging && (e->buttons() & Qt::LeftButton) && FSelectedIndex >= 0) {
        const bool removing = e->position().y() >= height() && StopCount() >= 3;
        const bool was = FRemoving;
        // Set before SetStop, whose rendering reads it to decide whether to leave the stop out.
        FRemoving = removing;
        // Passing a neighbour reorders the stops, and Commit updates FSelectedIndex, so the next
        // move still shifts the same stop.
        SetStop(PositionOfX(int(e->position().x()) + FDragHint), FSelectedIndex);  // renders
        if (was != FRemoving) {
            Render();
            update();
        }
        FChanged = true;
        Fire(OnChanging);
    }
    if (OnMouseMove) OnMouseMove(e);
}

void TGradientEditor::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton && FMouseDown) {
        FMouseDown = false;
        if (FBoxDragging) {
            FBoxDragging = false;
            if (FRemoving) {
                // Cleared before deleting: DeleteItem renders while FSelectedIndex still has its
                // old value, and with the flag set the ramp would leave out a second stop.
                FRemoving = false;
                DeleteItem(FSelectedIndex);
            }
            if (FChanged) Fire(OnChange);
        }
        FRemoving = false;
        Render();
        update();
        // Comes after drags as well as plain clicks. A press that hit no well counts as one on the
        // bar, even if it added a stop.
        Fire(FClickedOnNode ? OnClickOnNode : OnClickOnBar);
    }
    if (OnMouseUp) OnMouseUp(e);
}

} // namespace quillora
