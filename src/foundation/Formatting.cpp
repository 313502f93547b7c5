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
    const double r = std::round(value * scale) / scale;
    if (r == 0) return "";
    if (decimals == 1 && r != std::trunc(r)) return FormatFixed(r, 1);
    return FormatFixed(r, 0);
}

std::size_t FindIgnoreCase(std::string_view s, std::string_view sub, std::size_t from)
{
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
        if (b0 >= 0xC0 && b0 < 0xE0 && i + 1 < s.size()) { cp = ((b0 & 0x1F) << 6) | (s[i + 1] & 0x3F); len = 2; }
        else if (b0 >= 0xE0 && b0 < 0xF0 && i + 2 < s.size()) { cp = ((b0 & 0x0F) << 12) | ((s[i + 1] & 0x3F) << 6) | (s[i + 2] & 0x3F); len = 3; }
        else if (b0 >= 0xF0 && i + 3 < s.size()) { cp = ((b0 & 0x07) << 18) | ((s[i + 1] & 0x3F) << 12) | ((s[i + 2] & 0x3F) << 6) | (s[i + 3] & 0x3F); len = 4; }
        i += len;
        if (cp >= 0x10000) {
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

std::string FormatFixed(double Value, int Decimals)
{
    char buf[512];
    const auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, Value, std::chars_format::fixed, Decimals);
    if (ec != std::errc()) return std::isnan(Value) ? "NAN" : (Value < 0 ? "-INF" : "INF");
    return std::string(buf, ptr);
}

bool ParseDecimal(std::string_view Text, double& Value)
{
    std::string number(Text);
    if (number.find('.') == std::string::npos) {
        const std::size_t comma = number.find(',');
        if (comma != std::string::npos && number.find(',', comma + 1) == std::string::npos) number[comma] = '.';
    }
    const char* first = number.data();
    const char* last = first + number.size();
    if (first != last && *first == '+') ++first;
    if (first == last) return false;
    double parsed = 0.0;
    const auto [end, ec] = std::from_chars(first, last, parsed, std::chars_format::general);
    if (ec != std::errc() || end != last || !std::isfinite(parsed)) return false;
    Value = parsed;
    return true;
}

std::string FormatByteSize(std::int64_t Bytes)
{
    constexpr double KB = 1024.0, MB = 1024.0 * 1024.0, GB = 1000.0 * MB, TB = 1000.0 * GB;
    const double b = double(Bytes);
    if (b > TB) return FormatOptionalDigits(b / TB, 1) + " TB";
    if (b > GB) return FormatOptionalDigits(b / GB, 1) + " GB";
    if (b > MB) return FormatOptionalDigits(b / MB, 0) + " MB";
    if (b > KB) return FormatOptionalDigits(b / KB, 0) + " KB";
    return FormatOptionalDigits(b, 0) + " bytes";
}

std::string FormatMegabytes(int MB)
{
    if (MB <= 1024) return std::to_string(MB) + " MB";
    return FormatFixed(MB / 1024.0, 2) + " GB";
}

std::string FormatNumberGrouped(float Value)
{
    std::string digits = FormatFixed(std::round(double(Value)), 0);
    const bool negative = !digits.empty() && digits[0] == '-';
    if (negative) digits.erase(0, 1);
    if (digits == "0") return "0";
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return negative ? "-" + out : out;
}

std::string Pluralize(std::int64_t Count, std::string_view Word)
{
    return std::to_string(Count) + " " + std::string(Word) + (Count == 1 ? "" : "s");
}

std::string IntWithSuffix(std::int64_t Count, std::string_view Suffix)
{
    return std::to_string(Count) + std::string(Suffix);
}

std::string FormatDuration(double Seconds)
{
    constexpr double Year = 365.0 * 86400.0;
    // Beyond 64-bit whole years (or not a number at all) there is nothing sensible to count.
    if (!std::isfinite(Seconds) || std::fabs(Seconds / Year) >= 9.2e18) return "an eternity";
    const auto years = std::int64_t(std::trunc(Seconds / Year));
    double r = Seconds - double(years) * Year;
    const auto weeks = std::int64_t(std::trunc(r / 604800));
    r -= double(weeks) * 604800;
    const auto days = std::int64_t(std::trunc(r / 86400));
    r -= double(days) * 86400;
    const auto hours = std::int64_t(std::trunc(r / 3600));
    r -= double(hours) * 3600;
    const auto minutes = std::int64_t(std::trunc(r / 60));
    r -= double(minutes) * 60;
    const auto seconds = std::int64_t(std::trunc(r));

    if (years > 5000) return FormatFixed(std::nearbyint(double(years) / 1000), 0) + " millennia";
    if (years > 500) return FormatFixed(std::nearbyint(double(years) / 100), 0) + " centuries";
    if (years >= 1) return Pluralize(years, "year") + " " + Pluralize(weeks, "week");
    if (weeks >= 1) return Pluralize(weeks, "week") + " " + Pluralize(days, "day");
    if (days >= 1) return Pluralize(days, "day") + " " + IntWithSuffix(hours, "h");
    if (hours >= 1) return IntWithSuffix(hours, "h") + " " + IntWithSuffix(minutes, "m");
    if (minutes >= 1) return IntWithSuffix(minutes, "m");
    return IntWithSuffix(seconds, "s");
}

std::string FormatNameValueInt(std::string_view Name, float Value)
{
    return std::string(Name) + " = " + FormatFixed(Value, 0);
}

std::string FormatNameValue3(std::string_view Name, float Value)
{
    return std::string(Name) + " = " + FormatFixed(Value, 3);
}

std::string ColorToHexString(std::int32_t Color)
{
    static const char Digits[] = "0123456789ABCDEF";
    std::string out = "$";
    const auto v = std::uint32_t(Color);
    for (int shift = 28; shift >= 0; shift -= 4) out += Digits[(v >> shift) & 0xF];
    return out;
}

int VersionStringToNumber(std::string_view Text)
{
    auto digit = [&Text](std::size_t i) {
        if (i >= Text.size() || Text[i] < '0' || Text[i] > '9')
            throw EQuilloraError("\"" + std::string(Text) + "\" is not a version number");
        return Text[i] - '0';
    };
    return digit(0) * 10 + digit(2);
}

void DecimalToFraction(double Value, double& Numerator, double& Denominator, double Accuracy)
{
    if (std::isnan(Value)) {  // no fraction approaches it; the loop below would never end
        Numerator = 0;
        Denominator = 1;
        return;
    }
    const double sign = Value < 0 ? -1.0 : 1.0;
    const double v = std::fabs(Value);
    if (v == std::trunc(v)) {
        Numerator = v * sign;
        Denominator = 1;
        return;
    }
    if (v < 1e-19) {
        Numerator = sign;
        Denominator = 1e19;
        return;
    }
    if (v > 1e19) {
        Numerator = sign * 1e19;
        Denominator = 1;
        return;
    }
    double den = 1, prev = 0, z = v, num = 0;
    // A double's continued fraction ends within a few dozen terms; the cap guards Accuracy 0.
    for (int i = 0; i < 64; ++i) {
        z = 1 / (z - std::trunc(z));
        const double d = den;
        den = den * std::trunc(z) + prev;
        num = std::trunc(v * den + 0.5);
        if (std::fabs(v - num / den) < Accuracy) break;
        prev = d;
        if (z == std::trunc(z)) break;
    }
    Numerator = sign * num;
    Denominator = den;
}

std::string FormatShortDate(std::chrono::system_clock::time_point t)
{
    const std::tm tm = LocalTime(t);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d.%02d.%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
    return buf;
}

std::string FormatTimeOfDay(std::chrono::system_clock::time_point t, bool WithMilliseconds)
{
    const std::tm tm = LocalTime(t);
    char buf[32];
    if (WithMilliseconds) {
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count() % 1000;
        std::snprintf(buf, sizeof buf, "%02d:%02d:%02d.%03d", tm.tm_hour, tm.tm_min, tm.tm_sec, int(ms < 0 ? ms + 1000 : ms));
    } else {
        std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
    }
    return buf;
}

TFormatSettings CreateFormatSettings(std::string_view ShortDateFormat, std::string_view ShortTimeFormat)
{
    TFormatSettings fs;
    try {
        const std::locale user("");
        const auto& punct = std::use_facet<std::numpunct<char>>(user);
        fs.DecimalSeparator = punct.decimal_point();
        fs.ThousandSeparator = punct.thousands_sep();
    } catch (const std::runtime_error&) {
        // No usable user locale: the defaults stand.
    }
    fs.ShortDateFormat = ShortDateFormat;
    fs.ShortTimeFormat = ShortTimeFormat;
    fs.DateSeparator = '-';
    fs.TimeSeparator = ':';
    return fs;
}

namespace {

// One field of a date or time picture: its letter and how many times it is repeated.
struct TPictureField {
    char Letter;   // 'd', 'm', 'y', 'h', 'n', 's', or 0 for a literal character
    int Count;
    char Literal;
};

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
        case 'y': tm.tm_year = (f.Count >= 3 ? v : 2000 + v) - 1900; break;
        case 'h': tm.tm_hour = v; break;
        case 'n': tm.tm_min = v; break;
        default: tm.tm_sec = v; break;
        }
    }
    return true;
}

} // namespace

std::string DateTimeToStr(std::chrono::system_clock::time_point t, const TFormatSettings& Settings)
{
    const std::tm tm = LocalTime(t);
    std::string out;
    WritePicture(out, tm, ParsePicture(Settings.ShortDateFormat, Settings.DateSeparator, Settings.TimeSeparator));
    out += ' ';
    WritePicture(out, tm, ParsePicture(Settings.ShortTimeFormat, Settings.DateSeparator, Settings.TimeSeparator));
    return out;
}

bool TryStrToDateTime(std::string_view Text, std::chrono::system_clock::time_point& t, const TFormatSettings& Settings)
{
    std::tm tm{};
    tm.tm_mday = 1;
    tm.tm_year = 70;
    std::size_t pos = 0;
    if (!ReadPicture(Text, pos, tm, ParsePicture(Settings.ShortDateFormat, Settings.DateSeparator, Settings.TimeSeparator)))
        return false;
    if (pos < Text.size()) {
        if (Text[pos] != ' ') return false;
        ++pos;
        if (!ReadPicture(Text, pos, tm, ParsePicture(Settings.ShortTimeFormat, Settings.DateSeparator, Settings.TimeSeparator)))
            return false;
    }
    if (pos != Text.size()) return false;
    // Only dates and times that exist: mktime would carry 31-02 over into March.
    const std::tm asRead = tm;
    if (tm.tm_mon < 0 || tm.tm_mon > 11 || tm.tm_mday < 1 || tm.tm_hour > 23 || tm.tm_min > 59 || tm.tm_sec > 59)
        return false;
    tm.tm_isdst = -1;
    const std::time_t tt = std::mktime(&tm);
    if (tt == std::time_t(-1) || tm.tm_mday != asRead.tm_mday || tm.tm_mon != asRead.tm_mon || tm.tm_year != asRead.tm_year)
        return false;
    t = std::chrono::system_clock::from_time_t(tt);
    return true;
}

bool StrContains(std::string_view SubStr, std::string_view S, bool CaseSensitive)
{
    if (CaseSensitive) return S.find(SubStr) != std::string_view::npos;
    return UpperCase(S).find(UpperCase(SubStr)) != std::string::npos;
}

bool IsStringInList(std::string_view S, std::span<const std::string_view> Values)
{
    return std::find(Values.begin(), Values.end(), S) != Values.end();
}

bool SameTextIgnoreCase(std::string_view A, std::string_view B)
{
    return A.size() == B.size() && std::equal(A.begin(), A.end(), B.begin(), [](char x, char y) { return Upper(x) == Upper(y); });
}

std::string RemoveStringIgnoreCase(std::string_view S, std::string_view Sub)
{
    std::string out;
    std::size_t pos = 0;
    for (std::size_t hit; (hit = FindIgnoreCase(S, Sub, pos)) != std::string_view::npos; pos = hit + Sub.size())
        out += S.substr(pos, hit - pos);
    out += S.substr(pos);
    return out;
}

std::string RemoveStrings(std::string_view S, std::span<const std::string_view> Subs)
{
    std::string out(S);
    for (std::string_view sub : Subs) out = RemoveStringIgnoreCase(out, sub);
    return out;
}

void ReplaceInStrings(std::vector<std::string>& Lines, std::string_view Old, std::string_view New, unsigned Flags)
{
    if (Old.empty()) return;
    const bool all = Flags & unsigned(TReplaceFlag::rfReplaceAll);
    const bool ignoreCase = Flags & unsigned(TReplaceFlag::rfIgnoreCase);
    for (std::string& line : Lines) {
        std::string out;
        std::size_t pos = 0;
        for (;;) {
            const std::size_t hit = ignoreCase ? FindIgnoreCase(line, Old, pos) : line.find(Old, pos);
            if (hit == std::string::npos) break;
            out += line.substr(pos, hit - pos);
            out += New;
            pos = hit + Old.size();
            if (!all) break;
        }
        out += line.substr(pos);
        line = std::move(out);
    }
}

std::string ExtractBetween(std::string_view S, std::string_view StartMark, std::string_view EndMark)
{
    const std::size_t start = S.find(StartMark);
    if (start == std::string_view::npos) return "";
    const std::size_t from = start + StartMark.size();
    const std::size_t end = S.find(EndMark, from);
    if (end == std::string_view::npos) return "";
    return std::string(S.substr(from, end - from));
}

std::string Trim(std::string_view S)
{
    while (!S.empty() && std::uint8_t(S.front()) <= ' ') S.remove_prefix(1);
    while (!S.empty() && std::uint8_t(S.back()) <= ' ') S.remove_suffix(1);
    return std::string(S);
}

void RemoveEmptyLines(std::vector<std::string>& Lines)
{
    std::erase_if(Lines, [](const std::string& l) { return Trim(l).empty(); });
}

std::string BytesToHexString(std::span<const std::uint8_t> Data)
{
    static const char Digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(Data.size() * 3);
    for (std::uint8_t b : Data) {
        out += '$';
        out += Digits[b >> 4];
        out += Digits[b & 0xF];
    }
    return out;
}

std::vector<std::uint8_t> HexStringToBytes(std::string_view S)
{
    // The text comes from user-editable settings files: anything but whole "$hh" groups is refused.
    if (S.size() % 3 != 0) throw EQuilloraError("Hex text has a length that is not a multiple of 3");
    std::vector<std::uint8_t> out;
    out.reserve(S.size() / 3);
    for (std::size_t i = 0; i < S.size(); i += 3) {
        const int hi = HexDigit(S[i + 1]), lo = HexDigit(S[i + 2]);
        if (S[i] != '$' || hi < 0 || lo < 0)
            throw EQuilloraError("Hex text has an invalid group \"" + std::string(S.substr(i, 3)) + "\"");
        out.push_back(std::uint8_t(hi * 16 + lo));
    }
    return out;
}

std::string EncryptString(std::string_view S, std::uint16_t Key)
{
    std::vector<std::uint8_t> bytes;
    for (std::uint16_t c : Utf16Units(S)) {
        const auto out = std::uint16_t((c & 0xFF) ^ (Key >> 8));
        Key = std::uint16_t((out + Key) * 607u + 75297u);
        bytes.push_back(std::uint8_t(out & 0xFF));
        bytes.push_back(std::uint8_t(out >> 8));
    }
    return BytesToHexString(bytes);
}

std::string DecryptString(std::string_view S, std::uint16_t Key)
{
    if (S.empty()) return "";
    if (S.size() % 6 != 0) throw EQuilloraError("Scrambled text has a length that is not a multiple of 6");
    const std::vector<std::uint8_t> bytes = HexStringToBytes(S);
    std::string out;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const auto c = std::uint16_t(bytes[i] | (bytes[i + 1] << 8));
        const auto plain = std::uint8_t((c & 0xFF) ^ (Key >> 8));
        Key = std::uint16_t((c + Key) * 607u + 75297u);
        // The low byte of a character: Latin-1, written back as UTF-8.
        if (plain < 0x80) {
            out += char(plain);
        } else {
            out += char(0xC0 | (plain >> 6));
            out += char(0x80 | (plain & 0x3F));
        }
    }
    return out;
}

std::string IncrementNameSuffix(std::string_view Name, int N)
{
    const std::size_t n = Name.size();
    if (n >= 4 && Name[n - 4] == ' ' && Name[n - 3] == '(' && Name[n - 2] >= '1' && Name[n - 2] <= '9' && Name[n - 1] == ')')
        return std::string(Name.substr(0, n - 4)) + " (" + std::to_string(Name[n - 2] - '0' + N) + ")";
    return std::string(Name) + " (" + std::to_string(N) + ")";
}

std::string UniqueItemName(std::string_view Name, std::span<const std::string> Items)
{
    for (int n = 1;; ++n) {
        std::string candidate = IncrementNameSuffix(Name, n);
        const bool taken = Items.size() > 1 && std::find(Items.begin() + 1, Items.end(), candidate) != Items.end();
        if (!taken) return candidate;
    }
}

std::string AsciiLowerCase(std::string_view Text)
{
    std::string out(Text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return out;
}

} // namespace quillora
