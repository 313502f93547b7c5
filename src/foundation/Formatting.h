#pragma once
// Human-readable sizes, durations, dates and numbers; string helpers; the keyed scrambling of
// settings key names; numbered names. Numbers are written with "." as the decimal point and
// "," between thousands whatever the process locale (the window toolkit sets the locale).

#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quillora {

// Sizes, numbers and durations
std::string FormatByteSize(std::int64_t bytes);      // "1.5 GB", "1 KB", " bytes" for 0
std::string FormatMegabytes(int mb);                  // "1024 MB", "1.50 GB"
std::string FormatNumberGrouped(float value);         // "1,234,568"
std::string FormatDuration(double seconds);           // "1 day 1h", "an eternity"
std::string FormatNameValueInt(std::string_view name, float value);  // "Name = 2"
std::string FormatNameValue3(std::string_view name, float value);    // "Name = 1.500"
std::string FormatFixed(double value, int decimals);  // like "%.*f" in the C locale
// A decimal number as stored texts write it, whatever the process locale: "1.5", "-2", "+3e2",
// or "1,5" (a single comma and no point, as a decimal-comma system writes it). False, with value
// untouched, for anything else, for surrounding text and for a result that is not finite.
bool ParseDecimal(std::string_view text, double& value);
std::string Pluralize(std::int64_t count, std::string_view word);     // "1 day", "2 days"
std::string IntWithSuffix(std::int64_t count, std::string_view suffix);  // "5h"
std::string ColorToHexString(std::int32_t color);     // "$00FF8000"
std::string AsciiLowerCase(std::string_view text);    // A-Z to a-z, other bytes as they are
// The major and minor digits of a version text: "3.0" gives 30. Throws EQuilloraError when the
// first or third character is not a digit.
int VersionStringToNumber(std::string_view text);
// Continued-fraction approximation within accuracy: 0.5 gives 1/2. NaN gives 0/1.
void DecimalToFraction(double value, double& numerator, double& denominator, double accuracy);

// Dates in the program's own formats
std::string FormatShortDate(std::chrono::system_clock::time_point t);  // "yyyy.mm.dd", local time
// "hh:nn:ss", or "hh:nn:ss.zzz" with milliseconds; local time.
std::string FormatTimeOfDay(std::chrono::system_clock::time_point t, bool withMilliseconds);

// Settings for reading and writing dates in the program's own files. In the date picture d, dd,
// m, mm, yy, yyyy stand for day, month and year ("/" for DateSeparator); in the time picture h,
// hh, n, nn, s, ss for hours, minutes and seconds (":" for TimeSeparator); other characters
// stand for themselves.
struct TFormatSettings {
    std::string ShortDateFormat;
    std::string ShortTimeFormat;
    char DateSeparator = '-';
    char TimeSeparator = ':';
    char DecimalSeparator = '.';
    char ThousandSeparator = ',';
};
// The user's locale's number separators with the two pictures, date separator "-" and time
// separator ":".
TFormatSettings CreateFormatSettings(std::string_view shortDateFormat, std::string_view shortTimeFormat);
// Local time as the date picture, a blank and the time picture: "24-12-2026 18:05".
std::string DateTimeToStr(std::chrono::system_clock::time_point t, const TFormatSettings& settings);
// Reads what DateTimeToStr writes with the same settings (the time may be left out: midnight).
// False, with t unchanged, for any other text and for a date or time that does not exist.
bool TryStrToDateTime(std::string_view text, std::chrono::system_clock::time_point& t, const TFormatSettings& settings);

// Strings (case folding is ASCII)
bool StrContains(std::string_view subStr, std::string_view s, bool caseSensitive);
bool IsStringInList(std::string_view s, std::span<const std::string_view> values);
bool SameTextIgnoreCase(std::string_view a, std::string_view b);  // ASCII letters compared without case
std::string RemoveStringIgnoreCase(std::string_view s, std::string_view sub);
std::string RemoveStrings(std::string_view s, std::span<const std::string_view> subs);
enum class TReplaceFlag : unsigned { rfReplaceAll = 1, rfIgnoreCase = 2 };
void ReplaceInStrings(std::vector<std::string>& lines, std::string_view old, std::string_view newValue, unsigned flags);
std::string ExtractBetween(std::string_view s, std::string_view startMark, std::string_view endMark);
void RemoveEmptyLines(std::vector<std::string>& lines);  // blank after trimming blanks and controls
std::string Trim(std::string_view s);                  // blanks and control characters
std::string XmlEscaped(std::string_view s);            // & < > " as entities, for XML and HTML text

// "$4A$00": "$" and two upper-case hexadecimal digits per byte.
std::string BytesToHexString(std::span<const std::uint8_t> data);
// The reverse; throws EQuilloraError unless the text is whole "$hh" groups.
std::vector<std::uint8_t> HexStringToBytes(std::string_view s);
// Keyed scrambling of short names (the settings store hides one key name with it). Only the
// low byte of each character takes part; 6 characters of output per character of input.
std::string EncryptString(std::string_view s, std::uint16_t key);
// The reverse; throws EQuilloraError for text that EncryptString cannot have written.
std::string DecryptString(std::string_view s, std::uint16_t key);

// "Brush" with 1 gives "Brush (1)"; "Brush (2)" with 1 gives "Brush (3)".
std::string IncrementNameSuffix(std::string_view name, int n);
// The first IncrementNameSuffix(name, 1, 2, ...) not among items after the first item.
std::string UniqueItemName(std::string_view name, std::span<const std::string> items);

} // namespace quillora
