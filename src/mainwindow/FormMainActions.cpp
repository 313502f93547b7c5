// The action table made into QActions, the gate, undo and redo, and the layer and paint
// commands of TMainCommands.
#include "gl/GLContext.h"  // epoxy before any Qt OpenGL header
#include "gl/GLTargetOps.h"

#include "foundation/ui/UIHelpers.h"
#include "mainwindow/FormMainCommands.h"

#include "brush/BrushHead.h"
#include "engine/artwork/ExtraImage.h"
#include "engine/artwork/LayerManager.h"
#include "engine/artwork/Paper.h"
#include "engine/session/PaintingSession.h"
#include "engine/sim/ModPaintSim.h"
#include "engine/support/PaintSettler.h"
#include "engine/support/SimSupport.h"
#include "engine/undo/UndoManager.h"
#include "files/FileIOManager.h"
#include "foundation/Console.h"
#include "input/StrokeRecorder.h"
#include "foundation/Language.h"
#include "foundation/LastUsed.h"
#include "foundation/ui/MessageForm.h"
#include "mainwindow/ActionRegistry.h"
#include "mainwindow/ActionTable.h"
#include "mainwindow/NotYetWindows.h"
#include "engine/sim/SimStepper.h"
#include "input/StrokeRecorder.h"
#include "mainwindow/ConfigStores.h"
#include "mainwindow/DisplaySettingsController.h"
#include "mainwindow/FormMain.h"
#include "mainwindow/MainWindowRules.h"
#include "mainwindow/TaskDialog.h"
#include "params/EngineSettings.h"
#include "params/SettingsModel.h"
#include "params/SettingsTable.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMenu>

#include <cstdio>
#include <iostream>
#include <stdexcept>

namespace quillora {

namespace {

// The empty dry-mask rectangle of whole-map steps.
TMyRect EmptyDryMaskRect()
{
    // Top and Bottom are both 0, so the rectangle has no height and covers nothing, whatever Left
    // and Right say. All four sides are set here, so no caller depends on the type's defaults.
    TMyRect r;
    r.Left = -1;
    r.Top = r.Right = r.Bottom = 0;
    return r;
}

// Builds an undo step with no quarter and no dry-mask rectangle. What the two parameters mean
// depends on the action. A layer add at index 2 while layer 0 is active is saved as (2, 0), and
// RestoreActiveLayer later reads the 0 back. A snap down uses only the first, 1 for all layers and
// 0 for one.
TUndoOperation WholeStep(TUndoAction action, int param = 0, int param2 = 0, bool wholeDryMask = true)
{
    TUndoOperation op = NewUndoOperation(action, EmptyDryMaskRect(), wholeDryMask, TQuarter::qtUndefined, param);
    op.Param2 = param2;
    return op;
}

// The hourglass for the duration of a command.
} // namespace

// The form becomes the QObject parent. The frame step, the file choosers and the timer added here
// all keep a plain pointer to this object, so the form must not run its frame steps once this
// object is gone.
TMainCommands::TMainCommands(TFormMain& form) : QObject(&form), FForm(form)
{
    setObjectName(QStringLiteral("MainCommands"));
    CreateActions();
    // A paper command that waited for the stroke's end runs in the first frame that allows it.
    FForm.FrameSteps.push_back([this] {
        // There is a single waiting slot. Each frame tests it again, so a waiting command starts
        // in the first frame in which the gate is open.
        if (!FPendingCommand) return;
        if (CanUndoRedoNow()) {
            // The command is moved out and the slot emptied before it runs. It may call
            // WhenUndoRedoPossible itself, and clearing the slot afterwards would wipe out what it
            // had just queued.
            auto command = std::move(FPendingCommand);
            FPendingCommand = nullptr;
            command();
        } else if (FPendingClock.elapsed() > PendingCommandLimitMs) {
            // The time counts from the latest request, because WhenUndoRedoPossible restarts the
            // clock. After the limit the command is given up, so it cannot take effect long after
            // the key was pressed.
            Log(FPendingName + " dropped: the stroke did not end");
            FPendingCommand = nullptr;
        }
    });
    ChooseSaveFileName = [this](const std::string& folder, const std::string& proposal) {
        return DefaultChooseSaveFileName(folder, proposal);
    };
    ChooseLoadFileName = [this](const std::string& folder, bool asFolder) { return DefaultChooseLoadFileName(folder, asFolder); };
    // The packer's end is collected on this thread.
    FPackTimer.setInterval(50);
    connect(&FPackTimer, &QTimer::timeout, this, [this] {
        if (FIO) FIO->ZipManager.TakeFinished(false);
    });
    // The filter lets this object see the canvas events first. The focus matters because the
    // shortcuts work only while the canvas or a child of it has it.
    FForm.Canvas()->installEventFilter(this);
    FForm.Canvas()->setFocusPolicy(Qt::StrongFocus);
    FForm.Canvas()->setFocus();  // the keys work from the start
}

TMainCommands::~TMainCommands() = default;

// Gives the auto-saver its view of the program as a set of callbacks. Each reads the state when it
// is called, not when the host is built, and each holds a plain pointer to this object, so the
// host must not be used after it.
TAutoSaverHost TMainCommands::AutoSaverHost()
{
    TAutoSaverHost host;
    // The developer level is the program's debug mode: the timer and the backslash key save nothing.
    host.DebugMode = [this] { return UserLevelDev(TUserLevel(FForm.Display().UserLevel())); };
    host.NeedPromptSave = [this] { return FNeedPromptSave; };
    host.Initialized = [this] { return Session() != nullptr; };
    host.PausedForDialog = [this] { return FForm.PauseForDialogInteraction(); };
    // With no file manager yet, the answer is "not busy". Otherwise running file work, an artwork
    // being saved and a save in progress all count as busy.
    host.FileIOBusy = [this] { return FIO && (FIO->BusyOnFileIO() || FIO->IsSavingArtwork() || SaveInProgress()); };
    // Not while the painter pans, turns or zooms the view, moves a layer or sets the aid's angle.
    host.InInteraction = [this] { return FForm.CursorManager().InInteractState(); };
    host.ShuttingDown = [this] { return FForm.Life().ShutDownCount() > 0; };
    // Idle needs a session, no stroke, no undo work and a pointer at rest for a full second: 999
    // ms is still busy, 1000 ms is idle. A pointer clock that was never started counts as at rest.
    host.UserIdle = [this] {
        TPaintingSession* s = Session();
        return s && !FForm.Stroking() && !s->Undo().IsBusy() && (!FPointerClock.isValid() || FPointerClock.elapsed() >= 1000);
    };
    host.PushPause = [this] { FForm.PushPauseGPU(); };
    host.PopPause = [this] { FForm.PopPauseGPU(); };
    // SaveDocument reports failure by its return value and a text, but this callback returns
    // nothing, so the text travels on as an exception.
    host.Save = [this](const std::string& name) {
        std::string error;
        if (!SaveDocument(name, true, false, false, error)) throw std::runtime_error(error);
    };
    host.ShowError = [this](const std::string& text) { ShowError(text); };
    host.Log = [this](const std::string& text) { Log(text); };
    return host;
}

void TMainCommands::ReceiveAutoSaver(std::unique_ptr<TAutoSaver> saver)
{
    // The saver must not be null, since setParent is called on it at once. The member keeps
    // ownership; a QObject that is deleted leaves its parent's child list, so the parent does not
    // delete it a second time.
    FAutoSaver = std::move(saver);
    FAutoSaver->setParent(this);
}


TPaintingSession* TMainCommands::Session() const { return FForm.Session(); }

// OpenGL calls act on the context that is current on the thread, so the commands call this before
// they touch the paint maps.
void TMainCommands::MakeCurrent() const { FForm.Canvas()->makeCurrent(); }

void TMainCommands::Log(const std::string& line)
{
    FLog.push_back(line);
    if (FLog.size() > 2000) FLog.erase(FLog.begin(), FLog.begin() + 1000);
    if (auto* c = Console()) c->Display(line);
}

void TMainCommands::ShowHint(const std::string& text, bool progress)
{
    // A progress hint stays until the next hint replaces it; a done hint ends it.
    FProgressHint = progress;
    FLastHint = text;
    Log(text);
    // Only progress text reaches the window caption. A done hint clears it and remains in the log
    // and in FLastHint, so passing an empty text with progress off simply removes a progress hint.
    FForm.SetCaptionMsg(progress ? text : std::string());
}

void TMainCommands::ShowError(const std::string& text)
{
    // Logged before the dialog opens, so the line is already in the log while the message waits
    // for an answer.
    Log(text);
    ShowErrorDialog(Translate("Error Notice").c_str(), QString::fromStdString(text), false);
}

// ---------------------------------------------------------------- the table

namespace {

// A hint with one value, as "Sc = %.1f" shows it.
std::string FormatHint(const char* format, double value)
{
    char text[64];
    // The translated text is itself the format, so every translation must keep exactly one
    // floating-point placeholder. A value of 0.3 turns "Sc = %.1f" into "Sc = 0.3"; a text longer
    // than 63 bytes is cut off.
    std::snprintf(text, sizeof text, Translate(format).c_str(), value);
    return text;
}

// The size is passed along because a string_view need not end in a zero byte.
QString ToQ(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

// A key and its modifiers as one number; the keypad does not count.
int KeyCode(int key, Qt::KeyboardModifiers mods)
{
    mods &= Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier | Qt::MetaModifier;
    // Qt keeps the modifiers in high bits that key codes do not use, so both fit in one number:
    // Ctrl+Z is 0x5A | 0x04000000 = 0x0400005A. The masking above drops the keypad bit, so a
    // keypad digit gives the same number as the one in the main row.
    return key | int(mods.toInt());
}

} // namespace

// Each table row becomes a QAction, a registry entry and its lookup entries for keys and
// characters. Handlers are bound after the loop, when every row is in the registry. Panels and
// devices bind theirs later, through the Attach and Receive methods.
void TMainCommands::CreateActions()
{
    QWidget* canvas = FForm.Canvas();
    for (const TActionRow& row : ActionRows()) {
        TActionEntry entry;
        entry.Name = std::string(row.Name);
        entry.Caption = std::string(row.Caption);
        entry.Hint = std::string(row.Hint);
        entry.Menu = std::string(row.Menu);
        entry.Tag = row.Tag;
        auto* a = new QAction(ToQ(row.Caption), &FForm);
        a->setObjectName(ToQ(row.Name));
        a->setStatusTip(ToQ(row.Hint));  // the hint as stored
        // A row without a hint shows its caption as the tool tip.
        a->setToolTip(a->statusTip().isEmpty() ? a->text() : a->statusTip());
        a->setData(row.Tag);
        QList<QKeySequence> keys;
        if (!row.Shortcut.empty()) keys << QKeySequence(ToQ(row.Shortcut));
        // The secondary column holds keys separated by semicolons, and empty parts add nothing.
        // The main shortcut goes in first because Qt treats the first of the list as the primary
        // one and shows it in menus.
        for (const QString& k : ToQ(row.Secondary).split(';', Qt::SkipEmptyParts)) keys << QKeySequence(k);
        for (const QKeySequence& k : keys) entry.Shortcuts.push_back(k.toString().toStdString());
        a->setShortcuts(keys);
        // Only while the canvas (or a child of it) has the focus.
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        // A shortcut with a widget context works only if the action has been added to that widget,
        // so this is needed even for actions that appear in no menu.
        canvas->addAction(a);
        const QString name = a->objectName();
        // The keys the canvas reads itself, and the characters typed on it.
        for (const QString& k : ToQ(row.Keys).split(';', Qt::SkipEmptyParts)) {
            const QKeySequence seq(k);
            // An empty key sequence here is a mistake in the table. It ends construction with the
            // row's name instead of leaving a key that silently does nothing.
            if (seq.isEmpty()) throw std::logic_error("action row " + entry.Name + ": no key \"" + k.toStdString() + "\"");
            const QKeyCombination c = seq[0];
            // Only the first combination of a sequence is used, so "Ctrl+K, Ctrl+L" would be
            // stored as Ctrl+K alone. If two rows name the same key, the later row takes it.
            FKeyRows[KeyCode(int(c.key()), c.keyboardModifiers())] = name;
            entry.Keys.push_back(k.toStdString());
        }
        // Characters are looked up by the text typed and not by key code. As with the keys, the
        // later of two rows wins.
        for (const std::string& ch : SplitWords(row.Chars)) {
            FCharRows[QString::fromStdString(ch)] = name;
            entry.Chars.push_back(ch);
        }
        // The name is captured by value because the loop's variable is gone by the time the action
        // fires. Everything goes through Run, so a menu, a shortcut and a direct call share the
        // same path.
        connect(a, &QAction::triggered, this, [this, name] { Run(name); });
        a->installEventFilter(this);  // tells a shortcut's trigger from a menu's
        FActions.push_back(a);
        FByName[name] = a;
        // The entry is moved away here, so this has to stay the last use of it in the loop.
        FRegistry.Add(std::move(entry));
    }
    Bind("ActionNew", [this] { NewArtwork(); });
    // The three flags tell the load commands apart: into the active layer, as a folder, and from
    // the auto-save folder.
    Bind("Action_Load_Artwork", [this] { UserLoadArtWork(false, false, false); });
    Bind("Action_Load_ArtworkOld", [this] { UserLoadArtWork(false, false, false); });
    Bind("Action_LoadAsFolder", [this] { UserLoadArtWork(false, true, false); });
    Bind("Action_LoadFromAutoSaveFolder", [this] { UserLoadArtWork(false, false, true); });
    Bind("Action_Load_Artwork_ActiveLayer", [this] { UserLoadArtWork(true, false, false); });
    Bind("Action_Save_Artwork", [this] { SaveArtworkCommand(false, false, false); });
    Bind("Action_SaveAs", [this] { SaveArtworkCommand(false, true, false); });
    Bind("Action_SaveAsFolder", [this] { SaveArtworkCommand(false, true, true); });
    Bind("Action_Exit", [this] { FForm.close(); });
    Bind("Action_Undo", [this] { DoUserUndo(); });
    Bind("Action_Redo", [this] { DoUserRedo(); });
    Bind("Action_Clear_Artwork", [this] {
        // When the gate is closed the command is dropped, not queued, and the log mentions it only
        // if a stroke was the cause.
        if (CanUndoRedoNow()) UserClearPaper(false, false, {TPaperClearFlag::pcWetPaint, TPaperClearFlag::pcSettledPaint});
        else if (FForm.Stroking()) Log("Action_Clear blocked as BrushHead.IsStroking = true");
    });
    Bind("Action_Clear_Active_Layer", [this] {
        if (!CanUndoRedoNow()) return;
        // A single press clears the active layer; a second one within ClearDoublePressMs passes
        // false and clears all layers. Before the first clear the clock is not valid, so that
        // press always counts as single.
        const bool doublePress = FClearClock.isValid() && FClearClock.elapsed() < ClearDoublePressMs;
        UserClearPaper(!doublePress, false, {TPaperClearFlag::pcWetPaint, TPaperClearFlag::pcSettledPaint});
    });
    Bind("Action_ClearActiveLayerWetPaintOnly", [this] {
        if (CanUndoRedoNow()) UserClearPaper(true, false, {TPaperClearFlag::pcWetPaint});
    });
    Bind("Action_ClearActiveLayerSettledPaintOnly", [this] {
        if (CanUndoRedoNow()) UserClearPaper(true, false, {TPaperClearFlag::pcSettledPaint});
    });
    Bind("Action_Reset_ActiveLayer", [this] {
        if (!CanUndoRedoNow()) return;
        MakeCurrent();
        // The undo step is saved before the content is cleared; afterwards there would be nothing
        // left to save.
        Session()->Undo().SaveToUndo(false, WholeStep(TUndoAction::uaActiveLayer), true);
        Session()->Paper().ClearContent(true, {TPaperClearFlag::pcWetPaint, TPaperClearFlag::pcSettledPaint});
        NoteChange();
        ShowPaintChanged();
    });
    Bind("Action_Rewet_Strokes", [this] { RewetStrokes(); });
    Bind("Action_WetWholePaper", [this] { WetWholePaper(); });
    Bind("Action_DryPaper", [this] {
        // Drying may wait for a stroke to end instead of being refused. The inner code uses the
        // session without a test because the gate, which requires a session, is checked
        // immediately before it runs.
        WhenUndoRedoPossible("Action_DryPaper", [this] {
            MakeCurrent();
            Session()->Dryer().UserClickDryButton();
            ShowPaintChanged();
            FForm.ResetIdle();
        });
    });
    Bind("Action_DryCompletely", [this] {
        WhenUndoRedoPossible("Action_DryCompletely", [this] {
            MakeCurrent();
            Session()->Dryer().UserDryCompletely();
            ShowPaintChanged();
            FForm.ResetIdle();
        });
    });
    Bind("Action_SettlePaint", [this] { SettlePaint(); });
    // The 0.5 only stops a missing session from being dereferenced while the argument is worked
    // out. LiftPaintAt then returns without lifting anything, because the gate is closed without a
    // session.
    Bind("Action_LiftPaint", [this] { LiftPaintAt(true, Session() ? Session()->Support().PaintLifter().LiftDegree : 0.5f); });
    Bind("ActionFlipH", [this] { UserFlip(); });
    Bind("Action_SnapDown", [this] { SnapDownCommand(); });
    Bind("Action_LayerAdd", [this] { UserAddLayer(); });
    Bind("Action_LayerDelete", [this] { UserDeleteLayer(); });
    Bind("Action_Layer_Duplicate", [this] { UserDuplicateLayer(); });
    Bind("Action_Layer_Merge", [this] { UserMergeLayers(); });
    Bind("Action_Layer_Swap", [this] {
        // Swaps the first two layers, and only while the mode for selecting an active layer is
        // off.
        if (Session() && !Session()->Layers().SelectActiveLayerMode()) UserLayerSwap(0, 1);
    });
    Bind("ActionLayerCycle", [this] { UserCycleLayers(); });
    Bind("Action_Brush_Straighten", [this] { StraightenBrush(); });
    Bind("Action_Reset_Screen_Cache", [this] {
        FForm.UpdateAllCache();
        FForm.Canvas()->RequestFrame();
    });
    Bind("Action_Escape", [this] { EscapeCascade(); });
    Bind("Action_Toggle_Tool_Windows", [this] {
        ToolWinToggler().Toggle();
        FForm.activateWindow();
        FForm.Canvas()->setFocus();
    });
    // Runs the same step as the saver's timer, so ReceiveAutoSaver must have been called before
    // this action can be used.
    Bind("Action_AutoSave_Now", [this] { FAutoSaver->TimerStep(); });
}

void TMainCommands::ReceivePeripherals(TPeripheralCommands& devices)
{
    auto bind = [this](const char* name, std::function<void()> handler) {
        FRegistry.Bind(name, "shortcut dialog", std::move(handler));
    };
    // The handlers look up this pointer when they run, so the devices object has to live as long
    // as the actions can be triggered.
    Hooks.Peripherals = &devices;
    // The pen's top button reports a click as 0, a double click as 1 and a hold as 2.
    bind("Action_Pen_Top_Click", [this] { Hooks.Peripherals->PenTopButton(0); });
    bind("Action_Pen_Top_Double_Click", [this] { Hooks.Peripherals->PenTopButton(1); });
    bind("Action_Pen_Top_Hold", [this] { Hooks.Peripherals->PenTopButton(2); });
    for (const TActionEntry& row : FRegistry.Rows())
        if (row.Name.starts_with("Action_App_")) {
            // The tag is copied so that the handler does not depend on the row's address later.
            // Bind is called while the rows are being walked, so it must not add or remove any.
            const int command = row.Tag;
            bind(row.Name.c_str(), [this, command] { Hooks.Peripherals->AppCommand(command); });
        }
}

void TMainCommands::Bind(const char* name, std::function<void()> handler) { FRegistry.Bind(name, "main window", std::move(handler)); }

void TMainCommands::StraightenBrush()
{
    // Does nothing during a stroke, so the bristles do not change shape under a moving brush.
    // Outside one, a running recording gets an 'S' so that playback can repeat the step.
    if (!Session() || FForm.Stroking()) return;
    Session()->Head().Straighten(true);
    if (FForm.Recorder().IsRecording()) FForm.Recorder().RecordCommand('S', {});
}

void TMainCommands::ShowBrushHint(const std::string& text)
{
    Log(text);
    // Until a heads-up layer is attached, the hint goes only to the log.
    if (Hooks.HeadsUp) Hooks.HeadsUp->ShowBrushHint(text);
}

void TMainCommands::AttachColorPanel(TColorPanelCommands& colors)
{
    Hooks.Colors = &colors;
    auto bind = [this](const char* name, std::function<void(TColorPanelCommands&)> f) {
        // Each handler fetches the panel through Hooks.Colors when it runs. The panel is not owned
        // here and must outlive the actions bound to it.
        FRegistry.Bind(name, "colour panel", [this, f] { f(*Hooks.Colors); });
    };
    bind("Action_Toggle_NoColor", [](TColorPanelCommands& c) { c.ToggleNoColor(); });
    bind("Action_Deposition_Blend_less", [this](TColorPanelCommands& c) {
        // The step returns the resulting value, so the hint shows what is in force now and not the
        // amount added.
        ShowBrushHint(FormatHint("Dep. Blend: %.1f", c.DepositionBlendStep(-0.1f)));
    });
    bind("Action_Deposition_Blend_More", [this](TColorPanelCommands& c) {
        ShowBrushHint(FormatHint("Dep. Blend: %.1f", c.DepositionBlendStep(0.1f)));
    });
    bind("Action_MasterAlpha_Dec", [](TColorPanelCommands& c) { c.UserMasterAlphaAdjust(-0.1f); });
    bind("Action_MasterAlpha_Inc", [](TColorPanelCommands& c) { c.UserMasterAlphaAdjust(0.1f); });
    bind("Action_Lightness_Less", [](TColorPanelCommands& c) { c.UserLightnessAdjust(-0.1f); });
    bind("Action_Lightness_More", [](TColorPanelCommands& c) { c.UserLightnessAdjust(0.1f); });
    bind("Action_Saturation_Less", [](TColorPanelCommands& c) { c.UserSaturationAdjust(-0.1f); });
    bind("Action_Saturation_More", [](TColorPanelCommands& c) { c.UserSaturationAdjust(0.1f); });
    bind("Action_Hue_Less", [](TColorPanelCommands& c) { c.UserHueAdjust(-0.1f); });
    bind("Action_Hue_More", [](TColorPanelCommands& c) { c.UserHueAdjust(0.1f); });
    bind("Action_Shift_Less", [](TColorPanelCommands& c) { c.UserShiftAdjust(-0.1f); });
    bind("Action_Shift_More", [](TColorPanelCommands& c) { c.UserShiftAdjust(0.1f); });
    bind("Action_Reset_Adjustment", [](TColorPanelCommands& c) { c.UserResetAdjustment(); });
    for (int i = 0; i <= 9; ++i) {
        const std::string name = "Action_Color_Preset_" + std::to_string(i);
        // The number is captured by value, giving each of the ten handlers its own preset. A
        // preset that cannot be selected is only logged.
        bind(name.c_str(), [this, i](TColorPanelCommands& c) {
            if (!c.SelectColorPreset(i)) Log("No colour preset " + std::to_string(i));
        });
    }
}

void TMainCommands::AttachBrushPanel(TBrushPanelCommands& brush)
{
    Hooks.Brush = &brush;
    auto bind = [this](const char* name, std::function<void(TBrushPanelCommands&)> f) {
        FRegistry.Bind(name, "brush panel", [this, f] { f(*Hooks.Brush); });
    };
    bind("Action_Cycle_Eraser", [](TBrushPanelCommands& b) { b.CycleEraser(); });
    bind("Action_Cycle_Brush", [this](TBrushPanelCommands& b) {
        // Comes before the change, so it is the outgoing brush that is straightened. During a
        // stroke this call does nothing, but the brush is still cycled.
        StraightenBrush();
        b.CycleBrush();
    });
    bind("Action_Cycle_Pigment_Adjuster", [this](TBrushPanelCommands& b) {
        // A second trigger that arrives while the first is still at work is ignored. The small
        // guard object clears the flag on the way out, also when the panel throws, so the command
        // cannot stay locked.
        if (FInPigmentAdjuster) return;
        FInPigmentAdjuster = true;
        struct TReset {
            bool& F;
            ~TReset() { F = false; }
        } reset{FInPigmentAdjuster};
        b.CyclePigmentAdjuster();
    });
    bind("Action_Brush_Size_Less", [](TBrushPanelCommands& b) { b.StepBrushSize(-1); });
    bind("Action_Brush_Size_More", [](TBrushPanelCommands& b) { b.StepBrushSize(1); });
    bind("Action_Scratchiness_Less", [this](TBrushPanelCommands& b) { ShowBrushHint(FormatHint("Sc = %.1f", b.StepScratchiness(false))); });
    bind("Action_Scratchiness_More", [this](TBrushPanelCommands& b) { ShowBrushHint(FormatHint("Sc = %.1f", b.StepScratchiness(true))); });
    bind("Action_Wetness_More", [](TBrushPanelCommands& b) { b.WetnessStep(true); });
    bind("Action_Wetness_Less", [](TBrushPanelCommands& b) { b.WetnessStep(false); });
    bind("Action_Sprayer_Radius_More", [](TBrushPanelCommands& b) { b.SprayerRadiusDelta(0.1f); });
    bind("Action_Sprayer_Radius_Less", [](TBrushPanelCommands& b) { b.SprayerRadiusDelta(-0.1f); });
    bind("Action_Toggle_Pusher", [](TBrushPanelCommands& b) { b.TogglePusher(); });
}

void TMainCommands::AttachHeadsUp(THeadsUpCommands& headsUp) { Hooks.HeadsUp = &headsUp; }

// Lists in words every hook that is still null; an empty result means that all parts have been
// attached.
std::vector<std::string> TCommandHooks::Missing() const
{
    std::vector<std::string> missing;
    if (!Colors) missing.emplace_back("the colour panel's commands");
    if (!Brush) missing.emplace_back("the brush panel's commands");
    if (!HeadsUp) missing.emplace_back("the heads-up layer's commands");
    if (!Settings) missing.emplace_back("the settings window's commands");
    if (!Layers) missing.emplace_back("the layers panel's commands");
    if (!PaperOp) missing.emplace_back("the paper operations window's commands");
    if (!Help) missing.emplace_back("the help window's commands");
    if (!Update) missing.emplace_back("the update service's commands");
    if (!Peripherals) missing.emplace_back("the peripheral devices' commands");
    return missing;
}

std::vector<std::string> TMainCommands::VerifyAssembly() const
{
    // Joins the registry's own findings, checked against the list of windows not yet made, with
    // the missing hooks. One such line reads "the help window's commands are not bound".
    std::vector<std::string> problems = VerifyActions(FRegistry, NotYetListText());
    for (const std::string& m : Hooks.Missing()) problems.push_back(m + " are not bound");
    return problems;
}

QAction* TMainCommands::Action(const QString& name) const
{
    const auto it = FByName.find(name);
    // An unknown name gives null. UpdateUndoRedoEnabled and SnapDownCommand use the result without
    // a test, so the names they ask for must stay in the action table.
    return it == FByName.end() ? nullptr : it->second;
}

bool TMainCommands::Run(const QString& name)
{
    // The gate: shortcuts reach here only with the canvas focused; menus and buttons always.
    const TActionEntry* row = FRegistry.Find(name.toStdString());
    // False means that the name is unknown or nothing is bound to it. True only says that the
    // handler was started; it does not say that the command succeeded or was let through its own
    // gate.
    if (!row || !row->Handler) {
        Log(name.toStdString() + ": no handler");
        return false;
    }
    FForm.ResetIdle();
    if (auto* c = Console()) c->DebugMsg("Action: " + name.toStdString(), 3);
    // The edge of every user command: a failure is told, never the end of the program.
    FForm.RunUserCommand(name.toStdString(), row->Handler);
    if (OnActionRun) OnActionRun(name);
    return true;
}

QMenu* TMainCommands::MakeMenu(QWidget* parent)
{
    auto* bar = new QMenu(parent);
    bar->setObjectName(QStringLiteral("MainMenu"));
    std::map<std::string, QMenu*> menus;
    for (const char* title : {"File", "Edit", "Paper", "Layers", "Brush", "View", "Help"}) {
        QMenu* m = bar->addMenu(QString::fromStdString(Translate(title)));
        m->setObjectName(QStringLiteral("Menu_") + title);
        // The map is keyed by the untranslated title, which is what the table rows hold, so the
        // lookup works in every language.
        menus[title] = m;
    }
    for (const TActionRow& row : ActionRows()) {
        if (row.Menu.empty()) continue;
        // The row's menu must be one of the seven titles above: any other name would make the map
        // add a null pointer, which is used a few lines further on.
        QMenu* m = menus[std::string(row.Menu)];
        QAction* a = Action(QString::fromUtf8(row.Name.data(), qsizetype(row.Name.size())));
        // Some actions have no caption and would appear as blank lines, so they take their hint as
        // the text. The action is shared, so its text changes everywhere it is shown.
        if (a->text().isEmpty()) a->setText(a->statusTip());
        if (row.Name == "Action_Exit" || row.Name == "Action_Export_Snapshot" || row.Name == "Action_Save_Artwork" ||
            row.Name == "Action_Settings_Export" ||
            row.Name == "ActionFlipH" || row.Name == "Action_Layer_Duplicate")
            m->addSeparator();
        m->addAction(a);
    }
    return bar;
}

// ---------------------------------------------------------------- undo and redo

void TMainCommands::WhenUndoRedoPossible(const char* name, std::function<void()> command)
{
    if (CanUndoRedoNow()) {
        // A command that can run at once also discards an older waiting one, which would otherwise
        // run after it and out of order.
        FPendingCommand = nullptr;
        command();
        return;
    }
    if (!Session()) return;
    // The newest request replaces the one that was waiting. UserUndoRedo avoids that loss by
    // wrapping the older command into its own before it calls here.
    FPendingCommand = std::move(command);
    FPendingName = name;
    FPendingClock.start();
    FForm.ResetIdle();  // the frames that end the stroke run
}

// The common gate for commands that change paint or layers. It is open only with a session, no
// stroke in the form or in the brush head, no undo, paper or file work, and no artwork being
// loaded.
bool TMainCommands::CanUndoRedoNow() const
{
    TPaintingSession* s = Session();
    if (!s) return false;
    return !FForm.Stroking() && !s->Head().IsStroking() && s->CanUndoRedoNow() && !s->Undo().IsBusy() &&
           !s->Paper().IsBusy() && !(FIO && FIO->BusyOnFileIO()) && !FArtworkLoading;
}

void TMainCommands::UpdateUndoRedoEnabled()
{
    TPaintingSession* s = Session();
    // Only the stacks decide here, not the gate. The key must still arrive while a stroke is
    // ending, so that UserUndoRedo can queue the step.
    Action("Action_Undo")->setEnabled(s && s->Undo().CanUndo());
    Action("Action_Redo")->setEnabled(s && s->Undo().CanRedo());
}

bool TMainCommands::DoUserUndo() { return UserUndoRedo(TIsUndoRedo::umIsUndo); }

bool TMainCommands::DoUserRedo() { return UserUndoRedo(TIsUndoRedo::umIsRedo); }

bool TMainCommands::UserUndoRedo(TIsUndoRedo mode)
{
    const bool isUndo = mode == TIsUndoRedo::umIsUndo;
    if (!CanUndoRedoNow() || FIsUserUndoRedoing) {
        // Off the paper, the key follows what the hand did last: a stroke whose last steps are
        // still to run on the coming frames is undone once it has ended, and keys pressed before
        // then run in turn after it. Only a pen held down on the paper blocks the key.
        const TSCursor& pointer = FForm.SceneCursor();
        // With the pen lifted but its release not yet processed, Pressed and ReleasePending are
        // both true and the step is queued. With the pen still down only Pressed is true, and the
        // step is refused.
        if (!FIsUserUndoRedoing && Session() && !(pointer.Pressed && !pointer.ReleasePending)) {
            std::function<void()> step = [this, mode] { UserUndoRedo(mode); };
            // Chains the requests in the order they were made: a waiting dry command followed by
            // two undo keys runs as dry, undo, undo. Each undo goes through the gate again when
            // its turn comes. The new closure takes its copy of step before step is overwritten.
            if (FPendingCommand) step = [first = std::move(FPendingCommand), step] { first(); step(); };
            WhenUndoRedoPossible(isUndo ? "Action_Undo" : "Action_Redo", std::move(step));
            // True here means that the step was accepted for later, not that anything has been
            // undone yet.
            return true;
        }
        Log(isUndo ? "UNDO blocked" : "REDO blocked");
        return false;
    }
    FIsUserUndoRedoing = true;
    bool done = false;
    {
        TWaitCursor wait;
        QElapsedTimer watch;
        watch.start();
        // Runs also when the restore throws: the flag never stays set.
        struct TEnd {
            TMainCommands& C;
            ~TEnd()
            {
                C.FIsUserUndoRedoing = false;
                C.ShowPaintChanged();
                C.UpdateUndoRedoEnabled();
                C.FForm.ResetIdle();
                C.FForm.Canvas()->RequestFrame();
            }
        } end{*this};
        MakeCurrent();
        TUndoManager& undo = Session()->Undo();
        TUndoSlotStack& from = isUndo ? undo.UndoStack() : undo.RedoStack();
        // The operation is copied before the undo, because afterwards the top of the stack is no
        // longer this step. An empty stack gives a default operation.
        const TUndoOperation op = from.Empty() ? TUndoOperation{} : from.Peek()->Operation();
        done = isUndo ? undo.UserUndo() : undo.UserRedo();
        if (done) {
            RestoreActiveLayer(op);
            // ---- playback and recording: a played recording undoes what was undone
            FForm.Recorder().RecordCommand(isUndo ? 'u' : 'r', {});
            Log((isUndo ? "Undo " : "Redo ") + std::to_string(watch.elapsed()) + " ms");
        }
    }
    // Stands after the inner block, so the flag is already cleared and the view refreshed when the
    // change is noted. An undo counts as a change to the document like any other.
    if (done) NoteChange();
    if (done && isUndo && FForm.UsageCounters) FForm.UsageCounters->LogUndo();
    return done;
}

void TMainCommands::RestoreActiveLayer(const TUndoOperation& op)
{
    // A layer step puts the list back but leaves the deleted or added layer selected; the layer
    // that was active comes back, so later steps (a merge keeps the layer below the active one)
    // restore into the layers they were saved from.
    TSimSupport& support = Session()->Support();
    switch (op.ActionType) {
    // Param2 is the layer that was active before the step. If layer 0 was active and a layer was
    // added at index 2, undoing the add selects layer 0 again.
    case TUndoAction::uaLayerAdd: case TUndoAction::uaLayerDelete: support.SelectActiveLayer(op.Param2); break;
    case TUndoAction::uaLayerAddRev: support.SelectActiveLayer(op.Param); break;
    default: break;
    }
}

// ---------------------------------------------------------------- layers and paint

// The view caches recompose every layer at the next frame: a command changed the paint outside
// the simulation's steps, whose changed region is all the canvas would redraw otherwise.
void TMainCommands::ShowPaintChanged() { FForm.UpdateAllCache(); }

void TMainCommands::AfterPaintChange(bool)
{
    // The common ending of the paint commands. It runs after their undo step has been saved, so
    // the Undo action is enabled for the step just made.
    NoteChange();
    ShowPaintChanged();
    UpdateUndoRedoEnabled();
    FForm.ResetIdle();
    FForm.Canvas()->RequestFrame();
}

void TMainCommands::UserAddLayer()
{
    if (!CanUndoRedoNow()) return;
    MakeCurrent();
    TPaintingSession& s = *Session();
    TLayerManager& m = s.Layers();
    // In select mode the new layer takes the active layer's place; otherwise it takes the last
    // index, which is 2 when there are three layers.
    const int index = m.SelectActiveLayerMode() ? m.ActiveLayerIndex() : m.Count() - 1;
    // Has to be read before the insertion, since the lines below change which layer is active.
    const int before = m.ActiveLayerIndex();
    m.InsertNewLayer(index);
    m.DoSetActiveLayerIndex(index, true);
    // Clears the active layer, so the new layer must have been made active first; in the other
    // order the painter's own layer would be emptied.
    s.Paper().ClearContent(true, {TPaperClearFlag::pcWetPaint, TPaperClearFlag::pcSettledPaint});
    s.Undo().SaveToUndo(true, WholeStep(TUndoAction::uaLayerAdd, index, before), true);
    AfterPaintChange(false);
    ShowHint(Translate("Layer added"));
}

void TMainCommands::UserDeleteLayer()
{
    if (!CanUndoRedoNow()) return;
    TPaintingSession& s = *Session();
    TLayerManager& m = s.Layers();
    // The last layer cannot be deleted; an artwork keeps at least one.
    if (m.Count() <= 1) return;
    MakeCurrent();
    const int index = m.SelectActiveLayerMode() ? m.ActiveLayerIndex() : m.Count() - 1;
    const int previousActive = m.ActiveLayerIndex();
    Log("UserDeleteLayer(in param Index -1) To delete: " + std::to_string(index));
    // Saved while the layer still exists, unlike an add, whose step is saved after the layer has
    // been made. The second number lets RestoreActiveLayer select the layer that was active
    // before.
    s.Undo().SaveToUndo(true, WholeStep(TUndoAction::uaLayerDelete, index, previousActive), true);
    FForm.PushPauseGPU();
    // Ends the pause on leaving the method, also when the deletion throws, so every push has its
    // pop.
    struct TPop {
        TFormMain& F;
        ~TPop() { F.PopPauseGPU(); }
    } pop{FForm};
    m.DeleteLayer(index);
    AfterPaintChange(true);
    ShowHint(Translate("Layer deleted"));
}

void TMainCommands::UserDuplicateLayer()
{
    if (!CanUndoRedoNow()) return;
    MakeCurrent();
    TPaintingSession& s = *Session();
    TLayerManager& m = s.Layers();
    // The copy goes above the selected (active) layer and becomes active: its maps are the
    // active maps as they are, so only the list changes; one add step undoes it.
    const int source = m.ActiveLayerIndex();
    s.Support().CompleteStrokeTail();          // the last dab belongs to the source and the copy
    m.AssignInactiveBufferFromActiveLayer();  // the source keeps its content as its own copy
    m.InsertNewLayer(source);                  // the source moves one down
    m.JustSetActiveLayerIndex(source);
    m.MakeSureOnlyOneActiveLayer(source, true);
    // After the insertion the copy is at source and the original at source + 1. With source 1,
    // layer 1 takes over the flags of layer 2.
    m.Layer(source).ContentFlags = m.Layer(source + 1).ContentFlags;
    // Both numbers are the same. Undo removes the copy, the original moves back up to this index,
    // and selecting it returns to the layer the painter started from.
    s.Undo().SaveToUndo(true, WholeStep(TUndoAction::uaLayerAdd, source, source), true);
    AfterPaintChange(false);
    ShowHint(Translate("Layer duplicated"));
}

void TMainCommands::UserMergeLayers()
{
    if (!CanUndoRedoNow()) return;
    TPaintingSession& s = *Session();
    if (s.Layers().ActiveLayerIndex() + 1 >= s.Layers().Count()) return;  // nothing below
    MakeCurrent();
    ShowHint(Translate("Merging Layers..."), true);
    // Saved before the optional settling, so a single undo brings back both layers with their wet
    // paint.
    s.Undo().SaveToUndo(true, WholeStep(TUndoAction::uaMergeLayer), true);
    // "Settle paint on merge": both layers' wet paint is settled first, so the merged layer holds
    // settled paint only and overlapping wet paint cannot blur.
    if (s.Settings().Checked(TSettingId::sSettlePaintOnMerge)) {
        TLayerManager& m = s.Layers();
        // The index of the layer below is taken first; the callback passed to SettleLayer then
        // settles that layer after a forced simulation step.
        const int below = m.ActiveLayerSPIndex();
        s.Support().CompleteStrokeTail();
        s.Support().PaintSettler().SettlePaint(1.0f, false, false);
        m.SettleLayer(below, [&s] {
            s.Sim().Stepper().ForceStep();
            s.Support().PaintSettler().SettlePaint(1.0f, false, false);
        });
    }
    // When no merge took place, the step saved above is taken back, so that Undo has no entry for
    // a merge that never happened.
    if (!s.Paper().MergeActiveLayerDown()) s.Undo().CancelLastSaveUndo();
    AfterPaintChange(true);
    ShowHint(Translate("Layers merged"));
}

namespace {

// With floating ink on and "Auto wet paper" ticked, a layer swap or move wets the whole paper
// again, so the inks keep floating; with floating ink off nothing is wetted.
void RewetForFloatingInk(TPaintingSession& s)
{
    // Both conditions are needed: floating ink switched on in the engine and the setting ticked.
    if (s.Sim().Engine().SuminagashiMode() && s.Settings().Checked(TSettingId::sCheckBox_Suminagashi_AutoWetPaper))
        s.Dryer().WetWholePaper();
}

} // namespace

void TMainCommands::UserLayerSwap(int index0, int index1)
{
    if (!Session() || FForm.Stroking() || !CanUndoRedoNow()) return;
    MakeCurrent();
    Session()->Support().UserSwapLayers(index0, index1);
    RewetForFloatingInk(*Session());
    AfterPaintChange(true);
    ShowHint(Translate("Layers swapped"));
}

void TMainCommands::UserLayerMove(int srcIndex, int dstIndex)
{
    if (!Session() || FForm.Stroking() || !CanUndoRedoNow()) return;
    MakeCurrent();
    Session()->Support().UserMoveLayer(srcIndex, dstIndex);
    RewetForFloatingInk(*Session());
    AfterPaintChange(true);
    ShowHint(Translate("Layers moved"));
}

void TMainCommands::UserCycleLayers()
{
    if (!Session() || FForm.Stroking() || !CanUndoRedoNow()) return;
    // Cycling is defined for exactly three layers with select mode off; in any other case the
    // command quietly does nothing.
    if (Session()->Layers().SelectActiveLayerMode() || Session()->Layers().Count() != 3) return;
    MakeCurrent();
    Session()->Support().UserCycleLayers(true);
    AfterPaintChange(true);
    ShowHint(Translate("Layers cycled"));
}

void TMainCommands::UserFlip()
{
    if (!Session() || FForm.Stroking() || !CanUndoRedoNow()) return;
    MakeCurrent();
    // Mirroring twice gives the original picture, so the step is stored with a default rectangle,
    // no quarter and a parameter of 0.
    Session()->Undo().SaveToUndo(true, NewUndoOperation(TUndoAction::uaFlipH, TMyRect{}, false, TQuarter::qtUndefined, 0), true);
    Session()->Support().FlipArtwork(false);
    AfterPaintChange(false);
}

bool TMainCommands::UserSnapDown(bool allLayers)
{
    if (!Session() || FForm.Stroking() || !CanUndoRedoNow()) return false;
    MakeCurrent();
    // The parameter records the extent, 1 for all layers and 0 otherwise. The step is saved before
    // the layers go into the underlay.
    Session()->Undo().SaveToUndo(true, WholeStep(TUndoAction::uaSnapDown, allLayers ? 1 : 0), true);
    FForm.ShiftLayersToUnderlay(allLayers);
    AfterPaintChange(true);
    return true;
}

void TMainCommands::SnapDownCommand()
{
    QAction* action = Action("Action_SnapDown");
    if (!action->isEnabled() || !Session()) return;  // a repeated key during the work
    action->setEnabled(false);
    // Enables the action again on every way out, including the early return after a cancelled
    // question.
    struct TEnable {
        QAction* A;
        ~TEnable() { A->setEnabled(true); }
    } enable{action};
    TSettingsModel& m = Session()->Settings();
    // The question is asked only when a key started the command, as a key is easily pressed by
    // mistake; a menu click goes straight on.
    if (RunByShortcut() && m.Checked(TSettingId::sCheckBox_SnapDown_Confirm)) {
        const QStringList buttons{QString::fromStdString(Translate("&Yes")), QString::fromStdString(Translate("&Cancel"))};
        // While this is set, the auto-saver's PausedForDialog callback answers true.
        FForm.SetPauseForDialogInteraction(true);
        const TTaskDialogResult r = ShowTaskDialog(
            &FForm, QString::fromStdString(Translate("Confirm")), QString::fromStdString(Translate("You pressed hotkey for Snap Down")),
            QString::fromStdString(Translate("Shall we proceed to Snap Down?")), buttons, 0,
            QString::fromStdString(Translate("Don't ask again")));
        FForm.SetPauseForDialogInteraction(false);
        // Button 0 is Yes. Any other answer leaves before the tick box is read, so "Don't ask
        // again" ticked together with Cancel changes nothing.
        if (r.Button != 0) return;
        if (r.Verified) m.SetChecked(TSettingId::sCheckBox_SnapDown_Confirm, false);
    }
    ShowHint(Translate("Snapping layers down..."), true);
    MakeCurrent();
    TExtraImage& underlay = Session()->Support().Underlay;
    const int scale = m.IntValue(TSettingId::sFrameSlider_Underlay_Scale);
    underlay.ScaleFactor = scale;
    // The size follows from the paint grid and the chosen scale, with the largest texture size as
    // a further input. The context was made current above, before that size is asked for.
    underlay.TargetDim = SnapDownTargetDim(Session()->Sim().GridDim(TSimGrid::sgPaint), scale, MaxTextureSize());
    bool snapped = false;
    switch (TSnapDownMode(m.ItemIndex(TSettingId::sSnapDownMode))) {
    case TSnapDownMode::sdOneLayer: snapped = UserSnapDown(false); break;
    case TSnapDownMode::sdAllLayers: snapped = UserSnapDown(true); break;
    case TSnapDownMode::sdAllLayersAsFile:
        // The layers go only once they are safely in a file: the save's packing has ended well.
        if (UserSaveArtWork(true, true, false)) {
            // UserSaveArtWork can return while packing is still going on, so FLastPackResult says
            // something about this save only after the wait. If packing failed, the second half of
            // the condition is not evaluated and the layers stay.
            WaitForSave();
            snapped = FLastPackResult.Success && UserSnapDown(true);
        }
        break;
    }
    // Cancelled, failed or refused (a stroke, file work): no done hint, and no progress hint left.
    ShowHint(snapped ? Translate("Layers snapped down") : std::string());
}

void TMainCommands::SettlePaint() { SettlePaintAt(1.0f); }

void TMainCommands::SettlePaintAt(float degree)
{
    if (!CanUndoRedoNow()) return;
    MakeCurrent();
    ShowHint(Translate("Settling paint..."), true);
    // The progress hint is set before this call and replaced once the change has been reported, so
    // it covers the whole of the work.
    Session()->Support().PaintSettler().SettlePaint(degree, true, false);
    AfterPaintChange(false);
    ShowHint(Translate("Paint settled"));
}

void TMainCommands::LiftPaintAt(bool global, float degree)
{
    if (!CanUndoRedoNow()) return;
    MakeCurrent();
    ShowHint(Translate("Lifting paint..."), true);
    // With global true the whole paper is lifted, with false only the places where it is wet; the
    // closing hint is chosen by the same flag.
    Session()->Support().PaintLifter().Rewet(global, degree, true);
    NoteChange();
    ShowPaintChanged();
    ShowHint(Translate(global ? "Paint lifted for whole paper" : "Paint lifted where the paper is wet"));
}

void TMainCommands::ApplyWetAreaLock(int mode)
{
    if (!Session()) return;
    MakeCurrent();
    TSimStepper& stepper = Session()->Sim().Stepper();
    // The old state is read before the stepper is changed, because both the hint and the redraw
    // below depend on the move from on to off.
    const bool wasOn = stepper.WetAreaLock > 0;
    stepper.SetWetAreaLock(mode);
    if (FForm.Recorder().IsRecording()) {
        // The recording takes the value the stepper holds after the call, not the mode that was
        // asked for.
        const float params[] = {float(stepper.WetAreaLock)};
        FForm.Recorder().RecordCommand('k', params);
    }
    // The hint appears only when the lock goes on or off. Changing from mode 1 to mode 2 leaves it
    // on and shows nothing.
    if (wasOn != (mode > 0)) ShowBrushHint(Translate("Wet Area Lock: ") + (mode > 0 ? "ON" : "OFF"));
    if (wasOn && mode <= 0) ShowPaintChanged();  // releasing the lock dried the paper
    FForm.ResetIdle();
}

void TMainCommands::RewetStrokes()
{
    if (!CanUndoRedoNow()) return;
    MakeCurrent();
    // The false turns off the whole dry mask that WholeStep includes by default. The step is saved
    // first, so it holds the layer as it was before the rewetting.
    Session()->Undo().SaveToUndo(false, WholeStep(TUndoAction::uaActiveLayer, 0, 0, false), true);
    Session()->Dryer().RewetPaintedArea(0.05f);
    AfterPaintChange(false);
}

void TMainCommands::WetWholePaper()
{
    if (!CanUndoRedoNow()) return;
    MakeCurrent();
    Session()->Undo().SaveToUndo(false, WholeStep(TUndoAction::uaActiveLayer, 0, 0, false), true);
    // Works like RewetStrokes, with the same kind of undo step, but wets the whole paper and not
    // just the painted area.
    Session()->Dryer().WetWholePaper();
    AfterPaintChange(false);
}

} // namespace quillora
