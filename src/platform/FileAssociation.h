#pragma once
// Makes the desktop open artwork documents with this program, for the current user only: a
// desktop entry under $XDG_DATA_HOME/applications, a MIME type under $XDG_DATA_HOME/mime, the
// two caches brought up to date and the program made the type's default.

#include <string>
#include <string_view>

namespace quillora {

inline constexpr std::string_view ArtworkMimeType = "application/x-quillora-artwork";
inline constexpr std::string_view DesktopEntryName = "quillora.desktop";

// One argument of a desktop entry's Exec line as written in the file: quoted when it holds a
// reserved character, with the quoting escapes and then the string escapes of desktop entries
// ("a b" gives "\"a b\"", a "$" inside quotes "\\$"), "%" doubled. Throws EQuilloraError for
// control characters, which no Exec line can carry.
std::string DesktopExecArgument(std::string_view argument);

// ext ".qaw" becomes the glob "*.qaw" of ArtworkMimeType, description its comment, exePath the
// program the desktop entry runs with the document; progID names the entry's kind for our own
// logs only. Throws EQuilloraError when a file cannot be written; a missing cache tool is
// logged and skipped. $XDG_DATA_HOME defaults to ~/.local/share.
void RegisterFileAssociation(std::string_view ext, std::string_view progID, std::string_view description,
                             const std::string& exePath, int iconIndex);

} // namespace quillora
