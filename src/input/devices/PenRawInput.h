#pragma once
// Pens told apart by serial, read from the digitizer's own reports: the kernel's hidraw nodes of
// top-level usage "Digitizer / Pen" (page 0x0D, usage 0x02) are read as they come (a socket
// notifier on the GUI thread), and each report gives the tool type, the serial and the vendor:
//
//   bytes 8-9 tool type (little-endian), 10-13 serial low part s, 14 serial high byte b;
//   vendor = ((b x 4) | (s >> 30)) & 0xFF, pen id = (b << 32) | s.
//
// Usually no node is readable (they belong to root): the program then says so once on the
// console and the pen's identity comes from the window system alone.

#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

class QSocketNotifier;

namespace quillora {

struct TWacomPenID;

struct TPenIDReport {
    std::uint64_t PenID = 0;
    int VendorID = 0;
    int TypeID = 0;
    bool operator==(const TPenIDReport&) const = default;
};

// The report's fields; nothing for a report too short to hold them (under 15 bytes).
std::optional<TPenIDReport> ParsePenIDReport(std::span<const std::uint8_t> report);
// Vendors 1..30, tool types up to 2048.
bool PenIDInRange(int vendorID, int typeID);
// One report into the pen identity: stores vendor and type, and, when both are in range, makes
// the pen id current (SetPenID). Returns the pen id, 0 for a report too short.
std::uint64_t ReadPenID(std::span<const std::uint8_t> report, TWacomPenID& pen);
// The top-level (page, usage) of a HID report descriptor: the usage in force at its first
// collection; nothing when it opens no collection.
std::optional<std::pair<int, int>> TopLevelUsage(std::span<const std::uint8_t> descriptor);

class TPenRawInput : public QObject {
public:
    static constexpr int DigitizerPage = 0x0D;
    static constexpr int PenUsage = 0x02;
    static constexpr int MaxReportBytes = 256;

    TPenRawInput();
    ~TPenRawInput() override;

    // Opens every readable pen node (sysRoot lists the nodes, devRoot holds them); returns how
    // many are read. None: one console line.
    int RegisterPenRawInput(const std::string& sysRoot = "/sys/class/hidraw", const std::string& devRoot = "/dev");
    // Reads reports from an open descriptor (taken over; closed with the reader).
    void Watch(int fd);
    int Watched() const { return int(FReaders.size()); }

    std::function<void(std::span<const std::uint8_t> report)> OnReport;

private:
    struct TReader;
    void ReadFrom(TReader& reader);
    std::vector<std::unique_ptr<TReader>> FReaders;
};

} // namespace quillora
