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
std::string DesktopExecArgument(std::string_view Argument);

// Ext ".qaw" becomes the glob "*.qaw" of ArtworkMimeType, Description its comment, ExePath the
// program the desktop entry runs with the document; ProgID names the entry's kind for our own
// logs only. Throws EQuilloraError when a file cannot be written; a missing cache tool is
// logged and skipped. $XDG_DATA_HOME defaults to ~/.local/share.
void RegisterFileAssociation(std::string_view Ext, std::string_view ProgID, std::string_view Description,
                             const std::string& ExePath, int IconIndex);

} // namespace quillora
