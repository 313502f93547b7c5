/*
 * Builds the oil-paint panel from short lists of named controls and keeps two of its values equal
 * while they are linked. The controls get no handlers here: the widget binder is given the panel
 * and the settings model, and the panel itself hears of changes through its subscription to that
 * model. A preset being applied changes rows as well, so it meets the same SettingChanged as an
 * edit by hand. FLinking is the flag that holds the linking back during the panel's own writes and
 * a preset's. The controls must be built first, since the tabs and the preset frame are used by
 * the later steps.
 */
#include "panels/oil/FrOilPaint.h"

#include "foundation/Formatting.h"
#include "foundation/ui/UIHelpers.h"
#include "panels/BrushPanelKit.h"
#include "panels/PanelPlace.h"
#include "panels/RollUpPanel.h"
#include "panels/widgets/FrameProfileManager.h"
#include "panels/widgets/WidgetBinder.h"
#include "params/SettingsModel.h"
#include "params/SimulationSettings.h"

#include <QScrollArea>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <filesystem>
#include <tuple>
#include <utility>

namespace quillora {

using enum TSettingId;

namespace {

// One page of the panel's tabs, its controls one under the other.
QWidget* OilPage(QTabWidget* tabs, const QString& caption)
{
    // The page's index is the order of these calls: Main is 0, HF 1, Shading 2, and SetBetaFeature
    // relies on those numbers. The layout must stay a QVBoxLayout, because Build casts it back to
    // one to add the closing stretch.
    auto* page = new QWidget(tabs);
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(4, 4, 4, 4);
    v->setSpacing(2);
    tabs->addTab(page, caption);
    return page;
}

void OilControls(QWidget* page, std::initializer_list<std::tuple<TKitControl, const char*, const char*>> controls,
                 const TKitOptions& options = {})
{
    // Controls land in the page in list order, below those of earlier calls. One options value
    // serves the whole list, which is why each combo with its own items gets a call to itself.
    for (const auto& [kind, name, caption] : controls)
        page->layout()->addWidget(MakeKitControl(page, kind, name, Tr(caption), options));
}

} // namespace

// The model, presets and host are kept by reference and must outlive the panel, because the
// destructor still writes the preset and unsubscribes. FInitialized is set last, so changes
// reported during construction do not link delta and vZ.
TFrOilPaint::TFrOilPaint(TSettingsModel& model, TPresetManagers& presets, TOilPaintPanelHost& host, QWidget* parent)
    : QWidget(parent), FModel(model), FHost(host), FPresets(presets)
{
    setObjectName(QStringLiteral("FrOilPaint"));
    Build();
    FBinder = std::make_unique<TWidgetBinder>(FModel, *this, "FrOilPaint");
    FToken = FModel.Subscribe([this](TSettingId id, double) { SettingChanged(int(id)); }, true);  // its rows are read ones too
    InitPresets();
    SetBetaFeature(false);
    FInitialized = true;
}

TFrOilPaint::~TFrOilPaint()
{
    // The preset is written while the preset frame, the model and the host can still be used.
    // Unsubscribing matters because the callback holds this; the child widgets themselves go
    // later, with the QWidget base.
    FlushPreset();
    FModel.Unsubscribe(FToken);
    FBinder.reset();
}

void TFrOilPaint::Build()
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // The presets above the scroll box.
    FPresetFrame = new TFrameProfileManager(FPresets.OilPaint, this);
    FPresetFrame->setObjectName(QStringLiteral("OilPaintProfileManager"));
    FPresetFrame->SetCaption(Tr("Preset"));
    outer->addWidget(FPresetFrame);
    // Four rows of the quick-access list; the panel's controls keep the rest of the height.
    FPresetFrame->QuickAccess()->setFixedHeight(4 * (FPresetFrame->fontMetrics().height() + 6) + 4);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("scScrollBox_Main"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll, 1);
    auto* box = new QWidget(scroll);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(4, 4, 4, 4);
    scroll->setWidget(box);
    TRollUpPanel* section = AddRollUpSection(column, "scExPanel_Debug_OilPaint", Tr("Oil Paint (Exp)"));
    column->addStretch(1);
    FPages = new QTabWidget(section->Content());
    FPages->setObjectName(QStringLiteral("PageControl_OilPaint"));
    section->ContentLayout()->addWidget(FPages);

    QWidget* main = OilPage(FPages, Tr("Main"));
    OilControls(main, {{TKitControl::kcSwitch, "scGPToggleSwitch_OilPaint", "Oil Paint"}});
    TKitOptions vis;
    // The order of the items is their meaning: a choice is known by its index, so a new entry in
    // the middle would shift the ones after it.
    vis.Items = {Tr("Shaded"), Tr("Raw HF"), Tr("Raw Colors"), Tr("Color Streaks")};
    OilControls(main, {{TKitControl::kcCombo, "ComboBox_OilPaint_Mode", "Vis."}}, vis);
    TKitOptions sampling;
    sampling.Items = {Tr("Single"), Tr("GQ4"), Tr("GQ5"), Tr("HQ")};
    OilControls(main, {{TKitControl::kcCombo, "ComboBox_Debug_Mode", "Sampling"}}, sampling);
    OilControls(main, {{TKitControl::kcBarSpin, "FrBarSpinEdit_FootprintScale_x", "Footprint scale x"},
                       {TKitControl::kcBarSpin, "FrBarSpinEdit_FootprintScale_y", "Footprint scale y"},
                       {TKitControl::kcSwitch, "scGPToggleSwitch_BrushTexScale", "BrushTexScale"}});

    QWidget* hf = OilPage(FPages, Tr("HF"));
    OilControls(hf, {{TKitControl::kcBarSpin, "FrBarSpinEdit_Vz", "vZ"},
                     {TKitControl::kcBarSpin, "FrBarSpinEdit_BumpMapDelta", "Delta"},
                     {TKitControl::kcCheck, "scCheckBox_OilPaint_Sample_Linked", "Linked"},
                     {TKitControl::kcBarSpin, "FrBarSpinEdit_SampleSmoothDelta", "Sam. del"},
                     {TKitControl::kcBarSpin, "FrBarSpinEdit_Sample_Center_Weight", "Ctr. wgt"},
                     {TKitControl::kcBarSpin, "FrBarSpinEdit_Diag", "Diag"}});
    TKitOptions ridge;
    ridge.Items = {Tr("Watercolor"), Tr("Oil"), Tr("Oil Remap"), Tr("Remap 2")};
    OilControls(hf, {{TKitControl::kcCombo, "ComboBox_RidgeMode", "Ridge"}}, ridge);
    OilControls(hf, {{TKitControl::kcBarSpin, "FrBarSpinEdit_Ridge_Remap", "Ridge Remap"},
                     {TKitControl::kcBarSpin, "FrBarSpinEdit_Remap2", "Remap 2"}});

    QWidget* shading = OilPage(FPages, Tr("Shading"));
    OilControls(shading, {{TKitControl::kcBarSpin, "FrBarSpinEdit_Diffuse", "Dfse"},
                          {TKitControl::kcBarSpin, "FrBarSpinEdit_Specular", "Spcl"},
                          {TKitControl::kcBarSpin, "FrBarSpinEdit_Shininess", "Shn"},
                          {TKitControl::kcBarSpin, "FrBarSpinEdit_Lx", "L x"},
                          {TKitControl::kcBarSpin, "FrBarSpinEdit_Ly", "L y"},
                          {TKitControl::kcBarSpin, "FrBarSpinEdit_Lz", "L z"},
                          {TKitControl::kcBarSpin, "FrBarSpinEdit_Ex", "E"},
                          {TKitControl::kcBarSpin, "FrBarSpinEdit_Ey", "E"},
                          {TKitControl::kcBarSpin, "FrBarSpinEdit_Ez", "E"}});
    // Each page's controls at its top.
    for (QWidget* page : {main, hf, shading}) static_cast<QVBoxLayout*>(page->layout())->addStretch(1);
    FScrollPlace = new TScrollPlace(*scroll, FModel, sFrOilPaint_ScrollPos);
}

void TFrOilPaint::SetBetaFeature(bool on)
{
    // Only the tabs are hidden. The controls on both pages stay alive as children of the panel, so
    // their settings rows still exist and linking still works with the pages out of sight.
    FBetaFeature = on;
    FPages->setTabVisible(1, on);
    FPages->setTabVisible(2, on);
}

// Both choices are read from the settings rows and not from the combo boxes, so they do not depend
// on what the widgets show at the moment.
int TFrOilPaint::Mode() const { return FModel.IntValue(sComboBox_OilPaint_Mode); }
int TFrOilPaint::DebugMode() const { return FModel.IntValue(sComboBox_Debug_Mode); }

void TFrOilPaint::SettingChanged(int idValue)
{
    // The header declares the id as int, so the subscription casts it down and this line casts it
    // back.
    const auto id = TSettingId(idValue);
    switch (id) {
    case sFrBarSpinEdit_BumpMapDelta: case sFrBarSpinEdit_SampleSmoothDelta: case sFrBarSpinEdit_Sample_Center_Weight:
    case sFrBarSpinEdit_Vz: {
        // Linked: the height field's delta and vZ move together.
        if (!FInitialized || FLinking || !FModel.Checked(sscCheckBox_OilPaint_Sample_Linked)) break;
        // Set around the write because SetValue changes a row this panel is subscribed to; without
        // the flag the change of one value would set off a write of the other in turn.
        FLinking = true;
        // vZ leads only when it is the row that changed; in the other three cases delta leads.
        // With Linked on, moving vZ to 3 sets delta to 3, while a change of the smoothing delta or
        // the centre weight copies the present delta into vZ.
        if (id == sFrBarSpinEdit_Vz) FModel.SetValue(sFrBarSpinEdit_BumpMapDelta, FModel.Value(sFrBarSpinEdit_Vz));
        else FModel.SetValue(sFrBarSpinEdit_Vz, FModel.Value(sFrBarSpinEdit_BumpMapDelta));
        FLinking = false;
        break;
    }
    default: break;
    }
}

// ---------------------------------------------------------------- presets

void TFrOilPaint::InitPresets()
{
    // The set was opened, and its last preset applied, as the program started.
    FPresetFrame->OnApplyProfile = [this](int index) { return ApplyPreset(index); };
    // Both callbacks hold this, which is sound because the frame is a child of the panel. Applying
    // goes through ApplyPreset so that linking is held back.
    FPresetFrame->OnSaveProfile = [this](int index) { SavePreset(index); };
    FPresetFrame->RebuildList();
}

bool TFrOilPaint::ApplyPreset(int index)
{
    // The pair is restored as stored, not linked on the way.
    const bool linking = std::exchange(FLinking, true);
    // Were linking active here, restoring a stored delta of 2 beside a vZ of 5 could overwrite one
    // with the other. The former flag is put back afterwards instead of plain false, so a call
    // made while linking is already held back leaves it so.
    const bool applied = FPresets.OilPaint.SetCurrentProfile(index);
    FLinking = linking;
    return applied;
}

void TFrOilPaint::SavePreset(int index) { FPresets.SaveOilPaintProfile(index); }

void TFrOilPaint::FlushPreset()
{
    // A failed write is reported through the host, and this also runs from the destructor, so the
    // host must still be able to show a message then.
    FPresetFrame->FlushCurrent([this](const QString& text) { FHost.ShowError(text); });
}

} // namespace quillora
