#pragma once
// TMRUFiles: a most-recently-used list of file names, newest first, without duplicates, capped
// at MaxEntries (1..255). It can mirror the list into a menu (numbered items after an anchor
// action), store it in an INI section, or in a text file (UTF-16 LE with a byte-order mark, one
// entry a line ended by CR LF, written aside). Entries are compared exactly: on Linux "A.qaw"
// and "a.qaw" are two documents. GUI thread only.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

class QAction;

namespace quillora {

class TMRUFiles : public QObject {
public:
    static constexpr int DefaultMaxEntries = 9;
    // A list file larger than this is refused unread.
    static constexpr std::uint64_t MaxFileBytes = 1024 * 1024;

    explicit TMRUFiles(QObject* parent = nullptr);
    ~TMRUFiles() override;

    const QStringList& Files() const { return FFiles; }
    int Count() const { return int(FFiles.size()); }

    // Nothing for an empty name; the name moves (or goes) to the top, the oldest entries beyond
    // MaxEntries drop.
    void Add(const QString& fileName);
    void Remove(const QString& fileName);
    // Equal names change nothing; an empty old name adds the new one, an empty new name removes
    // the old one; otherwise the old entry is replaced in place.
    void Rename(const QString& oldFileName, const QString& newFileName);
    void Clear();

    int MaxEntries() const { return FMaxEntries; }
    // Clamped to 1..255; a lower value keeps the newest entries.
    void SetMaxEntries(int value);

    // Reads the list file when it exists: the byte-order mark tells UTF-16 LE/BE or UTF-8, else
    // UTF-8. Empty lines and repeats are skipped, the list trimmed to MaxEntries. A file larger
    // than MaxFileBytes, not text (NUL characters, malformed UTF-8 or UTF-16) or unreadable is
    // refused: false, error says why, and the list is unchanged. A missing file: true, unchanged.
    bool LoadFromFile(const QString& fileName, QString* error = nullptr);
    // Writes the list through a temporary file beside the target. A fault goes to
    // OnSavingException (false is returned) instead of propagating.
    bool SaveToFile(const QString& fileName);
    // The INI form: keys Prefix1, Prefix2, ... of section, up to MaxEntries, stopping at the first
    // missing or empty value, skipping repeats. SaveToIni erases the section first. Both report a
    // fault through OnSavingException and return false.
    bool LoadFromIni(const QString& iniFileName, const QString& section);
    bool SaveToIni(const QString& iniFileName, const QString& section);

    // The menu mirror: the entries follow the anchor in its menus, after a separator, as
    // "&1 name" .. "&10 name", then "  name" (or "name" unnumbered), every "&" of a name doubled.
    QAction* MenuItem() const { return FMenuItem; }
    void SetMenuItem(QAction* anchor);
    bool Numbered() const { return FNumbered; }
    void SetNumbered(bool value);
    bool FullPath() const { return FFullPath; }
    void SetFullPath(bool value);
    const QString& Hint() const { return FHint; }
    void SetHint(const QString& value);  // "%s" is the entry
    const QString& Prefix() const { return FPrefix; }
    void SetPrefix(const QString& value) { FPrefix = value; }
    // The actions this list put into the menu, in list order (without the separator).
    std::vector<QAction*> MenuActions() const;
    // The caption of entry index (0-based) in the menu.
    static QString MenuCaption(int index, const QString& entry, bool numbered, bool fullPath);

    // A menu entry was chosen (with its entry).
    std::function<void(const QString& fileName)> OnClick;
    // Observer: a menu item was made for entry index.
    std::function<void(int index, QAction* item)> OnMenuItem;
    // The message of a fault while saving.
    std::function<void(const QString& message)> OnSavingException;
    // The list changed (any operation that changed an entry or the order).
    std::function<void()> OnChange;

private:
    void Changed();
    void RebuildMenu();
    void ClearMenu();
    void Trim();

    QStringList FFiles;
    int FMaxEntries = DefaultMaxEntries;
    QPointer<QAction> FMenuItem;
    bool FNumbered = true;
    bool FFullPath = true;
    QString FHint = QStringLiteral("Opens %s");
    QString FPrefix = QStringLiteral("File");
    std::vector<QPointer<QAction>> FMenuActions;
    QPointer<QAction> FMenuSeparator;
};

} // namespace quillora
