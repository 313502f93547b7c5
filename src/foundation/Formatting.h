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
std::string FormatByteSize(std::int64_t Bytes);      // "1.5 GB", "1 KB", " bytes" for 0
std::string FormatMegabytes(int MB);                  // "1024 MB", "1.50 GB"
std::string FormatNumberGrouped(float Value);         // "1,234,568"
std::string FormatDuration(double Seconds);           // "1 day 1h", "an eternity"
std::string FormatNameValueInt(std::string_view Name, float Value);  // "Name = 2"
std::string FormatNameValue3(std::string_view Name, float Value);    // "Name = 1.500"
std::string FormatFixed(double Value, int Decimals);  // like "%.*f" in the C locale
// A decimal number as stored texts write it, whatever the process locale: "1.5", "-2", "+3e2",
// or "1,5" (a single comma and no point, as a decimal-comma system writes it). False, with Value
// untouched, for anything else, for surrounding text and for a result that is not finite.
bool ParseDecimal(std::string_view Text, double& Value);
std::string Pluralize(std::int64_t Count, std::string_view Word);     // "1 day", "2 days"
std::string IntWithSuffix(std::int64_t Count, std::string_view Suffix);  // "5h"
std::string ColorToHexString(std::int32_t Color);     // "$00FF8000"
std::string AsciiLowerCase(std::string_view Text);    // A-Z to a-z, other bytes as they are
// The major and minor digits of a version text: "3.0" gives 30. Throws EQuilloraError when the
// first or third character is not a digit.
int VersionStringToNumber(std::string_view Text);
// Continued-fraction approximation within Accuracy: 0.5 gives 1/2. NaN gives 0/1.
void DecimalToFraction(double Value, double& Numerator, double& Denominator, double Accuracy);

// Dates in the program's own formats
std::string FormatShortDate(std::chrono::system_clock::time_point t);  // "yyyy.mm.dd", local time
// "hh:nn:ss", or "hh:nn:ss.zzz" with milliseconds; local time.
std::string FormatTimeOfDay(std::chrono::system_clock::time_point t, bool WithMilliseconds);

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
TFormatSettings CreateFormatSettings(std::string_view ShortDateFormat, std::string_view ShortTimeFormat);
// Local time as the date picture, a blank and the time picture: "24-12-2026 18:05".
std::string DateTimeToStr(std::chrono::system_clock::time_point t, const TFormatSettings& Settings);
// Reads what DateTimeToStr writes with the same settings (the time may be left out: midnight).
// False, with t unchanged, for any other text and for a date or time that does not exist.
bool TryStrToDateTime(std::string_view Text, std::chrono::system_clock::time_point& t, const TFormatSettings& Settings);

// Strings (case folding is ASCII)
bool StrContains(std::string_view SubStr, std::string_view S, bool CaseSensitive);
bool IsStringInList(std::string_view S, std::span<const std::string_view> Values);
bool SameTextIgnoreCase(std::string_view A, std::string_view B);  // ASCII letters compared without case
std::string RemoveStringIgnoreCase(std::string_view S, std::string_view Sub);
std::string RemoveStrings(std::string_view S, std::span<const std::string_view> Subs);
enum class TReplaceFlag : unsigned { rfReplaceAll = 1, rfIgnoreCase = 2 };
void ReplaceInStrings(std::vector<std::string>& Lines, std::string_view Old, std::string_view New, unsigned Flags);
std::string ExtractBetween(std::string_view S, std::string_view StartMark, std::string_view EndMark);
void RemoveEmptyLines(std::vector<std::string>& Lines);  // blank after trimming blanks and controls
std::string Trim(std::string_view S);                  // blanks and control characters

// "$4A$00": "$" and two upper-case hexadecimal digits per byte.
std::string BytesToHexString(std::span<const std::uint8_t> Data);
// The reverse; throws EQuilloraError unless the text is whole "$hh" groups.
std::vector<std::uint8_t> HexStringToBytes(std::string_view S);
// Keyed scrambling of short names (the settings store hides one key name with it). Only the
// low byte of each character takes part; 6 characters of output per character of input.
std::string EncryptString(std::string_view S, std::uint16_t Key);
// The reverse; throws EQuilloraError for text that EncryptString cannot have written.
std::string DecryptString(std::string_view S, std::uint16_t Key);

// "Brush" with 1 gives "Brush (1)"; "Brush (2)" with 1 gives "Brush (3)".
std::string IncrementNameSuffix(std::string_view Name, int N);
// The first IncrementNameSuffix(Name, 1, 2, ...) not among Items after the first item.
std::string UniqueItemName(std::string_view Name, std::span<const std::string> Items);

} // namespace quillora
