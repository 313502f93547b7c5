// The system information dialog and the benchmark window, on Qt's offscreen platform.
#include "services/SystemInfoDialog.h"

#include "foundation/Console.h"
#include "services/SimulationBenchmark.h"

#include <QApplication>
#include <QClipboard>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <gtest/gtest.h>

namespace quillora {
namespace {

template <class T>
T* Child(QWidget& parent, const char* name)
{
    return parent.findChild<T*>(QString::fromLatin1(name));
}

TEST(DialogSystemInfo, ShowsTheExtractCopiesItAndKeepsSendHidden)
{
    TConsole console;
    for (int i = 0; i < 20; ++i) console.Display((i == 2 ? "@" : "") + std::string("line ") + std::to_string(i));
    TDialogSystemInfo dialog(&console);
    dialog.show();
    const QStringList view = dialog.UserViewText().split(QLatin1Char('\n'));
    EXPECT_EQ(view.size(), 15);
    EXPECT_FALSE(dialog.UserViewText().contains(QStringLiteral("@line 2")));
    EXPECT_FALSE(Child<QPushButton>(dialog, "Button_Send")->isVisible());
    dialog.Copy();
    EXPECT_EQ(QApplication::clipboard()->text(), dialog.UserViewText());
    EXPECT_EQ(Child<QLabel>(dialog, "Label1")->text(), QStringLiteral("Copied to clipboard!"));
}

TEST(DialogSystemInfo, DiagnosticsWithoutDevices)
{
    TDialogSystemInfo dialog(nullptr);
    dialog.show();
    auto* stylus = Child<QGroupBox>(dialog, "GroupBox_Stylus");
    EXPECT_EQ(stylus->title(), QStringLiteral("Stylus (not available)"));
    EXPECT_FALSE(stylus->isEnabled());
    EXPECT_EQ(Child<QGroupBox>(dialog, "GroupBox_GSensor")->title(), QStringLiteral("G-Sensor (not available)"));
    EXPECT_FALSE(Child<QGroupBox>(dialog, "GroupBox_Joystick")->isEnabled());
}

TEST(DialogSystemInfo, PenPacketReadings)
{
    TDialogSystemInfo dialog(nullptr);
    dialog.OnTabletPacket(0.5, 0.0, 2, 45.0, 90.0, true);
    EXPECT_EQ(Child<QLabel>(dialog, "Label_Pressure_Reading")->text(), QStringLiteral("50"));
    EXPECT_EQ(Child<QProgressBar>(dialog, "ProgressBar_Altitude")->value(), 75);
    EXPECT_EQ(Child<QProgressBar>(dialog, "ProgressBar_Bearing")->value(), 0);
    EXPECT_EQ(Child<QLabel>(dialog, "Label_Angle1")->text(), QStringLiteral("45"));
    EXPECT_EQ(Child<QLabel>(dialog, "Label_Angle2")->text(), QStringLiteral("90"));
    EXPECT_EQ(Child<QLabel>(dialog, "Label_Button")->text(), QStringLiteral("2"));
    EXPECT_EQ(Child<QLabel>(dialog, "Label_EraserTip")->text(), QStringLiteral("1"));
}

class TQuickHost : public IBenchmarkHost {
public:
    int Counter = 0;
    bool Left = false;
    std::vector<int> Shown;
    void EnterBenchmark(int, int) override {}
    void LeaveBenchmark() override { Left = true; }
    void PrepareScratch() override { Counter = 0; }
    void DiscardScratch() override {}
    void ForceStep() override { ++Counter; }
    int StepCount() const override { return Counter; }
    void ShowProgress(bool) override { Shown.push_back(1); }
    void SetProgress(int) override {}
    void ProcessMessages() override {}
};

TEST(FormBenchmarkInfo, ShowsTheScoreOnItsOwnBar)
{
    TFormBenchmarkInfo form;
    TQuickHost host;
    const int score = form.PerformBenchmarking(host);
    EXPECT_GT(score, 0);
    EXPECT_EQ(form.ScoreText(), QStringLiteral("Score: %1").arg(score));
    EXPECT_TRUE(host.Left);
    EXPECT_TRUE(host.Shown.empty());  // the window's bar, not the host's
    EXPECT_EQ(form.ProgressBar()->value(), 100);
    EXPECT_FALSE(form.ProgressBar()->isVisible());
}

} // namespace
} // namespace quillora
