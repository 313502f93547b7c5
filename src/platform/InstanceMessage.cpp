#include "platform/InstanceMessage.h"

#include "foundation/QuilloraError.h"

#include <array>
#include <filesystem>

namespace quillora {

namespace {

constexpr std::string_view Magic = "QDOC";

void PutU32(std::string& Out, std::uint32_t V)
{
    for (int i = 0; i < 4; ++i) Out += char((V >> (8 * i)) & 0xFF);
}

std::uint32_t GetU32(std::string_view S, std::size_t At)
{
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= std::uint32_t(static_cast<unsigned char>(S[At + i])) << (8 * i);
    return v;
}

bool IsUtf8(std::string_view S)
{
    std::size_t i = 0;
    while (i < S.size()) {
        unsigned char c = static_cast<unsigned char>(S[i]);
        int extra = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : -1;
        if (extra < 0 || i + extra >= S.size()) return false;
        if (c == 0xC0 || c == 0xC1 || c > 0xF4) return false;
        for (int k = 1; k <= extra; ++k)
            if ((static_cast<unsigned char>(S[i + k]) >> 6) != 0x2) return false;
        i += extra + 1;
    }
    return true;
}

bool IsCommandWord(std::string_view A)
{
    static constexpr std::array<std::string_view, 3> words = {"debug", "comp", "testintel"};
    for (auto w : words)
        if (A == w) return true;
    return false;
}

} // namespace

void SplitForwardedArguments(const std::vector<std::string>& Arguments, const std::string& WorkingFolder,
                             std::vector<std::string>& Documents, std::vector<std::string>& Dropped)
{
    Documents.clear();
    Dropped.clear();
    for (std::size_t i = 0; i < Arguments.size(); ++i) {
        const std::string& a = Arguments[i];
        if (a.empty()) continue;
        if (a[0] == '-') {
            Dropped.push_back(a);
            if (a == "-c" && i + 1 < Arguments.size()) Dropped.push_back(Arguments[++i]);
            continue;
        }
        if (IsCommandWord(a)) {
            Dropped.push_back(a);
            continue;
        }
        std::filesystem::path p(a);
        if (p.is_relative()) p = std::filesystem::path(WorkingFolder) / p;
        Documents.push_back(p.lexically_normal().string());
    }
}

std::string EncodeInstanceMessage(const std::vector<std::string>& Documents)
{
    if (Documents.size() > MaxInstanceDocuments) throw EQuilloraError("Too many documents to hand over");
    std::string payload;
    for (const auto& d : Documents) {
        if (d.size() > MaxInstancePathBytes) throw EQuilloraError("Document path too long to hand over");
        PutU32(payload, std::uint32_t(d.size()));
        payload += d;
    }
    if (payload.size() > MaxInstancePayload) throw EQuilloraError("Documents too long to hand over");
    std::string out(Magic);
    PutU32(out, std::uint32_t(payload.size()));
    return out + payload;
}

std::optional<std::uint32_t> InstancePayloadLength(std::string_view Header)
{
    if (Header.size() < InstanceMessageHeaderSize || Header.substr(0, 4) != Magic) return std::nullopt;
    std::uint32_t n = GetU32(Header, 4);
    if (n > MaxInstancePayload) return std::nullopt;
    return n;
}

std::optional<std::vector<std::string>> DecodeInstancePayload(std::string_view Payload)
{
    std::vector<std::string> docs;
    std::size_t at = 0;
    while (at < Payload.size()) {
        if (Payload.size() - at < 4 || docs.size() >= MaxInstanceDocuments) return std::nullopt;
        std::uint32_t n = GetU32(Payload, at);
        at += 4;
        if (n == 0 || n > MaxInstancePathBytes || n > Payload.size() - at) return std::nullopt;
        std::string_view d = Payload.substr(at, n);
        at += n;
        if (d.front() != '/' || d.find('\0') != std::string_view::npos || !IsUtf8(d)) return std::nullopt;
        docs.emplace_back(d);
    }
    return docs;
}

} // namespace quillora
