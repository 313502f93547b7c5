// Settings archives: any bytes are taken as a settings archive or refused with
// ESettingsArchiveError; what is taken names only safe relative paths and stays within the caps.

#include "FuzzInput.h"
#include "files/SettingsArchive.h"

using namespace quillora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const TSettingsArchive archive(fuzz::ScratchFolder() + "Config", "Norvik.cfg");
    try {
        const TSettingsArchiveListing listing = archive.ValidateBytes(fuzz::Text(data, size));
        QUILLORA_FUZZ_CHECK(!listing.Files.empty());
        QUILLORA_FUZZ_CHECK(listing.Files.size() <= MaxSettingsArchiveEntries);
        QUILLORA_FUZZ_CHECK(listing.TotalBytes <= MaxSettingsArchiveTotalBytes);
        for (const std::string& file : listing.Files) QUILLORA_FUZZ_CHECK(IsSafeArchivePath(file));
    } catch (const ESettingsArchiveError&) {
    }
    return 0;
}
