// The rotary dial and the colour-capture pen: without bridges (this system) both stay quietly
// off; on simulated bridges the dial reports clicks and turns only while it controls the
// program, and the capturer reports each new colour once. The exchange file is written by
// Python into a watched folder: only "RRGGBB", "#RRGGBB" or a 12-character line ending in the
// colour give one.
#include "input/devices/ColorCapturer.h"
#include "input/devices/SurfaceDial.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace quillora::test {
namespace {

struct TFakeDialState {
    int InitResult = 0;
    float Delta = 0;
    int Clicks = 0, Item = -1;
    std::vector<float> Resolutions;
    bool Finalized = false;
    std::function<bool(unsigned, float*)> GetProperty;
    std::function<void()> Acquired, Lost;
};

class TFakeDialBridge final : public IDialBridge {
public:
    explicit TFakeDialBridge(TFakeDialState& s) : S(s) {}
    int Init(bool) override { return S.InitResult; }
    int SetRotationResolution(float r) override
    {
        S.Resolutions.push_back(r);
        return 0;
    }
    void GetDialState(float& d, int& c, int& i) override
    {
        d = S.Delta;
        c = S.Clicks;
        i = S.Item;
        S.Delta = 0;
        S.Clicks = 0;
    }
    int Finalize() override
    {
        S.Finalized = true;
        return 0;
    }
    bool RegisterCallback(std::function<bool(unsigned, float*)> p, std::function<void()> a, std::function<void()> l) override
    {
        S.GetProperty = std::move(p);
        S.Acquired = std::move(a);
        S.Lost = std::move(l);
        return true;
    }
    TFakeDialState& S;
};

struct TDialEvents {
    int Clicks = 0, Before = 0, After = 0, InitFails = 0;
    std::vector<float> Turns;
    void Bind(TSurfaceDial& d)
    {
        d.OnClick = [this] { ++Clicks; };
        d.OnRotate = [this](float v) { Turns.push_back(v); };
        d.OnBeforeProcess = [this] { ++Before; };
        d.OnAfterProcess = [this] { ++After; };
        d.OnInitFail = [this] { ++InitFails; };
    }
};

TEST(SurfaceDial, WithoutABridgeItStaysOffQuietly)
{
    TSurfaceDial dial;
    TDialEvents e;
    e.Bind(dial);
    EXPECT_EQ(dial.Init(), "");
    EXPECT_FALSE(dial.Enabled());
    EXPECT_FALSE(dial.ProcessInput());
    EXPECT_EQ(e.Before + e.InitFails, 0);
}

TEST(SurfaceDial, ClicksAndTurnsWhileInControl)
{
    TFakeDialState s;
    TSurfaceDial dial;
    TDialEvents e;
    e.Bind(dial);
    dial.UseBridge(std::make_unique<TFakeDialBridge>(s));
    ASSERT_EQ(dial.Init(), "");
    ASSERT_TRUE(dial.Enabled());
    ASSERT_TRUE(s.GetProperty && s.Acquired && s.Lost) << "the callbacks are registered";
    float value = 0;
    EXPECT_TRUE(s.GetProperty(7, &value));
    EXPECT_EQ(value, 14.5f);

    // Not in control: polled (before and after), nothing read.
    s.Clicks = 1;
    EXPECT_FALSE(dial.ProcessInput());
    EXPECT_EQ(e.Before, 1);
    EXPECT_EQ(e.After, 1);

    // In control: two clicks and 3.5 give one click and one turn of 3.5.
    s.Acquired();
    EXPECT_TRUE(dial.InControl());
    s.Clicks = 2;
    s.Delta = 3.5f;
    EXPECT_TRUE(dial.ProcessInput());
    EXPECT_EQ(e.Clicks, 1);
    EXPECT_EQ(e.Turns, std::vector<float>{3.5f});

    // Another system-menu item: kept, and finer steps again.
    s.Item = 2;
    EXPECT_FALSE(dial.ProcessInput());
    EXPECT_EQ(dial.SelectedItem(), 2);
    EXPECT_EQ(s.Resolutions.back(), 1.0f);

    // A broken turn is no turn.
    s.Delta = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(dial.ProcessInput());
    s.Delta = std::numeric_limits<float>::infinity();
    EXPECT_FALSE(dial.ProcessInput());
    EXPECT_EQ(e.Turns.size(), 1u);

    // Held off: no poll at all, no events around it.
    dial.TempDisable = true;
    const int before = e.Before;
    s.Clicks = 1;
    EXPECT_FALSE(dial.ProcessInput());
    EXPECT_EQ(e.Before, before);
    dial.TempDisable = false;

    // Control lost: nothing more is read.
    s.Lost();
    s.Clicks = 1;
    EXPECT_FALSE(dial.ProcessInput());
    EXPECT_EQ(e.Clicks, 1);

    // The menu opened: finer steps.
    dial.SetRotationResolution(2.0f);
    dial.OnMenuVisibleToggle(true, 3);
    EXPECT_EQ(dial.RotationResolution(), 1.0f);
}

TEST(SurfaceDial, AFailedInitUnloadsTheBridge)
{
    TFakeDialState s;
    s.InitResult = -2147467259;
    TSurfaceDial dial;
    TDialEvents e;
    e.Bind(dial);
    dial.UseBridge(std::make_unique<TFakeDialBridge>(s));
    EXPECT_EQ(dial.Init(), "the dial bridge did not start (-2147467259)") << "the input manager logs why";
    EXPECT_EQ(e.InitFails, 1);
    EXPECT_FALSE(dial.LibLoaded());
    EXPECT_FALSE(dial.Enabled());
    dial.SetEnabled(true);
    EXPECT_FALSE(dial.Enabled()) << "no bridge, no dial";
}

TEST(ColorCapture, ExchangeFileText)
{
    struct TCase {
        std::string Text;
        std::optional<TCapturedColor> Expected;
    };
    const TCapturedColor green{0, 255, 128};
    const TCase cases[] = {
        {"00FF80", green},
        {"00FF80\r\nrest", green},
        {"#00FF80", green},
        {"00ff80", green},
        {"CAPTUR00FF80", green},  // 12 characters: the last six
        {"CAPTUR#0FF80", std::nullopt},
        {"GGGGGG", std::nullopt},
        {"", std::nullopt},
        {"00FF8", std::nullopt},
        {"00FF800", std::nullopt},
        {"##00FF80", std::nullopt},
        {" 00FF80", std::nullopt},
        {std::string("00\0FF80", 7), std::nullopt},
    };
    for (const TCase& c : cases) EXPECT_EQ(ExchangeFileColor(c.Text), c.Expected) << c.Text;
}

struct TFakeColorBridge final : IColorCaptureBridge {
    std::vector<TCapturedColor> Queue;
    int Init(bool) override { return 0; }
    bool GetColorCaptureState(int& r, int& g, int& b) override
    {
        if (Queue.empty()) return false;
        r = Queue.front()[0];
        g = Queue.front()[1];
        b = Queue.front()[2];
        Queue.erase(Queue.begin());
        return true;
    }
    int Finalize() override { return 0; }
};

TEST(ColorCapture, BridgeRouteReportsEachNewColourOnce)
{
    TColorCapturer cap;
    std::vector<TCapturedColor> got;
    cap.OnCapture = [&](int r, int g, int b) { got.push_back({r, g, b}); };
    EXPECT_FALSE(cap.Enabled()) << "neither route is on at first";
    cap.SetViaAPIEnabled(true);
    EXPECT_FALSE(cap.ViaAPIEnabled()) << "no bridge, no route";
    auto bridge = std::make_unique<TFakeColorBridge>();
    TFakeColorBridge* b = bridge.get();
    cap.UseBridge(std::move(bridge));
    ASSERT_TRUE(cap.Enabled());
    b->Queue = {{1, 2, 3}, {1, 2, 3}, {300, 0, 0}, {4, 5, 6}};
    std::vector<bool> results;
    for (int k = 0; k < 5; ++k) results.push_back(cap.ProcessInput());
    EXPECT_EQ(results, (std::vector<bool>{true, false, false, true, false}));
    EXPECT_EQ(got, (std::vector<TCapturedColor>{{1, 2, 3}, {4, 5, 6}})) << "out of range values are no colour";
    cap.TempDisable = true;
    b->Queue = {{7, 8, 9}};
    EXPECT_FALSE(cap.ProcessInput());
}

class ExchangeFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        Path = Dir.filePath("ColorCapture.txt").toStdString();
        Cap.SetExchangeFile(Path);
        Cap.SetViaFileEnabled(true);
        Cap.OnCapture = [this](int r, int g, int b) { Got.push_back({r, g, b}); };
        ASSERT_TRUE(Cap.Watching());
    }
    // Python writes the file (as the pen's software would), then the program polls until the
    // change was seen and read.
    void WriteAndPoll(const std::string& pythonBytes)
    {
        QProcess python;
        python.start(QString::fromUtf8(QUILLORA_PYTHON3),
                     {"-c", QString::fromStdString("import sys\nopen(sys.argv[1], 'wb').write(" + pythonBytes + ")\n"),
                      QString::fromStdString(Path)});
        ASSERT_TRUE(python.waitForFinished(30000));
        ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
        QElapsedTimer t;
        t.start();
        while (!Cap.FileReadPending && t.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        ASSERT_TRUE(Cap.FileReadPending) << "the watcher saw no change";
        Cap.ProcessInput();
        EXPECT_FALSE(Cap.FileReadPending) << "read once per change";
    }
    QTemporaryDir Dir;
    std::string Path;
    TColorCapturer Cap;
    std::vector<TCapturedColor> Got;
};

TEST_F(ExchangeFile, WrittenColoursArriveOnceAndBadTextIsNoColour)
{
    ASSERT_NO_FATAL_FAILURE(WriteAndPoll("b'00FF80\\n'"));
    EXPECT_EQ(Got, (std::vector<TCapturedColor>{{0, 255, 128}}));
    // The same colour again, however written: no new event.
    ASSERT_NO_FATAL_FAILURE(WriteAndPoll("b'#00FF80'"));
    ASSERT_NO_FATAL_FAILURE(WriteAndPoll("b'ABCDEF00FF80\\r\\n'"));
    EXPECT_EQ(Got.size(), 1u);
    // Not colours: nothing, the last colour stays.
    ASSERT_NO_FATAL_FAILURE(WriteAndPoll("b'GGGGGG'"));
    ASSERT_NO_FATAL_FAILURE(WriteAndPoll("b''"));
    ASSERT_NO_FATAL_FAILURE(WriteAndPoll("bytes(range(256)) * 4096"));
    EXPECT_EQ(Got.size(), 1u);
    ASSERT_NO_FATAL_FAILURE(WriteAndPoll("b'102030'"));
    EXPECT_EQ(Got.back(), (TCapturedColor{16, 32, 48}));
    // Switched off: the folder is no longer watched.
    Cap.SetViaFileEnabled(false);
    EXPECT_FALSE(Cap.Watching());
    EXPECT_FALSE(Cap.ProcessInput());
}

} // namespace
} // namespace quillora::test
