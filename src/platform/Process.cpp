#include "platform/Process.h"

#include "foundation/QuilloraError.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

extern char** environ;

namespace quillora {

TExecuteAbortCheck& ExecuteAbortCheck()
{
    static TExecuteAbortCheck check;
    return check;
}

std::function<void()>& ExecutePumpEvents()
{
    static std::function<void()> pump;
    return pump;
}

namespace {

constexpr auto PollInterval = std::chrono::milliseconds(10);
constexpr auto TerminateGrace = std::chrono::seconds(2);

// Waits up to limit for the child to end; true when it was reaped.
bool ReapWithin(pid_t pid, std::chrono::milliseconds limit, int& status)
{
    const auto until = std::chrono::steady_clock::now() + limit;
    for (;;) {
        pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == pid || (r < 0 && errno != EINTR)) return true;
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(PollInterval);
    }
}

void StopChild(pid_t pid)
{
    int status = 0;
    ::kill(-pid, SIGTERM);
    if (ReapWithin(pid, std::chrono::duration_cast<std::chrono::milliseconds>(TerminateGrace), status)) {
        ::kill(-pid, SIGKILL);  // what the child left behind in its group
        return;
    }
    ::kill(-pid, SIGKILL);
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

} // namespace

bool ExecuteAndWait(const std::string& program, const std::vector<std::string>& args, int* exitStatus)
{
    if (exitStatus) *exitStatus = -1;
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // Its own process group, so an abort reaches whatever the child started too.
    posix_spawnattr_setpgroup(&attr, 0);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGTERM);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    pid_t pid = 0;
    int rc = ::posix_spawnp(&pid, program.c_str(), nullptr, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) throw EQuilloraError("Cannot start " + program + ": " + std::strerror(rc));

    for (;;) {
        int status = 0;
        pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == pid) {
            if (exitStatus) *exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            return true;
        }
        if (r < 0 && errno != EINTR) return true;  // not ours to wait for any more
        std::this_thread::sleep_for(PollInterval);
        if (ExecutePumpEvents()) ExecutePumpEvents()();
        if (ExecuteAbortCheck() && ExecuteAbortCheck()()) {
            StopChild(pid);
            return false;
        }
    }
}

} // namespace quillora
