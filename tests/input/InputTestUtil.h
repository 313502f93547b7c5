#pragma once
// Helpers of the input tests: running a command and taking its output, a switch of the whole
// process to a decimal-comma locale, and small frame builders.

#include <array>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <span>
#include <sstream>
#include <string>

#include "input/StrokeFrame.h"
#include "CommaLocale.h"

namespace quillora {

// Runs a shell command; the text it wrote to stdout, and its exit status in status.
inline std::string RunCommand(const std::string& cmd, int* status = nullptr)
{
    std::string out;
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    const int rc = ::pclose(p);
    if (status) *status = rc;
    return out;
}

// Quotes a word for /bin/sh.
inline std::string ShellQuote(const std::string& s)
{
    std::string q = "'";
    for (char c : s) {
        if (c == '\'') q += "'\\''";
        else q += c;
    }
    return q + "'";
}

using test::TCommaLocale;

inline TBrushPost Post(float x, float y, float z, float pressure, float pitch = 0, float roll = 0, float turn = 0)
{
    TBrushPost p;
    p.Pos = {x, y, z};
    p.Pitch = pitch;
    p.Roll = roll;
    p.Turn = turn;
    p.Pressure = pressure;
    return p;
}

inline TStrokeFrame Up(float x = 0) { return TStrokeFrame::Pose(Post(x, 1, 0, 0)); }
inline TStrokeFrame Down(float x = 0, float pressure = 0.5f) { return TStrokeFrame::Pose(Post(x, 0, 0, pressure)); }
inline TStrokeFrame Cmd(char c, std::initializer_list<float> p = {})
{
    return TStrokeFrame::CommandFrame(c, std::span<const float>(p.begin(), p.size()));
}

// A brushed stroke along x at depth z, as the playback tests paint one: the brush held above
// x0 for before frames, pressed at pressure to x1 over steps + 1 frames, then held above x1
// for after frames (pitch -12, the tip just touching at pressure 0).
inline void AddStrokeAlongX(TStrokeFrameList& frames, float x0, float x1, float z, float pressure, int steps, int before,
                            int after)
{
    auto pose = [&](float x, float press) {
        TBrushPost p;
        p.Pos = {x, 0.05f - 0.45f * press, z};
        p.Pitch = -12;
        p.Pressure = press;
        frames.Add(TStrokeFrame::Pose(p));
    };
    for (int i = 0; i < before; ++i) pose(x0, 0);
    for (int i = 0; i <= steps; ++i) pose(x0 + (x1 - x0) * float(i) / float(steps), pressure);
    for (int i = 0; i < after; ++i) pose(x1, 0);
}

// Two crossing strokes in two colours, a dark blue and then a red across it: where they cross
// and along their edges the wet paint's amount gathers above 1.
inline void AddCrossingStrokes(TStrokeFrameList& frames)
{
    auto command = [&](char c, std::initializer_list<float> p) { frames.AddCommand(c, std::span<const float>(p.begin(), p.size())); };
    command('w', {1});
    command('l', {0, 20, 20, 40});
    command('l', {1, 20, 20, 40});
    AddStrokeAlongX(frames, -3.5f, 1.5f, -0.8f, 0.8f, 30, 8, 10);
    command('l', {0, 190, 40, 30});
    command('l', {1, 190, 40, 30});
    AddStrokeAlongX(frames, -1.0f, 3.5f, 0.6f, 0.6f, 30, 8, 10);
}

inline std::string ReadWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void WriteWholeFile(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

} // namespace quillora
