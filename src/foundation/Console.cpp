#include "foundation/Console.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <iostream>

#include "foundation/Formatting.h"
#include "foundation/GlobalPaths.h"

namespace quillora {

namespace {

std::atomic<TConsole*> GConsole{nullptr};

constexpr std::array<TConsoleRGB, 9> ConsoleColors = {{
    {0, 0, 0}, {255, 0, 0}, {0, 128, 0}, {0, 0, 255}, {192, 192, 192},
    {128, 128, 128}, {0, 0, 139}, {139, 0, 0}, {0, 100, 0}}};

} // namespace

TConsoleRGB ConsoleColorRGB(std::uint8_t colorCode)
{
    return colorCode < ConsoleColors.size() ? ConsoleColors[colorCode] : ConsoleColors[0];
}

TConsole* Console() { return GConsole.load(std::memory_order_acquire); }
void SetConsole(TConsole* console) { GConsole.store(console, std::memory_order_release); }

void ConsoleSay(const std::string& line)
{
    if (auto* c = Console()) c->Display(line);
}

void ConsoleNote(std::string_view line)
{
    if (auto* c = Console()) c->DisplayThreadSafe(line);
}

void ConsoleSayOrStderr(const std::string& line)
{
    if (auto* c = Console()) c->Display(line);
    else std::cerr << line << std::endl;
}

void ConsoleSayAndStderr(const std::string& line)
{
    if (auto* c = Console()) c->Display(line);
    std::cerr << line << std::endl;
}

TConsole::TConsole()
{
    FProgramVersionString = "Quillora x64 (v." + BuildDateText() + ")";
    const auto now = std::chrono::system_clock::now();
    FLines.push_back({FNextSerial++, "", FProgramVersionString + " - " + FormatShortDate(now) + " " + FormatTimeOfDay(now, false) + " started", 0});
}

void TConsole::AddLocked(std::string stamp, std::string text, std::uint8_t colorCode, bool noDuplicate)
{
    // Repeats are recognised by their text: a time stamp differs on every line.
    if (noDuplicate && !FLines.empty() && FLines.back().Text == text) {
        FLines.pop_back();
        ++FResetCount;
    }
    if (FCopyToStderr) std::fprintf(stderr, "%s%s\n", stamp.c_str(), text.c_str());
    FLines.push_back({FNextSerial++, std::move(stamp), std::move(text), colorCode});
}

void TConsole::NotifyChanged()
{
    std::function<void(TConsole&)> handler;
    {
        std::lock_guard lock(FHandlerLock);
        handler = FOnChanged;
    }
    if (handler) handler(*this);
}

void TConsole::SetOnChanged(std::function<void(TConsole&)> handler)
{
    std::lock_guard lock(FHandlerLock);
    FOnChanged = std::move(handler);
}

void TConsole::Display(std::string_view msg, std::uint8_t colorCode, bool noDuplicate)
{
    if (OnBeforeDisplay) OnBeforeDisplay(*this);
    bool added = false;
    {
        std::lock_guard lock(FLock);
        if (!FNowQuitting) {
            std::string stamp;
            if (FTimeStamped) stamp = "[" + FormatTimeOfDay(std::chrono::system_clock::now(), true) + "] ";
            AddLocked(std::move(stamp), std::string(msg), colorCode, noDuplicate);
            added = true;
        }
    }
    if (added) NotifyChanged();
    if (OnAfterDisplay) OnAfterDisplay(*this);
}

void TConsole::DebugMsg(std::string_view msg, std::uint8_t colorCode, bool noDuplicate)
{
    if (InDebugMode()) Display(msg, colorCode, noDuplicate);
}

void TConsole::DebugMsg_(std::string_view msg, std::uint8_t colorCode, bool noDuplicate)
{
    if (!InDebugMode()) return;
    Display(std::string(35, '-'), colorCode, noDuplicate);
    Display(msg, colorCode, noDuplicate);
}

void TConsole::DisplayThreadSafe(std::string_view msg)
{
    std::lock_guard lock(FLock);
    if (!FNowQuitting) FStringBuffer.emplace_back(msg);
}

void TConsole::FlushThreadBuffer()
{
    {
        std::lock_guard lock(FLock);
        if (FNowQuitting || FStringBuffer.empty()) return;
        // Buffered lines take the colour of the line before them, as text typed on after it would.
        const std::uint8_t color = FLines.empty() ? 0 : FLines.back().ColorCode;
        for (std::string& s : FStringBuffer) AddLocked("", std::move(s), color, false);
        FStringBuffer.clear();
    }
    NotifyChanged();
}

void TConsole::DisplayValue(std::string_view name, int v, std::uint8_t colorCode, bool noDuplicate)
{
    Display(std::string(name) + " = " + std::to_string(v), colorCode, noDuplicate);
}

void TConsole::DisplayValue(std::string_view name, bool v, std::uint8_t colorCode, bool noDuplicate)
{
    Display(std::string(name) + " = " + (v ? "True" : "False"), colorCode, noDuplicate);
}

void TConsole::DisplayValue(std::string_view name, float v, std::uint8_t colorCode, bool noDuplicate)
{
    if (noDuplicate) {
        // Only a reading of this very name is replaced: "MaxSpeed = 3.000" stays for "Speed".
        const std::string prefix = std::string(name) + " = ";
        std::lock_guard lock(FLock);
        if (!FNowQuitting && !FLines.empty() && FLines.back().Text.starts_with(prefix)) {
            FLines.pop_back();
            ++FResetCount;
        }
    }
    Display(FormatNameValue3(name, v), colorCode, false);
}

void TConsole::DisplayValueInt(std::string_view name, float v, bool noDuplicate)
{
    if (noDuplicate) {
        const std::string prefix = std::string(name) + " = ";
        std::lock_guard lock(FLock);
        if (!FNowQuitting && !FLines.empty() && FLines.back().Text.starts_with(prefix)) {
            FLines.pop_back();
            ++FResetCount;
        }
    }
    Display(FormatNameValueInt(name, v), 0, false);
}

void TConsole::DisplayVector(std::string_view name, const std::array<int, 4>& v)
{
    Display(std::string(name) + " (" + std::to_string(v[0]) + ", " + std::to_string(v[1]) + ", " +
            std::to_string(v[2]) + ", " + std::to_string(v[3]) + ")");
}

void TConsole::DisplayVector(std::string_view name, const std::array<float, 3>& v)
{
    Display(std::string(name) + " (" + FormatFixed(v[0], 2) + ", " + FormatFixed(v[1], 2) + ", " +
            FormatFixed(v[2], 2) + ")");
}

void TConsole::DisplayVector(std::string_view name, const std::array<float, 4>& v)
{
    Display(std::string(name) + " (" + FormatFixed(v[0], 2) + ", " + FormatFixed(v[1], 2) + ", " +
            FormatFixed(v[2], 2) + ", " + FormatFixed(v[3], 2) + ")");
}

void TConsole::SensorPulse(int id)
{
    DebugMsg("Sensor " + std::to_string(id), 3, false);
}

void TConsole::SlotDisplay(int slot, std::string_view msg)
{
    if (slot != 0) return;
    {
        std::lock_guard lock(FLock);
        FSlotText = std::string(msg);
    }
    NotifyChanged();
}

void TConsole::SlotDisplay(int slot, std::string_view name, float value)
{
    SlotDisplay(slot, std::string(name) + ":" + FormatFixed(value, 2));
}

std::string TConsole::SlotText(int slot) const
{
    std::lock_guard lock(FLock);
    return slot == 0 ? FSlotText : std::string();
}

std::string TConsole::GetStatusString(std::string_view prefix)
{
    std::lock_guard lock(FLock);
    FStatusString = std::string(prefix) + FSlotText + " " + FCaptionText;
    return FStatusString;
}

std::string TConsole::StatusString() const
{
    std::lock_guard lock(FLock);
    return FStatusString;
}

void TConsole::Clear()
{
    {
        std::lock_guard lock(FLock);
        FLines.clear();
        ++FResetCount;
    }
    NotifyChanged();
}

void TConsole::DeleteLastLine()
{
    {
        std::lock_guard lock(FLock);
        if (FLines.empty()) return;
        FLines.pop_back();
        ++FResetCount;
    }
    NotifyChanged();
}

std::string TConsole::MemoLastLine() const
{
    std::lock_guard lock(FLock);
    return FLines.empty() ? std::string() : FLines.back().Shown();
}

std::vector<TConsoleLine> TConsole::Lines() const
{
    std::lock_guard lock(FLock);
    return FLines;
}

std::vector<TConsoleLine> TConsole::LinesAfter(std::uint64_t serial) const
{
    std::lock_guard lock(FLock);
    const auto first = std::upper_bound(FLines.begin(), FLines.end(), serial,
                                        [](std::uint64_t s, const TConsoleLine& line) { return s < line.Serial; });
    return {first, FLines.end()};
}

std::size_t TConsole::LineCount() const
{
    std::lock_guard lock(FLock);
    return FLines.size();
}

std::uint64_t TConsole::ResetCount() const
{
    std::lock_guard lock(FLock);
    return FResetCount;
}

void TConsole::BeginUpdate()
{
    std::lock_guard lock(FLock);
    ++FUpdateDepth;
}

void TConsole::EndUpdate()
{
    bool done;
    {
        std::lock_guard lock(FLock);
        if (FUpdateDepth > 0) --FUpdateDepth;
        done = FUpdateDepth == 0;
    }
    if (done) NotifyChanged();
}

bool TConsole::Updating() const
{
    std::lock_guard lock(FLock);
    return FUpdateDepth > 0;
}

std::string TConsole::CaptionText() const
{
    std::lock_guard lock(FLock);
    return FCaptionText;
}

void TConsole::SetCaptionText(std::string_view value)
{
    {
        std::lock_guard lock(FLock);
        FCaptionText = std::string(value);
    }
    NotifyChanged();
}

std::string TConsole::Caption() const
{
    std::lock_guard lock(FLock);
    return FCaptionText + " [" + std::to_string(FLines.size()) + "]";
}

bool TConsole::TimeStamped() const { std::lock_guard lock(FLock); return FTimeStamped; }
void TConsole::SetTimeStamped(bool value) { std::lock_guard lock(FLock); FTimeStamped = value; }
bool TConsole::InDebugMode() const { std::lock_guard lock(FLock); return FInDebugMode; }
void TConsole::SetInDebugMode(bool value) { std::lock_guard lock(FLock); FInDebugMode = value; }
bool TConsole::NowQuitting() const { std::lock_guard lock(FLock); return FNowQuitting; }
void TConsole::SetNowQuitting(bool value) { std::lock_guard lock(FLock); FNowQuitting = value; }
bool TConsole::CopyToStderr() const { std::lock_guard lock(FLock); return FCopyToStderr; }
void TConsole::SetCopyToStderr(bool value) { std::lock_guard lock(FLock); FCopyToStderr = value; }

} // namespace quillora
