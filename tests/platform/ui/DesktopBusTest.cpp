// The desktop-bus services on a private session bus (the test runs under dbus-run-session),
// the touch feed and the small question dialog.
#include "ChildProcess.h"

#include "platform/Manipulator.h"
#include "platform/SystemFeatures.h"
#include "platform/ui/TouchFeed.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/SleepNotification.h"
#include "platform/ui/Taskbar.h"

#include <QApplication>
#include <QInputDialog>
#include <QTimer>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QPointingDevice>
#include <QStringList>
#include <QTouchEvent>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <optional>

namespace quillora {
namespace {

using namespace std::chrono_literals;

// Runs the event loop until done holds or Limit passes.
bool PumpUntil(const std::function<bool()>& done, int limitMs = 5000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < limitMs) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

TEST(Taskbar, ProgressReachesTheBusOnlyOnceTheEntryExists)
{
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "run under dbus-run-session";
    test::TChildProcess monitor("/usr/bin/dbus-monitor",
                                {"--session", "type='signal',interface='com.canonical.Unity.LauncherEntry'"});
    ASSERT_TRUE(monitor.WaitForLine("NameLost", nullptr, 5s));  // the monitor is listening
    EXPECT_FALSE(SetTaskbarProgress(1, 10));
    EXPECT_FALSE(SetTaskbarProgressState(TTaskbarProgressState::Normal));
    CreateTaskbar();
    EXPECT_TRUE(SetTaskbarProgress(3, 10));
    std::vector<std::string> seen;
    ASSERT_TRUE(monitor.WaitForLine("double 0.3", &seen, 5s));
    int updates = 0;
    for (const auto& l : seen) updates += l.find("member=Update") != std::string::npos;
    EXPECT_EQ(updates, 1);  // nothing was sent before the entry existed
    bool uri = false;
    for (const auto& l : seen) uri |= l.find("string \"application://quillora.desktop\"") != std::string::npos;
    EXPECT_TRUE(uri);
    FreeTaskbar();
    EXPECT_FALSE(SetTaskbarProgress(5, 10));
}

TEST(SleepNotification, PrepareForSleepReachesTheHandler)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    InitSystemFeatures({"-comp"});
    EXPECT_FALSE(SetSuspendResumeNotification(true, {}, bus));
    InitSystemFeatures({});
    std::vector<bool> heard;
    ASSERT_TRUE(SetSuspendResumeNotification(true, [&](bool s) { heard.push_back(s); }, bus));
    // One signal at a time: two senders' signals may reach the bus in either order.
    std::size_t sent = 0;
    for (const char* value : {"boolean:true", "boolean:false"}) {
        test::TChildProcess send("/usr/bin/dbus-send", {"--session", "--type=signal", "/org/freedesktop/login1",
                                                        "org.freedesktop.login1.Manager.PrepareForSleep", value});
        ASSERT_EQ(send.WaitExit(5s), 0);
        ++sent;
        EXPECT_TRUE(PumpUntil([&] { return heard.size() == sent; }));
    }
    EXPECT_EQ(heard, (std::vector<bool>{true, false}));
    EXPECT_TRUE(SetSuspendResumeNotification(false));
}

// A file manager on the bus that remembers what it was asked to show.
class TFakeFileManager : public QDBusVirtualObject {
public:
    std::optional<QStringList> Shown;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        if (message.member() != QLatin1String("ShowItems")) return false;
        Shown = message.arguments().value(0).toStringList();
        connection.send(message.createReply());
        return true;
    }
    QString introspect(const QString&) const override { return {}; }
};

TEST(ShowInExplorer, AsksTheFileManagerToSelectTheFile)
{
    QDBusConnection own = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-fm"));
    ASSERT_TRUE(own.isConnected());
    TFakeFileManager fake;
    ASSERT_TRUE(own.registerVirtualObject(QStringLiteral("/org/freedesktop/FileManager1"), &fake));
    ASSERT_TRUE(own.registerService(QStringLiteral("org.freedesktop.FileManager1")));
    ShowInExplorer("/tmp/some folder/a b#1.qaw", true);
    ASSERT_TRUE(PumpUntil([&] { return fake.Shown.has_value(); }));
    EXPECT_EQ(*fake.Shown, QStringList{QStringLiteral("file:///tmp/some%20folder/a%20b%231.qaw")});
    own.unregisterService(QStringLiteral("org.freedesktop.FileManager1"));
    own.unregisterObject(QStringLiteral("/org/freedesktop/FileManager1"));
    QDBusConnection::disconnectFromBus(QStringLiteral("fake-fm"));
}

// A two-finger turn by a quarter as the window system delivers it.
TEST(TouchFeed, QuarterTurnThroughTouchEvents)
{
    TManipulator m;
    float rotation = 0;
    int ends = 0;
    bool rotating = false;
    m.OnManipulate = [&](TManipulator& s, const TManipulationValues& v) {
        rotation = v.CumulativeRotation;
        rotating |= s.StartedWithRotation();
    };
    m.OnManipulateEnd = [&](TManipulator&, const TManipulationValues&) { ++ends; };
    const QPointingDevice* screen = QPointingDevice::primaryPointingDevice();
    auto points = [](float angle, QEventPoint::State a, QEventPoint::State b) {
        const QPointF c(400, 300), d(150 * std::cos(angle), 150 * std::sin(angle));
        return QList<QEventPoint>{QEventPoint(1, a, c - d, c - d), QEventPoint(2, b, c + d, c + d)};
    };
    FeedTouchEvent(m, QTouchEvent(QEvent::TouchBegin, screen, Qt::NoModifier,
                                  points(0, QEventPoint::Pressed, QEventPoint::Pressed)));
    for (int i = 1; i <= 30; ++i)
        FeedTouchEvent(m, QTouchEvent(QEvent::TouchUpdate, screen, Qt::NoModifier,
                                      points(float(M_PI / 2) * float(i) / 30, QEventPoint::Updated, QEventPoint::Updated)));
    FeedTouchEvent(m, QTouchEvent(QEvent::TouchEnd, screen, Qt::NoModifier,
                                  points(float(M_PI / 2), QEventPoint::Released, QEventPoint::Released)));
    EXPECT_NEAR(rotation, M_PI / 2, 0.02);
    EXPECT_TRUE(rotating);
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(m.IsManipulating());
}

struct AskCase {
    const char* Typed;  // nullptr: the user cancels
    const char* Expected;
    bool Result;
};

class AskText : public ::testing::TestWithParam<AskCase> {};

TEST_P(AskText, ComparesTheAnswerExactly)
{
    const AskCase c = GetParam();
    QTimer::singleShot(0, [c] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QInputDialog*>(w)) {
                if (!c.Typed) {
                    dialog->reject();
                    return;
                }
                dialog->setTextValue(QString::fromUtf8(c.Typed));
                dialog->accept();
            }
    });
    EXPECT_EQ(AskTextEquals("Confirm", c.Expected), c.Result);
}

INSTANTIATE_TEST_SUITE_P(Answers, AskText,
    ::testing::Values(AskCase{"delete", "delete", true}, AskCase{"Delete", "delete", false},
                      AskCase{nullptr, "", true}, AskCase{nullptr, "delete", false}, AskCase{"", "", true}));

} // namespace
} // namespace quillora
