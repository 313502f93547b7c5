/*
 * Builds the brush panel and keeps three parties in step: the settings model, the brush head and
 * the widgets. Controls are bound to model rows by object name, so a click, a hotkey method or a
 * replayed command mostly just writes a row; the model's notice then reaches OnSettingChange,
 * which updates brush, host and panel. Presets go through TBrushProfileManager, which applies a
 * whole profile at once while FApplyingProfile mutes the notices of single rows, and
 * AfterProfileChange then refreshes the panel. FInModeButtons does the same muting while the mode
 * buttons rewrite each other. The panel must be constructed first, then Init run, then
 * MyOnAfterShow at the first show, which ends the start-up phase in which thumbnails are not
 * refreshed.
 */
#include "panels/FrBrush.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QTreeWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QSplitter>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <optional>

#include "brush/BrushPresets.h"
#include "foundation/Console.h"
#include "foundation/ui/MessageForm.h"
#include "foundation/ui/ModalAnswerer.h"
#include "input/StrokeRecorder.h"
#include "panels/BrushPanelKit.h"
#include "panels/BrushThumbs.h"
#include "panels/RollUpPanel.h"
#include "panels/TuftShapeGraph.h"
#include "panels/widgets/FrameProfileManager.h"
#include "panels/widgets/FrameSlider.h"
#include "panels/widgets/WidgetBinder.h"
#include "params/BrushRules.h"

namespace quillora {

using enum TSettingId;

// ---------------------------------------------------------------- presets

TBrushProfileManager::TBrushProfileManager(TProfileSet& set, TSettingsModel& model, TBrushHead& head)
    : FSet(set), FModel(model), FHead(head)
{
}

// Reads and checks the file in a separate set and takes the profiles over only when both steps
// pass, so a failed load leaves the presets in use untouched. The reason for a failure is kept in
// FLastError, and the result is false.
bool TBrushProfileManager::LoadFromFile(const std::string& fileName)
{
    FLastError.clear();
    TProfileSet fresh(FSet.Kind());
    try {
        fresh.LoadFromFile(fileName);
        CheckBrushProfileSet(fresh, fileName);
    } catch (const EQuilloraError& e) {
        FLastError = e.what();
        // A file that could not be read is marked as refused, so WriteFile does not replace its
        // contents with the set in memory. The bound set has a mark of its own, because it writes
        // itself without going through SaveToFile.
        if (fileName == FFileName) FFileRefused = true;
        if (fileName == FSet.FilePath()) FSet.SetWriteRefused(true);
        return false;
    }
    // A later good read of the same file lifts the mark again. A load from some other file leaves
    // both marks as they were.
    if (fileName == FFileName) FFileRefused = false;
    if (fileName == FSet.FilePath()) FSet.SetWriteRefused(false);
    FSet.TakeProfiles(std::move(fresh));
    return true;
}

// Turns a failed write into a false result with its text in FLastError, so callers need not catch.
// This method does not look at the refusal mark; WriteFile checks that before it calls here.
bool TBrushProfileManager::SaveToFile(const std::string& fileName)
{
    FLastError.clear();
    try {
        FSet.SaveToFile(fileName);
    } catch (const EQuilloraError& e) {
        FLastError = e.what();
        return false;
    }
    return true;
}

// Selects a profile and applies it to model and brush. An index out of range returns false with an
// empty FLastError, while a refused profile returns false with the reason; UserSetBrushProfile
// uses that difference to decide whether to show a dialog.
bool TBrushProfileManager::SetCurrentProfile(int index)
{
    FLastError.clear();
    FLastReport = {};
    if (index < 0 || index >= FSet.ProfileCount()) return false;
    // The set's own apply event would apply the profile a second time.
    auto apply = std::exchange(FSet.OnApplyProfile, nullptr);
    FSet.SetCurrentProfile(index);
    FSet.OnApplyProfile = std::move(apply);
    // The report lists what was skipped even when the profile as a whole was applied, so it is
    // stored before the outcome is examined.
    const TBrushProfileOutcome outcome = ApplyBrushProfile(FSet, index, FModel, FHead);
    FLastReport = outcome.Report;
    if (!outcome.Applied) {
        FLastError = FSet.FileName() + ", " + outcome.Refusal;
        return false;
    }
    // Runs after model and brush hold the profile, since the panel's listener reads both to
    // refresh itself.
    if (OnAfterProfileChange) OnAfterProfileChange(index);
    return true;
}

// Stores the present brush in a new profile and selects it. The order matters: the profile is
// filled before it is selected, and the apply handler is set aside during the selection because
// model and brush already hold these very values.
int TBrushProfileManager::AddCurrentAs(const std::string& name)
{
    const int index = FSet.AddProfile(name);
    SaveBrushProfile(FSet, index, FModel, FHead);
    auto apply = std::exchange(FSet.OnApplyProfile, nullptr);
    FSet.SetCurrentProfile(index);
    FSet.OnApplyProfile = std::move(apply);
    if (OnAfterProfileChange) OnAfterProfileChange(index);
    return index;
}

// A negative current index means that no preset is selected; then there is nothing to save into.
void TBrushProfileManager::SaveCurrent()
{
    if (FSet.CurrentProfile() >= 0) SaveBrushProfile(FSet, FSet.CurrentProfile(), FModel, FHead);
}

// Chooses among three cases. Without a file name there is nothing to write and that counts as
// success; the file the set is bound to is flushed by the set itself; a different file is written
// whole, unless its last read failed.
bool TBrushProfileManager::WriteFile()
{
    if (FFileName.empty()) return true;
    if (FFileName == FSet.FilePath()) {
        // The bound set writes itself once per change; here what is left (the current brush).
        FLastError.clear();
        try {
            FSet.Flush();
        } catch (const EQuilloraError& e) {
            FLastError = e.what();
            return false;
        }
        return true;
    }
    // Without this check a file that failed to load would be overwritten by presets that do not
    // come from it.
    if (FFileRefused) {
        FLastError = FFileName + " is not written: it could not be read in this run";
        return false;
    }
    return SaveToFile(FFileName);
}

// The preset stays in the set and its index is returned even when the write fails; the reason is
// then found in FLastError.
int TBrushProfileManager::AddCurrentAsPreset(const std::string& name)
{
    const int index = AddCurrentAs(name);
    WriteFile();
    return index;
}

// An empty name is refused before the set is asked. When the rename succeeds but the write does
// not, the result is false although the new name stands in memory; FLastError tells the two cases
// apart.
bool TBrushProfileManager::RenamePreset(int index, const std::string& name)
{
    FLastError.clear();
    if (name.empty() || !FSet.RenameProfile(index, name)) {
        FLastError = "No preset " + std::to_string(index) + " to rename";
        return false;
    }
    return WriteFile();
}

// Works like RenamePreset: the set is changed first, and the result then depends on the write.
bool TBrushProfileManager::DeletePreset(int index)
{
    FLastError.clear();
    if (!FSet.DeleteProfile(index)) {
        FLastError = "No preset " + std::to_string(index) + " to delete";
        return false;
    }
    return WriteFile();
}

// Turns a share of energy into a bar position in percent and a hint text. A part of 0.25 in a
// whole of 2 gives 12.5, rounded to 13, with the hint "0.25000 / 2.00000". Parts below 1e-13,
// negative ones included, show as "~0", and a whole of zero gives position 0 instead of a division
// by zero. The position is not limited here; the caller clamps it.
TEnergyBar EnergyBarOf(double part, double whole)
{
    if (part < 1e-13) return {0, QString::asprintf("~0 / %.5f", whole)};
    const int pos = whole == 0 ? 0 : int(std::lround(100 * part / whole));
    return {pos, QString::asprintf("%.5f / %.5f", part, whole)};
}

// ---------------------------------------------------------------- layout

namespace {

// One line of a control table. Name and Caption are bare pointers that are not copied, so they
// have to outlive the AddControls call, as string literals do. Options comes last with a default
// so that plain controls can leave it out.
struct TCtl {
    TKitControl Kind;
    const char* Name;
    const char* Caption;
    TKitOptions Options = {};
};

// Appends controls to the page's vertical layout and makes that layout if the page has none.
// Repeated calls on one page therefore continue below what is already there, as the Details page
// does with its graph and slider. A page that has a layout must have a vertical one. Returns the
// last item added, or null for an empty list.
QWidget* AddControls(QWidget* page, std::initializer_list<TCtl> controls)
{
    auto* layout = qobject_cast<QVBoxLayout*>(page->layout());
    if (!layout) layout = new QVBoxLayout(page);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(1);
    QWidget* last = nullptr;
    for (const TCtl& c : controls) {
        last = MakeKitControl(page, c.Kind, c.Name, QObject::tr(c.Caption), c.Options);
        layout->addWidget(last);
    }
    return last;
}

// Gives the page its layout at once, because some callers add widgets of their own through
// page->layout(), as the Energy and Details pages do.
QWidget* AddPage(QTabWidget* tabs, const char* caption)
{
    auto* page = new QWidget(tabs);
    new QVBoxLayout(page);
    tabs->addTab(page, QObject::tr(caption));
    return page;
}

// The tabs are a child of the section's content, so Qt deletes them together with the section.
QTabWidget* AddTabs(TRollUpPanel* section, const char* name)
{
    auto* tabs = new QTabWidget(section->Content());
    tabs->setObjectName(name);
    tabs->setDocumentMode(true);
    section->ContentLayout()->addWidget(tabs);
    return tabs;
}

// The object name matters beyond lookup: for a button that stands for a settings row it must be
// the row's name, since that is how the binder connects the two.
QToolButton* MakeToggle(QWidget* parent, const char* name, const char* caption)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(QObject::tr(caption));
    b->setCheckable(true);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return b;
}

// The tag colours offered by the colour tag's popup, 0x00BBGGRR.
constexpr unsigned TagColors[] = {0x808080, 0x3C14DC, 0x0080FF, 0x00D7FF, 0x32CD32, 0xD0A000, 0xE16941, 0x8B008B};

// Ends with 1 for rewetting, 2 for going on without it and 0 for cancel. Escape or closing the
// window ends a QDialog with Rejected, which is also 0, so both count as a cancel. PusherGoesOn
// reads the result and the check box.
class TPusherHintDialog : public QDialog {
public:
    explicit TPusherHintDialog(QWidget* parent) : QDialog(parent)
    {
        setWindowTitle(QApplication::applicationDisplayName().isEmpty() ? "Quillora" : QApplication::applicationDisplayName());
        auto* v = new QVBoxLayout(this);
        auto* main = new QLabel("<b>" + tr("Pusher Mode") + "</b>", this);
        v->addWidget(main);
        auto* text = new QLabel(tr("Pusher is affected by wetness of paper. The wetter the more you can push colors around.") +
                                    " " + tr("Would you like to rewet strokes before proceeding?"),
                                this);
        text->setWordWrap(true);
        v->addWidget(text);
        CheckBox = new QCheckBox(tr("Don't ask again"), this);
        v->addWidget(CheckBox);
        auto* row = new QHBoxLayout;
        struct { const char* Text; int Code; } buttons[] = {{"Yes, please rewet", 1}, {"No, thanks", 2}, {"Cancel", 0}};
        for (auto& b : buttons) {
            auto* button = new QPushButton(tr(b.Text), this);
            // Copied into a local so that the click handler holds the value itself; the buttons
            // array is gone by the time a button is clicked.
            const int code = b.Code;
            connect(button, &QPushButton::clicked, this, [this, code] { done(code); });
            row->addWidget(button);
            // The Enter key answers with the rewet button.
            if (code == 1) button->setDefault(true);
        }
        v->addLayout(row);
    }
    QCheckBox* CheckBox;
};

} // namespace

// The order of the steps counts. The profile manager exists before the layout, which passes its
// set to the preset list; the binder comes after the layout, because it looks for finished
// controls by name; the subscription follows once the widgets that OnSettingChange touches have
// been made.
TFrBrush::TFrBrush(TSettingsModel& model, TBrushHead& head, TProfileSet& brushSet, TBrushPanelHost& host,
                   TBrushRuleBinding* rules, QWidget* parent)
    : QWidget(parent), FModel(model), FHead(head), FHost(host)
{
    setObjectName("FrBrush");
    // When the caller passes a rule binding, that one is taken to serve the model and no second
    // one is made. The lambda asks for the master wetness at the moment a rule needs it.
    if (!rules) FOwnRules = std::make_unique<TBrushRuleBinding>(model, [this] { return MasterWetnessNow(); });
    FProfiles = std::make_unique<TBrushProfileManager>(brushSet, model, head);
    FProfiles->OnAfterProfileChange = [this](int index) { AfterProfileChange(index); };
    // The set applies through the panel, so a preset chosen anywhere updates the panel too.
    brushSet.OnApplyProfile = [this](const TProfileSet&, int index) { FProfiles->SetCurrentProfile(index); };
    BuildLayout();
    // Each control that is to be bound must exist under its row's name by now.
    FBinder = std::make_unique<TWidgetBinder>(FModel, *this, "FrBrush");
    // The subscription hears rows of every form, so the handler passes on just those belonging to
    // this panel. The token is needed by the destructor.
    FToken = FModel.Subscribe(
        [this](TSettingId id, double v) {
            if (SettingInfo(id).Form == "FrBrush") OnSettingChange(id, v);
        },
        true);
    // Roll-up states at creation: Pressing and Controls rolled up, Sprayer down.
    Section("scExPanel_Pressing")->SetRollUpState(true);
    // Section returns null for an unknown name and the result is used unchecked here, so these
    // names must match the ones given in BuildLayout and BuildAdvancedPages.
    Section("scExPanel_Controls")->SetRollUpState(true);
    Section("scExPanel_Sprayer")->SetRollUpState(false);
    // BuildAdvancedPages has run this once already, but the dab section was added after that. Qt
    // moves a filter that is installed again instead of adding it twice, so a repeated call does
    // no harm.
    GuardWheel();
}

// The subscription's lambda holds this object, so it must not remain in the model after the panel
// is gone.
TFrBrush::~TFrBrush() { FModel.Unsubscribe(FToken); }

// Searches the sections by object name and returns null when none has it. FSections holds plain
// pointers; the widgets belong to their Qt parents.
TRollUpPanel* TFrBrush::Section(const char* objectName) const
{
    for (TRollUpPanel* s : FSections)
        if (s->objectName() == objectName) return s;
    return nullptr;
}

// Finds a mode button by its settings row. The blower, rewet and blend buttons are not in this
// list, as they have no row here and act through their own click handlers.
QToolButton* TFrBrush::ModeButton(TSettingId id) const
{
    for (const auto& [rowId, button] : FModeButtons)
        if (rowId == id) return button;
    return nullptr;
}

// Creates the widgets from top to bottom; the order of the section calls is the order on the
// screen. The upper half of the splitter holds the presets, the lower half a scrolled box with the
// roll-up sections. FProfiles must exist before this runs.
void TFrBrush::BuildLayout()
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    FSplitter = new QSplitter(Qt::Vertical, this);
    FSplitter->setObjectName("JvOutlookSplitter");
    FSplitter->setToolTip(tr("Drag to Resize Quick Access Panel"));
    outer->addWidget(FSplitter);

    // Presets: the preset manager, its list and quick-access tree showing each brush's picture.
    FPresets = new TFrameProfileManager(FProfiles->Set(), FSplitter);
    FPresets->setObjectName("BrushProfileManager");
    FPresets->SetCaption(tr("Preset"));
    // New presets go to the end: the list keeps the order the painter's file has.
    FPresets->AddToBottom = true;
    // Choosing in the list takes the same way as any other preset change, with its error dialog.
    // UserSetBrushProfile returns nothing, so success is read from the set's current index.
    FPresets->OnApplyProfile = [this](int index) {
        UserSetBrushProfile(index);
        return FProfiles->Set().CurrentProfile() == index;
    };
    // Saving stores the present model and brush in the profile the list names, which need not be
    // the selected one.
    FPresets->OnSaveProfile = [this](int index) { SaveBrushProfile(FProfiles->Set(), index, FModel, FHead); };
    FPresets->OnThumbnail = [this](int index) { return Thumbnail(index); };
    // The size of a thumbnail at scale 1. SetDPIScale sets it again for other screen scales.
    FPresets->QuickAccess()->setIconSize(QSize(93, 16));

    FScroll = new QScrollArea(FSplitter);
    FScroll->setObjectName("scScrollBox_Brush");
    FScroll->setWidgetResizable(true);
    auto* box = new QWidget(FScroll);
    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(0, 0, 0, 0);
    boxLayout->setSpacing(2);
    FScroll->setWidget(box);
    // Index 1 is the scrolled box: it takes the extra height when the panel grows, and the preset
    // list keeps its own.
    FSplitter->setStretchFactor(1, 1);
    // Makes a section, appends it to the box and records it in FSections, which is where Section
    // looks it up.
    auto section = [&](const char* name, const char* caption) {
        auto* s = new TRollUpPanel(box, name, tr(caption));
        boxLayout->addWidget(s);
        FSections.push_back(s);
        return s;
    };

    // Size.
    TRollUpPanel* size = section("scExPanel_Brush_Size", "Size");
    {
        auto* row = new QWidget(size->Content());
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        FSizePanel = new QWidget(row);
        FSizePanel->setObjectName("Panel_Brush_Size");
        FSizePanel->setFixedSize(36, 36);
        FSizeSample = new QWidget(FSizePanel);
        FSizeSample->setObjectName("Shape_Brush_Sample_Size");
        FSizeSample->setStyleSheet("background: #A4A0A0; border: 1px solid #C0C0C0;");
        h->addWidget(FSizePanel);
        // The cast below relies on MakeKitControl returning the slider itself for this kind, and
        // not a row with a caption label.
        QWidget* slider = MakeKitControl(row, TKitControl::kcSlider, "FrameSlider_Brush_Size", tr("Size"));
        // Bar only: the size label beside it shows the number.
        static_cast<TFrameSlider*>(slider)->SetJustSlider(true);
        h->addWidget(slider, 1);
        FSizeLabel = new QLabel(row);
        FSizeLabel->setObjectName("Label_Brush_Size");
        FSizeLabel->setMinimumWidth(24);
        h->addWidget(FSizeLabel);
        // All three act as one drag handle for the size. Their mouse events are caught in
        // eventFilter, which starts, moves and ends the drag.
        for (QWidget* w : std::initializer_list<QWidget*>{FSizeLabel, FSizeSample, FSizePanel}) {
            w->setCursor(Qt::SizeVerCursor);
            w->installEventFilter(this);
        }
        size->ContentLayout()->addWidget(row);
    }

    // Mode buttons: one group excludes each other, yet all may be up.
    TRollUpPanel* mode = section("scExPanel_Brush_Mode", "Mode");
    {
        auto* grid = new QWidget(mode->Content());
        auto* g = new QGridLayout(grid);
        g->setContentsMargins(0, 0, 0, 0);
        g->setSpacing(2);
        // Id and Name must name the same row: the binder uses the name, while ModeButton and
        // ModeRowChanged use the id.
        struct { TSettingId Id; const char* Name; const char* Caption; } buttons[] = {
            {sSpdBtn_Pigment_Amount_Adjuster, "SpdBtn_Pigment_Amount_Adjuster", "Adjuster"},
            {sSpeedButton_Pusher, "SpeedButton_Pusher", "Pusher"},
            {sSpeedButton_Sprayer, "SpeedButton_Sprayer", "Sprayer"},
            {sSpeedButton_Eraser, "SpeedButton_Eraser", "Eraser (E)"},
            {sSpeedButton_Brush_Tip_Only, "SpeedButton_Brush_Tip_Only", "Tip Only"},
        };
        int i = 0;
        for (const auto& b : buttons) {
            // Bound to its row like every control: the row's change handler does the rest.
            QToolButton* button = MakeToggle(grid, b.Name, b.Caption);
            FModeButtons.emplace_back(b.Id, button);
            // Three buttons to a line: button 3 goes to row 1, column 0, and button 4 to row 1,
            // column 1. Row 2 stays free for the three buttons added below the loop.
            g->addWidget(button, i / 3, i % 3);
            ++i;
        }
        FBlower = MakeToggle(grid, "Button_Blower", "Blower (WIP)");
        FRewet = MakeToggle(grid, "Button_Brush_Rewet", "Ability to rewet");
        FBlend = MakeToggle(grid, "Button_Brush_Blend", "Ability to rewet");
        g->addWidget(FBlower, 2, 0);
        g->addWidget(FRewet, 2, 1);
        g->addWidget(FBlend, 2, 2);
        // The clicked signal comes from the user's clicks and not from setChecked, so code that
        // sets the button does not reach the host. The deposit colour is renewed when the blower
        // goes up.
        connect(FBlower, &QToolButton::clicked, this, [this](bool down) {
            BrushParamChanged();
            if (!down) FHost.UpdateDepositColor();
        });
        // This button and the blend button write straight to the brush and touch no settings row.
        connect(FRewet, &QToolButton::clicked, this, [this](bool down) { FHead.SetRewetting(down); });
        connect(FBlend, &QToolButton::clicked, this, [this](bool down) { FHead.SetBlenderMode(down); });
        mode->ContentLayout()->addWidget(grid);
        auto* target = new QGroupBox(tr("Apply to"), mode->Content());
        target->setObjectName("LGP_BrushApplyTarget");
        AddControls(target, {{TKitControl::kcSwitch, "Switch_Brush_ApplyTo_ActivePaint", "Active paint"},
                             {TKitControl::kcSwitch, "Switch_Brush_ApplyTo_SettledPaint", "Settled paint"}});
        // Kept so that UpdateUIMode can show the group while the eraser or the adjuster is on and
        // hide it otherwise.
        FApplyTarget = target;
        mode->ContentLayout()->addWidget(target);
    }

    TRollUpPanel* sprayer = section("scExPanel_Sprayer", "Sprayer");
    AddControls(sprayer->Content(), {{TKitControl::kcImageSlider, "FrameImageSlider_Sprayer_Dispersion", "Dispersion"},
                                     {TKitControl::kcImageSlider, "FrameImageSlider_Sprayer_Emission", "Emission"},
                                     {TKitControl::kcImageSlider, "FrameImageSlider_Sprayer_Size_Variation", "Size Variation"}});
    {
        sprayer->ContentLayout()->addWidget(MakeToggle(sprayer->Content(), "SpdBtn_Sprayer_Gaussian", "Concentrated at Center"));
    }

    TRollUpPanel* tip = section("scExPanel_Tip_Modeling", "Tip Modeling");
    {
        QTabWidget* tabs = AddTabs(tip, "PageControl7");
        AddControls(AddPage(tabs, "Split"), {{TKitControl::kcCheck, "CheckBox_Splitting_Auto", "Auto Splitting"},
                                             {TKitControl::kcSpin, "JvSpinEdit_Tuft_Count", "Tufts"},
                                             {TKitControl::kcSpin, "JvSpinEdit_ActriveNodeCount", "Nodes"}});
        AddControls(AddPage(tabs, "Alpha Map"), {{TKitControl::kcSlider, "FrameSlider_Tip_Split_Width", "Scale"},
                                                 {TKitControl::kcCheck, "CheckBox_Tip_Split_Manual", "Manual Split"},
                                                 {TKitControl::kcSlider, "FrameSlider_Tip_Split_Manual", "Tip Split"}});
        AddControls(AddPage(tabs, "Pore Resistence"),
                    {{TKitControl::kcCheck, "CheckBox_ConstrainTip", "Pore Resistance"},
                     {TKitControl::kcSlider, "FrameSlider_TipConstraint_AngleUpperLimit", "Eff. Angle"},
                     {TKitControl::kcSlider, "FrameSlider_TipConstraint_KineticLead", "Kinetic Lead"}});
    }

    TRollUpPanel* controls = section("scExPanel_Controls", "Controls");
    {
        auto* dep = new QGroupBox(tr("Deposition"), controls->Content());
        AddControls(dep, {{TKitControl::kcImageSlider, "FrameImageSlider_Feibai_Easy", "Scratchiness"},
                          {TKitControl::kcImageSlider, "FrameImageSlider_Brush_Streak_Easy", "Streakiness"}});
        controls->ContentLayout()->addWidget(dep);
        auto* def = new QGroupBox(tr("Deformation"), controls->Content());
        TKitOptions three;
        // Three positions, in line with the three stiffness names that UpdateStiffnessHint chooses
        // from.
        three.Slots = 3;
        AddControls(def, {{TKitControl::kcImageSlider, "FrameImageSlider_Brush_Stiffness", "Stiffness", three},
                          {TKitControl::kcImageSlider, "FrameImageSlider_Brush_Spread_Easy", "Spread", three}});
        controls->ContentLayout()->addWidget(def);
        auto* modeRow = new QWidget(controls->Content());
        auto* mh = new QHBoxLayout(modeRow);
        mh->setContentsMargins(0, 0, 0, 0);
        FModeLabel = new QLabel(tr("Mode"), modeRow);
        FModeLabel->setToolTip(tr("Click this label to toggle mode"));
        // A QLabel has no click signal, so eventFilter watches for the mouse release on it.
        FModeLabel->installEventFilter(this);
        mh->addWidget(FModeLabel);
        TKitOptions modes;
        // The order is fixed by use: item 1 stands for the sprayer in OnSettingChange and
        // ModeRowChanged, and clicking the label switches between items 0 and 1.
        modes.Items = {tr("Stroking"), tr("Sprayer")};
        mh->addWidget(MakeKitControl(modeRow, TKitControl::kcCombo, "ComboBoxEx_DepositionMode", tr("Brush Mode"), modes), 1);
        controls->ContentLayout()->addWidget(modeRow);
        AddControls(controls->Content(), {{TKitControl::kcSlider, "FrameSlider_Feibai", "Feibai"},
                                          {TKitControl::kcSwitch, "Switch_AutoSettle", "Auto settle"}});
        auto* settleBar = new QProgressBar(controls->Content());
        settleBar->setObjectName("ProgressBar_AutoSettle");
        settleBar->setTextVisible(false);
        settleBar->setMaximumHeight(4);
        controls->ContentLayout()->addWidget(settleBar);
        QToolButton* timer = MakeToggle(controls->Content(), "Button_Toggle_HUDSettlePaintTimer", "Settling Timer");
        // The toggled signal also fires when code changes the button, unlike clicked, so the
        // host's timer display follows the button either way.
        connect(timer, &QToolButton::toggled, this, [this](bool on) {
            FHost.ToggleHUDSettlePaintUI(on);
        });
        controls->ContentLayout()->addWidget(timer);
        auto* wet = new QGroupBox(tr("Wetness Modulation"), controls->Content());
        AddControls(wet, {{TKitControl::kcSlider, "FrameSlider_WetnessMod_via_Speed", "Speed"}});
        FSpeedModIndicator = new QProgressBar(wet);
        FSpeedModIndicator->setObjectName("ProgressBar_SpeedMod");
        FSpeedModIndicator->setTextVisible(false);
        FSpeedModIndicator->setMaximumHeight(4);
        // AddControls has given the group its vertical layout, so the bar lands directly below the
        // speed slider.
        wet->layout()->addWidget(FSpeedModIndicator);
        controls->ContentLayout()->addWidget(wet);
    }

    TRollUpPanel* shape = section("scExPanel_Shape", "Shape && Tag");
    {
        auto* row = new QWidget(shape->Content());
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(new QLabel(tr("Color Tag"), row));
        FTagColorButton = new QToolButton(row);
        FTagColorButton->setObjectName("FrameColorButton_Brush_Tag_Color");
        FTagColorButton->setPopupMode(QToolButton::InstantPopup);
        auto* menu = new QMenu(FTagColorButton);
        // Each action holds its colour by value and writes just the row. The button's colour, the
        // thumbnail and the brush ring follow from the row's change, so they come out the same
        // when the tag is changed elsewhere.
        for (unsigned c : TagColors) {
            QPixmap pm(16, 16);
            pm.fill(ColorFromSetting(c));
            menu->addAction(QIcon(pm), QString(), this, [this, c] { FModel.SetValue(sFrameColorButton_Brush_Tag_Color, c); });
        }
        FTagColorButton->setMenu(menu);
        h->addWidget(FTagColorButton);
        h->addStretch(1);
        shape->ContentLayout()->addWidget(row);
        TKitOptions aspects;
        // The pictures set below are drawn by item index, so the order here must match the ratios
        // BrushAspectRatio returns for 0 to 3.
        aspects.Items = {"1 : 2", "3 : 4", "1.1 : 1", "3 : 2"};
        QWidget* aspect = MakeKitControl(shape->Content(), TKitControl::kcCombo, "ComboBoxEx_BrushAspect", tr("Aspect Ratio "), aspects);
        // MakeKitControl may return the combo itself or a row with a caption around it, so the
        // combo is looked for inside first and then taken as the widget itself.
        if (auto* combo = aspect->findChild<QComboBox*>(); combo || (combo = qobject_cast<QComboBox*>(aspect)))
            for (int i = 0; i < combo->count(); ++i) combo->setItemIcon(i, QIcon(QPixmap::fromImage(BrushAspectPicture(i, 16))));
        shape->ContentLayout()->addWidget(aspect);
    }

    // Adds its sections to the same box, so they appear between Shape and the dab section.
    BuildAdvancedPages();

    TRollUpPanel* dab = section("scExPanel_Dab2D", "2D Dab Shape");
    dab->ContentLayout()->addWidget(new QLabel(tr("Height field of the 2D stamp"), dab->Content()));
    // The stretch goes in last and takes up the spare height, which keeps the rolled-up sections
    // together at the top.
    boxLayout->addStretch(1);
}

// Continues the scrolled box made in BuildLayout, so FScroll must already have its widget and
// vertical layout. Besides the bound sliders it creates the energy bars, the cursor picture and
// the tuft graph, which other methods update directly.
void TFrBrush::BuildAdvancedPages()
{
    auto* box = FScroll->widget();
    auto* boxLayout = static_cast<QVBoxLayout*>(box->layout());
    auto section = [&](const char* name, const char* caption) {
        auto* s = new TRollUpPanel(box, name, tr(caption));
        boxLayout->addWidget(s);
        FSections.push_back(s);
        return s;
    };
    using enum TKitControl;

    TRollUpPanel* def = section("scExPanel_Brush_Deformation_Adv", "Deformation (Advanced)");
    {
        QTabWidget* tabs = AddTabs(def, "PageControl_Brush_Advanced_Params");
        AddControls(AddPage(tabs, "Params"), {{kcSlider, "FrameSlider_Adhesion", "Adhesion"},
                                              {kcSlider, "FrameSlider_Bend_Weakening", "Bend Weaken."},
                                              {kcSlider, "FrameSlider_Brush_Plasticity", "Plasticity"},
                                              {kcSlider, "FrameSlider_Buckle_Factor", "Buckle"},
                                              {kcSlider, "FrameSlider_Manual_Spread", "Manual Sprd"},
                                              {kcSlider, "FrameSlider_Root_Stiff", "Strong Root"},
                                              {kcSlider, "FrameSlider_Squeeze", "Squeeze"},
                                              {kcSlider, "FrameSlider_WeakerTowardsTip", "Weaker Tip"},
                                              {kcSlider, "FrameSlider_Bend_Swell", "Bend Swell"}});
        QWidget* energy = AddPage(tabs, "Energy");
        AddControls(energy, {{kcSlider, "FrameSlider_BendWT", "Bend"},
                             {kcSlider, "FrameSlider_TurnWT", "Turn"},
                             {kcSlider, "FrameSlider_LatWT", "Lateral"},
                             {kcSlider, "FrameSlider_FrictWT", "Friction"},
                             {kcSlider, "FrameSlider_AbsTurnWT", "Abs Turn"},
                             {kcSlider, "FrameSlider_DeltaTurnWT", "Delta Turn"},
                             {kcSlider, "FrameSlider_RootDeltaTurnWT", "Root Turn"},
                             {kcSlider, "FrameSlider_LatTwistWT", "Twist"},
                             {kcSlider, "FrameSlider_LatStretchWT", "Lat. Stretch"},
                             {kcSlider, "FrameSlider_SideBendWT", "Side Bend"},
                             {kcCheck, "CheckBox_Show_Realtime_EnergyPorportions", "Show Energy Porportions"}});
        // The order is a contract with UpdateEnergyProportionsGUI, which pairs bar i with entry i
        // of its own table. A bar added, removed or moved here needs the same change there.
        for (const char* name : {"ProgressBar_Frciton", "ProgressBar_Bend", "ProgressBar_Turn", "ProgressBar_Lat",
                                 "ProgressBar_DeltaTurn", "ProgressBar_AbsTurn", "ProgressBar_RootTurn",
                                 "ProgressBar_Lat_Twist", "ProgressBar_Lat_Stretch", "ProgressBar_Side_Bend"}) {
            auto* bar = new QProgressBar(energy);
            bar->setObjectName(name);
            bar->setRange(0, 100);
            bar->setTextVisible(false);
            bar->setMaximumHeight(5);
            energy->layout()->addWidget(bar);
            FEnergyBars.push_back(bar);
        }
        AddControls(AddPage(tabs, "Type II"), {{kcSlider, "FrameSlider_Rigid_Scaling", "Rigid Scaling"}});
    }

    TRollUpPanel* feibai = section("scExPanel_Brushes_Feibai", "Streak Generation");
    {
        QTabWidget* tabs = AddTabs(feibai, "PageControl_Brushes_Feibai");
        AddControls(AddPage(tabs, "Streaks"), {{kcSlider, "FrameSlider_FeiBai_Streakiness", "Streakinesss"},
                                               {kcSlider, "FrameSlider_Dry_TC_Scale", "Scale"},
                                               {kcSlider, "FrameSlider_Dry_TC_Scale_Multiplier", "Multiplier"},
                                               {kcSlider, "FrameSlider_Dry_TC_Scale2", "Scale 2"},
                                               {kcSlider, "FrameSlider_Dry_TC_Scale2_Multiplier", "Multiplier"}});
        AddControls(AddPage(tabs, "Variation"), {{kcSlider, "FrameSlider_Feibai_Pressure", "Pressure"},
                                                 {kcSlider, "FrameSlider_Feibai_SideStroke_Streak", "Side Streak"},
                                                 {kcSlider, "FrameSlider_Feibai_Speed", "Speed"}});
    }

    TRollUpPanel* cursor = section("scExPanel_Cursor_Position", "Cursor Position");
    {
        FCursorTuft = new QLabel(cursor->Content());
        FCursorTuft->setObjectName("Image32_Tuft_Shape");
        FCursorTuft->setFixedHeight(24);
        QImage tuft(160, 24, QImage::Format_ARGB32_Premultiplied);
        tuft.fill(Qt::transparent);
        QPainter p(&tuft);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.moveTo(4, 12);
        path.quadTo(60, 1, 156, 12);
        path.quadTo(60, 23, 4, 12);
        p.fillPath(path, QColor(0x50, 0x50, 0x50));
        // The painter has to finish with the image before the pixmap is made from it.
        p.end();
        FCursorTuft->setPixmap(QPixmap::fromImage(tuft));
        // A child of the tuft picture, so UpdateCursorDot can move it in the picture's own
        // coordinates.
        FCursorDot = new QLabel(FCursorTuft);
        FCursorDot->setObjectName("Image32_Dot_Cursor");
        FCursorDot->setFixedSize(8, 8);
        FCursorDot->setStyleSheet("background: #E03030; border-radius: 4px;");
        cursor->ContentLayout()->addWidget(FCursorTuft);
        AddControls(cursor->Content(), {{kcSlider, "FrameSlider_Cursor_Shift", "Cursor Shift"}});
    }

    TRollUpPanel* dep = section("scExPanel_Deposition_Advanced2", "Deposition (Advanced)");
    {
        QTabWidget* tabs = AddTabs(dep, "PageControl_Deposition_Advanced");
        AddControls(AddPage(tabs, "Main"), {{kcSlider, "FrameSlider_Deposition_Wet_Mask_Thres", "Wet Mask Thres"},
                                            {kcSlider, "FrameSlider_Deposition_Wet_Mask_Thres2", "Wet Mask Thres"}});
        AddControls(AddPage(tabs, "Hide Tip"), {{kcSlider, "FrameSlider_HideTip_Thres_Feibai", "Feibai >"},
                                                {kcSlider, "FrameSlider_HideTip_Thres_Angle", "Angle >"}});
    }

    TRollUpPanel* eraser = section("scExPanel_Eraser", "Eraser");
    AddControls(eraser->Content(), {{kcSlider, "FrameSlider_Eraser_Strength", "Strength"}});

    TRollUpPanel* pressing = section("scExPanel_Pressing", "Pressing (Advanced)");
    {
        FPressureCurveButton = new QToolButton(pressing->Content());
        FPressureCurveButton->setObjectName("SpdBtn_Pressure_Curve");
        FPressureCurveButton->setText(tr("Adjustment Curve"));
        FPressureCurveButton->setToolTip(tr("Adjustment Curve"));
        connect(FPressureCurveButton, &QToolButton::clicked, this, [this] {
            FHost.ShowPressureCurve();
        });
        pressing->ContentLayout()->addWidget(FPressureCurveButton);
        TKitOptions adj;
        // An odd number of positions has a middle one, the 11th, with ten on either side for
        // lighter and heavier.
        adj.Slots = 21;
        adj.PlusMinus = true;
        adj.HintLeft = tr("Lighter");
        adj.HintRight = tr("Heavier");
        AddControls(pressing->Content(), {{kcImageSlider, "FrameImageSlider_Pressure_Adj", "Pressure Adjustment", adj},
                                          {kcBarSpin, "FrBarSpinEdit_Pressure_MinPoint", "Pressure Min Point"}});
    }

    TRollUpPanel* dev = section("scExPanel_Pressing_Adv", "Pressing (Dev)");
    {
        QTabWidget* tabs = AddTabs(dev, "PC_Pressing_Adv");
        AddControls(AddPage(tabs, "Press"), {{kcSlider, "FrameSlider_Press_Range", "Range Lo"},
                                             {kcSlider, "FrameSlider_Press_Range_High", "Range Hi"},
                                             {kcSlider, "FrameSlider_Press_Range_LowPt", "Transit Pt"}});
        AddControls(AddPage(tabs, "Brush HF"), {{kcSlider, "FrameSlider_Brush_HF_Range", "Range"},
                                                {kcSlider, "FrameSlider_BrushHF_Remap", "Remap"}});
        AddControls(AddPage(tabs, "Levels"), {{kcSlider, "FrameSlider_GroundLevel", "Ground"},
                                              {kcSlider, "FrameSlider_GroundLevelInking", "Inking"}});
    }

    TRollUpPanel* structure = section("scExPanel_Structure_Adv", "Structure (Advanced)");
    {
        QTabWidget* tabs = AddTabs(structure, "PageControl_Brush_Structure_Advanced");
        TKitOptions effectors;
        // EffectorType casts the item's index straight to TEffectorType, so the items must keep
        // the order of the enum's values.
        effectors.Items = {tr("3D Deformable Tuft"), tr("3D Rigid Tuft"), tr("3D Rigid Stick"), tr("2D Simple"), tr("3D SimpleBend")};
        AddControls(AddPage(tabs, "General"), {{kcSlider, "FrameSlider_BrushLength", "Length"},
                                               {kcSlider, "FrameSlider_BrushWidth", "Width"},
                                               {kcCombo, "ComboBox_Effector_Type", "Type", effectors}});
        QWidget* details = AddPage(tabs, "Details");
        FGraph = new TTuftShapeGraph(details);
        // The graph goes into the layout first, and the bone slider is then appended below it by
        // AddControls.
        details->layout()->addWidget(FGraph);
        // An edit in the graph is not a settings row, so it reaches the brush through this
        // callback.
        FGraph->OnNodeChange = [this](int) { OnTuftGraphChange(); };
        AddControls(details, {{kcSlider, "FrameSlider_BoneProportion", "Bone Ratio"}});
        TKitOptions streak;
        streak.Items = {tr("Brush Space"), tr("Projected 2D Space"), tr("Debug 1"), tr("Debug 2")};
        AddControls(AddPage(tabs, "Hair"), {{kcSlider, "FrameSlider_HairMap_Scale", "Projected Scale"},
                                            {kcCombo, "scGPComboBox_Footprint", "Streak mode", streak},
                                            {kcBarSpin, "FrBarSpinEdit_FootprintScale", "Footprint scale"}});
    }
    GuardWheel();
}

// The search goes down through all levels, so controls inside tabs and groups are covered as well.
// Controls made after this call are not, which is why it must follow the last addition to the box.
void TFrBrush::GuardWheel()
{
    // Every control in the scrolled box: the wheel scrolls the panel unless the control has the
    // focus, so scrolling past a control never changes it.
    for (QWidget* w : FScroll->widget()->findChildren<QWidget*>()) {
        w->installEventFilter(this);
        // A wheel passing over a control does not give it the focus either.
        if (w->focusPolicy() == Qt::WheelFocus) w->setFocusPolicy(Qt::StrongFocus);
    }
}

// ---------------------------------------------------------------- set-up

void TFrBrush::Init(int betaFeature)
{
    // 96 dots per inch counts as scale 1; 144 gives 1.5.
    FDPIScale = logicalDpiX() / 96.0;
    FSpeedModIndicator->hide();
    // Stays set until MyOnAfterShow clears it. Until then RefreshThumbnail returns at once, so the
    // many rows written below do not repaint list pictures.
    FProfiles->Updating = true;
    SetBetaFeature(betaFeature);
    // Spread and stiffness start in the middle, and their rules run whether or not they moved.
    FModel.SetValue(sFrameImageSlider_Brush_Spread_Easy, 0.5);
    FModel.SetValue(sFrameImageSlider_Brush_Stiffness, 0.5);
    // Called directly because writing 0.5 to a row that already holds it need not count as a
    // change.
    ApplySpreadRule(FModel, 0.5);
    // Values the brush keeps of the hide-tip page, the cursor shift and the deposition mode.
    FHead.TipStripeManager.ThresFeibai = FModel.ValueF(sFrameSlider_HideTip_Thres_Feibai);
    FHead.TipStripeManager.ThresSlantAngle = FModel.ValueF(sFrameSlider_HideTip_Thres_Angle);
    FModel.SetValue(sFrameSlider_Cursor_Shift, 0.05);
    FModel.SetItemIndex(sComboBoxEx_DepositionMode, 0);
    EnableEnergyPorportionsGUI(FModel.Checked(sCheckBox_Show_Realtime_EnergyPorportions));
    // Like the spread rule, this one is run by hand, here with the value the row has now.
    ApplyStreakinessRule(FModel, FModel.Value(sFrameImageSlider_Brush_Streak_Easy));
    ApplyBrushType();
    // Follows the rules above, so the brush takes the rows as the rules have left them.
    FHead.ApplySettings(FModel);
    ShowTuftShapeOfFirstTuft();
    UpdateCursorDot();
    UpdateStiffnessHint();
    // FInitialized is still false here, so this first pass leaves the size slider's own tooltip
    // alone.
    UpdateVisualFeedback(FHead.GetNormalizedSize(true), FHead.Size());
    // From here on a change of width updates the size sample, and a change of the DPI scale
    // rebuilds the thumbnails.
    FInitialized = true;
}

// Finishes what needs a visible, laid-out panel: the scroll position, the last used preset and the
// thumbnails. The flag makes later calls return at once, so the signals are connected a single
// time.
void TFrBrush::MyOnAfterShow()
{
    if (FMyOnAfterShowCalled) return;
    FMyOnAfterShowCalled = true;
    // The scroll position of the last run, applied once the content is laid out (the range may
    // still grow after the first show); from then on the painter's scrolling is kept.
    FSavedScrollPos = FModel.IntValue(sFrBrush_ScrollPos);
    QScrollBar* bar = FScroll->verticalScrollBar();
    // A scroll bar limits a value to its range. With 800 stored and a range that ends at 500 it
    // stops at 500, the flag stays false, and the next change of range tries again; once 800 is
    // reached, the flag ends the attempts.
    auto apply = [this, bar] {
        if (FScrollPosApplied) return;
        bar->setValue(FSavedScrollPos);
        FScrollPosApplied = bar->value() == FSavedScrollPos;
    };
    QObject::connect(bar, &QScrollBar::rangeChanged, this, apply);
    // Positions that arise while the stored one is still being restored are ignored. Otherwise the
    // 500 from a range that is too short would replace the stored 800.
    QObject::connect(bar, &QScrollBar::valueChanged, this, [this](int v) {
        if (!FScrollPosApplied) return;
        FSavedScrollPos = v;
        FModel.SetValue(sFrBrush_ScrollPos, v);
    });
    apply();
    // A window too short for the stored position keeps what it can show.
    QTimer::singleShot(1000, this, [this] { FScrollPosApplied = true; });
    // Cleared before the preset is applied, so that the preset's thumbnail can be refreshed. The
    // stored preset is applied only if no profile has been selected by now.
    FProfiles->Updating = false;
    // The preset the painter used last comes back with the brush it held at the end.
    if (const int last = FProfiles->Set().StoredLastUsed(); last >= 0 && FProfiles->Set().CurrentProfile() < 0)
        UserSetBrushProfile(last);
    RefreshThumbnails();
}

// Puts the bar back to the position that the handler set up in MyOnAfterShow keeps up to date.
void TFrBrush::MyOnRollUp() { FScroll->verticalScrollBar()->setValue(FSavedScrollPos); }

void TFrBrush::Finalize()
{
    // The current preset keeps the brush as it is now (size and all), written aside.
    FProfiles->SaveCurrent();
    // SaveCurrent has to come first, or the file would miss the brush's last changes. A failed
    // write is reported on the console, if there is one, and not in a dialog.
    if (!FProfiles->WriteFile())
        if (auto* c = Console()) c->Display("Brush presets not written: " + FProfiles->LastError());
}

// Level 3 and above shows the unfinished tools and the dab section; 2 and below hides them. The
// widgets exist either way, so the level can change while the panel is in use.
void TFrBrush::SetBetaFeature(int v)
{
    FBetaFeature = v;
    for (QWidget* w : std::initializer_list<QWidget*>{FBlower, FRewet, FBlend, Section("scExPanel_Dab2D")})
        w->setVisible(v > 2);
    UpdateUIMode();
}

// At scale 1.5 the icons become 140 by 24, as 139.5 is rounded up. The pictures are painted for
// the new scale as well, but not before Init, since MyOnAfterShow builds them in any case.
void TFrBrush::SetDPIScale(double v)
{
    if (v == FDPIScale) return;
    FDPIScale = v;
    FPresets->QuickAccess()->setIconSize(QSize(int(std::lround(93 * v)), int(std::lround(16 * v))));
    if (FInitialized) RefreshThumbnails();
}

// ---------------------------------------------------------------- changes

double TFrBrush::MasterWetnessNow() const
{
    return FHost.MasterWetness();
}

// Brings the brush's physics up to date after a change and tells the host. Before the main window
// is ready it does nothing, so rows written during start-up cost no simulation.
void TFrBrush::PhysicsRefresh()
{
    if (!FHost.MainWindowInitialized()) return;
    FHead.PhysicsUpdate(false);
    FHost.Interacted();
}

void TFrBrush::BrushParamChanged()
{
    FHost.BrushParamChanged();
}

// Adds a command to the stroke recording, if the host has a recorder and it is running. The letter
// tells the commands apart; here 'f' goes with stiffness, 'B' with size and 'T' with a preset
// change.
void TFrBrush::Record(char command, float value)
{
    if (TStrokeRecorder* r = FHost.Recorder(); r && r->IsRecording()) r->RecordCommand(command, {value});
}

// Every change of one of the panel's rows arrives here, whether it came from a control, a hotkey
// or code. Rows with special needs have a case that returns. The rest fall to the end, where the
// brush takes the settings and the physics is refreshed, unless the row is of the kind that is
// read at each use.
void TFrBrush::OnSettingChange(TSettingId id, double value)
{
    // A preset writes many rows; the brush takes them all at once when it is done.
    if (FApplyingProfile) return;
    switch (id) {
    case sFrameSlider_Brush_Size:
        ApplyBrushSize();
        // Runs after ApplyBrushSize, so the brush's user scale already belongs to the new size.
        FHead.UpdateIdleModuation(float(MasterWetnessNow()), FHead.UserScale());
        return;
    case sFrameImageSlider_Brush_Stiffness:
        FHead.ApplySettings(FModel);
        // The hint is worked out from the row and not from the brush, so it can follow at any
        // point after the row's change.
        UpdateStiffnessHint();
        PhysicsRefresh();
        Record('f', float(value));
        return;
    case sFrameImageSlider_Feibai_Easy:
        SetKitHint(findChild<QWidget*>("FrameImageSlider_Feibai_Easy"),
                   tr("Scratchiness: %1").arg(value, 0, 'f', 1) + "\n" + tr("(Hotkey: %1)").arg("A S"));
        return;
    case sFrameImageSlider_Brush_Spread_Easy:
        FHead.ApplySettings(FModel);
        FHead.UpdateStripeEnabled();
        BrushParamChanged();
        return;
    case sJvSpinEdit_ActriveNodeCount:
        // Goes to the brush directly, without applying all the other settings again.
        FHead.SetSideTuftsActSegCount(int(value));
        PhysicsRefresh();
        return;
    case sCheckBox_Splitting_Auto:
        // With automatic splitting on, the tuft count is not the user's to set, so its field is
        // greyed out. The lookup by name tolerates a missing control.
        if (auto* count = findChild<QWidget*>("JvSpinEdit_Tuft_Count")) count->setEnabled(value == 0);
        FHead.ApplySettings(FModel);
        return;
    case sCheckBox_Tip_Split_Manual:
        if (auto* manual = findChild<QWidget*>("FrameSlider_Tip_Split_Manual")) manual->setVisible(value != 0);
        return;
    case sSpeedButton_Eraser: case sSpeedButton_Sprayer: case sSpeedButton_Pusher:
    case sSpeedButton_Brush_Tip_Only: case sSpdBtn_Pigment_Amount_Adjuster:
        // ModeRowChanged writes these same rows itself. The flag stops those writes from starting
        // it again for each button that it releases.
        if (!FInModeButtons) ModeRowChanged(id, value != 0);
        return;
    case sComboBoxEx_DepositionMode:
        // The list is a second face of the sprayer button: item 1 presses it and any other item
        // releases it. ModeRowChanged then sets the list to match, under its guard, so the two do
        // not chase each other.
        if (!FInModeButtons) FModel.SetChecked(sSpeedButton_Sprayer, value == 1);
        return;
    case sComboBoxEx_BrushAspect:
        // The brush comes first because the thumbnail of the current preset is painted from the
        // live brush and model.
        FHead.ApplySettings(FModel);
        RefreshThumbnail(FProfiles->Set().CurrentProfile());
        BrushParamChanged();
        return;
    case sFrameColorButton_Brush_Tag_Color:
        // The button itself serves as the colour sample, since it has no caption.
        FTagColorButton->setStyleSheet(QString("background: %1;").arg(ColorFromSetting(value).name()));
        RefreshThumbnail(FProfiles->Set().CurrentProfile());
        FHost.SetBrushRingColor(ColorFromSetting(value));
        return;
    case sFrameSlider_Cursor_Shift:
        FHost.SetStylusShift(float(value));
        UpdateCursorDot();
        return;
    case sFrameImageSlider_Pressure_Adj:
        FHost.SetPressureAdjustmentSimple(float(value));
        return;
    case sFrBarSpinEdit_Pressure_MinPoint:
        FHost.SetMinPressureThres(float(value));
        return;
    case sFrameSlider_Press_Range: case sFrameSlider_Press_Range_High: case sFrameSlider_Press_Range_LowPt:
        FHead.ApplyPressRange(FModel);
        return;
    case sFrameSlider_GroundLevel:
        // The slider's value is scaled down for the collision level: 0.5 becomes 0.025.
        FHead.GroundLevel.SetCollision(float(value) * 0.05f);
        return;
    case sFrameSlider_Eraser_Strength:
        FHead.Eraser.Strength = float(value);
        return;
    case sSwitch_AutoSettle:
        // The brush keeps its own copy of the switch, and the host is told separately.
        FHead.AutoSettleEnabled = value != 0;
        FHost.NotifyAutoSettleChanged(value != 0);
        return;
    case sCheckBox_Show_Realtime_EnergyPorportions:
        EnableEnergyPorportionsGUI(value != 0);
        return;
    case sFrameSlider_BoneProportion:
        FHead.ApplySettings(FModel);
        // Drawn again after the brush has taken the new proportion, because the graph shows the
        // nodes of the brush's main tuft.
        ShowTuftShapeOfFirstTuft();
        PhysicsRefresh();
        return;
    case sFrameSlider_BrushWidth:
        FHead.ApplySettings(FModel);
        PhysicsRefresh();
        // The width enters the normalized size, so the sample square and thumbnail change although
        // the size number does not. Init makes this call itself once all is set, so it is left out
        // until then.
        if (FInitialized) UpdateVisualFeedback(FHead.GetNormalizedSize(true), FHead.Size());
        BrushParamChanged();
        return;
    case sFrameSlider_BrushLength:
        FHead.ApplySettings(FModel);
        BrushParamChanged();
        return;
    default:
        break;
    }
    // Read by the simulation where it is used; the brush keeps nothing of these.
    if (SettingInfo(id).Use == TSettingUse::suReadEachUse) return;
    // Reached by rows without a case of their own whose values the brush does keep, such as the
    // sliders of the advanced pages.
    FHead.ApplySettings(FModel);
    PhysicsRefresh();
}

// ---------------------------------------------------------------- operations

void TFrBrush::SetBrushSize(int size)
{
    // A size that changes the row reaches the brush through the row's change handler.
    if (!FModel.SetValue(sFrameSlider_Brush_Size, size)) ApplyBrushSize();
}

// Also called by SetBrushSize when the row already holds the wanted size, so the brush is brought
// in line even without a change notice.
void TFrBrush::ApplyBrushSize()
{
    FHead.SetSize(FModel.IntValue(sFrameSlider_Brush_Size));
    // The manual spread is relative to the tuft: every tuft takes it again at the new size.
    FHead.ApplySettings(FModel);
    PhysicsRefresh();
    UpdateVisualFeedback(FHead.GetNormalizedSize(true), FHead.Size());
    // The size is taken from the brush after it was set, not from the row.
    Record('B', float(FHead.Size()));
}

// Shows the size in every place the panel has for it: sample square, thumbnail, number and hints.
// The first steps concern just the panel; what involves the host waits until the main window is
// ready.
void TFrBrush::UpdateVisualFeedback(float normalizedSize, int size)
{
    QWidget* parent = FSizeSample->parentWidget();
    // In the 36 pixel panel a normalized size of 0.5 gives a square of 18 at (9, 9). The lower
    // limit of one pixel keeps the smallest brush visible.
    const int side = std::max(1, int(std::lround(parent->height() * std::clamp(normalizedSize, 0.0f, 1.0f))));
    FSizeSample->setGeometry((parent->width() - side) / 2, (parent->height() - side) / 2, side, side);
    RefreshThumbnail(FProfiles->Set().CurrentProfile());
    if (!FHost.MainWindowInitialized()) return;
    const QString hint = tr("Size ") + QString::number(size);
    if (QWidget* slider = findChild<QWidget*>("FrameSlider_Brush_Size"); slider && FInitialized) slider->setToolTip(hint);
    FSizeSample->setToolTip(hint);
    FSizeLabel->setText(QString::number(size));
    FSizeLabel->setToolTip(hint);
    // CycleBrush suppresses this hint, so that the preset's name is the hint shown when brushes
    // are stepped through.
    if (!FSizeHintSuppressed) FHost.ShowSizeChangeHint(size);
    BrushParamChanged();
}

void TFrBrush::SizeDragBegin(int y)
{
    FDragging = true;
    FDragLastY = y;
    // A fraction left over from the last drag must not count towards this one.
    FDragAccum = 0;
}

// Dragging up makes the brush larger. At scale 1 every 15 pixels are one step: moving up 40 pixels
// adds 40 / 150, about 0.267, which gives two steps and carries 0.067 over to the next move. At
// scale 1.5 a step takes 22.5 pixels, so the hand's path on the screen stays about the same.
void TFrBrush::SizeDragMove(int y)
{
    if (!FDragging) return;
    FDragAccum += (FDragLastY - y) / (150.0 * FDPIScale);
    FDragLastY = y;
    while (std::fabs(FDragAccum) >= 0.1) {
        const int step = FDragAccum > 0 ? 1 : -1;
        // Used up even when the size is already at its limit. Nothing piles up there, so turning
        // back takes effect without first undoing the overshoot.
        FDragAccum -= 0.1 * step;
        const int next = std::clamp(FModel.IntValue(sFrameSlider_Brush_Size) + step, 0, FHead.MaxSize);
        // SetBrushSize would apply and record the size again even if it were the same, so at the
        // limits it is not called.
        if (next != FModel.IntValue(sFrameSlider_Brush_Size)) SetBrushSize(next);
    }
}

void TFrBrush::SizeDragEnd() { FDragging = false; }

// The way every preset choice in the panel takes. The flag covers the whole application,
// AfterProfileChange included, so single rows are ignored and the panel is refreshed once at the
// end.
void TFrBrush::UserSetBrushProfile(int profileIndex)
{
    FApplyingProfile = true;
    const bool applied = FProfiles->SetCurrentProfile(profileIndex);
    FApplyingProfile = false;
    // An index out of range fails without a text and is passed over silently; a dialog appears
    // when there is a reason to show.
    if (!applied && !FProfiles->LastError().empty()) {
        ShowErrorDialog(tr("Brush preset"), QString::fromStdString(FProfiles->LastError()), false);
        return;
    }
    // The preset was applied, but some of its entries were not usable. They are listed as key and
    // reason in a single message, so the user learns of all of them at once.
    if (applied && !FProfiles->LastReport().Skipped.empty()) {
        QStringList keys;
        for (const TRestoreProblem& p : FProfiles->LastReport().Skipped)
            keys << QString::fromStdString(p.Key + " (" + p.Reason + ")");
        ShowErrorDialog(tr("Brush preset"),
                        tr("%1, profile \"%2\": skipped %3").arg(QString::fromStdString(FProfiles->Set().FileName()),
                                                                 QString::fromStdString(FProfiles->Set().ProfileName(profileIndex)),
                                                                 keys.join(", ")),
                        false);
    }
}

void TFrBrush::UserAddPreset() { FPresets->AddProfile(); }

void TFrBrush::UserRenamePreset() { FPresets->RenameProfile(); }

void TFrBrush::UserDeletePreset() { FPresets->DeleteProfile(); }

// Called by the profile manager when a preset was applied or added. During UserSetBrushProfile the
// rows' own handlers are muted, so what they would have done for the panel is done here, once.
void TFrBrush::AfterProfileChange(int index)
{
    // What the preset brought reaches the panel's own parts; the brush has it already.
    ShowTuftShapeOfFirstTuft();
    UpdateStiffnessHint();
    // Passes the preset's mode rows on to the brush and also updates the "Apply to" group.
    UpdateModeButtonStatus();
    UpdateVisualFeedback(FHead.GetNormalizedSize(true), FHead.Size());
    PhysicsRefresh();
    RefreshThumbnail(index);
    // The name is looked up by index, so the index must be within the set.
    if (index >= 0 && index < FProfiles->Set().ProfileCount()) {
        FHost.ShowToolSwitchHint(QString::fromStdString(FProfiles->Set().ProfileName(index)));
        FPresets->SyncSelection();
    }
    Record('T', float(index));
}

// Steps to the next preset and wraps around: with five presets, index 4 is followed by 0. If the
// current index is -1, the first preset is taken. An empty set returns early, which also keeps the
// remainder from dividing by zero.
void TFrBrush::CycleBrush()
{
    const int n = FProfiles->Set().ProfileCount();
    if (n == 0) return;
    FSizeHintSuppressed = true;
    // Lowers the flag on every way out, an exception included; otherwise the size hint would stay
    // off for good.
    struct TRestore {
        bool& F;
        ~TRestore() { F = false; }
    } restore{FSizeHintSuppressed};
    UserSetBrushProfile((FProfiles->Set().CurrentProfile() + 1) % n);
}

float TFrBrush::UserBrushStiffness() const { return FModel.ValueF(sFrameImageSlider_Brush_Stiffness); }

void TFrBrush::SetUserBrushStiffness(float v)
{
    FModel.SetValue(sFrameImageSlider_Brush_Stiffness, v);
    // The change runs also when the value stays.
    ApplyStiffnessRule(FModel, FModel.Value(sFrameImageSlider_Brush_Stiffness));
    // The handler gets the value as the model holds it, not the argument, so hint, brush and
    // recording agree with the row.
    OnSettingChange(sFrameImageSlider_Brush_Stiffness, FModel.Value(sFrameImageSlider_Brush_Stiffness));
}

// Stands for the plasticity row's two ends: 0 sets it to 1, and 1 sets it to 0. Other numbers
// change nothing.
void TFrBrush::SetBrushStiffness(int s)
{
    if (s == 0) FModel.SetValue(sFrameSlider_Brush_Plasticity, 1);
    if (s == 1) FModel.SetValue(sFrameSlider_Brush_Plasticity, 0);
}

// The list's index is the enum's value, so the items made in BuildAdvancedPages and TEffectorType
// must stay in the same order.
TEffectorType TFrBrush::EffectorType() const { return TEffectorType(FModel.ItemIndex(sComboBox_Effector_Type)); }
void TFrBrush::SetEffectorType(TEffectorType t) { FModel.SetItemIndex(sComboBox_Effector_Type, int(t)); }

// The rule works on the model first, so that the settings applied next already contain its
// results.
void TFrBrush::ApplyBrushType()
{
    ApplyStiffnessRule(FModel, FModel.Value(sFrameImageSlider_Brush_Stiffness));
    FHead.ApplySettings(FModel);
    UpdateStiffnessHint();
}

void TFrBrush::UpdateStiffnessHint()
{
    static const char* const names[] = {"Flexible", "Medium", "Rigid"};
    // Used as an index into the three names, so the enum's values must run from 0 to 2 in this
    // order: flexible, medium, rigid.
    const int s = int(BrushStiffnessOf(FModel.Value(sFrameImageSlider_Brush_Stiffness)));
    SetKitHint(findChild<QWidget*>("FrameImageSlider_Brush_Stiffness"), tr("Stiffness: ") + tr(names[s]));
}

// Runs when one of the five mode rows changes, and also from CommandBrushMode when the pusher row
// keeps its value. It settles which rows are down, brings the adjuster's mode and the mode list in
// line, then hands the result to the brush. Tip Only stands outside the group: it releases no
// other button and none releases it.
void TFrBrush::ModeRowChanged(TSettingId id, bool down)
{
    // The pusher asks first: the dialog may leave it off.
    if (id == sSpeedButton_Pusher && down && !PusherGoesOn()) down = false;
    // The SetChecked calls below send notices back to OnSettingChange. The flag makes it ignore
    // those from mode rows and the mode list, so this method is not entered again half-way.
    FInModeButtons = true;
    // One group: a button going down releases the others, and all may be up.
    if (down && id != sSpeedButton_Brush_Tip_Only)
        for (TSettingId other : {sSpeedButton_Eraser, sSpeedButton_Sprayer, sSpeedButton_Pusher, sSpdBtn_Pigment_Amount_Adjuster})
            if (other != id) FModel.SetChecked(other, false);
    // A cancelled pusher dialog releases the button too, so the next "apply all" leaves it off.
    FModel.SetChecked(id, down);
    // A sprayer that goes down ends the lighten or darken mode, which would otherwise outlast its
    // button.
    if (id == sSpeedButton_Sprayer && down) FHead.SetPigmentAdjusterMode(TPigmentAdjusterMode::paOff);
    // Acts just when button and brush disagree. If the brush is already darkening and the row goes
    // down, it stays at darken and is not put back to lighten.
    if (id == sSpdBtn_Pigment_Amount_Adjuster && down != (FHead.PigmentAdjusterMode() != TPigmentAdjusterMode::paOff))
        FHead.SetPigmentAdjusterMode(down ? TPigmentAdjusterMode::paLighten : TPigmentAdjusterMode::paOff);
    // Covers the adjuster being released by another button: with the eraser going down, its row is
    // already off here while the brush may still be lightening.
    if (!FModel.Checked(sSpdBtn_Pigment_Amount_Adjuster) && FHead.PigmentAdjusterMode() != TPigmentAdjusterMode::paOff)
        FHead.SetPigmentAdjusterMode(TPigmentAdjusterMode::paOff);
    FModel.SetItemIndex(sComboBoxEx_DepositionMode, FModel.Checked(sSpeedButton_Sprayer) ? 1 : 0);
    // Lowered before the status update, so that notices are handled in full again from there on.
    FInModeButtons = false;
    UpdateModeButtonStatus();
    if (id == sSpeedButton_Eraser && OnUserEraserChange) OnUserEraserChange();
    // Uses the state after the dialog, so a cancelled pusher shows "Paint".
    if (id == sSpeedButton_Pusher) FHost.ShowToolSwitchHint(down ? tr("Pusher") : tr("Paint"));
}

// Decides whether the pusher may go on, and rewets the strokes if the user asks for it. Once the
// box is ticked, later calls say yes without asking and without rewetting.
bool TFrBrush::PusherGoesOn()
{
    if (DontShowPusherHelpInfo) return true;
    TPusherHintDialog dialog(this);
    const int answer = TModalAnswerer::Exec(dialog, tr("Pusher Mode"));
    // Kept whatever the answer was, so the box also counts together with Cancel.
    DontShowPusherHelpInfo = dialog.CheckBox->isChecked();
    if (answer == 1) FHost.RewetStrokes();
    return answer == 1 || answer == 2;
}

// Brings everything that depends on the mode rows up to date. The tip-only rule works on the model
// and must run before the brush reads the rows. Safe to call again with unchanged rows, as preset
// changes and the adjuster's methods do.
void TFrBrush::UpdateModeButtonStatus()
{
    ApplyTipOnlyRule(FModel, FModel.Checked(sSpeedButton_Brush_Tip_Only));
    FHead.ApplyModeButtons(FModel);
    BrushParamChanged();
    if (!FModel.Checked(sSpeedButton_Sprayer)) FHost.UpdateDepositColor();
    UpdateUIMode();
}

void TFrBrush::UpdateUIMode()
{
    // The targets concern the eraser and the adjuster, so the group is hidden when neither is on.
    FUISPApplyTargetVisible = FModel.Checked(sSpeedButton_Eraser) || FModel.Checked(sSpdBtn_Pigment_Amount_Adjuster);
    FApplyTarget->setVisible(FUISPApplyTargetVisible);
}

// Writes just the row; the question to the user and the release of the other buttons follow from
// the row's change.
void TFrBrush::TogglePusher() { FModel.SetChecked(sSpeedButton_Pusher, !FModel.Checked(sSpeedButton_Pusher)); }

void TFrBrush::ToggleSprayer() { FModel.SetChecked(sSpeedButton_Sprayer, !FModel.Checked(sSpeedButton_Sprayer)); }

// Carries out a brush mode command: 3 sets the adjuster's mode, 4 the pusher, and other numbers
// are ignored. CyclePigmentAdjuster records its steps in the form used for 3.
void TFrBrush::CommandBrushMode(int ctrl, float value)
{
    const int v = int(std::lround(value));
    if (ctrl == 3) {
        // The value is rounded and limited to the modes 0 to 2 before the cast, so 2.7 becomes 3
        // and then 2.
        FHead.SetPigmentAdjusterMode(TPigmentAdjusterMode(std::clamp(v, 0, 2)));
        // The row has to follow the brush before the status update, which reads the rows.
        UpdatePigmentAdjusterButton(FHead.PigmentAdjusterMode());
        UpdateModeButtonStatus();
    } else if (ctrl == 4) {
        // The click runs also when the button keeps its state.
        if (!FModel.SetChecked(sSpeedButton_Pusher, v == 1)) ModeRowChanged(sSpeedButton_Pusher, v == 1);
    }
}

void TFrBrush::ResetFromEraser()
{
    if (FModel.Checked(sSpeedButton_Eraser)) FModel.SetChecked(sSpeedButton_Eraser, false);
}

void TFrBrush::UpdatePigmentAdjusterButton(TPigmentAdjusterMode adjustMode)
{
    // Also called from within a click on the mode buttons (the brush's change notice): the
    // click's own guard stays up until it ends.
    const bool inModeButtons = FInModeButtons;
    FInModeButtons = true;
    // Written under the guard because the brush already has the mode; handled as a click, the row
    // could change that mode again.
    FModel.SetChecked(sSpdBtn_Pigment_Amount_Adjuster, adjustMode != TPigmentAdjusterMode::paOff);
    FInModeButtons = inModeButtons;
    static const char* const captions[] = {"Adjuster", "Lighten", "Darken"};
    // The captions are indexed by the mode's number and must keep the enum's order: off, lighten,
    // darken.
    ModeButton(sSpdBtn_Pigment_Amount_Adjuster)->setText(tr(captions[int(FHead.PigmentAdjusterMode())]));
}

void TFrBrush::PigmentAdjusterModeChanged(TPigmentAdjusterMode mode)
{
    UpdatePigmentAdjusterButton(mode);
    UpdateUIMode();
    static const char* const hints[] = {"Paint", "Lighten", "Darken"};
    // While the eraser is at work the hint is left out, so that it does not announce another tool.
    if (!FHead.Eraser.IsErasing()) FHost.ShowToolSwitchHint(tr(hints[int(mode)]));
}

void TFrBrush::SprayerRadiusDelta(float delta)
{
    FModel.SetValue(sFrameImageSlider_Sprayer_Dispersion, FModel.Value(sFrameImageSlider_Sprayer_Dispersion) + delta);
}

void TFrBrush::StepBrushSize(int step) { SetBrushSize(FModel.IntValue(sFrameSlider_Brush_Size) + step); }

// Moves by 0.1 and returns the value read back from the model, which is what the row really holds
// after the step.
float TFrBrush::StepScratchiness(bool up)
{
    FModel.SetValue(sFrameImageSlider_Feibai_Easy, FModel.Value(sFrameImageSlider_Feibai_Easy) + (up ? 0.1 : -0.1));
    return FModel.ValueF(sFrameImageSlider_Feibai_Easy);
}

void TFrBrush::WetnessStep(bool more)
{
    // The brush may have no loading object; then there is no wetness to step and nothing is
    // reported.
    if (!FHead.BrushLoading) return;
    if (more) FHead.BrushLoading->UserWetnessAddOneStep();
    else FHead.BrushLoading->UserWetnessMinusOneStep();
    BrushParamChanged();
}

bool TFrBrush::PusherOn() const { return FModel.Checked(sSpeedButton_Pusher); }

// Asks the brush for its mode, whereas PusherOn and EraserOn read the settings row.
bool TFrBrush::SprayerOn() const { return FHead.IsInSprayerMode(); }

void TFrBrush::CycleEraser() { FModel.SetChecked(sSpeedButton_Eraser, !FModel.Checked(sSpeedButton_Eraser)); }

bool TFrBrush::EraserOn() const { return FModel.Checked(sSpeedButton_Eraser); }

// Unlike the other toggles, this starts at the brush: it moves on to its next mode, and then the
// recording, the sprayer, the button and the other mode rows follow.
void TFrBrush::CyclePigmentAdjuster()
{
    FHead.CyclePigmentAmountAdjuster();
    // Control number 3 and the new mode, the pair that CommandBrushMode expects.
    const float params[] = {3.0f, float(int(FHead.PigmentAdjusterMode()))};
    if (TStrokeRecorder* r = FHost.Recorder(); r && r->IsRecording()) r->RecordCommand('h', params);
    // The adjuster and the sprayer exclude each other.
    if (FHead.PigmentAdjusterMode() != TPigmentAdjusterMode::paOff && FModel.Checked(sSpeedButton_Sprayer))
        FModel.SetChecked(sSpeedButton_Sprayer, false);
    UpdatePigmentAdjusterButton(FHead.PigmentAdjusterMode());
    UpdateModeButtonStatus();
}

bool TFrBrush::PigmentAdjusterOn() const { return FHead.PigmentAdjusterMode() != TPigmentAdjusterMode::paOff; }

void TFrBrush::DisablePigmentAdjuster()
{
    FHead.DisablePigmentAmountAdjuster();
    // The button is set from the mode the brush reports afterwards, so the two agree.
    UpdatePigmentAdjusterButton(FHead.PigmentAdjusterMode());
    UpdateModeButtonStatus();
}

// The qualified name is needed: inside the class the plain name would find this method and not the
// rule function.
void TFrBrush::UpdateFeibai(float easyUI_Value, float masterWetness) { quillora::UpdateFeibai(FModel, easyUI_Value, masterWetness); }

// Hides the bars and also stops the work behind them, since DoOnTimer100 tests the same flag.
void TFrBrush::EnableEnergyPorportionsGUI(bool enabled)
{
    FEnergyGUIEnabled = enabled;
    for (QProgressBar* b : FEnergyBars) b->setVisible(enabled);
}

// Each part is measured against the sum it belongs to: the four main energies against the total,
// the turn parts against the raw turn energy, and the twist, stretch and side bend against the raw
// lateral energy. The bars of one group can therefore be compared with each other, but not with
// those of another.
void TFrBrush::UpdateEnergyProportionsGUI(const TEnergyEvaluator& e)
{
    struct { double Part, Whole; const char* Slider; } parts[] = {
        {e.FrictEn, e.TotalEnergy, "FrameSlider_FrictWT"},     {e.BendEn, e.TotalEnergy, "FrameSlider_BendWT"},
        {e.TurnEn, e.TotalEnergy, "FrameSlider_TurnWT"},       {e.LatEn, e.TotalEnergy, "FrameSlider_LatWT"},
        {e.DeltaTurnEn, e.RawTurnEn, "FrameSlider_DeltaTurnWT"}, {e.AbsTurnEn, e.RawTurnEn, "FrameSlider_AbsTurnWT"},
        {e.RootDeltaTurnEn, e.RawTurnEn, "FrameSlider_RootDeltaTurnWT"}, {e.LatTwistEn, e.RawLatEn, "FrameSlider_LatTwistWT"},
        {e.StretchEn, e.RawLatEn, "FrameSlider_LatStretchWT"}, {e.SideBendEn, e.RawLatEn, "FrameSlider_SideBendWT"},
    };
    // Bar and entry are paired by position, so this table and the list of names in
    // BuildAdvancedPages must have the same order and at least as many entries here as bars there.
    for (std::size_t i = 0; i < FEnergyBars.size(); ++i) {
        const TEnergyBar bar = EnergyBarOf(parts[i].Part, parts[i].Whole);
        // A part can exceed its whole: 3 of 2 gives 150 and is drawn as a full bar, while the hint
        // still shows the real numbers.
        FEnergyBars[i]->setValue(std::clamp(bar.Position, 0, 100));
        FEnergyBars[i]->setToolTip(bar.Hint);
        if (QWidget* slider = findChild<QWidget*>(parts[i].Slider)) slider->setToolTip(bar.Hint);
    }
}

// Finding the sliders by name and setting the hints costs time, so it is skipped while the bars
// are hidden.
void TFrBrush::DoOnTimer100()
{
    if (FEnergyGUIEnabled) UpdateEnergyProportionsGUI(FHead.MainTuft().EnergyEvaluator);
}

void TFrBrush::DoOnShutDown()
{
    if (FModel.Checked(sSpdBtn_Pigment_Amount_Adjuster)) FHead.DisablePigmentAmountAdjuster();
}

// Turning the pen over sets the brush's eraser directly. The eraser row is left alone, so the
// button on the panel keeps the user's own choice.
void TFrBrush::OnHWStylusTipChange(bool newMode)
{
    FHead.Eraser.SetControl(newMode ? TEraserControl::ecErase : TEraserControl::ecOff);
}

void TFrBrush::RefreshUI() { Section("scExPanel_Shape")->update(); }

bool TFrBrush::ApplyToActivePaint() const { return FModel.Checked(sSwitch_Brush_ApplyTo_ActivePaint); }
bool TFrBrush::ApplyToSettledPaint() const { return FModel.Checked(sSwitch_Brush_ApplyTo_SettledPaint); }
bool TFrBrush::AutoSettleEnabled() const { return FModel.Checked(sSwitch_AutoSettle); }

// The bar has Qt's default range of 0 to 100, so v is meant to be 0 to 1: 0.37 shows as 37.
void TFrBrush::SetSpeedModIndicator(float v) { FSpeedModIndicator->setValue(int(std::lround(100 * v))); }

// ---------------------------------------------------------------- tuft shape, cursor, thumbnails

void TFrBrush::ShowTuftShapeOfFirstTuft() { FGraph->SetNodes(TuftShapeOf(FHead.MainTuft())); }

// Takes an edited outline over into the brush's tufts. When the check finds a problem it returns
// early, so the brush keeps the last good shape.
void TFrBrush::OnTuftGraphChange()
{
    const std::vector<TGraphPoint>& nodes = FGraph->Nodes();
    if (TuftShapeProblem(nodes, int(nodes.size()))) return;
    ApplyTuftShape(*FHead.Tufts, nodes);
    PhysicsRefresh();
}

void TFrBrush::UpdateCursorDot()
{
    const double v = FModel.Value(sFrameSlider_Cursor_Shift);
    // 160 is the width of the painted tuft and serves as the least width until the label has been
    // laid out.
    const int w = std::max(FCursorTuft->width(), 160);
    // At width 160 a shift of 0.05 gives 152 * 0.05 = 7.6, rounded to 8, and the two fours cancel
    // out for the 8 pixel dot. Values from 0 to 1 move its left edge from 0 to 152, so it stays
    // inside the picture.
    const int left = int(std::lround((w - 8) * v)) - FCursorDot->width() / 2 + 4;
    FCursorDot->move(left, (FCursorTuft->height() - FCursorDot->height()) / 2);
    if (QWidget* slider = findChild<QWidget*>("FrameSlider_Cursor_Shift"))
        slider->setToolTip(QString::asprintf("Cursor Shift: %.1f", v));
}

// Another profile's size and width on this brush, across all brushes.
double TFrBrush::NormalizedSizeIn(const TSettingsModel& values) const
{
    // The largest scale this brush allows enters the divisor, so all presets are shown on one
    // common measure. If it is zero, the result is 0 and no division takes place.
    const double denom = 0.2 * FHead.MaxScale();
    const double size = values.Value(sFrameSlider_Brush_Size), width = values.Value(sFrameSlider_BrushWidth);
    return denom > 0 ? width * TBrushHead::SizeToScale(int(std::lround(size))) / denom : 0;
}

// Paints the picture for one list entry. The current profile is drawn from the live brush and
// model, so changes not yet saved show up; the others are drawn from their stored values. An index
// out of range gives a null image.
QImage TFrBrush::Thumbnail(int profileIndex) const
{
    const TProfileSet& set = FProfiles->Set();
    if (profileIndex < 0 || profileIndex >= set.ProfileCount()) return {};
    if (profileIndex == set.CurrentProfile())
        return PaintBrushThumbnail(FHead.GetNormalizedSize(true), FModel.ItemIndex(sComboBoxEx_BrushAspect),
                                   ColorFromSetting(FModel.Value(sFrameColorButton_Brush_Tag_Color)), FDPIScale);
    // Another profile is drawn from a fresh model of its own: the live model, the panel's
    // controls and the engine see only the selected profile.
    TSettingsModel scratch;
    ApplyProfileToModel(set, profileIndex, scratch);
    // The aspect is read from the profile's own section and not from the scratch model. A profile
    // without that key gets item 1, which is 3 : 4.
    const int aspect = set.Storage().ReadInteger(TProfileSet::SectionName(profileIndex), BrushTypeKey, 1);
    return PaintBrushThumbnail(NormalizedSizeIn(scratch), aspect,
                               ColorFromSetting(scratch.Value(sFrameColorButton_Brush_Tag_Color)), FDPIScale);
}

void TFrBrush::RefreshThumbnail(int index)
{
    // Callers pass the current index without checking it, and that is negative when no preset is
    // selected. While Updating is set, start-up is still running and MyOnAfterShow will rebuild
    // the whole list.
    if (index < 0 || FProfiles->Updating || index >= FProfiles->Set().ProfileCount()) return;
    FPresets->RefreshThumbnail(index);
}

void TFrBrush::RefreshThumbnails() { FPresets->RebuildList(); }

QTreeWidget* TFrBrush::QuickAccess() const { return FPresets->QuickAccess(); }

// Serves four purposes: it sends the wheel to the panel, switches the mode by a click on its
// label, runs the size drag, and reports mouse movement over the controls to the host. Returning
// true ends the event here, so the control does not see it.
bool TFrBrush::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::Wheel && watched->isWidgetType()) {
        auto* w = static_cast<QWidget*>(watched);
        const QWidget* focus = QApplication::focusWidget();
        // The control keeps the wheel if it, or a child such as the edit field inside a spin box,
        // has the focus.
        if (!focus || (focus != w && !w->isAncestorOf(focus))) {
            // The scroll bar lies outside the filtered box, so the event sent on does not come
            // back through this branch.
            QCoreApplication::sendEvent(FScroll->verticalScrollBar(), e);  // the panel scrolls instead
            return true;
        }
    }
    if (watched == FModeLabel && e->type() == QEvent::MouseButtonRelease) {
        // Switches between items 0 and 1; the row's change then presses or releases the sprayer
        // button.
        FModel.SetItemIndex(sComboBoxEx_DepositionMode, (FModel.ItemIndex(sComboBoxEx_DepositionMode) + 1) % 2);
        return true;
    }
    if (watched == FSizeLabel || watched == FSizeSample || watched == FSizePanel) {
        auto* m = static_cast<QMouseEvent*>(e);
        switch (e->type()) {
        // Screen coordinates are used because the sample square is resized and moved while the
        // drag goes on, which would shift positions measured within it.
        case QEvent::MouseButtonPress: SizeDragBegin(int(m->globalPosition().y())); return true;
        case QEvent::MouseMove: SizeDragMove(int(m->globalPosition().y())); return true;
        case QEvent::MouseButtonRelease: SizeDragEnd(); return true;
        default: break;
        }
    }
    // Reached by moves that were not part of the size handles, so using the panel counts as
    // activity for the host.
    if (e->type() == QEvent::MouseMove) FHost.Interacted();
    return QWidget::eventFilter(watched, e);
}

// ---------------------------------------------------------------- window

TFormBrush::TFormBrush(TFrBrush& frame, QWidget* parent) : TFormDockable(parent), FFrame(frame)
{
    setObjectName("FormBrush");
    SetCaption(tr("Brush"));
    SetContentFrame(&frame);
}

void TFormBrush::closeEvent(QCloseEvent* e)
{
    // Closing is refused: the brush page joins the settings window again.
    e->ignore();
    // The owner decides how the page is put back; without a handler the window simply stays open.
    if (OnRejoin) OnRejoin();
}

// The base class handles each show, the rest is for the first one. The flag is set before the
// calls, so a show event raised during them does not start them again.
void TFormBrush::showEvent(QShowEvent* e)
{
    TFormDockable::showEvent(e);
    if (FShown) return;
    FShown = true;
    FFrame.MyOnRollUp();
    FFrame.MyOnAfterShow();
}

} // namespace quillora
