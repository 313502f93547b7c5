/*
 * Keeps an ordered list of distinct names and copies it to a menu, a text file or an INI section.
 * Operations that alter the list work on FFiles first and then call Changed, which rebuilds the
 * menu entries and afterwards tells OnChange. The menu is never patched: its old actions are
 * dropped and new ones made from FFiles. Loading gathers names in a local list and replaces FFiles
 * only once reading has succeeded, so a refused source leaves list and menu as they were.
 */
#include "services/MRUFiles.h"

#include "foundation/Files.h"
#include "foundation/IniFile.h"
#include "foundation/TextEncoding.h"

#include <QAction>
#include <QMenu>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <string>

namespace quillora {

namespace {

// The bytes of a list file as text, by its byte-order mark (UTF-16 LE or BE, UTF-8), else as
// UTF-8; false for bytes that are not such text or that hold NUL characters.
bool DecodeListText(std::string_view bytes, QString& text)
{
    std::string utf8;
    // The UTF-16 marks are tested first because FF and FE never occur in valid UTF-8, so they
    // cannot be mistaken for text without a mark. The flag given to Utf16ToUtf8 is the byte order:
    // false for little-endian, true for big-endian.
    if (bytes.size() >= 2 && (std::uint8_t(bytes[0]) == 0xFF && std::uint8_t(bytes[1]) == 0xFE)) {
        if (!Utf16ToUtf8(bytes.substr(2), false, utf8)) return false;
    } else if (bytes.size() >= 2 && (std::uint8_t(bytes[0]) == 0xFE && std::uint8_t(bytes[1]) == 0xFF)) {
        if (!Utf16ToUtf8(bytes.substr(2), true, utf8)) return false;
    } else {
        if (bytes.size() >= 3 && std::uint8_t(bytes[0]) == 0xEF && std::uint8_t(bytes[1]) == 0xBB &&
            std::uint8_t(bytes[2]) == 0xBF)
            bytes.remove_prefix(3);
        if (!IsValidUtf8(bytes)) return false;
        utf8.assign(bytes);
    }
    // Checked after decoding, since plain Latin letters in UTF-16 contain zero bytes and the raw
    // bytes would be refused wrongly. The caller's text is set only past this point.
    if (utf8.find('\0') != std::string::npos) return false;
    text = QString::fromStdString(utf8);
    return true;
}

} // namespace

TMRUFiles::TMRUFiles(QObject* parent) : QObject(parent) {}

TMRUFiles::~TMRUFiles()
{
    // The actions have the menu as parent, so without this they would stay visible there after the
    // list is gone.
    ClearMenu();
}

void TMRUFiles::Changed()
{
    // The menu comes first, so an OnChange handler that asks for MenuActions gets the actions of
    // the new list.
    RebuildMenu();
    if (OnChange) OnChange();
}

void TMRUFiles::Trim()
{
    while (FFiles.size() > FMaxEntries) FFiles.removeLast();
}

void TMRUFiles::Add(const QString& fileName)
{
    if (fileName.isEmpty()) return;
    // One removal is enough because the list holds no repeats. With a limit of 3, adding C to A,
    // B, C gives C, A, B; adding D then gives D, C, A.
    FFiles.removeOne(fileName);
    FFiles.prepend(fileName);
    Trim();
    Changed();
}

void TMRUFiles::Remove(const QString& fileName)
{
    if (fileName.isEmpty()) return;
    if (FFiles.removeOne(fileName)) Changed();
}

void TMRUFiles::Rename(const QString& oldFileName, const QString& newFileName)
{
    if (oldFileName == newFileName) return;
    if (oldFileName.isEmpty()) {
        Add(newFileName);
        return;
    }
    if (newFileName.isEmpty()) {
        Remove(oldFileName);
        return;
    }
    const qsizetype i = FFiles.indexOf(oldFileName);
    if (i < 0) return;
    // Renaming C to A in A, B, C first gives A, B, A, then the loop drops the earlier A and leaves
    // B, A. Walking down from the end keeps i usable: a removal below i shifts the renamed entry,
    // but only to places already passed.
    FFiles[i] = newFileName;
    // The new name may have been listed already: it stays where the old one was.
    for (qsizetype j = FFiles.size() - 1; j >= 0; --j)
        if (j != i && FFiles[j] == newFileName) FFiles.removeAt(j);
    Changed();
}

void TMRUFiles::Clear()
{
    if (FFiles.isEmpty()) return;
    FFiles.clear();
    Changed();
}

void TMRUFiles::SetMaxEntries(int value)
{
    // 0 becomes 1 and 300 becomes 255, so at least one entry can always be kept.
    value = std::clamp(value, 1, 255);
    if (value == FMaxEntries) return;
    FMaxEntries = value;
    if (FFiles.size() > FMaxEntries) {
        Trim();
        Changed();
    }
}

bool TMRUFiles::LoadFromFile(const QString& fileName, QString* error)
{
    const std::string path = fileName.toStdString();
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return true;
    QString text;
    try {
        const std::string bytes = ReadRegularFile(path, MaxFileBytes, "The recent-files list");
        if (!DecodeListText(bytes, text)) {
            if (error) *error = QStringLiteral("The recent-files list %1 is not text").arg(fileName);
            return false;
        }
    } catch (const std::exception& e) {
        if (error) *error = QString::fromStdString(e.what());
        return false;
    }
    QStringList files;
    for (const QString& raw : text.split(QLatin1Char('\n'))) {
        QString line = raw;
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
        // The CR LF that ends the last entry leaves an empty last piece after the split, which is
        // skipped here. Of repeated lines the first, newest one keeps its place.
        if (line.isEmpty() || files.contains(line)) continue;
        files << line;
        if (files.size() >= FMaxEntries) break;
    }
    FFiles = files;
    Changed();
    return true;
}

bool TMRUFiles::SaveToFile(const QString& fileName)
{
    std::string text;
    for (const QString& f : FFiles) text += f.toStdString() + "\r\n";
    // The mark is written even for an empty list, so the file then holds just these two bytes and
    // loads back as an empty list.
    std::string bytes = "\xFF\xFE";
    bytes += Utf8ToUtf16(text, false);
    try {
        WriteFileAside(fileName.toStdString(), bytes);
    } catch (const std::exception& e) {
        if (OnSavingException) OnSavingException(QString::fromStdString(e.what()));
        return false;
    }
    return true;
}

bool TMRUFiles::LoadFromIni(const QString& iniFileName, const QString& section)
{
    try {
        const TMemIniFile ini(iniFileName.toStdString());
        QStringList files;
        for (int i = 1; i <= FMaxEntries; ++i) {
            const std::string value =
                ini.ReadString(section.toStdString(), FPrefix.toStdString() + std::to_string(i), "");
            // The limit counts keys read, not names kept, so repeats can leave fewer than
            // FMaxEntries. A section without its first key empties the list.
            if (value.empty()) break;
            const QString v = QString::fromStdString(value);
            if (!files.contains(v)) files << v;
        }
        FFiles = files;
    } catch (const std::exception& e) {
        if (OnSavingException) OnSavingException(QString::fromStdString(e.what()));
        return false;
    }
    Changed();
    return true;
}

bool TMRUFiles::SaveToIni(const QString& iniFileName, const QString& section)
{
    try {
        TMemIniFile ini(iniFileName.toStdString());
        // Without erasing, a list that shrank from five names to three would leave keys 4 and 5
        // behind, and the next load would bring those names back.
        ini.EraseSection(section.toStdString());
        for (qsizetype i = 0; i < FFiles.size(); ++i)
            ini.WriteString(section.toStdString(), FPrefix.toStdString() + std::to_string(i + 1),
                            FFiles[i].toStdString());
        ini.SaveToFile(iniFileName.toStdString());
    } catch (const std::exception& e) {
        if (OnSavingException) OnSavingException(QString::fromStdString(e.what()));
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- menu mirror

void TMRUFiles::SetMenuItem(QAction* anchor)
{
    // A null anchor takes the entries out of the menu, while the list itself stays.
    if (anchor == FMenuItem) return;
    ClearMenu();
    FMenuItem = anchor;
    RebuildMenu();
}

// Like the other display settings, this remakes the actions without calling OnChange, since the
// names and their order stay the same.
void TMRUFiles::SetNumbered(bool value)
{
    if (value == FNumbered) return;
    FNumbered = value;
    RebuildMenu();
}

void TMRUFiles::SetFullPath(bool value)
{
    if (value == FFullPath) return;
    FFullPath = value;
    RebuildMenu();
}

void TMRUFiles::SetHint(const QString& value)
{
    if (value == FHint) return;
    FHint = value;
    RebuildMenu();
}

QString TMRUFiles::MenuCaption(int index, const QString& entry, bool numbered, bool fullPath)
{
    QString text = entry;
    if (!fullPath) {
        // A name without a slash gives -1 from both searches, so mid(0) keeps it whole.
        const qsizetype slash = std::max(text.lastIndexOf(QLatin1Char('/')), text.lastIndexOf(QLatin1Char('\\')));
        text = text.mid(slash + 1);
    }
    // A single "&" would mark a shortcut key instead of being shown. Doubling comes before the
    // number is added, so the number's own "&" still works: index 0 with "/a/b&c", numbered and
    // without path, gives "&1 b&&c".
    text.replace(QLatin1Char('&'), QStringLiteral("&&"));
    if (!numbered) return text;
    if (index < 10) return QStringLiteral("&%1 %2").arg(index + 1).arg(text);
    return QStringLiteral("  ") + text;
}

std::vector<QAction*> TMRUFiles::MenuActions() const
{
    std::vector<QAction*> actions;
    // The pointers turn null when the menu deletes its actions, so such entries are left out.
    for (const QPointer<QAction>& a : FMenuActions)
        if (a) actions.push_back(a.data());
    return actions;
}

void TMRUFiles::ClearMenu()
{
    // An entry's own click may change the list: its action leaves the menu now and is deleted
    // once its signal has returned.
    FMenuActions.push_back(FMenuSeparator);
    for (const QPointer<QAction>& a : FMenuActions) {
        if (!a) continue;
        for (QObject* o : a->associatedObjects())
            if (auto* menu = qobject_cast<QMenu*>(o)) menu->removeAction(a.data());
        a->deleteLater();
    }
    FMenuActions.clear();
    FMenuSeparator = nullptr;
}

void TMRUFiles::RebuildMenu()
{
    // Clearing comes before the menu's actions are read below; otherwise the action found after
    // the anchor could be an old entry about to be deleted.
    ClearMenu();
    if (!FMenuItem) return;
    QMenu* menu = nullptr;
    // The entries go into the first menu that holds the anchor. When the anchor is in none,
    // nothing is shown.
    for (QObject* o : FMenuItem->associatedObjects())
        if ((menu = qobject_cast<QMenu*>(o))) break;
    if (!menu || FFiles.isEmpty()) return;
    // The action that followed the anchor: the entries go before it.
    const QList<QAction*> actions = menu->actions();
    const qsizetype at = actions.indexOf(FMenuItem.data());
    // Null when the anchor is last, which makes insertAction append. Inserting each entry before
    // this same action keeps them in list order.
    QAction* before = at >= 0 && at + 1 < actions.size() ? actions[at + 1] : nullptr;
    FMenuSeparator = new QAction(menu);
    FMenuSeparator->setSeparator(true);
    menu->insertAction(before, FMenuSeparator);
    for (qsizetype i = 0; i < FFiles.size(); ++i) {
        const QString entry = FFiles[i];
        auto* a = new QAction(MenuCaption(int(i), entry, FNumbered, FFullPath), menu);
        a->setObjectName(QStringLiteral("MRUItem%1").arg(i + 1));
        // A copy, because replace changes the string in place and FHint must keep its "%s" for the
        // next entry.
        QString hint = FHint;
        a->setStatusTip(hint.replace(QStringLiteral("%s"), entry));
        a->setData(int(i));
        // The entry is captured by value, so the click still reports the right name if the handler
        // changes the list.
        connect(a, &QAction::triggered, this, [this, entry] {
            if (OnClick) OnClick(entry);
        });
        menu->insertAction(before, a);
        FMenuActions.push_back(a);
        if (OnMenuItem) OnMenuItem(int(i), a);
    }
}

} // namespace quillora
