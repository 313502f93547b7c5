// The phone tilt listener, fed by real datagrams from a Python socket on loopback.
#include "input/InputTestUtil.h"
#include "input/devices/RemoteTiltSensor.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTimer>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace quillora {
namespace {

// Sends datagrams to 127.0.0.1:port from two sockets bound to the given source ports (the same
// sender on every run of the script). Each payload is "S:HEX": from socket S (0 or 1, so a
// second sender can be told apart), the bytes given in hex.
const char* const SenderScript = R"(
import socket, sys
port = int(sys.argv[1])
socks = [socket.socket(socket.AF_INET, socket.SOCK_DGRAM) for _ in range(2)]
for s, source in zip(socks, sys.argv[2].split(',')):
    s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    s.bind(('127.0.0.1', int(source)))
for item in sys.argv[3:]:
    index, payload = item.split(':', 1)
    socks[int(index)].sendto(bytes.fromhex(payload), ('127.0.0.1', port))
)";

std::string Hex(const std::string& bytes)
{
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

class RemoteTilt : public ::testing::Test {
protected:
    void SetUp() override
    {
        Sensor.Port = 0;  // a free port: tests may run side by side
        Sensor.OnLog = [this](const std::string& line) { Log.push_back(line); };
        Sensor.OnReadData = [this](float x, float y, float z) {
            ++Reports;
            Last = glm::vec3(x, y, z);
        };
        // Two free source ports, one per sender.
        for (quint16& port : SourcePorts) {
            QUdpSocket probe;
            ASSERT_TRUE(probe.bind(QHostAddress::LocalHost, 0));
            port = probe.localPort();
        }
        Sensor.Init();
        Sensor.StartServer();
        ASSERT_TRUE(Sensor.Active());
    }
    // Sends from socket `from` and waits until the listener has taken every datagram.
    void Send(const std::vector<std::string>& texts, int from = 0)
    {
        std::vector<std::pair<int, std::string>> items;
        for (const auto& t : texts) items.emplace_back(from, t);
        SendFrom(items);
    }
    // Each datagram from its own socket (0 or 1), all from one sender process.
    void SendFrom(const std::vector<std::pair<int, std::string>>& items)
    {
        std::string cmd = std::string(QUILLORA_PYTHON3) + " -c " + ShellQuote(SenderScript) + " " +
                          std::to_string(Sensor.BoundPort()) + " " + std::to_string(SourcePorts[0]) + "," +
                          std::to_string(SourcePorts[1]);
        for (const auto& [from, t] : items) cmd += " " + std::to_string(from) + ":" + Hex(t);
        int status = -1;
        const std::string out = RunCommand(cmd, &status);
        ASSERT_EQ(status, 0) << out;
        Drain();
    }
    // The datagrams are in the socket's queue once the sender has returned: turn the event loop
    // until the listener has read them (a bound against a hang only).
    void Drain()
    {
        QElapsedTimer t;
        t.start();
        do {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        } while (t.elapsed() < 150);
    }

    TRemoteTiltSensor Sensor;
    quint16 SourcePorts[2] = {0, 0};
    std::vector<std::string> Log;
    int Reports = 0;
    std::optional<glm::vec3> Last;
};

const std::string Example = "12.5,3,0.25,-9.70,1.30,4,0.01,0.02,0.03";

TEST_F(RemoteTilt, ListensOnLoopbackOnlyAndSaysSo)
{
    EXPECT_EQ(Sensor.BoundAddress().toString().toStdString(), "127.0.0.1");
    EXPECT_EQ(Log.front(), "Local IP: 127.0.0.1");
    EXPECT_EQ(Log.back(), "UDP Server started 127.0.0.1 : " + std::to_string(Sensor.BoundPort()));
    int status = -1;
    const std::string ss = RunCommand("ss -uln", &status);
    ASSERT_EQ(status, 0) << ss;
    EXPECT_NE(ss.find("127.0.0.1:" + std::to_string(Sensor.BoundPort()) + " "), std::string::npos) << ss;
    EXPECT_EQ(ss.find("0.0.0.0:" + std::to_string(Sensor.BoundPort()) + " "), std::string::npos) << ss;
}

TEST_F(RemoteTilt, TheWireExampleReadsAsDocumented)
{
    Sensor.SetFiltering(0);
    Send({Example});
    ASSERT_EQ(Reports, 1);
    EXPECT_NEAR(Sensor.TiltData().x, 2.25f, 1e-4f);
    EXPECT_NEAR(Sensor.TiltData().y, -87.3f, 1e-4f);
    EXPECT_NEAR(Sensor.TiltData().z, 11.7f, 1e-4f);
    // The X axis is reported mirrored.
    EXPECT_NEAR(Last->x, -2.25f, 1e-4f);
    EXPECT_NEAR(Last->y, -87.3f, 1e-4f);
    EXPECT_NEAR(Last->z, 11.7f, 1e-4f);
}

TEST_F(RemoteTilt, FilteringFiveMovesHalfThenThreeQuarters)
{
    ASSERT_EQ(Sensor.Filtering(), 5);
    Send({"0,0,10,0,0"});
    EXPECT_NEAR(Sensor.TiltData().x, 45.0f, 1e-4f);
    Send({"0,0,10,0,0"});
    EXPECT_NEAR(Sensor.TiltData().x, 67.5f, 1e-4f);
    EXPECT_EQ(Reports, 2);
}

TEST_F(RemoteTilt, TheStrongestFilterStillFollows)
{
    Sensor.SetFiltering(10);
    EXPECT_FLOAT_EQ(Sensor.FilterLerp(), TRemoteTiltSensor::MinFilterLerp);
    Send({"0,0,10,0,0"});
    EXPECT_NEAR(Sensor.TiltData().x, 90.0f * TRemoteTiltSensor::MinFilterLerp, 1e-4f);
}

TEST_F(RemoteTilt, FiveFieldsAreEnoughFourAreNot)
{
    Sensor.SetFiltering(0);
    Send({"1,2,3,4"});
    EXPECT_EQ(Reports, 0);
    EXPECT_EQ(Sensor.TiltData(), glm::vec3(0.0f));
    Send({"1,2,3,4,5"});
    EXPECT_EQ(Reports, 1);
    EXPECT_EQ(Sensor.TiltData(), glm::vec3(27.0f, 36.0f, 45.0f));
}

TEST_F(RemoteTilt, BadDatagramsLeaveTheStateBitIdentical)
{
    Send({Example});
    const glm::vec3 before = Sensor.TiltData();
    const int reports = Reports;
    std::string binary;
    for (int i = 0; i < 300; ++i) binary += char(i * 37 + 11);
    const std::vector<std::string> bad = {
        "0,0,nan,1,1",         "0,0,inf,1,1",  "0,0,-inf,1,1",      "0,0,1e39,1,1", // overflows a float
        "0,0,1,5,1e39",        "0,0,1,5",      "1,5",               "0,0,1.5x,1,1",
        "0,0,,1,1",            "0,0,0x10,1,1", "0,0,200.5,1,1",     std::string(10 * 1024, '1'),
        "0,0,1,1," + std::string(600, '1'), binary, std::string(),   std::string("0,0,1\0" "5,1,1", 11),
    };
    Send(bad);
    EXPECT_EQ(Sensor.DroppedDatagrams(), int(bad.size()));
    EXPECT_EQ(std::memcmp(&Sensor.TiltData(), &before, sizeof before), 0);
    EXPECT_EQ(Reports, reports);
    // The edge of the range still counts.
    Send({"0,0,200,-200,0"});
    EXPECT_EQ(Reports, reports + 1);
}

TEST_F(RemoteTilt, TheFirstSenderOwnsTheListener)
{
    Sensor.SetFiltering(0);
    SendFrom({{0, "0,0,1,1,1"}, {1, "0,0,5,5,5"}, {0, "0,0,2,2,2"}, {1, "0,0,5,5,5"}});
    EXPECT_EQ(Sensor.TiltData(), glm::vec3(18.0f));
    EXPECT_EQ(Sensor.DroppedDatagrams(), 2);
    // A restarted listener belongs to whoever sends first again.
    Sensor.StopServer();
    Sensor.StartServer();
    SendFrom({{1, "0,0,5,5,5"}, {0, "0,0,1,1,1"}});
    EXPECT_EQ(Sensor.TiltData(), glm::vec3(45.0f));
}

TEST_F(RemoteTilt, CalibratedVerticalReadsZero)
{
    Sensor.SetFiltering(0);
    Send({Example});
    Sensor.CalibrateVertical();
    Send({Example});
    ASSERT_TRUE(Last);
    EXPECT_EQ(*Last, glm::vec3(0.0f));
}

TEST_F(RemoteTilt, StopPauseAndResume)
{
    Sensor.Pause();
    EXPECT_FALSE(Sensor.Active());
    Sensor.Resume();
    EXPECT_TRUE(Sensor.Active());
    // Nested pauses: listening again only after the last resume; a stray resume changes nothing.
    Sensor.Pause();
    Sensor.Pause();
    Sensor.Resume();
    EXPECT_FALSE(Sensor.Active());
    Sensor.Resume();
    EXPECT_TRUE(Sensor.Active());
    Sensor.Resume();
    EXPECT_TRUE(Sensor.Active());
    Sensor.StopServer();
    EXPECT_FALSE(Sensor.Active());
    EXPECT_EQ(Log.back(), "UDP Server stopped");
    Sensor.Pause();
    Sensor.Resume();
    EXPECT_FALSE(Sensor.Active());
    Sensor.SetIPString("not an address");
    Sensor.StartServer();
    EXPECT_FALSE(Sensor.Active());
    EXPECT_NE(Log.back().find("failed to start"), std::string::npos) << Log.back();
}

// A flood of datagrams is taken a bounded number per turn of the event loop, so the frame clock
// keeps running; only the latest filtered reading is reported, once a turn.
TEST_F(RemoteTilt, AFloodIsTakenABoundedNumberPerTurn)
{
    const char* flood = R"(
import socket, sys, time
port = int(sys.argv[1])
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
msg = b'0,0,1.0,2.0,3.0'
start = time.monotonic()
for i in range(100000):
    s.sendto(msg, ('127.0.0.1', port))
    if i % 1000 == 999:
        ahead = start + (i + 1) / 100000 - time.monotonic()
        if ahead > 0:
            time.sleep(ahead)
)";
    int turns = 0, worstTurn = 0;
    Sensor.OnReadData = [&](float, float, float) {
        ++turns;
        worstTurn = std::max(worstTurn, Sensor.LastTurnReadings());
    };
    QProcess sender;
    sender.start(QString::fromUtf8(QUILLORA_PYTHON3), {"-c", QString::fromUtf8(flood), QString::number(Sensor.BoundPort())});
    ASSERT_TRUE(sender.waitForStarted(10000));
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0, worst = 0;
    int ticks = 0;
    QTimer frame;
    frame.setTimerType(Qt::PreciseTimer);
    QObject::connect(&frame, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        if (ticks++ > 0) worst = std::max(worst, now - last - 16);
        last = now;
    });
    frame.start(16);
    // Up to 60 s for the sender on a loaded machine: a bound against a hang.
    while (sender.state() != QProcess::NotRunning && clock.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    Drain();
    frame.stop();
    EXPECT_EQ(sender.exitCode(), 0) << sender.readAllStandardError().toStdString();
    EXPECT_GT(turns, 1);
    EXPECT_LE(worstTurn, TRemoteTiltSensor::MaxDatagramsPerTurn);
    // The frame clock ran all along (its lateness is the machine's load as much as ours: shown,
    // not judged).
    EXPECT_GT(ticks, 10);
    RecordProperty("worst_frame_lateness_ms", int(worst));
    std::printf("flood: %d turns, at most %d readings a turn, 16 ms timer at most %lld ms late\n", turns, worstTurn,
                static_cast<long long>(worst));
}

} // namespace
} // namespace quillora
