// The document loader's own checks: any bytes as a document, unpacked under the policy its
// artwork information would give (a layer count and map dimensions taken from the first two
// bytes), then every compressed dump it held decompressed under its map's cap. Everything is
// refused with EQuilloraError or kept within the policy: no entry the policy does not name, none
// larger than its cap, nothing outside the private folder.

#include "FuzzInput.h"
#include "files/Container.h"
#include "files/DocumentPolicy.h"
#include "foundation/QuilloraError.h"

#include <filesystem>

using namespace quillora;
namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2) return 0;
    const int layers = data[0] % 10;  // 0 (refused by the information) .. 9
    TPaintSimDimensons dims;
    const int sides[] = {64, 72, 128, 256};  // within the paper sizes the information allows
    dims.Assign(sides[data[1] & 3], sides[(data[1] >> 2) & 3], 1 + ((data[1] >> 4) & 1), 4, 1.0f);
    const std::string folder = fuzz::ScratchFolder();
    const std::string doc = folder + "in.qaw";
    const std::string out = folder + "out";
    fuzz::WriteFile(doc, fuzz::Text(data + 2, size - 2));
    std::error_code ec;
    fs::remove_all(out, ec);
    fs::create_directory(out);
    const TUnpackPolicy policy = DocumentUnpackPolicy(layers, dims);
    try {
        auto reader = TArchiveReader::Open(doc, policy.MaxEntries);
        UnpackArchive(*reader, out, policy);
    } catch (const EQuilloraError&) {
    }
    std::size_t files = 0;
    for (const auto& e : fs::recursive_directory_iterator(out, ec)) {
        if (!e.is_regular_file()) continue;
        ++files;
        // Where it came from in the archive: a top-level name, or a layer folder and a name.
        const fs::path rel = fs::relative(e.path(), out);
        const std::string name = rel.filename().string();
        const std::string archiveFolder = rel.has_parent_path() ? rel.parent_path().string() + "\\" : std::string();
        QUILLORA_FUZZ_CHECK(policy.Accept(archiveFolder, name));
        const std::uint64_t cap = policy.MaxSize(archiveFolder, name);
        QUILLORA_FUZZ_CHECK(std::uint64_t(e.file_size()) <= cap);
        if (name.ends_with(".z")) {
            try {
                const std::string raw = DecompressDumpFile(e.path().string(), e.path().parent_path().string(), cap);
                QUILLORA_FUZZ_CHECK(std::uint64_t(fs::file_size(raw)) <= cap);
                fs::remove(raw, ec);
            } catch (const EQuilloraError&) {
            }
        }
    }
    QUILLORA_FUZZ_CHECK(files <= policy.MaxEntries);
    // Nothing was written beside the private folder.
    for (const auto& entry : fs::directory_iterator(folder))
        QUILLORA_FUZZ_CHECK(entry.path() == doc || entry.path() == out);
    return 0;
}
