// libFuzzer target: any bytes as a document, through the form detection, the listing and the
// unpacking into a private folder. Corpus: tests/files/corpus/{container,zip,zlib}.
#include "files/Container.h"

#include <cstdio>
#include <filesystem>
#include <unistd.h>

namespace {

// Feeds one fuzzer input to the archive code as a file: the bytes go into a temporary folder of
// their own, are opened with TArchiveReader and unpacked beside it, and the folder is removed on
// return.
struct TScratch {
    std::filesystem::path Folder;
    TScratch()
    {
        std::string templ = (std::filesystem::temp_directory_path() / "quillora-fuzz-XXXXXX").string();
        if (::mkdtemp(templ.data())) Folder = templ;
    }
    ~TScratch()
    {
        // The error_code form keeps a file system error from throwing out of the destructor.
        std::error_code ec;
        std::filesystem::remove_all(Folder, ec);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    TScratch scratch;
    if (scratch.Folder.empty()) return 0;
    const std::string doc = (scratch.Folder / "in.qaw").string();
    if (std::FILE* f = std::fopen(doc.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    std::filesystem::create_directory(scratch.Folder / "out");
    // EQuilloraError is the expected refusal of bad input; another exception type escapes and the
    // fuzzer reports it as a crash.
    try {
        auto reader = quillora::TArchiveReader::Open(doc, 256);
        quillora::UnpackArchive(*reader, (scratch.Folder / "out").string(),
                                {nullptr, [](std::string_view, std::string_view) { return std::uint64_t(1) << 24; }, 256});
    } catch (const quillora::EQuilloraError&) {
    }
    return 0;
}
