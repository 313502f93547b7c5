// A sheet made square for a quarter mode that turns the paper, in the assembled program: the view
// that showed the whole sheet shows the whole new sheet (its scale counts from the fit, so nothing
// has to refit it).

#include "ProgramFixture.h"

#include "gl/CanvasCamera.h"
#include "mainwindow/CanvasViewController.h"
#include "mainwindow/ToolWindowsController.h"
#include "panels/paper/FrPaperOp.h"

#include <QComboBox>
#include <QToolButton>

namespace quillora::test {
namespace {

class PaperSquare : public TProgramFixture {};

TEST_F(PaperSquare, TheWholeSquareSheetStaysInView)
{
    StartProgram();
    PressKey(Qt::Key_F4);
    TFrPaperOp* panel = Window().Tools().PaperOpPanel();
    ASSERT_NE(panel, nullptr);
    auto* mode = panel->findChild<QComboBox*>("scGPComboBox_Quater_Mode");
    auto* on = panel->findChild<QToolButton*>("SpeedButton_QuarterMode");
    ASSERT_TRUE(mode && on);
    const TDim2D before = Window().Session()->Sim().GridDim(TSimGrid::sgPaint);
    ASSERT_NE(before.Width, before.Height) << "the test needs an oblong sheet";
    ASSERT_EQ(Window().View().InZoomToAll(), 0) << "the view starts showing the whole sheet";
    const float fitBefore = Window().Camera().FitScale();

    Reply = [](const TModalQuestion& q) { return q.Text.contains("requires square paper") ? QString("Yes") : QString(); };
    mode->setFocus();
    QTest::keyClick(mode, Qt::Key_Down);  // "Rotate 90"
    on->click();
    ASSERT_TRUE(WasAsked("requires square paper"));
    const TDim2D after = Window().Session()->Sim().GridDim(TSimGrid::sgPaint);
    ASSERT_EQ(after.Width, after.Height) << "the sheet was not made square";
    ASSERT_TRUE(RunFrames(2));
    EXPECT_EQ(Window().View().InZoomToAll(), 0);
    EXPECT_NE(Window().Camera().FitScale(), fitBefore) << "the view kept the oblong sheet's fit";
    EXPECT_FLOAT_EQ(Window().Camera().SceneScale(), 1.0f) << "the square sheet is not fitted";
    GrabToPng(Window(), "paper-square-fitted");
}

} // namespace
} // namespace quillora::test
