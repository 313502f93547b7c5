// The hint line over the canvas, the view-change flags and the notifications (a stand-in
// notification service on a private session bus, and the in-app alert without one).
#include "mainwindow/Notificator.h"
#include "mainwindow/ScreenHint.h"

#include "UiTestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace quillora {
namespace {

using test::WaitUntil;

class ScreenHintTest : public testing::Test {
protected:
    void SetUp() override
    {
        Host.resize(600, 300);
        Host.show();
        Label = new QLabel(&Host);
        Hint.Init(Label);
    }
    QWidget Host;
    QLabel* Label = nullptr;
    TScreenHint Hint;
};

TEST_F(ScreenHintTest, NothingShowsBeforeInit)
{
    TScreenHint fresh;
    fresh.DisplayHint("ignored", true);
    EXPECT_FALSE(fresh.Visible());
    EXPECT_EQ(fresh.Text(), "");
}

TEST_F(ScreenHintTest, AutoHidingHintHides1250msAfterTheLastOne)
{
    QElapsedTimer clock;
    Hint.DisplayHint("first", true);
    clock.start();
    EXPECT_TRUE(Hint.Visible());
    QTest::qWait(600);  // part of the hint's time: what is measured is time itself
    // A second auto-hiding hint restarts the time.
    Hint.DisplayHint("second", true);
    const qint64 second = clock.elapsed();
    EXPECT_TRUE(Hint.Visible());
    EXPECT_EQ(Hint.Text(), "second");
    ASSERT_TRUE(WaitUntil([&] { return !Hint.Visible(); }, 5000));
    const qint64 shown = clock.elapsed() - second;
    EXPECT_GE(shown, TScreenHint::AutoHideMs - 5);
    EXPECT_LT(shown, TScreenHint::AutoHideMs + 3000) << "hidden late";
}

TEST_F(ScreenHintTest, HintWithoutAutoHideStaysAndEmptyTextHides)
{
    Hint.DisplayHint("Copying image to Clipboard", false);
    QTest::qWait(TScreenHint::AutoHideMs + 300);  // past the time it must not hide in
    EXPECT_TRUE(Hint.Visible());
    Hint.DisplayHint("", true);  // empty hides even when auto-hide is asked
    EXPECT_FALSE(Hint.Visible());
}

TEST_F(ScreenHintTest, PlacementCentredOrLeftByDPIScale)
{
    Hint.DisplayHint("centred text", false, true);
    EXPECT_EQ(Label->x(), (Host.width() - Label->width()) / 2);
    EXPECT_EQ(Label->y(), 0);
    EXPECT_EQ(Hint.Alignment(), Qt::AlignHCenter);
    Hint.DPIScale = 1.5f;
    Hint.DisplayHint("left text", false, false);
    EXPECT_EQ(Label->x(), 15);
    EXPECT_EQ(Hint.Alignment(), Qt::AlignLeft);
    Hint.DisplayHintDone("Image copied to clipboard");
    EXPECT_EQ(Hint.Text(), "Image copied to clipboard \u2714");
    EXPECT_TRUE(Hint.Timer().isActive());
    test::GrabToPng(Host, "screen_hint");
}

struct TZoomRotateRow {
    const char* Name;
    float Zoom, Angle;
    bool Zooming, Rotating;
    const char* Text;
};

class ZoomRotateText : public testing::TestWithParam<TZoomRotateRow> {};

TEST_P(ZoomRotateText, Row)
{
    const TZoomRotateRow& r = GetParam();
    EXPECT_EQ(TScreenHint::ZoomRotateText(r.Zoom, r.Angle, r.Zooming, r.Rotating), r.Text);
}

INSTANTIATE_TEST_SUITE_P(Rows, ZoomRotateText,
                         testing::Values(TZoomRotateRow{"ZoomOnly", 2.0f, 10.0f, true, false, "\U0001F50D 2.0x"},
                                         TZoomRotateRow{"Both", 1.25f, -12.5f, true, true, "\U0001F50D 1.2x   \u2220 -12.5\u00B0"},
                                         TZoomRotateRow{"RotateOnly", 3.0f, 90.0f, false, true, "\u2220 90.0\u00B0"},
                                         TZoomRotateRow{"Neither", 3.0f, 90.0f, false, false, ""}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(ViewManipulationFlags, ZoomClearsAfter250msAndAPanStepExtendsAll)
{
    TViewManipulationFlags flags;
    QElapsedTimer clock;
    qint64 settledAt = -1;
    flags.OnSettled = [&] { settledAt = clock.elapsed(); };
    clock.start();
    flags.SetZooming(true);
    EXPECT_TRUE(flags.Zooming());
    QTest::qWait(150);  // within the settle time: what is measured is time itself
    flags.SetPanning(true);
    const qint64 panAt = clock.elapsed();
    // A wait stretched by a loaded machine lets the zoom time run out first: then this run
    // cannot show the restart, which is not a fault of the flags.
    if (panAt >= 245) GTEST_SKIP() << "the 150 ms wait took " << panAt << " ms";
    EXPECT_TRUE(flags.Zooming()) << "the zoom flag stays while the pan goes on";
    ASSERT_TRUE(WaitUntil([&] { return settledAt >= 0; }, 3000));
    EXPECT_GE(settledAt - panAt, TViewManipulationFlags::SettleMs - 5);
    EXPECT_FALSE(flags.Zooming());
    EXPECT_FALSE(flags.Panning());
    EXPECT_FALSE(flags.Any());
    // Clearing a flag does not restart the time.
    flags.SetRotating(false);
    EXPECT_FALSE(flags.Timer().isActive());
}

// ---- notifications

TEST(Notifications, WithoutAServiceTheAlertShowsStackedAndClosesAfter5s)
{
    if (TNotificator::ToastAvailable()) GTEST_SKIP() << "a notification service runs on this session bus";
    TNotificator n;
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(n.ShowNotification("Saved", "The artwork was saved."));
    EXPECT_FALSE(n.LastWasToast());
    QTest::qWait(300);  // the first alert's age when the second comes: time itself
    n.ShowNotification("Second", "Another message");
    ASSERT_EQ(n.Alerts().size(), 2u);
    TDesktopAlert* first = n.Alerts()[0];
    TDesktopAlert* second = n.Alerts()[1];
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->height(), TDesktopAlert::AlertHeight);
    EXPECT_EQ(first->Title(), "Saved");
    EXPECT_EQ(first->toolTip(), "The artwork was saved.");
    EXPECT_TRUE(first->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_LT(second->y() + second->height(), first->y() + 1) << "stacked above the first";
    test::GrabToPng(*first, "desktop_alert");
    ASSERT_TRUE(WaitUntil([&] { return n.Alerts().size() < 2; }, 8000));
    const qint64 closedAt = clock.elapsed();
    EXPECT_GE(closedAt, TDesktopAlert::DisplayMs - 5);
    EXPECT_LT(closedAt, TDesktopAlert::DisplayMs + 3000);
    ASSERT_TRUE(WaitUntil([&] { return n.Alerts().empty(); }, 3000));
}

// Run inside a private session bus where the stand-in service owns the name.
TEST(NotificationsChild, DISABLED_Toast)
{
    ASSERT_TRUE(TNotificator::ToastAvailable());
    TNotificator n;
    EXPECT_TRUE(n.ShowNotification("Export done", "Snapshot written to a.png"));
    EXPECT_TRUE(n.LastWasToast());
    EXPECT_TRUE(n.Alerts().empty()) << "no in-app alert when the service took it";
}

TEST(Notifications, TitleAndBodyReachTheSessionService)
{
    QTemporaryDir dir;
    const QString out = dir.filePath("notes.txt");
    const QString server = QStringLiteral(QUILLORA_TEST_SOURCE_DIR "/mainwindow/notification_server.py");
    // dbus-run-session gives the child its own bus; the service starts there before the child.
    const QString script = QStringLiteral(
        "/usr/bin/python3 \"$1\" \"$2\" & i=0; while [ ! -e \"$2.ready\" ] && [ $i -lt 200 ]; do sleep 0.05; i=$((i+1)); done; "
        "\"$3\" --gtest_also_run_disabled_tests --gtest_filter=NotificationsChild.DISABLED_Toast; r=$?; kill %1; exit $r");
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start("dbus-run-session", {"--", "sh", "-c", script, "sh", server, out, QCoreApplication::applicationFilePath()});
    ASSERT_TRUE(p.waitForStarted(5000)) << "dbus-run-session is installed by scripts/install-deps (dbus)";
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString log = QString::fromLocal8Bit(p.readAll());
    EXPECT_EQ(p.exitCode(), 0) << log.toStdString();
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << log.toStdString();
    EXPECT_EQ(QString::fromUtf8(f.readAll()).trimmed(), "Quillora|Export done|Snapshot written to a.png|5000");
}

} // namespace
} // namespace quillora
