// quillora-soak: paints for a given time on a headless painting session and checks that a long
// session stays sound. Seeded random work of every kind: wet, dry, clear-water and eraser
// strokes, undo and redo, layer operations, drying, re-wetting and tilt. Checks the active
// layer's maps for NaN and negative values, checks at random points that undo then redo gives
// the maps back bit for bit, and samples the resident memory. Exit status 0 sound, 1 a check
// failed, 2 wrong command line.
//
// quillora-soak [--minutes M] [--seed S] [--size WxH] [--curve FILE] [-q]

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <exception>
#include <fstream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "engine/session/PaintingSession.h"
#include "engine/support/SimSupport.h"
#include "engine/undo/UndoManager.h"
#include "gl/GLContext.h"

using namespace quillora;

namespace {

const char* const Usage =
    "quillora-soak: paints random strokes headlessly for a while and checks the painting stays sound\n"
    "\n"
    "  --minutes M     how long to paint (default 2; fractions allowed); from 10 minutes on, resident\n"
    "                  memory may grow by at most 5 % after the warm-up (a fifth, at most 5 minutes)\n"
    "  --seed S        the random seed (default 1)\n"
    "  --size WxH      the paper in pixels (default 256x192)\n"
    "  --curve FILE    also write the resident-memory samples (seconds, KiB) as CSV\n"
    "  -q              print only the summary and failures\n"
    "\n"
    "Exit status: 0 every check held, 1 a check failed, 2 wrong command line.\n";

struct TArgs {
    double Minutes = 2;
    unsigned Seed = 1;
    int Width = 256, Height = 192;
    std::string Curve;
    bool Quiet = false;
};

bool ParseNumber(std::string_view text, double& value)
{
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size() && std::isfinite(value);
}

bool ParseArgs(int argc, char** argv, TArgs& a)
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const bool hasValue = i + 1 < argc;
        double v = 0;
        if (arg == "--minutes" && hasValue && ParseNumber(argv[++i], v) && v > 0 && v <= 24 * 60) {
            a.Minutes = v;
        } else if (arg == "--seed" && hasValue && ParseNumber(argv[++i], v) && v >= 0 && v < 4e9) {
            a.Seed = unsigned(v);
        } else if (arg == "--size" && hasValue) {
            const std::string_view s = argv[++i];
            const std::size_t x = s.find('x');
            double w = 0, h = 0;
            if (x == std::string_view::npos || !ParseNumber(s.substr(0, x), w) || !ParseNumber(s.substr(x + 1), h) ||
                w < 64 || h < 64 || w > 4096 || h > 4096)
                return false;
            a.Width = int(w);
            a.Height = int(h);
        } else if (arg == "--curve" && hasValue) {
            a.Curve = argv[++i];
        } else if (arg == "-q") {
            a.Quiet = true;
        } else {
            return false;
        }
    }
    return true;
}

// Resident memory of this process in KiB (0 when /proc does not say).
long ResidentKiB()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    if (!(statm >> pages >> resident)) return 0;
    return resident * 4;
}

class TSoak {
public:
    TSoak(const TArgs& args, TPaintingSession& session) : FArgs(args), FSession(session), FRandom(args.Seed) {}

    int Run();

private:
    float Uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(FRandom); }
    int Pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(FRandom); }
    void Fail(const std::string& what)
    {
        ++FFailures;
        std::fprintf(stderr, "quillora-soak: step %ld (%s): %s\n", FSteps, FLastAction, what.c_str());
    }

    void Stroke();
    void UndoRedoCheck();
    void CheckMaps(const char* after);
    void OneStep();

    const TArgs& FArgs;
    TPaintingSession& FSession;
    std::mt19937 FRandom;
    long FSteps = 0;
    const char* FLastAction = "nothing";
    int FFailures = 0;
    int FUndoChecks = 0, FSkippedChecks = 0, FStrokes = 0;
};

// A stroke of a random kind along a random path: the brush hovers, presses in, moves, lifts.
void TSoak::Stroke()
{
    const int kind = Pick(0, 3);  // 0 wet, 1 dry, 2 clear water, 3 eraser
    FSession.SetEraserControl(kind == 3 ? 1 : 0);
    FSession.SetMasterWetness(kind == 1 ? 0.05f : Uniform(0.4f, 1.0f), true);
    if (kind == 2) {
        for (int stop = 0; stop < 2; ++stop) FSession.SetLoadingStopColor(stop, 255, 255, 255);
    } else if (kind == 0 || kind == 1) {
        const int r = Pick(0, 255), g = Pick(0, 255), b = Pick(0, 255);
        for (int stop = 0; stop < 2; ++stop) FSession.SetLoadingStopColor(stop, r, g, b);
    }
    FSession.SetBrushSize(Pick(2, 9));
    const glm::vec2 half = FSession.Sim().PaperSize() * 0.45f;
    glm::vec2 at{Uniform(-half.x, half.x), Uniform(-half.y, half.y)};
    const glm::vec2 to{Uniform(-half.x, half.x), Uniform(-half.y, half.y)};
    const float pitch = Uniform(-30, 0), turn = Uniform(-40, 40), pressure = Uniform(0.2f, 0.95f);
    auto pose = [&](glm::vec2 p, float press) {
        FSession.SetBrushPose({{p.x, 0.05f - 0.45f * press, p.y}, pitch, turn, 0, press}, true);
        FSession.Step();
    };
    for (int i = 0; i < 6; ++i) pose(at, 0);
    FSession.StrokeDown();
    const int frames = Pick(10, 40);
    for (int i = 0; i <= frames; ++i) {
        const float t = float(i) / float(frames);
        pose(at + (to - at) * t, pressure * std::min(1.0f, 3 * t + 0.2f));
    }
    FSession.StrokeUp();
    for (int i = 0; i < 4; ++i) pose(to, 0);
    ++FStrokes;
}

// Undo then redo must give the painting back exactly: every map that fixes its state. The
// lattice populations (Dist1Map, Dist2Map) are rebuilt from Dist0Map by every restore, so they
// are not compared, nor the standing surface water (Dist0Map's third channel), which every restore
// of the paint clears on purpose. Undo and redo drop the supplement a stroke has not yet released into the
// water (it belongs to the stroke in progress), so the check runs when there is none.
void TSoak::UndoRedoCheck()
{
    TUndoManager& undo = FSession.Undo();
    if (!FSession.CanUndoRedoNow() || !undo.CanUndo()) return;
    const std::vector<TMapDump> before = FSession.ReadMaps();
    for (const TMapDump& map : before)
        if (map.Name == "SupPaintMap" && std::any_of(map.Texels.begin(), map.Texels.end(), [](float v) { return v != 0; })) {
            ++FSkippedChecks;
            return;
        }
    if (!undo.UserUndo()) {
        Fail("undo refused with a step on the stack");
        return;
    }
    if (!undo.UserRedo()) {
        Fail("redo refused right after an undo");
        return;
    }
    const std::vector<TMapDump> after = FSession.ReadMaps();
    ++FUndoChecks;
    if (before.size() != after.size()) {
        Fail("undo then redo changed the number of maps");
        return;
    }
    for (std::size_t i = 0; i < before.size(); ++i) {
        if (before[i] == after[i] || before[i].Name == "Dist1Map" || before[i].Name == "Dist2Map") continue;
        float worst = 0;
        long differing = 0;
        int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
        long perChannel[4] = {0, 0, 0, 0};
        const bool dist0 = before[i].Name == "Dist0Map";
        for (std::size_t k = 0; k < before[i].Texels.size() && k < after[i].Texels.size(); ++k)
            if (before[i].Texels[k] != after[i].Texels[k] && !(dist0 && k % 4 == 2)) {
                ++differing;
                ++perChannel[k % 4];
                worst = std::max(worst, std::abs(before[i].Texels[k] - after[i].Texels[k]));
                const int x = int(k / 4) % before[i].Width, y = int(k / 4) / before[i].Width;
                x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
            }
        if (differing == 0) continue;
        Fail("undo then redo did not give " + before[i].Name + " back bit for bit (" + std::to_string(differing) +
             " values, up to " + std::to_string(worst) + ", texels " + std::to_string(x0) + "," + std::to_string(y0) +
             " to " + std::to_string(x1) + "," + std::to_string(y1) + " of " + std::to_string(before[i].Width) + "x" +
             std::to_string(before[i].Height) + "; per channel " + std::to_string(perChannel[0]) + "/" +
             std::to_string(perChannel[1]) + "/" + std::to_string(perChannel[2]) + "/" + std::to_string(perChannel[3]) + ")");
    }
}

// Channels that hold signed quantities by their meaning (flow velocities); every other channel
// of every map is an amount and never negative.
bool SignedChannel(const std::string& map, int channel)
{
    if (map == "Dist0Map") return channel == 1 || channel == 3;  // u_x, u_y
    if (map == "AggreMap") return channel != 0;                  // slow u_x, u_y, fibre-aligned history
    return false;
}

void TSoak::CheckMaps(const char* after)
{
    for (const TMapDump& map : FSession.ReadMaps()) {
        long nan = 0, negative = 0;
        float lowest = 0;
        for (std::size_t k = 0; k < map.Texels.size(); ++k) {
            const float v = map.Texels[k];
            if (std::isnan(v) || std::isinf(v)) ++nan;
            else if (v < 0 && !SignedChannel(map.Name, int(k % 4))) {
                ++negative;
                lowest = std::min(lowest, v);
            }
        }
        if (nan) Fail(map.Name + " holds " + std::to_string(nan) + " NaN or infinite values after " + after);
        if (negative)
            Fail(map.Name + " holds " + std::to_string(negative) + " negative amounts (down to " + std::to_string(lowest) +
                 ") after " + after);
    }
}

void TSoak::OneStep()
{
    ++FSteps;
    const int what = Pick(0, 99);
    const char* done = "a stroke";
    if (what < 55) {
        Stroke();
    } else if (what < 65) {
        done = "undo";
        if (FSession.CanUndoRedoNow()) FSession.Undo().UserUndo();
    } else if (what < 72) {
        done = "redo";
        if (FSession.CanUndoRedoNow()) FSession.Undo().UserRedo();
    } else if (what < 77) {
        done = "a layer swap";
        FSession.SwapLayers(Pick(0, 2), Pick(0, 2));
    } else if (what < 81) {
        done = "a layer cycle";
        FSession.CycleLayers(Pick(0, 1) == 1);
    } else if (what < 84) {
        done = "a layer move";
        FSession.MoveLayer(Pick(0, 2), Pick(0, 2));
    } else if (what < 89) {
        done = "drying";
        FSession.Moisten(Pick(0, 1) ? -1 : -2);
        FSession.Settle(Pick(5, 60));
    } else if (what < 92) {
        done = "re-wetting";
        FSession.Moisten(Pick(0, 1) ? 1 : 2);
        FSession.Settle(10);
    } else if (what < 96) {
        done = "a tilt";
        FSession.Support().SetTilt({Uniform(-1, 1), Uniform(-1, 1)});
        FSession.Settle(Pick(5, 30));
        FSession.Support().SetTilt({0, 0});
    } else if (what < 97) {
        done = "a clear";
        FSession.ClearPaper();
    } else {
        done = "settling";
        FSession.Settle(Pick(30, 120));
    }
    FLastAction = done;
    if (Pick(0, 9) == 0) UndoRedoCheck();
    if (Pick(0, 4) == 0) CheckMaps(done);
}

int TSoak::Run()
{
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    const double total = FArgs.Minutes * 60;
    std::vector<std::pair<double, long>> curve;
    double nextSample = 0;
    for (;;) {
        const double t = std::chrono::duration<double>(Clock::now() - start).count();
        if (t >= nextSample) {
            curve.emplace_back(t, ResidentKiB());
            if (!FArgs.Quiet)
                std::fprintf(stderr, "%7.0f s  %8ld KiB  steps %ld  strokes %d  undo checks %d\n", t, curve.back().second,
                             FSteps, FStrokes, FUndoChecks);
            nextSample += std::max(5.0, total / 60);
        }
        if (t >= total) break;
        OneStep();
    }
    CheckMaps("the last step");
    if (!FArgs.Curve.empty()) {
        std::ofstream out(FArgs.Curve);
        out << "seconds,resident_kib\n";
        for (const auto& [t, kib] : curve) out << t << ',' << kib << '\n';
        if (!out) Fail("cannot write " + FArgs.Curve);
    }
    // Resident memory after warm-up (a fifth of the run, at most five minutes) against the end.
    const double warm = std::min(300.0, total / 5);
    long atWarm = 0;
    for (const auto& [t, kib] : curve)
        if (t >= warm) {
            atWarm = kib;
            break;
        }
    const long atEnd = curve.empty() ? 0 : curve.back().second;
    const double growth = atWarm > 0 ? double(atEnd - atWarm) / double(atWarm) : 0.0;
    std::printf("quillora-soak: %.1f min, %ld steps, %d strokes, %d undo/redo checks (%d waited on a stroke's "
                "supplement), %d failures; resident %ld KiB after warm-up, %ld KiB at the end (%+.1f %%)\n",
                FArgs.Minutes, FSteps, FStrokes, FUndoChecks, FSkippedChecks, FFailures, atWarm, atEnd, growth * 100);
    // Short runs end while the undo stacks' snapshots still vary in size: memory is judged on
    // runs of ten minutes and more.
    if (FArgs.Minutes >= 10 && growth > 0.05) Fail("resident memory grew by more than 5 % after warm-up");
    return FFailures ? 1 : 0;
}

} // namespace

int main(int argc, char** argv)
{
    TArgs args;
    if (!ParseArgs(argc, argv, args)) {
        std::fputs(Usage, stderr);
        return 2;
    }
    try {
        TEGLHeadlessContext context;
        context.MakeCurrent();
        TPaintingSessionOptions options;
        options.Width = args.Width;
        options.Height = args.Height;
        TPaintingSession session(options);
        TSoak soak(args, session);
        return soak.Run();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "quillora-soak: %s\n", e.what());
        return 1;
    }
}
