// The single-instance guard between real processes: the probe program starts like ours.
#include "ChildProcess.h"

#include "foundation/TestTempDir.h"
#include "platform/InstanceMessage.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace quillora {
namespace {

using namespace std::chrono_literals;
using test::TChildProcess;
namespace fs = std::filesystem;

class SingleInstance : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(Runtime());
        fs::permissions(Runtime(), fs::perms::owner_all);
        fs::create_directories(UserFolder());
        fs::create_directories(Work());
    }
    std::string Runtime() const { return Dir.Path() + "/run"; }
    std::string UserFolder() const { return Dir.Path() + "/data/Quillora/Quillora x64"; }
    std::string Work() const { return Dir.Path() + "/work"; }
    std::string Socket() const { return Runtime() + "/quillora-" + std::to_string(::getuid()) + ".socket"; }

    std::unique_ptr<TChildProcess> Start(const std::vector<std::string>& args,
                                         std::vector<std::pair<std::string, std::string>> env = {})
    {
        env.emplace_back("XDG_RUNTIME_DIR", Runtime());
        env.emplace_back("XDG_DATA_HOME", Dir.Path() + "/data");
        return std::make_unique<TChildProcess>(QUILLORA_INSTANCE_PROBE, args, env, Work());
    }
    // Starts the first program and waits until it listens.
    std::unique_ptr<TChildProcess> StartFirst(std::vector<std::pair<std::string, std::string>> env = {})
    {
        auto first = Start({}, std::move(env));
        EXPECT_EQ(first->ReadLine(), "role first");
        return first;
    }

    TTempDir Dir;
};

TEST_F(SingleInstance, SecondStartHandsOverAbsoluteDocumentsInOrderAndEnds)
{
    auto first = StartFirst();
    EXPECT_EQ(first->ReadLine(), "receiver");
    const auto start = std::chrono::steady_clock::now();
    auto second = Start({"a.qaw", "b.qaw"});
    EXPECT_EQ(second->ReadLine(), "role forwarded");
    EXPECT_EQ(second->WaitExit(10s), 0);
    // Not a speed check: a second start that waited for a hand-over time-out would take longer.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
    EXPECT_EQ(first->ReadLine(), "activate");
    EXPECT_EQ(first->ReadLine(), "doc " + Work() + "/a.qaw");
    EXPECT_EQ(first->ReadLine(), "doc " + Work() + "/b.qaw");
}

TEST_F(SingleInstance, SwitchesAreNotHandedOver)
{
    auto first = StartFirst();
    EXPECT_EQ(first->ReadLine(), "receiver");
    auto second = Start({"-bench", "debug", "c.qaw"});
    EXPECT_EQ(second->WaitExit(2s), 0);
    EXPECT_EQ(first->ReadLine(), "activate");
    EXPECT_EQ(first->ReadLine(), "doc " + Work() + "/c.qaw");
    EXPECT_EQ(first->ReadLine(300ms), std::nullopt);
}

TEST_F(SingleInstance, DocumentsSentDuringStartUpWaitForTheWindow)
{
    auto first = StartFirst({{"PROBE_RECEIVER_DELAY_MS", "1200"}});
    auto second = Start({"early.qaw"});
    EXPECT_EQ(second->WaitExit(2s), 0);
    EXPECT_EQ(first->ReadLine(), "receiver");
    EXPECT_EQ(first->ReadLine(), "activate");
    EXPECT_EQ(first->ReadLine(), "doc " + Work() + "/early.qaw");
}

TEST_F(SingleInstance, WithTheMarkerEveryStartRunsAlone)
{
    std::ofstream(UserFolder() + "/Multi.ins").close();
    auto a = Start({"a.qaw"});
    auto b = Start({"b.qaw"});
    EXPECT_EQ(a->ReadLine(), "role further");
    EXPECT_EQ(b->ReadLine(), "role further");
    EXPECT_EQ(b->WaitExit(300ms), std::nullopt);  // still running
}

TEST_F(SingleInstance, AfterTheFirstWasKilledTheNextStartIsFirst)
{
    auto first = StartFirst();
    first->Kill(SIGKILL);
    EXPECT_TRUE(fs::exists(Socket()));  // left behind
    auto next = Start({"a.qaw"});
    EXPECT_EQ(next->ReadLine(), "role first");
    auto third = Start({"z.qaw"});
    EXPECT_EQ(third->WaitExit(2s), 0);
}

TEST_F(SingleInstance, OfTwoSimultaneousStartsOneForwards)
{
    for (int round = 0; round < 3; ++round) {
        auto a = Start({"a.qaw"}, {{"PROBE_LIFETIME_MS", "3000"}});
        auto b = Start({"b.qaw"}, {{"PROBE_LIFETIME_MS", "3000"}});
        auto roleA = a->ReadLine();
        auto roleB = b->ReadLine();
        ASSERT_TRUE(roleA && roleB);
        EXPECT_TRUE((*roleA == "role first" && *roleB == "role forwarded") ||
                    (*roleB == "role first" && *roleA == "role forwarded"))
            << *roleA << " / " << *roleB;
        a->Kill(SIGKILL);
        b->Kill(SIGKILL);
    }
}

TEST_F(SingleInstance, ARestartedProgramIsTheFirstNotAForward)
{
    auto first = Start({}, {{"PROBE_RESTART", "1"}, {"PROBE_LIFETIME_MS", "3000"}});
    EXPECT_EQ(first->ReadLine(), "role first");
    EXPECT_EQ(first->WaitExit(3s), 0);
    // The new process writes to the same output.
    std::vector<std::string> seen;
    EXPECT_TRUE(first->WaitForLine("role", &seen, 5s));
    EXPECT_EQ(seen.back(), "role first");
    auto later = Start({"x.qaw"});
    EXPECT_EQ(later->ReadLine(), "role forwarded");  // to the restarted one, which lives
}

// Connects to the first program and sends bytes; returns what it answered before closing.
std::string SendRaw(const std::string& socket, const std::string& bytes)
{
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", socket.c_str());
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return "no connection";
    }
    ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    timeval limit{4, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    std::string answer;
    char buf[16];
    ssize_t n;
    while ((n = ::recv(fd, buf, sizeof buf, 0)) > 0) answer.append(buf, std::size_t(n));
    ::close(fd);
    return answer;
}

TEST_F(SingleInstance, RefusesHugeAndMalformedMessagesAndKeepsServing)
{
    auto first = StartFirst();
    EXPECT_EQ(first->ReadLine(), "receiver");
    std::string huge = EncodeInstanceMessage({});
    const std::uint32_t mib = 1 << 20;
    for (int i = 0; i < 4; ++i) huge[4 + i] = char((mib >> (8 * i)) & 0xFF);
    huge += std::string(mib, 'x');
    EXPECT_EQ(SendRaw(Socket(), huge), "");
    std::string relative = EncodeInstanceMessage({"/rel"});
    relative.replace(12, 4, "rel/");
    EXPECT_EQ(SendRaw(Socket(), relative), "");
    EXPECT_EQ(SendRaw(Socket(), "QDOC\x10\0\0\0short"), "");  // never completed: dropped after its deadline
    EXPECT_EQ(SendRaw(Socket(), EncodeInstanceMessage({"/fine.qaw"})), "A");
    EXPECT_EQ(first->ReadLine(), "activate");
    EXPECT_EQ(first->ReadLine(), "doc /fine.qaw");
}

} // namespace
} // namespace quillora
