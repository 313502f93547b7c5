#pragma once
// The one logging sink of the program: a coloured log of lines that every part writes its
// progress notes, timings, warnings and errors to, and that the console window shows.
//
// Every operation is safe to call from any thread; the log, the thread buffer and the status
// line are each guarded by the console's lock. OnBeforeDisplay, OnAfterDisplay and OnChanged run
// on the thread that writes, outside the lock.

#include <array>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace quillora {

// Colour codes of the log: 0 black, 1 red, 2 green, 3 blue, 4 silver, 5 grey, 6 dark blue,
// 7 dark red, 8 dark green; any other code is black.
struct TConsoleRGB {
    std::uint8_t R, G, B;
    bool operator==(const TConsoleRGB&) const = default;
};
TConsoleRGB ConsoleColorRGB(std::uint8_t colorCode);

struct TConsoleLine {
    std::uint64_t Serial = 0;   // grows by one for every line ever added
    std::string Stamp;          // "[hh:mm:ss.zzz] " when time stamps were on, else empty
    std::string Text;           // the message as written
    std::uint8_t ColorCode = 0;
    std::string Shown() const { return Stamp + Text; }
};

class TConsole {
public:
    // The first line names the program, its build date and the start time.
    TConsole();
    TConsole(const TConsole&) = delete;
    TConsole& operator=(const TConsole&) = delete;

    // Adds msg as a line; with noDuplicate a last line of the same text (time stamps aside) is
    // replaced instead of repeated. Does nothing once NowQuitting is set.
    void Display(std::string_view msg, std::uint8_t colorCode = 0, bool noDuplicate = false);
    void DebugMsg(std::string_view msg, std::uint8_t colorCode = 0, bool noDuplicate = false);   // only InDebugMode
    void DebugMsg_(std::string_view msg, std::uint8_t colorCode = 0, bool noDuplicate = false);  // 35 "-" first
    // Hands a line to the buffer that FlushThreadBuffer moves into the log (no colour, no stamp).
    void DisplayThreadSafe(std::string_view msg);
    // Moves the buffered lines into the log in the order they were handed over; the window's
    // timer calls it once a second.
    void FlushThreadBuffer();

    void DisplayValue(std::string_view name, int v, std::uint8_t colorCode = 0, bool noDuplicate = false);
    void DisplayValue(std::string_view name, bool v, std::uint8_t colorCode = 0, bool noDuplicate = false);
    // With noDuplicate a last line "name = ..." for exactly this name is replaced.
    void DisplayValue(std::string_view name, float v, std::uint8_t colorCode = 0, bool noDuplicate = false);
    void DisplayValue(std::string_view name, double v, std::uint8_t colorCode = 0, bool noDuplicate = false)
    {
        DisplayValue(name, float(v), colorCode, noDuplicate);
    }
    void DisplayValueInt(std::string_view name, float v, bool noDuplicate = false);  // "%.0f", colour 0
    void DisplayValueDebug(std::string_view, float, std::uint8_t = 0, bool = false) {}  // writes nothing
    void DisplayVector(std::string_view name, const std::array<int, 4>& v);
    void DisplayVector(std::string_view name, const std::array<float, 3>& v);
    void DisplayVector(std::string_view name, const std::array<float, 4>& v);
    void SensorPulse(int id);

    // The status line has one panel, slot 0; other slots are ignored.
    void SlotDisplay(int slot, std::string_view msg);
    void SlotDisplay(int slot, std::string_view name, float value);
    std::string SlotText(int slot) const;
    // prefix + each panel's text + " " + CaptionText; also kept as StatusString().
    std::string GetStatusString(std::string_view prefix = {});
    std::string StatusString() const;

    void Clear();
    void DeleteLastLine();
    std::string MemoLastLine() const;       // as shown, stamp included; empty for an empty log
    std::vector<TConsoleLine> Lines() const;  // a copy of the log
    // The lines added after the one numbered serial: what a window showing the log up to serial
    // still lacks. Costs the lines copied, not the whole log.
    std::vector<TConsoleLine> LinesAfter(std::uint64_t serial) const;
    std::size_t LineCount() const;
    std::uint64_t ResetCount() const;       // grows whenever lines were removed, not appended
    // Repainting of the window is suspended between these (they nest).
    void BeginUpdate();
    void EndUpdate();
    bool Updating() const;

    std::string CaptionText() const;
    void SetCaptionText(std::string_view value);
    std::string Caption() const;            // CaptionText + " [<number of lines>]"
    const std::string& ProgramVersionString() const { return FProgramVersionString; }

    bool TimeStamped() const;
    void SetTimeStamped(bool value);
    bool InDebugMode() const;
    void SetInDebugMode(bool value);
    bool NowQuitting() const;
    void SetNowQuitting(bool value);
    // Every line added to the log is also written to stderr (the program runs with "debug").
    bool CopyToStderr() const;
    void SetCopyToStderr(bool value);

    // Observers: around each display of a line.
    std::function<void(TConsole&)> OnBeforeDisplay;
    std::function<void(TConsole&)> OnAfterDisplay;
    // Called after the log, the status line or the caption changed, on the thread that changed
    // it; the window refreshes itself from it. Safe to set while other threads write.
    void SetOnChanged(std::function<void(TConsole&)> handler);

private:
    void AddLocked(std::string stamp, std::string text, std::uint8_t colorCode, bool noDuplicate);
    void NotifyChanged();

    mutable std::mutex FLock;
    std::mutex FHandlerLock;
    std::function<void(TConsole&)> FOnChanged;
    std::vector<TConsoleLine> FLines;
    std::vector<std::string> FStringBuffer;
    std::uint64_t FNextSerial = 1;
    std::uint64_t FResetCount = 0;
    int FUpdateDepth = 0;
    std::string FCaptionText;
    std::string FProgramVersionString;
    std::string FSlotText;
    std::string FStatusString;
    bool FTimeStamped = false;
    bool FInDebugMode = false;
    bool FNowQuitting = false;
    bool FCopyToStderr = false;
};

// The program's console; null before start-up creates it and after it is gone, so callers
// check it: `if (auto* c = Console()) c->Display(...)`.
TConsole* Console();
void SetConsole(TConsole* console);

// A line on the program's console, when there is one: `ConsoleSay` from the GUI thread,
// `ConsoleNote` from any thread. `ConsoleSayOrStderr` falls back to standard error;
// `ConsoleSayAndStderr` writes both.
void ConsoleSay(const std::string& line);
void ConsoleNote(std::string_view line);
void ConsoleSayOrStderr(const std::string& line);
void ConsoleSayAndStderr(const std::string& line);

} // namespace quillora
