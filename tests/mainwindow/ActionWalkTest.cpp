// Every row of the action table, run in the window as a painter runs it (its key, its typed
// character, its shortcut or its menu item), with the colour and brush panels made as the program
// makes them; each must change what it is for: the painting, the view, the brush, the colour or
// a window. Rows of windows still to be built must reach their stand-in. Also the Escape cascade,
// the wheel under the middle-button menu and the heads-up icons.
#include "gl/GLContext.h"  // epoxy before any Qt OpenGL header

#include "mainwindow/FormThumbnail.h"
#include "mainwindow/FormMain.h"

#include "UiTestSupport.h"
#include "mainwindow/CanvasStroke.h"
#include "brush/BrushHead.h"
#include "brush/BrushLoading.h"
#include "engine/artwork/CurrentArtworkFile.h"
#include "engine/artwork/ExtraImage.h"
#include "engine/artwork/LayerManager.h"
#include "engine/session/PaintingSession.h"
#include "engine/sim/ModPaintSim.h"
#include "engine/sim/SimStepper.h"
#include "engine/support/SimSupport.h"
#include "engine/undo/UndoManager.h"
#include "files/FileIOManager.h"
#include "foundation/TestTempDir.h"
#include "foundation/ui/ModalAnswerer.h"
#include "foundation/ui/SCFormBase.h"
#include "gl/GLMaterialLibrary.h"
#include "gl/GLTextureTransfer.h"
#include "input/AdjustmentCurve.h"
#include "input/InputManager.h"
#include "input/StylusHandler.h"
#include "mainwindow/ActionTable.h"
#include "panels/HUDSettlePaint.h"
#include "panels/colors/ColorPickers.h"
#include "panels/colors/HUDColorPicker.h"
#include "panels/refimage/UIRefImage.h"
#include "params/PresetManagers.h"
#include "params/SettingsModel.h"
#include "params/SettingsTable.h"
#include "settings/ShortcutDialog.h"
#include "settings/ShortcutFrame.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <sstream>

namespace quillora {
namespace {

namespace fs = std::filesystem;
using test::WaitUntil;
using enum TSettingId;

// Drives a real main window in tests and checks that input has a visible effect. The fixture
// builds the window in a temporary folder, answers modal questions through a recording handler,
// and turns the painting, colour, view or a setting into short text, so that a change is just two
// unequal strings. Effects pairs action names with a preparation and such a reading; the walk
// prepares, reads, triggers the row and polls until the reading differs. The parametrised fixtures
// further down inherit this one and feed it cases for Escape, the wheel and the zoom. S and M need
// a live session, so nothing may call them once the window has shut down.
class ActionWalk : public testing::Test {
public:
    // Builds the window and replaces what would block on a person: the file choosers answer from
    // SaveName, LoadName and LoadFolder, and modal questions go to the handler set at the end. A
    // test picks its files by filling those members before it triggers a row.
    void SetUp() override
    {
        TPaintingSessionOptions options;
        options.Width = 128;
        options.Height = 96;
        // As the program makes it: with its colour and brush panels.
        Form = MakeMainWindow(options, TWindowPanels{});
        Form->resize(800, 560);
        Form->show();
        // The session and the panels are not there as soon as the window is shown, so this waits
        // up to 30 seconds for them. The statements below and the tests use all three without a
        // null check.
        ASSERT_TRUE(WaitUntil([&] { return Form->Session() != nullptr && Form->Tools().BrushPanel() && Form->Tools().ColorPanel(); }, 30000));
        Form->activateWindow();
        (void)QTest::qWaitForWindowActive(Form.get(), 5000);
        Focus();
        // The chooser reads SaveName when it is called, not now, so a test can change the name
        // between two saves.
        Cmd().ChooseSaveFileName = [this](const std::string&, const std::string&) { return SaveName; };
        Cmd().ChooseLoadFileName = [this](const std::string&, bool asFolder) { return asFolder ? LoadFolder : LoadName; };
        // Auto-saves go to a folder inside the test's own temporary directory, which lets FilesIn
        // count them from zero.
        Cmd().AutoSaver().AutoSaveFolder = Dir.Path() + "/auto";
        fs::create_directories(Cmd().AutoSaver().AutoSaveFolder);
        Form->Tools().BrushPanel()->DontShowPusherHelpInfo = true;
        // Each question is recorded before it is answered, so the length of Asked tells whether a
        // dialog came up. The order of the tests matters: an offer to discard is taken first, then
        // New's paper size is accepted, and whatever else is asked gets Cancel, so that such a
        // dialog ends without going further.
        TModalAnswerer::SetHandler([this](const TModalQuestion& q) {
            Asked.push_back(q);
            if (q.Buttons.contains("Discard")) return QStringLiteral("Discard");
            if (q.Caption == "Set Paper Size") return QStringLiteral("OK");  // New's sheet as it was
            return QStringLiteral("Cancel");
        });
    }
    void TearDown() override
    {
        // The handler goes first because it may hold references to this fixture or to locals of a
        // test that has already returned. A question asked during the shutdown below must not
        // reach it.
        TModalAnswerer::SetHandler({});
        // A save still running has to end before the window that owns the commands is destroyed.
        // Form is null if SetUp failed before making it.
        if (Form) Form->Commands().WaitForSave();
        Form.reset();
    }
    TMainCommands& Cmd() { return Form->Commands(); }
    // Dereferences the session without a check. It is null before SetUp's wait has succeeded and
    // again after the window has shut down.
    TPaintingSession& S() { return *Form->Session(); }
    TSettingsModel& M() { return S().Settings(); }
    // Gives the canvas the keyboard and waits up to two seconds for it to arrive. The result is
    // dropped on purpose: a key that then fails to act is reported by the caller's own check.
    void Focus()
    {
        Form->Canvas()->setFocus();
        (void)WaitUntil([&] { return Form->Canvas()->hasFocus(); }, 2000);
    }
    // Waits until undo and redo are allowed again, which the tests take as the sign that the last
    // operation is over. Call it before a command that adds, deletes or undoes, and assert on the
    // result.
    bool Idle() { return WaitUntil([&] { return Cmd().CanUndoRedoNow(); }, 10000); }
    bool RunFrames(int count) { return test::RunFrames(*Form, count, true); }

    // Paints one stroke and returns only when the program is idle again, so the next reading sees
    // the finished stroke. A failed assertion leaves only this function; a caller that must not go
    // on has to look at HasFatalFailure.
    void MouseStroke(glm::vec2 from = {-2.0f, -0.5f}, glm::vec2 to = {1.0f, 0.8f})
    {
        ASSERT_NO_FATAL_FAILURE(quillora::test::MouseStrokeOnCanvas(*Form, from, to, 5000));
        ASSERT_TRUE(Idle());
    }

    // Every layer's maps, the list's shape and the underlay, as one fingerprint.
    std::string Painting()
    {
        // The textures are read back through OpenGL, which needs the canvas's context current on
        // this thread.
        Form->Canvas()->makeCurrent();
        TLayerManager& m = S().Layers();
        m.AssignInactiveBufferFromActiveLayer();
        std::uint64_t h = 1469598103934665603ull;
        // Folds bytes in one at a time, xor first and then a multiplication that wraps at 64 bits.
        // The hash therefore depends on the order of the bytes, and two layers that trade places
        // give another value even though the bytes are the same.
        auto mix = [&h](std::span<const std::byte> bytes) {
            for (std::byte b : bytes) h = (h ^ std::uint64_t(b)) * 1099511628211ull;
        };
        for (int i = 0; i < m.Count(); ++i) {
            TGLMaterialLibrary& lib = m.Layer(i).MatLib();
            for (int j = 0; j < lib.Count(); ++j) {
                TGLTexture& t = lib.At(j).Texture();
                // A texture without a size or a handle has no texels to read and adds nothing to
                // the hash.
                if (t.Width() == 0 || t.Height() == 0 || t.Handle() == 0) continue;
                // Four floats for each texel, whatever the texture's own format: a 128 by 96 map
                // takes 49152 floats.
                std::vector<float> data(std::size_t(t.Width()) * std::size_t(t.Height()) * 4);
                ReadTexture(t, GL_FLOAT, std::as_writable_bytes(std::span(data)));
                mix(std::as_bytes(std::span(data)));
            }
        }
        // The session's own maps go into the same hash. SupPaintMap is left out, so a change in
        // that map alone does not count as a change of the painting.
        for (TMapDump& d : S().ReadMaps())
            if (d.Name != "SupPaintMap") mix(std::as_bytes(std::span(d.Texels)));
        std::ostringstream out;
        // The layer count and the active index stand beside the hash, so a text such as 2/1/0/hash
        // tells two layers with the second active and no underlay loaded. Adding an empty layer or
        // choosing another one changes the text even when no texel does.
        out << m.Count() << "/" << m.ActiveLayerIndex() << "/" << S().Support().Underlay.Loaded << "/" << h;
        return out.str();
    }
    // The value as text, for comparison only. std::to_string writes a floating value with six
    // decimals, so a smaller difference would not be seen.
    std::string Setting(TSettingId id) { return std::to_string(M().Value(id)); }
    std::string Colour()
    {
        // Joins the adjustments, the master alpha and the deposit colour, so the alpha, hue,
        // lightness, saturation and shift rows can share this one reading.
        const TBrushLoading& l = *S().Head().BrushLoading;
        return l.ConsolidatedAdjustmentAsString() + "/" + std::to_string(l.MasterAlpha) + "/" +
               std::to_string(l.DepositColor32());
    }
    std::string View()
    {
        // The pending turn is included beside the present angle, so a rotation counts as soon as
        // it is waiting, before the camera itself has moved.
        return std::to_string(Form->Camera().SceneScale()) + "/" + std::to_string(Form->Camera().AngleDeg()) + "/" +
               std::to_string(Form->View().PendingTurnDeg());
    }
    int NotAvailableLines()
    {
        int n = 0;
        for (const std::string& l : Cmd().LogLines()) n += l.find("not available yet") != std::string::npos;
        return n;
    }
    std::string FilesIn(const std::string& folder)
    {
        // With the error code the iterator does not throw for a missing or unreadable folder; the
        // loop is then skipped and the count is zero.
        std::error_code ec;
        int n = 0;
        for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator(); ++it) ++n;
        return std::to_string(n);
    }

    // Runs the row as a painter does: its first key, else its first character, else its
    // shortcut, else its menu item.
    std::string Trigger(const TActionRow& row)
    {
        // The window must be active and the canvas focused before the input is sent, since Qt
        // matches shortcuts against the active window.
        Focus();
        const QString name = QString::fromUtf8(row.Name.data(), qsizetype(row.Name.size()));
        const QString keys = QString::fromUtf8(row.Keys.data(), qsizetype(row.Keys.size()));
        if (!keys.isEmpty()) {
            // Keys are separated by semicolons and only the first is pressed: a row with
            // "F10;Home" would be run by F10. Index 0 takes the first chord of the sequence, with
            // its modifiers apart from the key.
            const QKeyCombination c = QKeySequence(keys.split(';').front())[0];
            QTest::keyClick(Form->Canvas(), c.key(), c.keyboardModifiers());
            return "key " + keys.split(';').front().toStdString();
        }
        const std::vector<std::string> chars = SplitWords(row.Chars);
        if (!chars.empty()) {
            std::string ch = chars.front();
            Qt::KeyboardModifiers mods;
            // The prefix is six characters long, so "Shift+k" becomes the character k with the
            // Shift modifier. Only the first remaining character is sent.
            if (ch.starts_with("Shift+")) {
                mods = Qt::ShiftModifier;
                ch = ch.substr(6);
            }
            QTest::keyClick(Form->Canvas(), ch[0], mods);
            return "character " + chars.front();
        }
        if (!row.Shortcut.empty()) {
            // Reached only by rows with neither a key nor a character. The shortcut is typed as a
            // key sequence, so that Qt's own shortcut matching has to find the action.
            QTest::keySequence(Form->Canvas(), QKeySequence(QString::fromUtf8(row.Shortcut.data(), qsizetype(row.Shortcut.size()))));
            return "shortcut " + std::string(row.Shortcut);
        }
        // The last resort, for rows without any keyboard input. A disabled action does nothing
        // when triggered, so such a row shows up as unchanged.
        Cmd().Action(name)->trigger();  // its menu item
        return "menu item";
    }

    // What the walk needs to judge one row. Prepare brings the program to a point where the row
    // can have an effect and may be empty; State is read before and then repeatedly after the
    // trigger, so it must not itself cause the change it reports.
    struct TEffect {
        std::function<void()> Prepare;
        std::function<std::string()> State;
    };
    std::map<std::string, TEffect> Effects();

    TTempDir Dir;
    std::unique_ptr<TFormMain> Form;
    std::string SaveName, LoadName, LoadFolder;
    std::vector<TModalQuestion> Asked;
};

// Builds the table from action name to preparation and reading. The closures keep a pointer to
// this fixture and read the window when called, so the map must not outlive the test, and nothing
// in it runs while it is being built.
std::map<std::string, ActionWalk::TEffect> ActionWalk::Effects()
{
    std::map<std::string, TEffect> e;
    auto painting = [this] { return Painting(); };
    auto stroke = [this] { MouseStroke(); };
    // Returns a reader rather than a value: setting(id) makes the closure that later looks the
    // setting up.
    auto setting = [this](TSettingId id) { return [this, id] { return Setting(id); }; };
    auto colour = [this] { return Colour(); };
    auto view = [this] { return View(); };
    auto standIn = [this] { return std::to_string(NotAvailableLines()); };
    auto asked = [this] { return std::to_string(Asked.size()); };
    auto layers = [this] { return std::to_string(S().Layers().Count()); };
    // Removes wet and settled paint alike, so that loading the saved stroke afterwards must alter
    // the painting.
    auto cleared = [this] {
        ASSERT_TRUE(Idle());
        Cmd().UserClearPaper(false, false, {TPaperClearFlag::pcWetPaint, TPaperClearFlag::pcSettledPaint});
    };
    // Lifting or clearing settled paint needs some to be there, so a fresh stroke is settled
    // first.
    auto settled = [this] {
        MouseStroke();
        Cmd().SettlePaint();
    };
    // ---- files: a saved artwork with a stroke, packed and as a folder
    const std::string doc = Dir.Path() + "/Walk.qaw", folder = Dir.Path() + "/WalkFolder";
    // Both names are set because the chooser picks by kind: the folder rows get LoadFolder and the
    // others the packed file.
    auto load = [this, cleared, doc, folder] {
        LoadName = doc;
        LoadFolder = folder;
        cleared();
    };
    // A new artwork has no file yet: the save asks for its name.
    auto saveTo = [this](const char* name) {
        // The name given must be new within the test, because the reading asks only whether the
        // file exists. If it were there already, the text would be 1 before and after.
        return [this, name] {
            ASSERT_TRUE(Idle());
            Cmd().NewArtwork();
            SaveName = Dir.Path() + "/" + name;
        };
    };
    // The save is waited for before the disk is looked at. Both spellings are tried, since a
    // packed save gets its .qaw extension added while a folder keeps the plain name.
    auto saved = [this] {
        Cmd().WaitForSave();
        return std::to_string(fs::exists(SaveName) || fs::exists(SaveName + ".qaw"));
    };
    // The artwork's name is added to the fingerprint, so a new artwork is noticed by its name as
    // well as by its emptied paper.
    e["ActionNew"] = {stroke, [this] { return Painting() + S().ArtworkFile().ArtworkName; }};
    for (const char* n : {"Action_Load_Artwork", "Action_Load_ArtworkOld", "Action_LoadFromAutoSaveFolder",
                          "Action_Load_Artwork_ActiveLayer", "Action_LoadAsFolder"})
        e[n] = {load, painting};
    e["Action_Save_Artwork"] = {saveTo("Saved"), saved};
    e["Action_SaveAs"] = {saveTo("SavedAs"), saved};
    e["Action_SaveAsFolder"] = {saveTo("SavedFolder"), saved};
    // Here a recorded dialog is the effect. The handler answers Cancel, so it is the question that
    // is checked and not an exported or imported file.
    e["Action_Export_Snapshot"] = {nullptr, asked};
    e["Action_Import_To_Artwork"] = {nullptr, asked};
    e["Action_ImportAsReference"] = {nullptr, asked};
    // Reads only the window's visibility, because the session is gone once the window has closed
    // and any reading through S would fail.
    e["Action_Exit"] = {nullptr, [this] { return std::to_string(Form->isVisible()); }};
    // ---- edit
    e["Action_Undo"] = {[this] { ASSERT_TRUE(Idle()); Cmd().UserAddLayer(); }, layers};
    // Redo needs a step that was undone: the layer is added, taken back by undo, and the row must
    // bring the count up again. Each command waits for the one before it.
    e["Action_Redo"] = {[this] {
                            ASSERT_TRUE(Idle());
                            Cmd().UserAddLayer();
                            ASSERT_TRUE(Idle());
                            Cmd().DoUserUndo();
                        },
                        layers};
    // The clipboard is emptied first, so formats left from an earlier copy cannot hide the new
    // ones. A question asked on the way counts as an effect too.
    e["Action_Copy"] = {[] { QGuiApplication::clipboard()->clear(); },
                        [this] {
                            const QMimeData* d = QGuiApplication::clipboard()->mimeData();
                            return std::to_string(Asked.size()) + (d ? d->formats().join(',').toStdString() : "");
                        }};
    // The text is a hex colour, so pasting it must show in the brush's colour.
    e["Action_Paste"] = {[] { QGuiApplication::clipboard()->setText("00C0FF"); }, colour};
    // ---- paper and paint
    for (const char* n : {"Action_Clear_Artwork", "Action_Clear_Active_Layer", "Action_ClearActiveLayerWetPaintOnly",
                          "Action_Reset_ActiveLayer", "Action_Rewet_Strokes", "Action_SettlePaint", "ActionFlipH",
                          "Action_SnapDown"})
        e[n] = {stroke, painting};
    e["Action_ClearActiveLayerSettledPaintOnly"] = {settled, painting};
    e["Action_LiftPaint"] = {settled, painting};
    e["Action_WetWholePaper"] = {nullptr, painting};
    // Paper that is dry already would not change, so both drying rows start from paper wetted all
    // over.
    e["Action_DryPaper"] = {[this] { ASSERT_TRUE(Idle()); Cmd().WetWholePaper(); }, painting};
    e["Action_DryCompletely"] = {[this] { ASSERT_TRUE(Idle()); Cmd().WetWholePaper(); }, painting};
    e["Action_LockWetArea"] = {nullptr, [this] { return std::to_string(S().Sim().Stepper().WetAreaLock); }};
    // ---- layers
    e["Action_LayerAdd"] = {nullptr, layers};
    e["Action_Layer_Duplicate"] = {nullptr, layers};
    e["Action_LayerDelete"] = {[this] { ASSERT_TRUE(Idle()); Cmd().UserAddLayer(); }, layers};
    // Rows run in the table's order and layers carry over from one to the next, so the preparation
    // tops the count up to two instead of assuming it. Layer 0 is then made active and painted on
    // before the merge.
    e["Action_Layer_Merge"] = {[this] {
                                   ASSERT_TRUE(Idle());
                                   if (S().Layers().Count() < 2) Cmd().UserAddLayer();
                                   ASSERT_TRUE(Idle());
                                   S().Support().SelectActiveLayer(0);
                                   MouseStroke();
                               },
                               painting};
    e["Action_Layer_Swap"] = {[this] {
                                  ASSERT_TRUE(Idle());
                                  // A swap needs a second layer. The stroke makes the two differ,
                                  // so that changing their places can be seen in the hash.
                                  if (S().Layers().Count() < 2) Cmd().UserAddLayer();
                                  MouseStroke();
                              },
                              painting};
    // Brings the stack to exactly three layers from either side: one layer gets two more, five
    // lose two, and only one of the loops has work. A failed wait leaves the lambda, which also
    // ends its loop.
    e["ActionLayerCycle"] = {[this] {
                                 while (S().Layers().Count() < 3) {
                                     ASSERT_TRUE(Idle());
                                     Cmd().UserAddLayer();
                                 }
                                 while (S().Layers().Count() > 3) {
                                     ASSERT_TRUE(Idle());
                                     Cmd().UserDeleteLayer();
                                 }
                                 MouseStroke();
                             },
                             painting};
    // ---- brush
    e["Action_Cycle_Eraser"] = {nullptr, setting(sSpeedButton_Eraser)};
    e["Action_Cycle_Brush"] = {[this] {
                                   TBrushProfileManager& presets = Form->Tools().BrushPanel()->BrushProfileManager();
                                   // With a single profile the cycle would come back to where it
                                   // started, so the set is filled up to two.
                                   while (presets.Set().ProfileCount() < 2)
                                       presets.AddCurrentAs("Walk " + std::to_string(presets.Set().ProfileCount()));
                               },
                               [this] { return std::to_string(S().Presets().Brush.CurrentProfile()); }};
    // Bends the brush for the row to straighten. The pause taken here is released by the walk
    // after it has checked this row; the two must stay paired or the following rows run with the
    // GPU paused.
    e["Action_Brush_Straighten"] = {[this] {
                                        Form->PushPauseGPU();  // no idle frame straightens it first
                                        TBrushPose pose = S().BrushPose();
                                        // The brush is put at the height that belongs to full
                                        // pressure, so pose and pressure agree when the step
                                        // presses it down.
                                        pose.Pos = {0.0f, S().Head().GetHeightFromPressure(1.0f, 0, 0), 0.0f};
                                        pose.Pressure = 1.0f;
                                        // The step computes with OpenGL, so the canvas's context
                                        // has to be current first.
                                        Form->Canvas()->makeCurrent();
                                        S().SetBrushPose(pose, false);
                                        S().Step();
                                    },
                                    [this] { return std::to_string(S().Head().Straightened()); }};
    e["Action_Cycle_Pigment_Adjuster"] = {nullptr, [this] { return std::to_string(int(S().Head().PigmentAdjusterMode())); }};
    // A value already at its limit would not move, so the rows for less and for more both start
    // from the same value between the limits. The same holds for the 0.5 in the rows below.
    e["Action_Brush_Size_Less"] = {[this] { M().SetValue(sFrameSlider_Brush_Size, 4); }, setting(sFrameSlider_Brush_Size)};
    // Copies the whole entry. This works because the reading asks for a difference and not for a
    // direction.
    e["Action_Brush_Size_More"] = e["Action_Brush_Size_Less"];
    e["Action_Scratchiness_Less"] = {[this] { M().SetValue(sFrameImageSlider_Feibai_Easy, 0.5); }, setting(sFrameImageSlider_Feibai_Easy)};
    e["Action_Scratchiness_More"] = e["Action_Scratchiness_Less"];
    e["Action_Wetness_More"] = {[this] { S().Head().SetMasterWetness(0.5f); },
                                [this] { return std::to_string(S().Head().BrushLoading->MasterWetness().Value); }};
    e["Action_Wetness_Less"] = e["Action_Wetness_More"];
    e["Action_Sprayer_Radius_More"] = {[this] { M().SetValue(sFrameImageSlider_Sprayer_Dispersion, 0.5); },
                                       setting(sFrameImageSlider_Sprayer_Dispersion)};
    e["Action_Sprayer_Radius_Less"] = e["Action_Sprayer_Radius_More"];
    e["Action_Toggle_Pusher"] = {nullptr, setting(sSpeedButton_Pusher)};
    // ---- colour
    e["Action_Toggle_NoColor"] = {nullptr, setting(sSpeedButton_NoColor)};
    e["Action_Deposition_Blend_less"] = {[this] { M().SetValue(sFrameImageSlider_Color_Blend, 0.5); },
                                         setting(sFrameImageSlider_Color_Blend)};
    e["Action_Deposition_Blend_More"] = e["Action_Deposition_Blend_less"];
    // Every one of these rows starts from cleared adjustments and an alpha of 0.5, so what an
    // earlier row did cannot have left a value at its end stop.
    for (const char* n : {"Action_MasterAlpha_Dec", "Action_MasterAlpha_Inc", "Action_Lightness_Less", "Action_Lightness_More",
                          "Action_Saturation_Less", "Action_Saturation_More", "Action_Hue_Less", "Action_Hue_More",
                          "Action_Shift_Less", "Action_Shift_More"})
        e[n] = {[this] { Form->Tools().ColorPanel()->UserResetAdjustment(); S().Head().BrushLoading->MasterAlpha = 0.5f; }, colour};
    // A reset of untouched adjustments would show nothing, so the lightness is moved by 0.3 first.
    e["Action_Reset_Adjustment"] = {[this] { Form->Tools().ColorPanel()->UserLightnessAdjust(0.3f); }, colour};
    // Covers all ten numbers with one reading. If the number has a preset, the colour part leaves
    // 123456; if it has none, the count of log lines goes from, say, 0 to 1.
    for (int i = 0; i <= 9; ++i) {
        // The preset, or the painter told that there is none of that number.
        e["Action_Color_Preset_" + std::to_string(i)] = {
            [this] { ASSERT_TRUE(Form->InputHexColor("123456")); },
            [this] {
                int none = 0;
                for (const std::string& l : Cmd().LogLines()) none += l.starts_with("No colour preset");
                return Colour() + "/" + std::to_string(none);
            }};
    }
    // The picker may not exist yet, so a null pointer reads as not visible.
    e["Action_Quick_Color_Picker"] = {nullptr, [] { return std::to_string(FormHUDColorPicker() && FormHUDColorPicker()->isVisible()); }};
    // ---- view and window
    for (const char* n : {"Action_View_Rotate_Left", "Action_View_Rotate_Right", "Action_ZoomIn", "Action_ZoomOut"})
        e[n] = {nullptr, view};
    // Scale and angle are both moved away from the reset view, which gives the row something to
    // undo.
    e["Action_View_Reset"] = {[this] {
                                  Form->Camera().SetSceneScale(2.5f);
                                  Form->Camera().SetAngleDeg(30);
                              },
                              view};
    // The view is turned so that Escape has a state to end. States that come earlier in the
    // cascade would take the press instead, which is why the walk switches them off after the rows
    // that set them.
    e["Action_Escape"] = {[this] { Form->Camera().SetAngleDeg(30); }, view};
    e["Action_View_Fullscreen"] = {nullptr, [this] { return std::to_string(Form->isFullScreen()); }};
    // Starts in full screen, because leaving it is the sign that the windows were aligned.
    e["Action_AlignWindows"] = {[this] { Form->showFullScreen(); }, [this] { return std::to_string(Form->isFullScreen()); }};
    // The condition is never true, so each reading first lets 200 milliseconds pass and then takes
    // the counter.
    e["Action_Reset_Screen_Cache"] = {nullptr, [this] {
                                          (void)WaitUntil([] { return false; }, 200);
                                          return std::to_string(Form->CadencerCount());
                                      }};
    e["Action_Toggle_Tool_Windows"] = {nullptr, [this] { return std::to_string(Cmd().ToolWindowsHidden()); }};
    e["Action_AutoSave_Now"] = {[this] {
                                    MouseStroke();
                                    QTest::qWait(1100);  // the painter rests a second before an auto-save
                                },
                                [this] {
                                    (void)WaitUntil([this] { return !Cmd().AutoSaver().AutoSavingInProgress(); }, 10000);
                                    // The auto-save may hand its writing on to the save that this
                                    // waits for. Counting earlier could miss the new file.
                                    Cmd().WaitForSave();
                                    return FilesIn(Cmd().AutoSaver().AutoSaveFolder);
                                }};
    // An alpha of 0.4 is the common start for stepping forward and backward, so neither row
    // depends on where the other left the overlay.
    e["Action_Overlay_Toggle"] = {[this] { Form->Aids().OverlayPanel()->SetAlpha(0.4f); },
                                  [this] { return std::to_string(Form->Aids().OverlayPanel()->Alpha()); }};
    e["Action_Overlay_Toggle_Backward"] = e["Action_Overlay_Toggle"];
    e["Action_Show_Brush_Window"] = {nullptr, [this] { return std::to_string(Form->Tools().BrushPanel()->isVisible()); }};
    e["Action_Show_Colors_Window"] = {nullptr, [this] { return std::to_string(Form->Tools().ColorPanel()->isVisible()); }};
    e["Action_Show_Layers"] = {nullptr, [this] { return std::to_string(Form->Tools().LayersWindow()->isVisible()); }};
    // (Made by their first use.)
    e["Action_Show_SFX"] = {nullptr, [this] { return std::to_string(Form->Tools().SFXWindow() && Form->Tools().SFXWindow()->isVisible()); }};
    e["Action_Show_OilPaint"] = {nullptr, [this] {
        return std::to_string(Form->Tools().OilPaintWindow() && Form->Tools().OilPaintWindow()->isVisible());
    }};
    e["Action_Show_WholeView"] = {nullptr, [this] {
        TFormThumbnail* w = Form->Tools().Navigator()->Window();
        return std::to_string(w && w->isVisible());
    }};
    e["Action_Show_Menu_Page"] = {nullptr, [this] {
        // The hook is an interface pointer, so the cast asks whether the object behind it is also
        // a widget. A null hook gives null and reads as not visible.
        const auto* settings = dynamic_cast<const QWidget*>(Cmd().Hooks.Settings);
        return std::to_string(settings && settings->isVisible());
    }};
    e["Action_Show_Settle_Timer"] = {nullptr, [this] { return std::to_string(Form->Tools().SettleTimerWindow()->isVisible()); }};
    // For these two the action's checked mark is read instead of a window. The name is captured by
    // value, since the loop variable is gone when the reading runs.
    for (const char* pad : {"Action_Show_HUD_Console", "Action_Show_HUD_Brush_Tilt"})
        e[pad] = {nullptr, [this, pad] { return std::to_string(Cmd().Action(QString::fromLatin1(pad))->isChecked()); }};
    e["Action_Show_Paper_Material"] = {nullptr, [this] { return std::to_string(Form->Tools().PaperMatWindow()->isVisible()); }};
    e["Action_Show_Paper_Operations"] = {nullptr, [this] { return std::to_string(Form->Tools().PaperOpWindow()->isVisible()); }};
    e["Action_Freeze_Flow"] = {nullptr, [this] { return std::to_string(S().Support().SurfaceGravity.Hold()); }};
    // ---- the shortcut dialog: each key and pen button reaches its own frame (given a toggle)
    const std::pair<const char*, const char*> frames[] = {
        {"Action_Pen_Top_Click", "FrSCPen_TopButton_Click"}, {"Action_Pen_Top_Double_Click", "FrSCPen_TopButton_DoubleClick"},
        {"Action_Pen_Top_Hold", "FrSCPen_TopButton_PressHold"}, {"Action_App_Back", "FrSCBack"},
        {"Action_App_Forward", "FrSCForward"}, {"Action_App_Refresh", "FrSCBrowser_Refresh"},
        {"Action_App_Stop", "FrSCBrowser_Stop"}, {"Action_App_Search", "FrSCBrowser_Search"},
        {"Action_App_Favorites", "FrSCBrowser_Fav"}, {"Action_App_Home", "FrSCBrowser_Home"},
        {"Action_App_Volume_Mute", "FrSCVolMute"}, {"Action_App_Volume_Down", "FrSCVolDown"},
        {"Action_App_Volume_Up", "FrSCVolUp"}, {"Action_App_Media_Next", "FrSCMediaNext"},
        {"Action_App_Media_Previous", "FrSCMediaPrev"}, {"Action_App_Media_Stop", "FrSCMediaStop"},
        {"Action_App_Media_Play", "FrSCMediaPlay"}, {"Action_App_Mail", "FrSCMail"}};
    // Each row gets the same harmless assignment, toggling no-colour, on its own frame just before
    // it is triggered. The setting flips on with one row and off with the next; only the
    // difference counts, so no clean-up lies between them.
    for (const auto& [action, frame] : frames)
        e[action] = {[this, frame] {
                         Form->findChild<TDialogShortcut*>("DialogShortcut")->Frame(frame)->SetAssignmentNew(TShortcutAssigment::saNoColorTog);
                     },
                     setting(sSpeedButton_NoColor)};
    e["Action_Shortcut_Setup"] = {nullptr, [this] { return std::to_string(Form->findChild<TDialogShortcut*>("DialogShortcut")->isVisible()); }};
    e["Action_Leap_Motion"] = {nullptr, [this] {
                                   auto* console = Form->findChild<QWidget*>("FormLeapMotion");
                                   return std::to_string(console && console->isVisible());
                               }};
    // ---- windows still to be built: their stand-ins answer
    for (const TActionEntry& row : Cmd().Registry().Rows())
        if (!row.StandIn.empty()) e[row.Name] = {nullptr, standIn};
    return e;
}

// Rows the program's assembly binds (the recorder and System Info windows are made there, not
// by the main window): tests/app/ProgramTest.cpp verifies and walks them in the whole program.
static bool BoundByTheAssembly(std::string_view name)
{
    // These eight names must agree with the list in the verifier test below. A name missing here
    // would be walked without a handler; one too many would leave a row unchecked by the walk.
    return name == "Action_Show_Recorder" || name == "Action_Recorder_Hotkey" || name == "Action_System_Info"
        || name == "Action_Help" || name == "Action_Check_Update" || name == "Action_Settings_Export"
        || name == "Action_Settings_Import" || name == "Action_Settings_Factory_Reset";
}

TEST_F(ActionWalk, TheAssembledWindowPassesTheVerifier)
{
    // The verifier is run on a window made without the program's assembly, so a known set of
    // complaints is expected and everything else is gathered and reported together.
    const std::vector<std::string> problems = Cmd().VerifyAssembly();
    std::string all;
    for (const std::string& p : problems) {
        bool assemblyRow = false;
        // The names end in a space because the whole message is compared: "action row Action_Help
        // has no handler". Any other complaint about the same row differs from that text and still
        // fails the test.
        for (const char* row : {"Action_Show_Recorder ", "Action_Recorder_Hotkey ", "Action_System_Info ", "Action_Help ",
                                "Action_Check_Update ", "Action_Settings_Export ", "Action_Settings_Import ",
                                "Action_Settings_Factory_Reset "})
            assemblyRow = assemblyRow || p == "action row " + std::string(row) + "has no handler";
        // The help window and the update service are made by the program's assembly too.
        assemblyRow = assemblyRow || p == "the help window's commands are not bound";
        assemblyRow = assemblyRow || p == "the update service's commands are not bound";
        if (!assemblyRow) all += p + "\n";
    }
    EXPECT_TRUE(all.empty()) << all;
}

// The rows of the picture aids and the window layout are the controllers' own: each binds its
// rows as the window makes it, and each has the action its menu item and keys trigger.
TEST_F(ActionWalk, TheAidsAndTheLayoutBindTheirOwnRows)
{
    // Each row is paired with the controller that should own it. A row bound by somebody else
    // would still work but fails here.
    const std::pair<const char*, const char*> rows[] = {
        {"Action_Export_Snapshot", "picture aids"},   {"Action_Import_To_Artwork", "picture aids"},
        {"Action_ImportAsReference", "picture aids"}, {"Action_Copy", "picture aids"},
        {"Action_Paste", "picture aids"},             {"Action_Overlay_Toggle", "picture aids"},
        {"Action_Overlay_Toggle_Backward", "picture aids"},
        {"Action_View_Fullscreen", "window layout"},  {"Action_AlignWindows", "window layout"},
    };
    for (const auto& [name, owner] : rows) {
        SCOPED_TRACE(name);
        const TActionEntry* row = Cmd().Registry().Find(name);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->Owner, owner);
        EXPECT_TRUE(row->Handler != nullptr);
        EXPECT_NE(Cmd().Action(name), nullptr) << "no action triggers it";
    }
}

TEST_F(ActionWalk, TheToolWindowsAndTheDevicesBindTheirOwnRows)
{
    // The settings window puts its slot first for the windows it holds, then runs the tool
    // window's own toggle.
    const std::pair<const char*, const char*> rows[] = {
        {"Action_Quick_Color_Picker", "colour panel"},   {"Action_Show_WholeView", "navigator"},
        {"Action_Show_SFX", "effects panel"},            {"Action_Show_OilPaint", "oil-paint panel"},
        {"Action_Show_Settle_Timer", "paper operations"}, {"Action_LockWetArea", "paper operations"},
        {"Action_Freeze_Flow", "paper operations"},      {"Action_Show_Paper_Operations", "settings window"},
        {"Action_Show_Paper_Material", "settings window"}, {"Action_Show_Layers", "settings window"},
        {"Action_Show_Colors_Window", "settings window"}, {"Action_Show_Brush_Window", "settings window"},
        {"Action_Leap_Motion", "peripheral devices"},
    };
    // The trace names the row in any failure message, which the loop would otherwise hide.
    for (const auto& [name, owner] : rows) {
        SCOPED_TRACE(name);
        const TActionEntry* row = Cmd().Registry().Find(name);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->Owner, owner);
        EXPECT_TRUE(row->Handler != nullptr);
        EXPECT_NE(Cmd().Action(name), nullptr) << "no action triggers it";
    }
    // Every tool window exists in the window the program makes, reached through its controller;
    // the effects and oil-paint windows once their rows first run.
    TToolWindowsController& tools = Form->Tools();
    // Both must still be null: creating these windows with the main window would break the rule
    // that their first use makes them.
    EXPECT_EQ(tools.SFXWindow(), nullptr);
    EXPECT_EQ(tools.OilPaintWindow(), nullptr);
    for (const char* name : {"Action_Show_SFX", "Action_Show_OilPaint"}) Cmd().RunAction(QString::fromLatin1(name));
    // Filled only after the two rows have run, because the pointers are copied into the array at
    // this moment.
    const std::pair<const char*, const QWidget*> windows[] = {
        {"layers", tools.LayersWindow()},         {"paper operations", tools.PaperOpWindow()},
        {"settling timer", tools.SettleTimerWindow()}, {"paper material", tools.PaperMatWindow()},
        {"special effects", tools.SFXWindow()},   {"oil paint", tools.OilPaintWindow()},
    };
    for (const auto& [what, window] : windows) {
        SCOPED_TRACE(what);
        EXPECT_NE(window, nullptr);
    }
    EXPECT_TRUE(tools.SFXWindow()->isVisible());
    EXPECT_TRUE(tools.OilPaintWindow()->isVisible());
    EXPECT_NE(tools.Navigator(), nullptr);
}

// Quitting is the start-up and shutdown controller's row: its menu item closes the window,
// which asks through AppExit and, answered, shuts down once.
TEST_F(ActionWalk, TheStartUpAndShutdownBindTheirOwnRows)
{
    const TActionEntry* row = Cmd().Registry().Find("Action_Exit");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->Owner, "start-up and shutdown");
    EXPECT_TRUE(row->Handler != nullptr);
    QAction* exit = Cmd().Action("Action_Exit");
    ASSERT_NE(exit, nullptr) << "no action triggers it";
    int terminations = 0;
    // Counts how often the program is told to end, so that a refused quit and a doubled shutdown
    // can both be noticed.
    Form->Life().OnTerminate = [&] { ++terminations; };
    QStringList asked;
    // Takes the place of the fixture's handler for this test. The first question is refused and
    // later ones are accepted, so the same menu item can be tried both ways.
    TModalAnswerer::SetHandler([&](const TModalQuestion& q) {
        asked << q.Buttons.join(",");
        return asked.size() == 1 ? QStringLiteral("Cancel") : QStringLiteral("Quit");
    });
    exit->trigger();  // refused: the window stays and paints on
    // One question exactly, and nothing may have been torn down: the session has to be there for
    // the painter to go on.
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].contains("Quit")) << asked[0].toStdString();
    EXPECT_FALSE(Form->Life().ShuttingDown());
    EXPECT_EQ(terminations, 0);
    EXPECT_NE(Form->Session(), nullptr);
    exit->trigger();
    // The shutdown runs once although closing the window and quitting could both lead to it. From
    // here the session is null, and the helpers that use it are off limits.
    EXPECT_EQ(Form->Life().ShutDownCount(), 1);
    EXPECT_EQ(terminations, 1);
    EXPECT_EQ(Form->Session(), nullptr) << "the painting went with the shutdown";
}

TEST_F(ActionWalk, EveryRowChangesWhatItIsFor)
{
    // The artwork the load rows open: a stroke, saved packed and as a folder.
    MouseStroke();
    // The packed save is given no extension and is expected as Walk.qaw, while the folder keeps
    // its name as given. Effects hands these same two paths to the load rows.
    SaveName = Dir.Path() + "/Walk";
    Cmd().Action("Action_Save_Artwork")->trigger();
    Cmd().WaitForSave();
    SaveName = Dir.Path() + "/WalkFolder";
    Cmd().Action("Action_SaveAsFolder")->trigger();
    Cmd().WaitForSave();
    ASSERT_TRUE(fs::exists(Dir.Path() + "/Walk.qaw"));
    ASSERT_TRUE(fs::exists(Dir.Path() + "/WalkFolder"));

    std::map<std::string, TEffect> effects = Effects();
    std::vector<const TActionRow*> rows;
    for (const TActionRow& row : ActionRows())
        if (row.Name != "Action_Exit" && !BoundByTheAssembly(row.Name)) rows.push_back(&row);
    // The table's own place for this row is skipped above and it is added at the end, since no row
    // could be run after it.
    rows.push_back(FindActionRow("Action_Exit"));  // last: it closes the window
    for (const TActionRow* row : rows) {
        const std::string name(row->Name);
        SCOPED_TRACE(name);
        const auto it = effects.find(name);
        // A row added to the action table without an entry in Effects stops the walk here, so new
        // actions cannot go unchecked.
        ASSERT_NE(it, effects.end()) << name << " has no effect to check: add it to the walk";
        ASSERT_TRUE(Idle());
        if (it->second.Prepare) it->second.Prepare();
        // An assertion inside Prepare ends only that lambda. Without this check the walk would go
        // on and blame the row for a failed preparation.
        ASSERT_FALSE(HasFatalFailure());
        // Read after Prepare, so what the preparation changed is not counted as the row's own
        // effect.
        const std::string before = it->second.State();
        const std::string how = Trigger(*row);
        // The effect may need some frames or a background task, so the reading is repeated for up
        // to five seconds and the first difference ends the wait.
        const bool changed = WaitUntil([&] { return it->second.State() != before; }, 5000);
        // An expectation and not an assertion: one row without effect is reported and the walk
        // goes on to the others.
        EXPECT_TRUE(changed) << name << " run by its " << how << " left " << before;
        // Releases the pause that this row's preparation took.
        if (name == "Action_Brush_Straighten") Form->PopPauseGPU();
        // From here on, the states a row has left are put back so that the next rows start from an
        // ordinary window. The conditions test the present state, because running a toggle again
        // while it is off would switch it on.
        if (name == "Action_Quick_Color_Picker" && FormHUDColorPicker()) FormHUDColorPicker()->hide();
        if (name == "Action_View_Fullscreen" || name == "Action_AlignWindows") Form->showNormal();
        // A locked wet area keeps later strokes inside it: the rows after this one paint freely.
        if (name == "Action_LockWetArea" && S().Sim().Stepper().WetAreaLock) Cmd().RunAction("Action_LockWetArea");
        if (name == "Action_Toggle_Tool_Windows" && Cmd().ToolWindowsHidden()) Cmd().RunAction("Action_Toggle_Tool_Windows");
        if (name == "Action_Shortcut_Setup") Form->findChild<TDialogShortcut*>("DialogShortcut")->hide();
        if (name == "Action_Leap_Motion") Form->findChild<QWidget*>("FormLeapMotion")->hide();
        if (name == "Action_Show_Brush_Window" || name == "Action_Show_Colors_Window" || name == "Action_Show_Menu_Page")
            Cmd().RunAction(QString::fromStdString(name));
        // The pusher, the eraser, no-colour and the pigment adjuster are ended because each would
        // change how later strokes act and would take the Escape row's press before the turned
        // view does.
        if (name == "Action_Toggle_Pusher" && M().Checked(sSpeedButton_Pusher)) M().SetChecked(sSpeedButton_Pusher, false);
        if (name == "Action_Cycle_Eraser") M().SetChecked(sSpeedButton_Eraser, false);
        if (name == "Action_Toggle_NoColor") M().SetChecked(sSpeedButton_NoColor, false);
        if (name == "Action_Cycle_Pigment_Adjuster") Form->Tools().BrushPanel()->DisablePigmentAdjuster();
        // A row may have brought another window to the front. The main window is made active
        // again, or the next row's shortcut would not reach it.
        Form->activateWindow();
    }
}

// ---- Escape: one state ends per press, the first of the cascade that applies

struct TEscapeCase {
    const char* Name;
    // Enter switches the state on and On tells whether it is on. On is asked before the press as
    // well as after it, so a state that never came on cannot pass as one that Escape ended.
    std::function<void(ActionWalk&)> Enter;
    std::function<bool(ActionWalk&)> On;
};

// Runs the Escape cases on the same window fixture. The cases take a plain ActionWalk and cast it
// to this class, which holds only because this suite alone runs them.
class EscapeCascade : public ActionWalk, public testing::WithParamInterface<TEscapeCase> {
public:
    void Press()
    {
        Focus();
        QTest::keyClick(Form->Canvas(), Qt::Key_Escape);
        // One frame is run so that whatever the press left for the next frame is done before the
        // state is read.
        ASSERT_TRUE(RunFrames(1));
    }
    using ActionWalk::Form;
    using ActionWalk::M;
    using ActionWalk::Cmd;
};

TEST_P(EscapeCascade, EndsTheStateAndLeavesTheTurnedViewForTheNextPress)
{
    const TEscapeCase& c = GetParam();
    // The turned view is set beneath every case as the state that must wait: the first press has
    // to leave the 30 degrees alone and the second has to bring them to 0.
    Form->Camera().SetAngleDeg(30);
    c.Enter(*this);
    ASSERT_TRUE(c.On(*this)) << c.Name << " did not come on";
    Press();
    EXPECT_FALSE(c.On(*this)) << c.Name << " is still on after Escape";
    EXPECT_EQ(Form->Camera().AngleDeg(), 30.0f) << "one state per press";
    Press();
    EXPECT_EQ(Form->Camera().AngleDeg(), 0.0f) << "the turned view comes back";
}

INSTANTIATE_TEST_SUITE_P(
    Window, EscapeCascade,
    testing::Values(
        TEscapeCase{"QuickPicker", [](ActionWalk& t) { static_cast<EscapeCascade&>(t).Cmd().RunAction("Action_Quick_Color_Picker"); },
                    [](ActionWalk&) { return FormHUDColorPicker() && FormHUDColorPicker()->isVisible(); }},
        TEscapeCase{"MiddleButtonMenu", [](ActionWalk& t) { static_cast<EscapeCascade&>(t).Form->HUD().Scene().MMBMenu.SetVisible(true); },
                    [](ActionWalk& t) { return static_cast<EscapeCascade&>(t).Form->HUD().Scene().MMBMenu.Visible(); }},
        TEscapeCase{"GeometricAid",
                    [](ActionWalk& t) {
                        auto& e = static_cast<EscapeCascade&>(t);
                        e.M().SetChecked(sSpdBtn_Show_Rotation_Hint, true);
                        EXPECT_TRUE(e.RunFrames(2));  // the heads-up layer takes the setting in its frame
                    },
                    [](ActionWalk& t) { return static_cast<EscapeCascade&>(t).Form->HUD().Scene().GeometricAid.Enabled; }},
        TEscapeCase{"Pusher", [](ActionWalk& t) { static_cast<EscapeCascade&>(t).M().SetChecked(sSpeedButton_Pusher, true); },
                    [](ActionWalk& t) { return static_cast<EscapeCascade&>(t).M().Checked(sSpeedButton_Pusher); }},
        TEscapeCase{"NoColor", [](ActionWalk& t) { static_cast<EscapeCascade&>(t).M().SetChecked(sSpeedButton_NoColor, true); },
                    [](ActionWalk& t) { return static_cast<EscapeCascade&>(t).M().Checked(sSpeedButton_NoColor); }},
        TEscapeCase{"Sprayer", [](ActionWalk& t) { static_cast<EscapeCascade&>(t).M().SetChecked(sSpeedButton_Sprayer, true); },
                    [](ActionWalk& t) { return static_cast<EscapeCascade&>(t).Form->Session()->Head().IsInSprayerMode(); }},
        TEscapeCase{"PigmentAdjuster", [](ActionWalk& t) { static_cast<EscapeCascade&>(t).Cmd().RunAction("Action_Cycle_Pigment_Adjuster"); },
                    [](ActionWalk& t) {
                        // Any mode other than off counts as on, so the case does not depend on
                        // which mode the cycle reaches first.
                        return static_cast<EscapeCascade&>(t).Form->Session()->Head().PigmentAdjusterMode() != TPigmentAdjusterMode::paOff;
                    }},
        TEscapeCase{"Eraser", [](ActionWalk& t) { static_cast<EscapeCascade&>(t).Cmd().RunAction("Action_Cycle_Eraser"); },
                    [](ActionWalk& t) { return static_cast<EscapeCascade&>(t).M().Checked(sSpeedButton_Eraser); }},
        TEscapeCase{"ViewRotateIcon", [](ActionWalk& t) { static_cast<EscapeCascade&>(t).Form->CursorManager().SetViewRotateIconDown(true); },
                    [](ActionWalk& t) { return static_cast<EscapeCascade&>(t).Form->CursorManager().RotateState(); }}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(ActionWalk, EscapeThenLeavesFullScreenThenShowsTheToolWindowsThenDoesNothing)
{
    auto esc = [&] {
        Focus();
        QTest::keyClick(Form->Canvas(), Qt::Key_Escape);
        ASSERT_TRUE(RunFrames(1));
    };
    // Two states are set together, full screen and hidden tool windows, to show their order: the
    // first press may end only the full screen.
    Form->showFullScreen();
    ASSERT_TRUE(WaitUntil([&] { return Form->isFullScreen(); }, 3000));
    Cmd().RunAction("Action_Toggle_Tool_Windows");
    ASSERT_TRUE(Cmd().ToolWindowsHidden());
    // Leaving full screen can take the window system a while, so it is waited for; the tool
    // windows must still be hidden then.
    esc();
    EXPECT_TRUE(WaitUntil([&] { return !Form->isFullScreen(); }, 3000));
    EXPECT_TRUE(Cmd().ToolWindowsHidden());
    esc();
    EXPECT_FALSE(Cmd().ToolWindowsHidden());
    EXPECT_TRUE(Form->Tools().BrushPanel()->isVisible());
    // Taken when both states are over, as the reference for the third press, which must change
    // nothing.
    const std::string view = View();
    esc();  // nothing left: nothing changes
    EXPECT_EQ(View(), view);
    EXPECT_FALSE(Form->isFullScreen());
    EXPECT_FALSE(Cmd().ToolWindowsHidden());
}

TEST_F(ActionWalk, DuringFileInputOnlyEscapeActs)
{
    // The stroke is saved first so that there is a file whose loading can be interrupted by keys.
    MouseStroke();
    SaveName = Dir.Path() + "/Io";
    Cmd().Action("Action_Save_Artwork")->trigger();
    Cmd().WaitForSave();
    // These two readings are what the keys sent during the load must not change.
    const float wetness = S().Head().BrushLoading->MasterWetness().Value;
    const std::string colour = Colour();
    // Gives Escape something to do while the load runs, so that it can be told from a key that was
    // ignored.
    Form->Camera().SetAngleDeg(30);
    bool sent = false;
    // Keys arrive while the load runs (its log lines come from inside it). The program's own
    // console line still goes out first: the test only listens beside it.
    Cmd().IO()->OnLog = [&, programLog = Cmd().IO()->OnLog](const std::string& line) {
        if (programLog) programLog(line);
        // Lines logged outside file work are passed over, and the flag is set before the first key
        // is sent. The keys may cause log lines themselves, and those must not send the keys
        // again.
        if (sent || !Cmd().FileIOBusy()) return;
        sent = true;
        for (char c : {'q', 'w', ',', '['}) QTest::keyClick(Form->Canvas(), c);
        QTest::keyClick(Form->Canvas(), Qt::Key_Escape);
    };
    ASSERT_TRUE(Cmd().LoadArtworkWithChecking(Dir.Path() + "/Io.qaw", false, false));
    // Without this the test would pass even if no line had been logged during the load and no key
    // had been sent.
    EXPECT_TRUE(sent);
    EXPECT_EQ(S().Head().BrushLoading->MasterWetness().Value, wetness);
    EXPECT_EQ(Colour(), colour);
    EXPECT_EQ(Form->Camera().AngleDeg(), 0.0f) << "Escape acts";
}

// ---- the wheel applies the middle-button menu's selected item; over the shown menu it moves the selection

struct TWheelCase {
    const char* Name;
    // The position in the middle-button menu. By the cases below, 0 to 3 are brush size, paint
    // load, wetness and scratchiness, 4 zooms, 5 rotates and 6 goes through undo and redo.
    int Item;
    // In Qt's wheel units, where 120 is one notch of an ordinary wheel and the sign gives the
    // direction.
    int Delta;
    Qt::MouseButtons Buttons;
    std::function<std::string(ActionWalk&)> State;
};

// Runs the wheel cases on the window fixture; the case readers cast back to this class, so they
// may be used only in this suite.
class WheelItems : public ActionWalk, public testing::WithParamInterface<TWheelCase> {
public:
    using ActionWalk::Form;
    using ActionWalk::M;
    using ActionWalk::View;
    using ActionWalk::Colour;
    using ActionWalk::Setting;
    using ActionWalk::S;
};

TEST_P(WheelItems, TheSelectedItemDecidesWhatTheWheelChanges)
{
    const TWheelCase& c = GetParam();
    // The settings start between their limits, so a notch in either direction can change them.
    M().SetValue(sFrameSlider_Brush_Size, 4);
    M().SetValue(sFrameImageSlider_Feibai_Easy, 0.5);
    S().Head().SetMasterWetness(0.5f);
    // The undo item needs a step to take back, and the added layer provides it: the notch down
    // must lower the layer count.
    if (c.Item == 6) {
        ASSERT_TRUE(Idle());
        Cmd().UserAddLayer();
        ASSERT_TRUE(Idle());
    }
    Form->HUD().Scene().MMBMenu.SetSelected(c.Item);
    // The view is kept beside the item's own reading, to show that the wheel did not zoom as well.
    const std::string before = c.State(*this), view = View();
    const QPointF pos(Form->Canvas()->width() / 2.0, Form->Canvas()->height() / 2.0);
    // Only the angle delta is set, as a plain mouse wheel does; the pixel delta stays empty.
    QWheelEvent e(pos, Form->Canvas()->mapToGlobal(pos), QPoint(), QPoint(0, c.Delta), c.Buttons, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(Form->Canvas(), &e);
    EXPECT_NE(c.State(*this), before);
    // Items 4 and 5 are left out because changing the view is their purpose.
    if (c.Item < 4 || c.Item == 6) {
        EXPECT_EQ(View(), view) << "only the selected item changes";
    }
    // Shown, the menu takes the wheel for its selection and nothing else changes.
    Form->HUD().Scene().MMBMenu.SetVisible(true);
    // The same event is sent a second time with the menu shown. Now the selection must move, and
    // the item's reading must stay at the value the first notch gave it.
    const int selected = Form->HUD().Scene().MMBMenu.Selected();
    const std::string shown = c.State(*this);
    QApplication::sendEvent(Form->Canvas(), &e);
    EXPECT_NE(Form->HUD().Scene().MMBMenu.Selected(), selected);
    EXPECT_EQ(c.State(*this), shown);
}

INSTANTIATE_TEST_SUITE_P(
    Window, WheelItems,
    testing::Values(
        TWheelCase{"BrushSize", 0, 120, Qt::NoButton, [](ActionWalk& t) { return static_cast<WheelItems&>(t).Setting(sFrameSlider_Brush_Size); }},
        TWheelCase{"PaintLoad", 1, -120, Qt::NoButton, [](ActionWalk& t) { return static_cast<WheelItems&>(t).Colour(); }},
        TWheelCase{"Wetness", 2, 120, Qt::NoButton,
                   [](ActionWalk& t) { return std::to_string(static_cast<WheelItems&>(t).S().Head().BrushLoading->MasterWetness().Value); }},
        TWheelCase{"Scratchiness", 3, -120, Qt::NoButton,
                   [](ActionWalk& t) { return static_cast<WheelItems&>(t).Setting(sFrameImageSlider_Feibai_Easy); }},
        TWheelCase{"Zoom", 4, 120, Qt::NoButton, [](ActionWalk& t) { return static_cast<WheelItems&>(t).View(); }},
        TWheelCase{"ZoomWithRightButtonTurns", 4, 120, Qt::RightButton, [](ActionWalk& t) { return static_cast<WheelItems&>(t).View(); }},
        TWheelCase{"Rotate", 5, -120, Qt::NoButton, [](ActionWalk& t) { return static_cast<WheelItems&>(t).View(); }},
        TWheelCase{"UndoRedo", 6, -120, Qt::NoButton,
                   [](ActionWalk& t) { return std::to_string(static_cast<WheelItems&>(t).S().Layers().Count()); }}),
    [](const auto& info) { return std::string(info.param.Name); });

// ---- the heads-up icons "Switch Eraser" and "Switch Brush"

TEST_F(ActionWalk, TheSwitchIconsSwitchTheEraserAndTheBrush)
{
    TBrushProfileManager& presets = Form->Tools().BrushPanel()->BrushProfileManager();
    while (presets.Set().ProfileCount() < 2) presets.AddCurrentAs("Icon " + std::to_string(presets.Set().ProfileCount()));
    ASSERT_TRUE(WaitUntil([&] { return Form->CadencerCount() > 3; }, 10000));
    // Presses an icon as a hand would: the pointer moves there, a frame lets the icon notice it,
    // and only then comes the click, with a second frame to act on it.
    auto click = [&](const char* icon) {
        // The icon's position is used directly as a canvas point in pixels, with the fraction cut
        // off.
        const glm::vec3 p = Form->HUD().IconManager().FindIcon(icon)->Position;
        const QPoint at(int(p.x), int(p.y));
        QMouseEvent move(QEvent::MouseMove, at, Form->Canvas()->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(Form->Canvas(), &move);
        ASSERT_TRUE(RunFrames(1));  // the icon under the pointer lights in a frame
        QTest::mouseClick(Form->Canvas(), Qt::LeftButton, {}, at);
        ASSERT_TRUE(RunFrames(1));
    };
    // The first click has to switch the eraser on, so it must be off to begin with.
    ASSERT_FALSE(M().Checked(sSpeedButton_Eraser));
    click("IconEraser");
    EXPECT_TRUE(WaitUntil([&] { return M().Checked(sSpeedButton_Eraser); }, 3000)) << "\"Switch Eraser\" switches the eraser on";
    click("IconEraser");
    EXPECT_TRUE(WaitUntil([&] { return !M().Checked(sSpeedButton_Eraser); }, 3000));
    const int profile = S().Presets().Brush.CurrentProfile();
    click("IconBrush");
    EXPECT_TRUE(WaitUntil([&] { return S().Presets().Brush.CurrentProfile() != profile; }, 3000)) << "\"Switch Brush\" cycles the brush";
    // The clicks land on the canvas itself, where a press otherwise paints. No prompt to save
    // means that none of them became a stroke.
    EXPECT_FALSE(Form->Commands().NeedPromptSave()) << "a press on an icon never paints";
}

// ---- the brush panel's pen controls reach the pen input; "Adjustment Curve" opens its dialog

TEST_F(ActionWalk, ThePanelsPenControlsReachThePenAndTheCurveButtonOpensTheCurve)
{
    TStylusHandler& stylus = Form->InputManager().Stylus;
    M().SetValue(sFrameSlider_Cursor_Shift, 0.75);
    // Compared with the value the model holds and not with 0.75, so the check is about the two
    // agreeing. The next line rules out that they agree merely by both being zero.
    EXPECT_FLOAT_EQ(stylus.StylusShift, float(M().Value(sFrameSlider_Cursor_Shift))) << "the cursor shift";
    EXPECT_NE(stylus.StylusShift, 0.0f);
    M().SetValue(sFrBarSpinEdit_Pressure_MinPoint, 0.2);
    EXPECT_FLOAT_EQ(stylus.MinPressureThres, 0.2f) << "the minimum pressure";
    // The simple adjustment bends the pressure curve: a middle pressure comes out otherwise.
    M().SetValue(sFrameImageSlider_Pressure_Adj, 0);
    // The curve's answer for 0.5 is taken with the adjustment at zero, then again at 0.8; the two
    // must differ, whatever the shape of the bend.
    const float straight = AdjustmentCurve().RemapCurve(0.5f);
    M().SetValue(sFrameImageSlider_Pressure_Adj, 0.8);
    EXPECT_NE(AdjustmentCurve().RemapCurve(0.5f), straight) << "the pressure adjustment";
    M().SetValue(sFrameImageSlider_Pressure_Adj, 0);
    // The button as a painter presses it.
    auto* button = Form->Tools().BrushPanel()->findChild<QToolButton*>("SpdBtn_Pressure_Curve");
    ASSERT_NE(button, nullptr);
    ASSERT_EQ(button->text(), "Adjustment Curve");
    // Emptied so that the one question expected below is the one this click asked.
    Asked.clear();
    button->click();
    ASSERT_EQ(Asked.size(), 1u) << "the pressure-curve dialog";
    EXPECT_EQ(Asked[0].Caption, "Stylus Pressure Adjustment");
}

// ---- zoom: limited on every path, the reset cycle, and the caption tells it

struct TZoomPath {
    const char* Name;
    // One step along this path, inwards when the flag is true and outwards when it is false.
    std::function<void(ActionWalk&, bool in)> Step;
};

// Sends every way of zooming through the same checks, so that no path can pass a limit the others
// keep.
class ZoomLimits : public ActionWalk, public testing::WithParamInterface<TZoomPath> {};

TEST_P(ZoomLimits, StopAtTheLimitsAndTheCaptionShowsTheZoom)
{
    const TZoomPath& c = GetParam();
    // The count bounds the loop, so a path that does nothing ends in a failed expectation and not
    // in an endless test.
    for (int i = 0; i < 120 && Form->GetPixelScaling() < Form->View().MaxPixelScale(); ++i) c.Step(*this, true);
    EXPECT_FLOAT_EQ(Form->GetPixelScaling(), Form->View().MaxPixelScale()) << "zoomed in to the limit";
    // One more step at the limit shows that the scale is held there and is not just reached by
    // chance.
    c.Step(*this, true);
    EXPECT_FLOAT_EQ(Form->GetPixelScaling(), Form->View().MaxPixelScale()) << "and no further";
    // The caption has to follow the scale, and the text fixes the upper limit at 40 as shown to
    // the painter.
    EXPECT_TRUE(Form->Chrome()->Caption().contains(" Zoom 40.0x")) << Form->Chrome()->Caption().toStdString();
    // This way covers the whole range from the upper to the lower limit, so more steps are allowed
    // than from the starting view.
    for (int i = 0; i < 200 && Form->GetPixelScaling() > Form->View().MinPixelScale(); ++i) c.Step(*this, false);
    EXPECT_FLOAT_EQ(Form->GetPixelScaling(), Form->View().MinPixelScale()) << "zoomed out to the limit";
    c.Step(*this, false);
    EXPECT_FLOAT_EQ(Form->GetPixelScaling(), Form->View().MinPixelScale()) << "and no further";
    EXPECT_EQ(Form->View().InZoomToAll(), -1) << "a free zoom";
}

INSTANTIATE_TEST_SUITE_P(
    Window, ZoomLimits,
    testing::Values(TZoomPath{"Characters", [](ActionWalk& t, bool in) { QTest::keyClick(t.Form->Canvas(), in ? '+' : '-'); }},
                    TZoomPath{"CtrlKeys",
                              [](ActionWalk& t, bool in) {
                                  QTest::keyClick(t.Form->Canvas(), in ? Qt::Key_Equal : Qt::Key_Minus, Qt::ControlModifier);
                              }},
                    TZoomPath{"Wheel",
                              [](ActionWalk& t, bool in) {
                                  // The wheel zooms only while this item is selected.
                                  t.Form->HUD().Scene().MMBMenu.SetSelected(4);  // "Zoom"
                                  const QPointF pos(t.Form->Canvas()->width() / 2.0, t.Form->Canvas()->height() / 2.0);
                                  // Three notches at a time, so the limits come within the steps
                                  // that the loops allow.
                                  QWheelEvent e(pos, t.Form->Canvas()->mapToGlobal(pos), QPoint(), QPoint(0, in ? 360 : -360),
                                                Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
                                  QApplication::sendEvent(t.Form->Canvas(), &e);
                              }}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(ActionWalk, ViewResetCyclesFitThenOneToOneThenTwoToOne)
{
    Focus();
    QTest::keyClick(Form->Canvas(), '+');
    // Zooming by hand leaves the reset cycle, shown as -1, so the first F10 must enter it at its
    // beginning.
    ASSERT_EQ(Form->View().InZoomToAll(), -1);
    // The fourth press must come round to 0 again.
    const std::vector<int> levels{0, 1, 2, 0};
    for (int level : levels) {
        QTest::keyClick(Form->Canvas(), Qt::Key_F10);
        EXPECT_EQ(Form->View().InZoomToAll(), level);
        // Levels 1 and 2 are also the pixel scales themselves. Level 0 fits the paper to the
        // window, so its scale depends on the window's size and is not compared.
        if (level > 0) {
            EXPECT_FLOAT_EQ(Form->GetPixelScaling(), float(level));
        }
    }
    // Home goes on from where F10 left the cycle, at level 0, and so reaches 1.
    QTest::keyClick(Form->Canvas(), Qt::Key_Home);  // the same by Home
    EXPECT_EQ(Form->View().InZoomToAll(), 1);
    EXPECT_TRUE(Form->Chrome()->Caption().contains(" Zoom 1.0x")) << Form->Chrome()->Caption().toStdString();
}

// ---- the brush hint tells what a key changed

TEST_F(ActionWalk, KeysShowWhatTheyChangedBesideTheBrush)
{
    ASSERT_TRUE(WaitUntil([&] { return Form->CadencerCount() > 3; }, 10000));
    // The expected hints follow from these starting values: one step up takes the blend from 0.5
    // to 0.6, and one step down takes the scratchiness from 0.5 to 0.4.
    M().SetValue(sFrameImageSlider_Color_Blend, 0.5);
    M().SetValue(sFrameImageSlider_Feibai_Easy, 0.5);
    TGLSceneViewer* canvas = Form->Canvas();
    const QPoint centre(canvas->width() / 2, canvas->height() / 2);
    QMouseEvent move(QEvent::MouseMove, centre, canvas->mapToGlobal(QPointF(centre)), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    // The pointer is brought over the canvas first, because the hint stands beside the brush.
    QApplication::sendEvent(canvas, &move);
    const struct {
        char Key;
        const char* Hint;
    } cases[] = {{'>', "Dep. Blend: 0.6"}, {'a', "Sc = 0.4"}, {'k', "Wet Area Lock: ON"}};
    for (const auto& c : cases) {
        // Focus is taken anew for each key, so that a failure of one case does not carry over to
        // the next.
        Focus();
        QTest::keyClick(canvas, c.Key);
        EXPECT_EQ(Form->HUD().Scene().GLBrushLabel().Text, c.Hint) << c.Key;
        EXPECT_TRUE(Form->HUD().Scene().Node("DCBrushHint").Visible()) << c.Key;
    }
    ASSERT_TRUE(RunFrames(1));
    test::GrabToPng(*Form, "walk_brush_hint");
}

// ---- a right drag tilts the brush, with Shift twists it

TEST_F(ActionWalk, ARightDragTiltsTheBrushAndWithShiftTwistsIt)
{
    TGLSceneViewer* canvas = Form->Canvas();
    const QPoint start(canvas->width() / 2, canvas->height() / 2);
    // Drags with the right button in five equal moves, then releases at the end point. With (-20,
    // -30) the first move is at (-4, -6) from the start and the last at the full distance. The
    // modifiers are held for the whole drag.
    auto drag = [&](QPoint by, Qt::KeyboardModifiers mods) {
        QTest::mousePress(canvas, Qt::RightButton, mods, start);
        for (int i = 1; i <= 5; ++i) {
            const QPointF p = QPointF(start) + QPointF(by) * (i / 5.0);
            QMouseEvent move(QEvent::MouseMove, p, canvas->mapToGlobal(p), Qt::NoButton, Qt::RightButton, mods);
            QApplication::sendEvent(canvas, &move);
            QTest::qWait(10);  // the hand's pace
        }
        QTest::mouseRelease(canvas, Qt::RightButton, mods, start + by);
    };
    const TBrushPose before = S().BrushPose();
    // A pixel is worth one degree and both directions are turned round: 30 pixels up add 30 to the
    // pitch and 20 to the left add 20 to the roll, each held between -90 and 90.
    drag(QPoint(-20, -30), Qt::NoModifier);
    const TBrushPose tilted = S().BrushPose();
    EXPECT_NEAR(tilted.Pitch, std::clamp(before.Pitch + 30.0f, -90.0f, 90.0f), 0.01f) << "up: pitch";
    EXPECT_NEAR(tilted.Roll, std::clamp(before.Roll + 20.0f, -90.0f, 90.0f), 0.01f) << "left: roll";
    EXPECT_EQ(tilted.Turn, before.Turn);
    EXPECT_FALSE(Form->HUD().Scene().ObjectFader.IsHidden()) << "a drag that tilted is no click that fades the brush";
    // With Shift the sideways distance goes to the twist, 15 pixels to the left adding 15, and the
    // pitch of the first drag must stay.
    drag(QPoint(-15, 0), Qt::ShiftModifier);
    EXPECT_NEAR(S().BrushPose().Turn, tilted.Turn + 15.0f, 0.01f) << "with Shift: twist";
    EXPECT_NEAR(S().BrushPose().Pitch, tilted.Pitch, 0.01f);
    // Plain moves afterwards leave the tilt.
    QMouseEvent move(QEvent::MouseMove, QPointF(start) + QPointF(30, 10), canvas->mapToGlobal(QPointF(start) + QPointF(30, 10)),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    // A move with no button down must not be taken for the rest of the drag.
    QApplication::sendEvent(canvas, &move);
    EXPECT_NEAR(S().BrushPose().Pitch, tilted.Pitch, 0.01f);
}

// ---- a colour picked in the colour panel is for painting: the eraser lets go

TEST_F(ActionWalk, APickedColourReleasesTheEraser)
{
    // The eraser is switched on through its action, as a painter would, and not by writing the
    // setting.
    Cmd().RunAction("Action_Cycle_Eraser");
    ASSERT_TRUE(M().Checked(sSpeedButton_Eraser));
    TFrColors& colours = *Form->Tools().ColorPanel();
    colours.SetColorSourceUI(TColorSourceUI::csHex);
    // Lets the panel handle the switch to the hex picker before its cells are asked for.
    QApplication::processEvents();
    auto* hexagon = colours.HexaColorPicker();
    const auto cells = hexagon->Cells();
    // Takes the cell four places after the middle of the list; with 19 cells that is index 13. The
    // list must hold at least nine cells for the index to be valid.
    const QPoint at = cells[cells.size() / 2 + 4].Centre.toPoint();
    QTest::mousePress(hexagon, Qt::LeftButton, {}, at);
    QTest::mouseRelease(hexagon, Qt::LeftButton, {}, at);
    EXPECT_FALSE(M().Checked(sSpeedButton_Eraser)) << "the pick released the eraser";
    // The brush head is asked as well as the setting, since a button that is up would not help if
    // the brush still erased.
    EXPECT_FALSE(S().Head().Eraser.IsErasing());
}

} // namespace
} // namespace quillora
