#include "panels/colors/PanSet.h"

#include <QColor>
#include <QRegularExpression>
#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <random>

#include "foundation/Formatting.h"
#include "foundation/IniFile.h"
#include "foundation/QuilloraError.h"

namespace quillora {

namespace {

struct TNamedColor {
    std::string_view Name;
    TColor Value;
};
// The standard colour names and their values (0x00BBGGRR).
constexpr std::array<TNamedColor, 20> NamedColors = {{
    {"clBlack", 0x000000}, {"clMaroon", 0x000080}, {"clGreen", 0x008000}, {"clOlive", 0x008080},
    {"clNavy", 0x800000}, {"clPurple", 0x800080}, {"clTeal", 0x808000}, {"clGray", 0x808080},
    {"clSilver", 0xC0C0C0}, {"clRed", 0x0000FF}, {"clLime", 0x00FF00}, {"clYellow", 0x00FFFF},
    {"clBlue", 0xFF0000}, {"clFuchsia", 0xFF00FF}, {"clAqua", 0xFFFF00}, {"clWhite", 0xFFFFFF},
    {"clMoneyGreen", 0xC0DCC0}, {"clSkyBlue", 0xF0CAA6}, {"clCream", 0xF0FBFF}, {"clMedGray", 0xA4A0A0},
}};

constexpr int DefaultPanCount = 6;

int ChannelR(TColor c) { return c & 0xFF; }
int ChannelG(TColor c) { return (c >> 8) & 0xFF; }
int ChannelB(TColor c) { return (c >> 16) & 0xFF; }
TColor MakeColor(int r, int g, int b) { return TColor(r | (g << 8) | (b << 16)); }

} // namespace

QColor ToQColor(TColor c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }
TColor FromQColor(const QColor& c) { return TColor(c.red() | (c.green() << 8) | (c.blue() << 16)); }

std::string ColorToText(TColor c)
{
    for (const TNamedColor& n : NamedColors)
        if (n.Value == c) return std::string(n.Name);
    char buf[16];
    std::snprintf(buf, sizeof buf, "$%08X", unsigned(c));
    return buf;
}

std::optional<TColor> ParseColorText(std::string_view text)
{
    const std::string t = Trim(text);
    if (t.empty()) return std::nullopt;
    for (const TNamedColor& n : NamedColors)
        if (SameTextIgnoreCase(t, n.Name)) return n.Value;
    const bool hex = t[0] == '$';
    const char* begin = t.data() + (hex ? 1 : 0);
    const char* end = t.data() + t.size();
    if (begin == end || (hex && end - begin > 8)) return std::nullopt;
    long long v = 0;
    const auto r = std::from_chars(begin, end, v, hex ? 16 : 10);
    if (r.ec != std::errc() || r.ptr != end || v < 0 || v > 0xFFFFFF) return std::nullopt;
    return TColor(v);
}

TPanSet ReadPanSet(const TMemIniFile& ini, std::string_view section)
{
    int count = DefaultPanCount;
    if (ini.ValueExists(section, "Count")) {
        const std::string text = ini.ReadString(section, "Count", "");
        const std::string t = Trim(text);
        int v = -1;
        const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
        if (t.empty() || r.ec != std::errc() || r.ptr != t.data() + t.size() || v < 0 || v > MaxPansPerSet)
            throw EQuilloraError("pan count \"" + text + "\" (0 to " + std::to_string(MaxPansPerSet) + " allowed)");
        count = v;
    }
    TPanSet set;
    for (int i = 0; i < count; ++i) {
        const std::string item = ini.ReadString(section, "Item" + std::to_string(i), "$FFFFFF");
        const std::optional<TColor> c = ParseColorText(item);
        if (!c) throw EQuilloraError("pan " + std::to_string(i) + " has no colour (\"" + item.substr(0, 40) + "\")");
        set.Colors.push_back(*c);
        set.Names.push_back(ini.ReadString(section, "Name" + std::to_string(i), ""));
    }
    return set;
}

void WritePanSet(TMemIniFile& ini, std::string_view section, const TPanSet& set)
{
    // Entries of a longer earlier set must not survive past the new count.
    for (const std::string& key : ini.ReadSection(section))
        if (key.rfind("Item", 0) == 0 || (key.rfind("Name", 0) == 0 && key != "Name")) ini.DeleteKey(section, key);
    ini.WriteInteger(section, "Count", int(set.Colors.size()));
    for (std::size_t i = 0; i < set.Colors.size(); ++i) {
        ini.WriteString(section, "Item" + std::to_string(i), ColorToText(set.Colors[i]));
        ini.WriteString(section, "Name" + std::to_string(i), i < set.Names.size() ? set.Names[i] : "");
    }
}

QString PanSetClipboardText(const QString& name, const std::vector<TColor>& colors)
{
    QString text = name + "\r\n";
    for (TColor c : colors)
        text += QString::asprintf("#%02X%02X%02X\r\n", ChannelR(c), ChannelG(c), ChannelB(c));
    return text;
}

QString SafePanSetName(const QString& candidate, const QString& fallback)
{
    QString name;
    for (QChar ch : candidate)
        if (ch.category() != QChar::Other_Control && ch.category() != QChar::Other_Format) name += ch;
    name = name.trimmed().left(MaxPanSetNameLength).trimmed();
    static const QRegularExpression onlyDots("^\\.*$");
    if (onlyDots.match(name).hasMatch()) return fallback;
    return name;
}

TPanImport ParsePanClipboardText(const QString& original, int limit)
{
    TPanImport result;
    QString text = original;
    if (text.toUtf8().size() > MaxPanClipboardBytes) {
        text = QString::fromUtf8(original.toUtf8().left(MaxPanClipboardBytes));
        // Cut at the last separator, so no colour code is cut in half.
        int cut = -1;
        for (QChar sep : QStringLiteral("\r\n ,;$")) cut = std::max(cut, int(text.lastIndexOf(sep)));
        if (cut >= 0) text.truncate(cut);
        result.TooLong = true;
    }
    text.replace("#", "$#");
    // The first line, made a file-safe name.
    QString first = text.section(QRegularExpression("[\\r\\n]"), 0, 0);
    for (QChar bad : QStringLiteral(":/*\\?><|&\"")) first.replace(bad, '-');
    first.remove('$');
    result.Name = first;
    // Tokens at CR, LF, space, "$", "," and ";"; quoted text stays one token.
    std::vector<QString> tokens;
    QString current;
    bool quoted = false;
    for (QChar ch : text) {
        if (ch == '"') quoted = !quoted;
        if (!quoted && (ch == '\r' || ch == '\n' || ch == ' ' || ch == '$' || ch == ',' || ch == ';')) {
            if (!current.isEmpty()) tokens.push_back(current);
            current.clear();
        } else {
            current += ch;
        }
    }
    if (!current.isEmpty()) tokens.push_back(current);
    static const QRegularExpression sixHex("^[0-9A-Fa-f]{6}$");
    std::vector<TColor> colors;
    int found = 0;
    for (QString& t : tokens) {
        if (sixHex.match(t).hasMatch()) t.prepend('#');
        if (!t.startsWith('#')) continue;
        bool ok = t.size() == 7;
        const uint v = ok ? t.mid(1).toUInt(&ok, 16) : 0;
        if (!ok) {
            result.Malformed = true;
            result.Colors.clear();
            return result;
        }
        ++found;
        if (int(colors.size()) < limit)
            colors.push_back(MakeColor(int((v >> 16) & 0xFF), int((v >> 8) & 0xFF), int(v & 0xFF)));
    }
    result.Colors = std::move(colors);
    result.Dropped = found - int(result.Colors.size());
    return result;
}

std::vector<TColor> RandomPanRamps(int count, unsigned seed, int* runsValue)
{
    const int n = std::clamp(count, 1, MaxPansPerSet);
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> channel(0, 254);
    std::vector<std::array<double, 3>> c(static_cast<std::size_t>(n));
    for (auto& v : c) v = {double(channel(random)), double(channel(random)), double(channel(random))};
    // One ramp at least: fewer than eight colours give no two anchor runs to divide by.
    const int runs = std::max(1, n / 4 - 1);
    const int length = std::max(1, n / runs);
    for (int j = 0; j < runs; ++j) {
        const int a = j * length;
        const int b = j == runs - 1 ? n - 1 : std::min(n - 1, (j + 1) * length);
        const auto from = c[std::size_t(a)], to = c[std::size_t(b)];
        for (int i = a; i <= b; ++i) {
            const double t = b == a ? 0.0 : double(i - a) / double(b - a);
            for (int k = 0; k < 3; ++k) c[std::size_t(i)][std::size_t(k)] = from[std::size_t(k)] + (to[std::size_t(k)] - from[std::size_t(k)]) * t;
        }
    }
    std::vector<TColor> colors;
    for (const auto& v : c) colors.push_back(MakeColor(int(std::lround(v[0])), int(std::lround(v[1])), int(std::lround(v[2]))));
    std::stable_sort(colors.begin(), colors.end(), [](TColor x, TColor y) {
        return ToQColor(x).hsvSaturationF() <
               ToQColor(y).hsvSaturationF();
    });
    if (runsValue) *runsValue = runs;
    return colors;
}

} // namespace quillora
