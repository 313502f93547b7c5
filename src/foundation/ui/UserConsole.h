#pragma once
// The user-facing log window ("User Console"), which shows the stylus data stream: a second
// console core with its own roll-up tool window. Pen code writes a line per pen packet, so the
// window takes new lines in one batch per tick instead of repainting for each line.
//
// Differs from the debug console: no time stamps, colour code 8 (and any unknown code) is black,
// DebugMsg and SensorPulse write nothing, Clear always clears the log, no start line, and every
// restore fades the window to 216 whatever fade was stored.

#include <memory>

#include "foundation/Console.h"
#include "foundation/ui/FormDockable.h"

class QMenu;
class QPlainTextEdit;
class QTimer;

namespace quillora {

class TConsoleLog;
class TMemIniFile;

class TUserConsole : public TFormDockableRollUp {
public:
    static constexpr int AppendTickMs = 50;  // new lines reach the log in one batch per tick

    explicit TUserConsole(QWidget* parent = nullptr);
    ~TUserConsole() override;

    // Connects the settings store, restores the placement and lets the console write again.
    void Init(TMemIniFile* appStorage);
    void RestoreState(const TMemIniFile& ini) override;

    void Display(std::string_view msg, std::uint8_t colorCode = 0, bool noDuplicate = false);
    void DebugMsg(std::string_view, std::uint8_t = 0, bool = false) {}  // nothing sets debug mode here
    void SensorPulse(int) {}
    void DisplayThreadSafe(std::string_view msg) { FCore.DisplayThreadSafe(msg); }
    void SlotDisplay(int slot, std::string_view msg) { FCore.SlotDisplay(slot, msg); }
    void Clear() { FCore.Clear(); }
    void BeginUpdate() { FCore.BeginUpdate(); }
    void EndUpdate() { FCore.EndUpdate(); }
    std::string MemoLastLine() const { return FCore.MemoLastLine(); }
    TConsole& Core() { return FCore; }

    // Brings the window up to date with the core at once (the tick does it otherwise).
    void Flush();
    QPlainTextEdit* Memo() const { return FMemo; }
    QString StatusText() const;
    QMenu* PopupMenu() const { return FPopupMenu; }

private:
    TConsole FCore;
    struct TLink;
    std::shared_ptr<TLink> FLink;
    std::unique_ptr<TConsoleLog> FLog;
    QPlainTextEdit* FMemo;
    QMenu* FPopupMenu;
    QTimer* FTimerBuffer;
    QTimer* FTimerAppend;
};

// The colour of a user-console line: codes 0 to 7 as in the debug console, anything else black.
TConsoleRGB UserConsoleColorRGB(std::uint8_t colorCode);

// Opens the stylus data stream: creates the user console on first use (initialised with the
// settings store), shows it, puts the format header into its status line and writes the
// instruction line. Returns the one window.
TUserConsole* OpenStylusDataStream(TMemIniFile* appStorage);
TUserConsole* UserConsole();  // null until first opened

} // namespace quillora
