#include "platform/InstanceMessage.h"

#include "foundation/QuilloraError.h"

#include <gtest/gtest.h>

namespace quillora {
namespace {

using Strings = std::vector<std::string>;

struct SplitCase {
    Strings Arguments;
    Strings Documents;
    Strings Dropped;
};

class ForwardedArguments : public ::testing::TestWithParam<SplitCase> {};

TEST_P(ForwardedArguments, KeepDocumentsAndTheColour)
{
    Strings docs, dropped;
    SplitForwardedArguments(GetParam().Arguments, "/home/u/art", docs, dropped);
    EXPECT_EQ(docs, GetParam().Documents);
    EXPECT_EQ(dropped, GetParam().Dropped);
}

INSTANTIATE_TEST_SUITE_P(CommandLines, ForwardedArguments,
    ::testing::Values(
        SplitCase{{"a.qaw", "b.qaw"}, {"/home/u/art/a.qaw", "/home/u/art/b.qaw"}, {}},
        SplitCase{{"-bench", "a.qaw"}, {"/home/u/art/a.qaw"}, {"-bench"}},
        SplitCase{{"-c", "FF8000", "../x.qaw", "/abs/y.qaw"}, {"-c", "FF8000", "/home/u/x.qaw", "/abs/y.qaw"}, {}},
        SplitCase{{"-c", "FF8000"}, {"-c", "FF8000"}, {}},
        SplitCase{{"a.qaw", "-c"}, {"/home/u/art/a.qaw"}, {"-c"}},
        SplitCase{{"debug", "comp", "testintel", "Debug"}, {"/home/u/art/Debug"}, {"debug", "comp", "testintel"}},
        SplitCase{{}, {}, {}}));

TEST(InstanceMessage, RoundTripsDocumentsInOrder)
{
    const Strings docs = {"/a b/c.qaw", "-c", "FF8000", "/ünï/cödé.qaw", "/x"};
    const std::string msg = EncodeInstanceMessage(docs);
    auto length = InstancePayloadLength(msg);
    ASSERT_TRUE(length);
    ASSERT_EQ(msg.size(), InstanceMessageHeaderSize + *length);
    auto decoded = DecodeInstancePayload(std::string_view(msg).substr(InstanceMessageHeaderSize));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, docs);
    EXPECT_EQ(DecodeInstancePayload(""), Strings{});
}

TEST(InstanceMessage, RefusesWhatIsNotOursOrTooLong)
{
    std::string header = EncodeInstanceMessage({});
    EXPECT_TRUE(InstancePayloadLength(header));
    EXPECT_FALSE(InstancePayloadLength("XDOC\0\0\0\0"));
    header[4] = '\0', header[5] = '\0', header[6] = '\x10', header[7] = '\0';  // 1 MiB announced
    EXPECT_FALSE(InstancePayloadLength(header));
    EXPECT_THROW(EncodeInstanceMessage(Strings(MaxInstanceDocuments + 1, "/a")), EQuilloraError);
    EXPECT_THROW(EncodeInstanceMessage({"/" + std::string(MaxInstancePathBytes, 'a')}), EQuilloraError);
}

std::string Entry(std::string_view path, std::uint32_t length)
{
    std::string e;
    for (int i = 0; i < 4; ++i) e += char((length >> (8 * i)) & 0xFF);
    return e + std::string(path);
}

class MalformedPayload : public ::testing::TestWithParam<std::string> {};

TEST_P(MalformedPayload, IsRefusedWhole)
{
    EXPECT_FALSE(DecodeInstancePayload(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Payloads, MalformedPayload,
    ::testing::Values(Entry("/a", 3), Entry("/a", 1) + "x", std::string("\x02\x00", 2), Entry("", 0),
                      Entry("relative.qaw", 12), Entry(std::string("/a\0b", 4), 4), Entry("/\xff\xfe", 3),
                      Entry("/ok", 3) + Entry("/\xc3", 2), Entry("-c", 2), Entry("-x", 2) + Entry("/a", 2),
                      Entry("-c", 2) + Entry(std::string(MaxInstanceColourBytes + 1, 'A'), MaxInstanceColourBytes + 1)));

} // namespace
} // namespace quillora
