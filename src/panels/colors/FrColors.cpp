/*
 * Builds the paint-loading panel and the dockable window around it, and turns presses on its
 * colour sources into paint on the brush. Settings go through the settings model, whose changes
 * ModelChanged passes on to the loading, the host and dependent widgets. A press mainly sets
 * state; while it is held, DabLoadingOnProgress adds paint step by step, and the release stores
 * the result in the current preset. Code that changes the loading calls RefreshLoadingBars so the
 * bars and their copies follow. Init must run after construction to load the presets, and Finalize
 * writes them back at the end.
 */
#include "panels/colors/FrColors.h"

#include <stdexcept>

#include <QAction>
#include <QActionGroup>
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QIcon>
#include <QPixmap>
#include <QInputDialog>
#include <QMouseEvent>
#include <QPainter>
#include <QTreeWidget>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QScrollArea>
#include <QTabWidget>
#include <QToolButton>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <random>

#include "brush/BrushRecords.h"
#include "brush/ColorLoadingCommands.h"
#include "brush/GradientStore.h"
#include "brush/EyeDropper.h"
#include "foundation/Console.h"
#include "foundation/IniFile.h"
#include "foundation/ui/MessageForm.h"
#include "foundation/ui/ModalAnswerer.h"
#include "panels/GradientEditor.h"
#include "panels/colors/BrushPenPage.h"
#include "panels/colors/ColorLoadingUI.h"
#include "panels/colors/ColorPickers.h"
#include "panels/colors/ColorWindows.h"
#include "panels/widgets/FrameImageSlider.h"
#include "panels/widgets/FrameProfileManager.h"
#include "panels/widgets/FrameSlider.h"
#include "panels/widgets/PanelText.h"
#include "panels/widgets/WidgetBinder.h"
#include "params/SettingsModel.h"

namespace quillora {

using enum TSettingId;

namespace {

int GMaxPanCount = 48;  // the ticked item of the form, from the start: never 0
constexpr std::string_view CasualSection = "FrColors";
constexpr float MousePressure = 0.55f;  // a mouse has no pressure: it loads like a touch
constexpr float TouchPressure = 0.55f;
// Time handed to DabLoadingOnProgress for a touch press, in place of a measured frame time.
constexpr double TouchDeltaTime = 500;
constexpr float BrushPenTouchPressure = 2.0f;  // a finger on the brush-pen page's large pans
// Number of stops EnsureColorProfile gives the base gradient when it has to set up a loading
// itself.
constexpr int LoadingStops = 9;

// Starting pans. The pans page takes the nine, the sliders page the first eight. If no pan set
// could be found at start, Init stores the nine as the set "Pans".
const std::vector<TColor> FormPans = {0x0E1EED, 0x1AFFFF, 0xE7C420, 0x7920D7, 0x070809,
                                      0x1684FF, 0x14E37B, 0xF1491C, 0x003F9C};

TVector4f ColorToVector(TColor c, float a) { return ColorToVector4fAlpha(c, a); }

// The parent widget owns the button and deletes it; the pointer is returned so the caller can
// place it in a layout or adjust it further. Switch and ImageSlider work the same way.
QToolButton* ToggleButton(const char* name, const QString& text, const QString& hint, QWidget* parent)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(text);
    b->setToolTip(hint);
    b->setCheckable(true);
    return b;
}

QCheckBox* Switch(const char* name, const QString& text, QWidget* parent)
{
    auto* c = new QCheckBox(text, parent);
    c->setObjectName(name);
    return c;
}

TFrameImageSlider* ImageSlider(const char* name, const QString& hint, QWidget* parent)
{
    auto* s = new TFrameImageSlider(parent);
    s->setObjectName(name);
    s->SetHint(hint);
    return s;
}

} // namespace

int MaxPanCount() { return GMaxPanCount; }

// A touch gets a fixed pressure whatever the device reports. Otherwise a reported value of 0 or
// more is taken as it is, and a negative one means the device has no pressure: a pen at 0.3 loads
// with 0.3, a mouse reporting -1 with 0.55.
float PickPressure(const TPickPress& press)
{
    return press.Touch ? TouchPressure : (press.Pressure >= 0 ? press.Pressure : MousePressure);
}

// Builds the tooltip of the base bar. The node instructions are added only when nodes can be
// edited, so SetWithEditNodes has to set the tooltip again whenever it switches them.
QString GradientBaseHint(bool withNodes)
{
    QString hint = PanelTr("Base loading") + "\r\n" + PanelTr("Click on base gradient bar to reset adjustment");
    if (withNodes)
        hint += "\r\r" + QStringList{PanelTr("Node editing:"), PanelTr("Click below gradient bar to add a new node."),
                                     PanelTr("Drag node to adjust its position."), PanelTr("Drag node away to delete it."),
                                     PanelTr("Click on empty space to deselect node.")}
                             .join("\r");
    return hint;
}

// The order counts. The host is checked first because the rest of the class calls it without
// testing for null. The binder is given the finished widgets, so it comes after BuildUI, and
// WireModel comes last because ModelChanged looks widgets up through the binder.
TFrColors::TFrColors(TSettingsModel& model, TBrushLoading& loading, TColorPanelHost* host, QWidget* parent)
    : QWidget(parent), FModel(model), FLoading(loading), FHost(host)
{
    if (!FHost) throw std::invalid_argument("the colour panel needs its host");
    setObjectName("FrColors");
    BuildUI();
    FBinder = std::make_unique<TWidgetBinder>(FModel, *this, "FrColors");
    WireModel();
}

// The child widgets are deleted later, by the QWidget base, when the members of this class are
// already gone. So the links between them and the panel are cut here: the model's callback, the
// base bar's hold on the loading's gradient, and the event filter on the wetness label.
TFrColors::~TFrColors()
{
    // The window holding the loading window (the quick picker, a child of the panel) goes
    // first: it still talks to the panel while it closes.
    if (FLoadingWindow) delete FLoadingWindow->window();
    FModel.Unsubscribe(FModelToken);
    FBaseBar->Attach(nullptr);
    FLabelWetness->removeEventFilter(this);
}

// Feeds mouse events on the wetness label to the dragger, which calls back through the functions
// BuildUI puts in its Host. Only the left button starts or ends a drag; events of other widgets
// and other types go on to the base class.
bool TFrColors::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == FLabelWetness) {
        switch (e->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseMove:
        case QEvent::MouseButtonRelease: {
            auto* m = static_cast<QMouseEvent*>(e);
            // Screen coordinates, so the distance dragged does not depend on where the label sits
            // in the panel.
            const QPoint at = m->globalPosition().toPoint();
            if (e->type() == QEvent::MouseButtonPress && m->button() == Qt::LeftButton)
                FWetnessDragger.UIOnMouseDown(at.x(), at.y(), TUIDraggerID::dIDWetness);
            else if (e->type() == QEvent::MouseMove)
                FWetnessDragger.UIOnMouseMove(at.x(), at.y());
            else if (e->type() == QEvent::MouseButtonRelease && m->button() == Qt::LeftButton)
                FWetnessDragger.UIOnMouseUp();
            // The three mouse events are swallowed for the other buttons too, so the label itself
            // does not see them.
            return true;
        }
        default: break;
        }
    }
    return QWidget::eventFilter(watched, e);
}

// ---- layout ------------------------------------------------------------------------------------

void TFrColors::BuildUI()
{
    // Creates the widgets from top to bottom and then connects them. No preset is loaded yet and
    // the bars are not attached to the loading: that is left to Init. Widgets which the rest of
    // the class needs are kept in members, while the others are reached through their setting with
    // the binder.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // The loading presets with their quick-access rows at the top of the panel.
    FColorProfileManager = new TFrameProfileManager(FColorSets, this);
    FColorProfileManager->setObjectName("ColorProfileManager");
    FColorProfileManager->SetCaption(PanelTr("Preset"));
    FColorProfileManager->setToolTip(PanelTr("Paint Load"));
    FColorProfileManager->QuickAccess()->setFixedHeight(4 * 20 + 4);
    outer->addWidget(FColorProfileManager);
    FScroll = new QScrollArea(this);
    FScroll->setObjectName("scScrollBox_Colors");
    FScroll->setWidgetResizable(true);
    FScroll->setFrameShape(QFrame::NoFrame);
    FScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);  // the panel follows the window's width
    outer->addWidget(FScroll, 1);
    // The brush-pen page stands in for the whole panel while it shows.
    FBrushPenPage = new TBrushPenPage(this);
    FBrushPenPage->hide();
    outer->addWidget(FBrushPenPage, 1);
    auto* content = new QWidget(FScroll);
    FScroll->setWidget(content);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(4, 4, 4, 4);

    // Loading bars.
    auto* loading = new QGroupBox(PanelTr("Loading"), content);
    loading->setObjectName("scExPanel_Loading");
    auto* lcol = new QVBoxLayout(loading);
    FBaseBar = new TGradientEditor(loading);
    FBaseBar->setObjectName("GradientEditor_Color_Base");
    FBaseBar->setToolTip(GradientBaseHint(FWithEditNodes));
    FBaseBar->SetRampHeight(12);
    FBaseBar->SetRenderNodes(FWithEditNodes);
    FBaseBar->setFixedHeight(FBaseBar->HeightWithRenderNode() + 6);
    FWorkingBar = new TGradientEditor(loading);
    FWorkingBar->setObjectName("GradientEditor_Color");
    FWorkingBar->setToolTip(PanelTr("Color Gradient to be mapped onto the Brush. Drag up and down to adjust lightness."));
    FWorkingBar->SetRampHeight(12);
    FWorkingBar->SetSkipBottomLine(true);
    FWorkingBar->SetUseWidthOfRenderNodes(true);
    FWorkingBar->SetAllowNodeEditColorOnly(true);
    FWorkingBar->setFixedHeight(16);
    FPressureIndicator = new QProgressBar(loading);
    FPressureIndicator->setObjectName("PB_Pressure_Indicator");
    // A percentage, the scale ShowPickPressure writes.
    FPressureIndicator->setRange(0, 100);
    FPressureIndicator->setTextVisible(false);
    FPressureIndicator->setFixedHeight(3);
    auto* barRow = new QHBoxLayout;
    auto* clear = new QToolButton(loading);
    clear->setObjectName("Button_Loading_Clear");
    clear->setText(PanelTr("Clear"));
    clear->setToolTip(PanelTr("Clear loading"));
    FLabelAdjustment = new QLabel("+0.0", loading);
    FLabelAdjustment->setObjectName("Label_Adjustment");
    FLabelAdjustment->setToolTip(PanelTr("Adjustment"));
    FRevertButton = new QToolButton(loading);
    FRevertButton->setObjectName("Button_Revert_Loading_Change");
    FRevertButton->setText(PanelTr("Revert"));
    FRevertButton->hide();
    barRow->addWidget(FLabelAdjustment, 1);
    barRow->addWidget(FRevertButton);
    barRow->addWidget(clear);
    lcol->addWidget(FBaseBar);
    lcol->addWidget(FWorkingBar);
    lcol->addWidget(FPressureIndicator);
    lcol->addLayout(barRow);
    auto* modes = new QHBoxLayout;
    modes->addWidget(ToggleButton("SpeedButton_Mono", PanelTr("Mono"), PanelTr("Mono (Tip Color)"), loading));
    modes->addWidget(ToggleButton("SpeedButton_ColorLoading_Flip", PanelTr("Flip"), PanelTr("Flip"), loading));
    modes->addWidget(ToggleButton("SpeedButton_NoColor", PanelTr("No Color"), PanelTr("No Color (O)"), loading));
    auto* props = new QToolButton(loading);
    props->setObjectName("Button_Layer_menu");
    props->setText(PanelTr("Properties"));
    FPropertiesMenu = new QMenu(props);
    FColorPickupBlend1 = FPropertiesMenu->addAction(PanelTr("Color pickup blend"));
    FColorPickupBlend1->setObjectName("ColorPickupBlend1");
    FColorPickupBlend1->setCheckable(true);
    FColorPickupBlend1->setChecked(true);
    props->setMenu(FPropertiesMenu);
    props->setPopupMode(QToolButton::InstantPopup);
    modes->addWidget(props);
    lcol->addLayout(modes);
    column->addWidget(loading);
    QObject::connect(clear, &QToolButton::clicked, this, [this] { UserClearLoading(); });
    QObject::connect(FRevertButton, &QToolButton::clicked, this, [this] { RevertLoading(); });

    // Sources.
    FPages = new QTabWidget(content);
    // The order in which the tabs are added is fixed by other code: 0 hexagon, 1 dropper, 2 wheel,
    // 3 pans, 4 sliders. ColorSourceUI casts the index to its enum, ToggleEyeDropper and
    // MyOnAfterShow compare with plain numbers, and Finalize stores the index for the next start.
    // A new tab in the middle would shift them.
    FPages->setObjectName("PageControl_Color_Source");
    auto* hexPage = new QWidget(FPages);
    hexPage->setObjectName("TabSheet_Color_Hex_Picker");
    FHexa = new THexaColorPicker(hexPage);
    (new QVBoxLayout(hexPage))->addWidget(FHexa);
    FPages->addTab(hexPage, PanelTr("Hex"));
    FPages->setTabToolTip(0, PanelTr("Color Picker"));
    auto* dropperPage = new QWidget(FPages);
    dropperPage->setObjectName("TabSheet_EyeDropper");
    auto* dcol = new QVBoxLayout(dropperPage);
    dcol->addWidget(Switch("EyeDropperToggleSwitch", PanelTr("Enabled"), dropperPage));
    auto* include = new QGroupBox(PanelTr("Include:"), dropperPage);
    auto* icol = new QVBoxLayout(include);
    icol->addWidget(Switch("Switch_EyeDropper_Include_Ref", PanelTr("Reference"), include));
    icol->addWidget(Switch("Switch_EyeDropper_Include_Layers", PanelTr("Paint Layers"), include));
    icol->addWidget(Switch("Switch_EyeDropper_Include_Background", PanelTr("Background"), include));
    dcol->addWidget(include);
    dcol->addWidget(ToggleButton("SpeedButton_EyeDropper_Sample_Halfway", PanelTr("Sample Halfway (+Ctrl)"), QString(), dropperPage));
    dcol->addStretch(1);
    FPages->addTab(dropperPage, PanelTr("Dropper"));
    FPages->setTabToolTip(1, PanelTr("Point in Main Window to Sample Color (Hotkey: Alt)"));
    auto* ringPage = new QWidget(FPages);
    ringPage->setObjectName("TabSheet_ColorWheel");
    FRing = new THSLRingPicker(ringPage);
    (new QVBoxLayout(ringPage))->addWidget(FRing);
    FPages->addTab(ringPage, PanelTr("Wheel"));
    FPages->setTabToolTip(2, PanelTr("Color Wheel"));
    auto* pansPage = new QWidget(FPages);
    pansPage->setObjectName("TabSheet_Pans");
    auto* pcol = new QVBoxLayout(pansPage);
    auto* prow = new QHBoxLayout;
    FPanSetProfileManager = new TFrameProfileManager(FPanSets, pansPage);
    FPanSetProfileManager->setObjectName("PanSetProfileManager");
    FPanSetProfileManager->SetCaption(PanelTr("Preset"));
    FPanSetProfileManager->setToolTip(PanelTr("Pan Set"));
    FPanSetProfileManager->QuickAccess()->hide();
    FPanSetProfileManager->setFixedHeight(33);
    auto* more = new QToolButton(pansPage);
    more->setObjectName("Btn_More_Commands");
    more->setText(QStringLiteral("\u2630"));
    more->setPopupMode(QToolButton::InstantPopup);
    prow->addWidget(FPanSetProfileManager, 1);
    prow->addWidget(more);
    pcol->addLayout(prow);
    FPalette = new TmbColorPalette(pansPage);
    FPalette->setObjectName("mbColorPalette");
    FPalette->setToolTip(PanelTr("Right-click for options"));
    // Put in before any set is read, so that Init finds these pans in the palette when it has no
    // stored set and has to create the first one.
    FPalette->Colors = FormPans;
    FPalette->Changed();
    pcol->addWidget(FPalette, 1);
    auto* trow = new QHBoxLayout;
    auto* toPans = ToggleButton("SpdBtn_EyeDropper_To_PanSet", PanelTr("Auto save"), PanelTr("Auto save from eyedropper"), pansPage);
    auto* shift = ToggleButton("SpdBut_Feed_And_Shift_Samples", PanelTr("Shift"), PanelTr("Shift samples"), pansPage);
    trow->addWidget(toPans);
    trow->addWidget(shift);
    trow->addStretch(1);
    pcol->addLayout(trow);
    FPages->addTab(pansPage, PanelTr("Pans"));
    FPages->setTabToolTip(3, PanelTr("Pans"));
    auto* slidersPage = new QWidget(FPages);
    slidersPage->setObjectName("TabSheet_Sliders");
    auto* scol = new QVBoxLayout(slidersPage);
    FRGB = new TFrRGBSelector(slidersPage);
    scol->addWidget(FRGB);
    FPaletteSliders = new TmbColorPalette(slidersPage);
    FPaletteSliders->setObjectName("mbColorPalette_Sliders");
    FPaletteSliders->SetCellSize(30);
    // The end iterator less one leaves out the last of the nine starting pans.
    FPaletteSliders->Colors.assign(FormPans.begin(), FormPans.end() - 1);
    FPaletteSliders->Changed();
    scol->addWidget(FPaletteSliders);
    // The sliders page keeps its palette in a preset list of its own that is never shown.
    FPanSliderProfileManager = new TFrameProfileManager(FPanSliderSets, slidersPage);
    FPanSliderProfileManager->setObjectName("PanSliderProfileManager");
    FPanSliderProfileManager->SetCaption(PanelTr("Preset"));
    FPanSliderProfileManager->setToolTip(PanelTr("Pans"));
    FPanSliderProfileManager->hide();
    FPages->addTab(slidersPage, PanelTr("Sliders"));
    column->addWidget(FPages);

    // Pan menus.
    FPansMenu = new QMenu(more);
    FPansMenu->setObjectName("PM_Pans_Options");
    QMenu* add = FPansMenu->addMenu(PanelTr("Add a pan"));
    // The submenu's own action is kept, so that UpdatePanMenus can disable both ways of adding a
    // pan with one call.
    FAdd1 = add->menuAction();
    FAdd1->setObjectName("Add1");
    QAction* random = add->addAction(PanelTr("with random color"));
    QAction* fromLoading = add->addAction(PanelTr("from selected loading"));
    QAction* edit = FPansMenu->addAction(PanelTr("Edit Pan Set..."));
    QMenu* count = FPansMenu->addMenu(PanelTr("Max Pan Count"));
    FPanCountGroup = new QActionGroup(count);
    for (int n : {16, 32, 48, 64}) {
        QAction* a = count->addAction(QString::number(n));
        a->setObjectName(QString("PanCount%1").arg(n));
        a->setCheckable(true);
        // This tick must agree with the starting value of GMaxPanCount, since Init reads the
        // ticked item back into that variable.
        a->setChecked(n == 48);
        a->setData(n);
        FPanCountGroup->addAction(a);
        // Connected to triggered, which Qt sends for a user's choice but not for setChecked.
        // SetMaxPanCountItem can therefore set the ticks without calling itself again. The pan
        // sizes below rely on the same.
        QObject::connect(a, &QAction::triggered, this, [this, n] { SetMaxPanCountItem(n); });
    }
    QMenu* size = FPansMenu->addMenu(PanelTr("Pan Size"));
    FPanSizeGroup = new QActionGroup(size);
    const std::pair<const char*, int> sizes[] = {{"Small", 24}, {"Medium", 32}, {"Large", 40}};
    for (const auto& [label, tag] : sizes) {
        QAction* a = size->addAction(PanelTr(label));
        a->setCheckable(true);
        a->setChecked(tag == 32);
        a->setData(tag);
        FPanSizeGroup->addAction(a);
        const int t = tag;
        QObject::connect(a, &QAction::triggered, this, [this, t] { SetPanSizeItem(t); });
    }
    FDelete1 = FPansMenu->addAction(PanelTr("Delete"));
    FDelete1->setObjectName("Delete1");
    FRename = FPansMenu->addAction(PanelTr("Rename"));
    FRename->setObjectName("Rename");
    more->setMenu(FPansMenu);
    // The right-click menu holds the same Delete and Rename actions as the options menu. Enabling
    // or disabling them in UpdatePanMenus thus counts for both menus, and from either one they act
    // on FLastClickedCell.
    FPanCellMenu = new QMenu(this);
    FPanCellMenu->setObjectName("PM_PanCell");
    FPanCellMenu->addAction(FDelete1);
    FPanCellMenu->addAction(FRename);
    QObject::connect(random, &QAction::triggered, this, [this] {
        std::random_device rd;
        std::uniform_real_distribution<float> u(0, 1);
        // Keeps a random channel between 0.05 and 0.95. A draw of 0 gives 0.05, a draw of 0.5
        // gives 0.525, and a draw of 0.99 gives 0.9905, which is cut to 0.95.
        auto channel = [&] { return std::clamp(u(rd) * 0.95f + 0.05f, 0.0f, 0.95f); };
        AddPanSetItem({channel(), channel(), channel(), 1});
    });
    QObject::connect(fromLoading, &QAction::triggered, this, [this] {
        AddPanSetItem(Color32ToVector4f(FBaseBar->SelectedColor()));
    });
    QObject::connect(edit, &QAction::triggered, this, [this] { EditPanSet(); });
    QObject::connect(FDelete1, &QAction::triggered, this, [this] { DeletePan(FLastClickedCell); });
    QObject::connect(FRename, &QAction::triggered, this, [this] {
        // Copied before the dialog opens, so the pan renamed afterwards is the one whose name was
        // shown, even if FLastClickedCell changes in the meantime.
        const int cell = FLastClickedCell;
        if (cell < 0 || cell >= int(FPalette->Colors.size())) return;
        QInputDialog dialog(this);
        dialog.setWindowTitle(PanelTr("Edit pan name"));
        dialog.setLabelText(PanelTr("Name:"));
        dialog.setTextValue(QString::fromStdString(FPalette->Names[std::size_t(cell)]));
        if (TModalAnswerer::Exec(dialog, dialog.labelText()) == QDialog::Accepted)
            RenamePan(cell, dialog.textValue().toStdString());
    });

    // Alpha and master alpha.
    auto* alpha = new QGroupBox(PanelTr("Alpha"), content);
    alpha->setObjectName("PanelAlphaUI");
    auto* arow = new QGridLayout(alpha);
    auto* alphaSlider = new TFrameSlider(alpha);
    alphaSlider->setObjectName("FrameSlider_Alpha");
    alphaSlider->SetCaption(PanelTr("Alpha"));
    alphaSlider->setToolTip(PanelTr("Source alpha value"));
    FColorPreview = new QLabel(alpha);
    FColorPreview->setObjectName("ColorPreview");
    FColorPreview->setFixedSize(24, 24);
    auto* mode = new QComboBox(alpha);
    mode->setObjectName("ComboBox_SourceAlphaMode");
    mode->setToolTip(PanelTr("Source alpha mode"));
    // The position of an item is its meaning: ModelChanged casts the index 0 to 2 to
    // TSourceAlphaMode. Reordering the items without the enum would swap the modes.
    mode->addItems({PanelTr("Auto alpha"), PanelTr("User alpha"), PanelTr("RGB only")});
    auto* rgba = Switch("Switch_RGBAMode", PanelTr("RGBA"), alpha);
    rgba->setToolTip(PanelTr("RGBA mode allows explicit alpha values"));
    auto* master = new TFrameSlider(alpha);
    master->setObjectName("FrameSlider_MasterAlpha");
    master->SetCaption(PanelTr("Master Alpha"));
    arow->addWidget(alphaSlider, 0, 0, 1, 2);
    arow->addWidget(FColorPreview, 0, 2);
    arow->addWidget(mode, 1, 0);
    arow->addWidget(rgba, 1, 1);
    arow->addWidget(master, 2, 0, 1, 3);
    column->addWidget(alpha);

    // Wetness.
    auto* wet = new QGroupBox(PanelTr("Brush Moisture"), content);
    wet->setObjectName("GridPanel_WetnessUI");
    auto* wrow = new QHBoxLayout(wet);
    auto* towel = new QToolButton(wet);
    towel->setObjectName("Image32_Towel");
    towel->setText(PanelTr("Dry"));
    towel->setToolTip(PanelTr("Reduce Wetness (Q)"));
    FLabelWetness = new QLabel(wet);
    FLabelWetness->setObjectName("Label_MasterWetness");
    FLabelWetness->setAlignment(Qt::AlignCenter);
    auto* water = new QToolButton(wet);
    water->setObjectName("Image32_WateSource");
    water->setText(PanelTr("Wet"));
    water->setToolTip(PanelTr("Increase Wetness (W)"));
    auto* wetSlider = new TFrameSlider(wet);
    wetSlider->setObjectName("FrameSlider_Master_Wetness");
    // Stays hidden. The user changes the wetness with the towel, the water and the number between
    // them, while the setting of this name carries the value through the model.
    wetSlider->hide();
    auto* consumption = Switch("CheckBox_Consumption", PanelTr("Consume"), wet);
    consumption->hide();
    wrow->addWidget(towel);
    wrow->addWidget(FLabelWetness, 1);
    wrow->addWidget(water);
    column->addWidget(wet);
    // Dragged up or down, the wetness number wets or dries the brush: in proportion to the
    // movement, or a level each tenth of a drag while the brush uses easy levels.
    FWetnessDragger.Init(float(logicalDpiY()) / 96.0f);
    FWetnessDragger.Host.EasyWetnessLevels = [this] { return FLoading.EasyWetnessLevels(); };
    FWetnessDragger.Host.AdjustWetness = [this](float dy) { FLoading.UserAdjustWetness(dy, 1, 1); };
    FWetnessDragger.Host.WetnessStep = [this](bool more) {
        if (more) FLoading.UserWetnessAddOneStep();
        else FLoading.UserWetnessMinusOneStep();
    };
    FLabelWetness->setCursor(Qt::SizeVerCursor);
    FLabelWetness->installEventFilter(this);
    // The press only remembers the wetness and raises a flag. The drying itself happens in
    // DabLoadingOnProgress for as long as the flag is up, so a long press dries more than a short
    // one. The water button works the same way in the other direction.
    QObject::connect(towel, &QToolButton::pressed, this, [this] {
        FLastMasterMoisture = FLoading.MasterWetness().Value;
        FLoading.MasterWetness().StartAdjust();
        FHost->ResetFromEraser();
        FTowelDown = true;
    });
    // Even a tap too short for a loading step dries the brush by 0.01. Pressed at 0.50 and still
    // at 0.50, the release sets 0.49; if holding has already brought it to 0.42, then 0.42 stays.
    // At 0.01 or below nothing is written, so the value cannot go under 0. The step is larger than
    // the 0.0051 that ModelChanged ignores.
    QObject::connect(towel, &QToolButton::released, this, [this] {
        FTowelDown = false;
        if (FLastMasterMoisture > 0.01f)
            FModel.SetValue(sFrameSlider_Master_Wetness, std::min(FLastMasterMoisture - 0.01f, FLoading.MasterWetness().Value));
    });
    QObject::connect(water, &QToolButton::pressed, this, [this] {
        FLastMasterMoisture = FLoading.MasterWetness().Value;
        FLoading.MasterWetness().StartAdjust();
        FHost->ResetFromEraser();
        FWaterDown = true;
    });
    // The mirror of the towel: at least 0.01 wetter than at the press, or as wet as holding has
    // made it. From 0.99 upwards nothing is written, so the result stays within 1.
    QObject::connect(water, &QToolButton::released, this, [this] {
        FWaterDown = false;
        if (FLastMasterMoisture < 0.99f)
            FModel.SetValue(sFrameSlider_Master_Wetness, std::max(FLastMasterMoisture + 0.01f, FLoading.MasterWetness().Value));
    });

    // Deposition and blend.
    auto* controls = new QGroupBox(PanelTr("Controls"), content);
    controls->setObjectName("scExPanel_Controls");
    auto* ccol = new QVBoxLayout(controls);
    ccol->addWidget(new QLabel(PanelTr("Deposition"), controls));
    auto* paling = ImageSlider("FrameImageSlider_Color_Paling", PanelTr("Paling"), controls);
    paling->hide();  // from beta level 3
    ccol->addWidget(paling);
    auto* blend = ImageSlider("FrameImageSlider_Color_Blend", PanelTr("Deposition Blend"), controls);
    blend->SetHintLong(PanelTr("(Hotkey: %s)").replace("%s", "< >"));
    ccol->addWidget(blend);
    ccol->addWidget(new QLabel(PanelTr("Blend"), controls));
    ccol->addWidget(ImageSlider("FrameImageSlider_Layer_Overall_Blend", PanelTr("Overall Blend"), controls));
    ccol->addWidget(ImageSlider("FrameImageSlider_Layer_Pale_Transparency", PanelTr("Gouache"), controls));
    ccol->addWidget(ImageSlider("FrameImageSlider_Pale_Color_Fade_Thres", PanelTr("Gouache Transparency"), controls));
    ccol->addWidget(Switch("CheckBox_CurrentGlazeSeparateBlend", PanelTr("Apply for Current Glaze"), controls));
    column->addWidget(controls);
    column->addStretch(1);

    // Sources report presses.
    FHexa->OnPress = [this](const TPickPress& p) { SourcePressed(TSource::Hexagon, p); };
    FRing->OnPress = [this](const TPickPress& p) { SourcePressed(TSource::Ring, p); };
    FPalette->OnPress = [this](const TPickPress& p) { SourcePressed(TSource::Palette, p); };
    FPaletteSliders->OnPress = [this](const TPickPress& p) { SourcePressed(TSource::SliderPalette, p); };
    // The four surfaces share what happens while held, on release and on hover; only the press
    // tells them apart. The pans of the brush-pen page get the same handlers in WireBrushPenPage.
    for (TPickSurface* s : {static_cast<TPickSurface*>(FHexa), static_cast<TPickSurface*>(FRing),
                            static_cast<TPickSurface*>(FPalette), static_cast<TPickSurface*>(FPaletteSliders)}) {
        s->OnHeldMove = [this](const TPickPress& p) { SourceHeld(p); };
        s->OnRelease = [this] { SourceReleased(); };
        s->OnHover = [this] { FHost->ResetIdle(); };
    }
    // The cell is stored even when the click hit none. A later Delete or Rename from the options
    // menu then finds a negative index and does nothing, rather than hitting a pan clicked
    // earlier.
    FPalette->OnRightClick = [this](int cell, QPoint at) {
        FLastClickedCell = cell;
        if (cell >= 0) FPanCellMenu->popup(at);
    };
    // A colour change on the ring takes the brush out of the eraser, except while an adjustment
    // that raises FUserAdjustingLoading is running.
    FRing->OnChange = [this] {
        if (!FUserAdjustingLoading) FHost->ResetFromEraser();
    };
    // The sliders write into the selected cell of their own palette. If none is selected the first
    // is taken, so the colour has a place to go. The other direction, from a pressed cell to the
    // sliders, is in SourcePressed.
    FRGB->OnChanged = [this] {
        FRing->SelectColor(FRGB->Color());
        if (FPaletteSliders->SelectedCell() < 0) FPaletteSliders->SetSelectedCell(0);
        const int cell = FPaletteSliders->SelectedCell();
        if (cell >= 0) {
            FPaletteSliders->Colors[std::size_t(cell)] = FRGB->Color();
            FPaletteSliders->Changed();
        }
    };

    // Loading bars.
    FBaseBar->OnChange = [this] {
        // An edit of the base gradient has to reach a running recording as well as the bars. The
        // flag stays up until RecordColorLoading has written the loading out.
        FRecordingColorLoadingPending = true;
        if (!FBaseBar->AllowNodeEditColorOnly()) FLoading.UpdateAdjustment(false);
        RefreshLoadingBars();
    };
    FBaseBar->OnClickOnBar = [this] { UserResetAdjustment(); };
    // The recoloured node now differs from the stored preset, so "Revert" is offered.
    FBaseBar->OnNodeColorChange = [this] { SetRevertLoadingEnabled(true); };
    // Dragging on the working bar adjusts: up/down lightness, left/right shift; with Ctrl
    // saturation and hue. The first direction moved locks the axis for the drag.
    WireLoadingDrag(*FWorkingBar, nullptr);
    // Clicking a node brings its colour back into the pickers. The alpha is the top byte of the
    // colour: 128 becomes 128 / 255, about 0.50 on the slider.
    FBaseBar->OnClickOnNode = [this] {
        const TColor32 c = FBaseBar->SelectedColor();
        FRing->SelectColor(Color32ToColor(c));
        FModel.SetValue(sFrameSlider_Alpha, (c >> 24) / 255.0);
    };
    WirePresetManagers();
    WireBrushPenPage();
    // The eye dropper depends on the page shown, so each change of page has to be checked again.
    QObject::connect(FPages, &QTabWidget::currentChanged, this, [this](int) { UpdateEyeDropperEnabled(); });
}

void TFrColors::WireModel()
{
    // The token is what the destructor needs to end the subscription; the callback holds a plain
    // pointer to the panel.
    FModelToken = FModel.Subscribe([this](TSettingId id, double v) { ModelChanged(id, v); }, true);
    // The loading takes the panel's values as they are now.
    for (TSettingId id : {sSpeedButton_Mono, sSpeedButton_ColorLoading_Flip, sComboBox_SourceAlphaMode, sFrameSlider_Alpha,
                          sFrameSlider_MasterAlpha})
        ModelChanged(id, FModel.Value(id));
}

// The one place where a changed setting takes effect. It is also called directly, without a change
// in the model, to apply a value again or to redraw what depends on it, as WireModel, Init and the
// loading steps do. Settings it does not list are ignored.
void TFrColors::ModelChanged(TSettingId id, double value)
{
    switch (id) {
    case sSpeedButton_Mono:
        FLoading.SetColorMode(value != 0 ? TLoadingColorMode::cmMonoFromGradient : TLoadingColorMode::mcGradient);
        RefreshLoadingBars();
        break;
    case sSpeedButton_ColorLoading_Flip:
        FLoading.SetFlipped(value != 0);
        RefreshLoadingBars();
        break;
    case sSpeedButton_NoColor:
        FLoading.SetTempNoColor(value != 0);
        RefreshLoadingBars();
        break;
    case sComboBox_SourceAlphaMode: {
        // The stored number is limited to 0 to 2 before the cast, so an odd value ends on the
        // nearest mode instead of outside the enum.
        const auto mode = TSourceAlphaMode(std::clamp(int(value), 0, 2));
        FLoading.SetSourceAlphaMode(mode);
        if (QWidget* w = FBinder->WidgetOf(sFrameSlider_Alpha)) w->setEnabled(mode == TSourceAlphaMode::aaUserAlpha);
        // Outside the user mode the alpha goes back to 1. Writing it through the model also
        // updates the slider and the colour preview.
        if (mode != TSourceAlphaMode::aaUserAlpha) FModel.SetValue(sFrameSlider_Alpha, 1);
        break;
    }
    case sFrameSlider_Alpha:
        FLoading.SetUserAlpha(float(value));
        // The last picked colour at the user's alpha.
        FColorPreview->setStyleSheet(QString("background: rgba(%1,%2,%3,%4); border:1px solid #777;")
                                         .arg(int(FUIColor.r * 255)).arg(int(FUIColor.g * 255)).arg(int(FUIColor.b * 255))
                                         .arg(int(std::lround(std::clamp(value, 0.0, 1.0) * 255))));
        break;
    case sFrameSlider_MasterAlpha:
        FLoading.MasterAlpha = float(value);
        // Before Init has finished only the value is kept. Init refreshes the bars itself once the
        // loading is ready.
        if (FInitialized) {
            FLoading.UpdateAdjustment(false);
            RefreshLoadingBars();
        }
        break;
    // Rounding to two decimals can shift a value by up to 0.005, and the limit lies just above
    // that. A wetness of 0.4237 shown as 0.42 differs by 0.0037 and is kept; moving the slider to
    // 0.43 differs by more and is applied. The label is written in both cases, from the brush's
    // own value as a whole percentage.
    case sFrameSlider_Master_Wetness:
        // The slider showing the brush's own wetness (to its two decimals) leaves it as it is.
        if (std::fabs(double(FLoading.MasterWetness().Value) - value) > 0.0051)
            FLoading.MasterWetness().SetValue(float(value));
        FLabelWetness->setText(QString::number(int(std::lround(FLoading.MasterWetness().Value * 100))));
        break;
    case sFrameImageSlider_Color_Blend:
    case sFrameImageSlider_Color_Paling: {
        // The blend is not handed to the loading here. It stays in the model, where BlendParams
        // reads it, and a change is just noted in a running recording.
        const float blend = FModel.ValueF(sFrameImageSlider_Color_Blend);
        if (FHost->IsRecording()) {
            const float params[] = {0, blend};
            FHost->RecordCommand('d', params);
        }
        break;
    }
    case sFrColors_FrameImageSlider_Layer_Overall_Blend:
    case sFrColors_FrameImageSlider_Layer_Pale_Transparency: {
        // "Gouache" only while the overall blend leaves room for it, its transparency only
        // while "Gouache" is above 0.
        const bool gouache = FModel.Value(sFrColors_FrameImageSlider_Layer_Overall_Blend) < 1;
        if (QWidget* w = FBinder->WidgetOf(sFrColors_FrameImageSlider_Layer_Pale_Transparency)) w->setEnabled(gouache);
        if (QWidget* w = FBinder->WidgetOf(sFrColors_FrameImageSlider_Pale_Color_Fade_Thres))
            w->setEnabled(gouache && FModel.Value(sFrColors_FrameImageSlider_Layer_Pale_Transparency) > 0);
        FHost->RefreshViewCaches();
        break;
    }
    case sFrColors_FrameImageSlider_Pale_Color_Fade_Thres:
    case sCheckBox_CurrentGlazeSeparateBlend: FHost->RefreshViewCaches(); break;
    case sSwitch_EyeDropper_Include_Ref:
        // The host may have no eye dropper, so it is asked for it each time and the pointer is
        // tested before use.
        if (TEyeDropper* d = FHost->EyeDropper()) d->SetReference(value != 0);
        break;
    case sSwitch_EyeDropper_Include_Layers:
        if (TEyeDropper* d = FHost->EyeDropper()) d->SetPaintLayers(value != 0);
        break;
    case sSwitch_EyeDropper_Include_Background:
        if (TEyeDropper* d = FHost->EyeDropper()) d->SetBackground(value != 0);
        break;
    case sSpeedButton_EyeDropper_Sample_Halfway:
        if (TEyeDropper* d = FHost->EyeDropper()) d->SetSampleHalfWay(value != 0);
        break;
    case sEyeDropperToggleSwitch: UpdateEyeDropperEnabled(); break;
    case sSwitch_RGBAMode: SwitchRGBAMode(value != 0); break;
    // Shifting the samples concerns colours saved by the dropper, so its button shows only while
    // saving them is on.
    case sSpdBtn_EyeDropper_To_PanSet:
        if (QWidget* w = FBinder->WidgetOf(sSpdBut_Feed_And_Shift_Samples)) w->setVisible(value != 0);
        break;
    // The brush-pen page's eraser button shows the brush panel's, however it changed.
    case sSpeedButton_Eraser: FBrushPenPage->SpeedButton_Eraser()->setChecked(value != 0); break;
    case sscGPToggleSwitch_BrushPen_ConsumingInk: ApplyInkConsumption(); break;
    default: break;
    }
}

// ---- set-up and presets --------------------------------------------------------------------------

void TFrColors::Init(const TColorPanelFolders& folders, TMemIniFile* casual)
{
    // Runs once the panel is built: first the stored choices, then the bars, then the preset
    // files, then the presets last used. Without a casual file the built-in choices stay, and
    // without a user folder the sets are not bound to files.
    FFolders = folders;
    FCasual = casual;
    // The ticked "Max Pan Count" holds from here on, not only after the first show: a pick
    // before it must not cut the pans to nothing.
    for (QAction* a : FPanCountGroup->actions())
        if (a->isChecked()) GMaxPanCount = a->data().toInt();
    if (FCasual) {
        FShownOncePressureSensitiveLoading = FCasual->ReadBool(CasualSection, "ShownPressureSensitiveLoading", false);
        // Limited to the pages that exist, 0 to 4 with the five tabs, so a stored index from
        // elsewhere cannot select a missing page. The page itself is opened later, in
        // MyOnAfterShow.
        FSavedColorSource = std::clamp(FCasual->ReadInteger(CasualSection, "ColorSourceIndex", 0), 0, FPages->count() - 1);
        const int count = FCasual->ReadInteger(CasualSection, "MaxPanCount", GMaxPanCount);
        // Just the four counts of the menu are accepted; another number leaves the ticked one in
        // force. The pan sets are not loaded yet and FInitialized is still false, so this cannot
        // cut or save a stored set. The pan size below is checked in the same way.
        if (count == 16 || count == 32 || count == 48 || count == 64) SetMaxPanCountItem(count);
        const int size = FCasual->ReadInteger(CasualSection, "PanSize", 32);
        if (size == 24 || size == 32 || size == 40) SetPanSizeItem(size);
        FColorPickupBlend1->setChecked(FCasual->ReadBool(CasualSection, "ColorPickupBlend", true));
    }
    // The base bar is attached to the loading's own gradient and edits it in place. The working
    // bar is handed the stops again at each refresh.
    FBaseBar->Attach(&FLoading.Base());
    FWorkingBar->SetGradient(FLoading.Working().Stops());

    // Each set is written to its file in the user's folder as it changes; the factory folder
    // holds what "Factory Reset" brings back.
    if (!FFolders.Config.empty())
        for (TProfileSet* set : {&FColorSets, &FPanSets, &FPanSliderSets}) set->Bind(FFolders.Config, FFolders.Default);
    LoadPresetSet(FColorSets);
    LoadPresetSet(FPanSets);
    LoadPresetSet(FPanSliderSets);
    // A negative index means that no last choice is stored, and then the first profile is taken.
    // The callers check beforehand that the set has a profile.
    auto firstOrLast = [](const TProfileSet& s) { return s.StoredLastUsed() >= 0 ? s.StoredLastUsed() : 0; };
    if (FColorSets.ProfileCount() > 0) SelectColorProfile(firstOrLast(FColorSets));
    if (FPanSets.ProfileCount() > 0) SelectPanSet(firstOrLast(FPanSets));
    if (FPanSliderSets.ProfileCount() > 0 && ApplyPanProfile(FPanSliderSets, firstOrLast(FPanSliderSets), *FPaletteSliders))
        FPanSliderSets.SetCurrentProfile(firstOrLast(FPanSliderSets));
    // A set whose file could not be read also has no profiles, but it is marked as refusing
    // writes. Testing that mark keeps the starting pans from taking the place of the user's file.
    if (FPanSets.ProfileCount() == 0 && !FPanSets.WriteRefused()) {
        // A first start: the form's pans become the first set.
        AddPanSetProfile("Pans");
    }
    // Comes after the attempts to select a preset, since it steps in only when none has become the
    // current one.
    EnsureColorProfile();
    RefreshPresetLists();
    UpdatePanMenus();
    FLoading.SetInitialized(true);
    RefreshLoadingBars();
    UpdateAdjustmentLabel();
    // Called directly so that the number on the label is filled in even though the setting has not
    // changed.
    ModelChanged(sFrameSlider_Master_Wetness, FModel.Value(sFrameSlider_Master_Wetness));
    if (ColorSourceUI() == TColorSourceUI::csEyeDropper) FPages->setCurrentIndex(0);
    // Raised last: until here SetMaxPanCountItem does not save the pans and a change of the master
    // alpha does not redraw the bars.
    FInitialized = true;
}

// Opens the stored page when the panel is first shown; later calls return at once, so the page the
// user has chosen since is kept. The first cell of the sliders page is selected so that the
// sliders start with a colour.
void TFrColors::MyOnAfterShow()
{
    if (FOnAfterShowCalled) return;
    FOnAfterShowCalled = true;
    // A stored eye-dropper page comes back as the hexagon.
    SetColorSourceUI(FSavedColorSource == int(TColorSourceUI::csEyeDropper) ? TColorSourceUI::csHex : TColorSourceUI(FSavedColorSource));
    if (FSavedColorSource == 4) FPages->setCurrentIndex(4);
    if (!FPaletteSliders->Colors.empty()) {
        FPaletteSliders->SetSelectedCell(0);
        FRGB->SetColor(FPaletteSliders->Colors[0]);
    }
}

// The presets are saved even without a casual file, since they live in files of their own. The
// page is stored as the plain tab index, so the sliders page, which ColorSourceUI reports as pans,
// is remembered too.
void TFrColors::Finalize()
{
    // The selected presets keep what the panel holds now (the paint load, the pans), so the next
    // start loads the brush as it was left.
    SaveCurrentColorProfile();
    SaveCurrentPans();
    if (const int slider = FPanSliderSets.CurrentProfile(); slider >= 0) {
        WritePanSet(FPanSliderSets.EditStorage(), TProfileSet::SectionName(slider), SliderPans());
        SaveSet(FPanSliderSets);
    }
    if (!FCasual) return;
    FCasual->WriteBool(CasualSection, "ShownPressureSensitiveLoading", FShownOncePressureSensitiveLoading);
    FCasual->WriteInteger(CasualSection, "ColorSourceIndex", FPages->currentIndex());
    FCasual->WriteInteger(CasualSection, "MaxPanCount", GMaxPanCount);
    FCasual->WriteInteger(CasualSection, "PanSize", FPanCellSize);
    FCasual->WriteBool(CasualSection, "ColorPickupBlend", ColorPickupBlendEnabled());
}

// The user's file is taken if it exists, else the factory one; with neither, the set stays empty
// and Init creates what it needs. A user file that fails to load blocks later writing, while a
// factory file that fails is just reported, since it is not the file written to. The checks with
// an error code report a bad path as "no file" instead of throwing.
void TFrColors::LoadPresetSet(TProfileSet& set)
{
    std::error_code ec;
    const std::string user = set.FilePath();
    const std::string factory = (std::filesystem::path(FFolders.Default) / set.FileName()).string();
    const bool hasUser = !user.empty() && std::filesystem::is_regular_file(user, ec);
    const std::string file = hasUser ? user : factory;
    if (!hasUser && (FFolders.Default.empty() || !std::filesystem::is_regular_file(factory, ec))) return;
    try {
        set.LoadFromFile(file);
    } catch (const EQuilloraError& e) {
        // The user's file stays as it is: nothing is written over a set that could not be read.
        if (hasUser) set.SetWriteRefused(true);
        FHost->ReportProblem(QString::fromStdString(e.what()));
    }
}

// Does nothing for a set without a file or one that refuses writes. A failure to make the folder
// or write the file is reported to the user and goes no further, so callers carry on with the set
// as it is in memory.
void TFrColors::SaveSet(TProfileSet& set)
{
    if (set.WriteRefused() || set.FilePath().empty()) return;
    try {
        std::filesystem::create_directories(FFolders.Config);
        set.Flush();
    } catch (const std::exception& e) {
        FHost->ReportProblem(QString::fromStdString(set.FileName() + ": " + e.what()));
    }
}

// The picture of a pan set: its first pans side by side.
static QImage PanSetStrip(const TPanSet& pans, QSize size)
{
    // At most eight pans are drawn; an empty set gives a plain white picture.
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    const int n = std::min<int>(int(pans.Colors.size()), 8);
    if (n == 0) return image;
    QPainter p(&image);
    for (int i = 0; i < n; ++i) {
        const TColor c = pans.Colors[std::size_t(i)];
        // Both edges are computed from the full width, so rounding leaves no gap and the last
        // strip ends exactly at the border. With 8 pans on 100 pixels the edges are 0, 12, 25, 37
        // and so on up to 100, and the strips are 12 or 13 wide.
        const int x0 = i * size.width() / n, x1 = (i + 1) * size.width() / n;
        // A TColor keeps red in its lowest byte, then green, then blue: 0x0E1EED is drawn as red
        // 237, green 30, blue 14.
        p.fillRect(QRect(x0, 0, x1 - x0, size.height()), QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)));
    }
    return image;
}

void TFrColors::WirePresetManagers()
{
    // Loading presets: choosing one loads its gradient into the brush (and out of the eraser).
    FColorProfileManager->OnApplyProfile = [this](int index) {
        // The eraser is left only after the preset has really loaded; a failed choice changes
        // neither the brush nor the tool.
        if (!SelectColorProfile(index)) return false;
        FHost->ResetFromEraser();
        return true;
    };
    FColorProfileManager->OnSaveProfile = [this](int index) {
        // Puts the loading into the set's storage and does not call SaveSet. The same holds for
        // the other two save callbacks below.
        FLoading.SaveColorGradient(FColorSets.EditStorage(), TProfileSet::SectionName(index));
    };
    FColorProfileManager->OnThumbnail = [this](int index) { return ColorThumbnail(index); };
    // Pan sets.
    FPanSetProfileManager->OnApplyProfile = [this](int index) { return SelectPanSet(index); };
    FPanSetProfileManager->OnSaveProfile = [this](int index) {
        WritePanSet(FPanSets.EditStorage(), TProfileSet::SectionName(index), CurrentPans());
    };
    FPanSetProfileManager->OnThumbnail = [this](int index) -> QImage {
        // The set in use is drawn from the palette, as the user sees it now. The others are read
        // from storage.
        if (index == FPanSets.CurrentProfile()) return PanSetStrip(CurrentPans(), GradientThumbnailSize);
        try {
            return PanSetStrip(ReadPanSet(FPanSets.Storage(), TProfileSet::SectionName(index)), GradientThumbnailSize);
        } catch (const EQuilloraError&) {
            return QImage();  // choosing it reports why
        }
    };
    FPanSetProfileManager->OnItemsChange = [this] { UpdatePanMenus(); };
    // The sliders page's palette.
    FPanSliderProfileManager->OnApplyProfile = [this](int index) {
        if (!ApplyPanProfile(FPanSliderSets, index, *FPaletteSliders)) return false;
        FPanSliderSets.SetCurrentProfile(index);
        return true;
    };
    FPanSliderProfileManager->OnSaveProfile = [this](int index) {
        WritePanSet(FPanSliderSets.EditStorage(), TProfileSet::SectionName(index), SliderPans());
    };
}

// The names are brought to the length of the colours, because the palette may hold fewer. In the
// returned set, entry i of both lists belongs to the same pan.
TPanSet TFrColors::SliderPans() const
{
    TPanSet set;
    set.Colors = FPaletteSliders->Colors;
    set.Names = FPaletteSliders->Names;
    set.Names.resize(set.Colors.size());
    return set;
}

// Shared by the pans page and the sliders page. The profile is read completely before the palette
// is touched, so a profile that cannot be read leaves the old pans standing, is reported and
// returns false. The caller makes the profile current after a true result; this method does not.
bool TFrColors::ApplyPanProfile(TProfileSet& set, int index, TmbColorPalette& palette)
{
    if (index < 0 || index >= set.ProfileCount()) return false;
    try {
        const TPanSet pans = ReadPanSet(set.Storage(), TProfileSet::SectionName(index));
        palette.Colors = pans.Colors;
        palette.Names = pans.Names;
        // The old selection was an index into the previous pans and may not exist in the new ones.
        palette.SetSelectedCell(-1);
        palette.Changed();
        return true;
    } catch (const EQuilloraError& e) {
        FHost->ReportProblem(QString::fromStdString(set.FileName() + ", profile \"" + set.ProfileName(index) + "\": " + e.what()));
        return false;
    }
}

// After a failure the list is set back to the profile that is still current. After success the
// current profile has to change before the thumbnail is refreshed, since the thumbnail of the
// current set comes from the palette.
bool TFrColors::SelectPanSet(int index)
{
    if (!ApplyPanProfile(FPanSets, index, *FPalette)) {
        FPanSetProfileManager->SyncSelection();
        return false;
    }
    FPanSets.SetCurrentProfile(index);
    MirrorToBrushPenPage();
    FPanSetProfileManager->RefreshThumbnail(index);
    FPanSetProfileManager->SyncSelection();
    UpdatePanMenus();
    return true;
}

// Loads a stored gradient into the brush. The current profile changes only after the load has
// worked, so an unreadable preset is reported, leaves the old one selected and returns false. What
// the brush holds now equals what is stored, so "Revert" is hidden. A running recording notes the
// choice as command C with the index.
bool TFrColors::SelectColorProfile(int index)
{
    if (index < 0 || index >= FColorSets.ProfileCount()) return false;
    try {
        FLoading.LoadColorGradient(FColorSets.Storage(), TProfileSet::SectionName(index));
    } catch (const EQuilloraError& e) {
        FHost->ReportProblem(QString::fromStdString(FColorSets.FileName() + ", profile \"" + FColorSets.ProfileName(index) +
                                                    "\": " + e.what()));
        FColorProfileManager->SyncSelection();
        return false;
    }
    // Both pictures are redrawn because their source changes: the current profile is drawn from
    // the loading on the brush, the one left behind from its stored gradient again.
    const int previous = FColorSets.CurrentProfile();
    FColorSets.SetCurrentProfile(index);
    FLoading.Reload();
    RefreshLoadingBars();
    SetRevertLoadingEnabled(false);
    UpdateColorThumbnail(previous);
    UpdateColorThumbnail(index);
    if (FLoading.Working().StopCount() > 0) FRing->SelectColor(Color32ToColor(FLoading.Working().GetColor(0)));
    if (FHost->IsRecording()) {
        const float params[] = {float(index)};
        FHost->RecordCommand('C', params);
    }
    FColorProfileManager->SyncSelection();
    return true;
}

// Adds a set holding the pans now in the palette, makes it the current one and returns its index.
// The list is rebuilt last, when the set is complete.
int TFrColors::AddPanSetProfile(const std::string& name)
{
    // Written once, by SaveSet (which makes the folder and reports a failure).
    FPanSets.BeginUpdate();
    const int index = FPanSets.AddProfile(name);
    WritePanSet(FPanSets.EditStorage(), TProfileSet::SectionName(index), CurrentPans());
    FPanSets.SetCurrentProfile(index);
    // Ends the bundled changes without writing them; SaveSet on the next line does that.
    FPanSets.AbandonUpdate();
    SaveSet(FPanSets);
    FPanSetProfileManager->RebuildList();
    return index;
}

// Makes sure a pick has a loading to go into. It runs at the end of Init and at the start of every
// press on a source, and returns at once while a preset is selected. With no presets at all it
// adds "[Custom]" and stores the brush's present loading in it. If there are presets but none is
// selected, the loading is cleared instead and no preset is written.
void TFrColors::EnsureColorProfile()
{
    if (FColorSets.ProfileCount() > 0 && FColorSets.CurrentProfile() >= 0) return;
    if (FColorSets.ProfileCount() == 0) {
        // Written with the loading below, by SaveSet.
        FColorSets.BeginUpdate();
        FColorSets.SetCurrentProfile(FColorSets.AddProfile("[Custom]"));
        FColorSets.AbandonUpdate();
    }
    // Sets the number of stops before the loading is saved or cleared below.
    FBaseBar->SetStops(LoadingStops);
    // A first start has no colour presets: the brush keeps the ink it carries, and that loading
    // becomes the custom preset, so the first stroke paints.
    if (FColorSets.ProfileCount() == 1 && FColorSets.CurrentProfile() == 0) SaveCurrentColorProfile();
    else FLoading.Clear();
    RefreshLoadingBars();
    RefreshPresetLists();
}

void TFrColors::SaveCurrentPans()
{
    const int current = FPanSets.CurrentProfile();
    if (current < 0) return;  // a set that could not be read is never written over
    WritePanSet(FPanSets.EditStorage(), TProfileSet::SectionName(current), CurrentPans());
    SaveSet(FPanSets);
    FPanSetProfileManager->RefreshThumbnail(current);
}

// Called when a pick is released, so the selected preset follows what the brush carries instead of
// keeping its first contents. Without a selected preset nothing is written.
void TFrColors::SaveCurrentColorProfile()
{
    const int current = FColorSets.CurrentProfile();
    if (current < 0) return;
    FLoading.SaveColorGradient(FColorSets.EditStorage(), TProfileSet::SectionName(current));
    SaveSet(FColorSets);
    UpdateColorThumbnail(current);
}

void TFrColors::UpdateColorThumbnail(int index)
{
    if (FColorProfileManager) FColorProfileManager->RefreshThumbnail(index);
}

QImage TFrColors::ColorThumbnail(int index) const
{
    if (index < 0 || index >= FColorSets.ProfileCount()) return QImage();
    // Drawn from the brush, so changes that are not saved yet, such as a cleared loading, already
    // show in the picture.
    if (index == FColorSets.CurrentProfile()) return GradientThumbnail(FLoading.Base(), GradientThumbnailSize);
    // A profile that cannot be read keeps no picture; choosing it reports why.
    try {
        const auto stops = ReadStoredGradient(FColorSets.Storage(), TProfileSet::SectionName(index), LoadingGradientKey);
        if (!stops) return QImage();
        TColorGradient g;
        g.SetGradient(*stops);
        return GradientThumbnail(g, GradientThumbnailSize);
    } catch (const EQuilloraError&) {
        return QImage();
    }
}

void TFrColors::RefreshPresetLists()
{
    FColorProfileManager->RebuildList();
    FPanSetProfileManager->RebuildList();
    FPanSliderProfileManager->RebuildList();
}

// Has to run after the number of pans or the limit changes. With a limit of 48, adding is possible
// up to 47 pans. Deleting needs at least two, which matches the refusal in DeletePan.
void TFrColors::UpdatePanMenus()
{
    FAdd1->setEnabled(int(FPalette->Colors.size()) < GMaxPanCount);
    FDelete1->setEnabled(FPalette->Colors.size() > 1);
}

// ---- pans ----------------------------------------------------------------------------------------

TPanSet TFrColors::CurrentPans() const
{
    // As in SliderPans, pans without a name get an empty one, so the lists that are saved match in
    // length.
    TPanSet set;
    set.Colors = FPalette->Colors;
    set.Names = FPalette->Names;
    set.Names.resize(set.Colors.size());
    return set;
}

TColor TFrColors::FirstColorSwatch() const { return FPalette->Colors.empty() ? 0xFFFFFF : FPalette->Colors.front(); }

// With "Shift samples" on, the colour goes in at the front and the last pans drop out beyond the
// limit: a 17th pan under a limit of 16 pushes out the oldest at the end. Otherwise it replaces
// the selected pan and the number stays the same. Under auto alpha the colour is converted first.
// The set is saved at once, and an exception is reported rather than passed on.
void TFrColors::AddPanSetItem(TVector4f newColor)
{
    try {
        if (FLoading.SourceAlphaMode() == TSourceAlphaMode::aaAutoAlpha) newColor = ReverseSimulatedAlpha(newColor);
        const TColor c = Vector4fToColor(newColor);
        if (FModel.Checked(sSpdBut_Feed_And_Shift_Samples)) {
            FPalette->Colors.insert(FPalette->Colors.begin(), c);
            FPalette->Names.insert(FPalette->Names.begin(), std::string());
            // Never below one pan, whatever the count says.
            const std::size_t keep = std::size_t(std::max(1, GMaxPanCount));
            if (FPalette->Colors.size() > keep) {
                FPalette->Colors.resize(keep);
                FPalette->Names.resize(keep);
            }
        } else {
            // Replacing needs a pan to replace, so an empty palette first gets one, and without a
            // selection the first pan is used.
            if (FPalette->Colors.empty()) {
                FPalette->Colors.push_back(0x0E1EED);
                FPalette->Names.push_back("");
            }
            if (FPalette->SelectedCell() < 0) FPalette->SetSelectedCell(0);
            FPalette->Colors[std::size_t(FPalette->SelectedCell())] = c;
        }
        FPalette->Changed();
        UpdatePanMenus();
        SaveCurrentPans();
    } catch (const std::exception& e) {
        FHost->ReportProblem(QString("Exception in TryAddPanSetItem: ") + e.what());
    }
}

// The last remaining pan is not deleted, whatever index is asked for. The name list may be shorter
// than the colours and is tested separately, so that the later names move along with their
// colours.
void TFrColors::DeletePan(int index)
{
    if (index < 0 || index >= int(FPalette->Colors.size()) || FPalette->Colors.size() <= 1) return;
    FPalette->Colors.erase(FPalette->Colors.begin() + index);
    if (index < int(FPalette->Names.size())) FPalette->Names.erase(FPalette->Names.begin() + index);
    FPalette->Changed();
    UpdatePanMenus();
    SaveCurrentPans();
}

// The names are lengthened first, because the pan may lie beyond the names stored so far.
void TFrColors::RenamePan(int index, const std::string& name)
{
    if (index < 0 || index >= int(FPalette->Colors.size())) return;
    FPalette->Names.resize(FPalette->Colors.size());
    FPalette->Names[std::size_t(index)] = SafePanSetName(QString::fromStdString(name), QString()).toStdString();
    FPalette->Changed();
    SaveCurrentPans();
}

// A lower limit takes effect on the pans at once. With 40 pans and a choice of 16, the last 24 are
// removed and, once Init is done, the shortened set is saved. The limit is kept at 1 or more, so
// this cannot empty the palette.
void TFrColors::SetMaxPanCountItem(int count)
{
    for (QAction* a : FPanCountGroup->actions()) a->setChecked(a->data().toInt() == count);
    GMaxPanCount = std::clamp(count, 1, MaxPansPerSet);
    if (int(FPalette->Colors.size()) > GMaxPanCount) {
        FPalette->Colors.resize(std::size_t(GMaxPanCount));
        FPalette->Names.resize(std::size_t(GMaxPanCount));
        FPalette->Changed();
        if (FInitialized) SaveCurrentPans();
    }
    UpdatePanMenus();
}

void TFrColors::SetPanSizeItem(int tag)
{
    for (QAction* a : FPanSizeGroup->actions()) a->setChecked(a->data().toInt() == tag);
    FPanCellSize = tag;
    FPalette->SetCellSize(tag);
}

// The dialog works on a copy of the pans, so cancelling changes nothing and returns false. On
// acceptance the palette is replaced, the set renamed if its name was changed, and both saved.
bool TFrColors::EditPanSet()
{
    TDialogEditColorPans dialog(this);
    const int current = FPanSets.CurrentProfile();
    const QString name = QString::fromStdString(FPanSets.ProfileName(current));
    dialog.AssignPanSet(name, CurrentPans(), FPalette->CellSize());
    if (TModalAnswerer::Exec(dialog, dialog.windowTitle()) != QDialog::Accepted) return false;
    const TPanSet pans = dialog.Pans();
    FPalette->Colors = pans.Colors;
    FPalette->Names = pans.Names;
    // Cut to the most a set may hold, which is not the limit chosen in the menu. The names need no
    // cut here, because CurrentPans matches them to the colours when saving.
    FPalette->Colors.resize(std::min<std::size_t>(FPalette->Colors.size(), MaxPansPerSet));
    FPalette->SetSelectedCell(-1);
    FPalette->Changed();
    if (current >= 0 && dialog.PanSetName() != name)
        FPanSets.RenameProfile(current, dialog.PanSetName().toStdString());
    UpdatePanMenus();
    SaveCurrentPans();
    FPanSetProfileManager->RebuildList();
    return true;
}

// ---- sources and dab loading --------------------------------------------------------------------

void TFrColors::SwitchRGBAMode(bool on)
{
    // A change made by the user has to be carried out on the artwork first. While
    // FFollowingAlphaMode is up the artwork already has the mode, and just the controls below are
    // brought in line.
    if (!FFollowingAlphaMode) {
        const TArtworkAlphaMode mode = on ? DefaultRGBAMode : TArtworkAlphaMode::laAlphaFromRGB;
        // On a refusal FollowArtworkAlphaMode calls back into this method with its flag raised.
        // That call sets the controls, and this one stops so as not to overwrite them.
        if (!FHost->ApplyArtworkAlphaMode(mode)) {
            // Refused (or the conversion was cancelled): the switch shows the mode as it is.
            FollowArtworkAlphaMode(FHost->ArtworkAlphaMode());
            return;
        }
        // Deposition blending is a way of the mode without alpha only.
        if (FHost->ArtworkAlphaMode() != TArtworkAlphaMode::laAlphaFromRGB) FModel.SetValue(sFrameImageSlider_Color_Blend, 0);
    }
    // The source alpha is the painter's only in RGBA mode, and RGBA mode is never left.
    if (QWidget* w = FBinder->WidgetOf(sSwitch_RGBAMode)) w->setEnabled(!on);
    if (QWidget* w = FBinder->WidgetOf(sComboBox_SourceAlphaMode)) w->setEnabled(on);
    // Needs both conditions: an artwork with alpha, and the source alpha mode in which the user
    // sets the value.
    if (QWidget* w = FBinder->WidgetOf(sFrameSlider_Alpha))
        w->setEnabled(on && FModel.ItemIndex(sComboBox_SourceAlphaMode) == int(TSourceAlphaMode::aaUserAlpha));
    if (QWidget* w = FBinder->WidgetOf(sFrameSlider_MasterAlpha)) w->setEnabled(on);
    if (!on) FModel.SetValue(sFrameSlider_MasterAlpha, 1);
}

// Returns whether the artwork has alpha in the end. The answer is taken from the host after the
// attempt, not from the switch, because the change can be refused.
bool TFrColors::AskSwitchToRGBAMode(std::string_view /*featureName*/)
{
    if (FHost->ArtworkAlphaMode() != TArtworkAlphaMode::laAlphaFromRGB) return true;
    if (!FModel.SetChecked(sSwitch_RGBAMode, true)) SwitchRGBAMode(true);  // already shown on: apply it anyway
    return FHost->ArtworkAlphaMode() != TArtworkAlphaMode::laAlphaFromRGB;
}

// Brings the switch in line with the artwork when the mode changed elsewhere or a change was
// refused. The flag keeps SwitchRGBAMode from taking this for a wish of the user and asking the
// host to convert again.
void TFrColors::FollowArtworkAlphaMode(TArtworkAlphaMode mode)
{
    FFollowingAlphaMode = true;
    const bool on = mode != TArtworkAlphaMode::laAlphaFromRGB;
    if (!FModel.SetChecked(sSwitch_RGBAMode, on)) SwitchRGBAMode(on);  // unchanged: the controls still follow
    FFollowingAlphaMode = false;
}

void TFrColors::UpdateEyeDropperEnabled()
{
    // The dropper samples while its page is the colour source, its switch is on and the heads-up
    // picker is not in the way.
    if (TEyeDropper* d = FHost->EyeDropper())
        d->SetEnabled(ColorSourceUI() == TColorSourceUI::csEyeDropper && EyeDropperAllowed() && !FHost->HUDPickerShowing());
}

bool TFrColors::EyeDropperAllowed() const { return FModel.Checked(sEyeDropperToggleSwitch); }

// The sliders page, index 4, has no value of its own here and counts as the pans page. With no
// page at all the index is -1, which becomes 0, the hexagon.
TColorSourceUI TFrColors::ColorSourceUI() const { return TColorSourceUI(std::clamp(FPages->currentIndex(), 0, 3)); }

void TFrColors::SetColorSourceUI(TColorSourceUI s) { FPages->setCurrentIndex(int(s)); }

// Switches to the dropper and back to the page it was called from: from the wheel it stores 2 and
// the next call returns there. If the stored page is the dropper itself, the hexagon is opened, so
// the toggle does not get stuck.
void TFrColors::ToggleEyeDropper()
{
    if (ColorSourceUI() == TColorSourceUI::csEyeDropper) {
        FPages->setCurrentIndex(FSavedColorSource == 1 ? 0 : FSavedColorSource);
    } else {
        FSavedColorSource = FPages->currentIndex();
        SetColorSourceUI(TColorSourceUI::csEyeDropper);
    }
}

bool TFrColors::ColorPickupBlendEnabled() const { return FColorPickupBlend1->isChecked(); }
void TFrColors::SetColorPickupBlendEnabled(bool v) { FColorPickupBlend1->setChecked(v); }

void TFrColors::ShowPressureNoticeOnce()
{
    if (FShownOncePressureSensitiveLoading) return;
    // Raised before the dialog opens, so a press arriving meanwhile cannot open a second one.
    // Finalize stores the flag, and the notice does not come back at the next start.
    FShownOncePressureSensitiveLoading = true;
    ShowInfoDialog(PanelTr("Pressure-Sensitive Loading"),
                   PanelTr("Please be aware our color loading is pressure-sensitive.") + " " +
                       PanelTr("Press stylus harder to load color more deeply into brush."),
                   false);
}

// Prepares a pick: a preset to save into, the brush out of the eraser and the pigment adjuster,
// the pressure, and the flags that say which source is held. The paint itself comes from
// DabLoadingOnProgress while those flags are up, until SourceReleased takes them down.
void TFrColors::SourcePressed(TSource source, const TPickPress& press)
{
    EnsureColorProfile();
    FHost->ResetFromEraser();
    FHost->ResetFromPigmentAdjuster();
    FPickIsTouch = press.Touch;
    const float pressure = PickPressure(press);
    FHost->SetCursorPressure(pressure);
    FHost->SetCursorLeftButton(press.Left);
    switch (source) {
    case TSource::Hexagon:
    case TSource::Ring: FColorPickerMouseDown = true; break;
    case TSource::Palette: {
        // The pressed colour is compared with the one pressed last, so this has to be worked out
        // before the next line overwrites it. The delay is asked for when the colour is a
        // different one; pressing the same pan again goes on without it.
        const bool newCell = FPalette->SelectedCell() >= 0 && FPalette->Colors[std::size_t(FPalette->SelectedCell())] != FmbColorPaletteSelectedColor;
        FmbColorPaletteSelectedColor = FPalette->Colors[std::size_t(FPalette->SelectedCell())];
        PaletteMouseDown = true;
        FColorPickerMouseDown = true;
        FLoading.SetNeedDelay(newCell);
        break;
    }
    case TSource::BrushPenPalette: {
        // The page's pans load as the pans page's do (held: the window's frames go on loading);
        // a finger's tap loads deeper.
        const TmbColorPalette& pans = *FBrushPenPage->mbColorPalette_wacom();
        const bool newCell = pans.Colors[std::size_t(pans.SelectedCell())] != FmbColorPaletteSelectedColor;
        FmbColorPaletteSelectedColor = pans.Colors[std::size_t(pans.SelectedCell())];
        PaletteMouseDown = true;
        FColorPickerMouseDown = true;
        FLoading.SetNeedDelay(newCell);
        // Replaces the pressure set at the top of the method. It has to happen before the touch
        // step below, which reads the pressure back from the host.
        if (press.Touch) FHost->SetCursorPressure(BrushPenTouchPressure);
        break;
    }
    case TSource::SliderPalette:
        FmbColorPaletteSelectedColor = FPaletteSliders->Colors[std::size_t(FPaletteSliders->SelectedCell())];
        PaletteSliderMouseDown = true;
        FColorPickerMouseDown = true;
        FRGB->SetColor(FmbColorPaletteSelectedColor);
        break;
    }
    // Stands after the switch because the step needs the flags and the colour set there. Without
    // it, a tap that ends before the next frame would load nothing.
    if (press.Touch) DabLoadingOnProgress(TouchDeltaTime);  // a tap loads at once
    if (source == TSource::Hexagon || source == TSource::Ring) ShowPressureNoticeOnce();
}

// A pen changes the pressure while it is held. A negative value means there is none to report, and
// the pressure from the press stays in force.
void TFrColors::SourceHeld(const TPickPress& press)
{
    if (press.Pressure >= 0) FHost->SetCursorPressure(press.Pressure);
    FHost->ResetIdle();
}

// Ends the pick and then saves the loading into the selected preset. Saving waits for the release
// because the loading changes with each step while the source is held.
void TFrColors::SourceReleased()
{
    FColorPickerMouseDown = PaletteMouseDown = PaletteSliderMouseDown = false;
    FHost->SetCursorLeftButton(false);
    FLoading.SetNeedDelay(false);
    FHost->SetCursorPressure(0);
    ShowPickPressure(0);
    SaveCurrentColorProfile();
    FHost->OnIntendToPaint();
}

// With the pickup blend switched off, the step is given a time of a million instead of the real
// frame time.
void TFrColors::HeadsUpStep(double frameTime) { DabLoadingOnProgress(ColorPickupBlendEnabled() ? frameTime : 1000000.0); }

// One step of whatever is being held: a pan, the hexagon, the wheel, the towel or the water. The
// step's size depends on the pressure and on the time passed. With nothing held it adds no paint
// and sets the pressure display to 0.
void TFrColors::DabLoadingOnProgress(double deltaTime)
{
    const float pressure = FHost->CursorPressure();
    if (PaletteMouseDown) {
        DabLoadFromSource(FmbColorPaletteSelectedColor, pressure, deltaTime);
    } else if (PaletteSliderMouseDown && FPaletteSliders->SelectedCell() >= 0) {
        // The colour is read from the cell in each step, unlike the pans above, which use the
        // colour remembered at the press.
        DabLoadFromSource(FPaletteSliders->Colors[std::size_t(FPaletteSliders->SelectedCell())], pressure, deltaTime);
    }
    if (ColorSourceUI() == TColorSourceUI::csHex) {
        // The flag is raised by the palettes too, so the hexagon is asked whether it is the one
        // being held. Otherwise a press on the brush-pen page's pans could also load the hexagon's
        // colour. The wheel below is tested for the same reason, and stands back while the
        // heads-up picker shows.
        if (FColorPickerMouseDown && FHexa->Held()) DabLoadFromSource(FHexa->SelectedColor(), pressure, deltaTime);
    } else if (ColorSourceUI() == TColorSourceUI::csWheel && !FHost->HUDPickerShowing() &&
               (FColorPickerMouseDown || pressure > 0) && FRing->Held()) {
        DabLoadFromSource(FRing->SelectedColor(), pressure, deltaTime);
    }
    // These buttons do not set a cursor pressure, so at least 0.5 is used; with none reported they
    // would otherwise have no strength.
    if (FTowelDown) FLoading.UserAdjustWetness(-1, std::max(pressure, 0.5f), deltaTime);
    if (FWaterDown) FLoading.UserAdjustWetness(+1, std::max(pressure, 0.5f), deltaTime);
    // Updates the number on the label from the brush. The setting in the model is written when the
    // button is released.
    if (FTowelDown || FWaterDown) ModelChanged(sFrameSlider_Master_Wetness, FLoading.MasterWetness().Value);
    ShowPickPressure(FColorPickerMouseDown ? pressure : 0);
}

// Shows the colour in the preview and then decides where it goes: into the selected node of the
// base bar when nodes are shown and one is selected, otherwise onto the brush.
void TFrColors::DabLoadFromSource(TColor color, float strength, double deltaTime)
{
    const float alpha = FModel.ValueF(sFrameSlider_Alpha);
    FUIColor = ColorToVector(color, alpha);
    ModelChanged(sFrameSlider_Alpha, alpha);  // the preview shows the colour being loaded
    int selected = FBaseBar->SelectedIndex();
    if (FBaseBar->RenderNodes() && selected >= 0) {
        // With a node selected the pick only recolours that node.
        const TColor32 a = TColor32(std::clamp(int(std::lround(alpha * 256)), 0, 255));
        // The alpha goes into the top byte above the colour. An alpha of 0.5 gives 128, and 1.0
        // gives 256, which is limited to 255 so that it fits.
        FBaseBar->SetColor((a << 24) | (ColorToColor32(color) & 0xFFFFFF), selected);
        return;
    }
    DabLoadColor(color, alpha, strength, deltaTime);
}

// The shared way for picked colours onto the brush. The flag notes that a recording has yet to
// receive the new loading.
void TFrColors::DabLoadColor(TColor color, float alpha, float strength, double deltaTime)
{
    FLoading.DabLoadColor(color, alpha, strength, deltaTime, FHost->ArtworkAlphaMode(), false, false);
    FRecordingColorLoadingPending = true;
    RefreshLoadingBars();
}

// Shows a pressure as a percentage here and, if it is open, in the loading window. 0.55 shows as
// 55, and the brush-pen page's 2.0 is cut to 100.
void TFrColors::ShowPickPressure(float pressure)
{
    const int v = int(std::lround(100 * std::clamp(pressure, 0.0f, 1.0f)));
    FPressureIndicator->setValue(v);
    if (FLoadingWindow) FLoadingWindow->PB_Pressure_Indicator()->setValue(v);
}

// Loads one colour in a single step, without a held press. As no release follows, the preset is
// saved here.
void TFrColors::ChooseColor(TColor color)
{
    const float alpha = FModel.ValueF(sFrameSlider_Alpha);
    AssignColorToUI(ColorToVector(color, alpha));
    constexpr float FullPress = 2.0f;  // every stop takes the colour at once
    DabLoadColor(color, alpha, FullPress, 1.0);
    // The top byte is set to full, so the deposit colour is opaque whatever the alpha slider says.
    FLoading.UpdateDepositColor(0xFF000000u | (ColorToColor32(color) & 0xFFFFFFu), true);
    SaveCurrentColorProfile();
    FHost->ResetIdle();
}

// Rebuilds the loading from the first pans by itself. Mode 1 dabs pan 0 at 0.6; mode 2 dabs pan 1
// at 0.65 and then pan 0 at 0.5; mode 3 starts with pan 2 at 0.8. The strongest dab comes first
// and the weaker ones go over it. Pans the palette does not have are skipped. The mode is used as
// an index, so it must lie between 0 and 3.
void TFrColors::MakeSimpleDipLoading(TCaptureMode mode)
{
    static const std::vector<std::pair<int, float>> dips[] = {{}, {{0, 0.6f}}, {{1, 0.65f}, {0, 0.5f}}, {{2, 0.8f}, {1, 0.65f}, {0, 0.5f}}};
    const auto& list = dips[std::size_t(mode)];
    // Mode 0 has no dabs and returns before the clearing, so the present loading stays.
    if (list.empty()) return;
    FLoading.Clear();
    for (const auto& [pan, strength] : list)
        if (pan < int(FPalette->Colors.size()))
            FLoading.DabLoadColor(FPalette->Colors[std::size_t(pan)], FModel.ValueF(sFrameSlider_Alpha), strength, 0.1,
                                  FHost->ArtworkAlphaMode(), false, false);
    RefreshLoadingBars();
}

// Shows a colour in the pickers without loading it. The alpha slider follows only where the user
// sets the alpha: in the user mode and on an artwork with alpha. In the other cases it keeps its
// value.
void TFrColors::AssignColorToUI(const TVector4f& c)
{
    if (FLoading.SourceAlphaMode() == TSourceAlphaMode::aaUserAlpha &&
        FHost->ArtworkAlphaMode() != TArtworkAlphaMode::laAlphaFromRGB)
        FModel.SetValue(sFrameSlider_Alpha, c.a);
    FRing->SelectColor(Vector4fToColor(c));
    FRGB->SetColor(Vector4fToColor(c));
    FUIColor = c;
}

// To be called after the loading has changed. It brings both bars, the loading window and the
// brush-pen page to the same state.
void TFrColors::RefreshLoadingBars()
{
    FBaseBar->Attach(&FLoading.Base());  // re-renders from the loading's stops
    {
        // The handler is taken off while the stops are set, so that this refresh is not reported
        // as an edit by the user, and put back straight after.
        auto change = std::move(FWorkingBar->OnChange);
        FWorkingBar->SetGradient(FLoading.Working().Stops());
        FWorkingBar->OnChange = std::move(change);
    }
    FBaseBar->SetRYBMode(FRYBMode);
    FWorkingBar->SetRYBMode(FRYBMode);
    if (FLoadingWindow) FLoadingWindow->MirrorBars();
    // The page's bar is left alone while the page is hidden. MirrorToBrushPenPage fills it when
    // the page opens.
    if (FWacomSimplePaintingMode) {
        FBrushPenPage->GradientEditor_Wacom()->SetGradient(FLoading.Base().Stops());
        FBrushPenPage->GradientEditor_Wacom()->SetRYBMode(FRYBMode);
    }
}

// ---- the brush-pen page ----------------------------------------------------------------------------

void TFrColors::WireBrushPenPage()
{
    // Connects the simple page to the same methods as the full panel, so its pans are pressed,
    // held and released like the others. The inkstone and towel remember the whole level at the
    // press, and the release works from that.
    TBrushPenPage& page = *FBrushPenPage;
    TmbColorPalette& pans = *page.mbColorPalette_wacom();
    pans.OnPress = [this](const TPickPress& p) { SourcePressed(TSource::BrushPenPalette, p); };
    pans.OnHeldMove = [this](const TPickPress& p) { SourceHeld(p); };
    pans.OnRelease = [this] { SourceReleased(); };
    pans.OnHover = [this] { FHost->ResetIdle(); };
    auto say = [](const std::string& line) {
        if (TConsole* c = Console()) c->DebugMsg(line);
    };
    // Held, the inkstone wets and the towel dries the brush by a level at least.
    QObject::connect(page.Image32Inkstone(), &QToolButton::pressed, this, [this, say] {
        if (TVeryEasyWetness* ink = FHost->VeryEasyWetness()) FLastEasyLevel = int(std::lround(ink->VeryEasyWetness));
        FInkstoneDown = true;
        say("Image32InkstoneMouseDown");
    });
    QObject::connect(page.Image32Inkstone(), &QToolButton::released, this, [this] { BrushPenWetnessToolReleased(true); });
    QObject::connect(page.Image32_TowelVE(), &QToolButton::pressed, this, [this] {
        if (TVeryEasyWetness* ink = FHost->VeryEasyWetness()) FLastEasyLevel = int(std::lround(ink->VeryEasyWetness));
        FTowelVEDown = true;
    });
    QObject::connect(page.Image32_TowelVE(), &QToolButton::released, this, [this] { BrushPenWetnessToolReleased(false); });
    QObject::connect(page.SpeedButton_Eraser(), &QToolButton::clicked, this, [this, say](bool down) {
        say("SpeedButton_EraserClick()");
        // The click goes to the model, and ModelChanged sets the button from there. Setting a
        // button from code does not count as a click in Qt, so this does not run in a circle.
        FModel.SetChecked(sSpeedButton_Eraser, down);
    });
    // The subscription tells of changes, so the state at the start has to be fetched once.
    page.SpeedButton_Eraser()->setChecked(FModel.Checked(sSpeedButton_Eraser));
}

// Finishes a press on the inkstone or the towel by setting the level it should at least have
// reached.
void TFrColors::BrushPenWetnessToolReleased(bool inkstone)
{
    bool& down = inkstone ? FInkstoneDown : FTowelVEDown;
    // Reads and clears the flag in one step. A release without a press before it, or a second one,
    // does nothing.
    if (!std::exchange(down, false)) return;
    TVeryEasyWetness* ink = FHost->VeryEasyWetness();
    if (!ink) return;
    const float now = ink->VeryEasyWetness;
    // Moves at least one level from where the press began, or further if holding has done so. From
    // level 3 the inkstone gives 4, or 5.2 if it already stands there; the towel gives 2 or less.
    // The towel stops at 1: from level 1 the smaller value would be 0, and 1 is kept.
    SetVeryEasyLevel(inkstone ? std::max(float(FLastEasyLevel + 1), now) : std::max(std::min(float(FLastEasyLevel - 1), now), 1.0f));
    char line[64];
    std::snprintf(line, sizeof line, "%s VEWetness %.1f", inkstone ? "Image32InkstoneMouseUp" : "Image32_TowelVEMouseUp",
                  double(ink->VeryEasyWetness));
    if (TConsole* c = Console()) c->DebugMsg(line);
}

// Sets the ink, the setting and the page's display together. The setting receives the value the
// ink holds after the call, not the level that was asked for. Without very-easy wetness in the
// host nothing happens.
void TFrColors::SetVeryEasyLevel(float level)
{
    TVeryEasyWetness* ink = FHost->VeryEasyWetness();
    if (!ink) return;
    // The brush first: the settings window's slider may already show this level while the ink
    // ran down since, and a value it already holds would not reach the brush again.
    ink->SetVeryEasyWetness(level);
    FModel.SetValue(sFrameSlider_VeryEasyWetness, ink->VeryEasyWetness);
    DisplayWetnessInSimpleUI(ink->ValueBeforeConsumption, ink->EasyLevelConsumed);
}

// Two settings decide whether painting uses up the ink, one for the brush-pen page and one for the
// full panel. It therefore has to run again when the page is switched as well as when the page's
// own setting changes.
void TFrColors::ApplyInkConsumption()
{
    TVeryEasyWetness* ink = FHost->VeryEasyWetness();
    if (!ink) return;
    ink->UseConsumption = FWacomSimplePaintingMode ? FModel.Checked(sscGPToggleSwitch_BrushPen_ConsumingInk)
                                                   : FModel.Checked(sCheckBox_Consumption);
}

// Copies the pans and the gradient to the simple page while it shows. The selection is dropped
// because the pans may be different ones.
void TFrColors::MirrorToBrushPenPage()
{
    if (!FWacomSimplePaintingMode) return;
    TmbColorPalette& pans = *FBrushPenPage->mbColorPalette_wacom();
    pans.Colors = FPalette->Colors;
    pans.Names = FPalette->Names;
    pans.SetSelectedCell(-1);
    pans.Changed();
    FBrushPenPage->GradientEditor_Wacom()->SetGradient(FLoading.Base().Stops());
    FBrushPenPage->GradientEditor_Wacom()->SetRYBMode(FRYBMode);
}

// Swaps the whole panel for the simple page or back. The mode is stored first because the
// mirroring, the ink consumption and the bars ask for it. The wetness is carried over in both
// directions.
void TFrColors::SetWacomSimplePaintingMode(bool on)
{
    FWacomSimplePaintingMode = on;
    FColorProfileManager->setVisible(!on);
    FScroll->setVisible(!on);
    FBrushPenPage->setVisible(on);
    MirrorToBrushPenPage();
    // The brush goes on as wet as it is, in very-easy levels: the level is the wetness's own
    // (an easy level kept from before may no longer be the brush's).
    const TMasterWetness& wetness = FLoading.MasterWetness();
    SetVeryEasyLevel(float(wetness.GetEasyLevelFromWetness(wetness.Value)));
    ApplyInkConsumption();
}

// Values that are not finite are dropped, because rounding them to an integer has no defined
// result. The bar shows the wetness left, and its threshold marks the level before consumption.
void TFrColors::DisplayWetnessInSimpleUI(float reloadWetness, float wetness)
{
    if (!std::isfinite(reloadWetness) || !std::isfinite(wetness)) return;
    FBrushPenPage->scProgressBar_BrushPenUI_Wetness()->SetValue(int(std::lround(wetness)));
    FBrushPenPage->scProgressBar_BrushPenUI_Wetness()->SetThreshold(int(std::lround(reloadWetness)));
    FBrushPenPage->scGPLabel_BrushPen_Wetness()->setText(QString::asprintf("%.0f", double(wetness)));
}

// ---- adjustments ---------------------------------------------------------------------------------

void TFrColors::AfterAdjustment(int type, float rounded)
{
    // Common end of the four adjustments. The types are 0 lightness, 1 saturation, 2 hue and 3
    // shift. The recorded value is the total adjustment after the step, not the step itself, so a
    // single command says where the adjustment stands.
    RefreshLoadingBars();
    UpdateAdjustmentLabel();
    if (FHost->IsRecording()) {
        const float params[] = {float(type), rounded};
        FHost->RecordCommand('a', params);
    }
}

// The sign is turned for the loading: a drag upwards by one step comes in as +0.05 and is passed
// on as -0.05. The other three adjustments do the same.
void TFrColors::UserLightnessAdjust(float delta)
{
    FLoading.AdjustColorGrdient(-delta);
    AfterAdjustment(0, FLoading.AdjustmentLightness.Value());
}

void TFrColors::UserSaturationAdjust(float delta)
{
    // While this is up, a change of the ring does not take the brush out of the eraser.
    FUserAdjustingLoading = true;
    FLoading.AdjustColorGrdientSaturation(-delta);
    AfterAdjustment(1, FLoading.AdjustmentSaturation.Value());
    FUserAdjustingLoading = false;
}

void TFrColors::UserHueAdjust(float delta)
{
    FLoading.AdjustColorGrdientHue(-delta);
    AfterAdjustment(2, FLoading.AdjustmentHue.Value());
}

void TFrColors::UserShiftAdjust(float delta)
{
    FUserAdjustingLoading = true;
    FLoading.AdjustColorGrdientShift(-delta);
    AfterAdjustment(3, FLoading.AdjustmentShift.Value());
    FUserAdjustingLoading = false;
}

// Takes back the four adjustments and also switches "No Color" off. The label shows "---" as a
// sign of the reset, where UpdateAdjustmentLabel would hide it. A running recording receives a
// zero for each of the types 0 to 3.
void TFrColors::UserResetAdjustment()
{
    FUserAdjustingLoading = true;
    FLoading.ResetAdjustment(false);
    FModel.SetChecked(sSpeedButton_NoColor, false);
    RefreshLoadingBars();
    FLabelAdjustment->setText("---");
    FLabelAdjustment->setVisible(true);
    if (FLoadingWindow) FLoadingWindow->MirrorAdjustmentLabel(*FLabelAdjustment);
    if (FHost->IsRecording())
        for (int type = 0; type < 4; ++type) {
            const float params[] = {float(type), 0};
            FHost->RecordCommand('a', params);
        }
    FUserAdjustingLoading = false;
}

// Goes through the model, so the slider moves along and ModelChanged applies the new value to the
// loading.
void TFrColors::UserMasterAlphaAdjust(float delta)
{
    FModel.SetValue(sFrameSlider_MasterAlpha, FModel.Value(sFrameSlider_MasterAlpha) + delta);
}

void TFrColors::UserClearLoading()
{
    FLoading.Clear();
    RefreshLoadingBars();
    // The profile keeps what it held, so "Revert" can bring it back; its thumbnail shows the
    // cleared loading until then.
    SetRevertLoadingEnabled(true);
    UpdateColorThumbnail(FColorSets.CurrentProfile());
}

// Selecting the current preset again reloads its stored gradient over the changed one. The button
// is hidden afterwards even if there was no preset to load or it could not be read.
void TFrColors::RevertLoading()
{
    if (FColorSets.CurrentProfile() >= 0) SelectColorProfile(FColorSets.CurrentProfile());
    SetRevertLoadingEnabled(false);
}

void TFrColors::SetRevertLoadingEnabled(bool v)
{
    FRevertButton->setVisible(v);
    if (FLoadingWindow) FLoadingWindow->Button_Revert_Loading_Change()->setVisible(v);
}

// Asks whether the button was hidden on purpose. Testing for visibility instead would give false
// whenever the panel itself is not on the screen.
bool TFrColors::RevertLoadingEnabled() const { return !FRevertButton->isHidden(); }

// Tells the panel about the loading window and brings the window up to date at once. The panel
// uses this pointer at each refresh and deletes the window in its destructor, so null has to be
// passed before a window goes away by itself.
void TFrColors::SetLoadingWindow(TFormColorLoadingUI* window)
{
    FLoadingWindow = window;
    if (!window) return;
    window->Button_Revert_Loading_Change()->setVisible(RevertLoadingEnabled());
    window->MirrorBars();
    window->MirrorAdjustmentLabel(*FLabelAdjustment);
}

void TFrColors::WireLoadingDrag(TGradientEditor& bar, std::function<void(int type, float delta)> mirror)
{
    // Up/down adjusts lightness, left/right shifts; with Ctrl saturation and hue. The first
    // direction moved locks the axis for the drag.
    struct TDrag {
        QPointF Origin, Done;
        int Axis = 0;  // 0 not yet chosen, 1 vertical, 2 horizontal
        bool Sat = false;
    };
    // Shared by the two handlers of this bar and freed together with them. Each bar wired here
    // gets a drag state of its own. Ctrl is read at the press alone, so pressing or letting it go
    // during the drag does not change what is adjusted.
    auto drag = std::make_shared<TDrag>();
    bar.OnMouseDown = [drag](QMouseEvent* e) {
        *drag = TDrag{e->position(), QPointF(0, 0), 0, bool(e->modifiers() & Qt::ControlModifier)};
    };
    bar.OnMouseMove = [this, drag, mirror = std::move(mirror)](QMouseEvent* e) {
        // Moves without the left button are not part of a drag.
        if (!(e->buttons() & Qt::LeftButton)) return;
        // With a sensitivity of 1, a distance of 150 pixels counts as 1.0; a higher sensitivity
        // value needs a longer way for the same change.
        const QPointF d = (e->position() - drag->Origin) / (150.0 * FDragSensitivity);
        // The axis is chosen after more than 0.02, which is 3 pixels at a sensitivity of 1, so a
        // shaky click adjusts nothing. An exact diagonal counts as vertical.
        if (drag->Axis == 0 && std::hypot(d.x(), d.y()) > 0.02) drag->Axis = std::abs(d.y()) >= std::abs(d.x()) ? 1 : 2;
        auto apply = [&](int type, float delta) {
            // The position in this table is the adjustment type, in the order AfterAdjustment
            // records it: lightness, saturation, hue, shift.
            static constexpr void (TFrColors::*adjust[])(float) = {&TFrColors::UserLightnessAdjust, &TFrColors::UserSaturationAdjust,
                                                                   &TFrColors::UserHueAdjust, &TFrColors::UserShiftAdjust};
            (this->*adjust[type])(delta);
            if (mirror) mirror(type, delta);
        };
        if (drag->Axis == 1) {
            const double up = std::round(-d.y() / 0.05) * 0.05;  // steps of 0.05
            // Only the part not yet applied is passed on. At a sensitivity of 1, 12 pixels up are
            // 0.08 and round to 0.10; with 0.05 already done, another 0.05 is applied. Moving back
            // gives a negative difference. The exact comparison works because equal steps come
            // from the same calculation.
            if (up != drag->Done.y()) {
                apply(drag->Sat ? 1 : 0, float(up - drag->Done.y()));
                drag->Done.setY(up);
            }
        } else if (drag->Axis == 2) {
            const double step = drag->Sat ? 0.05 : 0.1;
            // Moving left counts as positive. 10 pixels are about 0.067 at a sensitivity of 1,
            // which becomes 0.1 for the shift and 0.05 for the hue with its finer steps.
            const double left = std::round(-d.x() / step) * step;
            if (left != drag->Done.x()) {
                apply(drag->Sat ? 2 : 3, float(left - drag->Done.x()));
                drag->Done.setX(left);
            }
        }
    };
}

void TFrColors::ToggleNoColor() { FModel.SetChecked(sSpeedButton_NoColor, !FModel.Checked(sSpeedButton_NoColor)); }

bool TFrColors::NoColorOn() const { return FModel.Checked(sSpeedButton_NoColor); }

// The result is read back from the model, so the caller gets the setting as it now stands rather
// than the plain sum.
float TFrColors::DepositionBlendStep(float delta)
{
    FModel.SetValue(sFrameImageSlider_Color_Blend, FModel.Value(sFrameImageSlider_Color_Blend) + delta);
    return FModel.ValueF(sFrameImageSlider_Color_Blend);
}

bool TFrColors::SelectColorPreset(int index) { return SelectColorProfile(index); }

// The label is hidden while no adjustment is in force. The loading window takes over its text and
// state.
void TFrColors::UpdateAdjustmentLabel()
{
    FLabelAdjustment->setText(QString::fromStdString(FLoading.ConsolidatedAdjustmentAsString()));
    FLabelAdjustment->setVisible(!FLoading.AdjustmentsAreAllZeros());
    if (FLoadingWindow) FLoadingWindow->MirrorAdjustmentLabel(*FLabelAdjustment);
}

// Writes the whole loading as commands, after which nothing is pending. The flag goes up again
// with the next pick or edit of the base bar.
void TFrColors::RecordColorLoading()
{
    for (const TLoadingCommand& c : ColorLoadingCommands(FLoading)) FHost->RecordCommand(c.Command, c.Params);
    FRecordingColorLoadingPending = false;
}

void TFrColors::RecordAdjustments()
{
    for (const TLoadingCommand& c : AdjustmentCommands(FLoading)) FHost->RecordCommand(c.Command, c.Params);
}

// A recording begins with the loading and the adjustments already in force, as neither would
// otherwise appear in it until it changed.
void TFrColors::OnRecordingStarted()
{
    RecordColorLoading();
    RecordAdjustments();
}

// The namespace has to be written out, because the plain name would find this method itself. The
// bars are redrawn only if the function reports success.
void TFrColors::LoadColorLoadingNode(int stop, int r, int g, int b)
{
    if (quillora::LoadColorLoadingNode(FLoading, stop, r, g, b)) RefreshLoadingBars();
}

// Applies an adjustment given as type and value. Unlike the methods for the user's own adjustments
// it records nothing; a command that is not accepted leaves the bars and the label alone.
void TFrColors::PerformAdjustComand(int type, float value)
{
    if (!quillora::PerformAdjustComand(FLoading, type, value)) return;
    RefreshLoadingBars();
    UpdateAdjustmentLabel();
}

void TFrColors::SetDepositionParam(int type, float value) { quillora::SetDepositionParam(FModel, type, value); }

TVector2f TFrColors::BlendParams() const { return {FModel.ValueF(sFrameImageSlider_Color_Blend), 0}; }

// The mode is stored before the refresh at the end, which hands it on to the bars. A call with the
// mode already in force returns early and saves the redrawing.
void TFrColors::SetRYBMode(bool v)
{
    if (v == FRYBMode) return;
    FRYBMode = v;
    FLoading.SetRYBMode(v);
    for (TPickSurface* s : {static_cast<TPickSurface*>(FHexa), static_cast<TPickSurface*>(FRing),
                            static_cast<TPickSurface*>(FPalette), static_cast<TPickSurface*>(FPaletteSliders)})
        s->SetRYBMode(v);
    RefreshLoadingBars();
}

// Nodes need room below the ramp, so the bar's fixed height changes with them; without nodes it is
// 16 pixels. The tooltip gains or loses the instructions for editing.
void TFrColors::SetWithEditNodes(bool v)
{
    FWithEditNodes = v;
    FBaseBar->SetRenderNodes(v);
    FBaseBar->setFixedHeight(v ? FBaseBar->HeightWithRenderNode() + 6 : 16);
    FBaseBar->setToolTip(GradientBaseHint(v));
}

// ---- host window ---------------------------------------------------------------------------------

TFormColors::TFormColors(TFrColors& frame, QWidget* parent) : TFormDockableRollUp(parent), FFrame(frame)
{
    setObjectName("FormColors");
    SetCaption(PanelTr("Paint Load"));
    // The window shows the panel it is given and keeps a reference to it for the callback below,
    // so the panel has to exist for as long as the window can be shown.
    SetContentFrame(&frame);
    OnAfterShow = [this] { FFrame.MyOnAfterShow(); };  // runs its work once
}

} // namespace quillora
