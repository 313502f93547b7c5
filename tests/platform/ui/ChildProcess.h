#pragma once
// A child program for tests: started with extra environment and a working folder, its stdout
// (and, when asked, its stderr) read line by line with time limits.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quillora::test {

// Output of a shell command, trailing line breaks removed; its wait status in *status when asked.
inline std::string Shell(const std::string& command, int* status = nullptr)
{
    std::string out;
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    const int s = ::pclose(p);
    if (status) *status = s;
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

class TChildProcess {
public:
    TChildProcess(const std::string& program, const std::vector<std::string>& args,
                  const std::vector<std::pair<std::string, std::string>>& env = {}, const std::string& folder = {},
                  bool withStderr = false)
    {
        int out[2];
        if (::pipe2(out, O_CLOEXEC) != 0) return;
        FPid = ::fork();
        if (FPid == 0) {
            ::dup2(out[1], 1);
            if (withStderr) ::dup2(out[1], 2);
            if (!folder.empty() && ::chdir(folder.c_str()) != 0) ::_exit(126);
            for (const auto& [k, v] : env) ::setenv(k.c_str(), v.c_str(), 1);
            std::vector<char*> argv{const_cast<char*>(program.c_str())};
            for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            ::execv(program.c_str(), argv.data());
            ::_exit(127);
        }
        ::close(out[1]);
        FOut = out[0];
    }
    ~TChildProcess()
    {
        if (FPid > 0 && !FExited) {
            ::kill(FPid, SIGKILL);
            ::waitpid(FPid, nullptr, 0);
        }
        if (FOut >= 0) ::close(FOut);
    }
    TChildProcess(const TChildProcess&) = delete;
    TChildProcess& operator=(const TChildProcess&) = delete;

    pid_t Pid() const { return FPid; }

    // The next line of its output, or nullopt when none came within limit or the output ended.
    std::optional<std::string> ReadLine(std::chrono::milliseconds limit = std::chrono::milliseconds(5000))
    {
        const auto until = std::chrono::steady_clock::now() + limit;
        for (;;) {
            auto nl = FBuffer.find('\n');
            if (nl != std::string::npos) {
                std::string line = FBuffer.substr(0, nl);
                FBuffer.erase(0, nl + 1);
                return line;
            }
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
            if (left.count() <= 0) return std::nullopt;
            pollfd p{FOut, POLLIN, 0};
            if (::poll(&p, 1, int(left.count())) <= 0) return std::nullopt;
            char buf[512];
            ssize_t n = ::read(FOut, buf, sizeof buf);
            if (n <= 0) return std::nullopt;
            FBuffer.append(buf, std::size_t(n));
        }
    }

    // Lines until one contains text (true), or until none comes within limit (false).
    bool WaitForLine(const std::string& text, std::vector<std::string>* seen = nullptr,
                     std::chrono::milliseconds limit = std::chrono::milliseconds(15000))
    {
        const auto until = std::chrono::steady_clock::now() + limit;
        for (;;) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            auto line = ReadLine(left);
            if (!line) return false;
            if (seen) seen->push_back(*line);
            if (line->find(text) != std::string::npos) return true;
        }
    }

    // Its exit status once it ended within limit (-1 for a signal), else nullopt.
    std::optional<int> WaitExit(std::chrono::milliseconds limit)
    {
        const auto until = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < until) {
            int status = 0;
            if (::waitpid(FPid, &status, WNOHANG) == FPid) {
                FExited = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            ::usleep(5000);
        }
        return std::nullopt;
    }

    void Kill(int signal)
    {
        ::kill(FPid, signal);
        if (signal == SIGKILL) {
            ::waitpid(FPid, nullptr, 0);
            FExited = true;
        }
    }

private:
    pid_t FPid = -1;
    int FOut = -1;
    bool FExited = false;
    std::string FBuffer;
};

} // namespace quillora::test
