/*
 * Parses settings text into a preamble and sections of lines, and writes it back with untouched
 * lines exactly as they were, comments, spacing and line ends included. Lookups fold names to
 * lower case and go through two lazily built indexes, one from section name to positions and one
 * per section from key to line. Code that moves, adds or removes lines or sections has to update
 * or invalidate the index concerned. Edits end in Changed, which TIniFile extends to save the file
 * at once, while loading goes through SetText and does not call it.
 */
#include "foundation/IniFile.h"

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_set>
#include <utility>

#include "foundation/Files.h"
#include "foundation/Formatting.h"
#include "foundation/QuilloraError.h"
#include "foundation/TextEncoding.h"

namespace quillora {

namespace {

constexpr std::string_view Utf8Bom = "\xEF\xBB\xBF";

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The result is a view into the argument, so it must not outlive the string it was cut from.
std::string_view TrimBlanks(std::string_view s)
{
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

// Only ASCII letters change. The bytes of multi-byte UTF-8 characters pass through, so names that
// differ in the case of an accented letter stay different names.
std::string Fold(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return out;
}

// Such text would come back from SetText as two lines, which is why WriteString refuses it.
bool HasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

std::string ErrnoText() { return std::strerror(errno); }

// The text of a store's bytes, and how they were taken.
void DecodeText(std::string_view bytes, std::string& text, TIniEncoding& encoding, bool& bom)
{
    bom = false;
    encoding = TIniEncoding::ieUTF8;
    // On input shorter than two bytes substr gives a shorter view, so neither mark matches.
    const bool le16 = bytes.substr(0, 2) == "\xFF\xFE", be16 = bytes.substr(0, 2) == "\xFE\xFF";
    // When the conversion fails, control falls through to the byte-wise cases below. A leading
    // 0xFF or 0xFE is never valid UTF-8, so those bytes are then taken as code page 1252.
    if ((le16 || be16) && Utf16ToUtf8(bytes.substr(2), be16, text)) {
        bom = true;
        encoding = be16 ? TIniEncoding::ieUTF16BE : TIniEncoding::ieUTF16LE;
        return;
    }
    if (bytes.substr(0, Utf8Bom.size()) == Utf8Bom) {
        bom = true;
        bytes.remove_prefix(Utf8Bom.size());
    }
    // A UTF-8 byte-order mark promises UTF-8; without one, text that is not UTF-8 is an older
    // code-page file. Either way nothing is refused: malformed bytes after a mark (or in
    // broken UTF-16) are kept as they are, and the writer passes them through unchanged.
    if (bom || IsValidUtf8(bytes)) {
        text = std::string(bytes);
    } else {
        encoding = TIniEncoding::ieCp1252;
        text = Cp1252ToUtf8(bytes);
    }
}

} // namespace

// A file that does not exist gives an empty store, so a first run needs no special case. One that
// exists but cannot be opened or read throws from the constructor.
TMemIniFile::TMemIniFile(std::string fileName) : FFileName(std::move(fileName))
{
    struct stat st;
    if (::stat(FFileName.c_str(), &st) == 0) LoadFromFile(FFileName);
}

void TMemIniFile::SetEncoding(TIniEncoding e)
{
    // Setting the same value again must not reach Changed, which in a TIniFile would rewrite the
    // file.
    if (e == FEncoding) return;
    FEncoding = e;
    Changed();
}

void TMemIniFile::SetHasBOM(bool v)
{
    if (v == FHasBOM) return;
    FHasBOM = v;
    Changed();
}

// Encoding and byte-order mark stay as they were, so text written later keeps the form of the old
// file. In a TIniFile with a file name the emptied store is saved at once.
void TMemIniFile::Clear()
{
    FPreamble.clear();
    FSections.clear();
    FSectionIndexValid = false;
    Changed();
}

// Parses into local vectors and moves them into the members only at the end, so an exception on
// the way leaves the old contents in place. It replaces everything, encoding and mark included,
// and the result counts as unmodified.
void TMemIniFile::SetText(std::string_view bytes)
{
    bool bom = false;
    TIniEncoding encoding = TIniEncoding::ieUTF8;
    std::string text;
    DecodeText(bytes, text, encoding, bom);

    std::vector<TLine> preamble;
    std::vector<TSection> sections;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find_first_of("\r\n", pos);
        TLine line;
        if (end == std::string::npos) {
            line.Text = text.substr(pos);
            pos = text.size();
        } else {
            line.Text = text.substr(pos, end - pos);
            // "\r\n" is one line end, a lone "\r" or "\n" is one too. Each line keeps its own, so
            // a file with mixed line ends is written back unchanged.
            const std::size_t eolLen = (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1;
            line.Eol = text.substr(end, eolLen);
            pos = end + eolLen;
        }

        const std::string_view t = TrimBlanks(line.Text);
        if (t.size() >= 2 && t.front() == '[' && t.back() == ']') {
            TSection s;
            // The name has to be copied out before the line is moved into Header below, because t
            // points into the line's text. "[ Main ]" gives the name "Main" while the header keeps
            // its blanks.
            s.Name = std::string(TrimBlanks(t.substr(1, t.size() - 2)));
            s.NameFold = Fold(s.Name);
            s.Header = std::move(line);
            sections.push_back(std::move(s));
            continue;
        }
        const bool comment = !t.empty() && (t.front() == ';' || t.front() == '#');
        // The first "=" divides the line, so "a=b=c" is the key "a" with the value "b=c". A line
        // without "=", or with nothing before it, is kept as plain text.
        const std::size_t eq = line.Text.find('=');
        if (!comment && eq != std::string::npos) {
            const std::string_view key = TrimBlanks(std::string_view(line.Text).substr(0, eq));
            if (!key.empty()) {
                line.IsKey = true;
                line.KeyFold = Fold(key);
                // The value is stored as offsets into Text, which stay right when the line is
                // moved. In "width = 40 " the "=" is at 6, so vs goes from 7 to 8 and ve from 11
                // to 10, leaving "40". An empty value ends with both equal.
                std::size_t vs = eq + 1, ve = line.Text.size();
                while (vs < ve && IsBlank(line.Text[vs])) ++vs;
                while (ve > vs && IsBlank(line.Text[ve - 1])) --ve;
                line.ValueStart = vs;
                line.ValueEnd = ve;
            }
        }
        // Keys before the first section belong to no section: kept, never looked up.
        if (sections.empty()) {
            line.IsKey = false;
            preamble.push_back(std::move(line));
        } else {
            sections.back().Lines.push_back(std::move(line));
        }
    }

    FPreamble = std::move(preamble);
    FSections = std::move(sections);
    FSectionIndexValid = false;
    FHasBOM = bom;
    FEncoding = encoding;
    FModified = false;
}

// Joins the lines in file order, encodes them, then decodes the result again to prove that the
// next load will see the same text.
std::string TMemIniFile::Text() const
{
    std::string text;
    auto put = [&text](const TLine& l) { text += l.Text; text += l.Eol; };
    for (const TLine& l : FPreamble) put(l);
    for (const TSection& s : FSections) {
        put(s.Header);
        for (const TLine& l : s.Lines) put(l);
    }
    std::string bytes;
    switch (FEncoding) {
    case TIniEncoding::ieUTF8: bytes = FHasBOM ? std::string(Utf8Bom) + text : text; break;
    case TIniEncoding::ieCp1252: bytes = Utf8ToCp1252(text); break;
    case TIniEncoding::ieUTF16LE: bytes = "\xFF\xFE" + Utf8ToUtf16(text, false); break;
    case TIniEncoding::ieUTF16BE: bytes = "\xFE\xFF" + Utf8ToUtf16(text, true); break;
    }
    // The bytes must read back as this text. They would not where the code page lacks a
    // character, where code-page bytes begin like a byte-order mark or form UTF-8, or where
    // a value holds bytes that are not UTF-8; such a store is written as UTF-8 with a mark,
    // which keeps every byte of its text.
    std::string decoded;
    TIniEncoding encoding;
    bool bom;
    DecodeText(bytes, decoded, encoding, bom);
    // An example is the text "Ã©" in a code page 1252 store: its bytes C3 A9 are also valid UTF-8
    // and would load as "é". The comparison covers the text only, so a code page store holding
    // plain ASCII passes and is simply taken as UTF-8 on the next load.
    if (decoded != text) return std::string(Utf8Bom) + text;
    return bytes;
}

void TMemIniFile::LoadFromFile(const std::string& fileName)
{
    std::FILE* f = std::fopen(fileName.c_str(), "rb");
    if (!f) throw EQuilloraError("Cannot open settings file " + fileName + ": " + ErrnoText());
    std::string bytes;
    char buf[65536];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
    // The error state has to be read before fclose, after which f may no longer be used. SetText
    // runs only after a complete read, so a failed one does not replace the store with half a
    // file.
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) throw EQuilloraError("Cannot read settings file " + fileName);
    SetText(bytes);
}

// FModified is cleared only after the write has returned, so an exception from it leaves the flag
// as it was.
void TMemIniFile::SaveToFile(const std::string& fileName)
{
    WriteFileAside(fileName, Text());
    FModified = false;
}

void TMemIniFile::UpdateFile()
{
    if (FFileName.empty()) throw EQuilloraError("Settings store has no file name");
    SaveToFile(FFileName);
}

// The pointer goes into a section's Lines and is valid only until lines or sections are added or
// removed. When a key occurs more than once, the first one in file order wins.
const TMemIniFile::TLine* TMemIniFile::FindKey(std::string_view section, std::string_view key) const
{
    const std::string kf = Fold(TrimBlanks(key));
    // A section may appear more than once; its keys are looked up in file order.
    for (std::size_t i : SectionIndices(section)) {
        const TSection& s = FSections[i];
        if (!s.Indexed) s.BuildIndex();
        if (const auto it = s.KeyIndex.find(kf); it != s.KeyIndex.end()) return &s.Lines[it->second];
    }
    return nullptr;
}

// try_emplace keeps the first of two equal keys, so "a=1" followed by "a=2" reads as 1. KeyEnd is
// one past the last key line, or 0 without keys: for a comment, "a=1" and a blank line it is 2.
void TMemIniFile::TSection::BuildIndex() const
{
    KeyIndex.clear();
    KeyEnd = 0;
    for (std::size_t i = 0; i < Lines.size(); ++i)
        if (Lines[i].IsKey) {
            KeyIndex.try_emplace(Lines[i].KeyFold, i);
            KeyEnd = i + 1;
        }
    Indexed = true;
}

TMemIniFile::TLine* TMemIniFile::FindKey(std::string_view section, std::string_view key)
{
    // Casting const away is sound here because this overload runs only on a store that is not
    // const itself.
    return const_cast<TLine*>(std::as_const(*this).FindKey(section, key));
}

// Rebuilds the whole map when FSectionIndexValid is false. The positions are in file order, and
// the returned list must not be used after sections are added, erased or renamed.
const std::vector<std::size_t>& TMemIniFile::SectionIndices(std::string_view section) const
{
    if (!FSectionIndexValid) {
        FSectionIndex.clear();
        for (std::size_t i = 0; i < FSections.size(); ++i) FSectionIndex[FSections[i].NameFold].push_back(i);
        FSectionIndexValid = true;
    }
    // Static, because the function returns a reference and an unknown section needs an empty list
    // that outlives the call.
    static const std::vector<std::size_t> None;
    const auto it = FSectionIndex.find(Fold(TrimBlanks(section)));
    return it == FSectionIndex.end() ? None : it->second;
}

// One set of seen keys spans all sections of that name, so each key appears once, with the same
// value that ReadString would return. The key keeps the spelling of its first occurrence.
std::vector<std::pair<std::string, std::string>> TMemIniFile::ReadSectionEntries(std::string_view section) const
{
    std::vector<std::pair<std::string, std::string>> entries;
    std::unordered_set<std::string> seen;
    for (std::size_t i : SectionIndices(section))
        for (const TLine& l : FSections[i].Lines)
            if (l.IsKey && seen.insert(l.KeyFold).second)
                entries.emplace_back(std::string(TrimBlanks(std::string_view(l.Text).substr(0, l.Text.find('=')))),
                                     l.Text.substr(l.ValueStart, l.ValueEnd - l.ValueStart));
    return entries;
}

// The default stands in for a missing key only. A key with nothing after "=" gives an empty
// string.
std::string TMemIniFile::ReadString(std::string_view section, std::string_view key, std::string_view def) const
{
    const TLine* l = FindKey(section, key);
    if (!l) return std::string(def);
    return l->Text.substr(l->ValueStart, l->ValueEnd - l->ValueStart);
}

// Takes decimal, "$" hexadecimal and "0x" hexadecimal, each with an optional sign. Text that is
// not wholly such a number, or is out of range, gives def.
int TMemIniFile::ReadInteger(std::string_view section, std::string_view key, int def) const
{
    const TLine* l = FindKey(section, key);
    if (!l) return def;
    std::string_view v = std::string_view(l->Text).substr(l->ValueStart, l->ValueEnd - l->ValueStart);
    bool negative = false;
    if (!v.empty() && (v.front() == '-' || v.front() == '+')) {
        negative = v.front() == '-';
        v.remove_prefix(1);
    }
    int base = 10;
    if (!v.empty() && v.front() == '$') {
        base = 16;
        v.remove_prefix(1);
    } else if (v.size() > 2 && v[0] == '0' && (v[1] == 'x' || v[1] == 'X')) {
        base = 16;
        v.remove_prefix(2);
    }
    // Digits only from here: from_chars would take a second sign.
    if (v.empty() || v.front() == '-' || v.front() == '+') return def;
    const char* end = v.data() + v.size();
    // For "$FF000000" the bits read are 4278190080, which become the int -16777216. A ninth
    // significant digit overflows and gives def. "-$10" skips this branch and becomes -16 below.
    if (base == 16 && !negative) {
        // "$FF000000" is a colour with its top bit set: 32 bits taken as they stand.
        std::uint32_t bits = 0;
        const auto [ptr, ec] = std::from_chars(v.data(), end, bits, 16);
        return ec == std::errc() && ptr == end ? int(bits) : def;
    }
    // The magnitude is read into the next wider type, so negating it is always defined, and
    // anything beyond int's range is as unreadable as text.
    std::int64_t magnitude = 0;
    const auto [ptr, ec] = std::from_chars(v.data(), end, magnitude, base);
    // The extra 1 lets the magnitude 2147483648 through, which is valid with a minus sign. Without
    // the sign, the range check below turns it away.
    if (ec != std::errc() || ptr != end || magnitude > std::int64_t(std::numeric_limits<int>::max()) + 1) return def;
    const std::int64_t value = negative ? -magnitude : magnitude;
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) return def;
    return int(value);
}

double TMemIniFile::ReadFloat(std::string_view section, std::string_view key, double def) const
{
    const TLine* l = FindKey(section, key);
    if (!l) return def;
    // ParseDecimal leaves value untouched on failure, and the process locale has no effect on what
    // is accepted.
    double value = def;
    return ParseDecimal(std::string_view(l->Text).substr(l->ValueStart, l->ValueEnd - l->ValueStart), value) ? value : def;
}

// Words are tried first, without regard to case, then any number ReadInteger accepts: "Yes" and
// "2" are true, "$0" is false.
bool TMemIniFile::ReadBool(std::string_view section, std::string_view key, bool def) const
{
    const TLine* l = FindKey(section, key);
    if (!l) return def;
    const std::string v = Fold(std::string_view(l->Text).substr(l->ValueStart, l->ValueEnd - l->ValueStart));
    if (v == "true" || v == "yes" || v == "y") return true;
    if (v == "false" || v == "no" || v == "n") return false;
    // A sentinel serves as the default so that unreadable text can be told from a stored 0 and
    // gives def instead of false.
    const int sentinel = std::numeric_limits<int>::min();
    const int n = ReadInteger(section, key, sentinel);
    if (n == sentinel) return def;
    return n != 0;
}

// The first line end found decides, in file order. A store with no line end at all gets "\n".
std::string TMemIniFile::NewEol() const
{
    // New lines follow the file's own line ends.
    for (const TLine& l : FPreamble)
        if (!l.Eol.empty()) return l.Eol;
    for (const TSection& s : FSections) {
        if (!s.Header.Eol.empty()) return s.Header.Eol;
        for (const TLine& l : s.Lines)
            if (!l.Eol.empty()) return l.Eol;
    }
    return "\n";
}

// The store must hold at least a section or a preamble line, since back() on an empty vector is
// undefined. WriteString checks this before it calls.
TMemIniFile::TLine& TMemIniFile::LastLine()
{
    if (!FSections.empty()) {
        TSection& s = FSections.back();
        return s.Lines.empty() ? s.Header : s.Lines.back();
    }
    return FPreamble.back();
}

// Changes the value in place if the key exists, otherwise adds a line to the first section of that
// name, creating the section at the end if there is none. All checks come before the first change,
// so a refused call leaves the store untouched.
void TMemIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value)
{
    const std::string_view sectionName = TrimBlanks(section), keyName = TrimBlanks(key);
    if (sectionName.empty() || HasLineBreak(sectionName) || sectionName.find(']') != std::string_view::npos)
        throw EQuilloraError("Invalid settings section name \"" + std::string(section) + "\"");
    // Each of these would read back as something else: a leading ";" or "#" makes a comment, a "="
    // ends the key early, and a leading "[" can turn the line into a section header.
    if (keyName.empty() || HasLineBreak(keyName) || keyName.find('=') != std::string_view::npos ||
        keyName.front() == ';' || keyName.front() == '#' || keyName.front() == '[')
        throw EQuilloraError("Invalid settings key name \"" + std::string(key) + "\"");
    if (HasLineBreak(value))
        throw EQuilloraError("Settings value of \"" + std::string(key) + "\" holds a line break");

    if (TLine* l = FindKey(section, key)) {
        // Blanks around a value do not survive a read; the stored value is what a read gives.
        if (std::string_view(l->Text).substr(l->ValueStart, l->ValueEnd - l->ValueStart) == TrimBlanks(value)) return;
        // Everything up to the value stays, so "width = 40" set to 50 becomes "width = 50"; blanks
        // after the old value go. The line keeps its place and key, so both indexes remain right.
        l->Text = l->Text.substr(0, l->ValueStart) + std::string(TrimBlanks(value));
        l->ValueEnd = l->Text.size();
        Changed();
        return;
    }

    const std::string eol = NewEol();
    const std::string sf = Fold(sectionName);
    TSection* target = nullptr;
    if (const auto& named = SectionIndices(sectionName); !named.empty()) target = &FSections[named.front()];

    if (!target) {
        const bool empty = FPreamble.empty() && FSections.empty();
        if (!empty) {
            TLine& last = LastLine();
            // A file may end without a line end, and the new header would then be joined to its
            // last line.
            if (last.Eol.empty()) last.Eol = eol;
            // A blank line between sections, as the store writes them.
            if (!TrimBlanks(last.Text).empty()) {
                TLine blank;
                blank.Eol = eol;
                if (FSections.empty()) {
                    FPreamble.push_back(blank);
                } else {
                    FSections.back().Lines.push_back(blank);
                    FSections.back().Indexed = false;
                }
            }
        }
        TSection s;
        s.Name = std::string(sectionName);
        s.NameFold = sf;
        s.Header.Text = "[" + s.Name + "]";
        s.Header.Eol = eol;
        FSections.push_back(std::move(s));
        // The pointer is taken after push_back, which may move all sections to new storage.
        target = &FSections.back();
        // The new section is last, so appending its position keeps the map correct without a
        // rebuild.
        if (FSectionIndexValid) FSectionIndex[sf].push_back(FSections.size() - 1);
    }

    // After the section's last key, so comments and blank lines that close it stay below;
    // in a section without keys, after its last line that is not blank.
    if (!target->Indexed) target->BuildIndex();
    // With no keys and the lines "; note" and a blank one, the loop gives 1, so the new key goes
    // between them. If there are no lines, or only blank ones, it stays 0 and the key goes
    // directly under the header.
    std::size_t at = target->KeyEnd;
    if (at == 0)
        for (std::size_t i = 0; i < target->Lines.size(); ++i)
            if (!TrimBlanks(target->Lines[i].Text).empty()) at = i + 1;
    TLine* before = at == 0 ? &target->Header : &target->Lines[at - 1];
    // The line above may be the last of the file and lack a line end, which would join the new key
    // to it.
    if (before->Eol.empty()) before->Eol = eol;

    TLine line;
    line.Text = std::string(keyName) + "=" + std::string(TrimBlanks(value));
    line.Eol = eol;
    line.IsKey = true;
    line.KeyFold = Fold(keyName);
    line.ValueStart = keyName.size() + 1;
    line.ValueEnd = line.Text.size();
    // Copied because line is moved into the vector before the index entry is made. The insertion
    // also ends the validity of before.
    const std::string fold = line.KeyFold;
    target->Lines.insert(target->Lines.begin() + std::ptrdiff_t(at), std::move(line));
    // Every key lies before the new line, so the index only gains it.
    target->KeyIndex.try_emplace(fold, at);
    target->KeyEnd = at + 1;
    Changed();
}

void TMemIniFile::WriteInteger(std::string_view section, std::string_view key, int value)
{
    WriteString(section, key, std::to_string(value));
}

// The output does not depend on the locale. Fifteen significant digits drop the noise of binary
// fractions, so 0.1 + 0.2 is written as "0.3", and a value needing more digits does not read back
// bit for bit.
std::string TMemIniFile::FormatFloat(double value)
{
    char buf[64];
    const auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 15);
    (void)ec;  // 64 characters hold any double at 15 digits
    return std::string(buf, ptr);
}

void TMemIniFile::WriteFloat(std::string_view section, std::string_view key, double value)
{
    WriteString(section, key, FormatFloat(value));
}

void TMemIniFile::WriteBool(std::string_view section, std::string_view key, bool value)
{
    WriteString(section, key, value ? "1" : "0");
}

// A header alone is enough; the section need not hold any key.
bool TMemIniFile::SectionExists(std::string_view section) const
{
    return !SectionIndices(section).empty();
}

bool TMemIniFile::ValueExists(std::string_view section, std::string_view key) const
{
    return FindKey(section, key) != nullptr;
}

// A section that appears several times is listed once, at its first position and in its first
// spelling.
std::vector<std::string> TMemIniFile::ReadSections() const
{
    std::vector<std::string> names, folds;
    for (const TSection& s : FSections) {
        bool seen = false;
        for (const std::string& f : folds) seen = seen || f == s.NameFold;
        if (seen) continue;
        names.push_back(s.Name);
        folds.push_back(s.NameFold);
    }
    return names;
}

// Unlike ReadSectionEntries this keeps repeated keys, so the list can hold a name more than once.
std::vector<std::string> TMemIniFile::ReadSection(std::string_view section) const
{
    std::vector<std::string> keys;
    for (std::size_t i : SectionIndices(section))
        for (const TLine& l : FSections[i].Lines)
            if (l.IsKey) keys.push_back(std::string(TrimBlanks(std::string_view(l.Text).substr(0, l.Text.find('=')))));
    return keys;
}

// Blanks around the "=" are dropped, so "width = 40" is returned as "width=40". Repeated keys are
// all listed.
std::vector<std::string> TMemIniFile::ReadSectionValues(std::string_view section) const
{
    std::vector<std::string> pairs;
    for (std::size_t i : SectionIndices(section))
        for (const TLine& l : FSections[i].Lines)
            if (l.IsKey)
                pairs.push_back(std::string(TrimBlanks(std::string_view(l.Text).substr(0, l.Text.find('=')))) + "=" +
                                    l.Text.substr(l.ValueStart, l.ValueEnd - l.ValueStart));
    return pairs;
}

// Removes every section of that name along with its comments and blank lines. Later sections move
// up, so the positions in the section index no longer hold.
void TMemIniFile::EraseSection(std::string_view section)
{
    const std::string sf = Fold(TrimBlanks(section));
    const auto before = FSections.size();
    std::erase_if(FSections, [&sf](const TSection& s) { return s.NameFold == sf; });
    FSectionIndexValid = false;
    if (FSections.size() != before) Changed();
}

// All new names are checked before the first section changes, so an exception leaves the store as
// it was. Each section is matched by its old name and renamed at most once, so swapping "A" and
// "B" works in a single call. If an old name is given twice, the first pair counts.
void TMemIniFile::RenameSections(const std::vector<std::pair<std::string, std::string>>& renames)
{
    std::unordered_map<std::string, std::string> to;
    for (const auto& [from, name] : renames) {
        if (name.find_first_of("\r\n") != std::string::npos || TrimBlanks(name) != name)
            throw EQuilloraError("Section name \"" + name + "\" would not read back as itself");
        to.emplace(Fold(TrimBlanks(from)), name);
    }
    bool changed = false;
    for (TSection& s : FSections) {
        const auto it = to.find(s.NameFold);
        if (it == to.end()) continue;
        s.Name = it->second;
        s.NameFold = Fold(s.Name);
        // The header is built anew, which drops blanks around the old name, but its line end
        // stays.
        s.Header.Text = "[" + s.Name + "]";
        changed = true;
    }
    FSectionIndexValid = false;
    if (changed) Changed();
}

// Removes all occurrences, in repeated sections too; otherwise a later duplicate would show
// through as the key's value. The section itself stays, even when it has no keys left.
void TMemIniFile::DeleteKey(std::string_view section, std::string_view key)
{
    const std::string kf = Fold(TrimBlanks(key));
    bool changed = false;
    for (std::size_t i : SectionIndices(section))
        if (std::erase_if(FSections[i].Lines, [&kf](const TLine& l) { return l.IsKey && l.KeyFold == kf; }) > 0) {
            FSections[i].Indexed = false;
            changed = true;
        }
    if (changed) Changed();
}

// Each effective change rewrites the whole file. The base call comes first so that SaveToFile has
// the last word on FModified. If saving throws, the exception reaches the caller of the write
// method, with the change already made in memory.
void TIniFile::Changed()
{
    TMemIniFile::Changed();
    if (!FileName().empty()) UpdateFile();
}

} // namespace quillora
