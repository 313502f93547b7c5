#pragma once
// Pans: named colour swatches, the sets that hold them, and their text forms. A colour entry is
// written as "$00BBGGRR" or the name of a standard colour ("clRed"); read back from either, or
// from a decimal number. A stored set is "Count", "Item<i>" and "Name<i>" in a profile section.

#include <QColor>
#include <QString>
#include <QStringList>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/Colors.h"

namespace quillora {

class TMemIniFile;

// Most pans a set may hold: the largest "Max Pan Count".
inline constexpr int MaxPansPerSet = 64;
// Clipboard text longer than this is not a pan set.
inline constexpr int MaxPanClipboardBytes = 64 * 1024;
inline constexpr int MaxPanSetNameLength = 64;

// A colour as Qt holds it, and back (alpha dropped).
QColor ToQColor(TColor c);
TColor FromQColor(const QColor& c);

// "$00BBGGRR", or the standard colour's name when the value is one.
std::string ColorToText(TColor c);
// "$" and up to eight hexadecimal digits, a decimal number, or a standard colour's name; the
// colour must be a 24-bit one. Nothing for anything else.
std::optional<TColor> ParseColorText(std::string_view text);

struct TPanSet {
    std::vector<TColor> Colors;
    std::vector<std::string> Names;  // as long as Colors
    bool operator==(const TPanSet&) const = default;
};

// Reads a stored set. A missing "Count" gives 6 pans, a missing item white. A count that is not
// a whole number within 0..MaxPansPerSet or an item that is no colour throws EQuilloraError.
TPanSet ReadPanSet(const TMemIniFile& ini, std::string_view section);
void WritePanSet(TMemIniFile& ini, std::string_view section, const TPanSet& set);

// The clipboard form: the name, then "#RRGGBB" per pan, each line ending in CR LF.
QString PanSetClipboardText(const QString& name, const std::vector<TColor>& colors);
struct TPanImport {
    QString Name;                // the candidate name, made safe (see SafePanSetName)
    std::vector<TColor> Colors;  // at most the limit given
    int Dropped = 0;             // colour codes beyond the limit
    bool TooLong = false;        // the text was cut to MaxPanClipboardBytes first
    bool Malformed = false;      // a "#" without six hexadecimal digits: nothing imported
};
// Extracts colour codes from text as the clipboard import does, keeping at most limit.
TPanImport ParsePanClipboardText(const QString& text, int limit);
// Control characters removed, trimmed, at most MaxPanSetNameLength characters; a result that
// is empty or only dots gives Fallback.
QString SafePanSetName(const QString& candidate, const QString& fallback);

// Random ramps: count colours in max(1, count div 4 - 1) runs, each a linear blend between two
// random colours, sorted by saturation. Also gives the number of runs made.
std::vector<TColor> RandomPanRamps(int count, unsigned seed, int* runs = nullptr);

} // namespace quillora
