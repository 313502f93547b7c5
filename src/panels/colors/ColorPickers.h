#pragma once
// The colour sources of the colour panel: the hexagon of colour cells with its intensity strip,
// the hue ring around a saturation/lightness square, and the grid of pans. Each reports presses
// with the pen's pressure (tablet), as a touch, or from the mouse, so the panel can load paint
// while the source is held. Colours are TColor (0x00BBGGRR); in RYB mode they are paint amounts
// and only the display converts them.

#include <QStringList>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "foundation/Colors.h"

class QPainter;

namespace quillora {

struct TPickPress {
    float Pressure = 0;    // the pen's pressure; -1 for a mouse (no pressure known)
    bool Touch = false;
    bool Left = true;
    QPointF At;
};

// Pointer handling shared by the sources: mouse, tablet and touch presses become one event.
class TPickSurface : public QWidget {
public:
    explicit TPickSurface(QWidget* parent);
    // Fired for a press the source counts (on the comb, inside the square, on a cell).
    std::function<void(const TPickPress&)> OnPress;
    // The held pointer moved or its pressure changed (Pressure -1 for a mouse).
    std::function<void(const TPickPress&)> OnHeldMove;
    std::function<void()> OnRelease;
    std::function<void()> OnHover;  // the pointer moves over the source
    bool Held() const { return FHeld; }
    bool RYBMode() const { return FRYBMode; }
    void SetRYBMode(bool v);
protected:
    // True when the press counts (a colour was taken); the subclass updates its selection.
    virtual bool PressAt(QPointF at, Qt::MouseButton button) = 0;
    virtual void DragTo(QPointF) {}
    QColor Shown(TColor c) const;  // the colour on screen (converted in RYB mode)
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void tabletEvent(QTabletEvent* e) override;
    bool event(QEvent* e) override;
private:
    void Press(const TPickPress& p, Qt::MouseButton button);
    void Release();
    bool FHeld = false;
    bool FRYBMode = false;
};

class THexaColorPicker : public TPickSurface {
public:
    explicit THexaColorPicker(QWidget* parent = nullptr);
    static constexpr int Levels = 7;  // rings of cells around the centre
    TColor SelectedColor() const { return FSelected; }
    void SelectColor(TColor c);
    // 0..100 in steps of 10: the value of the comb's colours.
    int Intensity() const { return FIntensity; }
    void SetIntensity(int v);
    // The cell centres and colours, for tests and drawing.
    struct TCell { QPointF Centre; TColor Color; };
    std::vector<TCell> Cells() const;
    QRectF IntensityStrip() const;
protected:
    bool PressAt(QPointF at, Qt::MouseButton button) override;
    void DragTo(QPointF at) override;
    void paintEvent(QPaintEvent* e) override;
private:
    double CellRadius() const;
    QPointF Centre() const;
    TColor FSelected = 0xFFFFFF;
    int FIntensity = 100;
    bool FOnStrip = false;
};

// A hue, saturation and lightness picker with a saturation/lightness area; the subclass places
// the area and chooses the hue.
class THSLPickSurface : public TPickSurface {
public:
    TColor SelectedColor() const;
    void SelectColor(TColor c);  // does not fire OnChange
    double Hue() const { return Hue_; }
    virtual QRectF SLArea() const = 0;
    bool InSLArea(QPointF at) const { return SLArea().contains(at); }
    std::function<void()> OnChange;
protected:
    explicit THSLPickSurface(QWidget* parent) : TPickSurface(parent) {}
    void SetFromSL(QPointF at);  // fires OnChange
    void SetHue(double hue);     // fires OnChange
    // The area in steps x steps cells of the current hue, with the marker of the colour.
    void PaintSLArea(QPainter& p, int steps) const;
    double Hue_ = 0, Sat = 1, Light = 0.5;
};

class THSLRingPicker : public THSLPickSurface {
public:
    explicit THSLRingPicker(QWidget* parent = nullptr);
    // The saturation/lightness square inside the ring.
    QRectF SLArea() const override;
protected:
    bool PressAt(QPointF at, Qt::MouseButton button) override;
    void DragTo(QPointF at) override;
    void paintEvent(QPaintEvent* e) override;
private:
    bool FOnRing = false;
};

// A saturation/lightness area over a hue bar (the quick picker's control). Only a press on the
// area counts as a pick; the hue bar chooses the hue.
class TSLHColorPicker : public THSLPickSurface {
public:
    explicit TSLHColorPicker(QWidget* parent = nullptr);
    QRectF SLArea() const override;
    QRectF HueBar() const;
protected:
    bool PressAt(QPointF at, Qt::MouseButton button) override;
    void DragTo(QPointF at) override;
    void paintEvent(QPaintEvent* e) override;
private:
    bool FOnHueBar = false;
};

// A grid of colour cells with names, a selected cell and a cell size.
class TmbColorPalette : public TPickSurface {
public:
    explicit TmbColorPalette(QWidget* parent = nullptr);
    std::vector<TColor> Colors;
    std::vector<std::string> Names;
    int SelectedCell() const { return FSelected; }
    void SetSelectedCell(int i);
    int CellSize() const { return FCellSize; }
    void SetCellSize(int v);
    int CellAt(QPointF at) const;
    QRect CellRect(int i) const;
    void Changed();  // after Colors or Names changed: re-lays out and repaints
    // The cell pressed last and the button; a right click does not count as a pick.
    int PressedCell() const { return FPressed; }
    std::function<void(int cell, QPoint global)> OnRightClick;
    QString HintFormat = "RGB (%r, %g, %b) Hex: %hex";
protected:
    bool PressAt(QPointF at, Qt::MouseButton button) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    bool event(QEvent* e) override;
private:
    int Columns() const;
    int FSelected = -1, FPressed = -1, FCellSize = 32;
};

} // namespace quillora
