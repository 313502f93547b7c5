#include "foundation/ui/FormStorage.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>
#include <QWidget>

namespace quillora {

namespace {

int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "MemoFileList.Lines" -> {"MemoFileList", "Lines"}.
std::pair<QString, std::string> Split(const std::string& property)
{
    const auto dot = property.rfind('.');
    if (dot == std::string::npos) return {QString::fromStdString(property), ""};
    return {QString::fromStdString(property.substr(0, dot)), property.substr(dot + 1)};
}

} // namespace

std::string KeyedText(std::string_view value, std::string_view key)
{
    static const char* const digits = "0123456789abcdef";
    std::string out;
    out.reserve(value.size() * 2);
    for (std::size_t i = 0; i < value.size(); ++i) {
        const auto b = std::uint8_t(value[i]) ^ (key.empty() ? 0 : std::uint8_t(key[i % key.size()]));
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

std::optional<std::string> UnkeyedText(std::string_view text, std::string_view key)
{
    if (text.size() % 2 != 0) return std::nullopt;
    std::string out;
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int hi = HexDigit(text[i]), lo = HexDigit(text[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        const std::size_t k = i / 2;
        out += char(std::uint8_t(hi * 16 + lo) ^ (key.empty() ? 0 : std::uint8_t(key[k % key.size()])));
    }
    return out;
}

TFormStorage::TFormStorage(QWidget& form, std::vector<std::string> properties)
    : FForm(form), FProperties(std::move(properties))
{
}

std::string TFormStorage::Section() const { return FForm.objectName().toStdString(); }

void TFormStorage::Save(TMemIniFile& ini) const
{
    const std::string section = Section();
    if (section.empty()) return;  // a nameless form has no section to keep its state in
    const QRect g = FForm.normalGeometry().isValid() ? FForm.normalGeometry() : FForm.geometry();
    ini.WriteInteger(section, "Left", g.x());
    ini.WriteInteger(section, "Top", g.y());
    ini.WriteInteger(section, "Width", g.width());
    ini.WriteInteger(section, "Height", g.height());
    ini.WriteInteger(section, "WindowState", FForm.isMaximized() ? 2 : 0);
    if (StoreActiveControl) {
        QWidget* focus = FForm.focusWidget();
        ini.WriteString(section, "ActiveControl", focus && FForm.isAncestorOf(focus) ? focus->objectName().toStdString() : "");
    }
    for (const std::string& p : FProperties) {
        const auto [name, prop] = Split(p);
        QWidget* w = FForm.findChild<QWidget*>(name);
        if (!w) continue;
        if (auto* combo = qobject_cast<QComboBox*>(w); combo && prop == "ItemIndex") {
            ini.WriteInteger(section, p, combo->currentIndex());
        } else if (auto* button = qobject_cast<QAbstractButton*>(w); button && (prop == "Checked" || prop == "State")) {
            ini.WriteBool(section, p, button->isChecked());
        } else if (auto* edit = qobject_cast<QLineEdit*>(w); edit && prop == "Text") {
            ini.WriteString(section, p, edit->text().toStdString());
        } else if (auto* memo = qobject_cast<QPlainTextEdit*>(w); memo && prop == "Lines") {
            const QStringList lines = memo->toPlainText().split('\n', Qt::SkipEmptyParts);
            const int old = ini.ReadInteger(section, p + ".Count", 0);
            ini.WriteInteger(section, p + ".Count", int(lines.size()));
            for (int i = 0; i < int(lines.size()); ++i) ini.WriteString(section, p + ".Item" + std::to_string(i), lines[i].toStdString());
            for (int i = int(lines.size()); i < old; ++i) ini.DeleteKey(section, p + ".Item" + std::to_string(i));
        }
    }
}

void TFormStorage::Restore(const TMemIniFile& ini)
{
    const std::string section = Section();
    if (section.empty()) return;
    const int w = ini.ReadInteger(section, "Width", 0), h = ini.ReadInteger(section, "Height", 0);
    if (w > 0 && h > 0) {
        QRect g(ini.ReadInteger(section, "Left", FForm.x()), ini.ReadInteger(section, "Top", FForm.y()), w, h);
        // A placement saved on a monitor that is gone would bring the dialog back out of reach.
        if (const QScreen* screen = QApplication::primaryScreen(); screen && !screen->virtualGeometry().intersects(g))
            g.moveCenter(screen->availableGeometry().center());
        FForm.setGeometry(g);
    }
    if (ini.ReadInteger(section, "WindowState", 0) == 2) FForm.setWindowState(FForm.windowState() | Qt::WindowMaximized);
    for (const std::string& p : FProperties) {
        if (!ini.ValueExists(section, p) && !ini.ValueExists(section, p + ".Count")) continue;
        const auto [name, prop] = Split(p);
        QWidget* c = FForm.findChild<QWidget*>(name);
        if (!c) continue;
        if (auto* combo = qobject_cast<QComboBox*>(c); combo && prop == "ItemIndex") {
            const int i = ini.ReadInteger(section, p, combo->currentIndex());
            if (i >= 0 && i < combo->count()) combo->setCurrentIndex(i);
        } else if (auto* button = qobject_cast<QAbstractButton*>(c); button && (prop == "Checked" || prop == "State")) {
            button->setChecked(ini.ReadBool(section, p, button->isChecked()));
        } else if (auto* edit = qobject_cast<QLineEdit*>(c); edit && prop == "Text") {
            edit->setText(QString::fromStdString(ini.ReadString(section, p, edit->text().toStdString())));
        } else if (auto* memo = qobject_cast<QPlainTextEdit*>(c); memo && prop == "Lines") {
            QStringList lines;
            const int n = ini.ReadInteger(section, p + ".Count", 0);
            for (int i = 0; i < n; ++i) lines << QString::fromStdString(ini.ReadString(section, p + ".Item" + std::to_string(i), ""));
            memo->setPlainText(lines.join('\n'));
        }
    }
    if (StoreActiveControl) {
        const std::string active = ini.ReadString(section, "ActiveControl", "");
        if (QWidget* focus = active.empty() ? nullptr : FForm.findChild<QWidget*>(QString::fromStdString(active)))
            focus->setFocus();
    }
}

void TFormStorage::WriteKeyed(TMemIniFile& ini, std::string_view name, std::string_view value) const
{
    if (!Section().empty()) ini.WriteString(Section(), name, KeyedText(value, name));
}

std::string TFormStorage::ReadKeyed(const TMemIniFile& ini, std::string_view name, std::string_view def) const
{
    if (Section().empty() || !ini.ValueExists(Section(), name)) return std::string(def);
    return UnkeyedText(ini.ReadString(Section(), name, ""), name).value_or(std::string());
}

} // namespace quillora
