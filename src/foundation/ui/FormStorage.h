#pragma once
// The stored state of a dialog: its placement and named properties of its controls, kept in the
// section named after the form (its objectName) with keys "<control>.<property>":
// "ItemIndex" (combo boxes), "Checked" and "State" (check boxes, switches, check buttons),
// "Text" (line edits), "Lines" (plain text boxes, one key per line). Values given a key string
// are written in keyed form: the text's UTF-8 bytes XORed with the key's (the key repeated),
// two lower-case hexadecimal digits a byte.

#include "foundation/IniFile.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QWidget;

namespace quillora {

std::string KeyedText(std::string_view value, std::string_view key);
// The reverse; nothing for text KeyedText cannot have written.
std::optional<std::string> UnkeyedText(std::string_view text, std::string_view key);

class TFormStorage {
public:
    // properties: "ComboBox_SaveAs.ItemIndex", ...; a control that does not exist is skipped.
    TFormStorage(QWidget& form, std::vector<std::string> properties);
    bool StoreActiveControl = false;

    std::string Section() const;
    void Save(TMemIniFile& ini) const;
    // Only what the store holds changes; out-of-range indexes are ignored.
    void Restore(const TMemIniFile& ini);

    // A value with its own name as key string.
    void WriteKeyed(TMemIniFile& ini, std::string_view name, std::string_view value) const;
    // def when missing; "" when stored but not in keyed form (the caller's conversion then
    // falls back as for any unreadable value).
    std::string ReadKeyed(const TMemIniFile& ini, std::string_view name, std::string_view def) const;

private:
    QWidget& FForm;
    std::vector<std::string> FProperties;
};

} // namespace quillora
