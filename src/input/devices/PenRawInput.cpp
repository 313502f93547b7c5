/*
 * Picks out HID devices whose first top-level usage is a digitizer pen and streams their raw
 * reports to a callback. RegisterPenRawInput scans the descriptors with TopLevelUsage and hands
 * each pen node it can open to Watch, which ties the descriptor to a notifier; ReadFrom then
 * drains it and passes each report to OnReport. The parsing functions hold no state and are not
 * called from the reading path, so whoever sets OnReport decides whether to run ReadPenID on the
 * bytes.
 */
#include "input/devices/PenRawInput.h"

#include "foundation/Console.h"
#include "input/TabletPacket.h"

#include <QSocketNotifier>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <fcntl.h>
#include <unistd.h>

namespace quillora {

std::optional<TPenIDReport> ParsePenIDReport(std::span<const std::uint8_t> r)
{
    if (r.size() < 15) return std::nullopt;
    const std::uint32_t type = std::uint32_t(r[8]) | std::uint32_t(r[9]) << 8;
    const std::uint32_t s = std::uint32_t(r[10]) | std::uint32_t(r[11]) << 8 | std::uint32_t(r[12]) << 16 |
                            std::uint32_t(r[13]) << 24;
    const std::uint32_t b = r[14];
    TPenIDReport report;
    report.TypeID = int(type);
    // The vendor straddles the two parts: the low six bits of b sit above the top two bits of s.
    // With b = 0x44 and s = 0x80000000, 0x110 | 2 = 0x112, and the mask leaves 0x12 = 18.
    report.VendorID = int(((b * 4) | (s >> 30)) & 0xFF);
    // b is widened first, because shifting a 32-bit value by 32 is undefined.
    report.PenID = std::uint64_t(b) << 32 | s;
    return report;
}

bool PenIDInRange(int vendorID, int typeID) { return vendorID >= 1 && vendorID <= 30 && typeID <= 2048; }

// Vendor and type are stored even when out of range, but SetPenID then is not called. The id is
// still returned, so a nonzero result does not prove that the pen took it.
std::uint64_t ReadPenID(std::span<const std::uint8_t> data, TWacomPenID& pen)
{
    const auto report = ParsePenIDReport(data);
    if (!report) return 0;
    pen.VendorID = report->VendorID;
    pen.TypeID = report->TypeID;
    if (PenIDInRange(report->VendorID, report->TypeID)) {
        pen.SetPenID(report->PenID);
        if (report->TypeID != 0 || std::uint32_t(report->PenID) != 0) {
            char line[96];
            std::snprintf(line, sizeof line, "Vend: %x, Type %x, SN %llx", unsigned(report->VendorID),
                          unsigned(report->TypeID), static_cast<unsigned long long>(report->PenID));
            ConsoleSay(line);
        }
    }
    return report->PenID;
}

std::optional<std::pair<int, int>> TopLevelUsage(std::span<const std::uint8_t> d)
{
    int page = -1, usage = -1;
    std::size_t i = 0;
    while (i < d.size()) {
        const std::uint8_t prefix = d[i];
        if (prefix == 0xFE) {  // a long item: its data size follows
            if (i + 1 >= d.size()) return std::nullopt;
            // A long item is the prefix, a size byte, a tag byte and then the data, hence 3 plus
            // the size. A size running past the end just ends the loop with no result.
            i += 3 + d[i + 1];
            continue;
        }
        // The low two bits code the data size as 0, 1, 2 or 4 bytes, so code 3 means four.
        const std::size_t size = (prefix & 3) == 3 ? 4 : (prefix & 3);
        if (i + 1 + size > d.size()) return std::nullopt;
        std::uint32_t value = 0;
        for (std::size_t k = 0; k < size; ++k) value |= std::uint32_t(d[i + 1 + k]) << (8 * k);
        // Masking off the size bits lets one case match every width. The bytes 05 0D 09 02 A1 01
        // set page 13, then usage 2, and A1 masks to A0, giving {13, 2}.
        switch (prefix & 0xFC) {
        case 0x04: page = int(value); break;  // Usage Page (global)
        case 0x08:                              // Usage (local); four bytes carry their own page
            if (size == 4) {
                page = int(value >> 16);
                usage = int(value & 0xFFFF);
            } else {
                usage = int(value);
            }
            break;
        case 0xA0:  // Collection
            if (page < 0 || usage < 0) return std::nullopt;
            return std::pair{page, usage};
        default: break;
        }
        i += 1 + size;
    }
    return std::nullopt;
}

struct TPenRawInput::TReader {
    int Fd = -1;
    std::unique_ptr<QSocketNotifier> Notifier;
    ~TReader()
    {
        // The notifier must go before the descriptor closes, or it would watch a number the system
        // may already have reused.
        Notifier.reset();
        if (Fd >= 0) ::close(Fd);
    }
};

// Defined here, where TReader is complete, since the vector of unique_ptr needs its destructor.
TPenRawInput::TPenRawInput() = default;
TPenRawInput::~TPenRawInput() = default;

void TPenRawInput::Watch(int fd)
{
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    auto reader = std::make_unique<TReader>();
    reader->Fd = fd;
    reader->Notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    // The raw pointer outlives growth of FReaders, because the vector moves only the unique_ptr
    // and not the reader itself.
    TReader* r = reader.get();
    connect(reader->Notifier.get(), &QSocketNotifier::activated, this, [this, r] { ReadFrom(*r); });
    FReaders.push_back(std::move(reader));
}

void TPenRawInput::ReadFrom(TReader& reader)
{
    // A turn takes what is there, a bounded number of reports; hidraw gives one report a read.
    std::uint8_t buffer[MaxReportBytes];
    for (int n = 0; n < 64; ++n) {
        const ssize_t got = ::read(reader.Fd, buffer, sizeof buffer);
        if (got > 0) {
            // The span points into the stack buffer, so a callback that keeps the bytes must copy
            // them.
            if (OnReport) OnReport(std::span<const std::uint8_t>(buffer, std::size_t(got)));
            continue;
        }
        if (got < 0 && (errno == EAGAIN || errno == EINTR)) return;
        // End of file or a device gone: stop watching it.
        reader.Notifier->setEnabled(false);
        return;
    }
}

int TPenRawInput::RegisterPenRawInput(const std::string& sysRoot, const std::string& devRoot)
{
    namespace fs = std::filesystem;
    // With the error code, a missing sysRoot gives an empty loop instead of an exception.
    std::error_code ec;
    int opened = 0, pens = 0;
    for (const auto& entry : fs::directory_iterator(sysRoot, ec)) {
        std::ifstream in(entry.path() / "device" / "report_descriptor", std::ios::binary);
        if (!in) continue;
        std::vector<std::uint8_t> descriptor;
        char c;
        while (descriptor.size() < 4096 && in.get(c)) descriptor.push_back(std::uint8_t(c));
        const auto top = TopLevelUsage(descriptor);
        if (!top || top->first != DigitizerPage || top->second != PenUsage) continue;
        // Counted before the open, so that the message below can tell no pen at all from pens that
        // would not open.
        ++pens;
        const std::string node = (fs::path(devRoot) / entry.path().filename()).string();
        const int fd = ::open(node.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        Watch(fd);
        ++opened;
    }
    if (opened == 0)
        ConsoleSay(pens == 0 ? "Pen ID: no digitizer pen reports found"
                             : "Pen ID: the digitizer's pen reports cannot be read (no permission)");
    return opened;
}

} // namespace quillora
