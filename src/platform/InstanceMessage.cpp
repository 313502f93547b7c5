#include "platform/InstanceMessage.h"

#include "foundation/QuilloraError.h"

#include <array>
#include <filesystem>

namespace quillora {

namespace {

constexpr std::string_view Magic = "QDOC";

void PutU32(std::string& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i) out += char((v >> (8 * i)) & 0xFF);
}

std::uint32_t GetU32(std::string_view s, std::size_t at)
{
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= std::uint32_t(static_cast<unsigned char>(s[at + i])) << (8 * i);
    return v;
}

bool IsUtf8(std::string_view s)
{
    std::size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        int extra = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : -1;
        if (extra < 0 || i + extra >= s.size()) return false;
        if (c == 0xC0 || c == 0xC1 || c > 0xF4) return false;
        for (int k = 1; k <= extra; ++k)
            if ((static_cast<unsigned char>(s[i + k]) >> 6) != 0x2) return false;
        i += extra + 1;
    }
    return true;
}

bool IsCommandWord(std::string_view a)
{
    static constexpr std::array<std::string_view, 3> words = {"debug", "comp", "testintel"};
    for (auto w : words)
        if (a == w) return true;
    return false;
}

} // namespace

void SplitForwardedArguments(const std::vector<std::string>& arguments, const std::string& workingFolder,
                             std::vector<std::string>& documents, std::vector<std::string>& dropped)
{
    documents.clear();
    dropped.clear();
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& a = arguments[i];
        if (a.empty()) continue;
        if (a == "-c" && i + 1 < arguments.size()) {
            // The colour request goes as it stands: the running program sets the colour.
            documents.push_back(a);
            documents.push_back(arguments[++i]);
            continue;
        }
        if (a[0] == '-') {
            dropped.push_back(a);
            continue;
        }
        if (IsCommandWord(a)) {
            dropped.push_back(a);
            continue;
        }
        std::filesystem::path p(a);
        if (p.is_relative()) p = std::filesystem::path(workingFolder) / p;
        documents.push_back(p.lexically_normal().string());
    }
}

std::string EncodeInstanceMessage(const std::vector<std::string>& documents)
{
    if (documents.size() > MaxInstanceDocuments) throw EQuilloraError("Too many documents to hand over");
    std::string payload;
    for (const auto& d : documents) {
        if (d.size() > MaxInstancePathBytes) throw EQuilloraError("Document path too long to hand over");
        PutU32(payload, std::uint32_t(d.size()));
        payload += d;
    }
    if (payload.size() > MaxInstancePayload) throw EQuilloraError("Documents too long to hand over");
    std::string out(Magic);
    PutU32(out, std::uint32_t(payload.size()));
    return out + payload;
}

std::optional<std::uint32_t> InstancePayloadLength(std::string_view header)
{
    if (header.size() < InstanceMessageHeaderSize || header.substr(0, 4) != Magic) return std::nullopt;
    std::uint32_t n = GetU32(header, 4);
    if (n > MaxInstancePayload) return std::nullopt;
    return n;
}

std::optional<std::vector<std::string>> DecodeInstancePayload(std::string_view payload)
{
    std::vector<std::string> docs;
    std::size_t at = 0;
    while (at < payload.size()) {
        if (payload.size() - at < 4 || docs.size() >= MaxInstanceDocuments) return std::nullopt;
        std::uint32_t n = GetU32(payload, at);
        at += 4;
        if (n == 0 || n > MaxInstancePathBytes || n > payload.size() - at) return std::nullopt;
        std::string_view d = payload.substr(at, n);
        at += n;
        if (d.find('\0') != std::string_view::npos || !IsUtf8(d)) return std::nullopt;
        // A document's absolute path, or a colour request: "-c" and then its text.
        const bool colourText = !docs.empty() && docs.back() == "-c";
        if (!colourText && d.front() != '/' && d != "-c") return std::nullopt;
        if (colourText && d.size() > MaxInstanceColourBytes) return std::nullopt;
        docs.emplace_back(d);
    }
    if (!docs.empty() && docs.back() == "-c") return std::nullopt;  // a colour request without its colour
    return docs;
}

} // namespace quillora
