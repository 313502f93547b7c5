// Text from the clipboard: as a pan set (the colour panel's import) and as a colour (the paste
// command's six digits 0-9, A-F). The import keeps at most its limit, imports nothing from a
// malformed code and names the set safely; a colour is read only from exactly six such digits.

#include "FuzzInput.h"
#include "panels/colors/PanSet.h"
#include "platform/HexColor.h"

#include <QString>

using namespace quillora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1) return 0;
    const int limit = data[0] % 70;
    const std::string_view bytes = fuzz::Text(data + 1, size - 1);
    const QString text = QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
    const TPanImport import = ParsePanClipboardText(text, limit);
    QUILLORA_FUZZ_CHECK(int(import.Colors.size()) <= limit);
    if (import.Malformed) QUILLORA_FUZZ_CHECK(import.Colors.empty());
    // The candidate name holds none of the characters a file name cannot; made safe for a set it
    // is short and has no control characters.
    for (const QChar bad : QStringLiteral(":/*\\?><|&\"$")) QUILLORA_FUZZ_CHECK(!import.Name.contains(bad));
    const QString name = SafePanSetName(import.Name, QStringLiteral("Pans"));
    QUILLORA_FUZZ_CHECK(!name.isEmpty() && name.size() <= MaxPanSetNameLength);
    for (const QChar ch : name) QUILLORA_FUZZ_CHECK(ch.category() != QChar::Other_Control);
    for (const TColor c : import.Colors) QUILLORA_FUZZ_CHECK(c >= 0 && c <= 0xFFFFFF);

    int r = -1, g = -1, b = -1;
    const bool colour = HexColorToRGB(bytes, r, g, b);
    QUILLORA_FUZZ_CHECK(colour == (bytes.size() == 6 && IsHexText(bytes)));
    if (colour) QUILLORA_FUZZ_CHECK(r >= 0 && r <= 255 && g >= 0 && g <= 255 && b >= 0 && b <= 255);
    else QUILLORA_FUZZ_CHECK(r == 0 && g == 0 && b == 0);
    return 0;
}
