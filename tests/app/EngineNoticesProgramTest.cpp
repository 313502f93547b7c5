// What the painting's engine tells the window, seen in the assembled program: the busy cursor and
// the hint line around a conversion of the painting's maps, the engine's own console lines, the
// settle countdown stopped by a lift of paint, and the moisture view turning with the view.

#include "ProgramFixture.h"

#include "engine/artwork/LayerManager.h"
#include "engine/support/AutoSettler.h"
#include "foundation/Finally.h"
#include "foundation/ui/ConsoleWindow.h"
#include "engine/support/SimSupport.h"
#include "mainwindow/PictureAidsController.h"
#include "mainwindow/ScreenHint.h"
#include "mainwindow/ToolWindowsController.h"
#include "panels/HUDSettlePaint.h"
#include "panels/paper/FrPaperOp.h"
#include "panels/paper/ThumbMoisture.h"
#include "settings/FormSettings.h"
#include "gl/CanvasCamera.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

#include <cmath>
#include <optional>
#include <regex>
#include <string>

namespace quillora::test {
namespace {

class EngineNotices : public TProgramFixture {
protected:
    void TearDown() override
    {
        if (Program) Program->Console().OnAfterDisplay = nullptr;
        TProgramFixture::TearDown();
    }
};

// A conversion of the painting's maps from the settings window's Debug page: while its console
// line is written the busy cursor shows, and it is gone afterwards; the one to the RGBA mode also
// says on the hint line that it is done.
struct TConversionCase {
    const char* Name;
    const char* Button;
    const char* ConsoleLine;  // written by the conversion while it runs
    const char* DoneHint;     // on the hint line afterwards; "" for none
};

const TConversionCase ConversionCases[] = {
    {"ToRGBAMode", "ButtonConvertToRGBA", "ConvertFormatTo RGBA all layers...", "RGBA conversion done"},
    {"MergeWetIntoFixed", "Button_Merge_SP_Wet", "Merging SP_Wet to SP_FB for all layers...", ""},
};

TEST_F(EngineNotices, AConversionShowsTheBusyCursorAndItsHint)
{
    StartProgram();
    ASSERT_NE(SettingsWindow(), nullptr);
    // The conversions are the Debug page's buttons, which the developer level shows.
    TFormSettings& settings = *SettingsWindow();
    settings.SetDevModeEnabled(true);
    settings.SetUserLevel(3);
    const TFinally normalLevel{[&settings] {
        settings.SetUserLevel(0);
        settings.SetDevModeEnabled(false);
    }};
    for (const TConversionCase& c : ConversionCases) {
        SCOPED_TRACE(c.Name);
        auto* button = SettingsWindow()->findChild<QPushButton*>(c.Button);
        ASSERT_NE(button, nullptr);
        std::optional<Qt::CursorShape> cursorWhileConverting;
        bool lineSeen = false;
        Program->Console().OnAfterDisplay = [&](TConsole& console) {
            if (console.MemoLastLine().find(c.ConsoleLine) == std::string::npos) return;
            lineSeen = true;
            if (const QCursor* cursor = QApplication::overrideCursor()) cursorWhileConverting = cursor->shape();
        };
        Window().Aids().ScreenHint().HideHint();
        button->click();
        Program->Console().OnAfterDisplay = nullptr;
        EXPECT_TRUE(lineSeen) << "the engine's console line did not reach the console";
        EXPECT_EQ(cursorWhileConverting, std::optional<Qt::CursorShape>(Qt::WaitCursor)) << "no busy cursor while converting";
        EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the busy cursor stayed";
        if (*c.DoneHint) {
            GrabToPng(Window(), std::string("notices-") + c.Name);
            EXPECT_TRUE(Window().Aids().ScreenHint().Visible());
            EXPECT_NE(Window().Aids().ScreenHint().Text().find(c.DoneHint), std::string::npos)
                << "hint line: " << Window().Aids().ScreenHint().Text();
        }
    }
}

// A lift of paint (Shift+V) takes the paint up again: the settle countdown that a stroke's end
// started stops and waits for the next stroke.
TEST_F(EngineNotices, ALiftOfPaintStopsTheSettleCountdown)
{
    StartProgram();
    Reply = [](const TModalQuestion& q) {
        return q.Text.contains("RGBA") && q.Buttons.contains("Yes") ? QString("Yes") : QString();
    };
    TPaintingSession& s = *Window().Session();
    const TAutoSettler& settler = s.Support().AutoSettler();
    auto* timer = Window().Tools().SettleTimerWindow();
    ASSERT_NE(timer, nullptr);
    auto* autoSwitch = timer->findChild<QCheckBox*>("Switch_AutoSettle");
    ASSERT_NE(autoSwitch, nullptr);
    autoSwitch->click();
    ASSERT_TRUE(settler.AutoSettleEnabled());
    ASSERT_NO_FATAL_FAILURE(MouseStroke());
    ASSERT_TRUE(WaitUntil([&] { return settler.IsCounting(); }, 10000)) << "no countdown after the stroke";

    PressKey(Qt::Key_V, Qt::ShiftModifier);
    ASSERT_TRUE(WaitUntil([&] { return ConsoleShows("Rewet (SaveUndo 1)"); }, 10000)) << "no lift";
    EXPECT_FALSE(settler.IsCounting()) << "the countdown went on after the lift";
    EXPECT_FALSE(settler.BrushIsUp()) << "the countdown would start again before the next stroke";
    ASSERT_TRUE(RunFrames(5));
    EXPECT_FALSE(settler.IsCounting());
}

// The view turned (Page Up) turns the paper operations' moisture view with it, as the gravity
// that tilts the wet paint follows the view.
TEST_F(EngineNotices, TheMoistureViewTurnsWithTheView)
{
    StartProgram();
    PressKey(Qt::Key_F4);
    TFrPaperOp* panel = Window().Tools().PaperOpPanel();
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(panel->MoistureView(), nullptr);
    ASSERT_EQ(panel->MoistureView()->ViewRotateAngle(), 0.0f);
    PressKey(Qt::Key_PageUp);
    ASSERT_TRUE(WaitUntil([&] { return std::abs(Window().Camera().AngleDeg()) > 1.0f; }, 10000)) << "the view did not turn";
    ASSERT_TRUE(WaitUntil([&] {
        Window().ResetIdle();
        return std::abs(panel->MoistureView()->ViewRotateAngle() - Window().Camera().AngleDeg()) < 0.01f;
    }, 10000)) << "moisture view " << panel->MoistureView()->ViewRotateAngle() << ", view " << Window().Camera().AngleDeg();
    EXPECT_FLOAT_EQ(Window().Session()->Support().SurfaceGravity.ViewAngle(), -Window().Camera().AngleDeg());
}

// Every other second of the status tick, while no stroke paints, the console's status line tells
// the artwork's memory use, part by part: a layer added shows in the inactive layers' share
// without a stroke to bring it.
TEST_F(EngineNotices, TheStatusLineTellsTheMemoryUseOfANewLayer)
{
    StartProgram();
    const TConsole& console = Program->Console();
    const std::regex line(R"(Act: (\d+) MB Inact: (\d+) MB Cch: \d+ MB Thm: \d+ MB Undo: \d+ MB Free: (\d+ MB|[\d.]+ GB|unknown))");
    const auto inactiveMB = [&] {
        std::smatch m;
        const std::string text = console.SlotText(0);
        return std::regex_match(text, m, line) ? std::stoi(m[2]) : -1;
    };
    ASSERT_TRUE(WaitUntil([&] { return inactiveMB() >= 0; }, 10000)) << "status line: " << console.SlotText(0);
    const int before = inactiveMB();
    const int layers = Window().Session()->Layers().Count();
    ASSERT_TRUE(ChooseMenuItem("Layers", "Action_LayerAdd"));
    ASSERT_EQ(Window().Session()->Layers().Count(), layers + 1);
    // The layer that was active is one of the inactive ones now.
    EXPECT_TRUE(WaitUntil([&] { return inactiveMB() > before; }, 10000)) << "status line: " << console.SlotText(0);
    // The debug console's status panel shows it.
    TConsoleWindow& window = Program->ConsoleWindow();
    window.show();
    EXPECT_TRUE(WaitUntil([&] {
        for (QLabel* l : window.findChildren<QLabel*>())
            if (l->text().toStdString() == console.SlotText(0)) return true;
        return false;
    }, 5000));
    GrabToPng(window, "console-memory-status");
    window.hide();
    // Nothing of it reaches the console's log: the line is the status slot's alone.
    for (const TConsoleLine& l : console.Lines()) EXPECT_FALSE(l.Text.starts_with("Act: ")) << l.Text;
}

} // namespace
} // namespace quillora::test
