#pragma once
// What the fuzz targets share: the input as text, and files for readers that take a path.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <unistd.h>

namespace quillora::fuzz {

inline std::string_view Text(const std::uint8_t* data, std::size_t size)
{
    return {reinterpret_cast<const char*>(data), size};
}

// A private folder for the whole run (made once, in memory where the system has it).
inline const std::string& ScratchFolder()
{
    // Never destroyed: the clean-up at exit still needs the name.
    static const std::string* folder = [] {
        std::string templ = (std::filesystem::exists("/dev/shm") ? std::string("/dev/shm") : std::string("/tmp")) +
                            "/quillora-fuzz-XXXXXX";
        if (!::mkdtemp(templ.data())) std::abort();
        std::atexit([] { std::error_code ec; std::filesystem::remove_all(ScratchFolder(), ec); });
        return new std::string(templ + "/");
    }();
    return *folder;
}

inline void WriteFile(const std::string& path, std::string_view bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

// A finding of a property (not of a sanitizer): stops the run so that libFuzzer keeps the input.
#define QUILLORA_FUZZ_CHECK(cond)                                                                     \
    do {                                                                                              \
        if (!(cond)) {                                                                                \
            std::fprintf(stderr, "property broken: %s (%s:%d)\n", #cond, __FILE__, __LINE__);       \
            std::abort();                                                                             \
        }                                                                                             \
    } while (0)

} // namespace quillora::fuzz
