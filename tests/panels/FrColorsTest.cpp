// The colour panel beside a brush loading: rows of its widgets, loading by pressing a source
// (pen pressure, touch, "Color pickup blend"), recording, pan sets and hostile preset files.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPointingDevice>
#include <QTabletEvent>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <glm/geometric.hpp>

#include "UiTestSupport.h"
#include "ColorPanelTestRig.h"
#include "foundation/IniFile.h"
#include "foundation/TestTempDir.h"
#include "foundation/ui/ModalAnswerer.h"
#include "panels/GradientEditor.h"
#include "panels/colors/ColorPickers.h"
#include "panels/colors/ColorWindows.h"
#include "panels/colors/FrColors.h"
#include "panels/widgets/BarSpinEdit.h"
#include "panels/widgets/FrameImageSlider.h"
#include "panels/widgets/FrameSlider.h"
#include "panels/widgets/FrameProfileManager.h"
#include "panels/widgets/WidgetBinder.h"
#include "params/ProfileSetTestUtil.h"
#include "params/SettingsModel.h"
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

namespace quillora {
namespace {

namespace fs = std::filesystem;
using enum TSettingId;

// ---- rows ----------------------------------------------------------------------------------------

TEST(FrColorsRows, EveryWidgetHasItsRowAtItsDefault)
{
    TPanelRig r;
    // Make(false) leaves the panel unshown, so the values read below come from building and
    // binding it, not from a first show.
    r.Make(false);
    EXPECT_TRUE(r.Panel->Binder().Unbound().empty());
    const auto ids = r.Panel->Binder().BoundIds();
    // The lower bound keeps the loop below from passing on an empty or nearly empty list of bound
    // ids.
    EXPECT_GE(ids.size(), 20u);
    for (TSettingId id : ids) {
        const TSettingInfo& row = SettingInfo(id);
        EXPECT_EQ(row.Form, "FrColors");
        QWidget* w = r.Panel->Binder().WidgetOf(id);
        // The range and position checks depend on the widget's real type. A bound widget that is
        // neither kind of slider, such as a speed button, is checked only through its form name
        // and its model value.
        if (auto* s = dynamic_cast<TFrameSlider*>(w)) {
            EXPECT_EQ(s->Min(), row.Min) << row.Control;
            EXPECT_EQ(s->Max(), row.Max) << row.Control;
            EXPECT_DOUBLE_EQ(s->Value(), row.Default) << row.Control;
        } else if (auto* s = dynamic_cast<TFrameImageSlider*>(w)) {
            EXPECT_EQ(s->MinValue(), row.Min) << row.Control;
            EXPECT_EQ(s->MaxValue(), row.Max) << row.Control;
            EXPECT_DOUBLE_EQ(s->Value(), row.Default) << row.Control;
        }
        EXPECT_DOUBLE_EQ(r.Model.Value(id), row.Default) << row.Control << ": the panel writes nothing at start";
    }
}

// Checks both directions of the binding: a model write has to move the slider, and a click on a
// button has to reach the model once, not a second time as an echo of the widget's own update.
TEST(FrColorsRows, ModelWriteMovesWidgetAndUserChangeWritesOnce)
{
    TPanelRig r;
    r.Make();
    auto* blend = dynamic_cast<TFrameImageSlider*>(r.Panel->Binder().WidgetOf(sFrameImageSlider_Color_Blend));
    ASSERT_NE(blend, nullptr);
    r.Model.SetValue(sFrameImageSlider_Color_Blend, 0.4);
    EXPECT_DOUBLE_EQ(blend->Value(), 0.4);
    int writes = 0;
    // The subscriber sees changes to any setting, so it counts just those for the Mono button.
    // Side effects on other rows do not disturb the count.
    const auto token = r.Model.Subscribe([&](TSettingId id, double) { writes += id == sSpeedButton_Mono; }, true);
    QTest::mouseClick(r.Panel->Binder().WidgetOf(sSpeedButton_Mono), Qt::LeftButton);
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(r.Loading.ColorMode(), TLoadingColorMode::cmMonoFromGradient);
    // The callback holds a reference to writes, which is destroyed before r because locals go in
    // reverse order. Unsubscribing here keeps the model from calling into a dead variable during
    // teardown.
    r.Model.Unsubscribe(token);
}

// ---- loading -------------------------------------------------------------------------------------

enum class TSourceKind { Pan, Hexagon, Ring };
// One colour source per case. Name becomes the suffix of the generated test name, so it has to be
// unique and made of characters that gtest accepts.
struct TLoadCase {
    const char* Name;
    TSourceKind Source;
};

class FrColorsLoad : public ::testing::TestWithParam<TLoadCase> {};

// Holds the source with the pen at the given pressure for a few frames; the colour it took.
TColor PressSource(TPanelRig& r, TSourceKind source, float pressure)
{
    // Each call starts from a cleared loading, so two calls in a row can be compared: the second
    // depth is not built on top of the first.
    r.Loading.Clear();
    TPickSurface* surface = nullptr;
    QPointF at;
    TColor colour = 0;
    switch (source) {
    case TSourceKind::Pan:
        r.Panel->ShowPans();
        surface = r.Panel->mbColorPalette();
        at = r.Panel->mbColorPalette()->CellRect(2).center();
        // The same index 2 gives both the point to press and the expected colour, so the two have
        // to be changed together.
        colour = r.Panel->mbColorPalette()->Colors[2];
        break;
    case TSourceKind::Hexagon: {
        r.Panel->SetColorSourceUI(TColorSourceUI::csHex);
        surface = r.Panel->HexaColorPicker();
        const auto cells = r.Panel->HexaColorPicker()->Cells();
        // The cell lies a few places past the middle of the list. Position and colour are read
        // from the same entry, so the expected colour matches whatever cell that index falls on.
        at = cells[cells.size() / 2 + 4].Centre;
        colour = cells[cells.size() / 2 + 4].Color;
        break;
    }
    case TSourceKind::Ring:
        r.Panel->SetColorSourceUI(TColorSourceUI::csWheel);
        surface = r.Panel->HSLRingPicker();
        // The point is off the centre of the area. The expected colour is not known yet, because
        // the picker works it out from the press position.
        at = r.Panel->HSLRingPicker()->SLArea().center() + QPointF(20, -10);
        break;
    }
    // Switching the source may leave layout and show events queued. They are handled before the
    // press so that the surface is in place when the pen event arrives.
    QApplication::processEvents();
    TabletPress(*surface, at, pressure);
    // The ring's colour can be read only after the press has selected it; the other two sources
    // had theirs before the press.
    if (source == TSourceKind::Ring) colour = r.Panel->HSLRingPicker()->SelectedColor();
    // Loading by pen builds up over frames, so the pen is held for ten steps of 0.02, 0.2 in
    // total, before it is released. Releasing first would leave these steps nothing to load.
    for (int i = 0; i < 10; ++i) r.Panel->HeadsUpStep(0.02);
    TabletRelease(*surface, at);
    return colour;
}

TEST_P(FrColorsLoad, PenPressLoadsTipAndHarderLoadsDeeper)
{
    TPanelRig r;
    r.Make();
    const TColor c = PressSource(r, GetParam().Source, 0.45f);
    const TVector4f tip = Color32ToVector4f(r.Loading.Base().GetColor(0));
    const TVector4f want = ColorToVector4f(c);
    // Measures how far the tip still is from the wanted colour, against how far white is from it.
    // For pure red (1, 0, 0) white is about 1.41 away, so the tip must be closer than about 1.13.
    // A full match is not required, since a light press loads only part of the colour.
    EXPECT_LT(glm::length(TVector3f(tip) - TVector3f(want)), glm::length(TVector3f(1, 1, 1) - TVector3f(want)) * 0.8f)
        << "the tip moved toward the colour";
    const int light = LoadedDepth(r.Loading);
    EXPECT_GE(light, 0);
    // The returned colour is not needed here. PressSource clears the loading first, so the depth
    // read next belongs to this press alone and can be compared with light.
    PressSource(r, GetParam().Source, 1.0f);
    EXPECT_GT(LoadedDepth(r.Loading), light) << "a harder press loads further toward the root";
    // StopCount() - 1 is the index of the last stop, the root. With nine stops that is 8, so even
    // full pressure may reach stop 7 at most.
    EXPECT_LT(LoadedDepth(r.Loading), r.Loading.Base().StopCount() - 1) << "the root stop never loads";
    EXPECT_EQ(r.Host.CursorPressure(), 0) << "released";
}

INSTANTIATE_TEST_SUITE_P(Sources, FrColorsLoad,
                         ::testing::Values(TLoadCase{"Pan", TSourceKind::Pan}, TLoadCase{"Hexagon", TSourceKind::Hexagon},
                                           TLoadCase{"Ring", TSourceKind::Ring}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(FrColorsLoading, TouchTapLoadsAtOnce)
{
    TPanelRig r;
    r.Make();
    r.Loading.Clear();
    r.Panel->ShowPans();
    QApplication::processEvents();
    // Static, so the touch device is created once and reused if the test is repeated in the same
    // process.
    static QPointingDevice* touch = QTest::createTouchDevice();
    const QPoint at = r.Panel->mbColorPalette()->CellRect(0).center();
    // The temporary event sequence sends its touch point when it is destroyed at the end of this
    // statement, so the press has been delivered before the next line. No HeadsUpStep runs in
    // between, which is what proves that touch does not wait for a frame.
    QTest::touchEvent(r.Panel->mbColorPalette(), touch).press(0, at);
    EXPECT_GE(LoadedDepth(r.Loading), 0) << "loaded before any frame";
    QTest::touchEvent(r.Panel->mbColorPalette(), touch).release(0, at);
}

TEST(FrColorsLoading, WithoutPickupBlendOneFrameLoadsFully)
{
    // Each setting gets a fresh rig, so no loading or option carries over from one pass to the
    // next.
    for (bool blend : {true, false}) {
        TPanelRig r;
        r.Make();
        r.Panel->SetColorPickupBlendEnabled(blend);
        r.Loading.Clear();
        r.Panel->ShowPans();
        QApplication::processEvents();
        const QPointF at = r.Panel->mbColorPalette()->CellRect(0).center();
        TabletPress(*r.Panel->mbColorPalette(), at, 0.5f);
        r.Panel->HeadsUpStep(0.016);
        TabletRelease(*r.Panel->mbColorPalette(), at);
        // The mask drops the top byte on both sides, so only the three colour channels are
        // compared. The pan's colour is first converted to the loading's channel order.
        const TColor32 tip = r.Loading.Base().GetColor(0) & 0xFFFFFF;
        const TColor32 pan = ColorToColor32(r.Panel->mbColorPalette()->Colors[0]) & 0xFFFFFF;
        // One check serves both passes: with blend on, tip and pan must differ after a single
        // frame, and with blend off they must be equal.
        EXPECT_EQ(tip == pan, !blend) << (blend ? "blend on: one frame loads part" : "blend off: one frame loads fully");
    }
}

TEST(FrColorsRecording, StartsWithTheLoadingThenFourAdjustments)
{
    TPanelRig r;
    r.Make();
    // The host has to report that it is recording before the panel is told, so that the commands
    // the panel issues in response are captured.
    r.Host.Recording = true;
    r.Panel->OnRecordingStarted();
    // Nine 'l' commands, one per stop, and four 'a' commands make 13. This is an ASSERT because
    // the loops below index the list directly.
    ASSERT_EQ(r.Host.Commands.size(), 13u);
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(r.Host.Commands[std::size_t(i)].first, 'l');
        EXPECT_EQ(r.Host.Commands[std::size_t(i)].second[0], float(i));
    }
    // The adjustments follow the stops at positions 9 to 12. Each carries its index and the value
    // 0, since nothing has been adjusted yet.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(r.Host.Commands[std::size_t(9 + i)], (std::pair<char, std::vector<float>>{'a', {float(i), 0}}));
    EXPECT_FALSE(r.Panel->RecordingColorLoadingPending());
    // Adjustments and the deposition blend are recorded as they change.
    r.Host.Commands.clear();
    r.Panel->UserLightnessAdjust(0.05f);
    // The blend is changed through the model, not through the slider, and still has to produce a
    // 'd' command: recording follows the setting whoever changes it.
    r.Model.SetValue(sFrameImageSlider_Color_Blend, 0.3);
    ASSERT_EQ(r.Host.Commands.size(), 2u);
    EXPECT_EQ(r.Host.Commands[0], (std::pair<char, std::vector<float>>{'a', {0, 0.05f}}));
    EXPECT_EQ(r.Host.Commands[1], (std::pair<char, std::vector<float>>{'d', {0, 0.3f}}));
}

TEST(FrColorsRecording, ReplayedLoadingReachesTheBars)
{
    TPanelRig r;
    r.Make();
    r.Panel->PerformAdjustComand(0, -0.2f);
    // The version is taken after the adjustment, so a later difference can come only from the
    // stops being loaded.
    const std::uint64_t before = r.Loading.RampVersion();
    // Stops 0 to 7 arrive one by one without touching the ramp. Stop 8, the last of nine, makes
    // the whole set take effect, so a replay never shows a half-replaced gradient.
    for (int i = 0; i < 8; ++i) r.Panel->LoadColorLoadingNode(i, 200, 30, 10);
    EXPECT_EQ(r.Loading.RampVersion(), before);
    r.Panel->LoadColorLoadingNode(8, 200, 30, 10);
    EXPECT_NE(r.Loading.RampVersion(), before) << "re-applied at the last stop";
    // The adjustment made before the stops must survive their arrival. The editor is compared with
    // Working() and not Base(), the gradient that the other tests read loaded colours from.
    EXPECT_FLOAT_EQ(r.Loading.AdjustmentLightness.Value(), -0.2f);
    EXPECT_EQ(r.Panel->GradientEditor_Color()->Gradient(), r.Loading.Working());
    r.Panel->SetDepositionParam(0, 0.6f);
    // 0.6f widened to double is about 0.60000002, which EXPECT_DOUBLE_EQ would not accept as 0.6.
    // The value therefore has to be rounded on its way into the model.
    EXPECT_DOUBLE_EQ(r.Model.Value(sFrameImageSlider_Color_Blend), 0.6);
}

// ---- pan sets ------------------------------------------------------------------------------------

TVector4f Opaque(TColor c) { return ColorToVector4fAlpha(c, 1); }

// A named check that gets a rig whose panel has already been made. Each case sets the options it
// depends on itself.
struct TPanCase {
    const char* Name;
    std::function<void(TPanelRig&)> Check;
};

const TPanCase PanCases[] = {
    {"ShiftSamplesAtMaxDropsTheLast", [](TPanelRig& r) {
         // With this switch on, AddPanSetItem puts the new pan in front and moves the others back,
         // so the list grows until it meets the maximum.
         r.Model.SetChecked(sSpdBut_Feed_And_Shift_Samples, true);
         r.Panel->SetMaxPanCountItem(16);
         while (r.Panel->CurrentPans().Colors.size() < 16) r.Panel->AddPanSetItem(Opaque(0x102030));
         r.Panel->RenamePan(15, "last");
         r.Panel->RenamePan(0, "first");
         // The set is full, so this insert moves "first" from index 0 to 1 and pushes "last" from
         // index 15 off the end. Names have to move together with their colours, and the new pan
         // starts with an empty name.
         r.Panel->AddPanSetItem(Opaque(0x0000FF));
         const TPanSet p = r.Panel->CurrentPans();
         ASSERT_EQ(p.Colors.size(), 16u);
         EXPECT_EQ(p.Colors[0], 0x0000FF);
         EXPECT_EQ(p.Names[0], "");
         EXPECT_EQ(p.Names[1], "first");
         EXPECT_EQ(std::count(p.Names.begin(), p.Names.end(), "last"), 0);
     }},
    {"ShiftVisibleOnlyWithAutoSave", [](TPanelRig& r) {
         QWidget* shift = r.Panel->Binder().WidgetOf(sSpdBut_Feed_And_Shift_Samples);
         r.Model.SetChecked(sSpdBtn_EyeDropper_To_PanSet, false);
         // isHidden() tells whether the widget itself was hidden. isVisible() would also be false
         // when just a parent is not on screen.
         EXPECT_TRUE(shift->isHidden());
         r.Model.SetChecked(sSpdBtn_EyeDropper_To_PanSet, true);
         EXPECT_FALSE(shift->isHidden());
     }},
    {"MaxCount16CutsTwentyAndDisablesAdd", [](TPanelRig& r) {
         r.Model.SetChecked(sSpdBut_Feed_And_Shift_Samples, true);
         while (r.Panel->CurrentPans().Colors.size() < 20) r.Panel->AddPanSetItem(Opaque(0x405060));
         // At 20 pans there is still room under the maximum in force, so Add is enabled. Lowering
         // the maximum to 16 cuts the set and leaves it exactly full, which has to disable the
         // button.
         EXPECT_TRUE(r.Panel->Add1()->isEnabled());
         r.Panel->SetMaxPanCountItem(16);
         EXPECT_EQ(r.Panel->CurrentPans().Colors.size(), 16u);
         EXPECT_FALSE(r.Panel->Add1()->isEnabled());
     }},
    {"LastPanCannotBeDeleted", [](TPanelRig& r) {
         while (r.Panel->CurrentPans().Colors.size() > 1) r.Panel->DeletePan(0);
         EXPECT_FALSE(r.Panel->Delete1()->isEnabled());
         // Calls the method directly, past the disabled button: the method must itself refuse to
         // remove the last pan, and also an index of -1.
         r.Panel->DeletePan(0);
         EXPECT_EQ(r.Panel->CurrentPans().Colors.size(), 1u);
         r.Panel->DeletePan(-1);
         EXPECT_EQ(r.Panel->CurrentPans().Colors.size(), 1u);
     }},
    {"AutoAlphaStoresPremultipliedOpaque", [](TPanelRig& r) {
         r.Model.SetChecked(sSpdBut_Feed_And_Shift_Samples, true);
         r.Model.SetItemIndex(sComboBox_SourceAlphaMode, 0);
         // Black at alpha 0.5 over white gives 0 * 0.5 + 1 * 0.5 = 0.5 per channel, and 0.5 * 255
         // = 127.5 rounds to 128, or 0x80.
         r.Panel->AddPanSetItem({0, 0, 0, 0.5f});  // half-transparent black over white
         EXPECT_EQ(r.Panel->CurrentPans().Colors[0], TColor(0x808080));
     }},
};

class FrColorsPans : public ::testing::TestWithParam<TPanCase> {};
TEST_P(FrColorsPans, Holds)
{
    TPanelRig r;
    r.Make();
    GetParam().Check(r);
}
INSTANTIATE_TEST_SUITE_P(Cases, FrColorsPans, ::testing::ValuesIn(PanCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(FrColorsPanSets, SetWithoutCountLoadsSixWhitePans)
{
    TPanelRig r;
    // The file is written before Make so that the panel finds it when it starts. The profile gives
    // Item2 but no Count.
    WriteBytes(r.Config() / "Pans.cfg", test::ProfileSetText(PansProfileKind, {{"Bare", {{"Item2", "clRed"}}}}));
    r.Make();
    const TPanSet p = r.Panel->CurrentPans();
    // The absent count falls back to six pans and absent items to white. TColor keeps red in its
    // low byte, so clRed at index 2 reads as 0x0000FF.
    EXPECT_EQ(p.Colors, (std::vector<TColor>{0xFFFFFF, 0xFFFFFF, 0x0000FF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF}));
}

TEST(FrColorsPanSets, PickBeforeFirstShowKeepsTheSet)
{
    TPanelRig r;
    r.Make(false);  // never shown
    const std::size_t before = r.Panel->CurrentPans().Colors.size();
    r.Model.SetChecked(sSpdBut_Feed_And_Shift_Samples, true);
    r.Panel->AddPanSetItem(Opaque(0x00FF00));
    EXPECT_EQ(r.Panel->CurrentPans().Colors.size(), before + 1);
    TMemIniFile saved;
    // No save is requested: adding the pan must already have written the file. The default of -1
    // makes a missing Count fail the check and not pass for a real number.
    saved.LoadFromFile((r.Config() / "Pans.cfg").string());
    EXPECT_EQ(saved.ReadInteger("Profile 0", "Count", -1), int(before + 1)) << "auto-save keeps every pan";
}

TEST(FrColorsPanSets, AddedRenamedAndEditedPansReadBackByANewPanel)
{
    TPanelRig r;
    r.Make();
    r.Model.SetChecked(sSpdBut_Feed_And_Shift_Samples, true);
    r.Panel->AddPanSetItem(Opaque(0x123456));
    r.Panel->RenamePan(0, "Deep sea");
    // The callback is set up before EditPanSet, because that call does not return until the dialog
    // closes. The callback has to close it through OK, or the test would hang.
    test::WhenModalShows([](QDialog& d) {
        auto& editor = dynamic_cast<TDialogEditColorPans&>(d);
        editor.Palette()->SetSelectedCell(1);
        // The colour is written straight into the array, so Changed() has to follow for the editor
        // to learn of it. Cell 1 is edited so that "Deep sea" at index 0 stays as it was.
        editor.Palette()->Colors[1] = 0x00AA00;
        editor.Palette()->Changed();
        editor.findChild<QLineEdit*>("Edit_PanSetName")->setText("Greens");
        QTest::mouseClick(editor.findChild<QPushButton*>("Button_OK"), Qt::LeftButton);
    });
    ASSERT_TRUE(r.Panel->EditPanSet());
    const TPanSet edited = r.Panel->CurrentPans();
    TPanelRig again;
    fs::create_directories(again.Config());
    // The second rig has its own config folder, and the copy is made before its Make, so
    // everything it shows comes from the file and not from the first panel's memory.
    fs::copy_file(r.Config() / "Pans.cfg", again.Config() / "Pans.cfg");
    again.Make(false);
    EXPECT_EQ(again.Panel->CurrentPans(), edited);
    EXPECT_EQ(again.Panel->CurrentPans().Names[0], "Deep sea");
    EXPECT_EQ(again.Panel->CurrentPans().Colors[1], 0x00AA00);
    EXPECT_EQ(again.Panel->PanSets().ProfileName(again.Panel->CurrentPanSet()), "Greens");
}

TEST(FrColorsPanSets, CancelAndEscapeChangeNothing)
{
    for (bool escape : {false, true}) {
        TPanelRig r;
        r.Make();
        // Both the set in memory and the bytes on disk are kept, since a cancelled edit could leak
        // into either one.
        const TPanSet before = r.Panel->CurrentPans();
        const std::string bytes = ReadBytes(r.Config() / "Pans.cfg");
        test::WhenModalShows([escape](QDialog& d) {
            auto& editor = dynamic_cast<TDialogEditColorPans&>(d);
            // Alters the editor's pans first; without a pending change, leaving the dialog would
            // prove nothing.
            editor.RandomizePans(16, 7);
            if (escape)
                QTest::keyClick(&editor, Qt::Key_Escape);
            else
                QTest::mouseClick(editor.findChild<QPushButton*>("scGPCharGlyphButton1"), Qt::LeftButton);
        });
        EXPECT_FALSE(r.Panel->EditPanSet());
        EXPECT_EQ(r.Panel->CurrentPans(), before);
        EXPECT_EQ(ReadBytes(r.Config() / "Pans.cfg"), bytes);
    }
}

// ---- hostile preset files ------------------------------------------------------------------------

struct THostileCase {
    const char* Name;
    const char* File;  // "Pans.cfg" or "Colors.cfg"
    // Key and value pairs written into the profile as they are, so a case can hold text that a
    // normal save would not produce.
    std::vector<std::pair<std::string, std::string>> Named;
    bool Huge = false;
};

// Builds a well-formed set whose count agrees with its items: ManyPans(65) gives Count=65 and
// Item0 to Item64. Only the number of pans can be the reason for refusing it.
std::vector<std::pair<std::string, std::string>> ManyPans(int n)
{
    std::vector<std::pair<std::string, std::string>> v{{"Count", std::to_string(n)}};
    for (int i = 0; i < n; ++i) v.push_back({"Item" + std::to_string(i), "$00102030"});
    return v;
}

// Each case breaks one thing and keeps what surrounds it valid. The bad colour comes after a good
// one, and the NaN stop sits beside a proper one, so loading just the readable part would also
// fail the test. The two Huge cases have no bad values and rely on file size alone.
const THostileCase HostileCases[] = {
    {"PanCountMinusOne", "Pans.cfg", {{"Count", "-1"}}},
    {"PanCountHuge", "Pans.cfg", {{"Count", "1000000000"}}},
    {"PanCountText", "Pans.cfg", {{"Count", "abc"}}},
    {"SixtyFivePans", "Pans.cfg", ManyPans(65)},
    {"PanItemNotAColour", "Pans.cfg", {{"Count", "2"}, {"Item0", "$00102030"}, {"Item1", "$ZZ"}}},
    {"PansFileHuge", "Pans.cfg", {}, true},
    {"StopCountMinusOne", "Colors.cfg", {{"GradientEditor_Color_NodeCount", "-1"}}},
    {"StopCountHuge", "Colors.cfg", {{"GradientEditor_Color_NodeCount", "1000000000"}}},
    {"StopCountText", "Colors.cfg", {{"GradientEditor_Color_NodeCount", "abc"}}},
    {"StopNaN", "Colors.cfg", {{"GradientEditor_Color_NodeCount", "2"}, {"GradientEditor_Color_Color0", "$FF000000"},
                               {"GradientEditor_Color_Stop0", "nan"}, {"GradientEditor_Color_Color1", "$FF000000"},
                               {"GradientEditor_Color_Stop1", "1.000"}}},
    {"ColorsFileHuge", "Colors.cfg", {}, true},
};

class FrColorsHostile : public ::testing::TestWithParam<THostileCase> {};
TEST_P(FrColorsHostile, RefusedWithMessageAndNothingChanges)
{
    const THostileCase& c = GetParam();
    TPanelRig r;
    const bool pans = std::string(c.File) == "Pans.cfg";
    const TProfileKind& kind = pans ? PansProfileKind : ColorsProfileKind;
    std::string text = test::ProfileSetText(kind, {{"Hostile", {}, c.Named}});
    // Appends one ini comment line of 20 * 1,048,576 = 20,971,520 characters, which makes the file
    // huge without adding any setting.
    if (c.Huge) text += "; " + std::string(20u << 20, 'x') + "\r\n";
    WriteBytes(r.Config() / c.File, text);
    r.Make();
    ASSERT_FALSE(r.Host.Problems.isEmpty());
    EXPECT_TRUE(r.Host.Problems.join("\n").contains(c.File)) << r.Host.Problems.join("\n").left(300).toStdString();
    // An oversized file is only required to be reported by its file name; the other cases must
    // also name the profile at fault.
    if (!c.Huge) {
        EXPECT_TRUE(r.Host.Problems.join("\n").contains("Hostile")) << "names the profile";
    }
    if (pans) {
        EXPECT_EQ(r.Panel->CurrentPans().Colors.size(), 9u) << "the form's pans stay";
    } else {
        EXPECT_EQ(r.Loading.Base().StopCount(), 9) << "a fresh loading, not the hostile one";
    }
    // Painting on does not write over the refused file.
    r.Model.SetChecked(sSpdBut_Feed_And_Shift_Samples, true);
    // With a good file, adding a pan saves the pan set at once. The press then changes the colour
    // loading, so whichever of the two files was refused, its settings have been changed before
    // its bytes are compared.
    r.Panel->AddPanSetItem(Opaque(0x00FF00));
    PressSource(r, TSourceKind::Pan, 0.6f);
    EXPECT_EQ(ReadBytes(r.Config() / c.File), text) << "the file's bytes are unchanged";
}
INSTANTIATE_TEST_SUITE_P(Files, FrColorsHostile, ::testing::ValuesIn(HostileCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(FrColorsRows, BlendWindowMirrorsThePanel)
{
    TPanelRig r;
    r.Make();
    // Both sliders are tied to the same model and know nothing of each other, so a change in one
    // can reach the other only through the setting. The window is declared after the rig and so is
    // destroyed before the model it uses.
    TUIColorBlend blend(r.Model);
    auto* panelBlend = dynamic_cast<TFrameImageSlider*>(r.Panel->Binder().WidgetOf(sFrameImageSlider_Color_Blend));
    blend.Slider()->IncrementStep(0.3);
    EXPECT_DOUBLE_EQ(panelBlend->Value(), 0.3);
    panelBlend->SetValue(0.8);
    EXPECT_DOUBLE_EQ(blend.Slider()->Value(), 0.8);
}

TEST(FrColorsLook, PanelPicture)
{
    TPanelRig r;
    r.Make();
    r.Panel->resize(330, 1100);
    QApplication::processEvents();
    // Grabbed before the source is switched, because the hexagon and the ring would add their own
    // colours to the count.
    const int plain = test::DistinctColours(test::GrabImage(*r.Panel, "colour-panel"));
    // The hexagon and the ring each show a whole range of hues: hundreds of colours more than
    // the panel's own controls.
    r.Panel->SetColorSourceUI(TColorSourceUI::csHex);
    QApplication::processEvents();
    EXPECT_GT(test::DistinctColours(test::GrabImage(*r.Panel, "colour-panel-hexagon")), 500);
    r.Panel->SetColorSourceUI(TColorSourceUI::csWheel);
    QApplication::processEvents();
    EXPECT_GT(test::DistinctColours(test::GrabImage(*r.Panel, "colour-panel-ring")), 500);
    EXPECT_GT(plain, 16) << "the panel is drawn";
    // The pans page: the pan sets' frame above the pans, its set shown with its picture.
    r.Panel->SetColorSourceUI(TColorSourceUI::csPans);
    QApplication::processEvents();
    TFrameProfileManager* sets = r.Panel->PanSetProfileManager();
    EXPECT_TRUE(sets->isVisible());
    EXPECT_EQ(sets->ProfileCombo()->currentText(), "Pans");
    EXPECT_FALSE(sets->ProfileCombo()->itemIcon(0).isNull());
    // Nothing is checked on this picture; it is written out for a person to look at.
    test::GrabToPng(*r.Panel, "colour-panel-pans");
}

} // namespace
} // namespace quillora
