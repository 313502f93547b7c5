#pragma once
// The INI store every settings, preset and artwork-information file goes through.
//
// The file is kept line by line as it was read, so a file whose values did not change is
// written back byte for byte: comments, blank lines, spacing around "=", line endings, a
// byte-order mark and the order of sections and keys all stay. Lookup of sections and keys
// ignores ASCII case. Values are trimmed of blanks when read. Numbers are read and written
// with "." as the decimal point whatever the process locale.

#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace quillora {

// How the file's bytes map to text. A UTF-16 byte-order mark selects UTF-16; otherwise a file
// that is not valid UTF-8 is read as code page 1252 (what older files were written in). The
// file is written back in the encoding it was read in, unless its text would then read back as
// other text (a character the code page lacks, code-page bytes that begin like a byte-order
// mark or form UTF-8, bytes of a value that are not UTF-8): then it is written as UTF-8 with a
// byte-order mark, so that every written store reads back as written.
enum class TIniEncoding { ieUTF8, ieCp1252, ieUTF16LE, ieUTF16BE };

class TMemIniFile {
public:
    TMemIniFile() = default;
    // Loads fileName when it exists; a missing file gives an empty store with that name.
    // Throws EQuilloraError when the file exists but cannot be read.
    explicit TMemIniFile(std::string fileName);
    virtual ~TMemIniFile() = default;
    // Declared because of the virtual destructor, which would otherwise make every move a copy.
    TMemIniFile(const TMemIniFile&) = default;
    TMemIniFile(TMemIniFile&&) noexcept = default;
    TMemIniFile& operator=(const TMemIniFile&) = default;
    TMemIniFile& operator=(TMemIniFile&&) noexcept = default;

    const std::string& FileName() const { return FFileName; }
    void SetFileName(std::string fileName) { FFileName = std::move(fileName); }

    TIniEncoding Encoding() const { return FEncoding; }
    void SetEncoding(TIniEncoding e);
    bool HasBOM() const { return FHasBOM; }   // a byte-order mark is written (always for UTF-16)
    void SetHasBOM(bool v);
    bool Modified() const { return FModified; }  // changed since the last load or save

    // Whole-file bytes: SetText parses (byte-order mark and encoding detected), Text renders
    // (SetText(Text()) gives the same keys and values, whatever the encoding).
    void SetText(std::string_view bytes);
    std::string Text() const;
    void Clear();

    // LoadFromFile throws EQuilloraError when the file cannot be read and then keeps the old
    // contents. SaveToFile writes a temporary file beside the target and renames it over the
    // target, so a failed save leaves the old file whole; it throws EQuilloraError on failure.
    void LoadFromFile(const std::string& fileName);
    void SaveToFile(const std::string& fileName);
    void UpdateFile();  // SaveToFile(FileName())

    std::string ReadString(std::string_view section, std::string_view key, std::string_view def) const;
    // Decimal, "$" or "0x" hexadecimal, optional sign; anything else or out of range gives def.
    int ReadInteger(std::string_view section, std::string_view key, int def) const;
    // "." or (when there is no ".") "," as the decimal point; non-finite or unreadable gives def.
    double ReadFloat(std::string_view section, std::string_view key, double def) const;
    // TRUE/YES/Y and FALSE/NO/N in any case, or an integer (non-zero is true); else def.
    bool ReadBool(std::string_view section, std::string_view key, bool def) const;

    // Writes replace the value of an existing key in place (keeping its line's spelling and
    // spacing), or add the key after the section's last key, or add the section at the end.
    // Names and values holding a line break (or a name that would not read back as the same
    // name) throw EQuilloraError and change nothing.
    void WriteString(std::string_view section, std::string_view key, std::string_view value);
    void WriteInteger(std::string_view section, std::string_view key, int value);
    // Up to 15 significant digits: 0.5 gives "0.5", 0.2f widened to double gives "0.200000002980232".
    void WriteFloat(std::string_view section, std::string_view key, double value);
    void WriteBool(std::string_view section, std::string_view key, bool value);  // "1" or "0"

    bool SectionExists(std::string_view section) const;
    bool ValueExists(std::string_view section, std::string_view key) const;
    std::vector<std::string> ReadSections() const;                          // in file order
    std::vector<std::string> ReadSection(std::string_view section) const;    // key names
    std::vector<std::string> ReadSectionValues(std::string_view section) const;  // "key=value"
    // Each key of the section once (its first line, as ReadString reads it) with its value, in
    // file order; one pass, however many keys the section holds.
    std::vector<std::pair<std::string, std::string>> ReadSectionEntries(std::string_view section) const;
    void EraseSection(std::string_view section);
    // Renames sections all at once, each pair (from, to) matched by name as lookups match: the
    // header line becomes "[to]", the section keeps its place and its lines. Renaming "A" to "B"
    // and "B" to "A" in one call exchanges them.
    void RenameSections(const std::vector<std::pair<std::string, std::string>>& renames);
    void DeleteKey(std::string_view section, std::string_view key);

    static std::string FormatFloat(double value);  // the text WriteFloat writes

protected:
    // Called after every change of the contents.
    virtual void Changed() { FModified = true; }

private:
    struct TLine {
        std::string Text;      // as read, without its line end (UTF-8)
        std::string Eol;       // "\r\n", "\n", "\r" or "" for a last line without one
        bool IsKey = false;
        std::string KeyFold;   // lower-case key name, for lookup
        std::size_t ValueStart = 0, ValueEnd = 0;  // the trimmed value within Text
    };
    struct TSection {
        std::string Name;      // as written in the header
        std::string NameFold;
        TLine Header;
        std::vector<TLine> Lines;
        // Lookup of the section's keys, built on first use and kept while keys are only added
        // (a store written key by key stays linear); any other change of Lines drops it.
        mutable std::unordered_map<std::string, std::size_t> KeyIndex;  // first line of each key
        mutable std::size_t KeyEnd = 0;                                 // one past the last key
        mutable bool Indexed = false;
        void BuildIndex() const;
    };

    // Indices into FSections of the sections of that name, in file order (hashed by folded name,
    // rebuilt after sections were removed or reread).
    const std::vector<std::size_t>& SectionIndices(std::string_view section) const;
    const TLine* FindKey(std::string_view section, std::string_view key) const;
    TLine* FindKey(std::string_view section, std::string_view key);
    TLine& LastLine();
    std::string NewEol() const;

    std::string FFileName;
    TIniEncoding FEncoding = TIniEncoding::ieUTF8;
    bool FHasBOM = false;
    bool FModified = false;
    std::vector<TLine> FPreamble;  // lines before the first section header
    std::vector<TSection> FSections;
    mutable std::unordered_map<std::string, std::vector<std::size_t>> FSectionIndex;
    mutable bool FSectionIndexValid = false;
};

// An INI store that writes its file after every change.
class TIniFile : public TMemIniFile {
public:
    explicit TIniFile(std::string fileName) : TMemIniFile(std::move(fileName)) {}

protected:
    void Changed() override;
};

} // namespace quillora
