/*
 * Builds the layers panel and keeps it in step with the painting, in both directions. Edits made
 * in the sliders, the list, the eyes and the properties dialog go into the artwork or through the
 * host's commands, and a timer compares the layers with a snapshot of what is shown and rebuilds
 * the rows on a difference. The list, the alpha sliders and the snapshot share one index, which is
 * the layer's index. Blend values and base colour live in the artwork and are mirrored in settings
 * rows, so writes need signal blockers, equality tests and two flags to stop an echo from running
 * back. The sections have to be built before the rows are bound, and the rows bound before the
 * first sync.
 */
#include "panels/layers/FrLayers.h"

#include "engine/artwork/LayerManager.h"
#include "engine/artwork/Paper.h"
#include "engine/display/PaintDisplay.h"
#include "engine/session/PaintingSession.h"
#include "foundation/Console.h"
#include "foundation/Finally.h"
#include "foundation/Language.h"
#include "foundation/ui/MessageForm.h"
#include "foundation/ui/ModalAnswerer.h"
#include "foundation/ui/UIHelpers.h"
#include "panels/PanelPlace.h"
#include "panels/RollUpPanel.h"
#include "panels/colors/ColorWindows.h"
#include "panels/refimage/UIRefImage.h"
#include "panels/widgets/Buttons.h"
#include "params/SettingsModel.h"

#include <QActionGroup>
#include <QCheckBox>
#include <QDataStream>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace quillora {

namespace {

// Copies the picture pixel by pixel into an image Qt can show. An empty bitmap gives a null image,
// which MakeThumbnail takes as a layer without a picture.
QImage ToImage(const TBitmap32& b)
{
    if (b.Empty()) return {};
    QImage image(b.Width(), b.Height(), QImage::Format_ARGB32);
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x) {
            image.setPixel(x, y, QRgb(b.Pixel(x, y)));  // both 0xAARRGGBB
        }
    return image;
}

QToolButton* Button(QWidget* parent, const char* name, const QString& text, const QString& hint)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(text);
    b->setToolTip(hint);
    b->setAccessibleName(text.isEmpty() ? hint : text);
    return b;
}

// A slider in whole percents that stands for a value from 0 to 1. Its users divide by 100 on
// reading and round on writing, so position 37 is 0.37 and 0.375 is shown as 38.
QSlider* UnitSlider(QWidget* parent, const char* name, const QString& caption)
{
    auto* s = new QSlider(Qt::Horizontal, parent);
    s->setObjectName(QString::fromLatin1(name));
    s->setRange(0, 100);
    s->setToolTip(caption);
    s->setAccessibleName(caption);
    return s;
}

} // namespace

// ---------------------------------------------------------------- layer control

TUILayerCtrl::TUILayerCtrl(int layerId, QWidget* parent) : QWidget(parent), FLayerID(layerId)
{
    setObjectName(QStringLiteral("UILayerCtrl_%1").arg(layerId));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    FSlider = new QSlider(Qt::Vertical, this);
    FSlider->setObjectName(QStringLiteral("GaugeBar_Layer_Alpha"));
    FSlider->setRange(0, SliderMax);
    FSlider->setSingleStep(1);
    FSlider->setPageStep(1);
    FSlider->setValue(SliderMax);
    FSlider->setAccessibleName(Tr("Alpha"));
    layout->addWidget(FSlider, 0, Qt::AlignHCenter);
    // Connected after the start value is set, so building the control reports nothing. The call to
    // Changed that follows finds no OnAlphaSliderChange yet and therefore just fills in the
    // tooltip.
    QObject::connect(FSlider, &QSlider::valueChanged, this, [this] { Changed(); });
    Changed();
}

float TUILayerCtrl::Alpha() const { return float(FSlider->value()) / float(SliderMax); }

// Shows an alpha without reporting it: the signal is blocked, so a value coming from the layer is
// not sent back to it as an edit. Values outside 0..1 are clamped and the rest go to the nearest
// slider step, which means Alpha() may differ slightly from what was passed in.
void TUILayerCtrl::SetAlpha(float alpha)
{
    const QSignalBlocker block(FSlider);
    FSlider->setValue(int(std::lround(std::clamp(alpha, 0.0f, 1.0f) * SliderMax)));
    // Changed does not run while the signal is blocked, so the tooltip has to be brought up to
    // date here.
    FSlider->setToolTip(Tr("Alpha") + QString::asprintf(" = %.2f", double(Alpha())));
}

// Runs for changes the painter makes with the slider. The layer id goes along with the alpha
// because the panel uses one handler for its whole column of sliders.
void TUILayerCtrl::Changed()
{
    FSlider->setToolTip(Tr("Alpha") + QString::asprintf(" = %.2f", double(Alpha())));
    if (OnAlphaSliderChange) OnAlphaSliderChange(Alpha(), FLayerID);
}

// ---------------------------------------------------------------- layer list

TThumbLayers::TThumbLayers(QWidget* parent) : QTreeView(parent)
{
    setObjectName(QStringLiteral("VDT"));
    setAccessibleName(Tr("Layers"));
    setModel(&FModel);
    setRootIsDecorated(false);
    setHeaderHidden(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::InternalMove);
    setIconSize(QSize(ThumbSide, ThumbSide));
    setUniformRowHeights(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

// The current row, which is also the index of a layer, or -1 when nothing is current.
int TThumbLayers::SelectedRow() const
{
    const QModelIndex i = currentIndex();
    return i.isValid() ? i.row() : -1;
}

// Turns a drop position into the index the dragged layer will have after the move, or -1 when it
// would stay where it is. The upper half of a row means before it, the lower half after it. With
// four rows and row 0 dragged, the lower half of row 2 gives 2 and its upper half gives 1; with
// row 3 dragged, the upper half of row 1 gives 1 and its lower half gives 2.
int TThumbLayers::DropDestination(const QPoint& pos) const
{
    const int source = SelectedRow();
    const int rows = FModel.rowCount();
    if (source < 0 || rows < 2) return -1;
    QModelIndex over = indexAt(pos);
    int target;
    bool after;
    if (!over.isValid()) {
        // Below the last row: after it; above the first: before it.
        if (pos.y() < 0) {
            target = 0;
            after = false;
        } else {
            target = rows - 1;
            after = true;
        }
    } else {
        target = over.row();
        const QRect r = visualRect(over);
        after = pos.y() >= r.center().y();
    }
    if (target == source) return -1;
    // Right after the row before it, or right before the row after it: it stays.
    if (after && target == source - 1) return -1;
    if (!after && target == source + 1) return -1;
    // Taking the dragged row out moves the rows below it up by one. A target above the source
    // keeps its number, while a target below it has moved, hence the 1 added in one direction and
    // subtracted in the other.
    if (target < source) return after ? target + 1 : target;
    return after ? target : target - 1;
}

bool TThumbLayers::OwnRows(const QMimeData* data) const
{
    // The list's own drag: the model's row data, of the selected row.
    const QString format = FModel.mimeTypes().value(0);
    if (!data || !data->hasFormat(format)) return false;
    // Qt's item drag data starts with the row and column of the first dragged item, and those two
    // numbers are as much as is needed here. Data too short to hold them leaves the stream in an
    // error state, and the drag is refused.
    QByteArray bytes = data->data(format);
    QDataStream stream(&bytes, QIODevice::ReadOnly);
    int row = -1, column = -1;
    stream >> row >> column;
    return stream.status() == QDataStream::Ok && row == SelectedRow();
}

void TThumbLayers::dragEnterEvent(QDragEnterEvent* e)
{
    if (!OwnRows(e->mimeData())) {
        e->ignore();
        return;
    }
    // The base class runs first for its own drag state, and the event is accepted afterwards, so
    // that its verdict does not stand in the way of a drag that OwnRows has let through.
    QTreeView::dragEnterEvent(e);
    e->acceptProposedAction();
}

void TThumbLayers::dragMoveEvent(QDragMoveEvent* e)
{
    if (!OwnRows(e->mimeData())) {
        e->ignore();
        return;
    }
    // The base class places the drop indicator but may ignore the event over a row, since
    // RebuildRows gives the items no drop flag. Accepting after it keeps the whole row a valid
    // target, which DropDestination needs to tell upper half from lower half.
    QTreeView::dragMoveEvent(e);
    e->acceptProposedAction();
}

void TThumbLayers::dropEvent(QDropEvent* e)
{
    // Only rows of this list move, and only by the layers' own command: the rows follow the
    // layers afterwards.
    if (!OwnRows(e->mimeData())) {
        e->ignore();
        return;
    }
    const int source = SelectedRow();
    const int dst = DropDestination(e->position().toPoint());
    // With the action set to ignore, the view does not see the drag as a finished move and so does
    // not delete the source row itself. The base handler is left out for the same reason: the
    // model must change through RebuildRows, after the layers have moved.
    e->setDropAction(Qt::IgnoreAction);
    e->accept();
    if (dst < 0 || dst == source) return;
    if (OnMoveLayer) OnMoveLayer(source, dst);
}

// ---------------------------------------------------------------- properties

TDialogLayerProperties::TDialogLayerProperties(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("DialogLayerProperties"));
    setWindowTitle(Tr("Layer Properties"));
    auto* form = new QFormLayout(this);
    FName = new QLineEdit(this);
    FName->setObjectName(QStringLiteral("Edit_LayerName"));
    FName->setAccessibleName(Tr("Name"));
    form->addRow(Tr("Name"), FName);
    FOpacity = new QDoubleSpinBox(this);
    FOpacity->setObjectName(QStringLiteral("FrBarSpinEdit2_LayerOpacity"));
    FOpacity->setAccessibleName(Tr("Opacity"));
    FOpacity->setRange(0.0, 1.0);
    FOpacity->setSingleStep(0.1);
    FOpacity->setDecimals(2);
    form->addRow(Tr("Opacity"), FOpacity);
    FVisible = new QCheckBox(Tr("Visible"), this);
    FVisible->setObjectName(QStringLiteral("CheckBox_LayerVisible"));
    form->addRow(FVisible);
    // Visibility is reported at the moment it is toggled, so the canvas can follow while the
    // dialog is open. Name and opacity are read once, through GetLayerProperties, after the dialog
    // has closed.
    QObject::connect(FVisible, &QCheckBox::toggled, this, [this](bool on) {
        if (OnVisibleChange) OnVisibleChange(on);
    });
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(Tr("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("OK"));
    ok->setDefault(true);
    buttons->addButton(Tr("Cancel"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("Cancel"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
}

// Fills the dialog before it is shown. The check box is blocked because its first value is not an
// edit and must not reach OnVisibleChange.
void TDialogLayerProperties::AssignLayerProperties(const TLayerProperties& p, int index, bool isEditingName)
{
    FCurrentLayer = index;
    const QSignalBlocker block(FVisible);
    FName->setText(QString::fromStdString(p.Name));
    FOpacity->setValue(double(p.Opacity));
    FVisible->setChecked(p.Visible);
    FEditingName = isEditingName;
}

// The opacity comes back as the spin box holds it, with two decimals: a layer at 0.337 is shown as
// 0.34 and returns 0.34 on OK.
TLayerProperties TDialogLayerProperties::GetLayerProperties() const
{
    return {FName->text().toStdString(), float(FOpacity->value()), FVisible->isChecked()};
}

void TDialogLayerProperties::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // When the dialog was opened from the name column, the name is selected as a whole so that
    // typing replaces it at once.
    if (FEditingName) {
        FName->setFocus();
        FName->selectAll();
    }
}

// ---------------------------------------------------------------- the panel

TFrLayers::TFrLayers(TPaintingSession& session, TLayersPanelHost& host, QWidget* parent)
    : QWidget(parent), FSession(session), FHost(host)
{
    setObjectName(QStringLiteral("FrLayers"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("ScrollBox"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);
    auto* content = new QWidget(scroll);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(2, 2, 2, 2);
    column->setSpacing(2);
    column->addWidget(MakeLayersSection());
    column->addWidget(MakeControlsSection());
    auto* overlay = new TRollUpPanel(content, "scExPanel_Overlay", Tr("Ref. Image (Overlay)"));
    FOverlayHost = overlay->Content();
    overlay->SetRollUpState(true);
    column->addWidget(overlay);
    column->addWidget(MakeBigRefSection());
    column->addWidget(MakeUnderlaySection());
    column->addStretch(1);
    scroll->setWidget(content);
    // The sections and the scroll position as the painter left them.
    TSettingsModel& model = FSession.Settings();
    // This follows the building of the sections, which roll themselves up by default, so a kept
    // state has the last word. The names have to match the object names given to the sections,
    // because Section looks them up by name and a name that is not found is passed over.
    for (const auto& [name, id] : {std::pair{"scExPanel_Layers", TSettingId::sscExPanel_Layers}, std::pair{"scExPanel_Layers_Controls", TSettingId::sscExPanel_Layers_Controls},
                                   std::pair{"scExPanel_Overlay", TSettingId::sscExPanel_Overlay}, std::pair{"scExPanel_Underlay", TSettingId::sscExPanel_Underlay},
                                   std::pair{"scExPanel_BigRef", TSettingId::sscExPanel_BigRef},
                                   std::pair{"scExPanel_RefImage_PosScale", TSettingId::sscExPanel_RefImage_PosScale}})
        if (TRollUpPanel* s = Section(name)) KeepRollUpState(*s, model, id);
    FScrollPlace = new TScrollPlace(*scroll, model, TSettingId::sFrLayers_ScrollPos);
    // The order of these two calls matters. BindRows carries the stored blend and base colour into
    // the artwork, and SyncFromLayers then copies the artwork's values into the rows; the other
    // way round, the stored values would be overwritten before they were used.
    BindRows();
    SyncFromLayers();
    // Layers come, go and change places with a notice from the layer manager (the window binds
    // it); names, alphas and visibility change without one (an undo, a load), and are looked for.
    FSyncTimer.setInterval(250);
    QObject::connect(&FSyncTimer, &QTimer::timeout, this, [this] { SyncFromLayers(); });
    FSyncTimer.start();
}

// The subscriber holds a pointer to this panel and its sliders, so it has to leave the settings
// before they are gone. The session must still be alive at this point.
TFrLayers::~TFrLayers() { FSession.Settings().Unsubscribe(FRowsToken); }

namespace {

struct TSliderRow {
    TSettingId Id;
    const char* Name;
};

} // namespace

namespace {

// The artwork's blend values in order: overall blend, gouache, gouache transparency.
constexpr std::array<TSettingId, 3> BlendRows{TSettingId::sFrameImageSlider_Layer_Overall_Blend,
                                              TSettingId::sFrameImageSlider_Layer_Pale_Transparency,
                                              TSettingId::sFrameImageSlider_Pale_Color_Fade_Thres};

} // namespace

// Ties the controls to their settings rows. Stored values are put in place first and most signals
// connected after that, so that starting up does not count as an edit; the subscription comes last
// and brings later changes of the rows back to the controls.
void TFrLayers::BindRows()
{
    // The blend sliders and the base colour edit the artwork's own values (saved with the
    // document, and what every renderer of it reads, the window's and the headless one alike).
    // Their rows keep the last values shown for the next start, which brings them into the
    // painting it opens (now, and when the stored values are restored); a document opened
    // brings its own, which the rows then follow. The stain slider and the merge choices are
    // the panel's and kept in their settings rows.
    TSettingsModel& m = FSession.Settings();
    for (TSettingId id : BlendRows) ApplyArtworkRow(id, false);
    ApplyArtworkRow(TSettingId::sFrLayers_FrColorButton_PaperBaseColor, false);
    for (QSlider* s : {FOverallBlend, FGouache, FGouacheTrans})
        QObject::connect(s, &QSlider::valueChanged, this, [this] { ApplyBlendSliders(); });
    const std::pair<QSlider*, TSettingId> sliders[] = {{FStain, TSettingId::sFrameImageSlider_Stain_fr_Bottom}};
    for (auto [slider, id] : sliders) {
        {
            // Blocked so that showing a stored value does not come back as a new one, rounded to a
            // whole percent, should the slider be connected already.
            const QSignalBlocker block(slider);
            slider->setValue(int(std::lround(m.Value(id) * 100)));
        }
        QObject::connect(slider, &QSlider::valueChanged, this,
                         [this, id](int v) { FSession.Settings().SetValue(id, double(v) / 100.0); });
    }
    SetDontWarnLayerMerge(m.Checked(TSettingId::sWarnLayerMerge));
    SetSettleBeforeMerge(m.Checked(TSettingId::sSettlePaintOnMerge));
    QObject::connect(FSettleOnMerge, &QAction::toggled, this,
                     [this](bool on) { FSession.Settings().SetChecked(TSettingId::sSettlePaintOnMerge, on); });
    // The array of sliders is captured by value, since the local one ends with this function while
    // the subscriber lives on. The sliders are brought up to date before the switch because
    // ApplyStain reads the stain from its slider and not from the value in the notice.
    FRowsToken = m.Subscribe([this, sliders](TSettingId id, double value) {
        for (auto [slider, sid] : sliders)
            if (sid == id && slider->value() != int(std::lround(value * 100))) {
                // The notice that follows the painter's own move does not get this far: position
                // 37 stores 0.37, which rounds to 37 again, so the slider already agrees. A change
                // from elsewhere moves the slider with its signal blocked, and so is not written
                // back.
                const QSignalBlocker block(slider);
                slider->setValue(int(std::lround(value * 100)));
            }
        switch (id) {
        case TSettingId::sFrameImageSlider_Layer_Overall_Blend:
        case TSettingId::sFrameImageSlider_Layer_Pale_Transparency:
        case TSettingId::sFrameImageSlider_Pale_Color_Fade_Thres:
        case TSettingId::sFrLayers_FrColorButton_PaperBaseColor:
            // While SyncArtworkValues copies the artwork into the rows, their notices must not run
            // back into the artwork, or it would take on a value rounded to the row's step.
            if (!FTakingArtworkValues) ApplyArtworkRow(id, true);
            break;
        case TSettingId::sFrameImageSlider_Stain_fr_Bottom: ApplyStain(); break;
        case TSettingId::sWarnLayerMerge:
            // The setter writes the same row again, so it is called on a real difference only;
            // otherwise notice and setter could call each other without end.
            if (FDontWarnLayerMerge != (value != 0)) SetDontWarnLayerMerge(value != 0);
            break;
        case TSettingId::sSettlePaintOnMerge:
            if (SettleBeforeMerge() != (value != 0)) SetSettleBeforeMerge(value != 0);
            break;
        default: break;
        }
    }, true);
    // The stain reaches the simulation when the painter moves it (its multiplier keeps the
    // simulation's own start value until then).
}

void TFrLayers::ApplyStain()
{
    // Stain from settled paint 0..1 is the source multiplier 0.5..1.
    const double x = double(FStain->value()) / 100.0;
    FSession.Settings().SetValue(TSettingId::sFrameSlider_Stain_Src_Multiplier, (x - 0.5) * 2 * 0.25 + 0.75);
}

// Finds a section by object name anywhere below the panel. The result is null for an unknown name,
// so callers test it.
TRollUpPanel* TFrLayers::Section(const char* objectName) const
{
    return findChild<TRollUpPanel*>(QString::fromLatin1(objectName));
}

void TFrLayers::ShowPictureSections()
{
    // False opens a section and true rolls it up.
    for (const char* name : {"scExPanel_Overlay", "scExPanel_Underlay"})
        if (TRollUpPanel* s = Section(name)) s->SetRollUpState(false);
}

void TFrLayers::Log(const std::string& line) const
{
    // The callback takes the line in place of the console. With neither of them the line is
    // dropped.
    if (OnLog) OnLog(line);
    else if (auto* c = Console()) c->Display(line);
}

// Builds three columns: the alpha sliders, the list with its toolbar, and the clear, swap and
// merge buttons. The commands go to the host, by name or by layer index, and the list is not
// touched here; it follows once SyncFromLayers sees the layers change.
QWidget* TFrLayers::MakeLayersSection()
{
    auto* section = new TRollUpPanel(this, "scExPanel_Layers", Tr("Layers"));
    auto* grid = new QGridLayout();
    grid->setContentsMargins(0, 0, 0, 0);
    section->ContentLayout()->addLayout(grid);
    // Column 0: the alpha sliders, one per layer, beside the list's rows.
    auto* left = new QWidget(section->Content());
    left->setObjectName(QStringLiteral("GridPanel_LayerUI_Left"));
    FControlColumn = new QVBoxLayout(left);
    FControlColumn->setContentsMargins(0, 0, 0, 0);
    FControlColumn->setSpacing(0);
    // This stretch stays the last item of the column and pushes the sliders up against the list's
    // first rows. AddLayerControl inserts in front of it.
    FControlColumn->addStretch(1);
    grid->addWidget(left, 0, 0);
    // Column 1: the list and its toolbar.
    auto* middle = new QWidget(section->Content());
    middle->setObjectName(QStringLiteral("Panel_ThumbLayers"));
    auto* ml = new QVBoxLayout(middle);
    ml->setContentsMargins(0, 0, 0, 0);
    FList = new TThumbLayers(middle);
    ml->addWidget(FList);
    auto* toolbar = new QWidget(middle);
    toolbar->setObjectName(QStringLiteral("PanelToolbar"));
    auto* tl = new QHBoxLayout(toolbar);
    tl->setContentsMargins(0, 0, 0, 0);
    FMoveUp = Button(toolbar, "Button_Layer_MoveUp", QStringLiteral("\u2191"), Tr("Move layer up"));
    FMoveDown = Button(toolbar, "Button_Layer_MoveDown", QStringLiteral("\u2193"), Tr("Move layer down"));
    FAdd = Button(toolbar, "Button_Layer_Add", QStringLiteral("+"), Tr("Add Layer"));
    FDelete = Button(toolbar, "Button_Layer_Delete", QStringLiteral("\u2212"), Tr("Delete Layer"));
    FMenuButton = Button(toolbar, "Button_Layer_menu", QStringLiteral("\u2026"), Tr("Properties"));
    for (QToolButton* b : {FMoveUp, FMoveDown, FAdd, FDelete, FMenuButton}) tl->addWidget(b);
    tl->addStretch(1);
    ml->addWidget(toolbar);
    grid->addWidget(middle, 0, 1);
    grid->setColumnStretch(1, 1);
    // Column 2: clear, swap and merge.
    auto* right = new QWidget(section->Content());
    right->setObjectName(QStringLiteral("Panel_Right"));
    auto* rl = new QVBoxLayout(right);
    rl->setContentsMargins(0, 0, 0, 0);
    FClear = Button(right, "Button_Clear_ActiveLayer", Tr("Clear"), Tr("Clear Active Layer"));
    auto* clearMenu = new QMenu(FClear);
    clearMenu->setObjectName(QStringLiteral("PM_Clear"));
    // The object name of the item is also the name of the command it runs. The pointer itself is
    // captured, so the name has to be a string literal, which lives as long as the program does.
    auto clearItem = [this](QMenu* menu, const char* name, const QString& text) {
        QAction* a = menu->addAction(text);
        a->setObjectName(QString::fromLatin1(name));
        QObject::connect(a, &QAction::triggered, this, [this, name] { FHost.RunAction(name); });
    };
    clearItem(clearMenu, "Action_Clear_Artwork", Tr("Clear Artwork"));
    clearItem(clearMenu, "Action_Clear_Active_Layer", Tr("Clear Active Layer"));
    QMenu* part = clearMenu->addMenu(Tr("Clear part of active layer"));
    clearItem(part, "Action_ClearActiveLayerWetPaintOnly", Tr("Wet paint only"));
    clearItem(part, "Action_ClearActiveLayerSettledPaintOnly", Tr("Settled paint only"));
    FClear->setMenu(clearMenu);
    // The button itself clears the active layer, and the arrow beside it opens the menu with the
    // other choices.
    FClear->setPopupMode(QToolButton::MenuButtonPopup);
    QObject::connect(FClear, &QToolButton::clicked, this, [this] { FHost.RunAction("Action_Clear_Active_Layer"); });
    const QString swapHint = Tr("Swap Layers") + "\n\n" + Tr("Cycle Layers:") + "\n" + Tr("Hotkey") + ": L";
    FSwap = Button(right, "Button_Layer_Swap", QStringLiteral("\u21c5 1-2"), swapHint);
    FSwap2 = Button(right, "Button_Layer_Swap2", QStringLiteral("\u21c5 2-3"), swapHint);
    // The two swap buttons work on fixed pairs, whatever row is selected. Their captions count
    // layers from 1 and the command counts from 0, so \"1-2\" is the pair 0 and 1.
    QObject::connect(FSwap, &QToolButton::clicked, this, [this] { FHost.LayerSwap(0, 1); });
    QObject::connect(FSwap2, &QToolButton::clicked, this, [this] { FHost.LayerSwap(1, 2); });
    FMerge = Button(right, "Button_Layer_Merge", Tr("Merge"), Tr("Layer Merge"));
    auto* mergeMenu = new QMenu(FMerge);
    mergeMenu->setObjectName(QStringLiteral("PMMerge"));
    FSettleOnMerge = mergeMenu->addAction(Tr("Settle paint on merge"));
    FSettleOnMerge->setObjectName(QStringLiteral("SettlePaintOnMerge"));
    FSettleOnMerge->setCheckable(true);
    FSettleOnMerge->setChecked(true);
    FShowHint = mergeMenu->addAction(Tr("Show hint"));
    FShowHint->setObjectName(QStringLiteral("ShowHintForAction_LayerMerge"));
    FShowHint->setCheckable(true);
    FShowHint->setChecked(true);
    // The menu item says \"show\" while the stored flag says \"do not ask\", so the value is
    // inverted here and again in SetDontWarnLayerMerge.
    QObject::connect(FShowHint, &QAction::toggled, this, [this](bool on) { SetDontWarnLayerMerge(!on); });
    FMerge->setMenu(mergeMenu);
    FMerge->setPopupMode(QToolButton::MenuButtonPopup);
    QObject::connect(FMerge, &QToolButton::clicked, this, [this] { MergeClick(); });
    for (QToolButton* b : {FClear, FSwap, FSwap2, FMerge}) {
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        rl->addWidget(b);
    }
    rl->addStretch(1);
    grid->addWidget(right, 0, 2);

    // ---- the list's toolbar and rows
    QObject::connect(FMoveUp, &QToolButton::clicked, this, [this] {
        // Rows and layers share their index and the top row is 0, so moving up is a swap with s -
        // 1. The range is tested here as well as in UpdateButtons, because -1 stands for no
        // selection.
        const int s = FList->SelectedRow();
        if (s > 0) FHost.LayerSwap(s, s - 1);
    });
    QObject::connect(FMoveDown, &QToolButton::clicked, this, [this] {
        const int s = FList->SelectedRow();
        if (s >= 0 && s + 1 < LayerCount()) FHost.LayerSwap(s, s + 1);
    });
    QObject::connect(FAdd, &QToolButton::clicked, this, [this] { FHost.RunAction("Action_LayerAdd"); });
    QObject::connect(FDelete, &QToolButton::clicked, this, [this] { FHost.RunAction("Action_LayerDelete"); });
    auto* menu = new QMenu(FMenuButton);
    menu->setObjectName(QStringLiteral("PM_Menu"));
    QAction* props = menu->addAction(Tr("Layer Properties..."));
    props->setObjectName(QStringLiteral("Properties1"));
    QObject::connect(props, &QAction::triggered, this, [this] { EditLayerProperties(-1, false); });
    QMenu* clear2 = menu->addMenu(Tr("Clear"));
    clearItem(clear2, "Action_Clear_Artwork", Tr("Clear Artwork"));
    clearItem(clear2, "Action_Clear_Active_Layer", Tr("Clear Active Layer"));
    FMenuButton->setMenu(menu);
    FMenuButton->setPopupMode(QToolButton::InstantPopup);
    FList->OnMoveLayer = [this](int src, int dst) { FHost.LayerMove(src, dst); };
    // The model reports changes made by RebuildRows and MakeThumbnail through this signal too.
    // ItemChanged sorts them out by FSyncing and by the column.
    QObject::connect(&FList->Model(), &QStandardItemModel::itemChanged, this, [this](QStandardItem* i) { ItemChanged(i); });
    QObject::connect(FList, &QTreeView::clicked, this, [this](const QModelIndex& i) {
        if (FSyncing || !i.isValid()) return;
        // Clicking the row that is already active does not send the command again, though the
        // buttons are still refreshed since they depend on the selected row.
        if (i.row() != FSession.Layers().ActiveLayerIndex()) FHost.SetActiveLayer(i.row());
        UpdateButtons();
    });
    QObject::connect(FList, &QTreeView::doubleClicked, this, [this](const QModelIndex& i) {
        // A double click on the eye is left out because the eye is a check box and its clicks
        // already toggle the layer. On the name column the dialog opens with the name selected,
        // elsewhere without.
        if (i.isValid() && i.column() != TThumbLayers::ColEye) EditLayerProperties(i.row(), i.column() == TThumbLayers::ColName);
    });
    return section;
}

// Builds the blend and stain sliders and the two paint switches. The sliders get no value here;
// BindRows supplies it after the sections exist.
QWidget* TFrLayers::MakeControlsSection()
{
    auto* section = new TRollUpPanel(this, "scExPanel_Layers_Controls", Tr("Controls"));
    auto* form = new QFormLayout();
    section->ContentLayout()->addLayout(form);
    FStain = UnitSlider(section->Content(), "FrameImageSlider_Stain_fr_Bottom", Tr("Stain from settled paint"));
    FOverallBlend = UnitSlider(section->Content(), "FrameImageSlider_Layer_Overall_Blend", Tr("Overall Blend"));
    FGouache = UnitSlider(section->Content(), "FrameImageSlider_Layer_Pale_Transparency", Tr("Gouache"));
    FGouacheTrans = UnitSlider(section->Content(), "FrameImageSlider_Pale_Color_Fade_Thres", Tr("Gouache Transparency"));
    form->addRow(Tr("Stain from settled paint"), FStain);
    form->addRow(Tr("Overall Blend"), FOverallBlend);
    form->addRow(Tr("Gouache"), FGouache);
    form->addRow(Tr("Gouache Transparency"), FGouacheTrans);
    FActivePaint = new QCheckBox(Tr("Active paint"), section->Content());
    FActivePaint->setObjectName(QStringLiteral("Switch_Layer_VisibleActivePaint"));
    FActivePaint->setToolTip(Tr("Press Shift to temporarily toggle"));
    FSettledPaint = new QCheckBox(Tr("Settled paint"), section->Content());
    FSettledPaint->setObjectName(QStringLiteral("Switch_Layer_VisibleSettledPaint"));
    // The switches take their state from the display before they are connected, so building the
    // panel does not cause a redraw.
    FActivePaint->setChecked(FSession.Display().ActivePaintVisible);
    FSettledPaint->setChecked(FSession.Display().SettledPaintVisible);
    auto* switches = new QHBoxLayout();
    switches->addWidget(FActivePaint);
    switches->addWidget(FSettledPaint);
    form->addRow(Tr("Visible") + ":", switches);
    QObject::connect(FActivePaint, &QCheckBox::toggled, this, [this](bool on) {
        FSession.Display().ActivePaintVisible = on;
        FHost.LayerLookChanged();
        // The thumbnails are made again because the switch changes which paint of a layer is
        // drawn.
        RefreshThumbnails();
    });
    QObject::connect(FSettledPaint, &QCheckBox::toggled, this, [this](bool on) {
        FSession.Display().SettledPaintVisible = on;
        FHost.LayerLookChanged();
        RefreshThumbnails();
    });
    section->SetRollUpState(true);
    return section;
}

QWidget* TFrLayers::MakeBigRefSection()
{
    auto* section = new TRollUpPanel(this, "scExPanel_BigRef", Tr("Ref. Image (External)"));
    section->setToolTip(Tr("Links to an external file"));
    FBigRefHost = new QWidget(section->Content());
    FBigRefHost->setObjectName(QStringLiteral("Panel_BigRef_UI"));
    section->ContentLayout()->addWidget(FBigRefHost);
    auto* place = new TRollUpPanel(section->Content(), "scExPanel_RefImage_PosScale", Tr("Pos & Scale"));
    auto* form = new QFormLayout();
    place->ContentLayout()->addLayout(form);
    // Each edit opens with the value the painter left it at (its row's range and decimals).
    TSettingsModel& model = FSession.Settings();
    // Range and decimals are set before the value, or the spin box would clamp and round it by its
    // own defaults. The signal is connected after the value, since BigRefEdited reads the four
    // edits together and the later ones do not exist while the first is being made.
    const auto edit = [&](const char* name, const QString& caption, const QString& hint, TSettingId id) {
        const TSettingInfo& row = SettingInfo(id);
        auto* e = new QDoubleSpinBox(place->Content());
        e->setObjectName(QString::fromLatin1(name));
        e->setAccessibleName(caption);
        e->setToolTip(hint);
        e->setRange(row.Min, row.Max);
        e->setDecimals(row.Decimals);
        e->setSingleStep(0.1);
        e->setValue(model.Value(id));
        // With keyboard tracking off, a typed number is reported once it is complete and not at
        // each digit, so the picture does not jump about while the painter types.
        e->setKeyboardTracking(false);
        QObject::connect(e, &QDoubleSpinBox::valueChanged, this, [this] { BigRefEdited(); });
        form->addRow(caption, e);
        return e;
    };
    FBigRefX = edit("BMDSpinEdit_BigRef_Pos_X", Tr("X-position"), Tr("X-position"), TSettingId::sBMDSpinEdit_BigRef_Pos_X);
    FBigRefY = edit("BMDSpinEdit_BigRef_Pos_Y", Tr("Y-position"), Tr("Y-position"), TSettingId::sBMDSpinEdit_BigRef_Pos_Y);
    FBigRefScale = edit("BMDSpinEdit_BigRef_Scale", Tr("Scale"), Tr("Scale"), TSettingId::sBMDSpinEdit_BigRef_Scale);
    FBigRefAngle = edit("BMDSpinEdit_BigRef_Angle", Tr("Angle"), Tr("in degree"), TSettingId::sBMDSpinEdit_BigRef_Angle);
    section->ContentLayout()->addWidget(place);
    section->SetRollUpState(true);
    return section;
}

QDoubleSpinBox* TFrLayers::BigRefEdit(const char* objectName) const
{
    return findChild<QDoubleSpinBox*>(QString::fromLatin1(objectName));
}

// Attaches the panel that holds the reference picture and adds this panel's handlers to the
// callbacks it already has. Each call wraps them once more, so a panel should be attached once.
// With null the link is removed and the edits go on writing their rows.
void TFrLayers::SetBigRefPanel(TUIRefImage* panel)
{
    FBigRefPanel = panel;
    if (!panel) return;
    // Every change the painter makes goes into the document's record of it.
    const auto chain = [this](std::function<void()>& event) {
        // The previous handler is moved into the new one by copy and runs first, so the record is
        // written after the panel's own reaction to the event.
        event = [this, previous = event] {
            if (previous) previous();
            BigRefEdited();
        };
    };
    chain(panel->OnAfterLoading);
    chain(panel->OnClear);
    chain(panel->OnAlphaChange);
    chain(panel->OnLightBoxedChange);
    // This wraps the handler chained above, which is never empty, and so it is called without a
    // test. The section opens when a picture has been loaded, also when LoadBigReference loads it.
    auto loaded = panel->OnAfterLoading;
    panel->OnAfterLoading = [this, loaded] {
        loaded();
        if (TRollUpPanel* s = Section("scExPanel_BigRef")) s->SetRollUpState(false);
    };
}

void TFrLayers::KeepBigRefEdits()
{
    TSettingsModel& m = FSession.Settings();
    const std::pair<QDoubleSpinBox*, TSettingId> edits[] = {{FBigRefX, TSettingId::sBMDSpinEdit_BigRef_Pos_X},
                                                            {FBigRefY, TSettingId::sBMDSpinEdit_BigRef_Pos_Y},
                                                            {FBigRefScale, TSettingId::sBMDSpinEdit_BigRef_Scale},
                                                            {FBigRefAngle, TSettingId::sBMDSpinEdit_BigRef_Angle}};
    for (auto [e, id] : edits) m.SetValue(id, e->value());
}

// Keeps the placement in the settings rows at each edit, and in the document's record when a panel
// is attached and no load is going on. The record is brought up to date before the host is told,
// so that the host can read it.
void TFrLayers::BigRefEdited()
{
    KeepBigRefEdits();
    // Clearing and loading the picture in LoadBigReference also fires these callbacks. Were the
    // record written then, a load from the document's own record would have its file name emptied
    // before it is read.
    if (FLoadingBigRef || !FBigRefPanel) return;
    SaveBigReference(FSession.Paper().ArtworkInfo.BigReference);
    FHost.BigReferenceChanged();
}

// The placement as the edits show it now. The flip is the one part that comes from the picture
// panel, and without a panel it is false.
TBigRefPlacement TFrLayers::BigRefPlacement() const
{
    return {{float(FBigRefX->value()), float(FBigRefY->value())}, float(FBigRefScale->value()), FBigRefPanel && FBigRefPanel->Flipped(),
            float(FBigRefAngle->value())};
}

void TFrLayers::SaveBigReference(TBigReference& ref) const
{
    if (!FBigRefPanel) return;
    // An empty file name records that there is no picture, and LoadBigReference reads it the same
    // way.
    ref.Filename = FBigRefPanel->ImageLoaded() ? FBigRefPanel->ImageFilename() : std::string();
    ref.Position = {float(FBigRefX->value()), float(FBigRefY->value())};
    ref.Scale = float(FBigRefScale->value());
    ref.Alpha = FBigRefPanel->Alpha();
    ref.Lightbox = FBigRefPanel->LightboxDegree();
}

// Replaces the reference picture by the one the record names. It returns true when the record
// names none, which leaves the panel cleared, and false without a panel or when the file is
// missing or cannot be loaded; in the last two cases the painter gets one message.
bool TFrLayers::LoadBigReference(const TBigReference& ref)
{
    if (!FBigRefPanel) return false;
    // The flag is cleared by the destructor, so each of the early returns below leaves the panel
    // taking edits again.
    struct TLoading {
        bool& Flag;
        explicit TLoading(bool& f) : Flag(f) { Flag = true; }
        ~TLoading() { Flag = false; }
    } loading(FLoadingBigRef);
    FBigRefPanel->Clear();
    if (ref.Filename.empty()) return true;
    const QString name = QString::fromStdString(ref.Filename);
    std::error_code ec;
    // The form with an error code does not throw, so a path that cannot be examined is treated
    // like a file that is not there.
    if (!std::filesystem::exists(ref.Filename, ec)) {
        ShowErrorDialog(Tr("Error"), Tr("Error reading reference image %1. File not found.").arg(name), false);
        return false;
    }
    // The panel's own message is folded into the one this load shows.
    std::string reason;
    auto onError = FBigRefPanel->OnError;
    // The temporary handler writes into a local string, so the previous handler has to be back in
    // place before this function returns. That is done right after the load, ahead of both
    // outcomes.
    FBigRefPanel->OnError = [&reason](const std::string& text) { reason = text; };
    // The load counts when the panel reports success and also names this very file as the one it
    // holds.
    const bool ok = FBigRefPanel->LoadImageFile(ref.Filename, -1, true) && FBigRefPanel->ImageFilename() == ref.Filename;
    FBigRefPanel->OnError = onError;
    if (!ok) {
        FBigRefPanel->Clear();
        QString text = Tr("Error reading reference image %1.").arg(name);
        if (!reason.empty()) text += QStringLiteral("\n\n") + QString::fromStdString(reason);
        ShowErrorDialog(Tr("Error"), text, false);
        return false;
    }
    // Sets an edit without setting off BigRefEdited for each value. A number that is not finite
    // becomes 0, and the spin box then keeps the result within its own range.
    const auto set = [](QDoubleSpinBox* e, double v) {
        const QSignalBlocker block(e);
        e->setValue(std::isfinite(v) ? v : 0.0);
    };
    set(FBigRefX, double(ref.Position.x));
    set(FBigRefY, double(ref.Position.y));
    set(FBigRefScale, double(ref.Scale));
    // The edits were set with their signals blocked, so their rows are written here in one go.
    KeepBigRefEdits();
    // An alpha that is not finite means fully opaque, and others are clamped, so 1.7 becomes 1. A
    // lightbox degree that is not finite is passed over and the panel keeps the one it has.
    FBigRefPanel->SetAlpha(std::isfinite(ref.Alpha) ? std::clamp(ref.Alpha, 0.0f, 1.0f) : 1.0f);
    if (std::isfinite(ref.Lightbox)) FBigRefPanel->SetLightboxDegree(ref.Lightbox);
    return true;
}

// Builds the background section: the snap-down button with its three modes and scale, then the
// base colour with its eye and menu. The controls take their values from the settings and the
// artwork before their handlers are attached.
QWidget* TFrLayers::MakeUnderlaySection()
{
    auto* section = new TRollUpPanel(this, "scExPanel_Underlay", Tr("Background (Underlay)"));
    FUnderlayHost = new QWidget(section->Content());
    FUnderlayHost->setObjectName(QStringLiteral("Panel_Underlay_UI"));
    section->ContentLayout()->addWidget(FUnderlayHost);
    auto* row = new QHBoxLayout();
    FSnapDown = Button(section->Content(), "Button_Rasterize_To_Underlay", Tr("Snap Down"), Tr("Snap Down"));
    auto* menu = new QMenu(FSnapDown);
    menu->setObjectName(QStringLiteral("PM_SnapDown"));
    // An action group is exclusive by default, so checking one mode unchecks the others and
    // SnapDownMode finds one checked item.
    auto* group = new QActionGroup(menu);
    auto item = [menu, group](const char* name, const QString& text) {
        QAction* a = menu->addAction(text);
        a->setObjectName(QString::fromLatin1(name));
        a->setCheckable(true);
        group->addAction(a);
        return a;
    };
    FShiftOne = item("ShiftbyOne1", Tr("Shift One Layer"));
    FAllLayers = item("AllLayers1", Tr("Snap All Layers"));
    FShelve = item("ShelveAlllayersasFile1", Tr("Shelve All layers as File"));
    TSettingsModel& m = FSession.Settings();
    {
        // Any stored number other than 1 or 2 falls back to shifting one layer.
        const int mode = m.ItemIndex(TSettingId::sSnapDownMode);
        (mode == 1 ? FAllLayers : mode == 2 ? FShelve : FShiftOne)->setChecked(true);
    }
    // The group's triggered signal comes once for a choice and not for setChecked, so the start
    // value set above is not written back. SetSnapDownMode uses trigger for this reason and so
    // reaches the row as well.
    QObject::connect(group, &QActionGroup::triggered, this, [this] {
        FSession.Settings().SetItemIndex(TSettingId::sSnapDownMode, SnapDownMode());
    });
    FSnapDown->setMenu(menu);
    FSnapDown->setPopupMode(QToolButton::MenuButtonPopup);
    QObject::connect(FSnapDown, &QToolButton::clicked, this, [this] { FHost.RunAction("Action_SnapDown"); });
    row->addWidget(FSnapDown);
    FUnderlayScale = new QSlider(Qt::Horizontal, section->Content());
    FUnderlayScale->setObjectName(QStringLiteral("FrameSlider_Underlay_Scale"));
    FUnderlayScale->setAccessibleName(Tr("Scale Factor for Snap Down"));
    FUnderlayScale->setRange(1, 16);
    FUnderlayScale->setValue(m.IntValue(TSettingId::sFrameSlider_Underlay_Scale));
    // The hint reads the slider and asks the host for the target size, so the slider must have its
    // value by now and the host must be able to answer while the panel is being built.
    FUnderlayScale->setToolTip(SnapDownHint());
    QObject::connect(FUnderlayScale, &QSlider::valueChanged, this, [this](int v) {
        FSession.Settings().SetValue(TSettingId::sFrameSlider_Underlay_Scale, double(v));
        FUnderlayScale->setToolTip(SnapDownHint());
    });
    row->addWidget(FUnderlayScale, 1);
    section->ContentLayout()->addLayout(row);
    // The paper's base colour: the swatch, its eye and the options.
    auto* colorRow = new QHBoxLayout();
    colorRow->addWidget(new QLabel(Tr("Base Color"), section->Content()));
    FBaseColor = new TFrameColorButton(section->Content());
    FBaseColor->setObjectName(QStringLiteral("FrColorButton_PaperBaseColor"));
    FBaseColor->setAccessibleName(Tr("Base Color"));
    FBaseColorEye = new TFrameVisibilityIcon(section->Content());
    FBaseColorEye->setObjectName(QStringLiteral("FrameVisibilityIcon_BaseColor"));
    FBaseColorEye->setAccessibleName(Tr("Visibility"));
    auto* more = Button(section->Content(), "Btn_More_Commands", QStringLiteral("\u2026"), Tr("Options"));
    auto* colorMenu = new QMenu(more);
    colorMenu->setObjectName(QStringLiteral("PM_BaseColor"));
    FClearColor = colorMenu->addAction(Tr("Clear"));
    FClearColor->setObjectName(QStringLiteral("BaseColorClear"));
    FRevert = colorMenu->addAction(Tr("Revert"));
    FRevert->setObjectName(QStringLiteral("MenuItemBaseColorRevert"));
    // There is nothing to go back to until a colour has been changed; BaseColorChanged then makes
    // the item visible.
    FRevert->setVisible(false);
    more->setMenu(colorMenu);
    more->setPopupMode(QToolButton::InstantPopup);
    QObject::connect(FClearColor, &QAction::triggered, this, [this] { BaseColorClear(); });
    QObject::connect(FRevert, &QAction::triggered, this, [this] { BaseColorRevert(); });
    colorRow->addWidget(FBaseColor);
    colorRow->addWidget(FBaseColorEye);
    colorRow->addWidget(more);
    colorRow->addStretch(1);
    section->ContentLayout()->addLayout(colorRow);
    const TBaseColor& base = FSession.Paper().ArtworkInfo.BaseColor;
    FSaveBaseColor = base.UserColor();
    {
        const QSignalBlocker a(FBaseColor), b(FBaseColorEye);
        FBaseColor->SetSelectedColor(base.UserColor());
        FBaseColorEye->SetEyeVisible(base.BaseColorEnabled);
    }
    // White is what Clear sets, so with white there is nothing left to clear.
    FClearColor->setEnabled(base.UserColor() != 0xFFFFFF);
    // From here on a colour set in the button takes effect in the artwork. BindRows, Clear and
    // Revert rely on this and just set the button's colour.
    FBaseColor->OnChange = [this] { BaseColorChanged(FSaveBaseColor); };
    FBaseColorEye->OnVisibilityChange = [this](bool on) {
        TBaseColor& c = FSession.Paper().ArtworkInfo.BaseColor;
        // The eye may report a state the artwork already has, and then the redraw and the new
        // thumbnails are saved.
        if (c.BaseColorEnabled == on) return;
        c.SetBaseColorEnabled(on);
        FHost.LayerLookChanged();
        RefreshThumbnails();
    };
    section->SetRollUpState(true);
    return section;
}

// ---------------------------------------------------------------- following the layers

void TFrLayers::AddLayerControl()
{
    // The id is the number of controls before this one is added, so control k belongs to layer k.
    auto* c = new TUILayerCtrl(int(FControls.size()), FControlColumn->parentWidget());
    c->OnAlphaSliderChange = [this](float alpha, int id) { OnLayerAlphaSliderChange(alpha, id); };
    FControls.push_back(c);
    // The position is the last one before the stretch: the third slider goes in at index 2 and the
    // stretch moves on to 3.
    FControlColumn->insertWidget(int(FControls.size()) - 1, c);
}

// Carries one settings row into the artwork and its control, and is called at the start and for
// changes of the row made elsewhere. The host is told just when refresh is set, which BindRows
// leaves off while the panel is still being built. An id that is neither the base colour nor a
// blend row is ignored.
void TFrLayers::ApplyArtworkRow(TSettingId id, bool refresh)
{
    const TSettingsModel& m = FSession.Settings();
    TArtworkInfo& a = FSession.Paper().ArtworkInfo;
    if (id == TSettingId::sFrLayers_FrColorButton_PaperBaseColor) {
        // As a colour picked: the button's handler takes it into the artwork.
        const TColor c = TColor(m.IntValue(id));
        if (c != a.BaseColor.UserColor()) FBaseColor->SetSelectedColor(c);
        return;
    }
    const auto at = std::find(BlendRows.begin(), BlendRows.end(), id);
    if (at == BlendRows.end()) return;
    const std::size_t k = std::size_t(at - BlendRows.begin());
    const float v = m.ValueF(id);
    // Stops the round trip when the row hands back a value that ApplyBlendSliders has just put
    // into the artwork.
    if (a.LayerBlend[k] == v) return;
    a.LayerBlend[k] = v;
    // These sliders stand in the order of BlendRows, which is also the order of LayerBlend; the
    // one index k serves all three, so a change of order has to be made in each of them.
    QSlider* const sliders[] = {FOverallBlend, FGouache, FGouacheTrans};
    if (sliders[k]->value() != int(std::lround(v * 100))) {
        // The slider's signal would run ApplyBlendSliders, which writes all three values back in
        // whole percents: a row value of 0.375 would show as 38 and turn into 0.38 in the artwork.
        const QSignalBlocker block(sliders[k]);
        sliders[k]->setValue(int(std::lround(v * 100)));
    }
    // At full overall blend gouache is disabled, and its transparency needs both an enabled
    // gouache slider and a gouache above 0. The second line reads the state set by the first, so
    // their order counts.
    FGouache->setEnabled(a.LayerBlend[0] < 1.0f);
    FGouacheTrans->setEnabled(a.LayerBlend[1] > 0.0f && FGouache->isEnabled());
    if (refresh) FHost.LayerLookChanged();
}

void TFrLayers::SyncArtworkValues()
{
    // A document opened brings its own blend and base colour: the controls show them, and the
    // rows keep them as they are (the artwork is not rounded to the rows' steps).
    const TArtworkInfo& a = FSession.Paper().ArtworkInfo;
    {
        FTakingArtworkValues = true;
        // Resets the flag when the block ends, by whatever way it is left.
        const TFinally done{[this] { FTakingArtworkValues = false; }};
        TSettingsModel& m = FSession.Settings();
        for (std::size_t k = 0; k < BlendRows.size(); ++k) m.SetValue(BlendRows[k], a.LayerBlend[k]);
        m.SetValue(TSettingId::sFrLayers_FrColorButton_PaperBaseColor, double(a.BaseColor.UserColor()));
    }
    QSlider* const blend[] = {FOverallBlend, FGouache, FGouacheTrans};
    for (std::size_t k = 0; k < 3; ++k)
        if (blend[k]->value() != int(std::lround(a.LayerBlend[k] * 100))) {
            const QSignalBlocker block(blend[k]);
            blend[k]->setValue(int(std::lround(a.LayerBlend[k] * 100)));
        }
    FGouache->setEnabled(a.LayerBlend[0] < 1.0f);
    FGouacheTrans->setEnabled(a.LayerBlend[1] > 0.0f && FGouache->isEnabled());
    if (FBaseColor->SelectedColor() != a.BaseColor.UserColor()) {
        // The colour comes from the artwork and is not a pick. Had BaseColorChanged to deal with
        // it, it would offer Revert and open the eye; it also returns early when button and
        // artwork agree.
        const QSignalBlocker block(FBaseColor);
        FBaseColor->SetSelectedColor(a.BaseColor.UserColor());
        FClearColor->setEnabled(a.BaseColor.UserColor() != 0xFFFFFF);
    }
    if (FBaseColorEye->EyeVisible() != a.BaseColor.BaseColorEnabled) {
        const QSignalBlocker block(FBaseColorEye);
        FBaseColorEye->SetBoundValue(a.BaseColor.BaseColorEnabled ? 1 : 0);
    }
}

// Compares the layers' names, alphas, visibility and the active index with the last ones shown,
// and rebuilds on a difference. The timer calls this several times a second, so the usual case has
// to end at the comparison, without touching the list or rendering a thumbnail.
void TFrLayers::SyncFromLayers(bool thumbnailsNow)
{
    SyncArtworkValues();
    TLayerManager& layers = FSession.Layers();
    std::vector<TRowState> now;
    for (int i = 0; i < layers.Count(); ++i) {
        const TPaintLayerInfo& info = layers.Layer(i).PaintLayerInfo;
        now.push_back({info.LayerName, info.LayerAlpha, info.LayerVisible});
    }
    const int active = layers.ActiveLayerIndex();
    if (now == FShown && active == FShownActive) {
        if (thumbnailsNow && FThumbnailsStale && isVisible()) RefreshThumbnails();  // those a change left for later
        return;
    }
    FSyncing = true;
    const bool countChanged = now.size() != FShown.size();
    while (int(FControls.size()) < layers.Count()) AddLayerControl();
    // Controls are removed from the end, so those that remain keep the ids 0 to n - 1. Deleting a
    // widget also takes it out of its layout.
    while (int(FControls.size()) > layers.Count()) {
        delete FControls.back();
        FControls.pop_back();
    }
    for (int i = 0; i < layers.Count(); ++i) {
        const TRowState& r = now[std::size_t(i)];
        // A hidden layer shows its slider at 0 while the layer keeps its own alpha: one hidden at
        // 0.6 shows 0 here and 0.6 again when it becomes visible.
        FControls[std::size_t(i)]->SetAlpha(r.Visible ? r.Alpha : 0.0f);
    }
    const bool structure = countChanged || FShown.size() != now.size() ||
                           !std::equal(now.begin(), now.end(), FShown.begin(),
                                       [](const TRowState& a, const TRowState& b) { return a.Name == b.Name; });
    FShown = now;
    FShownActive = active;
    RebuildRows();
    (void)structure;
    FSyncing = false;
    // A hidden panel makes its pictures when it shows: each is a rendering of the layer read
    // back from the GPU, which held up the new painting's first frame.
    if (isVisible() && thumbnailsNow) {
        RefreshThumbnails();
    } else {
        FThumbnailsStale = true;
        if (isVisible())
            QTimer::singleShot(0, this, [this] {
                // The flag is tested again because the panel may have been shown or refreshed
                // before the event loop got here, or may be hidden by now. In the latter case
                // showEvent makes the pictures later.
                if (FThumbnailsStale && isVisible()) RefreshThumbnails();
            });
    }
    UpdateButtons();
}

void TFrLayers::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    if (FThumbnailsStale) RefreshThumbnails();
}

// Writes the snapshot FShown into the list. Items that exist are reused and not replaced, so the
// thumbnails in them stay until they are rendered again. FShown has to be up to date before the
// call.
void TFrLayers::RebuildRows()
{
    // The flag is restored to what it was and not simply cleared, because SyncFromLayers calls
    // this with the flag set and goes on working under it.
    const bool was = FSyncing;
    FSyncing = true;
    QStandardItemModel& model = FList->Model();
    const int n = int(FShown.size());
    if (model.rowCount() != n) {
        model.setRowCount(n);
        model.setColumnCount(3);
    }
    for (int i = 0; i < n; ++i) {
        const TRowState& r = FShown[std::size_t(i)];
        auto* eye = model.item(i, TThumbLayers::ColEye);
        if (!eye) {
            eye = new QStandardItem();
            model.setItem(i, TThumbLayers::ColEye, eye);
        }
        eye->setCheckable(true);
        // The drop flag and the editable flag are left out: drops are placed by DropDestination,
        // and names are edited in the dialog.
        eye->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsDragEnabled);
        // A visible layer with alpha 0 shows a closed eye, just as one that is switched off.
        const bool shown = r.Visible && r.Alpha > 0;
        eye->setCheckState(shown ? Qt::Checked : Qt::Unchecked);
        eye->setIcon(EyeGlyph(shown));
        eye->setToolTip(Tr("Visibility"));
        auto* thumb = model.item(i, TThumbLayers::ColThumb);
        if (!thumb) {
            thumb = new QStandardItem();
            model.setItem(i, TThumbLayers::ColThumb, thumb);
        }
        thumb->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled);
        auto* name = model.item(i, TThumbLayers::ColName);
        if (!name) {
            name = new QStandardItem();
            model.setItem(i, TThumbLayers::ColName, name);
        }
        name->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled);
        name->setText(QString::fromStdString(r.Name));
    }
    // Puts the selection on the active layer. An active index outside the rows leaves the
    // selection alone.
    if (FShownActive >= 0 && FShownActive < n) FList->setCurrentIndex(model.index(FShownActive, TThumbLayers::ColName));
    FList->resizeColumnToContents(TThumbLayers::ColEye);
    FList->setColumnWidth(TThumbLayers::ColThumb, TThumbLayers::ThumbSide + 8);
    FList->viewport()->update();
    AlignControls();
    FSyncing = was;
}

void TFrLayers::AlignControls()
{
    // Each slider beside its row: as high as a row, from the list's first row down.
    const int row = FList->Model().rowCount() > 0 ? std::max(24, FList->sizeHintForRow(0)) : 24;
    // The list draws its first row below its frame, so the slider column starts lower by the same
    // width.
    FControlColumn->setContentsMargins(0, FList->frameWidth(), 0, 0);
    // The row height is at least 24 and otherwise the list's own. With rows of 40 and a frame of
    // 1, each slider is 40 high and the list at least 3 * 40 + 2 = 122.
    for (TUILayerCtrl* c : FControls) c->setFixedHeight(row);
    // The list shows three rows at least, so its toolbar stays in sight in a short window.
    FList->setMinimumHeight(3 * row + 2 * FList->frameWidth());
}

// Renders one layer's picture into its row. The result is true when the row gained or lost a
// picture, which changes its height, and false when one picture replaced another or there is no
// such item.
bool TFrLayers::MakeThumbnail(int index)
{
    QStandardItem* thumb = FList->Model().item(index, TThumbLayers::ColThumb);
    if (!thumb) return false;
    const bool had = thumb->data(Qt::DecorationRole).isValid();
    const QImage image = ToImage(FHost.LayerThumbnail(index, TThumbLayers::ThumbSide));
    // A null image is stored as an invalid value and not as an empty pixmap, so that the test for
    // an existing picture gives the right answer next time.
    thumb->setData(image.isNull() ? QVariant() : QVariant(QPixmap::fromImage(image)), Qt::DecorationRole);
    return had != !image.isNull();
}

void TFrLayers::RefreshThumbnails()
{
    // Cleared first, which tells a refresh still waiting in the event loop that its work is done.
    FThumbnailsStale = false;
    for (int i = 0; i < FList->Model().rowCount(); ++i) MakeThumbnail(i);
    FList->viewport()->update();
    // The pictures make the rows taller: the sliders follow.
    AlignControls();
}

void TFrLayers::RefreshThumbnail(int index)
{
    if (index < 0 || index >= FList->Model().rowCount()) return;
    // A row that gains or loses its picture changes height: the sliders follow then only.
    if (MakeThumbnail(index)) AlignControls();
    FList->viewport()->update(FList->visualRect(FList->Model().index(index, TThumbLayers::ColThumb)));
}

// Enables the buttons by the number of layers and the selected row. With three layers and row 0
// selected, up is off and down is on; with row 2 it is the reverse. The last layer cannot be
// deleted.
void TFrLayers::UpdateButtons()
{
    const int rows = LayerCount();
    const int s = FList->SelectedRow();
    FDelete->setEnabled(rows > 1);
    FMoveUp->setEnabled(rows > 1 && s > 0);
    FMoveDown->setEnabled(rows > 1 && s >= 0 && s < rows - 1);
    // Merging needs a layer after the active one, so it is off when the active layer is the last.
    FMerge->setEnabled(rows > 1 && FSession.Layers().ActiveLayerIndex() < rows - 1);
    FSwap->setEnabled(rows > 1);
    FSwap2->setVisible(rows > 2);
    FAdd->setEnabled(FHost.ActionEnabled("Action_LayerAdd"));
}

// Takes a slider move into its layer. Alpha and visibility go together, so a slider at 0 hides the
// layer and anything above 0 shows it.
void TFrLayers::OnLayerAlphaSliderChange(float alpha, int layerId)
{
    if (FSyncing) return;
    TLayerManager& layers = FSession.Layers();
    if (layerId < 0 || layerId >= layers.Count()) return;
    TPaintLayerInfo& info = layers.Layer(layerId).PaintLayerInfo;
    info.LayerAlpha = alpha;
    info.LayerVisible = alpha > 0;
    // The snapshot is updated along with the layer, so the next timer tick finds no difference and
    // does not render the thumbnails again while the slider is being dragged.
    FShown[std::size_t(layerId)] = {info.LayerName, info.LayerAlpha, info.LayerVisible};
    RebuildRows();
    FHost.LayerLookChanged();
}

// Works on the layer of the given row, active or not. The eye sets the alpha as a whole: a layer
// at 0.4 that is switched off and on again comes back at 1.
void TFrLayers::OnActiveLayerToggle(bool enabled, int layerIndex)
{
    TLayerManager& layers = FSession.Layers();
    if (layerIndex < 0 || layerIndex >= layers.Count()) return;
    TPaintLayerInfo& info = layers.Layer(layerIndex).PaintLayerInfo;
    info.LayerVisible = enabled;
    info.LayerAlpha = enabled ? 1.0f : 0.0f;
    FControls[std::size_t(layerIndex)]->SetAlpha(info.LayerAlpha);
    FShown[std::size_t(layerIndex)] = {info.LayerName, info.LayerAlpha, info.LayerVisible};
    RebuildRows();
    FHost.LayerLookChanged();
}

void TFrLayers::ItemChanged(QStandardItem* item)
{
    // Check marks set by RebuildRows arrive here under FSyncing, and pictures set by MakeThumbnail
    // arrive in another column. What passes is a click of the painter on an eye.
    if (FSyncing || !item || item->column() != TThumbLayers::ColEye) return;
    OnActiveLayerToggle(item->checkState() == Qt::Checked, item->row());
}

// ---------------------------------------------------------------- blend, stain, base colour

void TFrLayers::ApplyBlendSliders()
{
    // The artwork takes the values before the rows do, so that the notices sent by the rows find
    // it already changed. The three sliders are read together, whichever of them moved.
    auto& b = FSession.Paper().ArtworkInfo.LayerBlend;
    b[0] = float(FOverallBlend->value()) / 100.0f;
    b[1] = float(FGouache->value()) / 100.0f;
    b[2] = float(FGouacheTrans->value()) / 100.0f;
    FGouache->setEnabled(b[0] < 1.0f);
    FGouacheTrans->setEnabled(b[1] > 0.0f && FGouache->isEnabled());
    TSettingsModel& m = FSession.Settings();
    for (std::size_t k = 0; k < BlendRows.size(); ++k) m.SetValue(BlendRows[k], b[k]);
    FHost.LayerLookChanged();
}

void TFrLayers::SetStainDelta(float delta)
{
    // The slider keeps the sum within 0..100: from 95, a delta of 0.1 gives 105 and ends at 100.
    // Its signal then stores the row, and the row's notice applies the stain.
    FStain->setValue(FStain->value() + int(std::lround(delta * 100)));
}

void TFrLayers::BaseColorChanged(TColor previous)
{
    TBaseColor& c = FSession.Paper().ArtworkInfo.BaseColor;
    const TColor picked = FBaseColor->SelectedColor();
    if (picked == c.UserColor()) return;
    FSaveBaseColor = previous == picked ? c.UserColor() : c.UserColor();
    // The artwork is changed before the row is written, so the row's notice meets an equal colour
    // in ApplyArtworkRow and ends there.
    c.SetBaseColor(picked);
    FSession.Settings().SetValue(TSettingId::sFrLayers_FrColorButton_PaperBaseColor, double(picked));
    FRevert->setVisible(true);
    FClearColor->setEnabled(picked != 0xFFFFFF);
    // A colour picked shows: the eye opens.
    if (!FBaseColorEye->EyeVisible()) FBaseColorEye->SetEyeVisible(true);
    FHost.LayerLookChanged();
    RefreshThumbnails();
}

// Goes through the button like a picked colour, so the artwork, the row and the Revert item follow
// by BaseColorChanged.
void TFrLayers::BaseColorClear() { FBaseColor->SetSelectedColor(0xFFFFFF); }

void TFrLayers::BaseColorRevert()
{
    // A copy is taken because setting the colour runs BaseColorChanged, which stores a new value
    // in FSaveBaseColor.
    const TColor back = FSaveBaseColor;
    FBaseColor->SetSelectedColor(back);
    // BaseColorChanged has just made the item visible again, so hiding it has to come last.
    FRevert->setVisible(false);
}

// ---------------------------------------------------------------- merge

bool TFrLayers::SettleBeforeMerge() const { return FSettleOnMerge->isChecked(); }
// A real change passes through the item's toggled signal into the settings row; setting the same
// state again sends no signal.
void TFrLayers::SetSettleBeforeMerge(bool v) { FSettleOnMerge->setChecked(v); }

void TFrLayers::SetDontWarnLayerMerge(bool v)
{
    // The field is set before the row is written, so the subscriber in BindRows sees no difference
    // and does not call back.
    FDontWarnLayerMerge = v;
    // Stored as "WarnLayerMerge", in this sense: true means the question is not asked.
    FSession.Settings().SetChecked(TSettingId::sWarnLayerMerge, v);
    const QSignalBlocker block(FShowHint);
    FShowHint->setChecked(!v);
}

// Asks before a merge. The result is 0 to merge, 1 to settle the paint first and then merge, and
// -1 when cancelled; 1 is possible only when settling is not already chosen. When the question is
// switched off the result is 0 without asking.
int TFrLayers::ConfirmLayerMerge(bool settle)
{
    if (FDontWarnLayerMerge) return 0;
    const QString content = (settle ? Tr("Merging would settle paint on the involved layers.")
                                    : Tr("Merging would leave overlapping wet paint blurry unless you settle the paint first.")) +
                            "\n\n" + Tr("Do you want to proceed?");
    QStringList buttons{Tr("Merge")};
    if (!settle) buttons << Tr("Settle and Merge");
    buttons << Tr("&Cancel");
    bool verified = false;
    const int r = FHost.AskTask(Tr("Layer Merge"), content, buttons, Tr("Don't ask again"), verified);
    // Cancel is the last button, so its number depends on the list: 1 with Merge and Cancel, 2
    // when Settle and Merge stands between them. A negative answer is treated as a cancel too.
    const int cancel = int(buttons.size()) - 1;
    if (r < 0 || r == cancel) return -1;
    // The box counts only with a merge: a cancelled question changes nothing.
    SetDontWarnLayerMerge(verified);
    return r;
}

void TFrLayers::MergeClick()
{
    if (!FDontWarnLayerMerge) {
        const bool settle = SettleBeforeMerge();
        const int r = ConfirmLayerMerge(settle);
        if (r < 0) {
            SetDontWarnLayerMerge(FDontWarnLayerMerge);
            return;
        }
        if (r == 1) SetSettleBeforeMerge(true);  // the choice is kept for later merges
    }
    SetDontWarnLayerMerge(FDontWarnLayerMerge);
    // Runs last, so that a choice to settle made in the question is already in the menu item and
    // its row.
    FHost.RunAction("Action_Layer_Merge");
}

// ---------------------------------------------------------------- snap down

int TFrLayers::SnapDownMode() const
{
    // The numbers are those kept in the settings row: 1 for all layers, 2 for shelving, and 0 for
    // shifting one layer.
    if (FAllLayers->isChecked()) return 1;
    if (FShelve->isChecked()) return 2;
    return 0;
}

void TFrLayers::SetSnapDownMode(int mode) { (mode == 1 ? FAllLayers : mode == 2 ? FShelve : FShiftOne)->trigger(); }

int TFrLayers::SnapDownScale() const { return FUnderlayScale->value(); }
// The slider limits the factor to 1..16, so 20 becomes 16. A real change also stores the row and
// renews the hint.
void TFrLayers::SetSnapDownScale(int factor) { FUnderlayScale->setValue(factor); }

QString TFrLayers::SnapDownHint() const
{
    return Tr("Scale Factor for Snap Down") + "\n" + Tr("Target Size: ") + FHost.SnapDownTargetText(FUnderlayScale->value()) +
           " " + Tr("pixels");
}

// ---------------------------------------------------------------- properties

void TFrLayers::EditLayerProperties(int index, bool isEditingName)
{
    TLayerManager& layers = FSession.Layers();
    // A negative index, as the menu item passes it, means the active layer.
    if (index < 0) index = layers.ActiveLayerIndex();
    if (index >= layers.Count()) return;
    TPaintLayerInfo& info = layers.Layer(index).PaintLayerInfo;
    // A copy and not a reference, because the dialog changes the layer's visibility while it is
    // open and Cancel needs the values from before.
    const TLayerProperties kept{info.LayerName, info.LayerAlpha, info.LayerVisible};
    TDialogLayerProperties dialog(window());
    dialog.AssignLayerProperties(kept, index, isEditingName);
    dialog.OnVisibleChange = [this, &layers, index](bool on) {
        // The dialog runs its own event loop, in which the number of layers may change, so the
        // index is tested here and again after the dialog closes. The layer is also looked up anew
        // and not kept by reference.
        if (index >= layers.Count()) return;
        layers.Layer(index).PaintLayerInfo.LayerVisible = on;
        FHost.LayerLookChanged();
    };
    const int result = TModalAnswerer::Exec(dialog, Tr("Layer Properties"));
    if (index >= layers.Count()) return;  // the layers changed meanwhile
    // Cancel writes the kept values back by the same path as OK, which undoes a visibility toggled
    // during the dialog.
    const TLayerProperties p = result == QDialog::Accepted ? dialog.GetLayerProperties() : kept;
    TPaintLayerInfo& now = layers.Layer(index).PaintLayerInfo;
    now.LayerName = p.Name;
    now.LayerAlpha = std::clamp(p.Opacity, 0.0f, 1.0f);
    now.LayerVisible = p.Visible;
    // The slider and the eye show what the layer now holds, without reporting it back.
    FControls[std::size_t(index)]->SetAlpha(now.LayerVisible ? now.LayerAlpha : 0.0f);
    // With the snapshot in step, the next timer tick does not take this edit for a change from
    // outside.
    FShown[std::size_t(index)] = {now.LayerName, now.LayerAlpha, now.LayerVisible};
    RebuildRows();
    // RebuildRows has put the selection on the active layer, and this moves it to the row that was
    // edited.
    FList->setCurrentIndex(FList->Model().index(index, TThumbLayers::ColName));
    FHost.LayerLookChanged();
}

} // namespace quillora
