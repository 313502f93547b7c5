#pragma once
// The gradient control: a horizontal ramp of colour stops with node wells under it that the
// user clicks, drags, adds (click below the ramp, Alt-click duplicates) and removes (drag a node
// out below the control; a gradient keeps at least two stops). It edits a TColorGradient, its
// own or one it is attached to (the brush loading's base), so there is one model and one colour
// lookup. It also renders the 128 x 1 gradient strip, opaque and converted from paint amounts in
// RYB mode.

#include <QImage>
#include <QWidget>
#include <functional>
#include <vector>

#include "brush/BrushLoading.h"

namespace quillora {

// The gradient as a w x h picture: the stored colours over checkers of checkerSize (white and
// checkerColor) when checkers is set; otherwise opaque, paint amounts converted in RYB mode.
QImage RenderGradientRamp(const TColorGradient& gradient, int w, int h, bool checkers, int checkerSize,
                          QColor checkerColor, bool ryb);
// A preset's small picture: the gradient over checkers inside a grey frame.
QImage GradientThumbnail(const TColorGradient& gradient, QSize size);
inline constexpr QSize GradientThumbnailSize{64, 12};

class TGradientEditor : public QWidget {
public:
    explicit TGradientEditor(QWidget* parent = nullptr);

    // Edits target from now on (nullptr: the editor's own gradient). target must outlive the
    // editor or be detached first.
    void Attach(TColorGradient* target);
    const TColorGradient& Gradient() const { return *FGradient; }

    // stop operations; positions are clamped to 0..1 and stops kept sorted.
    void AddItem(TColor32 color, float stop);
    void AddItemAtX(TColor32 color, int x) { AddItem(color, PositionOfX(x)); }
    void AddAutoItem(float stop) { AddItem(GetColorAt(stop), stop); }
    void SetItem(TColor32 color, float stop, int index);
    void SetColor(TColor32 color, int index);
    void SetStop(float stop, int index);
    void DeleteItem(int index);
    void SetStops(int stopCount);
    // Replaces the stops (sorted and clamped); an empty list or more than MaxGradientStops is
    // refused and returns false.
    bool SetGradient(std::vector<TGradientStop> stops);
    void Assign(const TGradientEditor& source) { SetGradient(source.Gradient().Stops()); }
    void BeginSetColor() { ++FSetColorInprogress; }
    void EndSetColor();

    int StopCount() const { return FGradient->StopCount(); }
    int GetColorsNumber() const { return StopCount(); }
    TColor32 GetColor(int i) const { return FGradient->GetColor(i); }
    float GetStopPos(int i) const { return FGradient->Stop(i).Position; }
    TColor32 SelectedColor() const;
    bool GetSelected(TColor32& color, float& stop) const;
    // The colour at a position, every channel blended alike (no paint conversion).
    TColor32 GetColorAt(float t) const;

    int SelectedIndex() const { return FSelectedIndex; }
    void SetSelectedIndex(int v);
    void Deselect();

    // Settings.
    int RampHeight() const { return FRampHeight; }
    void SetRampHeight(int v);
    int ColorBoxSize() const { return FWellSize; }
    void SetColorBoxSize(int v);
    void SetTransparencyCheckersSize(int v);
    void SetTrasparencyCheckersColor(QColor c);
    bool Transparency() const { return FTransparency; }
    void SetTransparency(bool v);
    bool RenderNodes() const { return FRenderNodes; }
    void SetRenderNodes(bool v);
    void SetUseWidthOfRenderNodes(bool v);
    void SetRampAlignClient(bool v);
    void SetSkipBottomLine(bool v);
    void SetThickFrame(bool v);
    bool Undefined() const { return FUndefined; }
    void SetUndefined(bool v);
    bool RYBMode() const { return FRYBMode; }
    void SetRYBMode(bool v);
    bool AllowNodeEditColorOnly() const { return FColorOnly; }
    void SetAllowNodeEditColorOnly(bool v) { FColorOnly = v; }

    // Geometry (logical pixels).
    int RampHeightInUse() const;
    int GetRampWidth() const;
    int RampLeft() const { return (width() - GetRampWidth()) / 2; }
    int HeightWithRenderNode() const { return RampHeightInUse() + 2 * FWellSize; }
    QRect WellRect(int i) const;
    float PositionOfX(int x) const;

    const QImage& RampImage() const { return FRampImage; }
    // The 128 x 1 strip: opaque colours (converted from paint amounts in RYB mode) everywhere.
    const QImage& GradientBitmap32() const { return FStrip; }
    // The gradient drawn over the whole image, as the ramp shows it.
    void DrawToBitmap(QImage& b) const;
    bool Removing() const { return FRemoving; }

    std::function<void()> OnSelectionChange, OnChange, OnChanging, OnNodeColorChange, OnClickOnNode, OnClickOnBar;
    std::function<void(QMouseEvent*)> OnMouseDown, OnMouseMove, OnMouseUp;

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    void Commit(std::vector<TGradientStop> stops, int& carried);
    void Render();
    void Fire(const std::function<void()>& event) const
    {
        if (event) event();
    }

    TColorGradient FOwn;
    TColorGradient* FGradient = &FOwn;
    int FSelectedIndex = -1;
    int FRampHeight = 17, FWellSize = 11, FCheckersSize = 4;
    QColor FCheckersColor = QColor(192, 192, 192);
    bool FTransparency = true, FRenderNodes = false, FUseWidthOfRenderNodes = false, FRampAlignClient = false;
    bool FSkipBottomLine = false, FThickFrame = false, FUndefined = false, FRYBMode = false, FColorOnly = false;
    int FSetColorInprogress = 0;
    bool FRemoving = false, FChanged = false, FBoxDragging = false, FClickedOnNode = false, FMouseDown = false;
    int FDragHint = 0;
    QImage FRampImage, FStrip;
};

} // namespace quillora
