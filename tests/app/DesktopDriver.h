#pragma once
// What the tests that drive the real program on its X screen share: its main window found by
// its caption, the welcome window closed as a painter closes it, and the end of what it said.

#include "platform/ui/ChildProcess.h"

#include <sys/types.h>

#include <chrono>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace quillora::test {

// A window of the process and its place on the screen.
struct TDesktopWindow {
    std::string Id;
    int X = 0, Y = 0, W = 0, H = 0;
};

// Of the process's windows whose caption shows the zoom, the largest is the main window; none
// (an empty Id) when none shows within bound. Find it afresh for each use: the window system may
// give the window a new id while it settles, and a key sent to a gone id never arrives.
inline TDesktopWindow FindMainWindow(pid_t pid, std::chrono::seconds bound)
{
    using namespace std::chrono_literals;
    TDesktopWindow w;
    for (const auto until = std::chrono::steady_clock::now() + bound; w.Id.empty() && std::chrono::steady_clock::now() < until;) {
        std::istringstream ids(Shell("xdotool search --onlyvisible --pid " + std::to_string(pid) + " --name 'Zoom' 2>/dev/null"));
        for (std::string id; ids >> id;) {
            const std::string g = Shell("xdotool getwindowgeometry --shell " + id + " 2>/dev/null");
            std::smatch m;
            if (!std::regex_search(g, m, std::regex(R"(X=(-?\d+)\s+Y=(-?\d+)\s+WIDTH=(\d+)\s+HEIGHT=(\d+))"))) continue;
            const TDesktopWindow c{id, std::stoi(m[1]), std::stoi(m[2]), std::stoi(m[3]), std::stoi(m[4])};
            if (c.W * c.H > w.W * w.H) w = c;
        }
        if (w.Id.empty()) std::this_thread::sleep_for(200ms);
    }
    return w;
}

// The first visible window whose caption matches pattern, retried within bound: a window that
// closes while xdotool lists the screen (the no-stylus notice, the welcome window) fails a single
// search as a whole.
inline std::string FindWindowByCaption(const std::string& pattern, std::chrono::seconds bound)
{
    using namespace std::chrono_literals;
    std::string id;
    for (const auto until = std::chrono::steady_clock::now() + bound; id.empty() && std::chrono::steady_clock::now() < until;) {
        std::istringstream ids(Shell("xdotool search --onlyvisible --name '" + pattern + "' 2>/dev/null"));
        ids >> id;
        if (id.empty()) std::this_thread::sleep_for(200ms);
    }
    return id;
}

// A start on a screen without a tablet tells the painter "No stylus detected" once its start-up
// is done, at every start until "Don't show again" is ticked: its "OK" is the first answer of a
// run's answer list after the first start's language. While it shows the window takes no key or
// click, so a driver waits for its answer (the line the program writes) before it acts.
inline constexpr const char* NoStylusAnswer = "OK";
inline bool WaitForNoStylusNotice(TChildProcess& p, std::vector<std::string>* seen, std::chrono::milliseconds bound)
{
    return p.WaitForLine("modal: Quillora | No stylus detected", seen, bound);
}

// The welcome window greets a start over the canvas: the painter closes it (Escape). A window
// that came up late may have taken a gesture, so callers that retry one close it first.
inline void CloseWelcome(pid_t pid)
{
    using namespace std::chrono_literals;
    for (const auto until = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < until;) {
        std::istringstream ids(Shell("xdotool search --onlyvisible --pid " + std::to_string(pid) + " --name 'Welcome' 2>/dev/null"));
        bool shown = false;
        for (std::string id; ids >> id;) {
            shown = true;
            Shell("xdotool windowfocus --sync " + id + " key Escape 2>/dev/null");
        }
        if (!shown) break;
        std::this_thread::sleep_for(300ms);
    }
}

// The last 30 lines the program said, for a failure's message.
inline std::string Tail(const std::vector<std::string>& lines)
{
    std::string out;
    for (std::size_t i = lines.size() > 30 ? lines.size() - 30 : 0; i < lines.size(); ++i) out += lines[i] + "\n";
    return out;
}

} // namespace quillora::test
