// quillora-hotkeys OUT.htm...: writes the keyboard-shortcut page ("Hotkeys English.htm") that the
// help window shows, from the program's action table, to every file named. Run at build time.
#include "foundation/Formatting.h"
#include "mainwindow/ActionTable.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>

namespace {

// "Ctrl+Alt+S" and "Ctrl+Shift+S;F12" as keys joined by " or ".
std::string Keys(std::string_view primary, std::string_view secondary)
{
    std::string keys = "<kbd>" + quillora::XmlEscaped(primary) + "</kbd>";
    while (!secondary.empty()) {
        // Without a semicolon, find gives npos and substr takes all that is left.
        // "Ctrl+Shift+S;F12" splits at 12 into "Ctrl+Shift+S", then "F12".
        const std::size_t semi = secondary.find(';');
        const std::string_view one = secondary.substr(0, semi);
        // Empty pieces, as from a doubled semicolon, add no stray " or ".
        if (!one.empty()) keys += " or <kbd>" + quillora::XmlEscaped(one) + "</kbd>";
        if (semi == std::string_view::npos) break;
        secondary.remove_prefix(semi + 1);
    }
    return keys;
}

std::string Page()
{
    std::string html =
        "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Keyboard shortcuts</title></head>\n<body>\n"
        "<h2>Keyboard shortcuts</h2>\n";
    // "-" means no table is open yet, so the first group closes nothing and a page without
    // shortcuts gets no stray end tag.
    std::string_view menu = "-";
    for (const quillora::TActionRow& row : quillora::ActionRows()) {
        if (row.Shortcut.empty()) continue;
        const std::string_view group = row.Menu.empty() ? std::string_view("Canvas") : row.Menu;
        // Only neighbouring rows are compared: a menu whose rows are split by another group's gets
        // a second heading and table.
        if (group != menu) {
            if (menu != "-") html += "</table>\n";
            html += "<h3>" + quillora::XmlEscaped(group) + "</h3>\n<table cellpadding=\"3\">\n";
            menu = group;
        }
        // Trimmed before the comparison below, so a hint that differs from the caption only by the
        // caption's trailing spaces is still dropped as a repeat.
        std::string caption(row.Caption);
        while (!caption.empty() && caption.back() == ' ') caption.pop_back();
        const std::string hint(row.Hint.empty() || row.Hint == caption ? std::string_view() : row.Hint);
        html += "<tr><td>" + Keys(row.Shortcut, row.Secondary) + "</td><td>" + quillora::XmlEscaped(caption) +
                (hint.empty() ? "" : " &mdash; " + quillora::XmlEscaped(hint)) + "</td></tr>\n";
    }
    if (menu != "-") html += "</table>\n";
    html += "</body></html>\n";
    return html;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: quillora-hotkeys OUT.htm...\n");
        return 2;
    }
    const std::string page = Page();
    for (int i = 1; i < argc; ++i) {
        // The temporary file lies beside its target, which keeps the rename within one folder.
        const std::string target = argv[i], temporary = target + ".tmp";
        {
            std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
            out << page;
            // Flushing brings out write errors still hidden in the buffer, before the rename can
            // touch the target.
            if (!out.flush()) {
                std::fprintf(stderr, "quillora-hotkeys: cannot write %s\n", temporary.c_str());
                return 1;
            }
        }
        // The stream was closed by the end of its block. A failure here leaves the targets already
        // renamed in place.
        if (std::rename(temporary.c_str(), target.c_str()) != 0) {
            std::fprintf(stderr, "quillora-hotkeys: cannot write %s\n", target.c_str());
            return 1;
        }
    }
    return 0;
}
