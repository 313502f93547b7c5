/*
 * Builds the paper panel and carries its commands to the painting session and the host. Most
 * controls only write a setting to FModel; the subscription brings the change back to
 * SettingChanged, which passes it to the simulation, the display or the host. The paper's size
 * changes through the size dialog, the square crop of the quarter mode or a stored format, and
 * each of these ends in UpdatePaperDimensonsDisplay. Work that resizes or clears the paper makes
 * the GL context current first. InitProfileManagers runs after construction, because it fills the
 * format list that Build creates.
 */
#include "gl/GLContext.h"  // epoxy before any Qt OpenGL header

#include "panels/SettleDegree.h"
#include "panels/paper/FrPaperOp.h"

#include "engine/display/PaintDisplay.h"
#include "engine/session/PaintingSession.h"
#include "engine/sim/ModPaintSim.h"
#include "engine/sim/SimStepper.h"
#include "engine/support/SimSupport.h"
#include "engine/artwork/Paper.h"
#include "engine/undo/UndoManager.h"
#include "foundation/QuilloraError.h"
#include "panels/PanelPlace.h"
#include "panels/RollUpPanel.h"
#include "panels/paper/DialogSetPaperSize.h"
#include "panels/paper/ThumbMoisture.h"
#include "panels/widgets/FrameProfileManager.h"
#include "panels/widgets/WidgetBinder.h"
#include "engine/sim/PaintSimDimensions.h"
#include "foundation/Files.h"
#include "foundation/Formatting.h"
#include "foundation/GlobalPaths.h"
#include "params/EngineSettings.h"

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QProgressBar>
#include <QScrollArea>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <numeric>

namespace quillora {

using enum TSettingId;

namespace {

// Paint-map pixels per unit. The grid lines, the whole-tile test and the size labels all use it,
// so a sheet of 768 x 512 pixels shows as 12 x 8 units. The size dialog has its own constant,
// PaperTileSide, and the two must stay equal.
constexpr int TileSide = 64;

// The format goes to asprintf with one double, so it must hold exactly one floating-point
// conversion, such as %.2f.
QString Degree(const char* format, double value) { return QString::asprintf(format, value); }

// The paper's shape in its tiles, with a line at every tile boundary unless it is in pixels.
class TPaperShape final : public QWidget {
public:
    explicit TPaperShape(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("PaintBox32_Paper_Shape"));
        setAccessibleName(QObject::tr("Paper shape"));
        setMinimumSize(72, 48);
    }
    // Width and height are pixels in either unit; rawUnit only decides whether the tile lines are
    // drawn.
    void SetPaper(int width, int height, bool rawUnit)
    {
        FWidth = width;
        FHeight = height;
        FRaw = rawUnit;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        if (FWidth <= 0 || FHeight <= 0) return;
        // The 4 pixels taken off leave 2 free on each side, so the outline is not cut at the
        // widget's edge. The smaller scale wins: in a 72 x 48 widget, a 768 x 512 paper gets
        // min(68/768, 44/512) = 0.0859 and is drawn 66 x 44 at (3, 2).
        const double scale = std::min((width() - 4.0) / FWidth, (height() - 4.0) / FHeight);
        const QSizeF size(FWidth * scale, FHeight * scale);
        const QRectF r(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size);
        p.fillRect(r, Qt::white);
        if (!FRaw) {
            p.setPen(QColor(0xEF, 0xEF, 0xEF));
            // Starts one tile in and stops before the far edge, since the outline draws the edges
            // themselves. A width of 768 gives 11 lines, at 64 to 704.
            for (int x = TileSide; x < FWidth; x += TileSide) p.drawLine(QPointF(r.left() + x * scale, r.top()), QPointF(r.left() + x * scale, r.bottom()));
            for (int y = TileSide; y < FHeight; y += TileSide) p.drawLine(QPointF(r.left(), r.top() + y * scale), QPointF(r.right(), r.top() + y * scale));
        }
        // The outline comes last so that it covers the ends of the grey tile lines.
        p.setPen(Qt::black);
        p.drawRect(r);
    }

private:
    int FWidth = 0, FHeight = 0;
    bool FRaw = false;
};

// Makes a checkable text button but connects nothing. The object name matters: buttons such as
// SpdBtn_WetArea_Show have no handler in Build and reach their setting through the binder, so
// renaming one cuts it off from the model.
QToolButton* Toggle(QWidget* parent, const char* name, const QString& caption, const QString& hint)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(caption);
    b->setToolTip(hint);
    b->setAccessibleName(caption);
    b->setCheckable(true);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return b;
}

// Built on Toggle so that both kinds look alike; with checking switched off, only its clicks
// count.
QToolButton* PlainButton(QWidget* parent, const char* name, const QString& caption, const QString& hint)
{
    QToolButton* b = Toggle(parent, name, caption, hint);
    b->setCheckable(false);
    return b;
}

// A slider of whole steps; the value divided by SettleDegreeSteps is the degree from 0 to 1. The
// hint stays as the accessible name, while SettingChanged later puts the current degree into the
// tooltip.
QSlider* DegreeBar(QWidget* parent, const char* name, const QString& hint)
{
    auto* s = new QSlider(Qt::Horizontal, parent);
    s->setObjectName(name);
    s->setRange(0, int(SettleDegreeSteps));
    s->setToolTip(hint);
    s->setAccessibleName(hint);
    return s;
}

// A radio item of a split button's menu.
QAction* Choice(QMenu* menu, QActionGroup* group, const char* name, const QString& caption)
{
    // An action group is exclusive by default, so checking one item clears the other. The group's
    // triggered signal comes from the painter's choice and not from setChecked, so code can
    // refresh the marks without writing the setting again.
    QAction* a = menu->addAction(caption);
    a->setObjectName(name);
    a->setCheckable(true);
    group->addAction(a);
    return a;
}

// The main part runs the button's default action and the arrow opens the menu. The button has no
// text of its own: ApplyWetChoice or ApplyDryChoice gives it a default action, whose text it then
// shows.
QToolButton* SplitButton(QWidget* parent, const char* name, QMenu* menu)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setPopupMode(QToolButton::MenuButtonPopup);
    b->setMenu(menu);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return b;
}

} // namespace

// The order counts. Build creates the widgets, the binder then ties them to the model, and the
// subscription comes after both because SettingChanged writes to labels and asks the binder for
// widgets. The session and the host are kept by reference, so they must outlive the panel.
TFrPaperOp::TFrPaperOp(TPaintingSession& session, TPaperOpPanelHost& host, QWidget* parent)
    : QWidget(parent), FSession(session), FModel(session.Settings()), FHost(host)
{
    setObjectName(QStringLiteral("FrPaperOp"));
    Build();
    FBinder = std::make_unique<TWidgetBinder>(FModel, *this, "FrPaperOp");
    FToken = FModel.Subscribe([this](TSettingId id, double value) { SettingChanged(id, value); }, true);
    // The rows' current values reach their targets and the controls' texts once.
    for (TSettingId id : {sscGPTrackBar_SettleDegree, sscGPTrackBar_LiftDegree, sButton_GlobalLift, sW1, sMI_DryAll,
                          sSpdBtn_Hold_Tilt_Flow, sSpdBtn_WetArea_Show})
        SettingChanged(id, FModel.Value(id));
    // The tilt source as the settings hold it; the LED as it was stored.
    FLastTiltSource = FModel.ItemIndex(sComboBoxEx_SurfaceTiltMode);
    // FLastTiltSource was filled from the model just above, so a later notification with the same
    // source is not taken for a new choice, which would switch the LED on. setCurrentIndex does
    // not emit activated, so nothing is written back.
    FTiltSource->setCurrentIndex(FLastTiltSource);
    if (FLastTiltSource == 0 && FModel.Checked(sBtn_Tilt_Controller)) FModel.SetChecked(sBtn_Tilt_Controller, false);
    // The lock shows the stepper's own mode (a recording or a key may have set it already).
    SetLockAreaMode(FSession.Sim().Stepper().WetAreaLock);
    // Set directly and not through SetRawUnit, so nothing is drawn until the display update below.
    // That update may still turn to pixels when the paper is not whole tiles.
    FRawUnit = FModel.Checked(srawUnit);
    FSession.Paper().SetRawUnit(FRawUnit);
    UpdatePaperDimensonsDisplay();
    // The quarter mode asks for a square sheet where it turns the paper; the crop is one undo step.
    TQuarterModeMan& q = FSession.Paper().ArtworkInfo.QuarterModeMan;
    q.OnConfirmSquarePaper = [this](const std::string& question) { return FHost.AskYesNo(QString::fromStdString(question)); };
    // Leaves early when there are no margins to add for the present size, so no undo step is made.
    // After a failure the message is shown and the artwork is not marked as changed.
    q.OnMakeSquare = [this] {
        if (!TPaper::ExpandToSquareMargins(FSession.Paper().PaintSimDimensons.TargetPaintMapDim)) return;
        FHost.MakeCurrent();
        try {
            FSession.Paper().ExpandToSquare();  // one undo step
        } catch (const std::exception& e) {
            FHost.ShowError(tr("The paper size was not changed: ") + QString::fromUtf8(e.what()));
            return;
        }
        UpdatePaperDimensonsDisplay();
        FHost.NoteArtworkChange();
    };
    // The size is given in pixels whatever the panel shows; raw only tells which unit is in use.
    q.OnGetPaperSize = [this](int& w, int& h, bool& raw) {
        const TDim2D d = FSession.Paper().PaintSimDimensons.TargetPaintMapDim;
        w = d.Width;
        h = d.Height;
        raw = FRawUnit;
    };
    q.OnQuarterModeChange = [this] { OnQuarterModeChange(); };
    q.OnResetIdle = [this] { FHost.Wake(); };
    OnQuarterModeChange();
}

// Copies the manager's state to the two controls, never the other way. Neither setCurrentIndex nor
// setChecked emits the signals Build listens to (activated and clicked), so this can run from
// inside those handlers without a loop.
void TFrPaperOp::OnQuarterModeChange()
{
    const TQuarterModeMan& q = FSession.Paper().ArtworkInfo.QuarterModeMan;
    FQuarterMode->setCurrentIndex(int(q.QuarterMode()));
    FQuarterButton->setChecked(q.Enabled());
}

// The quarter manager belongs to the paper and its callbacks hold this panel's pointer, so they
// are emptied here. The subscription ends before the binder goes, because SettingChanged reaches
// for the binder.
TFrPaperOp::~TFrPaperOp()
{
    TQuarterModeMan& q = FSession.Paper().ArtworkInfo.QuarterModeMan;
    q.OnConfirmSquarePaper = nullptr;
    q.OnMakeSquare = nullptr;
    q.OnGetPaperSize = nullptr;
    q.OnQuarterModeChange = nullptr;
    q.OnResetIdle = nullptr;
    FModel.Unsubscribe(FToken);
    FBinder.reset();
}

// Creates every section and its widgets. The object names are more than labels: the binder,
// Section and the stored roll-up state look things up by them. Values are filled in later by the
// constructor.
void TFrPaperOp::Build()
{
    QVBoxLayout* boxLayout = NewRollUpColumn(this, "scScrollBox_PaperOp");
    auto section = [&](const char* name, const QString& caption) { return AddRollUpSection(boxLayout, name, caption); };

    // ---- Edit
    TRollUpPanel* edit = section("scExPanel_Edit", tr("Edit"));
    {
        auto* row = new QWidget(edit->Content());
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        QToolButton* flip = PlainButton(row, "SpdBtn_Edit_FlipH", tr("Flip Horizontally"), tr("Flip Horizontally"));
        // Without such an action in the host the button is still there but does nothing.
        // Triggering the action, not its effect, means a disabled action stays without effect here
        // too.
        if (QAction* a = FHost.Action("ActionFlipH")) connect(flip, &QToolButton::clicked, a, &QAction::trigger);
        h->addWidget(flip);
        h->addWidget(Toggle(row, "SpdBtn_Apply_All_Layers", tr("All layers"), tr("Apply to all layers")));
        edit->ContentLayout()->addWidget(row);
    }

    // ---- Format: the paper's size
    TRollUpPanel* format = section("scExPanel_Format", tr("Format"));
    {
        FUsage = new TFrameProfileManager(FUsageSet, format->Content());
        FUsage->setObjectName(QStringLiteral("PaperUsageProfileManager"));
        FUsage->SetCaption(tr("Preset"));
        FUsage->setToolTip(tr("Paper Operation"));
        FUsage->AddToBottom = true;
        FUsage->setMinimumHeight(130);  // the bar and a few formats of the quick-access list
        FUsage->OnApplyProfile = [this](int index) { return ApplyPaperUsage(index); };
        FUsage->OnSaveProfile = [this](int index) {
            const TPaintSimDimensons& d = FSession.Paper().PaintSimDimensons;
            WritePaperUsage(FUsageSet, index,
                            {d.TargetPaintMapDim.Width, d.TargetPaintMapDim.Height, d.LBMRatio, d.DryMaskRatio, d.OutputScale});
        };
        FUsage->OnThumbnail = [this](int index) { return FormatThumbnail(index); };
        // Another format empties the sheet: the painting may be saved first, or kept.
        FUsage->OnBeforeProfileChange = [this](int) { return FHost.PromptSaveArtwork(); };
        format->ContentLayout()->addWidget(FUsage);
        auto* row = new QWidget(format->Content());
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        // TPaperShape is local to this file, so the member holds it as a plain QWidget.
        // UpdatePaperDimensonsDisplay casts it back without a check, so nothing else may be put
        // into FShape.
        auto* shape = new TPaperShape(row);
        FShape = shape;
        h->addWidget(shape);
        FSizeW = new QLabel(QStringLiteral("12"), row);
        FSizeW->setObjectName(QStringLiteral("Label_Paper_SizeW"));
        auto* x = new QLabel(QStringLiteral("x"), row);
        x->setObjectName(QStringLiteral("Label_x"));
        FSizeH = new QLabel(QStringLiteral("8"), row);
        FSizeH->setObjectName(QStringLiteral("Label_Paper_SizeH"));
        FUnits = new QLabel(tr("units"), row);
        FUnits->setObjectName(QStringLiteral("Label_Units"));
        for (QLabel* l : {FSizeW, x, FSizeH, FUnits}) h->addWidget(l);
        h->addStretch(1);
        QToolButton* change = PlainButton(row, "Button_Change_Paper_Size", tr("Change Dimensions"), tr("Change Dimensions"));
        connect(change, &QToolButton::clicked, this, [this] { ShowSetPaperSizeDialog(false); });
        h->addWidget(change);
        format->ContentLayout()->addWidget(row);
    }

    // ---- Mode: quarter (mirror) painting
    TRollUpPanel* mode = section("scExPanel_Mode", tr("Mode (Pre-Beta)"));
    {
        auto* row = new QWidget(mode->Content());
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        FQuarterMode = new QComboBox(row);
        FQuarterMode->setObjectName(QStringLiteral("scGPComboBox_Quater_Mode"));
        FQuarterMode->setAccessibleName(tr("Quarter Mode"));
        // The item's position is cast to TQuarterMode and back, so the order here must follow the
        // enum's values.
        FQuarterMode->addItems({tr("Flips"), tr("Rotate 90"), tr("Rotate 90 Flips")});
        FQuarterButton = Toggle(row, "SpeedButton_QuarterMode", tr("Quarter Mode"), tr("Quarter Mode"));
        h->addWidget(FQuarterMode, 1);
        h->addWidget(FQuarterButton);
        mode->ContentLayout()->addWidget(row);
        connect(FQuarterMode, &QComboBox::activated, this, [this](int index) {
            FSession.Paper().ArtworkInfo.QuarterModeMan.SetQuarterMode(TQuarterMode(std::clamp(index, 0, 2)));
            OnQuarterModeChange();
        });
        // The brush's quarter is set before ApplyQuarterMode, so the mode starts from where the
        // brush is. Applying may ask the painter through OnConfirmSquarePaper, so the controls are
        // read from the manager again afterwards and show the state it ended in, not the click.
        connect(FQuarterButton, &QToolButton::clicked, this, [this](bool on) {
            TQuarterModeMan& q = FSession.Paper().ArtworkInfo.QuarterModeMan;
            q.SetEnabled(on);
            if (on) {
                q.SetCurrentQuarter(FHost.BrushQuarter());
                q.ApplyQuarterMode();  // a mode that turns the sheet asks for a square one
            }
            OnQuarterModeChange();
            FHost.Wake();
        });
    }

    // ---- Moisture / Tilt
    TRollUpPanel* moisture = section("scExPanel_Moisture", tr("Moisture / Tilt"));
    {
        auto* grid = new QWidget(moisture->Content());
        auto* g = new QGridLayout(grid);
        g->setContentsMargins(0, 0, 0, 0);

        FWetMenu = new QMenu(this);
        FWetMenu->setObjectName(QStringLiteral("PM_AddMoisture"));
        auto* wetGroup = new QActionGroup(FWetMenu);
        FW2 = Choice(FWetMenu, wetGroup, "W2", tr("Rewet strokes"));
        FW1 = Choice(FWetMenu, wetGroup, "W1", tr("Wet whole paper"));
        // One setting holds the pair: W1 on means the whole paper, off means the strokes. The
        // change returns through SettingChanged to ApplyWetChoice, which swaps the button's
        // action; the dry menu below works the same way with MI_DryAll.
        connect(wetGroup, &QActionGroup::triggered, this, [this](QAction* a) { FModel.SetChecked(sW1, a == FW1); });
        FWetButton = SplitButton(grid, "scButton_WetPaper", FWetMenu);

        FDryMenu = new QMenu(this);
        FDryMenu->setObjectName(QStringLiteral("PM_DryPaper"));
        auto* dryGroup = new QActionGroup(FDryMenu);
        FMIDry = Choice(FDryMenu, dryGroup, "MI_Dry", tr("Reduce moisture"));
        FMIDryAll = Choice(FDryMenu, dryGroup, "MI_DryAll", tr("Dry all"));
        connect(dryGroup, &QActionGroup::triggered, this, [this](QAction* a) { FModel.SetChecked(sMI_DryAll, a == FMIDryAll); });
        FDryButton = SplitButton(grid, "scButton_DryPaper", FDryMenu);
        g->addWidget(FWetButton, 0, 0);
        g->addWidget(FDryButton, 0, 1);

        QToolButton* hold = Toggle(grid, "SpdBtn_Hold_Tilt_Flow", tr("Freeze Flow"), tr("Freeze Flow (F)"));
        QToolButton* show = Toggle(grid, "SpdBtn_WetArea_Show", tr("Show Wet Area"), tr("Show Wet Area"));
        g->addWidget(hold, 1, 0);
        g->addWidget(show, 1, 1);

        auto* lockRow = new QWidget(grid);
        auto* lh = new QHBoxLayout(lockRow);
        lh->setContentsMargins(0, 0, 0, 0);
        lh->setSpacing(0);
        lh->addWidget(Toggle(lockRow, "SpdBtn_WetArea_Lock", tr("Lock Wet Area"), tr("Lock Wet Area Expansion") + QStringLiteral(" (K)")));
        FLockMenu = new QMenu(this);
        FLockMenu->setObjectName(QStringLiteral("PM_Lock"));
        auto* lockGroup = new QActionGroup(FLockMenu);
        FMILockWetArea = Choice(FLockMenu, lockGroup, "MILockWetArea", tr("Lock wet area"));
        FMILockAlpha = Choice(FLockMenu, lockGroup, "MILockAlpha", tr("Lock stroke alpha (WIP)"));
        // Chooses only the kind of lock; the toggle beside it switches the lock on and off.
        // LockAreaMode joins the two settings into one mode.
        connect(lockGroup, &QActionGroup::triggered, this, [this](QAction* a) { FModel.SetChecked(sMILockWetArea, a == FMILockWetArea); });
        auto* options = new QToolButton(lockRow);
        options->setObjectName(QStringLiteral("Button_LockOptionDropdown"));
        options->setToolTip(tr("Options for locking"));
        options->setAccessibleName(tr("Options for locking"));
        options->setMenu(FLockMenu);
        options->setPopupMode(QToolButton::InstantPopup);
        options->setArrowType(Qt::DownArrow);
        lh->addWidget(options);
        g->addWidget(lockRow, 2, 0, 1, 2);
        moisture->ContentLayout()->addWidget(grid);

        // The moisture view, which is also the tilt handle.
        auto* tiltHost = new QWidget(moisture->Content());
        tiltHost->setObjectName(QStringLiteral("Panel_TiltUI"));
        tiltHost->setToolTip(tr("Drag to Tilt") + QStringLiteral("\n") + tr("Click to Reset"));
        auto* th = new QVBoxLayout(tiltHost);
        th->setContentsMargins(0, 0, 0, 0);
        FMoisture = new TThumbMoisture(FSession, [this](TMoistureView& view, int w, int h) { return FHost.MoisturePicture(view, w, h); }, tiltHost);
        th->addWidget(FMoisture);
        moisture->ContentLayout()->addWidget(tiltHost);

        // The surface tilt's controller: the LED lets the chosen source (the settings' surface
        // tilt controller, mirrored here) tilt the paper.
        auto* tiltRow = new QWidget(moisture->Content());
        auto* tr2 = new QHBoxLayout(tiltRow);
        tr2->setContentsMargins(0, 0, 0, 0);
        FTiltLed = Toggle(tiltRow, "Btn_Tilt_Controller", tr("Controller"), tr("Surface Tilt"));
        FTiltLed->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        FTiltLed->setStyleSheet(QStringLiteral("QToolButton:checked { background: #5fd35f; }"));
        FTiltSource = new QComboBox(tiltRow);
        FTiltSource->setObjectName(QStringLiteral("ComboBoxEx_SurfaceTiltSource"));
        FTiltSource->setToolTip(tr("Surface Tilt"));
        FTiltSource->setAccessibleName(tr("Surface tilt source"));
        // The position is the stored value. Index 0 must stay the entry without a controller,
        // because SettingChanged takes 0 as no source and any higher index as one that can tilt.
        FTiltSource->addItems({tr("No controller"), tr("Controller Stick"), tr("Controller Tilt"), tr("Smart Device"),
                               tr("Droidmote"), tr("G-Sensor")});
        connect(FTiltSource, &QComboBox::activated, this,
                [this](int index) { FModel.SetItemIndex(sComboBoxEx_SurfaceTiltMode, index); });
        tr2->addWidget(FTiltLed);
        tr2->addWidget(FTiltSource, 1);
        moisture->ContentLayout()->addWidget(tiltRow);
    }

    // ---- Paint Settling / Lifting
    TRollUpPanel* settling = section("scExPanel_Settle", tr("Paint Settling / Lifting (Beta)"));
    {
        FSettleProgress = new QProgressBar(settling->Content());
        FSettleProgress->setObjectName(QStringLiteral("ProgressBar_AutoSettle"));
        FSettleProgress->setAccessibleName(tr("Auto settle"));
        FSettleProgress->setRange(0, 100);
        FSettleProgress->setValue(0);
        FSettleProgress->setTextVisible(false);
        FSettleProgress->setMaximumHeight(4);
        settling->ContentLayout()->addWidget(FSettleProgress);

        auto* grid = new QWidget(settling->Content());
        auto* g = new QGridLayout(grid);
        g->setContentsMargins(0, 0, 0, 0);
        QToolButton* settle = PlainButton(grid, "Button_SettlePaint", tr("Settle"), tr("Settle paint") + QStringLiteral(" (V)"));
        // The degree is read at the click, so the button uses the slider as it stands then.
        connect(settle, &QToolButton::clicked, this, [this] { FHost.SettlePaint(SettleDegree()); });
        FSettleLabel = new QLabel(tr("Degree"), grid);
        FSettleLabel->setObjectName(QStringLiteral("scGPLabel_SettleDegree"));
        g->addWidget(settle, 0, 0);
        g->addWidget(FSettleLabel, 0, 1);
        g->addWidget(DegreeBar(grid, "scGPTrackBar_SettleDegree", tr("Drying portion")), 0, 2);

        auto* liftBox = new QWidget(grid);
        auto* lb = new QHBoxLayout(liftBox);
        lb->setContentsMargins(0, 0, 0, 0);
        lb->setSpacing(0);
        lb->addWidget(Toggle(liftBox, "Button_GlobalLift", tr("All"), tr("Rewet settled paint")));
        FLiftButton = PlainButton(liftBox, "Button_LiftPaint", tr("Lift"), QString());
        connect(FLiftButton, &QToolButton::clicked, this, [this] { FHost.LiftPaint(FModel.Checked(sButton_GlobalLift), LiftDegree()); });
        lb->addWidget(FLiftButton);
        FLiftLabel = new QLabel(tr("Degree"), grid);
        FLiftLabel->setObjectName(QStringLiteral("scGPLabel_LiftDegree"));
        g->addWidget(liftBox, 1, 0);
        g->addWidget(FLiftLabel, 1, 1);
        g->addWidget(DegreeBar(grid, "scGPTrackBar_LiftDegree", tr("Drying portion")), 1, 2);
        settling->ContentLayout()->addWidget(grid);
    }
    boxLayout->addStretch(1);
    // Each section opens rolled up or out as the painter left it.
    for (TRollUpPanel* s : {edit, format, mode, moisture, settling})
        if (const auto id = FindSetting("FrPaperOp", s->objectName().toStdString())) KeepRollUpState(*s, FModel, *id);
}

// Searches all levels below the panel; null when no section has that name.
TRollUpPanel* TFrPaperOp::Section(const char* objectName) const { return findChild<TRollUpPanel*>(QString::fromLatin1(objectName)); }

// The one place where a changed setting takes effect, whether it came from this panel, a shortcut
// or the settings window; the constructor also calls it to apply the stored values. Some cases
// write to the model again and so may re-enter this method, which is why they compare with the
// present state first.
void TFrPaperOp::SettingChanged(TSettingId id, double value)
{
    const bool on = value != 0;
    switch (id) {
    case srawUnit:
        // The unit kept between runs (the settings window keeps it); a size that is not whole
        // tiles still shows in pixels.
        if (on != FRawUnit) SetRawUnit(on);
        break;
    case sscGPTrackBar_SettleDegree: {
        const double degree = value / SettleDegreeSteps;
        // This feeds the automatic settling. The Settle button takes the same fraction from
        // SettleDegree() instead, so both follow one slider.
        FSession.Support().AutoSettler().SetSettleDegree(float(degree));
        FSettleLabel->setText(Degree("Degree = %.2f", degree));
        // Without a binder the degree and the label are still set; only the tooltip is left out.
        if (QWidget* w = FBinder ? FBinder->WidgetOf(id) : nullptr) w->setToolTip(Degree("Settling degree = %.2f", degree));
        break;
    }
    case sscGPTrackBar_LiftDegree: {
        const double degree = value / SettleDegreeSteps;
        FSession.Support().PaintLifter().LiftDegree = float(degree);
        FLiftLabel->setText(Degree("Degree = %.2f", degree));
        if (QWidget* w = FBinder ? FBinder->WidgetOf(id) : nullptr) w->setToolTip(Degree("Lifting degree = %.2f", degree));
        break;
    }
    case sButton_GlobalLift:
        FLiftButton->setToolTip((on ? tr("Rewet and lift settled paint") : tr("Lift settled paint on wet area only")) +
                                QStringLiteral(" (Shift+V)"));
        break;
    case sW1: ApplyWetChoice(); break;
    case sMI_DryAll: ApplyDryChoice(); break;
    case sSpdBtn_Hold_Tilt_Flow:
        FSession.Support().SurfaceGravity.SetHold(on);
        FSession.Support().UpdateEnvironment();
        FHost.Wake();
        break;
    case sSpdBtn_WetArea_Show:
        FSession.Engine().SetWetAreaVisOn(on);
        FSession.Display().WetAreaVisOn = on;
        FSession.Display().WetAreaShowDown = on;  // the composite reads the wet mask while it is down
        FHost.Wake();
        break;
    case sComboBoxEx_SurfaceTiltMode: {
        // Another source chosen (here or in the settings): the LED goes on with it, off without one.
        const int source = int(value);
        // Blocks the combo's signals while the model's value is shown, so the update is not taken
        // for a change made in the combo.
        QSignalBlocker block(FTiltSource);
        FTiltSource->setCurrentIndex(source);
        // The LED moves only when the source really changes. Going from 0 to 2 switches it on; if
        // the painter then switches it off, another notification with 2 leaves it off. The last
        // source is stored before the LED is written, so a nested call already finds it.
        if (source != FLastTiltSource) {
            FLastTiltSource = source;
            FModel.SetChecked(sBtn_Tilt_Controller, source > 0);
        }
        break;
    }
    // Switching the LED back off brings a second notification with value 0, which fails the first
    // test, so the exchange ends there.
    case sBtn_Tilt_Controller:
        // Without a source there is nothing to switch on.
        if (on && FModel.ItemIndex(sComboBoxEx_SurfaceTiltMode) == 0) FModel.SetChecked(sBtn_Tilt_Controller, false);
        break;
    case sSpdBtn_WetArea_Lock:
    case sMILockWetArea:
        FMILockWetArea->setChecked(FModel.Checked(sMILockWetArea));
        FMILockAlpha->setChecked(!FModel.Checked(sMILockWetArea));
        // While SetLockAreaMode writes the two settings, only the menu marks follow; the stepper
        // gets the finished mode once, at the end.
        if (!FApplyingLock) ApplyLock();
        break;
    default: break;
    }
}

void TFrPaperOp::ApplyWetChoice()
{
    const bool whole = FModel.Checked(sW1);
    FW1->setChecked(whole);
    FW2->setChecked(!whole);
    // If the host has no such action, the button keeps the one it had, while the menu marks still
    // change.
    if (QAction* a = FHost.Action(whole ? "Action_WetWholePaper" : "Action_Rewet_Strokes")) FWetButton->setDefaultAction(a);
    FWetButton->setMenu(FWetMenu);  // a default action takes the menu's place otherwise
    // Read after the default action is set, because the button's text comes from that action.
    FWetButton->setAccessibleName(FWetButton->text());
}

void TFrPaperOp::ApplyDryChoice()
{
    const bool all = FModel.Checked(sMI_DryAll);
    FMIDryAll->setChecked(all);
    FMIDry->setChecked(!all);
    if (QAction* a = FHost.Action(all ? "Action_DryCompletely" : "Action_DryPaper")) FDryButton->setDefaultAction(a);
    FDryButton->setMenu(FDryMenu);
    FDryButton->setAccessibleName(FDryButton->text());
}

// Joins the two settings into the stepper's mode: 0 is no lock, 1 locks the wet area, 2 locks the
// stroke alpha. The kind has no effect while the lock is off.
int TFrPaperOp::LockAreaMode() const
{
    if (!FModel.Checked(sSpdBtn_WetArea_Lock)) return 0;
    return FModel.Checked(sMILockWetArea) ? 1 : 2;
}

// The host is asked only when the stepper's mode differs. This ends the loop when the stepper
// already has the mode and the panel is merely catching up with it.
void TFrPaperOp::ApplyLock()
{
    const int mode = LockAreaMode();
    if (FSession.Sim().Stepper().WetAreaLock != mode) FHost.ApplyWetAreaLock(mode);
}

// Brings the settings, the menu marks and the stepper to one mode. It serves to show a mode the
// stepper already has as well as to set a new one.
void TFrPaperOp::SetLockAreaMode(int mode)
{
    // A mode outside 0 to 2 counts as no lock.
    if (mode < 0 || mode > 2) mode = 0;
    {
        // Holds ApplyLock back until both settings are written. Take a stepper already at 2 while
        // the settings say off and wet area: after the first write LockAreaMode still gives 0, and
        // without the flag the host would be told to release the lock.
        FApplyingLock = true;
        // Off keeps the chosen kind of lock for the next time it goes on.
        if (mode > 0) FModel.SetChecked(sMILockWetArea, mode == 1);
        FModel.SetChecked(sSpdBtn_WetArea_Lock, mode > 0);
        FApplyingLock = false;
    }
    FMILockWetArea->setChecked(FModel.Checked(sMILockWetArea));
    FMILockAlpha->setChecked(!FModel.Checked(sMILockWetArea));
    ApplyLock();
}

void TFrPaperOp::ToggleWetAreaLock() { FModel.SetChecked(sSpdBtn_WetArea_Lock, !FModel.Checked(sSpdBtn_WetArea_Lock)); }

void TFrPaperOp::ToggleFreezeFlow() { FModel.SetChecked(sSpdBtn_Hold_Tilt_Flow, !FModel.Checked(sSpdBtn_Hold_Tilt_Flow)); }

// Writes only when the flow is frozen, so it can be called at any time without a needless change
// of the setting.
void TFrPaperOp::UnfreezeFlow()
{
    if (FModel.Checked(sSpdBtn_Hold_Tilt_Flow)) FModel.SetChecked(sSpdBtn_Hold_Tilt_Flow, false);
}

// Goes through the moisture view when there is one, so that its tilt handle can follow a tilt that
// was not dragged there.
void TFrPaperOp::CommandTilt(float x, float y)
{
    if (FMoisture) FMoisture->SetGravityUI(x, y);
    else FSession.Support().SetUserTilt(x, y);
    FHost.Wake();
}

// isVisible also counts the parents, so this is false while the section's content or the whole
// panel is hidden.
bool TFrPaperOp::MoistureThumbVisible() const { return FMoisture && FMoisture->isVisible(); }

float TFrPaperOp::SettleDegree() const { return float(FModel.Value(sscGPTrackBar_SettleDegree) / SettleDegreeSteps); }
float TFrPaperOp::LiftDegree() const { return float(FModel.Value(sscGPTrackBar_LiftDegree) / SettleDegreeSteps); }

void TFrPaperOp::UpdatePaperDimensonsDisplay()
{
    const TDim2D d = FSession.Sim().GridDim(TSimGrid::sgPaint);
    // Without a paint grid the earlier texts stay. The test also keeps zero sizes away from the
    // gcd and the divisions below.
    if (d.Height < 1 || d.Width < 1) return;
    // A size that is not whole tiles shows in pixels; pixels stay until the size dialog switches back.
    if ((d.Width % TileSide != 0 || d.Height % TileSide != 0) && !FRawUnit) {
        // SetRawUnit calls this method again once the unit has changed, and the second pass does
        // the drawing; hence the return. It cannot recurse further, because FRawUnit is then true.
        // For example 800 x 600 leaves 32 pixels over 12 tiles in width, so it shows in pixels.
        SetRawUnit(true);  // shows the pixels
        return;
    }
    static_cast<TPaperShape*>(FShape)->SetPaper(d.Width, d.Height, FRawUnit);
    if (FRawUnit) {
        FSizeW->setText(QString::number(d.Width));
        FSizeH->setText(QString::number(d.Height));
        FUnits->setText(tr("px ") + tr("units"));
    } else {
        // The division is exact: a size with a remainder was turned to pixels above.
        FSizeW->setText(QString::number(d.Width / TileSide));
        FSizeH->setText(QString::number(d.Height / TileSide));
        FUnits->setText(tr("units"));
    }
    // The gcd brings the ratio to lowest terms: 768 x 512 has 256, which gives 3 : 2.
    const int g = std::gcd(d.Width, d.Height);
    const QString ratio = tr("Aspect Ratio") + QStringLiteral(" %1 : %2").arg(d.Width / g).arg(d.Height / g);
    for (QWidget* w : {FShape, static_cast<QWidget*>(FSizeW), static_cast<QWidget*>(FSizeH)}) w->setToolTip(ratio);
}

void TFrPaperOp::SetRawUnit(bool raw)
{
    // Compared before FRawUnit is overwritten. The member is set before the model is written, so
    // the notification that comes back to SettingChanged finds both equal and does not start this
    // again.
    const bool changed = raw != FRawUnit;
    FRawUnit = raw;
    FSession.Paper().SetRawUnit(raw);
    FModel.SetChecked(srawUnit, raw);
    if (changed) UpdatePaperDimensonsDisplay();
}

QString TFrPaperOp::SizeText() const { return FSizeW->text() + QStringLiteral(" x ") + FSizeH->text() + QStringLiteral(" ") + FUnits->text(); }

void TFrPaperOp::ShowSettleProgress(int value, int maximum)
{
    // The maximum goes first, because QProgressBar ignores a value outside its range: with 100
    // still in force, 250 of 300 would be lost. A maximum of 0 turns the bar into a busy
    // indicator. The tests avoid needless updates when this is called often.
    if (FSettleProgress->maximum() != maximum) FSettleProgress->setMaximum(maximum);
    if (FSettleProgress->value() != value) FSettleProgress->setValue(value);
}

// Returns true only when the paper was resized or cleared. Cancel, OK without a change and a
// refused size all give false. The margins come back in pixels whatever unit the dialog used.
bool TFrPaperOp::ShowSetPaperSizeDialog(bool asNewPaper)
{
    TDialogSetPaperSize::TInit init;
    init.PaperDim = FSession.Sim().GridDim(TSimGrid::sgPaint);
    init.AsNewPaper = asNewPaper;
    init.UserLevel = FHost.UserLevel();
    init.HasContent = FSession.Paper().HasContent();
    init.RawUnit = FRawUnit;
    init.MaxOutputSize = FHost.MaxOutputSize();
    // The limit depends on the present dry mask ratio, which the dialog does not change.
    init.MaxPaperSide = MaxPaperSide(FSession.Sim().Dimensons().DryMaskRatio);
    init.RenderThumbnail = [this](int w, int h) { return FHost.RenderArtwork(w, h); };
    TMargin4i margins;
    bool clear = false;
    {
        TDialogSetPaperSize dialog(init, window());
        if (dialog.ShowDialog() != QDialog::Accepted) return false;
        // The unit is taken on OK even when the size stays the same, so the dialog can serve just
        // to switch between units and pixels. The values are copied out here because the dialog is
        // gone after this block.
        SetRawUnit(dialog.Choice().Raw());
        clear = dialog.ClearContent();
        margins = dialog.OutDeltaInRawUnit();
    }
    const bool resize = margins.Left != 0 || margins.Top != 0 || margins.Right != 0 || margins.Bottom != 0;
    if (!resize && !clear) return false;
    FHost.MakeCurrent();
    if (resize) {
        // When the size is refused the method ends here, so a requested clearing is not done
        // either and the painting stays as it was.
        try {
            FSession.Support().UserCropExpand(margins);  // one undo step; a refused size changes nothing
        } catch (const std::exception& e) {
            FHost.ShowError(tr("The paper size was not changed: ") + QString::fromUtf8(e.what()));
            UpdatePaperDimensonsDisplay();
            return false;
        }
    }
    // The undo entry must be saved before ClearContent, while the paint it has to bring back is
    // still there. It comes after the resize, so undoing takes back the clearing first and the
    // size second.
    if (clear && !asNewPaper) {  // a new paper starts a new history
        FSession.Undo().SaveToUndo(false, NewUndoOperation(TUndoAction::uaAllLayersSanRef, TMyRect{-1, 0, 0, 0}, true,
                                                           TQuarter::qtUndefined, 0),
                                   true);
    }
    if (clear) FSession.Paper().ClearContent(false, {TPaperClearFlag::pcWetPaint, TPaperClearFlag::pcSettledPaint});
    UpdatePaperDimensonsDisplay();
    FHost.NoteArtworkChange();
    FHost.Wake();
    return true;
}

// ---------------------------------------------------------------- format presets

namespace {

// The position is the contract between ReadPaperUsage and WritePaperUsage: the first four are
// whole numbers in the order width, height, LBM ratio, dry mask ratio, and the fifth is the scale.
// Error messages use these plain names.
constexpr const char* UsageKeys[5] = {"PaintMapDim.Width", "PaintMapDim.Height", "LBMRatio", "DMRatio", "OutputScale"};

// Reading and writing both make the stored key here, so they agree. If a name or the scramble key
// changes, values in existing files are no longer found and the defaults stand in their place
// without a message.
std::string UsageKey(int i) { return EncryptString(UsageKeys[i], ProfileKeyScrambleKey); }

} // namespace

// Reads into a local copy, so values is changed only when every entry is good; on false only why
// is set. A missing entry keeps its default, but an entry that is there and cannot be read refuses
// the whole format.
bool ReadPaperUsage(const TProfileSet& set, int index, TPaperUsageValues& values, std::string& why)
{
    const std::string section = TProfileSet::SectionName(index);
    const TMemIniFile& ini = set.Storage();
    TPaperUsageValues v;
    int* ints[4] = {&v.Width, &v.Height, &v.LBMRatio, &v.DryMaskRatio};
    for (int i = 0; i < 5; ++i) {
        const std::string key = UsageKey(i);
        if (!ini.ValueExists(section, key)) continue;  // the default stands
        // from_chars does not skip leading blanks and the end is compared with the end of the
        // text, so blanks on either side must go first.
        const std::string text = Trim(ini.ReadString(section, key, ""));
        const char* first = text.data();
        const char* last = first + text.size();
        if (i < 4) {
            int n = 0;
            const auto [end, ec] = std::from_chars(first, last, n);
            // The whole text must be the number: "512px" stops early and is refused, as are an
            // empty entry and a number too large for int.
            if (ec != std::errc() || end != last) {
                why = std::string(UsageKeys[i]) + " is not a whole number: \"" + text.substr(0, 40) + "\"";
                return false;
            }
            *ints[i] = n;
        } else {
            double f = 0;
            const auto [end, ec] = std::from_chars(first, last, f);
            // from_chars also accepts "inf" and "nan", so the finite test is needed before
            // rounding.
            if (ec != std::errc() || end != last || !std::isfinite(f)) {
                why = std::string(UsageKeys[i]) + " is not a number: \"" + text.substr(0, 40) + "\"";
                return false;
            }
            // Halves round away from zero: 1.5 becomes 2, and 2.4 becomes 2.
            v.OutputScale = float(std::round(f));  // whole scales only
        }
    }
    try {
        // Checks the five values together, the defaults included, so a caller that gets true holds
        // dimensions that passed this check.
        TPaintSimDimensons::CheckValues(v.Width, v.Height, v.LBMRatio, v.DryMaskRatio, v.OutputScale);
    } catch (const EBadDimensionsError& e) {
        why = e.what();
        return false;
    }
    values = v;
    return true;
}

// Stores the values as given, without checking them; ReadPaperUsage does the checking and rounds
// the scale when the format is read back.
void WritePaperUsage(TProfileSet& set, int index, const TPaperUsageValues& values)
{
    const std::string section = TProfileSet::SectionName(index);
    TMemIniFile& ini = set.EditStorage();
    ini.WriteInteger(section, UsageKey(0), values.Width);
    ini.WriteInteger(section, UsageKey(1), values.Height);
    ini.WriteInteger(section, UsageKey(2), values.LBMRatio);
    ini.WriteInteger(section, UsageKey(3), values.DryMaskRatio);
    ini.WriteFloat(section, UsageKey(4), values.OutputScale);
}

// Opens the format list and settles what the first paper is. With fresh factory formats the first
// one is overwritten by the present paper; with an empty list a "Custom" format is made from it;
// otherwise the last used format is applied, unless a painting is already open. An empty folder
// name skips the files, so the list is not loaded from disk.
void TFrPaperOp::InitProfileManagers(const std::string& folder)
{
    // The names are simply joined, so the folder must end with a separator. The same holds for the
    // factory folder below.
    const std::string file = folder.empty() ? std::string() : folder + FUsageSet.FileName();
    bool fromFactory = false;
    if (!folder.empty()) {
        // The factory formats come with the program: a first start copies them, and "Factory
        // Reset" brings them back.
        const std::string factory = GlobalPaths().DefaultPath.empty() ? FindDefaultDataFolder() : GlobalPaths().DefaultPath;
        FUsageSet.Bind(folder, factory);
        // With an error code the file tests do not throw; a path that cannot be examined counts as
        // not there.
        std::error_code ec;
        if (!std::filesystem::exists(file, ec) && !factory.empty() &&
            std::filesystem::is_regular_file(factory + FUsageSet.FileName(), ec))
            fromFactory = CopyFileChecked(factory + FUsageSet.FileName(), file);
        if (std::filesystem::exists(file, ec)) {
            try {
                FUsageSet.LoadFromFile(file);
            } catch (const EQuilloraError& e) {
                // Kept as it is on disk: the painter's formats are not written over by a fresh list.
                FUsageSet.SetWriteRefused(true);
                FHost.ShowError(tr("The paper formats were not read: %1").arg(QString::fromUtf8(e.what())));
            }
        }
    }
    if (fromFactory && FUsageSet.ProfileCount() > 0 && !FUsageSet.WriteRefused()) {
        // The first format is the paper as it is: a first start keeps its sheet.
        const TPaintSimDimensons& d = FSession.Paper().PaintSimDimensons;
        // The changes between BeginUpdate and EndUpdate belong together. EndUpdate is the call
        // that can fail here, so the paper goes on with the format in memory after the message.
        FUsageSet.BeginUpdate();
        WritePaperUsage(FUsageSet, 0,
                        {d.TargetPaintMapDim.Width, d.TargetPaintMapDim.Height, d.LBMRatio, d.DryMaskRatio, d.OutputScale});
        FUsageSet.SetCurrentProfile(0);
        try {
            FUsageSet.EndUpdate();
        } catch (const EQuilloraError& e) {
            FHost.ShowError(QString::fromUtf8(e.what()));
        }
        // The format was just made from the paper, so choosing it again must not empty the sheet
        // as the first restore would.
        FFirstRestore = false;
    } else if (FUsageSet.ProfileCount() == 0) {
        // A first format: the paper as it is.
        const TPaintSimDimensons& d = FSession.Paper().PaintSimDimensons;
        FUsageSet.BeginUpdate();
        const int index = FUsageSet.AddProfile("Custom");
        WritePaperUsage(FUsageSet, index,
                        {d.TargetPaintMapDim.Width, d.TargetPaintMapDim.Height, d.LBMRatio, d.DryMaskRatio, d.OutputScale});
        FUsageSet.SetCurrentProfile(index);
        try {
            FUsageSet.EndUpdate();
        } catch (const EQuilloraError& e) {
            // When writing is refused, the failed read has already been reported above, so a
            // second message about the same file is left out.
            if (!FUsageSet.WriteRefused()) FHost.ShowError(QString::fromUtf8(e.what()));
        }
        FFirstRestore = false;  // the paper already has this format
    } else {
        // A negative stored index becomes the first format. One past the end is refused by the
        // range test in ApplyPaperUsage.
        const int last = std::max(0, FUsageSet.StoredLastUsed());
        if (FSession.Paper().HasContent()) {
            // A painting is open already: the list shows the format, the painting stays.
            FUsageSet.SetCurrentProfile(last);
            FFirstRestore = false;
        } else {
            // FFirstRestore is still set, so the sheet is cleared and the host told even when the
            // size already matches.
            ApplyPaperUsage(last);
        }
    }
    // Done last, when the list and the current format have their final state in every branch.
    FUsage->RebuildList();
}

// Reads the format, resizes and empties the paper where needed, and only then makes it the current
// one. On false the selection stays on the format in use before, whether the index, the stored
// values or the new size was the reason.
bool TFrPaperOp::ApplyPaperUsage(int index)
{
    if (index < 0 || index >= FUsageSet.ProfileCount()) return false;
    TPaperUsageValues v;
    std::string why;
    if (!ReadPaperUsage(FUsageSet, index, v, why)) {
        FHost.ShowError(tr("%1, profile \"%2\": %3")
                            .arg(QString::fromStdString(FUsageSet.FilePath().empty() ? FUsageSet.FileName() : FUsageSet.FilePath()),
                                 QString::fromStdString(FUsageSet.ProfileName(index)), QString::fromStdString(why)));
        return false;
    }
    TPaintSimDimensons dims;
    dims.Assign(v.Width, v.Height, v.LBMRatio, v.DryMaskRatio, v.OutputScale);
    const bool differs = dims.IsDifferent(FSession.Paper().PaintSimDimensons);
    // A format with the paper's own dimensions leaves the paint alone, except at the first
    // restore, which always starts from a cleared sheet.
    if (differs || FFirstRestore) {
        FHost.MakeCurrent();
        if (differs) {
            try {
                // Comes before the clearing, so a refused size returns with the paint not cleared
                // and FFirstRestore unchanged.
                FSession.Paper().ApplyPaintSimDimensons(dims);
            } catch (const std::exception& e) {
                FHost.ShowError(tr("The paper size was not changed: ") + QString::fromUtf8(e.what()));
                UpdatePaperDimensonsDisplay();
                return false;
            }
        }
        FSession.Paper().ClearContent(false, {TPaperClearFlag::pcWetPaint, TPaperClearFlag::pcSettledPaint});
        FHost.PaperReplaced();
        UpdatePaperDimensonsDisplay();
        FHost.Wake();
    }
    FFirstRestore = false;
    // The set's callback is taken out while the current format is set, so that selecting it cannot
    // start another apply from within this one. It is put back right after.
    auto apply = std::exchange(FUsageSet.OnApplyProfile, nullptr);
    FUsageSet.SetCurrentProfile(index);
    FUsageSet.OnApplyProfile = std::move(apply);
    if (FUsage) FUsage->RefreshThumbnail(index);
    return true;
}

// Draws 18 x 12 logical pixels at the screen's scale, so a scale of 1.5 gives an image of 27 x 18.
// Scales below 1 count as 1.
QImage TFrPaperOp::FormatThumbnail(int index) const
{
    const double scale = std::max(1.0, devicePixelRatioF());
    QImage image(int(std::lround(18 * scale)), int(std::lround(12 * scale)), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    TPaperUsageValues v;
    std::string why;
    // A format that cannot be read gives an empty, transparent picture. The reason is dropped
    // here, since ApplyPaperUsage reports it when the format is chosen.
    if (!ReadPaperUsage(FUsageSet, index, v, why)) return image;
    // The sheet's shape fitted into the picture, centred (an odd remainder to the right and bottom).
    const double fit = std::min(double(image.width()) / v.Width, double(image.height()) / v.Height);
    // The minimum of 2 keeps a very narrow sheet visible. In an 18 x 12 picture a 512 x 1024 sheet
    // gets the fit 12/1024 and becomes 6 x 12, starting 6 pixels from the left.
    const int w = std::max(2, int(v.Width * fit)), h = std::max(2, int(v.Height * fit));
    QPainter p(&image);
    p.setPen(Qt::black);
    p.setBrush(Qt::white);
    // With a one-pixel pen drawRect covers one pixel more than the size it is given, so w - 1 and
    // h - 1 make the outline exactly w x h and keep it inside the image.
    p.drawRect((image.width() - w) / 2, (image.height() - h) / 2, w - 1, h - 1);
    return image;
}

} // namespace quillora
