// Lines per second into the user console while it is shown, next to QPlainTextEdit's own
// appendPlainText of the same lines in the same run. Pen input writes about 200 lines a second;
// the console should take at least ten times that.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/ui/UserConsole.h"

namespace {

constexpr int LinesPerTick = 100;       // written between two turns of the event loop
constexpr int ClearEveryLines = 20000;  // both logs start over, so neither grows without bound

const std::vector<std::string>& PenLines()
{
    static const std::vector<std::string> lines = [] {
        std::vector<std::string> v;
        for (int i = 0; i < LinesPerTick; ++i)
            v.push_back("Pen  X: " + std::to_string(1000 + i) + ".25 Y: 768.50  P: 0.512  Tilt: 12, -7  Twist: 0");
        return v;
    }();
    return lines;
}

// Writes a tick's worth of lines through write, lets the event loop run (append tick and
// repaint), and starts the log over through clear now and then.
template <class TWrite, class TClear>
void RunTicks(benchmark::State& state, TWrite write, TClear clear)
{
    QCoreApplication::processEvents();
    int written = 0;
    for (auto _ : state) {
        for (const std::string& line : PenLines()) write(line);
        QCoreApplication::processEvents();
        written += LinesPerTick;
        if (written >= ClearEveryLines) {
            clear();
            written = 0;
        }
    }
    state.SetItemsProcessed(state.iterations() * LinesPerTick);
}

void BM_UserConsoleDisplay(benchmark::State& state)
{
    quillora::TUserConsole console;
    console.show();
    int inTick = 0;
    RunTicks(
        state,
        [&](const std::string& line) {
            console.Display(line, 3);
            if (++inTick == LinesPerTick) {  // the window's append tick, without waiting for its timer
                console.Flush();
                inTick = 0;
            }
        },
        [&] { console.Clear(); });
}
BENCHMARK(BM_UserConsoleDisplay)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

void BM_PlainTextEditAppend(benchmark::State& state)
{
    QPlainTextEdit edit;
    edit.resize(346, 299);
    edit.show();
    RunTicks(
        state, [&](const std::string& line) { edit.appendPlainText(QString::fromStdString(line)); }, [&] { edit.clear(); });
}
BENCHMARK(BM_PlainTextEditAppend)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

} // namespace
