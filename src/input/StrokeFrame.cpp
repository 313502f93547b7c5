#include "input/StrokeFrame.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace quillora {

namespace {

// Every number of a stroke file is a pose, an angle, a setting or a small index; anything beyond
// this is damage, and refusing it keeps later conversions to whole numbers defined.
constexpr float MaxMagnitude = 1e7f;
// The longest number token read; longer runs of characters are not a number of ours.
constexpr std::size_t MaxTokenChars = 64;

void AppendFixed(std::string& out, float value, int decimals, int width)
{
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, double(value), std::chars_format::fixed, decimals);
    std::size_t len = res.ec == std::errc() ? std::size_t(res.ptr - buf) : 0;
    if (len == 0) {   // only for magnitudes no recording holds; keep the line well-formed
        buf[0] = '0';
        len = 1;
    }
    out += ' ';
    if (int(len) < width) out.append(std::size_t(width) - len, ' ');
    out.append(buf, len);
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The numbers of one line, read left to right after the letter.
class TNumberReader {
public:
    explicit TNumberReader(std::string_view rest) : FRest(rest) {}

    bool AtEnd()
    {
        SkipBlanks();
        return FRest.empty();
    }

    float Next()
    {
        SkipBlanks();
        std::size_t n = 0;
        while (n < FRest.size() && !IsBlank(FRest[n])) ++n;
        if (n == 0) throw EStrokeFileError("a number is missing");
        const std::string_view token = FRest.substr(0, n);
        FRest.remove_prefix(n);
        if (n > MaxTokenChars) throw EStrokeFileError("a number is too long");
        std::string_view digits = token;
        if (digits.size() > 1 && digits[0] == '+') digits.remove_prefix(1);
        float value = 0;
        const auto res = std::from_chars(digits.data(), digits.data() + digits.size(), value, std::chars_format::general);
        if (res.ec != std::errc() || res.ptr != digits.data() + digits.size())
            throw EStrokeFileError("\"" + std::string(token) + "\" is not a number");
        if (!std::isfinite(value) || std::fabs(value) > MaxMagnitude)
            throw EStrokeFileError("\"" + std::string(token) + "\" is out of range");
        return value;
    }

private:
    void SkipBlanks()
    {
        while (!FRest.empty() && IsBlank(FRest.front())) FRest.remove_prefix(1);
    }
    std::string_view FRest;
};

void RequireWhole(float value, int lo, int hi, const char* what)
{
    const int v = RoundParam(value);
    if (v < lo || v > hi)
        throw EStrokeFileError(std::string(what) + " " + std::to_string(v) + " is outside " + std::to_string(lo) +
                               ".." + std::to_string(hi));
}

// Letter by letter, the values the playing side can act on; a file is refused rather than
// replayed with an index no panel has.
void ValidateFrame(const TStrokeFrame& f)
{
    const auto& p = f.Params;
    switch (f.Command) {
    case 's':
        if (f.BrushPost.Pressure < 0) throw EStrokeFileError("the pressure is negative");
        break;
    case 'B': RequireWhole(p[0], 0, 100000, "brush size"); break;
    case 'C': RequireWhole(p[0], -1, 9999, "colour preset"); break;
    case 'T': RequireWhole(p[0], -1, 9999, "brush preset"); break;
    case 'e': RequireWhole(p[0], 0, 2, "eraser control"); break;
    case 'k': RequireWhole(p[0], 0, 99, "lock-area mode"); break;
    case 'm': RequireWhole(p[0], -2, 2, "moisture command"); break;
    case 'w':
        if (p[0] < 0 || p[0] > 1) throw EStrokeFileError("the wetness is outside 0..1");
        break;
    case 'a': RequireWhole(p[0], 0, 3, "colour adjustment type"); break;
    case 'd': RequireWhole(p[0], 0, 1, "deposition type"); break;
    case 'h': RequireWhole(p[0], 0, 99, "brush mode control"); break;
    case 'l':
        RequireWhole(p[0], 0, 255, "loading stop");
        for (int k = 1; k <= 3; ++k) RequireWhole(p[std::size_t(k)], 0, 255, "colour component");
        break;
    case 'L':
        RequireWhole(p[0], 0, 2, "layer command kind");
        if (RoundParam(p[0]) == int(TLayerCommandKind::lkCycle)) {
            RequireWhole(p[1], 0, 1, "layer cycle direction");
        } else {
            RequireWhole(p[1], 0, 999, "layer index");
            RequireWhole(p[2], 0, 999, "layer index");
        }
        break;
    default: break;
    }
}

} // namespace

int RoundParam(float value)
{
    if (std::isnan(value)) return 0;
    const double r = std::nearbyint(double(value));   // the default rounding mode: halves to even
    if (r <= double(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    if (r >= double(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    return int(r);
}

int StrokeFileNumberCount(char command)
{
    switch (command) {
    case 's': return 7;
    case 'b': return 30;
    case 'B': case 'C': case 'T': case 'e': case 'f': case 'k': case 'm': case 'w': return 1;
    case 'P': case 'a': case 'd': case 'h': case 'p': case 't': case 'x': return 2;
    // The recording side writes a kind and two numbers; all three are kept so that cycles,
    // moves and swaps replay as they were made.
    case 'L': return 3;
    case 'l': return 4;
    default: return 0;
    }
}

TStrokeFrame TStrokeFrame::Pose(const TBrushPost& post)
{
    TStrokeFrame f;
    f.Command = 's';
    f.BrushPost = post;
    return f;
}

TStrokeFrame TStrokeFrame::BrushConfig(const TSpineConfig& config)
{
    TStrokeFrame f;
    f.Command = 'b';
    f.SpineConfig = config;
    return f;
}

TStrokeFrame TStrokeFrame::CommandFrame(char command, std::span<const float> params)
{
    TStrokeFrame f;
    f.Command = command;
    const std::size_t n = std::min(params.size(), std::size_t(MaxParams));
    std::copy_n(params.begin(), n, f.Params.begin());
    return f;
}

std::string TStrokeFrame::AsString() const
{
    if (Command == EmptyLineCommand || Command == '\r') return {};
    std::string line(1, Command);
    switch (Command) {
    case 's': {
        const TBrushPost& b = BrushPost;
        // The second number is the depth: the file keeps x, z, y.
        for (float v : {b.Pos[0], b.Pos[2], b.Pos[1], b.Pitch, b.Roll, b.Turn, b.Pressure}) AppendFixed(line, v, 5, 9);
        line += ' ';
        return line;
    }
    case 'b':
        for (const TNodeOptVariables& n : SpineConfig.Data)
            for (float v : {n.BendAngle, n.TurnAngle, n.LatLineAngle, n.LtLatDelta, n.RtLatDelta}) AppendFixed(line, v, 5, 9);
        line += ' ';
        return line;
    case 'l':
        for (int k = 0; k < 4; ++k) AppendFixed(line, Params[std::size_t(k)], 0, 0);
        line += ' ';
        return line;
    default: {
        const int n = StrokeFileNumberCount(Command);
        if (n == 0) return line;
        for (int k = 0; k < n; ++k) AppendFixed(line, Params[std::size_t(k)], 5, 9);
        line += ' ';
        return line;
    }
    }
}

bool ReadStrokeFrameLine(std::string_view line, bool OldVersion, TStrokeFrame& frame)
{
    frame = TStrokeFrame{};
    if (line.empty()) {
        frame.Command = TStrokeFrame::EmptyLineCommand;
        return true;
    }
    if (line[0] == '#') return false;
    frame.Command = line[0];
    TNumberReader in(line.substr(1));
    switch (frame.Command) {
    case 's': {
        TBrushPost& b = frame.BrushPost;
        b.Pos[0] = in.Next();
        const float second = in.Next();
        const float third = in.Next();
        b.Pos[1] = OldVersion ? second : third;
        b.Pos[2] = OldVersion ? third : second;
        b.Pitch = in.Next();
        b.Roll = in.Next();
        b.Turn = in.Next();
        b.Pressure = in.Next();
        break;
    }
    case 'b':
        for (TNodeOptVariables& n : frame.SpineConfig.Data)
            for (float* v : {&n.BendAngle, &n.TurnAngle, &n.LatLineAngle, &n.LtLatDelta, &n.RtLatDelta}) *v = in.Next();
        break;
    case 'L': {
        const float a = in.Next();
        const float b = in.Next();
        if (in.AtEnd()) {   // two numbers: a file of the earlier layout, whose layer command was a swap
            frame.Params = {float(TLayerCommandKind::lkSwap), a, b};
        } else {
            frame.Params[0] = a;
            frame.Params[1] = b;
            frame.Params[2] = in.Next();
        }
        break;
    }
    default: {
        const int n = StrokeFileNumberCount(frame.Command);
        for (int k = 0; k < n; ++k) frame.Params[std::size_t(k)] = in.Next();
        break;
    }
    }
    ValidateFrame(frame);
    return true;
}

void TStrokeFrameList::ReadAndAddStroke(std::string_view line, bool OldVersion)
{
    TStrokeFrame frame;
    if (ReadStrokeFrameLine(line, OldVersion, frame)) FItems.push_back(frame);
}

void TStrokeFrameList::DeleteRange(int First, int Last)
{
    First = std::max(First, 0);
    Last = std::min(Last, Count() - 1);
    if (First > Last) return;
    FItems.erase(FItems.begin() + First, FItems.begin() + Last + 1);
}

} // namespace quillora
