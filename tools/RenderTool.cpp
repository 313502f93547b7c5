// quillora-render: plays a stroke recording headlessly (or opens an artwork document), lets the
// paint settle and writes the artwork as a PNG picture (optionally the simulation maps as
// texture dumps and the artwork as a document).
//
// Exit status: 0 when the picture was written completely; 1 when the recording could not be
// read or played or the picture not written (no picture is left behind then); 2 for a wrong
// command line.

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <optional>
#include <utility>
#include <string>
#include <string_view>
#include <vector>

#include "files/FileIOManager.h"
#include "playback/HeadlessPlayer.h"
#include "foundation/Files.h"
#include "foundation/QuilloraError.h"
#include "engine/sim/PaintSimDimensions.h"
#include "gl/GLContext.h"

namespace {

using namespace quillora;

// The one text of the options; %s is the size range, which comes from the GPU.
constexpr const char* UsageFormat =
    "Usage: quillora-render INPUT -o OUT.png [--size WxH] [--settle-steps N | --until-dry] [--dump-maps DIR]\n"
    "                      [--save-qaw FILE] [--sprayer]\n"
    "\n"
    "Plays a stroke file (.qst) or painting recording (.qpt) through the brush and the paint\n"
    "simulation without a display, lets the paint settle and writes the artwork as a PNG picture.\n"
    "An artwork document (.qaw) as INPUT is opened at its own size instead of played.\n"
    "On a terminal, a line on standard error shows the frames played, the time taken and the\n"
    "time left.\n"
    "\n"
    "Options:\n"
    "  -o, --output OUT.png   the picture to write (required); written whole or not at all\n"
    "  --size WxH             artwork size in pixels (default 768x512; %s)\n"
    "  --settle-steps N       simulation steps after the last frame, brush lifted (default 120)\n"
    "  --until-dry            step after the last frame until no water is left (at most\n"
    "                         --max-settle-steps, default 3000)\n"
    "  --max-settle-steps N   bound of --until-dry\n"
    "  --paper N              factory paper sheet, 1..3 (default 1)\n"
    "  --lbm-ratio N          paint-map pixels per water cell along each axis, 1..4 (default 1)\n"
    "  --dry-mask-ratio N     dry-mask texels per pixel along each axis, 1..4 (default 2)\n"
    "  --dump-maps DIR        also write the active layer's simulation maps into DIR, one file\n"
    "                         per map (Dist0Map.raw, MaskMap.raw, PaintMap.raw, DryMaskMap.raw, ...):\n"
    "                         width and height as little-endian int32, then float32 RGBA texels,\n"
    "                         texture row 0 first\n"
    "  --save-qaw FILE        also save the artwork as a document (.qaw) with its preview; an\n"
    "                         older document there is replaced only once the new one is whole\n"
    "  --sprayer              play with the brush panel's sprayer on: the brush hovers and\n"
    "                         sprays ink drops while the recorded pen presses\n"
    "  -q, --quiet            print nothing but errors\n"
    "  -h, --help             this text\n"
    "\n"
    "Exit status: 0 picture written, 1 recording or picture failed (no picture is left),\n"
    "2 wrong command line.\n";

struct TArgs {
    std::string Input, Output, DumpDir, SaveQaw;
    THeadlessPlayerOptions Player;
    int SettleSteps = 120;
    bool UntilDry = false;
    bool SettleGiven = false;
    int MaxSettleSteps = 3000;
    bool Quiet = false;
    bool Sprayer = false;
};

class EUsage : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What each side of --size may be: from the smallest paper to the largest the GPU takes with
// the chosen dry-mask ratio. Needs a current context (the simulation's limit is the GPU's).
std::string SizeRangeText(int dryMaskRatio)
{
    return "each side " + std::to_string(MinPaperSide) + ".." + std::to_string(MaxPaperSide(dryMaskRatio)) +
           " here: this GPU's largest texture, " + std::to_string(MaxSimTextureSize()) + ", over " +
           std::to_string(std::max(FlowMaskFactor, dryMaskRatio)) + " for the largest maps";
}

// Asks the GPU for its largest texture; false when no headless context can be made.
bool QueryGPULimits()
{
    try {
        TEGLHeadlessContext context;
        context.MakeCurrent();
        GLint maxSize = 0;
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
        if (maxSize > 0) SetMaxSimTextureSize(maxSize);
        return maxSize > 0;
    } catch (const std::exception&) {
        return false;
    }
}

void PrintUsage(std::FILE* out)
{
    const std::string range = QueryGPULimits() ? SizeRangeText(2)
                                               : "each side " + std::to_string(MinPaperSide) +
                                                     " up to the GPU's largest texture side over 4 (no GPU found now)";
    std::fprintf(out, UsageFormat, range.c_str());
}

void CheckSize(const THeadlessPlayerOptions& o)
{
    const int hi = MaxPaperSide(o.DryMaskRatio);
    for (const auto& [side, name] : {std::pair{o.Width, "width"}, std::pair{o.Height, "height"}})
        if (side < MinPaperSide || side > hi)
            throw EUsage("--size " + std::string(name) + " " + std::to_string(side) + " is outside " + SizeRangeText(o.DryMaskRatio));
}

int ParseInt(std::string_view text, std::string_view option, int lo, int hi)
{
    int v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size() || v < lo || v > hi)
        throw EUsage(std::string(option) + " takes a whole number from " + std::to_string(lo) + " to " + std::to_string(hi) +
                     ", not \"" + std::string(text) + "\"");
    return v;
}

std::optional<TArgs> ParseArgs(int argc, char** argv)
{
    TArgs a;
    std::vector<std::string_view> args(argv + 1, argv + argc);
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        auto value = [&]() -> std::string_view {
            if (i + 1 >= args.size()) throw EUsage(std::string(arg) + " needs a value");
            return args[++i];
        };
        if (arg == "-h" || arg == "--help") return std::nullopt;
        if (arg == "-o" || arg == "--output") {
            a.Output = value();
        } else if (arg == "--size") {
            const std::string_view v = value();
            const std::size_t x = v.find_first_of("xX");
            if (x == std::string_view::npos) throw EUsage("--size takes WxH, for example 768x512");
            // The range is the GPU's, checked once its context exists.
            a.Player.Width = ParseInt(v.substr(0, x), "--size width", 1, 1 << 20);
            a.Player.Height = ParseInt(v.substr(x + 1), "--size height", 1, 1 << 20);
        } else if (arg == "--settle-steps") {
            a.SettleSteps = ParseInt(value(), arg, 0, 1000000);
            a.SettleGiven = true;
        } else if (arg == "--until-dry") {
            a.UntilDry = true;
        } else if (arg == "--max-settle-steps") {
            a.MaxSettleSteps = ParseInt(value(), arg, 0, 1000000);
        } else if (arg == "--paper") {
            a.Player.PaperSheet = ParseInt(value(), arg, 1, FactoryPaperSheetCount);
        } else if (arg == "--lbm-ratio") {
            a.Player.LBMRatio = ParseInt(value(), arg, 1, 4);
        } else if (arg == "--dry-mask-ratio") {
            a.Player.DryMaskRatio = ParseInt(value(), arg, 1, 4);
        } else if (arg == "--dump-maps") {
            a.DumpDir = value();
        } else if (arg == "--save-qaw") {
            a.SaveQaw = value();
        } else if (arg == "--sprayer") {
            a.Sprayer = true;
        } else if (arg == "-q" || arg == "--quiet") {
            a.Quiet = true;
        } else if (!arg.empty() && arg[0] == '-') {
            throw EUsage("unknown option " + std::string(arg));
        } else if (a.Input.empty()) {
            a.Input = arg;
        } else {
            throw EUsage("more than one recording given: " + a.Input + " and " + std::string(arg));
        }
    }
    if (a.Input.empty()) throw EUsage("no recording or document given");
    if (a.Output.empty()) throw EUsage("no picture given (-o OUT.png)");
    if (a.UntilDry && a.SettleGiven) throw EUsage("--settle-steps and --until-dry exclude each other");
    return a;
}

// "m:ss" (or "h:mm:ss") of a number of seconds.
std::string Clock(double seconds)
{
    const long s = std::lround(std::max(0.0, seconds));
    char text[32];
    if (s >= 3600) std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
    else std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
    return text;
}

// One line on standard error rewritten in place while the recording plays: frames played of
// the total, the time taken and the time left at the pace so far. Redrawn a few times a second.
class TProgressLine {
public:
    void Show(int played, int total)
    {
        const auto now = std::chrono::steady_clock::now();
        if (played < total && now - FLastDrawn < std::chrono::milliseconds(100)) return;
        FLastDrawn = now;
        const double elapsed = std::chrono::duration<double>(now - FStart).count();
        const double left = played > 0 ? elapsed * double(total - played) / double(played) : 0.0;
        std::fprintf(stderr, "\rquillora-render: frame %d of %d (%d%%), %s taken, %s left  ", played, total,
                     total > 0 ? int(100.0 * played / total) : 100, Clock(elapsed).c_str(), Clock(left).c_str());
        FShown = true;
    }
    // Ends the line, so what follows starts on a line of its own.
    void Close()
    {
        if (FShown) std::fputc('\n', stderr);
        FShown = false;
    }

private:
    std::chrono::steady_clock::time_point FStart = std::chrono::steady_clock::now(), FLastDrawn{};
    bool FShown = false;
};

int Run(const TArgs& a)
{
    // Checked before the GL context and the simulation are made: a missing recording fails fast.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(a.Input, ec)) {
        std::fprintf(stderr, "quillora-render: recording not found: %s\n", a.Input.c_str());
        return 1;
    }
    const bool document = std::filesystem::path(a.Input).extension() == ".qaw";
    THeadlessPlayerOptions options = a.Player;
    if (document) {
        // A document is opened at its own size and ratios.
        const TPaintSimDimensons d = DocumentDimensions(a.Input);
        options.Width = d.TargetPaintMapDim.Width;
        options.Height = d.TargetPaintMapDim.Height;
        options.LBMRatio = d.LBMRatio;
        options.DryMaskRatio = d.DryMaskRatio;
    }
    TEGLHeadlessContext context;
    context.MakeCurrent();
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    if (maxSize > 0) SetMaxSimTextureSize(maxSize);
    CheckSize(options);
    THeadlessPlayer player(options);
    if (a.Sprayer) player.SetSprayerMode(true);
    TProgressLine progress;
    if (!a.Quiet) {
        player.OnLog = [&](const std::string& line) {
            progress.Close();
            std::fprintf(stderr, "quillora-render: %s\n", line.c_str());
        };
        // Only a terminal shows a line rewritten in place; a log file would collect every copy.
        if (isatty(STDERR_FILENO)) player.OnProgress = [&](int played, int total) { progress.Show(played, total); };
    }
    int frames = 0;
    try {
        if (document)
            player.LoadArtwork(a.Input);
        else
            frames = player.PlayFile(a.Input);
    } catch (...) {
        progress.Close();
        throw;
    }
    progress.Close();
    int settled = 0;
    if (a.UntilDry) {
        settled = player.SettleUntilDry(a.MaxSettleSteps);
        if (settled >= a.MaxSettleSteps && !a.Quiet)
            std::fprintf(stderr, "quillora-render: still wet after %d steps\n", settled);
    } else {
        player.Settle(a.SettleSteps);
        settled = a.SettleSteps;
    }
    if (!a.DumpDir.empty()) player.DumpMaps(a.DumpDir);
    if (!a.SaveQaw.empty()) player.SaveArtwork(a.SaveQaw);
    player.RenderToPNG(a.Output);
    if (!a.Quiet)
        std::printf("%s: %d frames played, %d settle steps, %dx%d picture written\n", a.Output.c_str(), frames, settled,
                    options.Width, options.Height);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    std::optional<TArgs> args;
    try {
        args = ParseArgs(argc, argv);
    } catch (const EUsage& e) {
        std::fprintf(stderr, "quillora-render: %s\n\n", e.what());
        PrintUsage(stderr);
        return 2;
    }
    if (!args) {
        PrintUsage(stdout);
        return 0;
    }
    try {
        // Temporary folders that saves and loads of ended runs left; running ones keep theirs.
        RemoveStaleTempFolders();
        return Run(*args);
    } catch (const EUsage& e) {
        std::fprintf(stderr, "quillora-render: %s\n\n", e.what());
        PrintUsage(stderr);
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "quillora-render: %s\n", e.what());
    }
    // The picture goes through a temporary file renamed at the end: a failed run leaves no
    // picture of its own, and an older file at that path is left as it was.
    return 1;
}
