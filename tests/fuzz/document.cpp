// Artwork documents: any bytes as a document go through the form detection (container, `.z`,
// ZIP, legacy ZLIB), the listing and the unpacking into a private folder, or are refused with
// EQuilloraError. Nothing may be written outside that folder.

#include "FuzzInput.h"
#include "files/Container.h"
#include "foundation/QuilloraError.h"

#include <filesystem>

using namespace quillora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string folder = fuzz::ScratchFolder();
    const std::string doc = folder + "in.qaw";
    const std::string out = folder + "out";
    fuzz::WriteFile(doc, fuzz::Text(data, size));
    std::error_code ec;
    std::filesystem::remove_all(out, ec);
    std::filesystem::create_directory(out);
    try {
        auto reader = TArchiveReader::Open(doc, 256);
        // Every entry may hold up to 16 MiB: the caps are the artwork information's in the loader.
        UnpackArchive(*reader, out, {nullptr, [](std::string_view, std::string_view) { return std::uint64_t(1) << 24; }, 256});
    } catch (const EQuilloraError&) {
    }
    // The unpacked files stay inside the output folder: the scratch folder holds only these two.
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        QUILLORA_FUZZ_CHECK(entry.path() == doc || entry.path() == out);
    return 0;
}
