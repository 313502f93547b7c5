#pragma once
// Small helpers of the document tests: files as bytes, little-endian fields, folders of files,
// documents that claim an older version.

#include "files/Container.h"
#include "foundation/TestTempDir.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <span>
#include <stdexcept>
#include <string>

namespace quillora::test {

inline std::string ReadBytes(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteBytes(const std::filesystem::path& p, const std::string& bytes)
{
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

inline void PutU32(std::string& s, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i) s.push_back(char((v >> (8 * i)) & 0xFFu));
}

// Every regular file under root by its relative path ("Ly00/Ly0PaintMap.raw"), with its bytes.
inline std::map<std::string, std::string> FolderContents(const std::filesystem::path& root)
{
    std::map<std::string, std::string> out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(root))
        if (e.is_regular_file()) out[std::filesystem::relative(e.path(), root).string()] = ReadBytes(e.path());
    return out;
}

// The document `from` written again at `to` claiming an older version: every entry as it is,
// the information's "FileVersion=" set to version. The maps stay as this version writes them,
// so the loader takes the older version's path over maps it can read.
inline void WriteDocumentAsVersion(const std::string& from, const std::string& to, int version)
{
    auto reader = TArchiveReader::Open(from);
    std::string out;
    bool found = false;
    for (std::size_t i = 0; i < reader->Entries().size(); ++i) {
        const TArchiveEntry& e = reader->Entries()[i];
        std::string bytes = reader->ExtractToMemory(i, std::uint64_t(1) << 30);
        if (e.Folder.empty() && e.Name == "ArtworkInfoUTF8.ini") {
            const std::size_t at = bytes.find("FileVersion=");
            if (at == std::string::npos) break;
            const std::size_t digits = at + 12;
            const std::size_t end = std::min(bytes.find_first_not_of("0123456789", digits), bytes.size());
            bytes.replace(digits, end - digits, std::to_string(version));
            found = true;
        }
        const auto z = DeflateZlib(std::as_bytes(std::span(bytes.data(), bytes.size())), 6);
        out += EncodeContainerEntryHeader(e.Folder, e.Name, bytes.size(), z.size());
        out.append(reinterpret_cast<const char*>(z.data()), z.size());
    }
    if (!found) throw std::runtime_error(from + " holds no FileVersion in ArtworkInfoUTF8.ini");
    WriteBytes(to, out);
}

// Runs a shell command, returning its standard output; exit status in status.
inline std::string RunCommand(const std::string& command, int& status)
{
    std::string out;
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) {
        status = -1;
        return out;
    }
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    status = ::pclose(p);
    return out;
}

} // namespace quillora::test
