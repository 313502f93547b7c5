/*
 * Builds the panel of a map-driven paper effect, runs the effect with its frame counter, and hands
 * the maps, the display choice and the floating-ink palette to the simulation. Build makes the
 * controls, TWidgetBinder then joins the panel to the settings model, and SettingChanged handles
 * the values that need further work. Map pictures pass through MapLoaded and MapCleared to the
 * session's support object. GO starts and stops a run through GoToggled, the effects manager
 * reports back through hooks set in the constructor, and PerformSim works the same button to play
 * a whole run in a loop.
 */
#include "panels/effects/FrSFX.h"

#include "engine/artwork/Paper.h"
#include "engine/session/PaintingSession.h"
#include "engine/sim/ModPaintSim.h"
#include "engine/support/PaperDryer.h"
#include "engine/support/SimSupport.h"
#include "files/ui/Clipboard.h"
#include "foundation/ui/UIHelpers.h"
#include "files/ui/FrameNavigator.h"
#include "panels/PanelPlace.h"
#include "panels/RollUpPanel.h"
#include "panels/widgets/FrameProfileManager.h"
#include "panels/colors/GradientEditSet.h"
#include "panels/refimage/UIRefImage.h"
#include "panels/widgets/WidgetBinder.h"
#include "params/SettingsModel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <QScrollArea>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <filesystem>

namespace quillora {

using enum TSettingId;

namespace {

// The object names given to these helpers correspond to setting ids without the leading s, as
// FrLEDButton_MaxFrameCountMod does to sFrLEDButton_MaxFrameCountMod. A name changed here has to
// change there as well.
QToolButton* SFXLedButton(QWidget* parent, const char* name, const QString& caption, const QString& hint)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(caption);
    b->setToolTip(hint);
    b->setAccessibleName(caption);
    b->setCheckable(true);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setMinimumWidth(56);
    return b;
}

QDoubleSpinBox* SFXMultiplierEdit(QWidget* parent, const char* name, const QString& caption)
{
    auto* e = new QDoubleSpinBox(parent);
    e->setObjectName(name);
    // The step equals the last digit shown, as a QDoubleSpinBox displays two decimals by default.
    e->setSingleStep(0.01);
    e->setToolTip(caption);
    e->setAccessibleName(caption);
    return e;
}

QSpinBox* SFXCountEdit(QWidget* parent, const char* name, const QString& caption)
{
    auto* e = new QSpinBox(parent);
    e->setObjectName(name);
    e->setToolTip(caption);
    e->setAccessibleName(caption);
    return e;
}

// The index stands for the channel, 0 for R up to 3 for A, so the letters have to keep their
// order.
QComboBox* SFXChannelCombo(QWidget* parent, const char* name)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(name);
    c->addItems({QStringLiteral("R"), QStringLiteral("G"), QStringLiteral("B"), QStringLiteral("A")});
    c->setToolTip(Tr("Channel to use"));
    c->setAccessibleName(Tr("Channel to use"));
    return c;
}

QSlider* SFXSlider(QWidget* parent, const char* name, const QString& caption)
{
    auto* s = new QSlider(Qt::Horizontal, parent);
    s->setObjectName(name);
    s->setToolTip(caption);
    s->setAccessibleName(caption);
    return s;
}

QCheckBox* SFXCheck(QWidget* parent, const char* name, const QString& caption)
{
    auto* c = new QCheckBox(caption, parent);
    c->setObjectName(name);
    c->setAccessibleName(caption);
    return c;
}

// One row of a channel: its switch, multiplier and colour channel.
QWidget* SFXChannelRow(QWidget* parent, QToolButton* led, QDoubleSpinBox* edit, QComboBox* channel)
{
    auto* row = new QWidget(parent);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    // The list needs one element type, so the three different pointers are cast to their common
    // base. Each widget moves from the parent it was made with to the row, which then owns it.
    for (QWidget* w : {static_cast<QWidget*>(led), static_cast<QWidget*>(edit), static_cast<QWidget*>(channel)}) {
        w->setParent(row);
        h->addWidget(w);
    }
    return row;
}

} // namespace

// The order of the steps matters: the controls come first, then the binder and the subscription,
// then the manager's hooks, and the remembered maps after those. The hints and the display are
// refreshed at the end, so they show what the presets and the restored maps have left behind.
TFrSFX::TFrSFX(TPaintingSession& session, TSFXPanelHost& host, QWidget* parent)
    : QWidget(parent), FSession(session), FModel(session.Settings()), FHost(host), FPresets(session.Presets().SFX)
{
    setObjectName(QStringLiteral("FrSFX"));
    Build();
    FBinder = std::make_unique<TWidgetBinder>(FModel, *this, "FrSFX");
    FToken = FModel.Subscribe([this](TSettingId id, double) { SettingChanged(int(id)); });
    TSFXMan& sfx = FSession.Support().SFXMan;
    // These hooks are in place before RestoreMapFiles, because a map loaded there leads to
    // MapLoaded, which has the manager apply its control codes.
    sfx.OnCounterTick = [this] { CounterTick(); };
    sfx.OnCounterReset = [this] { CounterReset(); };
    // The control code of the run's length: the control map's first pixel.
    sfx.OnGetControlCodes = [this] { return FCtrlMap->GetPixel(0, 0); };
    UpdateFloatingInkControls();
    InitPresets();
    RestoreMapFiles();
    RefreshCountHints();
    ApplyDisplay();
}

// The effects manager and the settings model belong to the session and not to this panel, so every
// hook and subscription that holds this is withdrawn here. The host must still be alive, since
// FlushPreset may report an error through it.
TFrSFX::~TFrSFX()
{
    TSFXMan& sfx = FSession.Support().SFXMan;
    sfx.OnCounterTick = nullptr;
    sfx.OnCounterReset = nullptr;
    sfx.OnGetControlCodes = nullptr;
    // Done while the preset frame still exists; child widgets are deleted after this body, by the
    // QWidget base.
    FlushPreset();
    FPalette->Finalize();
    FModel.Unsubscribe(FToken);
    // Dropped by hand while the bound controls are still there.
    FBinder.reset();
}

// Gives null when no section has that name.
TRollUpPanel* TFrSFX::Section(const char* objectName) const { return findChild<TRollUpPanel*>(QString::fromLatin1(objectName)); }

// Makes the sections from top to bottom, then sets up the map panels and restores the roll-up
// states. Most controls get no connection here, as the binder takes them over afterwards; GO, the
// output button and the palette editor are wired by hand.
void TFrSFX::Build()
{
    QVBoxLayout* boxLayout = NewRollUpColumn(this, "scScrollBox_SFX");
    auto section = [&](const char* name, const QString& caption) { return AddRollUpSection(boxLayout, name, caption); };
    // The presets above the scrolled sections.
    FPresetFrame = new TFrameProfileManager(FPresets, this);
    FPresetFrame->setObjectName(QStringLiteral("SFXProfileManager"));
    FPresetFrame->SetCaption(Tr("Preset"));
    // The cast relies on NewRollUpColumn having given this widget a vertical box layout. Position
    // 0 puts the presets above the scroll area, so they stay in place while the sections scroll.
    static_cast<QVBoxLayout*>(layout())->insertWidget(0, FPresetFrame);
    // Four rows of the quick-access list; the panel's controls keep the rest of the height.
    FPresetFrame->QuickAccess()->setFixedHeight(4 * (FPresetFrame->fontMetrics().height() + 6) + 4);
    // Adds a label-and-field layout to a section. It sits in a widget of its own, because the
    // section's content layout also takes plain rows.
    auto form = [](TRollUpPanel* s) {
        auto* w = new QWidget(s->Content());
        auto* f = new QFormLayout(w);
        f->setContentsMargins(0, 0, 0, 0);
        s->ContentLayout()->addWidget(w);
        return f;
    };

    // ---- Misc
    TRollUpPanel* misc = section("scExPanel_Misc", Tr("Misc"));
    QFormLayout* miscRows = form(misc);
    miscRows->addRow(Tr("Super Flow"), SFXSlider(misc, "FrameSlider_SuperFlow", Tr("Super Flow")));
    FDisplay = new QComboBox(misc);
    FDisplay->setObjectName(QStringLiteral("ComboBox_SFX_debugMode"));
    // SFXDisplayMode hands the index of the chosen entry on as the display mode, so the order of
    // these entries is part of the meaning.
    FDisplay->addItems({Tr("None"), Tr("Raw SFX Map"), Tr("Blk (R) Src (G) applied"), Tr("Src Color Map")});
    FDisplay->setAccessibleName(Tr("SFX Display"));
    miscRows->addRow(Tr("SFX Display"), FDisplay);

    // ---- the control map, its channels and the run
    TRollUpPanel* ctrl = section("scExPanel_SFX_CtrlMap", Tr("Control Map"));
    {
        auto* host = new QWidget(ctrl->Content());
        host->setObjectName(QStringLiteral("Panel_SFXMap_RefImage"));
        auto* l = new QVBoxLayout(host);
        l->setContentsMargins(0, 0, 0, 0);
        FCtrlMap = new TUIRefImage(host);
        l->addWidget(FCtrlMap);
        ctrl->ContentLayout()->addWidget(host);
        QWidget* c = ctrl->Content();
        // The three channel rows share one pattern: a switch, a multiplier and the map channel it
        // reads. They differ in their names and captions alone.
        ctrl->ContentLayout()->addWidget(SFXChannelRow(c, SFXLedButton(c, "FrLEDButton_SFX_Block", Tr("Block"), Tr("Enable Block Channel")),
                                                       SFXMultiplierEdit(c, "BMDSpinEdit_SFX_Block", Tr("Block Multipler")),
                                                       SFXChannelCombo(c, "ComboBox_SFX_Block_Channel")));
        ctrl->ContentLayout()->addWidget(SFXChannelRow(c, SFXLedButton(c, "FrLEDButton_SFX_Sink", Tr("Sink"), Tr("Enable Sink Channel")),
                                                       SFXMultiplierEdit(c, "BMDSpinEdit_SFX_Sink", Tr("Sink Multipler")),
                                                       SFXChannelCombo(c, "ComboBox_SFX_Sink_Channel")));
        ctrl->ContentLayout()->addWidget(SFXChannelRow(c, SFXLedButton(c, "FrLEDButton_SFX_Src", Tr("Src"), Tr("Enable Source Channel")),
                                                       SFXMultiplierEdit(c, "BMDSpinEdit_SFX", Tr("Source Multipler")),
                                                       SFXChannelCombo(c, "ComboBox_SFX_Src_Channel")));
        // GO and the counter.
        auto* run = new QWidget(c);
        auto* h = new QHBoxLayout(run);
        h->setContentsMargins(0, 0, 0, 0);
        FGo = SFXLedButton(run, "FrLEDButton_SFX_GO1", Tr("GO"), Tr("Start SFX frames"));
        // Listens to toggled and not to clicked, so SetRunning starts a run in the same way as the
        // painter's click.
        connect(FGo, &QToolButton::toggled, this, [this](bool down) { GoToggled(down); });
        h->addWidget(FGo);
        auto* counterCaption = new QLabel(Tr("Frame Counter"), run);
        h->addWidget(counterCaption);
        // Three digits, the same form RefreshCountHints writes.
        FCounter = new QLabel(QStringLiteral("000 /"), run);
        FCounter->setObjectName(QStringLiteral("Label_FrameCounter"));
        h->addWidget(FCounter);
        QSpinBox* max = SFXCountEdit(run, "BMDSpinEdit_SFX_MaxFrameCount", Tr("Max Frame Count"));
        FMaxCount = max;
        h->addWidget(max);
        ctrl->ContentLayout()->addWidget(run);
        // The length's modulation by the map.
        auto* mod = new QWidget(c);
        auto* m = new QHBoxLayout(mod);
        m->setContentsMargins(0, 0, 0, 0);
        FMod = SFXLedButton(mod, "FrLEDButton_MaxFrameCountMod", Tr("Mod"), Tr("Enable Count Modulation"));
        m->addWidget(FMod);
        FModIndicator = new QProgressBar(mod);
        FModIndicator->setObjectName(QStringLiteral("PB_CountMod_Indicator"));
        // RefreshCountHints fills the bar with a percentage, so a modulation of 0.25 shows as 25.
        FModIndicator->setRange(0, 100);
        FModIndicator->setTextVisible(false);
        FModIndicator->setMaximumHeight(8);
        m->addWidget(FModIndicator);
        m->addWidget(SFXCountEdit(mod, "BMDSpinEdit_SFX_MaxFrameCountDelta", Tr("Max Frame Count Delta")));
        m->addWidget(SFXChannelCombo(mod, "ComboBox_SFX_Count_Mod_Channel"));
        ctrl->ContentLayout()->addWidget(mod);
        ctrl->ContentLayout()->addWidget(SFXCheck(c, "CheckBox_SFX_AlwaysApplyBlock", Tr("Always apply block")));
        ctrl->ContentLayout()->addWidget(SFXCheck(c, "CheckBox_SFX_DryPaperWhenCounterStops", Tr("Dry paper when done")));
    }

    // ---- sequence output: a run per map of the sequence folders, each result exported
    TRollUpPanel* seq = section("scExPanel_SFX_SequenceOutput", Tr("Sequence Output"));
    {
        QWidget* c = seq->Content();
        FOutput = new QPushButton(Tr("Output..."), c);
        FOutput->setObjectName(QStringLiteral("Button_OutputSequenceToFiles"));
        // Off until a map panel has a sequence folder; UpdateOutputButtonEnabled follows both
        // folder fields.
        FOutput->setEnabled(false);
        connect(FOutput, &QPushButton::clicked, this, [this] { FHost.OutputSequence(); });
        seq->ContentLayout()->addWidget(FOutput);
        seq->ContentLayout()->addWidget(SFXCheck(c, "CheckBox_SFX_Sequence_Frame_Anew", Tr("Starts frames anew")));
        auto* modeRow = new QWidget(c);
        auto* f = new QFormLayout(modeRow);
        f->setContentsMargins(0, 0, 0, 0);
        auto* mode = new QComboBox(modeRow);
        mode->setObjectName(QStringLiteral("ComboBox_SFX_Input_ColorMap_Mode"));
        mode->addItems({Tr("Loop"), Tr("Repeat First One")});
        mode->setAccessibleName(Tr("Color Maps"));
        f->addRow(Tr("Color Maps"), mode);
        seq->ContentLayout()->addWidget(modeRow);
        seq->ContentLayout()->addWidget(SFXCheck(c, "CheckBox_SFX_WetPaperFirst", Tr("Wet paper first")));
    }

    // ---- the source colour map
    TRollUpPanel* col = section("scExPanel_SrcColorMap", Tr("Src Color Map"));
    {
        auto* host = new QWidget(col->Content());
        host->setObjectName(QStringLiteral("Panel_SrcColMap_RefImage"));
        auto* l = new QVBoxLayout(host);
        l->setContentsMargins(0, 0, 0, 0);
        FColMap = new TUIRefImage(host);
        l->addWidget(FColMap);
        col->ContentLayout()->addWidget(host);
        QWidget* c = col->Content();
        col->ContentLayout()->addWidget(SFXLedButton(c, "FrLEDButton_SFX_SrcColorMap", Tr("Src Color"), Tr("Enable Source Color Map")));
        QCheckBox* imprint = SFXCheck(c, "CheckBox_SFX_FillColorFirstFrame", Tr("Imprint on First Frame (WIP)"));
        imprint->setEnabled(false);
        col->ContentLayout()->addWidget(imprint);
    }

    // ---- floating ink
    TRollUpPanel* ink = section("scExPanel_Suminagashi", Tr("Suminagashi"));
    {
        QWidget* c = ink->Content();
        // The mode's own switch stays outside the group that gets disabled, or it could not be
        // turned on again.
        ink->ContentLayout()->addWidget(SFXCheck(c, "scGPSwitch_Suminagashi", Tr("Suminagashi Mode")));
        // The palette above the mode's other controls; its edits reach the look-up texture.
        FPalette = new TFrGradientEditSet(&FHost.PaletteHost(), c);
        FPalette->setObjectName(QStringLiteral("FrGradientEditSetSuminagashi"));
        FPalette->Init(FHost.PaletteFolders());
        // The look-up texture is redrawn before the host hears of the change, so a repaint that
        // follows finds the new colours.
        FPalette->OnPaletteEdited = [this] {
            ApplyPalette();
            FHost.ContentChanged();
        };
        ink->ContentLayout()->addWidget(FPalette);
        // One parent for the lower controls lets UpdateFloatingInkControls enable or disable them
        // in a single call. The palette is a separate child and is switched beside it.
        FFloatingInkBottom = new QWidget(c);
        FFloatingInkBottom->setObjectName(QStringLiteral("Panel_suminagahsiBottomPanel"));
        auto* v = new QVBoxLayout(FFloatingInkBottom);
        v->setContentsMargins(0, 0, 0, 0);
        v->addWidget(SFXCheck(FFloatingInkBottom, "CheckBox_LUT", Tr("Apply Palette")));
        auto* flowRow = new QWidget(FFloatingInkBottom);
        auto* f = new QFormLayout(flowRow);
        f->setContentsMargins(0, 0, 0, 0);
        f->addRow(Tr("Flow"), SFXSlider(flowRow, "FrameSlider_SuminagashiFlowRange", Tr("Flow")));
        v->addWidget(flowRow);
        v->addWidget(SFXCheck(FFloatingInkBottom, "CheckBox_Suminagashi_AutoWetPaper", Tr("Auto wet paper")));
        ink->ContentLayout()->addWidget(FFloatingInkBottom);
    }
    boxLayout->addStretch(1);
    // Both map panels have to exist by now, as this call hangs the callbacks on them.
    MakeMapPanels();
    // Which sections were rolled up and how far the column was scrolled, as the painter left them.
    KeepRollUpState(*misc, FModel, sscExPanel_Misc);
    KeepRollUpState(*ctrl, FModel, sscExPanel_SFX_CtrlMap);
    KeepRollUpState(*seq, FModel, sscExPanel_SFX_SequenceOutput);
    KeepRollUpState(*col, FModel, sscExPanel_SrcColorMap);
    // The name must be the one given to NewRollUpColumn above, since the result is used without a
    // check.
    auto* area = findChild<QScrollArea*>(QStringLiteral("scScrollBox_SFX"));
    FScrollPlace = new TScrollPlace(*area, FModel, sFrSFX_ScrollPos);
}

// Gives the two picture panels the same callbacks. The number which is 0 for the control map and 1
// for the colour map, and it travels through MapLoaded and MapCleared to SetEffectMap. The names
// SFXMap and SFXSrcColMap are also the keys the host remembers the files under, so RestoreMapFiles
// has to use the same two.
void TFrSFX::MakeMapPanels()
{
    const auto setUp = [this](TUIRefImage* panel, const char* name, int which) {
        panel->Init(name, nullptr);  // the panel keeps the picture; the maps take a copy
        panel->OnGetDimLimit = [this] { return FHost.MaxTextureSide(); };
        panel->MakeCurrent = [this] { FHost.MakeCurrent(); };
        panel->AskFile = [this](const std::string& caption) { return FHost.AskPictureFile(caption); };
        panel->SetFilenameEditEnabled(true);
        panel->SetSequenceLoaderEnabled(true);
        panel->OnAfterLoading = [this, which] { MapLoaded(which); };
        panel->OnClear = [this, which] { MapCleared(which); };
        // A changed alpha leaves the map itself alone, so passing on the display values is enough.
        panel->OnAlphaChange = [this] { ApplyDisplay(); };
        panel->FolderEdit()->OnChange = [this] { UpdateOutputButtonEnabled(); };
    };
    setUp(FCtrlMap, "SFXMap", 0);
    FCtrlMap->setToolTip(Tr("SFX Map"));
    setUp(FColMap, "SFXSrcColMap", 1);
    FColMap->setToolTip(Tr("SFX Source Color Map"));
}

// Copies the panel's picture into the effect map after making the canvas's context current. The
// hints are refreshed after the control codes are applied, because they show the count delta that
// the codes may have changed.
void TFrSFX::MapLoaded(int which)
{
    TUIRefImage* panel = which == 0 ? FCtrlMap : FColMap;
    FHost.MakeCurrent();
    FSession.Support().SetEffectMap(which, BitmapFromImage(panel->Picture()));
    // A new control code may change the run's length.
    FSession.Support().SFXMan.ApplyControlCodes();
    // While RestoreMapFiles runs, the name has just come from the host's store and is not written
    // back.
    if (!FRestoringMaps) FHost.StoreMapFile(which == 0 ? "SFXMap" : "SFXSrcColMap", panel->ImageFilename());
    RefreshCountHints();
    ApplyDisplay();
    FHost.ContentChanged();
}

// An empty bitmap takes the place of the map, and the empty file name makes RestoreMapFiles skip
// this panel next time.
void TFrSFX::MapCleared(int which)
{
    FHost.MakeCurrent();
    FSession.Support().SetEffectMap(which, TBitmap32{});
    FHost.StoreMapFile(which == 0 ? "SFXMap" : "SFXSrcColMap", "");
    RefreshCountHints();
    ApplyDisplay();
    FHost.ContentChanged();
}

// Works through the button, so GoToggled does the actual starting and stopping. Asking for the
// state GO already has emits no signal and does nothing.
void TFrSFX::SetRunning(bool on) { FGo->setChecked(on); }

bool TFrSFX::Running() const { return FGo->isChecked(); }

// Serves both directions. Going down, the undo step is saved before the counter is enabled; coming
// up, no undo step is saved and no frames are woken.
void TFrSFX::GoToggled(bool down)
{
    TSimSupport& support = FSession.Support();
    TSFXMan& sfx = support.SFXMan;
    // A run is one undo step: the layer as it was before the effect.
    if (down) FHost.SaveRunUndoStep();
    // The counter is switched first, then the control codes are applied, and ApplyTo then passes
    // the manager's resulting state to the simulation's environment.
    sfx.SetFrameCounterEnabled(down);
    sfx.ApplyControlCodes();
    sfx.ApplyTo(FSession.Sim().Env);
    RefreshCountHints();
    // The frame loop wakes only when the effect acts (a map and a multiplier above 0).
    if (down && sfx.ShouldApplySFX()) FHost.WakeFrames();
}

// Called by the manager as the run counts. It rewrites the number alone and leaves the tooltips
// and the bar to RefreshCountHints.
void TFrSFX::CounterTick()
{
    const TSFXMan& sfx = FSession.Support().SFXMan;
    FCounter->setText(QStringLiteral("%1 /").arg(sfx.CurrentFrameCount()));
}

// Hook for the end of a run, also called by PerformSim after an abort. Without the blocker,
// raising GO would enter GoToggled and apply the manager's state once more.
void TFrSFX::CounterReset()
{
    // The run ended by itself: GO comes up without starting anything.
    const QSignalBlocker block(FGo);
    FGo->setChecked(false);
    RefreshCountHints();
}

// Shows the counter, the modulation and the length that results from it. With modulation off, mod
// and delta count as 0, so the bar is empty and the tooltips lose their additions.
void TFrSFX::RefreshCountHints()
{
    const TSFXMan& sfx = FSession.Support().SFXMan;
    const bool modOn = FModel.Checked(sFrLEDButton_MaxFrameCountMod);
    const float mod = modOn ? sfx.MaxFrameCountMod() : 0.0f;
    const int delta = modOn ? sfx.CurrentFrameCountDelta() : 0;
    // The model hands out numbers with fractions; rounding, where a cast would cut, turns 99.9999
    // into 100.
    const int max = int(std::lround(FModel.Value(sBMDSpinEdit_SFX_MaxFrameCount)));
    const int percent = int(std::lround(mod * 100.0f));
    // Padded with zeros to three places: 7 reads as 007, while 1200 keeps its four digits.
    FCounter->setText(QStringLiteral("%1 /").arg(sfx.CurrentFrameCount(), 3, 10, QLatin1Char('0')));
    FModIndicator->setEnabled(modOn);
    // The bar is held to 0 to 100, but the tooltip below shows the percentage as it is, so 130
    // appears there in full.
    FModIndicator->setValue(std::clamp(percent, 0, 100));
    QString modHint = Tr("Enable Count Modulation");
    if (mod > 0) modHint += QStringLiteral(" (%1%)").arg(percent);
    FMod->setToolTip(modHint);
    QString maxHint = Tr("Max Frame Count");
    // With a maximum of 100 and a delta of 20 the hint ends in (+20 = 120). A delta of -20 brings
    // its own sign and gives (-20 = 80) in the branch below, and 0 adds nothing.
    if (delta > 0) maxHint += QStringLiteral(" (+%1 = %2)").arg(delta).arg(max + delta);
    else if (delta < 0) maxHint += QStringLiteral(" (%1 = %2)").arg(delta).arg(max + delta);
    FMaxCount->setToolTip(maxHint);
}

// Reacts to the settings that affect more than their own control; the others fall through to
// default. The id arrives as an int and is turned back into the enumeration here.
void TFrSFX::SettingChanged(int idValue)
{
    const auto id = TSettingId(idValue);
    switch (id) {
    case sFrLEDButton_MaxFrameCountMod: case sBMDSpinEdit_SFX_MaxFrameCount: case sBMDSpinEdit_SFX_MaxFrameCountDelta:
    case sComboBox_SFX_Count_Mod_Channel:
        // The count settings change the hints and not the picture, so the host is not told of new
        // content.
        RefreshCountHints();
        break;
    case sscGPSwitch_Suminagashi:
        // The controls are enabled first, then the palette is drawn, and the host is told at the
        // end, when the texture is ready.
        UpdateFloatingInkControls();
        // Switched on, the palette draws its look-up texture.
        if (FModel.Checked(sscGPSwitch_Suminagashi)) ApplyPalette();
        FHost.ContentChanged();
        break;
    case sCheckBox_LUT: case sFrameSlider_SuminagashiFlowRange: case sFrameSlider_SuperFlow:
        FHost.ContentChanged();
        break;
    case sComboBox_SFX_debugMode:
        ApplyDisplay();
        FHost.ContentChanged();
        break;
    default: break;
    }
}

// Draws the palette into the simulation's SuminagashiLUT texture. It runs after an edit, when the
// floating-ink mode goes on, and once at start if a preset had already switched the mode on.
void TFrSFX::ApplyPalette()
{
    // The editor draws into the texture only here, with the canvas's context current (an edit
    // may come while another window's context is).
    FHost.MakeCurrent();
    FPalette->SetTargetTexture(&FSession.Sim().InputTexture("SuminagashiLUT"));
    FPalette->ApplyColorPalette();
    // The target is set just for the one drawing call, so a later redraw of the editor does not
    // reach the texture.
    FPalette->SetTargetTexture(nullptr);
}

void TFrSFX::UpdateFloatingInkControls()
{
    // The floating-ink controls act only while the mode is on.
    FFloatingInkBottom->setEnabled(FModel.Checked(sscGPSwitch_Suminagashi));
    FPalette->setEnabled(FModel.Checked(sscGPSwitch_Suminagashi));
}

// ---------------------------------------------------------------- presets

void TFrSFX::InitPresets()
{
    // The set was opened, and its last preset applied, as the program started.
    FPresetFrame->OnApplyProfile = [this](int index) { return ApplyPreset(index); };
    FPresetFrame->OnSaveProfile = [this](int index) { SavePreset(index); };
    // The list is built after both callbacks are set.
    FPresetFrame->RebuildList();
    // A preset may have switched the floating ink on before the panel was there: its palette
    // draws the look-up texture now.
    if (FModel.Checked(sscGPSwitch_Suminagashi)) ApplyPalette();
}

// Gives false when the set does not accept the index; the hints and the display are then left as
// they were.
bool TFrSFX::ApplyPreset(int index)
{
    // The values, the map display and the effects manager's own follow the set's profile.
    if (!FPresets.SetCurrentProfile(index)) return false;
    RefreshCountHints();
    ApplyDisplay();
    return true;
}

// Goes through the session's presets rather than through FPresets, which this panel uses for
// choosing a profile.
void TFrSFX::SavePreset(int index) { FSession.Presets().SaveSFXProfile(index); }

// Hands the preset frame a way to report a failed write, since the destructor calls this and has
// no result to return.
void TFrSFX::FlushPreset()
{
    FPresetFrame->FlushCurrent([this](const QString& text) { FHost.ShowError(text); });
}

// ---------------------------------------------------------------- the map display

int TFrSFX::SFXDisplayMode() const { return FModel.IntValue(sComboBox_SFX_debugMode); }

// Copies the display choice, the presence of both maps and their alphas into the simulation's
// inputs in one go. Loading, clearing, a new alpha, a new display mode and a preset all end here,
// so a further value of this kind belongs in this method.
void TFrSFX::ApplyDisplay()
{
    TSimEffectInputs& e = FSession.Sim().Effects;
    e.SFXSavedDisplayMode = SFXDisplayMode();
    e.SFXHasControlMap = FCtrlMap->ImageLoaded();
    e.SFXHasColorMap = FColMap->ImageLoaded();
    // Control map first, colour map second, the same order as the numbers 0 and 1 used for the
    // maps.
    e.SFXImageAlphas = {FCtrlMap->Alpha(), FColMap->Alpha()};
}

// ---------------------------------------------------------------- remembered maps and sequences

void TFrSFX::RestoreMapFiles()
{
    // Raised around the whole loop, which has no early return, so it is sure to be lowered again
    // and later loads are remembered.
    FRestoringMaps = true;
    for (TUIRefImage* panel : {FCtrlMap, FColMap}) {
        const std::string name = panel == FCtrlMap ? "SFXMap" : "SFXSrcColMap";
        const std::string file = FHost.StoredMapFile(name);
        if (file.empty()) continue;
        // A file gone since is forgotten without a word; one that no longer reads says why.
        std::error_code ec;
        // The error code form does not throw; a path that cannot be examined counts as missing and
        // is forgotten.
        if (!std::filesystem::exists(file, ec)) {
            FHost.StoreMapFile(name, "");
            continue;
        }
        // A picture that fails to load is dropped from the store, so the next start does not try
        // it again.
        if (!panel->LoadImageFile(file)) FHost.StoreMapFile(name, "");
    }
    FRestoringMaps = false;
}

// One folder is enough: the button works with a sequence for either the control map or the colour
// map.
void TFrSFX::UpdateOutputButtonEnabled()
{
    FOutput->setEnabled(!FCtrlMap->FolderEdit()->FolderName().empty() || !FColMap->FolderEdit()->FolderName().empty());
}

std::vector<std::string> TFrSFX::GetCtrlMapFileList() const { return FCtrlMap->FrameNavigator()->FileList(); }

std::vector<std::string> TFrSFX::GetColMapFileList() const { return FColMap->FrameNavigator()->FileList(); }

// Loads a sequence's control map by file name; the frame number is not used. A file that is
// already loaded is kept and counts as success, which saves a reload when the same map is asked
// for twice in a row.
bool TFrSFX::OnLoadSrcCtrlMapFrame(int, const std::string& fileName)
{
    if (FCtrlMap->ImageLoaded() && FCtrlMap->ImageFilename() == fileName) return true;
    return FCtrlMap->LoadImageFile(fileName);
}

// The colour map's counterpart. With a repeated colour map the name stays the same, so the picture
// is loaded once.
bool TFrSFX::OnLoadSrcColMapFrame(int, const std::string& fileName)
{
    if (FColMap->ImageLoaded() && FColMap->ImageFilename() == fileName) return true;
    return FColMap->LoadImageFile(fileName);
}

// Plays one run to its end by calling step until the manager's counter has finished. True means
// that the counter finished, false that the run was broken off. The caller's step has to advance
// the frame count, and a missing step function breaks the run off before its first frame.
bool TFrSFX::PerformSim(bool startAnew, bool wetPaperFirst, const std::function<bool()>& aborted,
                        const std::function<void()>& step)
{
    TSimSupport& support = FSession.Support();
    FHost.MakeCurrent();
    // Clearing comes before wetting, and both come before GO goes down, so the run starts on the
    // prepared paper.
    if (startAnew) FSession.Paper().ClearContent(false, {TPaperClearFlag::pcWetPaint, TPaperClearFlag::pcSettledPaint});
    if (wetPaperFirst) FSession.Dryer().WetWholePaper();
    // A fresh run: GO up, then down again.
    SetRunning(false);
    // GO has to be up first: if it were already down, this call would emit no signal and GoToggled
    // would not start a new count.
    SetRunning(true);
    // A frame loop that no longer counts (paused by the program) ends the run as an abort would.
    int stalled = 0, last = support.SFXMan.CurrentFrameCount();
    while (!support.SFXMan.CounterFinished()) {
        // A missing aborted function means that the run cannot be cancelled from outside. The
        // stall limit is reached after 201 steps in a row without a new count.
        if ((aborted && aborted()) || !step || stalled > 200) {
            // If GO is down, this reaches GoToggled and disables the counter. Stop and
            // CounterReset follow in either case, so the manager is halted before the label and
            // hints are read again.
            SetRunning(false);
            support.SFXMan.Stop();
            CounterReset();
            return false;
        }
        step();
        const int now = support.SFXMan.CurrentFrameCount();
        // A single changed count sets this back to 0, so a slow run that still moves is not taken
        // for a stalled one.
        stalled = now == last ? stalled + 1 : 0;
        last = now;
    }
    return true;
}

} // namespace quillora
