#pragma once
// "Set Paper Size": the painter picks the size of a new paper, or crops and expands the current
// one side by side. Sizes are whole tiles of 64 paint-map pixels ("units"), or pixels in raw
// mode ("px units"). The dialog only computes the new size and the margins; whoever opened it
// applies them.
//
// TPaperSizeChoice is the dialog's arithmetic (no widgets): the old and new sizes, the margins
// per side in the current unit, and the margins in pixels the paper's crop or expand takes.

#include <QColor>
#include <QImage>
#include <QRect>
#include <functional>
#include <memory>

#include "foundation/Dim2D.h"
#include "foundation/ui/SCFormBase.h"

class QComboBox;
class QPainter;
class QPushButton;
class QLabel;
class QSpinBox;
class QTimer;
class QToolButton;

namespace quillora {

struct TMargin4i;  // engine/gpu/TextureOp.h

inline constexpr int PaperTileSide = 64;

class TPaperSizeChoice {
public:
    enum TSide { sLeft, sTop, sRight, sBottom };

    // oldWidth, oldHeight: the paper now, in pixels. maxUnits: the largest side in units.
    TPaperSizeChoice(int oldWidth, int oldHeight, bool raw, int maxUnits);

    bool Raw() const { return FRaw; }
    int MaxUnits() const { return FMaxUnits; }
    // The smallest and largest side in the current unit (256 px or 4 units; maxUnits x 64 px or
    // maxUnits units).
    int MinSide() const { return FRaw ? 4 * PaperTileSide : 4; }
    int MaxSide() const { return FRaw ? FMaxUnits * PaperTileSide : FMaxUnits; }
    // The old size in the current unit (pixels div 64 in units).
    int OldSide(bool width) const;
    // The new size in the current unit.
    int NewSide(bool width) const { return width ? FNewW : FNewH; }
    // The new size in pixels (an axis left as it was keeps its pixels).
    int WidthNew() const;
    int HeightNew() const;
    int Margin(TSide side) const { return FMargin[side]; }

    // A new side, limited to MinSide..MaxSide; the margins of that axis split the change (the
    // near side takes half, truncated toward zero). Returns the value taken.
    int SetSide(bool width, int value);
    // One margin (positive expands, negative crops): taken only when the side it gives stays
    // within MinSide..MaxSide; then the new size follows. False when refused.
    bool SetMargin(TSide side, int value);
    // Switches between units and pixels: the margins are converted (pixels div 64, units x 64)
    // and set again on the old size, each where it fits.
    void SetRaw(bool raw);
    // Swaps the new width and height (orientation buttons).
    void SwapSides();

    // What the paper's crop or expand takes, in pixels and in texture order (the vertical pair
    // exchanged: Top is the margin at the picture's bottom). In units the pixel size becomes a
    // whole number of units, the difference split as the margins are; an axis left as it was
    // keeps its pixels (a paper that was not whole units is not trimmed by an unchanged OK).
    TMargin4i OutDeltaInRawUnit() const;
    bool Unchanged() const;

private:
    int FOldW, FOldH;  // pixels
    bool FRaw;
    int FMaxUnits;
    int FNewW, FNewH;  // current unit
    int FMargin[4] = {0, 0, 0, 0};
};

// The paper's outline in a box: the largest rectangle of ratio a : b that fits (centred), framed,
// with a grid line at every unit when asked. Returns the rectangle.
QRect DrawPaperShape(QPainter& p, const QRect& area, int a, int b, bool grid, QColor gridColor);

class TDialogSetPaperSize : public TSCFormBase {
public:
    struct TInit {
        TDim2D PaperDim;        // the paper now, pixels
        bool AsNewPaper = false;
        int UserLevel = 1;       // 1: 40 units at most; 2, 3: 64; otherwise 24
        bool HasContent = false;
        bool RawUnit = false;
        int MaxOutputSize = 16384;  // the largest export side
        int MaxPaperSide = 0;       // the largest side the GPU's maps take, pixels; 0: no limit
        // The artwork as it looks now, at a size (for the preview); may be empty.
        std::function<QImage(int width, int height)> RenderThumbnail;
    };

    explicit TDialogSetPaperSize(const TInit& init, QWidget* owner = nullptr);
    ~TDialogSetPaperSize() override;

    // Modal run through the modal answerer; QDialog::Accepted on OK.
    int ShowDialog();

    const TPaperSizeChoice& Choice() const { return *FChoice; }
    bool ClearContent() const;
    TMargin4i OutDeltaInRawUnit() const;

    static int MaxUnitsForLevel(int userLevel);

    // Typing waits this long before a size or a margin is taken (Enter or leaving takes it at once).
    static constexpr int TypingDelayMs = 1000;
    QTimer* EditRelay() const { return FEditRelay; }
    QTimer* DeltaEditReady() const { return FDeltaEditReady; }

private:
    void Build();
    void ReadCombo(bool width);
    void ShowValues();
    void Refresh();
    void ApplyMargin(TPaperSizeChoice::TSide side, int value);
    void Orient(bool landscape);
    void SwitchUnits(bool raw);
    void MakeThumbnail();
    void StepSide(bool width, int step);

    TInit FInit;
    std::unique_ptr<TPaperSizeChoice> FChoice;
    bool FSelfUpdating = false;
    QImage FThumbnail;
    QComboBox* FWidth = nullptr;
    QComboBox* FHeight = nullptr;
    QSpinBox* FPxWidth = nullptr;
    QSpinBox* FPxHeight = nullptr;
    QComboBox* FUnit = nullptr;
    QLabel* FUnitsLabel = nullptr;
    QToolButton* FLandscape = nullptr;
    QToolButton* FPortrait = nullptr;
    QSpinBox* FDelta[4] = {nullptr, nullptr, nullptr, nullptr};
    QWidget* FDeltaPanel[4] = {nullptr, nullptr, nullptr, nullptr};
    QToolButton* FClear = nullptr;
    QWidget* FPreview = nullptr;
    QLabel* FPixels = nullptr;
    QLabel* FMaxExport = nullptr;
    QLabel* FMaxPrint = nullptr;
    QPushButton* FOK = nullptr;
    QTimer* FEditRelay = nullptr;
    QTimer* FDeltaEditReady = nullptr;
    QSpinBox* FDeltaTyped = nullptr;
    QWidget* FWidthRow = nullptr;   // a size combo with its step buttons
    QWidget* FHeightRow = nullptr;  // the margin edit typed in last
};

} // namespace quillora
