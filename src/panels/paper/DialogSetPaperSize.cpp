/*
 * Lets the painter choose a new paper size, by side length or by the margins added to each edge,
 * and hands the result on as four pixel margins. TPaperSizeChoice does the arithmetic without any
 * widgets and keeps one rule per direction: new side = old side + both margins, in tiles or in raw
 * pixels. In the dialog an accepted edit goes into FChoice first, then ShowValues writes the
 * choice back into the edits and Refresh redraws what is derived from it. FSelfUpdating marks that
 * writing back, so the edits' signals are not taken for the painter's. The thumbnail is made only
 * when the dialog is shown.
 */
#include "gl/GLContext.h"  // epoxy before any Qt OpenGL header

#include "foundation/ui/UIHelpers.h"
#include "panels/paper/DialogSetPaperSize.h"

#include "engine/gpu/TextureOp.h"
#include "foundation/Language.h"
#include "foundation/ui/MessageForm.h"
#include "foundation/ui/ModalAnswerer.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace quillora {

namespace {

template <class W>
W* NamedWithHint(W* w, const char* name, const QString& hint = {})
{
    // The widget comes back with its own type, so a call can sit inside addWidget or an
    // assignment.
    w->setObjectName(QString::fromLatin1(name));
    if (!hint.isEmpty()) w->setToolTip(hint);
    return w;
}

} // namespace

// ---------------------------------------------------------------- arithmetic

TPaperSizeChoice::TPaperSizeChoice(int oldWidth, int oldHeight, bool raw, int maxUnits)
    : FOldW(std::max(1, oldWidth)), FOldH(std::max(1, oldHeight)), FRaw(raw), FMaxUnits(std::max(4, maxUnits))
{
    // Starts with the old size as the new one. OldSide reads FRaw and the old sides, which the
    // initialisers have set; these are at least 1, and the limit is at least 4 tiles, the lower
    // end of the pixel edits' range.
    FNewW = OldSide(true);
    FNewH = OldSide(false);
}

int TPaperSizeChoice::OldSide(bool width) const
{
    // In tiles the rest of the division is dropped. Were a tile 100 px, a side of 1050 px would
    // count as 10; WidthNew, HeightNew and OutDeltaInRawUnit deal with the 50 px left over.
    const int px = width ? FOldW : FOldH;
    return FRaw ? px : px / PaperTileSide;
}

int TPaperSizeChoice::SetSide(bool width, int value)
{
    // Clamps the value, then replaces both margins of that direction, whatever they were, by an
    // even split of the difference. From an old side of 10, asking for 15 gives margins 2 and 3,
    // and asking for 7 gives -1 and -2. The far side takes the odd one, so the sum stays exact.
    value = std::clamp(value, MinSide(), MaxSide());
    const int old = OldSide(width);
    const TSide nearSide = width ? sLeft : sTop, farSide = width ? sRight : sBottom;
    FMargin[nearSide] = (value - old) / 2;  // truncates toward zero
    FMargin[farSide] = value - old - FMargin[nearSide];
    (width ? FNewW : FNewH) = value;
    return value;
}

bool TPaperSizeChoice::SetMargin(TSide side, int value)
{
    // Unlike SetSide this refuses a value that breaks the limits and changes nothing, so the
    // caller has to show the held margin again. The sum is made in long long so that a huge value
    // cannot overflow. With an old side of 10 and an opposite margin of 2, a value of -3 gives a
    // new side of 9.
    const bool width = side == sLeft || side == sRight;
    const TSide opposite = side == sLeft ? sRight : side == sRight ? sLeft : side == sTop ? sBottom : sTop;
    const long long total = (long long)OldSide(width) + value + FMargin[opposite];
    if (total < MinSide() || total > MaxSide()) return false;
    FMargin[side] = value;
    (width ? FNewW : FNewH) = int(total);
    return true;
}

void TPaperSizeChoice::SetRaw(bool raw)
{
    // Margins are converted and then set anew under the new unit. Going to tiles truncates: were a
    // tile 100 px, a margin of 250 would become 2 and one of -50 would become 0.
    if (raw == FRaw) return;
    int kept[4];
    for (int i = 0; i < 4; ++i) kept[i] = raw ? FMargin[i] * PaperTileSide : FMargin[i] / PaperTileSide;
    // The unit must change before the lines below, because OldSide and SetMargin both read it. The
    // margins are cleared first so that new and old side agree when SetMargin starts adding.
    FRaw = raw;
    for (int& m : FMargin) m = 0;
    FNewW = OldSide(true);
    FNewH = OldSide(false);
    for (TSide s : {sLeft, sRight, sTop, sBottom}) SetMargin(s, kept[s]);
}

void TPaperSizeChoice::SwapSides()
{
    // Both sides are read before the first SetSide overwrites one of them. As SetSide splits the
    // difference evenly, margins set by hand are not kept: the old sheet is centred again.
    const int w = FNewW, h = FNewH;
    SetSide(true, h);
    SetSide(false, w);
}

int TPaperSizeChoice::WidthNew() const
{
    // The margins decide here, not the size. Were a tile 100 px, an untouched width of 1050 px
    // stays 1050, whereas margins of +1 and -1 leave 10 tiles and so give 1000.
    if (FRaw) return FNewW;
    return FMargin[sLeft] == 0 && FMargin[sRight] == 0 ? FOldW : FNewW * PaperTileSide;
}

int TPaperSizeChoice::HeightNew() const
{
    // Judged apart from the width, so one direction may keep its odd pixels while the other
    // becomes whole tiles.
    if (FRaw) return FNewH;
    return FMargin[sTop] == 0 && FMargin[sBottom] == 0 ? FOldH : FNewH * PaperTileSide;
}

bool TPaperSizeChoice::Unchanged() const
{
    // Looks at the margins and not at the size: +1 on the left with -1 on the right keeps the tile
    // count but still moves the picture.
    return std::all_of(std::begin(FMargin), std::end(FMargin), [](int m) { return m == 0; });
}

TMargin4i TPaperSizeChoice::OutDeltaInRawUnit() const
{
    // Texture rows run bottom up: the margin at the top of the picture is the texture's bottom.
    TMargin4i r{FMargin[sLeft], FMargin[sBottom], FMargin[sRight], FMargin[sTop]};
    if (FRaw) return r;
    r = {r.Left * PaperTileSide, r.Top * PaperTileSide, r.Right * PaperTileSide, r.Bottom * PaperTileSide};
    // A side left as it was keeps its pixels; a changed one becomes whole units.
    if (FMargin[sLeft] != 0 || FMargin[sRight] != 0) {
        // The tile margins ignore the rest that OldSide dropped, so dx is minus that rest, or 0.
        // Were a tile 100 px, an old width of 1050 with a left margin of 1 gives 1100 - 1150 =
        // -50, and the margins become 75 and -25: 1050 + 75 - 25 = 1100, the same as WidthNew.
        const int dx = FNewW * PaperTileSide - (FOldW + r.Left + r.Right);
        r.Left += dx / 2;
        r.Right += dx - dx / 2;
    }
    if (FMargin[sTop] != 0 || FMargin[sBottom] != 0) {
        // The same correction for the height. dy / 2 truncates, so a dy of -3 gives -1 to Top and
        // -2 to Bottom; Bottom here is the picture's upper edge.
        const int dy = FNewH * PaperTileSide - (FOldH + r.Top + r.Bottom);
        r.Top += dy / 2;
        r.Bottom += dy - dy / 2;
    }
    return r;
}

// ---------------------------------------------------------------- drawing

QRect DrawPaperShape(QPainter& p, const QRect& area, int a, int b, bool grid, QColor gridColor)
{
    // Nothing is drawn for an empty sheet or a tiny area, and the empty rectangle returned tells
    // the caller so.
    if (a <= 0 || b <= 0 || area.width() < 4 || area.height() < 4) return {};
    // The sheet is fitted to the height first and to the width only if it comes out too wide. In
    // an area of 200 x 100 a 3 x 1 sheet would be 299 wide, so it becomes 190 wide and 62 high.
    int h = area.height(), w = int(std::lround(double(h) * a / b)) - 1;
    if (w >= area.width()) {
        w = area.width() - 10;
        h = int(std::lround(double(w) * b / a)) - 1;
    }
    // A very narrow sheet can round down to nothing: 1 x 100 in a height of 100 gives a width of
    // 0, raised to 2 here.
    w = std::max(w, 2);
    h = std::max(h, 2);
    const QRect r(area.left() + (area.width() - w) / 2, area.top() + (area.height() - h) / 2, w, h);
    p.fillRect(r, Qt::white);
    if (grid) {
        p.setPen(gridColor);
        for (int i = 1; i < a; ++i) {
            // Each line's place is worked out from i afresh, so rounding does not add up: at 190
            // px for 3 tiles the lines fall at 63 and 127.
            const int x = r.left() + int(std::lround(double(i) * r.width() / a));
            p.drawLine(x, r.top(), x, r.bottom());
        }
        for (int i = 1; i < b; ++i) {
            const int y = r.top() + int(std::lround(double(i) * r.height() / b));
            p.drawLine(r.left(), y, r.right(), y);
        }
    }
    p.setPen(QColor(0x7F, 0x7F, 0x7F));
    // A one-pixel pen draws QRect outlines one pixel beyond the right and bottom, so the rectangle
    // is shrunk to keep the border inside r.
    p.drawRect(r.adjusted(0, 0, -1, -1));
    return r;
}

namespace {

// The new sheet with the old one placed in it (and the artwork over the old sheet, faded).
class TSizePreview final : public QWidget {
public:
    // The function is copied and run at each paint event, so whatever it refers to must live as
    // long as this widget.
    TSizePreview(QWidget* parent, const std::function<void(QPainter&)>& paint) : QWidget(parent), FPaint(paint)
    {
        setMinimumSize(240, 180);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        FPaint(p);
    }

private:
    std::function<void(QPainter&)> FPaint;
};

} // namespace

// ---------------------------------------------------------------- dialog

int TDialogSetPaperSize::MaxUnitsForLevel(int userLevel)
{
    // A level outside 1 to 3 falls to the smallest limit, 24.
    return userLevel == 1 ? 40 : (userLevel == 2 || userLevel == 3) ? 64 : 24;
}

TDialogSetPaperSize::TDialogSetPaperSize(const TInit& init, QWidget* owner) : TSCFormBase(owner), FInit(init)
{
    setObjectName(QStringLiteral("DialogSetPaperSize"));
    SetCaption(Tr("Set Paper Size"));
    setWindowTitle(Tr("Set Paper Size"));
    int maxUnits = MaxUnitsForLevel(init.UserLevel);
    // A MaxPaperSide of 0 or less sets no further limit. At level 2 a maximum of 40 tiles lowers
    // the 64 to 40, while one of 3 tiles still leaves 4.
    if (init.MaxPaperSide > 0) maxUnits = std::min(maxUnits, std::max(4, init.MaxPaperSide / PaperTileSide));
    // Needed before Build, which takes the ends of its lists and ranges from the choice's limits.
    FChoice = std::make_unique<TPaperSizeChoice>(init.PaperDim.Width, init.PaperDim.Height, init.RawUnit, maxUnits);
    Build();
    FSelfUpdating = true;
    ShowValues();
    FSelfUpdating = false;
    Refresh();
}

TDialogSetPaperSize::~TDialogSetPaperSize() = default;

TMargin4i TDialogSetPaperSize::OutDeltaInRawUnit() const { return FChoice->OutDeltaInRawUnit(); }

// New paper counts as cleared whatever the button says, since the button is hidden in that case.
bool TDialogSetPaperSize::ClearContent() const { return FInit.AsNewPaper || (FClear && FClear->isChecked()); }

void TDialogSetPaperSize::Build()
{
    // The signals are connected near the end on purpose: filling the unit list and setting the
    // spin boxes' ranges already change values, and no handler should see that.
    QWidget* client = ClientPanel();
    auto* outer = new QVBoxLayout(client);
    auto* top = new QHBoxLayout;
    outer->addLayout(top);

    // ---- sizes
    auto* sizes = new QGridLayout;
    top->addLayout(sizes);
    auto combo = [&](const char* name) {
        auto* c = NamedWithHint(new QComboBox(client), name);
        c->setEditable(true);
        for (int v : {4, 8, 12, 16, 20}) c->addItem(QString::number(v));
        c->addItem(QString::number(FChoice->MaxUnits()));
        // The list only suggests sizes. Any number may be typed, ReadCombo holds it to the limits,
        // and it is not added to the list.
        c->setInsertPolicy(QComboBox::NoInsert);
        return c;
    };
    FWidth = combo("ComboBox_Width");
    FHeight = combo("ComboBox_Height");
    auto pixels = [&](const char* name) {
        auto* s = NamedWithHint(new QSpinBox(client), name);
        // The edit holds only sizes the paper can take: what it shows is what the paper gets.
        s->setRange(4 * PaperTileSide, FChoice->MaxUnits() * PaperTileSide);
        // Without this every key would count as a new size, and the first digit of a longer number
        // would be applied and clamped before the rest was typed.
        s->setKeyboardTracking(false);
        return s;
    };
    FPxWidth = pixels("FrBarSpinEdit_Width");
    FPxHeight = pixels("FrBarSpinEdit_Height");
    FUnit = NamedWithHint(new QComboBox(client), "ComboBox_unit");
    FUnit->addItems({Tr("units"), Tr("px ") + Tr("units")});
    FUnit->setVisible(true);
    FUnitsLabel = NamedWithHint(new QLabel(Tr("units"), client), "Label_Units");
    sizes->addWidget(NamedWithHint(new QLabel(Tr("Width"), client), "Label_Width"), 0, 0);
    // A size combo with its buttons one unit up and down.
    auto stepped = [&](QComboBox* box, const char* name, bool width) {
        auto* row = new QWidget(client);
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(1);
        h->addWidget(box, 1);
        auto* spin = NamedWithHint(new QWidget(row), name);
        auto* v = new QVBoxLayout(spin);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(0);
        for (int step : {1, -1}) {
            auto* b = NamedWithHint(new QToolButton(spin), step > 0 ? "Button_Up" : "Button_Down",
                                    step > 0 ? Tr("One unit more") : Tr("One unit less"));
            b->setArrowType(step > 0 ? Qt::UpArrow : Qt::DownArrow);
            // A button held down sends clicked again and again, so StepSide runs once for each
            // repeat.
            b->setAutoRepeat(true);
            // Half the combo's height each, whatever the screen's scale.
            b->setFixedSize(box->sizeHint().height(), std::max(6, box->sizeHint().height() / 2));
            b->setIconSize(QSize(b->width() / 2, b->height() / 2));
            connect(b, &QToolButton::clicked, this, [this, width, step] { StepSide(width, step); });
            v->addWidget(b);
        }
        h->addWidget(spin);
        return row;
    };
    FWidthRow = stepped(FWidth, "FrSpinButtons_Width", true);
    FHeightRow = stepped(FHeight, "FrSpinButtons_Height", false);
    sizes->addWidget(FWidthRow, 0, 1);
    sizes->addWidget(FPxWidth, 0, 2);
    sizes->addWidget(NamedWithHint(new QLabel(Tr("Height"), client), "scGPLabel1"), 1, 0);
    sizes->addWidget(FHeightRow, 1, 1);
    sizes->addWidget(FPxHeight, 1, 2);
    sizes->addWidget(FUnit, 2, 1);
    sizes->addWidget(FUnitsLabel, 2, 2);
    FLandscape = NamedWithHint(new QToolButton(client), "Button_Landscape", Tr("Landscape"));
    FPortrait = NamedWithHint(new QToolButton(client), "Button_Portrait", Tr("Portrait"));
    FLandscape->setText(QStringLiteral("\u25AD"));
    FPortrait->setText(QStringLiteral("\u25AF"));
    for (QToolButton* b : {FLandscape, FPortrait}) b->setCheckable(true);
    auto* orient = new QHBoxLayout;
    orient->addWidget(FLandscape);
    orient->addWidget(FPortrait);
    orient->addStretch(1);
    sizes->addLayout(orient, 3, 0, 1, 3);

    // ---- margins around the preview
    auto* around = new QGridLayout;
    top->addLayout(around, 1);
    // The order must be that of TSide, because the same index is cast to TSide when a margin is
    // read or written.
    static constexpr const char* PanelNames[4] = {"Panel_Delta_Left", "Panel_Delta_Top", "Panel_Delta_Right", "Panel_Delta_Bottom"};
    static constexpr const char* EditNames[4] = {"Edit_Delta_Left", "Edit_Delta_Top", "Edit_Delta_Right", "Edit_Delta_Bottom"};
    for (int i = 0; i < 4; ++i) {
        FDeltaPanel[i] = NamedWithHint(new QWidget(client), PanelNames[i]);
        auto* l = new QHBoxLayout(FDeltaPanel[i]);
        l->setContentsMargins(0, 0, 0, 0);
        FDelta[i] = NamedWithHint(new QSpinBox(FDeltaPanel[i]), EditNames[i]);
        // Deliberately wider than any result can be: SetMargin judges the sum of the old side and
        // both margins, which a fixed range cannot express.
        FDelta[i]->setRange(-65536, 65536);
        FDelta[i]->setKeyboardTracking(false);  // Enter, leaving the edit or its arrows apply
        l->addWidget(FDelta[i]);
    }
    // The lambda uses FPreview, which is assigned only once the widget has been made; that works
    // because painting comes later, from the event loop.
    FPreview = NamedWithHint(new TSizePreview(client, [this](QPainter& p) {
                         const TPaperSizeChoice& c = *FChoice;
                         p.fillRect(FPreview->rect(), palette().window());
                         const int a = c.NewSide(true), b = c.NewSide(false);
                         const QRect r = DrawPaperShape(p, FPreview->rect().adjusted(4, 4, -4, -4), a, b, !c.Raw(),
                                                        QColor(0xDF, 0xDF, 0xDF));
                         if (r.isEmpty() || FInit.AsNewPaper) return;
                         // Screen pixels per unit: a sheet 160 px high for 8 tiles gives 20, so a
                         // left margin of 2 starts the old sheet 40 px in. A negative margin puts
                         // its edge outside the new sheet, which shows what is cut off.
                         const double s = double(r.height()) / b;
                         const QRect old(r.left() + int(std::lround(c.Margin(TPaperSizeChoice::sLeft) * s)),
                                         r.top() + int(std::lround(c.Margin(TPaperSizeChoice::sTop) * s)),
                                         int(std::lround(c.OldSide(true) * s)), int(std::lround(c.OldSide(false) * s)));
                         p.fillRect(old, QColor(0xD0, 0xD0, 0xD0, 0x40));
                         if (!ClearContent() && !FThumbnail.isNull()) {
                             p.setOpacity(0.5);
                             p.drawImage(old, FThumbnail);
                             p.setOpacity(1.0);
                         }
                     }),
                     "PaintBox32");
    around->addWidget(FDeltaPanel[TPaperSizeChoice::sTop], 0, 1, Qt::AlignHCenter);
    around->addWidget(FDeltaPanel[TPaperSizeChoice::sLeft], 1, 0, Qt::AlignVCenter);
    around->addWidget(FPreview, 1, 1);
    around->addWidget(FDeltaPanel[TPaperSizeChoice::sRight], 1, 2, Qt::AlignVCenter);
    around->addWidget(FDeltaPanel[TPaperSizeChoice::sBottom], 2, 1, Qt::AlignHCenter);
    FClear = NamedWithHint(new QToolButton(client), "SpdBtn_Clear", Tr("Clear Content"));
    FClear->setText(Tr("Clear"));
    FClear->setCheckable(true);
    around->addWidget(FClear, 2, 2);

    // ---- sizes in pixels and print
    auto* info = new QGridLayout;
    outer->addLayout(info);
    FPixels = NamedWithHint(new QLabel(client), "Label_Pixels");
    FMaxExport = NamedWithHint(new QLabel(client), "Label_MaxExport", Tr("Max export size"));
    FMaxPrint = NamedWithHint(new QLabel(client), "Label_MaxPrintSize", Tr("Max print size"));
    info->addWidget(NamedWithHint(new QLabel(Tr("Equivalent Size") + QStringLiteral(":"), client), "Label_eq_size"), 0, 0);
    info->addWidget(FPixels, 0, 1);
    info->addWidget(NamedWithHint(new QLabel(Tr("Max Export") + QStringLiteral(":"), client), "Label_maxEx"), 1, 0);
    info->addWidget(FMaxExport, 1, 1);
    info->addWidget(FMaxPrint, 2, 1);

    auto* buttons = new QHBoxLayout;
    outer->addLayout(buttons);
    buttons->addStretch(1);
    FOK = NamedWithHint(new QPushButton(Tr("OK"), client), "OKBtn");
    FOK->setDefault(true);
    auto* cancel = NamedWithHint(new QPushButton(Tr("Cancel"), client), "Button_Cancel");
    buttons->addWidget(FOK);
    buttons->addWidget(cancel);
    connect(FOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    const bool margins = !FInit.AsNewPaper;
    for (QWidget* w : FDeltaPanel) w->setVisible(margins);
    FClear->setVisible(margins);

    // ---- editing. Typing is taken a moment after the last key, or at once by Enter or leaving.
    FEditRelay = new QTimer(this);
    FEditRelay->setObjectName(QStringLiteral("Timer_EditRelay"));
    FEditRelay->setSingleShot(true);
    FEditRelay->setInterval(TypingDelayMs);
    // One timer serves both sides and does not know which was typed in, so both are read. In raw
    // pixels interpretText takes the text over, and valueChanged does the rest.
    connect(FEditRelay, &QTimer::timeout, this, [this] {
        if (FChoice->Raw()) {
            for (QSpinBox* s : {FPxWidth, FPxHeight}) s->interpretText();
        } else {
            ReadCombo(true);
            ReadCombo(false);
        }
    });
    FDeltaEditReady = new QTimer(this);
    FDeltaEditReady->setObjectName(QStringLiteral("TimerDeltaEditReady"));
    FDeltaEditReady->setSingleShot(true);
    FDeltaEditReady->setInterval(TypingDelayMs);
    connect(FDeltaEditReady, &QTimer::timeout, this, [this] {
        if (FDeltaTyped) FDeltaTyped->interpretText();
    });
    for (QComboBox* c : {FWidth, FHeight}) {
        const bool width = c == FWidth;
        connect(c, &QComboBox::activated, this, [this, width](int) { ReadCombo(width); });
        connect(c->lineEdit(), &QLineEdit::editingFinished, this, [this, width] { ReadCombo(width); });
        // textEdited comes only from typing, not from setEditText, so ShowValues does not start
        // the timer. Each key starts it anew, so it fires after the last one.
        connect(c->lineEdit(), &QLineEdit::textEdited, FEditRelay, qOverload<>(&QTimer::start));
    }
    // The spin box's own accessor for its line edit is protected, hence the search among its
    // children.
    for (QSpinBox* s : {FPxWidth, FPxHeight})
        if (auto* e = s->findChild<QLineEdit*>()) connect(e, &QLineEdit::textEdited, FEditRelay, qOverload<>(&QTimer::start));
    for (QSpinBox* s : FDelta)
        if (auto* e = s->findChild<QLineEdit*>())
            connect(e, &QLineEdit::textEdited, this, [this, s] {
                FDeltaTyped = s;
                FDeltaEditReady->start();
            });
    for (QSpinBox* s : {FPxWidth, FPxHeight}) {
        const bool width = s == FPxWidth;
        connect(s, &QSpinBox::valueChanged, this, [this, width](int v) {
            // ShowValues writes the pixel edits in tile mode too, while they are hidden, so both
            // tests are needed before a value counts as the painter's.
            if (FSelfUpdating || !FChoice->Raw()) return;
            FChoice->SetSide(width, v);
            ShowValues();
        });
    }
    for (int i = 0; i < 4; ++i)
        connect(FDelta[i], &QSpinBox::valueChanged, this,
                [this, i](int v) { ApplyMargin(TPaperSizeChoice::TSide(i), v); });
    connect(FUnit, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!FSelfUpdating) SwitchUnits(index == 1);
    });
    connect(FLandscape, &QToolButton::clicked, this, [this] { Orient(true); });
    connect(FPortrait, &QToolButton::clicked, this, [this] { Orient(false); });
    connect(FClear, &QToolButton::toggled, this, [this](bool) { FPreview->update(); });
    resize(560, 420);
}

void TDialogSetPaperSize::ReadCombo(bool width)
{
    if (FSelfUpdating || FChoice->Raw()) return;
    QComboBox* c = width ? FWidth : FHeight;
    bool ok = false;
    const int v = c->currentText().trimmed().toInt(&ok);
    if (!ok) {
        FOK->setEnabled(false);  // no size to take
        return;
    }
    // The same size must not go through SetSide, which would split the margins evenly and lose a
    // placement made with the margin edits.
    if (v == FChoice->NewSide(width)) {
        Refresh();
        return;
    }
    if (v < FChoice->MinSide())
        ShowInfoDialog(Tr("Warning"), Tr("Minimum dimension is %d units.").replace(QStringLiteral("%d"), QString::number(FChoice->MinSide())), false);
    else if (v > FChoice->MaxSide())
        ShowInfoDialog(Tr("Warning"), Tr("Maximum dimension is %d units.").replace(QStringLiteral("%d"), QString::number(FChoice->MaxSide())), false);
    // A value outside the limits has only been warned about so far; SetSide clamps it here, and
    // ShowValues puts the clamped number into the edit.
    FChoice->SetSide(width, v);
    ShowValues();
}

void TDialogSetPaperSize::StepSide(bool width, int step)
{
    if (FChoice->Raw()) return;
    FEditRelay->stop();  // typed text is replaced by the stepped value
    // Takes over typed text still waiting for the timer, so the step counts from it: 11 just typed
    // and one click up give 12. Text that is no number leaves the step to start from the held
    // size. SetSide then stops at the limits without a message.
    ReadCombo(width);
    FChoice->SetSide(width, FChoice->NewSide(width) + step);
    ShowValues();
}

void TDialogSetPaperSize::ApplyMargin(TPaperSizeChoice::TSide side, int value)
{
    // ShowValues sets the four edits one after another; without this test each would write back
    // into the choice halfway through.
    if (FSelfUpdating) return;
    FChoice->SetMargin(side, value);  // a side beyond the limits is refused; the edit shows what holds
    ShowValues();
}

void TDialogSetPaperSize::Orient(bool landscape)
{
    const int w = FChoice->NewSide(true), h = FChoice->NewSide(false);
    if ((landscape && w < h) || (!landscape && h < w)) FChoice->SwapSides();
    // Needed even when nothing was swapped: clicking the button already down releases it, and
    // Refresh presses it again. A square is not swapped either way.
    ShowValues();
}

void TDialogSetPaperSize::SwitchUnits(bool raw)
{
    FChoice->SetRaw(raw);
    ShowValues();
}

void TDialogSetPaperSize::ShowValues()
{
    // The former state is restored, not plain false, because the constructor calls this with the
    // flag already set.
    const bool was = FSelfUpdating;
    FSelfUpdating = true;
    const TPaperSizeChoice& c = *FChoice;
    FWidth->setEditText(QString::number(c.Raw() ? c.WidthNew() / PaperTileSide : c.NewSide(true)));
    FHeight->setEditText(QString::number(c.Raw() ? c.HeightNew() / PaperTileSide : c.NewSide(false)));
    FPxWidth->setValue(c.WidthNew());
    FPxHeight->setValue(c.HeightNew());
    FUnit->setCurrentIndex(c.Raw() ? 1 : 0);
    FUnitsLabel->setText(c.Raw() ? Tr("px ") + Tr("units") : Tr("units"));
    for (QWidget* b : {FWidthRow, FHeightRow}) b->setVisible(!c.Raw());
    for (QSpinBox* s : {FPxWidth, FPxHeight}) s->setVisible(c.Raw());
    for (int i = 0; i < 4; ++i) FDelta[i]->setValue(c.Margin(TPaperSizeChoice::TSide(i)));
    FSelfUpdating = was;
    // ReadCombo disables OK on text that is no number; the edits now show the held choice again,
    // so it may be accepted.
    FOK->setEnabled(true);
    Refresh();
}

void TDialogSetPaperSize::Refresh()
{
    const TPaperSizeChoice& c = *FChoice;
    const QLocale locale;
    const double w = 4.0 * c.WidthNew(), h = 4.0 * c.HeightNew();
    FPixels->setText(QStringLiteral("%1 x %2 %3").arg(locale.toString(w, 'f', 0), locale.toString(h, 'f', 0), Tr("pixels")));
    // The factor brings the longer side to the output limit. For a new paper of 1000 x 500, w and
    // h are 4000 and 2000; a limit of 8000 gives 2.0, so 8000 x 4000. The max keeps the factor
    // above zero when no limit is given.
    const double f = double(std::max(1, FInit.MaxOutputSize)) / std::max(w, h);
    const double ew = std::round(w * f), eh = std::round(h * f);
    FMaxExport->setText(QStringLiteral("%1 x %2 %3 (%4x)")
                            .arg(locale.toString(ew, 'f', 0), locale.toString(eh, 'f', 0), Tr("pixels"), locale.toString(f, 'f', 1)));
    // The divisor and the DPI shown are the same number and must change together: 8000 x 4000
    // reads as 40.0 x 20.0 inches.
    FMaxPrint->setText(QStringLiteral("%1 x %2 %3 (%4 DPI)")
                           .arg(locale.toString(ew / 200.0, 'f', 1), locale.toString(eh / 200.0, 'f', 1), Tr("inches"))
                           .arg(200));
    // A square counts as portrait. setChecked does not send clicked, so Orient is not called from
    // here.
    const bool landscape = c.NewSide(false) < c.NewSide(true);
    FLandscape->setChecked(landscape);
    FPortrait->setChecked(!landscape);
    FPreview->update();
}

void TDialogSetPaperSize::MakeThumbnail()
{
    if (!FInit.HasContent || FInit.AsNewPaper || !FInit.RenderThumbnail) return;
    const TDim2D d = FInit.PaperDim;
    if (d.Width <= 0 || d.Height <= 0) return;
    // The old paper's longer side becomes 375 px: 3000 x 1500 gives 375 x 188. The lower bound of
    // 1 keeps a very thin sheet from asking for a picture without height or width.
    const double s = 375.0 / std::max(d.Width, d.Height);
    FThumbnail = FInit.RenderThumbnail(std::max(1, int(std::lround(d.Width * s))), std::max(1, int(std::lround(d.Height * s))));
    // A failed picture is not fatal: the preview leaves out a null image and the size can still be
    // chosen.
    if (FThumbnail.isNull())
        ShowInfoDialog(Tr("Warning"), Tr("Unable to render artwork thumbnail. "), false);
}

int TDialogSetPaperSize::ShowDialog()
{
    MakeThumbnail();
    Refresh();
    const TPaperSizeChoice& c = *FChoice;
    // The text is put together before the dialog runs, so it holds the starting size; the
    // painter's choice is read afterwards from OutDeltaInRawUnit and ClearContent.
    return TModalAnswerer::Exec(*this, QStringLiteral("%1 x %2 px").arg(c.WidthNew()).arg(c.HeightNew()));
}

} // namespace quillora
