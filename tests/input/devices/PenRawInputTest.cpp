// Pen identity from the digitizer's own reports: the fields of a report, the accepted ranges, the
// top-level usage of a device, and reports read as they come from a FIFO standing in for a
// hidraw node (short ones change nothing).
#include "input/devices/PenRawInput.h"
#include "input/TabletPacket.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillora::test {
namespace {

std::vector<std::uint8_t> Report(std::uint16_t type, std::uint32_t serialLow, std::uint8_t serialHigh)
{
    std::vector<std::uint8_t> r(16, 0);
    r[0] = 0x10;  // the report id and pen state bytes come first
    r[8] = std::uint8_t(type);
    r[9] = std::uint8_t(type >> 8);
    for (int k = 0; k < 4; ++k) r[10 + k] = std::uint8_t(serialLow >> (8 * k));
    r[14] = serialHigh;
    return r;
}

TEST(PenIDReport, FieldsAndRanges)
{
    struct TCase {
        std::uint16_t Type;
        std::uint32_t Low;
        std::uint8_t High;
        TPenIDReport Expected;
    };
    const TCase cases[] = {
        {0x0802, 0x12345678, 2, {(std::uint64_t(2) << 32) | 0x12345678, 8, 0x0802}},  // top bits clear, high byte 2
        {0x0014, 0xC0000001, 0, {0xC0000001, 3, 0x0014}},                              // both top bits set
        {0, 0, 0, {0, 0, 0}},
    };
    for (const TCase& c : cases) {
        const auto r = ParsePenIDReport(Report(c.Type, c.Low, c.High));
        ASSERT_TRUE(r);
        EXPECT_EQ(*r, c.Expected) << std::hex << c.Low;
    }
    for (std::size_t n = 0; n < 15; ++n) {
        const std::vector<std::uint8_t> shorter(n, 0xFF);
        EXPECT_FALSE(ParsePenIDReport(shorter)) << n << " bytes";
    }
    EXPECT_TRUE(PenIDInRange(1, 2048));
    EXPECT_TRUE(PenIDInRange(30, 0));
    EXPECT_FALSE(PenIDInRange(0, 2));
    EXPECT_FALSE(PenIDInRange(31, 2));
    EXPECT_FALSE(PenIDInRange(8, 2049));
}

TEST(PenIDReport, TopLevelUsageOfADescriptor)
{
    const std::vector<std::uint8_t> pen{0x05, 0x0D, 0x09, 0x02, 0xA1, 0x01, 0x85, 0x02};
    const std::vector<std::uint8_t> mouse{0x05, 0x01, 0x09, 0x02, 0xA1, 0x01};
    const std::vector<std::uint8_t> extended{0x0B, 0x02, 0x00, 0x0D, 0x00, 0xA1, 0x01};  // four-byte usage
    const std::vector<std::uint8_t> cut{0x05, 0x0D, 0x09};
    EXPECT_EQ(TopLevelUsage(pen), (std::pair{0x0D, 0x02}));
    EXPECT_EQ(TopLevelUsage(mouse), (std::pair{0x01, 0x02}));
    EXPECT_EQ(TopLevelUsage(extended), (std::pair{0x0D, 0x02}));
    EXPECT_FALSE(TopLevelUsage(cut));
    EXPECT_FALSE(TopLevelUsage({}));
}

// A fake device tree: hidraw0 a pen whose node is a FIFO, hidraw1 a mouse.
class PenRawInputDevices : public ::testing::Test {
protected:
    void SetUp() override
    {
        Describe("hidraw0", QByteArray::fromHex("050D0902A101"));
        Describe("hidraw1", QByteArray::fromHex("05010902A101"));
        Node = Dir.path() + "/dev/hidraw0";
        ASSERT_TRUE(QDir(Dir.path()).mkpath("dev"));
        ASSERT_EQ(::mkfifo(Node.toLocal8Bit().constData(), 0600), 0);
        ASSERT_EQ(::mkfifo((Dir.path() + "/dev/hidraw1").toLocal8Bit().constData(), 0600), 0);
        Pen.OnPenIDChange = [this](std::uint64_t id) { Changes.push_back(id); };
        Input.OnReport = [this](std::span<const std::uint8_t> r) {
            ++Reports;
            ReadPenID(r, Pen);
        };
    }
    void Describe(const char* node, const QByteArray& descriptor)
    {
        ASSERT_TRUE(QDir(Dir.path()).mkpath(QString("sys/%1/device").arg(node)));
        QFile f(Dir.path() + QString("/sys/%1/device/report_descriptor").arg(node));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(descriptor);
    }
    // Writes one report and waits until the reader took it (a FIFO has no report bounds).
    void Send(int fd, const std::vector<std::uint8_t>& report)
    {
        const int before = Reports;
        ASSERT_EQ(::write(fd, report.data(), report.size()), ssize_t(report.size()));
        QElapsedTimer t;
        t.start();
        while (Reports == before && t.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        ASSERT_GT(Reports, before);
    }
    QTemporaryDir Dir;
    QString Node;
    TWacomPenID Pen;
    std::vector<std::uint64_t> Changes;
    int Reports = 0;
    TPenRawInput Input;
};

TEST_F(PenRawInputDevices, OnlyThePenIsReadAndShortReportsChangeNothing)
{
    const std::string sys = (Dir.path() + "/sys").toStdString(), dev = (Dir.path() + "/dev").toStdString();
    ASSERT_EQ(Input.RegisterPenRawInput(sys, dev), 1) << "the pen's node, not the mouse's";
    const int fd = ::open(Node.toLocal8Bit().constData(), O_WRONLY);
    ASSERT_GE(fd, 0);
    for (std::size_t n = 1; n < 15; ++n) Send(fd, std::vector<std::uint8_t>(n, 0xEE));
    EXPECT_TRUE(Changes.empty());
    EXPECT_EQ(Pen.PenID, 0u);
    EXPECT_EQ(Pen.VendorID, 1) << "short reports store nothing";

    Send(fd, Report(0x0812, 0x12345678, 2));
    EXPECT_TRUE(Changes.empty()) << "tool type 2066 is out of range";
    Send(fd, Report(0x0012, 0x12345678, 2));
    ASSERT_EQ(Changes.size(), 1u);
    EXPECT_EQ(Pen.PenID, (std::uint64_t(2) << 32) | 0x12345678);
    EXPECT_EQ(Pen.VendorID, 8);
    // The same pen again is no change; a vendor out of range moves nothing.
    Send(fd, Report(0x0012, 0x12345678, 2));
    Send(fd, Report(0x0012, 0x12345678, 8));  // vendor 32
    EXPECT_EQ(Changes.size(), 1u);
    EXPECT_EQ(Pen.PenID, (std::uint64_t(2) << 32) | 0x12345678);
    ::close(fd);
}

TEST_F(PenRawInputDevices, NoReadableNodeIsNoError)
{
    const std::string sys = (Dir.path() + "/sys").toStdString();
    EXPECT_EQ(Input.RegisterPenRawInput(sys, (Dir.path() + "/nothing").toStdString()), 0);
    EXPECT_EQ(Input.RegisterPenRawInput((Dir.path() + "/none").toStdString(), "/dev"), 0);
    EXPECT_EQ(Input.Watched(), 0);
}

} // namespace
} // namespace quillora::test
