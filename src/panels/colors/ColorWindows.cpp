/*
 * Lets the user choose colours by slider, hex code, ring or screen sample, and edit a whole set of
 * pans. A choice travels from a child widget through a std::function callback into the owner's
 * stored colour, and the owner then writes it back to its other views. Since those writes can
 * raise the same signals again, the slider selector and the pan editor each hold a flag while they
 * refresh. In the pan editor the palette's Colors and Names are the working copy, and the ring,
 * sliders and sampler act on its selected cell. AssignPanSet loads that copy, and Pans and
 * PanSetName read the result.
 */
#include "panels/colors/ColorWindows.h"

#include <QApplication>
#include <QBoxLayout>
#include <QClipboard>
#include <QCursor>
#include <QGridLayout>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QPointer>
#include <algorithm>
#include <random>

#include "foundation/ui/MessageForm.h"
#include "panels/colors/ColorPickers.h"
#include "panels/colors/FrColors.h"
#include "panels/widgets/FrameImageSlider.h"
#include "panels/widgets/PanelText.h"
#include "panels/widgets/WidgetBinder.h"

namespace quillora {

namespace {
// QColor::name() gives "#rrggbb" while a TColor keeps red in its low byte, so 0x0000FF comes out
// as "#ff0000".
QString Swatch(TColor c) { return QString("background:%1; border:1px solid #555;").arg(ToQColor(c).name()); }
} // namespace

// ---- RGB selector ------------------------------------------------------------------------------

TFrRGBSelector::TFrRGBSelector(QWidget* parent) : QWidget(parent)
{
    setObjectName("FrRGBSelector");
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(2, 2, 2, 2);
    const char* names[] = {"R", "G", "B", "H", "S", "V", "L"};
    // These are QColor's own integer ranges: hue stops at 359 because 360 would be 0 again, and
    // the other channels run to 255. The row index is also the channel number that FromChannel
    // switches on.
    const int maxima[] = {255, 255, 255, 359, 255, 255, 255};
    for (int i = 0; i < 7; ++i) {
        grid->addWidget(new QLabel(names[i], this), i, 0);
        auto* slider = new QSlider(Qt::Horizontal, this);
        slider->setRange(0, maxima[i]);
        auto* spin = new QSpinBox(this);
        spin->setRange(0, maxima[i]);
        grid->addWidget(slider, i, 1);
        grid->addWidget(spin, i, 2);
        FSliders.push_back(slider);
        FSpins.push_back(spin);
        // Connected after setRange, so setting up the ranges reports nothing. Slider and spin box
        // both feed FromChannel and never each other; Show then brings the partner into line.
        QObject::connect(slider, &QSlider::valueChanged, this, [this, i](int v) { FromChannel(i, v); });
        QObject::connect(spin, &QSpinBox::valueChanged, this, [this, i](int v) { FromChannel(i, v); });
    }
    grid->addWidget(new QLabel("#", this), 7, 0);
    FHex = new QLineEdit(this);
    // Six characters leave room for the digits alone, as the "#" is the label beside the field.
    FHex->setMaxLength(6);
    grid->addWidget(FHex, 7, 1, 1, 2);
    QObject::connect(FHex, &QLineEdit::editingFinished, this, [this] {
        bool ok = false;
        const uint v = FHex->text().toUInt(&ok, 16);
        // The length test turns down short codes such as "FFF", which would otherwise parse as a
        // valid number.
        if (!ok || FHex->text().size() != 6) {
            Show();  // an unreadable code gives the colour back
            return;
        }
        // The code reads RRGGBB but TColor is BBGGRR, so the outer bytes change places and green
        // stays. "3F201C" gives 0x3F + 0x2000 + 0x1C0000 = 0x1C203F.
        FColor = TColor(((v >> 16) & 0xFF) | (v & 0xFF00) | ((v & 0xFF) << 16));
        Show();
        if (OnChanged) OnChanged();
    });
    Show();
}

void TFrRGBSelector::SetColor(TColor c)
{
    // Keeps the three colour bytes and drops whatever the top byte carried, so FColor stays within
    // 0xFFFFFF.
    FColor = c & 0xFFFFFF;
    Show();
}

void TFrRGBSelector::FromChannel(int channel, int value)
{
    // Show sets fourteen controls, and those that change call back here. Without this return each
    // would rebuild the colour from a half-updated set of values and report it as the user's
    // change.
    if (FShowing) return;
    QColor c = ToQColor(FColor);
    switch (channel) {
    case 0: c.setRed(value); break;
    case 1: c.setGreen(value); break;
    case 2: c.setBlue(value); break;
    // Hue, saturation and value rebuild the colour in HSV from the one new number and the two read
    // from the current colour. Pure red with saturation moved to 0 becomes fromHsv(0, 0, 255),
    // which is white.
    case 3: c = QColor::fromHsv(value, c.hsvSaturation(), c.value()); break;
    // QColor reports hue -1 for greys, which fromHsv and fromHsl do not take as an ordinary hue,
    // so a grey counts as hue 0 here and below.
    case 4: c = QColor::fromHsv(std::max(0, c.hsvHue()), value, c.value()); break;
    case 5: c = QColor::fromHsv(std::max(0, c.hsvHue()), c.hsvSaturation(), value); break;
    // Channel 6 works in HSL, whose saturation differs from the HSV one, so both remaining parts
    // are read through the hsl getters.
    default: c = QColor::fromHsl(std::max(0, c.hslHue()), c.hslSaturation(), value); break;
    }
    // The colour is stored before Show and OnChanged, because both the refresh and a listener
    // calling Color() read FColor.
    FColor = FromQColor(c);
    Show();
    if (OnChanged) OnChanged();
}

void TFrRGBSelector::Show()
{
    FShowing = true;
    const QColor c = ToQColor(FColor);
    // The order must match the channel numbers given to the rows in the constructor, since the
    // loop pairs values[i] with slider and spin box i.
    const int values[] = {c.red(), c.green(), c.blue(), std::max(0, c.hsvHue()), c.hsvSaturation(), c.value(), c.lightness()};
    for (std::size_t i = 0; i < FSliders.size(); ++i) {
        FSliders[i]->setValue(values[i]);
        FSpins[i]->setValue(values[i]);
    }
    // name() starts with "#", which mid(1) removes to fit the six-character field. setText does
    // not raise editingFinished, so this cannot run the hex handler.
    FHex->setText(c.name().mid(1).toUpper());
    FShowing = false;
}

// ---- drop-down picker and colour button ----------------------------------------------------------

TFormPopUpColorPicker::TFormPopUpColorPicker() : QWidget(nullptr, Qt::Popup)
{
    // Qt::Popup makes this a top-level window that closes when the user clicks outside it. Closing
    // that way calls no OnPicked; that takes the OK button.
    setObjectName("FormPopUpColorPicker");
    auto* column = new QVBoxLayout(this);
    FRing = new THSLRingPicker(this);
    FRing->setObjectName("HSLRingPicker");
    FRing->setFixedSize(160, 160);
    column->addWidget(FRing);
    auto* row = new QHBoxLayout;
    FNew = new QLabel(this);
    FOld = new QLabel(this);
    FNew->setFixedSize(40, 20);
    FOld->setFixedSize(40, 20);
    FNew->setToolTip(PanelTr("New"));
    FOld->setToolTip(PanelTr("Previous"));
    FOK = new QPushButton(PanelTr("OK"), this);
    FOK->setObjectName("Button_OK");
    row->addWidget(FNew);
    row->addWidget(FOld);
    row->addStretch(1);
    row->addWidget(FOK);
    column->addLayout(row);
    // Runs while the user moves the ring. It previews the colour and passes it on, but nothing is
    // final until OK.
    FRing->OnChange = [this] {
        FNew->setStyleSheet(Swatch(FRing->SelectedColor()));
        if (OnPicking) OnPicking(FRing->SelectedColor());
    };
    QObject::connect(FOK, &QPushButton::clicked, this, [this] {
        // Hidden first, so the drop-down is already gone when the receiver of OnPicked starts its
        // own work.
        hide();
        if (OnPicked) OnPicked(FRing->SelectedColor());
    });
}

void TFormPopUpColorPicker::PopUp(QWidget& anchor, TColor color)
{
    // SelectColor does not fire OnChange, so opening reports no pick, and the "New" swatch has to
    // be painted here by hand.
    FRing->SelectColor(color);
    FNew->setStyleSheet(Swatch(color));
    FOld->setStyleSheet(Swatch(color));
    // The clamping below needs the real width and height, which are not settled before the first
    // show unless the layout is applied now.
    adjustSize();
    QPoint at = anchor.mapToGlobal(QPoint(0, anchor.height()));
    if (QScreen* screen = anchor.screen()) {
        const QRect area = screen->availableGeometry();
        // Keeps the window inside the usable screen area. With left 0, right 1919 and a width of
        // 180, a button at x 1850 opens the picker at 1739. The inner max covers a picker wider
        // than the screen: std::clamp needs its upper bound to be no less than its lower one.
        at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - width())));
        at.setY(std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() - height())));
    }
    move(at);
    show();
}

TFrameColorButton::TFrameColorButton(QWidget* parent) : QWidget(parent)
{
    FButton = new QToolButton(this);
    FButton->setObjectName("Button");
    FButton->setMinimumSize(40, 20);
    FButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* l = new QHBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(FButton);
    FButton->setStyleSheet(Swatch(FColor));
    QObject::connect(FButton, &QToolButton::clicked, this, [this] {
        TFormPopUpColorPicker& picker = Picker();
        // The picker outlives the buttons, so its callbacks hold a QPointer, which turns null when
        // the button is destroyed, instead of a raw this.
        QPointer<TFrameColorButton> self(this);
        // One picker serves all buttons, so each click replaces both callbacks before the window
        // opens. The button clicked last is the one that receives the colour.
        picker.OnPicked = [self](TColor c) {
            if (self) self->SetSelectedColor(c);
        };
        picker.OnPicking = [self](TColor c) {
            if (self && self->OnPicking) self->OnPicking(c);
        };
        picker.PopUp(*FButton, FColor);
    });
}

TFormPopUpColorPicker& TFrameColorButton::Picker()
{
    // Built on the first call and not during static initialisation, because a QWidget needs the
    // QApplication to exist already.
    static TFormPopUpColorPicker* picker = new TFormPopUpColorPicker;  // shared, lives with the program
    return *picker;
}

void TFrameColorButton::SetSelectedColor(TColor c)
{
    c &= 0xFFFFFF;
    // An equal colour stops here, which also ends the round trip when a bound value comes back
    // unchanged. SetBoundValue passes through this method too, so a differing value from the
    // settings fires OnChange like a pick does.
    if (c == FColor) return;
    // Colour and swatch are updated before the two notifications, so a listener that calls
    // SelectedColor() gets the new value.
    FColor = c;
    FButton->setStyleSheet(Swatch(c));
    FireBoundChange();
    if (OnChange) OnChange();
}

// ---- blend window -------------------------------------------------------------------------------

TUIColorBlend::TUIColorBlend(TSettingsModel& model, QWidget* parent) : QWidget(parent, Qt::Tool)
{
    setObjectName("UIColorBlend");
    setWindowTitle("UIColorBlend");
    FSlider = new TFrameImageSlider(this);
    FSlider->setObjectName("FrameImageSlider_Color_Blend");
    FSlider->SetHint(PanelTr("Deposition Blend"));
    (new QVBoxLayout(this))->addWidget(FSlider);
    FBinder = std::make_unique<TWidgetBinder>(model, *this, "FrColors");
}

// Defined here because the header only forward-declares TWidgetBinder, and unique_ptr needs the
// full type to delete it. As a member, the binder is destroyed before the QWidget base deletes the
// slider.
TUIColorBlend::~TUIColorBlend() = default;

// ---- pan-set editor ------------------------------------------------------------------------------

TDialogEditColorPans::TDialogEditColorPans(QWidget* parent) : QDialog(parent)
{
    setObjectName("DialogEditColorPans");
    setWindowTitle(PanelTr("Edit Pan Set"));
    auto* main = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel(PanelTr("Set Name"), this));
    FName = new QLineEdit(this);
    FName->setObjectName("Edit_PanSetName");
    FName->setMaxLength(MaxPanSetNameLength);
    left->addWidget(FName);
    FPalette = new TmbColorPalette(this);
    FPalette->setObjectName("mbColorPalette");
    FPalette->HintFormat = "RGB (%r, %g, %b)\r HEX: %hex";
    FPalette->setFixedWidth(176);
    left->addWidget(FPalette, 1);
    FNamesLabel = new QLabel(PanelTr("Pan Names"), this);
    left->addWidget(FNamesLabel);
    FNames = new QPlainTextEdit(this);
    FNames->setObjectName("scGPMemo_PanNames");
    FNames->setFixedWidth(176);
    left->addWidget(FNames);
    main->addLayout(left);
    auto* right = new QVBoxLayout;
    FRing = new THSLRingPicker(this);
    FRing->setObjectName("HSLRingPickerForPan");
    FRing->setFixedSize(180, 180);
    right->addWidget(FRing);
    FRGB = new TFrRGBSelector(this);
    right->addWidget(FRGB);
    // The screen sampler: press here, release anywhere on the screen. Wayland gives no
    // application the screen's pixels, so it is hidden there.
    auto* sampler = new QPushButton(PanelTr("Sample"), this);
    sampler->setObjectName("mbDeskPickerButton");
    sampler->setToolTip(PanelTr("Sample anywhere on screen"));
    sampler->setVisible(QGuiApplication::platformName() != "wayland");
    right->addWidget(sampler);
    // A pressed button keeps the mouse grab, so its release arrives here even when the pointer is
    // far outside the dialog.
    QObject::connect(sampler, &QPushButton::released, this, [this] {
        const QPoint at = QCursor::pos();
        QScreen* screen = QGuiApplication::screenAt(at);
        if (!screen) return;
        // The cursor position spans the whole desktop while grabWindow counts from the screen's
        // own corner. On a screen that begins at x 1920, a cursor at 2000 is local x 80.
        const QPoint local = at - screen->geometry().topLeft();
        const QImage pixel = screen->grabWindow(0, local.x(), local.y(), 1, 1).toImage();
        const int cell = FPalette->SelectedCell();
        // The grab may yield no image, and a selected cell of -1 means there is nowhere to put the
        // colour.
        if (pixel.isNull() || cell < 0) return;
        const QColor c = pixel.pixelColor(0, 0);
        FPalette->Colors[std::size_t(cell)] = TColor(c.red() | (c.green() << 8) | (c.blue() << 16));
        FPalette->Changed();
        ShowSelected();
    });
    auto* randomize = new QPushButton(PanelTr("Randomize"), this);
    randomize->setObjectName("Button_Randomize");
    auto* copy = new QPushButton(PanelTr("Copy to Clipboard"), this);
    copy->setObjectName("Button_Copy_To_Clipboard");
    auto* import = new QPushButton(PanelTr("Import from Clipboard"), this);
    import->setObjectName("Button_Import");
    FNotice = new QLabel(PanelTr("Pan set copied to clipboard."), this);
    FNotice->setObjectName("Label_Copied_Notice");
    FNotice->hide();
    auto* ok = new QPushButton(PanelTr("Save"), this);
    ok->setObjectName("Button_OK");
    auto* cancel = new QPushButton(PanelTr("&Cancel"), this);
    cancel->setObjectName("scGPCharGlyphButton1");
    for (QWidget* w : {static_cast<QWidget*>(randomize), static_cast<QWidget*>(copy), static_cast<QWidget*>(import),
                       static_cast<QWidget*>(FNotice)})
        right->addWidget(w);
    right->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    right->addLayout(buttons);
    main->addLayout(right);
    FNoticeTimer = new QTimer(this);
    // One shot of 1.5 seconds hides the "copied" notice. Calling start() again restarts the count,
    // so a second copy keeps the notice up for the full time.
    FNoticeTimer->setSingleShot(true);
    FNoticeTimer->setInterval(1500);
    QObject::connect(FNoticeTimer, &QTimer::timeout, FNotice, &QLabel::hide);
    QObject::connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    QObject::connect(randomize, &QPushButton::clicked, this, [this] { RandomizePans(MaxPanCount(), std::random_device{}()); });
    QObject::connect(copy, &QPushButton::clicked, this, [this] {
        ExportColorsToClipBoard();
        FNotice->show();
        FNoticeTimer->start();
    });
    QObject::connect(import, &QPushButton::clicked, this, [this] { ImportColorsFromClipBoard(); });
    QObject::connect(FNames, &QPlainTextEdit::textChanged, this, [this] { NamesEdited(); });
    FPalette->OnPress = [this](const TPickPress&) { ShowSelected(); };
    // A ring move goes to the selected cell and then to the sliders. SetColor does not fire
    // OnChanged, so the change does not travel back to the ring.
    FRing->OnChange = [this] {
        const int cell = FPalette->SelectedCell();
        if (FSyncing || cell < 0) return;
        FPalette->Colors[std::size_t(cell)] = FRing->SelectedColor();
        FPalette->Changed();
        FSyncing = true;
        FRGB->SetColor(FRing->SelectedColor());
        FSyncing = false;
    };
    // The opposite direction: SelectColor is silent as well, so the ring follows without
    // answering. It follows even with no cell selected; just the write into the palette needs one.
    FRGB->OnChanged = [this] {
        FRing->SelectColor(FRGB->Color());
        const int cell = FPalette->SelectedCell();
        if (cell < 0) return;
        FPalette->Colors[std::size_t(cell)] = FRGB->Color();
        FPalette->Changed();
    };
}

void TDialogEditColorPans::AssignPanSet(const QString& setName, const TPanSet& pans, int cellSize)
{
    FOriginalName = setName;
    FName->setText(setName);
    FPalette->Colors = pans.Colors;
    FPalette->Names = pans.Names;
    FPalette->SetCellSize(cellSize);
    FPalette->Changed();
    QStringList lines;
    for (const std::string& n : pans.Names) lines << QString::fromStdString(n);
    // setPlainText raises textChanged and so runs NamesEdited. With the flag set, that updates the
    // count in the label but does not rebuild Names from the text, leaving them as assigned.
    FSyncing = true;
    FNames->setPlainText(lines.join("\n"));
    FSyncing = false;
    // An empty set selects nothing (-1), and ShowSelected then leaves the ring and sliders as they
    // were.
    FPalette->SetSelectedCell(pans.Colors.empty() ? -1 : 0);
    ShowSelected();
}

QString TDialogEditColorPans::PanSetName() const { return SafePanSetName(FName->text(), FOriginalName); }

TPanSet TDialogEditColorPans::Pans() const
{
    TPanSet set;
    set.Colors = FPalette->Colors;
    set.Names = FPalette->Names;
    // The names box may hold any number of lines, so the list is fitted to the colours here. With
    // 12 colours, 10 names gain two empty ones and 15 names lose the last three.
    set.Names.resize(set.Colors.size());
    return set;
}

void TDialogEditColorPans::ShowSelected()
{
    const int cell = FPalette->SelectedCell();
    // Also guards the indexing below, since -1 converted to size_t would be a huge index.
    if (cell < 0) return;
    FSyncing = true;
    FRing->SelectColor(FPalette->Colors[std::size_t(cell)]);
    FRGB->SetColor(FPalette->Colors[std::size_t(cell)]);
    FSyncing = false;
}

void TDialogEditColorPans::NamesEdited()
{
    const QStringList lines = FNames->toPlainText().split('\n');
    // Done before the flag is tested, so the count is also right after AssignPanSet fills the box.
    FNamesLabel->setText(PanelTr("Pane Names") + " (" + QString::number(lines.size()) + ")");
    if (FSyncing) return;
    FPalette->Names.clear();
    // Line n names cell n, so an empty line has to stay in the list as an empty name or the later
    // names would move up. Only the stored copy is shortened; the text in the box stays as typed.
    for (const QString& l : lines) FPalette->Names.push_back(l.left(MaxPanSetNameLength).toStdString());
    FPalette->Changed();
}

void TDialogEditColorPans::RandomizePans(int colorCount, unsigned seed)
{
    // Replaces the colours alone; the names stay and belong to the same positions as before. The
    // palette is told through Changed() before a cell is selected, as in the other methods that
    // swap Colors.
    FPalette->Colors = RandomPanRamps(colorCount, seed, &FRuns);
    FPalette->Changed();
    FPalette->SetSelectedCell(0);
    ShowSelected();
}

void TDialogEditColorPans::ExportColorsToClipBoard()
{
    // Takes the name as PanSetName() would return it for saving, and the colours without their pan
    // names. The notice belongs to the button's handler, so a direct call shows none.
    QGuiApplication::clipboard()->setText(PanSetClipboardText(PanSetName(), FPalette->Colors));
}

bool TDialogEditColorPans::ImportColorsFromClipBoard()
{
    const QString text = QGuiApplication::clipboard()->text();
    // Reached also when the clipboard holds something without text, such as an image; no dialog
    // appears then.
    if (text.isEmpty()) return false;
    const TPanImport import = ParsePanClipboardText(text, std::max(1, MaxPanCount()));
    // Tested before anything is assigned, so a refused import leaves the set being edited as it
    // was. It also ensures that cell 0 exists when it is selected below.
    if (import.Malformed || import.Colors.empty()) {
        ShowMessageDialog(PanelTr("Color Import"),
                          import.Malformed ? PanelTr("A colour code in the clipboard text is not six hexadecimal digits; nothing was imported.")
                                           : PanelTr("No valid color extracted from clipboard text.\rExpecting hex code text like '#3F201C'."),
                          mbOK, 87, QColor(220, 60, 40), false);
        return false;
    }
    FPalette->Colors = import.Colors;
    FPalette->Changed();
    // The set's present name goes in as the second argument, next to the name found in the text.
    FName->setText(SafePanSetName(import.Name, PanSetName()));
    FPalette->SetSelectedCell(0);
    ShowSelected();
    // A partial import still counts as success; the user is just told what was left out. With 40
    // taken and 5 over a limit of 40, the text reports 40 imported and 5 dropped.
    if (import.Dropped > 0 || import.TooLong) {
        QString msg = PanelTr("Imported %1 colours.").arg(import.Colors.size());
        if (import.Dropped > 0) msg += " " + PanelTr("%1 more were dropped: a pan set holds at most %2.").arg(import.Dropped).arg(MaxPanCount());
        if (import.TooLong) msg += " " + PanelTr("Only the first 64 KiB of the clipboard text were read.");
        ShowMessageDialog(PanelTr("Color Import"), msg, mbOK, 0, QColor(0, 128, 255), false);
    }
    return true;
}

} // namespace quillora
