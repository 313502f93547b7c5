/*
 * Registers the program as the default handler for its artwork files, for the current user only,
 * on desktops that follow the freedesktop conventions. RegisterFileAssociation writes a MIME type
 * description and a desktop entry under the user's data directory, then runs the tools that index
 * them and set the default. The files must come first because the tools read them.
 */
#include "platform/FileAssociation.h"

#include "foundation/Console.h"
#include "foundation/Files.h"
#include "foundation/Formatting.h"
#include "foundation/QuilloraError.h"
#include "platform/Process.h"

#include <cstdlib>
#include <filesystem>
#include <string>

namespace quillora {

namespace {

std::string DataHome()
{
    const char* data = std::getenv("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is ignored, as the base directory specification asks, and the
    // directory under HOME is used instead.
    if (data && *data == '/') return data;
    const char* home = std::getenv("HOME");
    if (!home || !*home) throw EQuilloraError("Cannot associate files: neither XDG_DATA_HOME nor HOME is set");
    return std::string(home) + "/.local/share";
}

// A desktop entry's string value: backslash escapes for the backslash itself.
std::string DesktopStringValue(std::string_view s)
{
    std::string out;
    for (char c : s) {
        if (c == '\\') out += '\\';
        out += c;
    }
    return out;
}

void WriteWhole(const std::filesystem::path& path, const std::string& text)
{
    std::error_code ec;
    // The error code keeps create_directories from throwing; a directory that already exists is
    // not an error.
    std::filesystem::create_directories(path.parent_path(), ec);
    WriteFileAside(path.string(), text);
}

// An EQuilloraError or a nonzero exit status becomes a console message, so the tools after this
// one still run.
void RunTool(const std::string& program, const std::vector<std::string>& args)
{
    int status = -1;
    std::string problem;
    try {
        ExecuteAndWait(program, args, &status);
        if (status != 0) problem = program + " ended with status " + std::to_string(status);
    } catch (const EQuilloraError& e) {
        problem = e.what();
    }
    if (!problem.empty())
        if (auto* c = Console()) c->Display("File association: " + problem, 1);
}

} // namespace

std::string DesktopExecArgument(std::string_view argument)
{
    static constexpr std::string_view reserved = " \t\n\"'\\><~|&;$*?#()`";
    // An empty argument has to be quoted, or it would vanish from the command line.
    bool quote = argument.empty();
    std::string inner;
    for (char c : argument) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            throw EQuilloraError("A program path with control characters cannot be associated");
        if (reserved.find(c) != std::string_view::npos) quote = true;
        // These four characters are also in the reserved list, so a backslash added here always
        // ends up inside quotes. DesktopStringValue then doubles it for the file's own escaping:
        // /opt/a$b is written as "/opt/a\\$b".
        if (c == '"' || c == '`' || c == '$' || c == '\\') inner += '\\';
        // A single percent sign starts a field code such as %f in an Exec line, so a literal one
        // is doubled.
        if (c == '%') inner += '%';
        inner += c;
    }
    if (!quote) return DesktopStringValue(inner);
    return DesktopStringValue("\"" + inner + "\"");
}

void RegisterFileAssociation(std::string_view ext, std::string_view progID, std::string_view description,
                             const std::string& exePath, int iconIndex)
{
    namespace fs = std::filesystem;
    const fs::path data = DataHome();
    const std::string type(ArtworkMimeType);
    std::string glob(ext);
    // An extension with its dot becomes a pattern, ".abc" giving "*.abc"; other text is used as
    // the pattern unchanged.
    if (!glob.empty() && glob.front() == '.') glob = "*" + glob;

    WriteWhole(data / "mime" / "packages" / "quillora.xml",
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
               "  <mime-type type=\"" + type + "\">\n"
               "    <comment>" + XmlEscaped(description) + "</comment>\n"
               "    <glob pattern=\"" + XmlEscaped(glob) + "\"/>\n"
               "  </mime-type>\n"
               "</mime-info>\n");
    WriteWhole(data / "applications" / std::string(DesktopEntryName),
               "[Desktop Entry]\n"
               "Type=Application\n"
               "Name=Quillora\n"
               "Comment=" + DesktopStringValue(description) + "\n"
               "Exec=" + DesktopExecArgument(exePath) + " %f\n"
               "Icon=quillora\n"
               "Terminal=false\n"
               "Categories=Graphics;2DGraphics;RasterGraphics;\n"
               "MimeType=" + type + ";\n");
    if (auto* c = Console())
        c->Display("File association " + std::string(progID) + " (icon " + std::to_string(iconIndex) + "): " + glob +
                   " -> " + exePath);

    // The tool takes the mime directory itself and reads the packages folder below it. The default
    // handler is set last, once the type and the desktop entry have been indexed.
    RunTool("update-mime-database", {(data / "mime").string()});
    RunTool("update-desktop-database", {(data / "applications").string()});
    RunTool("xdg-mime", {"default", std::string(DesktopEntryName), type});
}

} // namespace quillora
