/*
 * Reports colours from two routes, a text file and a capture bridge, through OnCapture. The
 * watcher only sets FileReadPending and tells the owner; reading, parsing and comparing wait for
 * ProcessInput, which the owner has to keep calling. Both routes share FLast, so the same colour
 * arriving by the other route right afterwards is not reported twice. Changing the path or the
 * file switch rebuilds the watcher.
 */
#include "input/devices/ColorCapturer.h"

#include "foundation/Console.h"

#include <QFileInfo>
#include <QFileSystemWatcher>

#include <cstdio>
#include <fstream>

namespace quillora {

namespace {

int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

} // namespace

std::optional<TCapturedColor> ExchangeFileColor(std::string_view text)
{
    // Without a line break find_first_of gives npos, and substr then takes the whole text. A line
    // "000000FF8000" is cut to "FF8000", which gives 255, 128, 0.
    std::string_view line = text.substr(0, text.find_first_of("\r\n"));
    if (line.size() == 12) line = line.substr(6);
    if (!line.empty() && line.front() == '#') line.remove_prefix(1);
    if (line.size() != 6) return std::nullopt;
    TCapturedColor c{};
    for (int k = 0; k < 3; ++k) {
        const int hi = HexDigitValue(line[std::size_t(2 * k)]), lo = HexDigitValue(line[std::size_t(2 * k + 1)]);
        if (hi < 0 || lo < 0) return std::nullopt;
        c[std::size_t(k)] = hi * 16 + lo;
    }
    return c;
}

TColorCapturer::TColorCapturer() = default;

TColorCapturer::~TColorCapturer()
{
    if (FBridge) FBridge->Finalize();
}

void TColorCapturer::UseBridge(std::unique_ptr<IColorCaptureBridge> bridge)
{
    // The old bridge is finalized while it still exists; the assignment below then destroys it.
    if (FBridge) FBridge->Finalize();
    FBridge = std::move(bridge);
    FViaAPIEnabled = LibLoaded();
}

void TColorCapturer::SetExchangeFile(const std::string& path)
{
    FExchangeFile = path;
    UpdateWatcher();
}

void TColorCapturer::SetViaFileEnabled(bool on)
{
    FViaFileEnabled = on;
    UpdateWatcher();
}

bool TColorCapturer::Watching() const { return FWatcher && !FWatcher->directories().isEmpty(); }

void TColorCapturer::UpdateWatcher()
{
    FWatcher.reset();
    if (!FViaFileEnabled || FExchangeFile.empty()) return;
    const QFileInfo file(QString::fromStdString(FExchangeFile));
    FWatcher = std::make_unique<QFileSystemWatcher>();
    auto changed = [this] {
        FileReadPending = true;
        // A file written anew is a new file to the watcher: watch it again.
        const QString path = QString::fromStdString(FExchangeFile);
        if (QFileInfo::exists(path) && !FWatcher->files().contains(path)) FWatcher->addPath(path);
        if (OnFileChanged) OnFileChanged();
    };
    QObject::connect(FWatcher.get(), &QFileSystemWatcher::directoryChanged, changed);
    QObject::connect(FWatcher.get(), &QFileSystemWatcher::fileChanged, changed);
    // The folder watch notices the file being created or replaced; the file watch below notices
    // writes in place, which leave the folder's listing unchanged.
    if (!FWatcher->addPath(file.absolutePath())) {
        ConsoleSay("Colour capture: cannot watch " + file.absolutePath().toStdString());
        FWatcher.reset();
        return;
    }
    if (file.exists()) FWatcher->addPath(file.absoluteFilePath());
}

std::optional<TCapturedColor> TColorCapturer::ReadExchangeFile() const
{
    std::ifstream in(FExchangeFile, std::ios::binary);
    if (!in) return std::nullopt;
    char buffer[MaxExchangeBytes];
    in.read(buffer, sizeof buffer);
    // A file shorter than the buffer ends the read early, yet gcount still tells how many bytes
    // arrived. The buffer has no terminator, so the length must go along.
    return ExchangeFileColor(std::string_view(buffer, std::size_t(in.gcount())));
}

bool TColorCapturer::ProcessInput()
{
    if (!Enabled()) return false;
    if (OnBeforeProcess) OnBeforeProcess();
    std::optional<TCapturedColor> color;
    if (FViaFileEnabled && FileReadPending) {
        // Cleared before the read: a read that yields no colour is not retried until the watcher
        // reports another change.
        FileReadPending = false;
        color = ReadExchangeFile();
        if (color) ConsoleNote("Via " + FExchangeFile);
    }
    if (FViaAPIEnabled && FBridge) {
        TCapturedColor api{};
        if (FBridge->GetColorCaptureState(api[0], api[1], api[2]) && api[0] >= 0 && api[0] <= 255 && api[1] >= 0 &&
            api[1] <= 255 && api[2] >= 0 && api[2] <= 255) {
            color = api;
            ConsoleNote("Via API");
        }
    }
    bool result = false;
    // FLast starts at -1, -1, -1, which no accepted colour equals, so even black is reported the
    // first time.
    if (color && *color != FLast) {
        FLast = *color;
        if (OnCapture) OnCapture((*color)[0], (*color)[1], (*color)[2]);
        char text[48];
        std::snprintf(text, sizeof text, "captured RGB %d %d %d", FLast[0], FLast[1], FLast[2]);
        ConsoleNote(text);
        result = true;
    }
    if (OnAfterProcess) OnAfterProcess();
    return result;
}

} // namespace quillora
