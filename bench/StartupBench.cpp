// From exec to the first painted frame: quillora (warm: its user folders exist) beside a
// minimal Qt program with one OpenGL view (quillora-startup-reference), alternately, five runs
// each; medians in milliseconds and their ratio. Needs a display: run under xvfb-run.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

std::string BinFolder() { return fs::canonical("/proc/self/exe").parent_path().string(); }

// Milliseconds from the start of programValue until it printed "first-frame"; negative on failure.
double TimeToFirstFrame(const std::string& programValue, const std::vector<std::string>& env)
{
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    std::vector<std::string> envText;
    for (char** e = environ; *e; ++e) envText.emplace_back(*e);
    envText.insert(envText.end(), env.begin(), env.end());
    std::vector<char*> envp;
    for (auto& e : envText) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program = programValue;
    char* argv[] = {program.data(), nullptr};
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int rc = ::posix_spawn(&pid, programValue.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    double ms = -1;
    if (rc == 0) {
        std::string text;
        while (text.find("first-frame") == std::string::npos) {
            pollfd p{out[0], POLLIN, 0};
            if (::poll(&p, 1, 20000) <= 0) break;
            char buf[256];
            ssize_t n = ::read(out[0], buf, sizeof buf);
            if (n <= 0) break;
            text.append(buf, std::size_t(n));
        }
        if (text.find("first-frame") != std::string::npos)
            ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == 0) {
            // Give it a moment to quit by itself, then stop it.
            for (int i = 0; i < 200 && ::waitpid(pid, &status, WNOHANG) == 0; ++i) ::usleep(10000);
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
        }
    }
    ::close(out[0]);
    return ms;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void BM_StartupToFirstFrame(benchmark::State& state)
{
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
        state.SkipWithError("needs a display: run under xvfb-run");
        return;
    }
    const std::string bin = BinFolder();
    const fs::path home = fs::temp_directory_path() / ("quillora-startup-bench-" + std::to_string(::getpid()));
    fs::create_directories(home / "data");
    fs::create_directories(home / "run");
    fs::permissions(home / "run", fs::perms::owner_all);
    const std::vector<std::string> env = {"XDG_DATA_HOME=" + (home / "data").string(),
                                          "XDG_RUNTIME_DIR=" + (home / "run").string(),
                                          "QUILLORA_STARTUP_PROBE=1", "QUILLORA_MODAL_ANSWERS=ok"};
    // Warm: the first start lays out the folders and asks the language.
    TimeToFirstFrame(bin + "/quillora", env);
    TimeToFirstFrame(bin + "/quillora-startup-reference", env);
    for (auto _ : state) {
        std::vector<double> ours, reference;
        for (int i = 0; i < 5; ++i) {
            ours.push_back(TimeToFirstFrame(bin + "/quillora", env));
            reference.push_back(TimeToFirstFrame(bin + "/quillora-startup-reference", env));
        }
        if (*std::min_element(ours.begin(), ours.end()) < 0 || *std::min_element(reference.begin(), reference.end()) < 0) {
            state.SkipWithError("a program did not paint its first frame");
            break;
        }
        const double q = Median(ours), r = Median(reference);
        state.SetIterationTime(q / 1000.0);
        state.counters["quillora_ms"] = q;
        state.counters["reference_ms"] = r;
        state.counters["ratio"] = q / r;
    }
    std::error_code ec;
    fs::remove_all(home, ec);
}
BENCHMARK(BM_StartupToFirstFrame)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
