#pragma once
// Colours picked by a handheld colour-capture pen: its software rewrites a small exchange file
// ("ColorCapture.txt") whose first line is the colour, "RRGGBB" or "#RRGGBB" (a 12-character
// line carries it in its last six). A watcher on the file's folder marks it for reading; the
// next poll reads it once, and a colour other than the last raises OnCapture. A capture
// bridge library (none on this system; tests bring a simulated one) is the other route.

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class QFileSystemWatcher;

namespace quillora {

class IColorCaptureBridge {
public:
    virtual ~IColorCaptureBridge() = default;
    virtual int Init(bool multiThread) = 0;
    // True when a colour was captured since the last call.
    virtual bool GetColorCaptureState(int& r, int& g, int& b) = 0;
    virtual int Finalize() = 0;
};

using TCapturedColor = std::array<int, 3>;

// The colour of the exchange file's text: its first line, "RRGGBB" or "#RRGGBB" in hexadecimal
// digits of either case, the last six of a 12-character line; nothing for anything else.
std::optional<TCapturedColor> ExchangeFileColor(std::string_view text);

class TColorCapturer {
public:
    // Reading more than this of the exchange file is never needed.
    static constexpr int MaxExchangeBytes = 256;

    TColorCapturer();
    ~TColorCapturer();
    TColorCapturer(const TColorCapturer&) = delete;
    TColorCapturer& operator=(const TColorCapturer&) = delete;

    // The poll: true when a new colour was reported.
    bool ProcessInput();

    // The bridge route (null unloads it).
    void UseBridge(std::unique_ptr<IColorCaptureBridge> bridge);
    bool LibLoaded() const { return bool(FBridge); }
    bool ViaAPIEnabled() const { return FViaAPIEnabled; }
    void SetViaAPIEnabled(bool on) { FViaAPIEnabled = on && LibLoaded(); }

    // The file route: the file's folder is watched while it is on.
    const std::string& ExchangeFile() const { return FExchangeFile; }
    void SetExchangeFile(const std::string& path);
    bool ViaFileEnabled() const { return FViaFileEnabled; }
    void SetViaFileEnabled(bool on);
    bool FileReadPending = false;
    bool Watching() const;

    bool Enabled() const { return (FViaFileEnabled || FViaAPIEnabled) && !TempDisable; }
    bool TempDisable = false;
    // cmNone .. cmThreeColor (0..3): how many pans a captured colour loads; for the owner.
    int CaptureMode = 1;

    std::function<void(int r, int g, int b)> OnCapture;
    std::function<void()> OnBeforeProcess, OnAfterProcess;
    // The watched folder changed (the owner wakes its frame clock).
    std::function<void()> OnFileChanged;

private:
    void UpdateWatcher();
    std::optional<TCapturedColor> ReadExchangeFile() const;

    std::unique_ptr<IColorCaptureBridge> FBridge;
    std::unique_ptr<QFileSystemWatcher> FWatcher;
    std::string FExchangeFile;
    bool FViaFileEnabled = false, FViaAPIEnabled = false;
    TCapturedColor FLast{-1, -1, -1};
};

} // namespace quillora
