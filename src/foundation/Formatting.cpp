/*
 * Turns numbers, byte sizes, durations, dates, colours and raw bytes into text, parses several of
 * them back, and searches and edits strings. The functions keep no state between calls; what they
 * need comes in as arguments, such as the format settings that the date functions share. Dates
 * pass through one picture parser in both directions, so text written with some settings is read
 * by the same field rules. The scrambling pair works on top of the hex pair, and each side must
 * step its key in the same way. Comparisons that ignore case fold ASCII letters only. Bad input is
 * reported by a false result, an empty string or an EQuilloraError, depending on the function.
 */
#include "foundation/Formatting.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <locale>
#include <stdexcept>

#include "foundation/QuilloraError.h"

namespace quillora {

namespace {

// Folds a to z only and ignores the locale, so the bytes of multi-byte UTF-8 characters pass
// unchanged and the length stays the same.
char Upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

std::string UpperCase(std::string_view s)
{
    std::string out(s);
    for (char& c : out) c = Upper(c);
    return out;
}

// A picture of optional digits ("#" or "#.#"): rounded half away from zero, a zero decimal
// dropped, and no digit at all for a value that rounds to zero.
std::string FormatOptionalDigits(double value, int decimals)
{
    const double scale = decimals == 1 ? 10.0 : 1.0;
    // Rounding comes before the tests below, so they see the value that will be printed: 2.04
    // becomes 2.0 and prints as "2", while 2.25 becomes 2.3.
    const double r = std::round(value * scale) / scale;
    if (r == 0) return "";
    if (decimals == 1 && r != std::trunc(r)) return FormatFixed(r, 1);
    return FormatFixed(r, 0);
}

std::size_t FindIgnoreCase(std::string_view s, std::string_view sub, std::size_t from)
{
    // An empty pattern counts as not found. Callers that step on by the pattern's length would
    // otherwise stay at the same position forever.
    if (sub.empty()) return std::string_view::npos;
    for (std::size_t i = from; i + sub.size() <= s.size(); ++i) {
        std::size_t k = 0;
        while (k < sub.size() && Upper(s[i + k]) == Upper(sub[k])) ++k;
        if (k == sub.size()) return i;
    }
    return std::string_view::npos;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// localtime_r fills a structure owned by the caller, so calls on several threads do not share the
// static buffer that localtime uses.
std::tm LocalTime(std::chrono::system_clock::time_point t)
{
    const std::time_t tt = std::chrono::system_clock::to_time_t(t);
    std::tm tm{};
    localtime_r(&tt, &tm);
    return tm;
}

// UTF-8 to UTF-16 code units; malformed bytes stand for themselves.
std::vector<std::uint16_t> Utf16Units(std::string_view s)
{
    std::vector<std::uint16_t> out;
    for (std::size_t i = 0; i < s.size();) {
        const auto b0 = std::uint8_t(s[i]);
        char32_t cp = b0;
        std::size_t len = 1;
        // The lead byte and the number of bytes left choose the length. A lead byte cut off by the
        // end of the text matches no branch and keeps length 1, so nothing is read past the end
        // and the loop still advances. For example, C3 A9 gives (3 << 6) | 0x29 = 0xE9.
        if (b0 >= 0xC0 && b0 < 0xE0 && i + 1 < s.size()) { cp = ((b0 & 0x1F) << 6) | (s[i + 1] & 0x3F); len = 2; }
        else if (b0 >= 0xE0 && b0 < 0xF0 && i + 2 < s.size()) { cp = ((b0 & 0x0F) << 12) | ((s[i + 1] & 0x3F) << 6) | (s[i + 2] & 0x3F); len = 3; }
        else if (b0 >= 0xF0 && i + 3 < s.size()) { cp = ((b0 & 0x07) << 18) | ((s[i + 1] & 0x3F) << 12) | ((s[i + 2] & 0x3F) << 6) | (s[i + 3] & 0x3F); len = 4; }
        i += len;
        if (cp >= 0x10000) {
            // Code points above 0xFFFF need a surrogate pair: U+1F600 less 0x10000 is 0xF600,
            // which splits into D83D and DE00.
            cp -= 0x10000;
            out.push_back(std::uint16_t(0xD800 + (cp >> 10)));
            out.push_back(std::uint16_t(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(std::uint16_t(cp));
        }
    }
    return out;
}

} // namespace

std::string FormatFixed(double value, int decimals)
{
    // The largest double has 309 digits before the point, which leaves room for a sign, the point
    // and nearly 200 decimals.
    char buf[512];
    // to_chars ignores the locale, so the separator is a point everywhere. It rounds the exact
    // binary value and sends a tie to the even digit: 2.5 with no decimals gives "2".
    const auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    if (ec != std::errc()) return std::isnan(value) ? "NAN" : (value < 0 ? "-INF" : "INF");
    return std::string(buf, ptr);
}

// Accepts a point or a single comma as decimal separator, whatever the locale. The whole text must
// be a number, with no spaces around it; on failure value keeps its old content.
bool ParseDecimal(std::string_view text, double& value)
{
    std::string number(text);
    if (number.find('.') == std::string::npos) {
        // A lone comma is taken as the decimal separator, so "1,234" is 1.234 and not a grouped
        // thousand. With two commas, or a comma beside a point, nothing is replaced and parsing
        // stops at the comma, which makes the text invalid.
        const std::size_t comma = number.find(',');
        if (comma != std::string::npos && number.find(',', comma + 1) == std::string::npos) number[comma] = '.';
    }
    const char* first = number.data();
    const char* last = first + number.size();
    // from_chars accepts a leading minus but no plus.
    if (first != last && *first == '+') ++first;
    if (first == last) return false;
    double parsed = 0.0;
    const auto [end, ec] = std::from_chars(first, last, parsed, std::chars_format::general);
    // from_chars also reads words such as "inf" and "nan", hence the test for a finite result.
    if (ec != std::errc() || end != last || !std::isfinite(parsed)) return false;
    value = parsed;
    return true;
}

std::string FormatByteSize(std::int64_t bytes)
{
    // KB and MB are binary steps, but GB and TB are 1000 of the unit below. The figure in front of
    // MB or GB therefore never exceeds 1000.
    constexpr double KB = 1024.0, MB = 1024.0 * 1024.0, GB = 1000.0 * MB, TB = 1000.0 * GB;
    const double b = double(bytes);
    // The comparisons are strict, so a size of exactly one unit stays in the smaller one: 1024
    // gives "1024 bytes", and 1536 gives "2 KB".
    if (b > TB) return FormatOptionalDigits(b / TB, 1) + " TB";
    if (b > GB) return FormatOptionalDigits(b / GB, 1) + " GB";
    if (b > MB) return FormatOptionalDigits(b / MB, 0) + " MB";
    if (b > KB) return FormatOptionalDigits(b / KB, 0) + " KB";
    return FormatOptionalDigits(b, 0) + " bytes";
}

// Up to and including 1024 the value stays in whole megabytes; above that it gets two decimals, so
// 1536 gives "1.50 GB".
std::string FormatMegabytes(int mb)
{
    if (mb <= 1024) return std::to_string(mb) + " MB";
    return FormatFixed(mb / 1024.0, 2) + " GB";
}

std::string FormatNumberGrouped(float value)
{
    std::string digits = FormatFixed(std::round(double(value)), 0);
    // The sign is taken off before grouping so that it does not count as a digit. This also turns
    // "-0", which a value like -0.3 rounds to, into "0".
    const bool negative = !digits.empty() && digits[0] == '-';
    if (negative) digits.erase(0, 1);
    if (digits == "0") return "0";
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes where the number of digits still to come is a multiple of three: 1234567
        // gets one before index 1 and index 4, giving 1,234,567.
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return negative ? "-" + out : out;
}

// Only a count of exactly 1 takes the singular, so zero gives "0 weeks". The plural is a plain
// "s", so the word must form its plural that way.
std::string Pluralize(std::int64_t count, std::string_view word)
{
    return std::to_string(count) + " " + std::string(word) + (count == 1 ? "" : "s");
}

std::string IntWithSuffix(std::int64_t count, std::string_view suffix)
{
    return std::to_string(count) + std::string(suffix);
}

// Splits the time into units from the largest down, then shows the largest non-zero unit and,
// except for minutes and seconds, the one below it. The rest is dropped, not rounded: 93784
// seconds are 1 day, 2 hours, 3 minutes and 4 seconds and give "1 day 2h". A year counts as 365
// days.
std::string FormatDuration(double secondsValue)
{
    constexpr double Year = 365.0 * 86400.0;
    // Beyond 64-bit whole years (or not a number at all) there is nothing sensible to count.
    if (!std::isfinite(secondsValue) || std::fabs(secondsValue / Year) >= 9.2e18) return "an eternity";
    const auto years = std::int64_t(std::trunc(secondsValue / Year));
    double r = secondsValue - double(years) * Year;
    const auto weeks = std::int64_t(std::trunc(r / 604800));
    r -= double(weeks) * 604800;
    const auto days = std::int64_t(std::trunc(r / 86400));
    r -= double(days) * 86400;
    const auto hours = std::int64_t(std::trunc(r / 3600));
    r -= double(hours) * 3600;
    const auto minutes = std::int64_t(std::trunc(r / 60));
    r -= double(minutes) * 60;
    const auto seconds = std::int64_t(std::trunc(r));

    // The largest limit must be tested first, since each later test is also true for greater
    // values. Here 12600 years give 12.6, shown as "13 millennia".
    if (years > 5000) return FormatFixed(std::nearbyint(double(years) / 1000), 0) + " millennia";
    if (years > 500) return FormatFixed(std::nearbyint(double(years) / 100), 0) + " centuries";
    if (years >= 1) return Pluralize(years, "year") + " " + Pluralize(weeks, "week");
    if (weeks >= 1) return Pluralize(weeks, "week") + " " + Pluralize(days, "day");
    if (days >= 1) return Pluralize(days, "day") + " " + IntWithSuffix(hours, "h");
    if (hours >= 1) return IntWithSuffix(hours, "h") + " " + IntWithSuffix(minutes, "m");
    if (minutes >= 1) return IntWithSuffix(minutes, "m");
    return IntWithSuffix(seconds, "s");
}

std::string FormatNameValueInt(std::string_view name, float value)
{
    return std::string(name) + " = " + FormatFixed(value, 0);
}

std::string FormatNameValue3(std::string_view name, float value)
{
    return std::string(name) + " = " + FormatFixed(value, 3);
}

std::string ColorToHexString(std::int32_t color)
{
    static const char Digits[] = "0123456789ABCDEF";
    std::string out = "$";
    // Working on the unsigned value keeps the shifts free of sign bits. The result always has
    // eight digits, so -1 gives "$FFFFFFFF".
    const auto v = std::uint32_t(color);
    for (int shift = 28; shift >= 0; shift -= 4) out += Digits[(v >> shift) & 0xF];
    return out;
}

// Reads only the characters at index 0 and 2, so "2.5" gives 25. The separator and anything after
// the third character are not looked at. "12.3" throws, because its third character is the point.
int VersionStringToNumber(std::string_view text)
{
    auto digit = [&text](std::size_t i) {
        if (i >= text.size() || text[i] < '0' || text[i] > '9')
            throw EQuilloraError("\"" + std::string(text) + "\" is not a version number");
        return text[i] - '0';
    };
    return digit(0) * 10 + digit(2);
}

// Builds the denominator from the continued fraction of the value and takes the nearest whole
// numerator for it, until the error is below accuracy. For 0.75 the first term gives 1/1 with an
// error of 0.25, and the second gives denominator 3 * 1 + 1 = 4 and numerator 3. The sign is set
// aside and returned on the numerator.
void DecimalToFraction(double value, double& numerator, double& denominator, double accuracy)
{
    if (std::isnan(value)) {  // no fraction approaches it; the loop below would never end
        numerator = 0;
        denominator = 1;
        return;
    }
    const double sign = value < 0 ? -1.0 : 1.0;
    const double v = std::fabs(value);
    // Whole values must leave here: they have no fractional part, and the first step of the loop
    // would divide by zero.
    if (v == std::trunc(v)) {
        numerator = v * sign;
        denominator = 1;
        return;
    }
    if (v < 1e-19) {
        numerator = sign;
        denominator = 1e19;
        return;
    }
    if (v > 1e19) {
        numerator = sign * 1e19;
        denominator = 1;
        return;
    }
    double den = 1, prev = 0, z = v, num = 0;
    // A double's continued fraction ends within a few dozen terms; the cap guards Accuracy 0.
    for (int i = 0; i < 64; ++i) {
        z = 1 / (z - std::trunc(z));
        const double d = den;
        // The next denominator is the current one times the new term plus the previous one, which
        // is why the old value is saved in d first.
        den = den * std::trunc(z) + prev;
        num = std::trunc(v * den + 0.5);
        if (std::fabs(v - num / den) < accuracy) break;
        prev = d;
        // A whole z ends the expansion; another pass would divide by zero.
        if (z == std::trunc(z)) break;
    }
    numerator = sign * num;
    denominator = den;
}

std::string FormatShortDate(std::chrono::system_clock::time_point t)
{
    const std::tm tm = LocalTime(t);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d.%02d.%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
    return buf;
}

std::string FormatTimeOfDay(std::chrono::system_clock::time_point t, bool withMilliseconds)
{
    const std::tm tm = LocalTime(t);
    char buf[32];
    if (withMilliseconds) {
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count() % 1000;
        // The remainder takes the sign of the dividend, so it can be negative for times before
        // 1970; adding 1000 brings it into the range the three digits can show.
        std::snprintf(buf, sizeof buf, "%02d:%02d:%02d.%03d", tm.tm_hour, tm.tm_min, tm.tm_sec, int(ms < 0 ? ms + 1000 : ms));
    } else {
        std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
    }
    return buf;
}

// Takes the number separators from the user's locale, but the date and time separators are fixed
// here, and the pictures come from the caller.
TFormatSettings CreateFormatSettings(std::string_view shortDateFormat, std::string_view shortTimeFormat)
{
    TFormatSettings fs;
    try {
        // The empty name selects the locale set in the environment; the constructor throws
        // runtime_error when the system does not have it.
        const std::locale user("");
        const auto& punct = std::use_facet<std::numpunct<char>>(user);
        fs.DecimalSeparator = punct.decimal_point();
        fs.ThousandSeparator = punct.thousands_sep();
    } catch (const std::runtime_error&) {
        // No usable user locale: the defaults stand.
    }
    fs.ShortDateFormat = shortDateFormat;
    fs.ShortTimeFormat = shortTimeFormat;
    fs.DateSeparator = '-';
    fs.TimeSeparator = ':';
    return fs;
}

namespace {

// One field of a date or time picture: its letter and how many times it is repeated.
struct TPictureField {
    char Letter;   // 'd', 'm', 'y', 'h', 'n', 's', or 0 for a literal character
    // Length of the run of equal letters, which decides the width; 0 for a literal.
    int Count;
    char Literal;
};

// Groups runs of the same letter, in either case, into fields; any other character becomes a
// literal, with '/' and ':' replaced by the given separators. With '-' for the slash, "yyyy/mm/dd"
// gives y4, '-', m2, '-', d2. Minutes are 'n', because 'm' is the month.
std::vector<TPictureField> ParsePicture(std::string_view picture, char slash, char colon)
{
    std::vector<TPictureField> fields;
    for (std::size_t i = 0; i < picture.size();) {
        const char c = char(std::tolower(static_cast<unsigned char>(picture[i])));
        if (c == 'd' || c == 'm' || c == 'y' || c == 'h' || c == 'n' || c == 's') {
            std::size_t j = i;
            while (j < picture.size() && std::tolower(static_cast<unsigned char>(picture[j])) == c) ++j;
            fields.push_back({c, int(j - i), 0});
            i = j;
        } else {
            fields.push_back({0, 0, picture[i] == '/' ? slash : picture[i] == ':' ? colon : picture[i]});
            ++i;
        }
    }
    return fields;
}

int FieldValue(const std::tm& tm, char letter)
{
    switch (letter) {
    case 'd': return tm.tm_mday;
    case 'm': return tm.tm_mon + 1;
    case 'y': return tm.tm_year + 1900;
    case 'h': return tm.tm_hour;
    case 'n': return tm.tm_min;
    default: return tm.tm_sec;
    }
}

void WritePicture(std::string& out, const std::tm& tm, const std::vector<TPictureField>& fields)
{
    for (const TPictureField& f : fields) {
        if (f.Letter == 0) {
            out += f.Literal;
            continue;
        }
        int v = FieldValue(tm, f.Letter);
        int width = f.Count >= 2 ? 2 : 1;
        if (f.Letter == 'y') {
            // Three or more letters give a four-digit year, fewer give the last two digits.
            // ReadPicture uses the same limit.
            width = f.Count >= 3 ? 4 : 2;
            if (width == 2) v %= 100;
        }
        char buf[16];
        std::snprintf(buf, sizeof buf, "%0*d", width, v);
        out += buf;
    }
}

// Reads the fields of one picture from text at pos into tm; false for text that does not fit.
bool ReadPicture(std::string_view text, std::size_t& pos, std::tm& tm, const std::vector<TPictureField>& fields)
{
    for (const TPictureField& f : fields) {
        if (f.Letter == 0) {
            if (pos >= text.size() || text[pos] != f.Literal) return false;
            ++pos;
            continue;
        }
        // Takes as many digits as it finds up to the limit, so "7" fits a "dd" field too. The
        // limit also separates fields with no literal between them: "0307" read by "ddmm" is day
        // 3, month 7.
        const std::size_t maxDigits = f.Letter == 'y' ? (f.Count >= 3 ? 4 : 2) : 2;
        std::size_t n = 0;
        int v = 0;
        while (n < maxDigits && pos + n < text.size() && text[pos + n] >= '0' && text[pos + n] <= '9')
            v = v * 10 + (text[pos + n++] - '0');
        if (n == 0) return false;
        pos += n;
        switch (f.Letter) {
        case 'd': tm.tm_mday = v; break;
        case 'm': tm.tm_mon = v - 1; break;
        // A two-digit year is placed in 2000 to 2099.
        case 'y': tm.tm_year = (f.Count >= 3 ? v : 2000 + v) - 1900; break;
        case 'h': tm.tm_hour = v; break;
        case 'n': tm.tm_min = v; break;
        default: tm.tm_sec = v; break;
        }
    }
    return true;
}

} // namespace

// Joins the date and the time with a single space, which is the separator TryStrToDateTime
// expects.
std::string DateTimeToStr(std::chrono::system_clock::time_point t, const TFormatSettings& settings)
{
    const std::tm tm = LocalTime(t);
    std::string out;
    WritePicture(out, tm, ParsePicture(settings.ShortDateFormat, settings.DateSeparator, settings.TimeSeparator));
    out += ' ';
    WritePicture(out, tm, ParsePicture(settings.ShortTimeFormat, settings.DateSeparator, settings.TimeSeparator));
    return out;
}

// Reads a local date and an optional time after one space; without the time the result is
// midnight. Trailing text is refused, and t is set only on success.
bool TryStrToDateTime(std::string_view text, std::chrono::system_clock::time_point& t, const TFormatSettings& settings)
{
    std::tm tm{};
    // Start values for fields the picture does not contain. A zeroed structure would have day 0,
    // which is not a date.
    tm.tm_mday = 1;
    tm.tm_year = 70;
    std::size_t pos = 0;
    if (!ReadPicture(text, pos, tm, ParsePicture(settings.ShortDateFormat, settings.DateSeparator, settings.TimeSeparator)))
        return false;
    if (pos < text.size()) {
        if (text[pos] != ' ') return false;
        ++pos;
        if (!ReadPicture(text, pos, tm, ParsePicture(settings.ShortTimeFormat, settings.DateSeparator, settings.TimeSeparator)))
            return false;
    }
    if (pos != text.size()) return false;
    // Only dates and times that exist: mktime would carry 31-02 over into March.
    const std::tm asRead = tm;
    if (tm.tm_mon < 0 || tm.tm_mon > 11 || tm.tm_mday < 1 || tm.tm_hour > 23 || tm.tm_min > 59 || tm.tm_sec > 59)
        return false;
    // A negative value lets mktime work out whether daylight saving time applies on that date.
    tm.tm_isdst = -1;
    const std::time_t tt = std::mktime(&tm);
    // mktime moves a day that does not exist into the next month, so any difference from the
    // fields as read means the date was not real.
    if (tt == std::time_t(-1) || tm.tm_mday != asRead.tm_mday || tm.tm_mon != asRead.tm_mon || tm.tm_year != asRead.tm_year)
        return false;
    t = std::chrono::system_clock::from_time_t(tt);
    return true;
}

// An empty subStr is found in every text, in both modes.
bool StrContains(std::string_view subStr, std::string_view s, bool caseSensitive)
{
    if (caseSensitive) return s.find(subStr) != std::string_view::npos;
    return UpperCase(s).find(UpperCase(subStr)) != std::string::npos;
}

bool IsStringInList(std::string_view s, std::span<const std::string_view> values)
{
    return std::find(values.begin(), values.end(), s) != values.end();
}

bool SameTextIgnoreCase(std::string_view a, std::string_view b)
{
    // The lengths must be compared first, because equal reads as many characters from b as a has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Upper(x) == Upper(y); });
}

// Makes one pass from left to right and does not search the joined result again: removing "ab"
// from "aabb" leaves "ab". An empty sub leaves the text as it is.
std::string RemoveStringIgnoreCase(std::string_view s, std::string_view sub)
{
    std::string out;
    std::size_t pos = 0;
    for (std::size_t hit; (hit = FindIgnoreCase(s, sub, pos)) != std::string_view::npos; pos = hit + sub.size())
        out += s.substr(pos, hit - pos);
    out += s.substr(pos);
    return out;
}

// The texts are removed in the order given, so a later one can also match where an earlier removal
// joined two pieces.
std::string RemoveStrings(std::string_view s, std::span<const std::string_view> subs)
{
    std::string out(s);
    for (std::string_view sub : subs) out = RemoveStringIgnoreCase(out, sub);
    return out;
}

// Changes the lines in place, replacing the first hit in each line or, with rfReplaceAll, every
// one. The views old and newValue must not point into lines, whose strings are overwritten on the
// way.
void ReplaceInStrings(std::vector<std::string>& lines, std::string_view old, std::string_view newValue, unsigned flags)
{
    // An empty pattern would be found at the same position again and again.
    if (old.empty()) return;
    const bool all = flags & unsigned(TReplaceFlag::rfReplaceAll);
    const bool ignoreCase = flags & unsigned(TReplaceFlag::rfIgnoreCase);
    for (std::string& line : lines) {
        std::string out;
        std::size_t pos = 0;
        for (;;) {
            const std::size_t hit = ignoreCase ? FindIgnoreCase(line, old, pos) : line.find(old, pos);
            if (hit == std::string::npos) break;
            out += line.substr(pos, hit - pos);
            out += newValue;
            // The search goes on in the old line behind the hit, so a newValue that contains old
            // is not replaced again.
            pos = hit + old.size();
            if (!all) break;
        }
        out += line.substr(pos);
        line = std::move(out);
    }
}

// Returns the text between the first startMark and the next endMark behind it, so both marks may
// be the same. A missing mark and an empty content both give "".
std::string ExtractBetween(std::string_view s, std::string_view startMark, std::string_view endMark)
{
    const std::size_t start = s.find(startMark);
    if (start == std::string_view::npos) return "";
    const std::size_t from = start + startMark.size();
    const std::size_t end = s.find(endMark, from);
    if (end == std::string_view::npos) return "";
    return std::string(s.substr(from, end - from));
}

// Strips spaces and all control characters, tabs and line ends included. The unsigned cast
// matters: as signed chars, UTF-8 bytes from 0x80 up would be negative and be cut off too.
std::string Trim(std::string_view s)
{
    while (!s.empty() && std::uint8_t(s.front()) <= ' ') s.remove_prefix(1);
    while (!s.empty() && std::uint8_t(s.back()) <= ' ') s.remove_suffix(1);
    return std::string(s);
}

// Escapes in a single pass, so the ampersands it writes are not escaped again, but text that is
// already escaped will be. Apostrophes stay as they are, so attribute values need double quotes.
std::string XmlEscaped(std::string_view s)
{
    std::string out;
    for (char c : s) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

// Lines that hold only blanks or control characters count as empty.
void RemoveEmptyLines(std::vector<std::string>& lines)
{
    std::erase_if(lines, [](const std::string& l) { return Trim(l).empty(); });
}

// Writes each byte as "$" and two capital digits, so 1F A0 becomes "$1F$A0". HexStringToBytes
// reads this form back.
std::string BytesToHexString(std::span<const std::uint8_t> data)
{
    static const char Digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(data.size() * 3);
    for (std::uint8_t b : data) {
        out += '$';
        out += Digits[b >> 4];
        out += Digits[b & 0xF];
    }
    return out;
}

std::vector<std::uint8_t> HexStringToBytes(std::string_view s)
{
    // The text comes from user-editable settings files: anything but whole "$hh" groups is refused.
    if (s.size() % 3 != 0) throw EQuilloraError("Hex text has a length that is not a multiple of 3");
    std::vector<std::uint8_t> out;
    out.reserve(s.size() / 3);
    for (std::size_t i = 0; i < s.size(); i += 3) {
        // The length check above guarantees that both digits exist in every group.
        const int hi = HexDigit(s[i + 1]), lo = HexDigit(s[i + 2]);
        if (s[i] != '$' || hi < 0 || lo < 0)
            throw EQuilloraError("Hex text has an invalid group \"" + std::string(s.substr(i, 3)) + "\"");
        out.push_back(std::uint8_t(hi * 16 + lo));
    }
    return out;
}

// XORs the low byte of each UTF-16 unit with the high byte of a running key and writes the result
// as two bytes, low one first, so each unit takes six characters. 'A' with key 0x1234 gives 0x41 ^
// 0x12 = 0x53, written "$53$00". Characters up to U+00FF come back from DecryptString.
std::string EncryptString(std::string_view s, std::uint16_t key)
{
    std::vector<std::uint8_t> bytes;
    for (std::uint16_t c : Utf16Units(s)) {
        const auto out = std::uint16_t((c & 0xFF) ^ (key >> 8));
        // The key is fed by the scrambled value, which the reader also has, and is cut to 16 bits.
        // From 0x1234 and 0x53 it becomes 0x143A. Any change here must be made in DecryptString
        // too, or stored texts no longer read back.
        key = std::uint16_t((out + key) * 607u + 75297u);
        bytes.push_back(std::uint8_t(out & 0xFF));
        bytes.push_back(std::uint8_t(out >> 8));
    }
    return BytesToHexString(bytes);
}

// Reverses EncryptString when given the same starting key. A different key raises no error but
// gives other text; only a malformed length or hex group throws.
std::string DecryptString(std::string_view s, std::uint16_t key)
{
    if (s.empty()) return "";
    if (s.size() % 6 != 0) throw EQuilloraError("Scrambled text has a length that is not a multiple of 6");
    const std::vector<std::uint8_t> bytes = HexStringToBytes(s);
    std::string out;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const auto c = std::uint16_t(bytes[i] | (bytes[i + 1] << 8));
        const auto plain = std::uint8_t((c & 0xFF) ^ (key >> 8));
        key = std::uint16_t((c + key) * 607u + 75297u);
        // The low byte of a character: Latin-1, written back as UTF-8.
        if (plain < 0x80) {
            out += char(plain);
        } else {
            // Two bytes are enough for values up to 0xFF: 0xE9 becomes C3 A9.
            out += char(0xC0 | (plain >> 6));
            out += char(0x80 | (plain & 0x3F));
        }
    }
    return out;
}

// Adds nValue to a suffix of one digit from 1 to 9, or else appends a new suffix: with 1, "Plan
// (2)" gives "Plan (3)" and "Plan" gives "Plan (1)". A longer number is not recognised, so "Plan
// (12)" gives "Plan (12) (1)".
std::string IncrementNameSuffix(std::string_view name, int nValue)
{
    const std::size_t n = name.size();
    if (n >= 4 && name[n - 4] == ' ' && name[n - 3] == '(' && name[n - 2] >= '1' && name[n - 2] <= '9' && name[n - 1] == ')')
        return std::string(name.substr(0, n - 4)) + " (" + std::to_string(name[n - 2] - '0' + nValue) + ")";
    return std::string(name) + " (" + std::to_string(nValue) + ")";
}

// Tries rising numbers until a name is free, so the result always carries a suffix, even if the
// plain name is unused. Each n gives a different candidate, so a finite list ends the loop.
std::string UniqueItemName(std::string_view name, std::span<const std::string> items)
{
    for (int n = 1;; ++n) {
        std::string candidate = IncrementNameSuffix(name, n);
        // The first item is not compared. The size test comes first because begin() + 1 would be
        // out of range for an empty list.
        const bool taken = items.size() > 1 && std::find(items.begin() + 1, items.end(), candidate) != items.end();
        if (!taken) return candidate;
    }
}

// Changes A to Z only, whatever the locale, so other UTF-8 characters keep their bytes.
std::string AsciiLowerCase(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return out;
}

} // namespace quillora
