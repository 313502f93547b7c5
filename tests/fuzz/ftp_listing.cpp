// A cloud server's directory listing (MLSD), as a hostile server may send it: the first line is
// the file-name filter, the rest the listing. Whatever is listed, only plain names come back as
// files to fetch.

#include "FuzzInput.h"
#include "services/CloudFTP.h"

using namespace quillora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text = fuzz::Text(data, size);
    const std::size_t cut = text.find('\n');
    const std::string masks(text.substr(0, cut));
    const std::string listing = cut == std::string_view::npos ? std::string() : std::string(text.substr(cut + 1));
    const TCloudListing r = ParseMLSDListing(listing, masks);
    QUILLORA_FUZZ_CHECK(r.Ok);
    int last = -1;
    for (const TCloudEntry& e : r.Files) {
        QUILLORA_FUZZ_CHECK(IsPlainRemoteName(e.Name));
        QUILLORA_FUZZ_CHECK(e.Name.find('/') == std::string::npos && e.Name.find('\\') == std::string::npos);
        QUILLORA_FUZZ_CHECK(e.Name != "." && e.Name != ".." && e.Name.size() <= 255);
        QUILLORA_FUZZ_CHECK(e.Index > last);
        last = e.Index;
    }
    for (const std::string& name : r.Skipped) QUILLORA_FUZZ_CHECK(!IsPlainRemoteName(name));
    return 0;
}
