#include "input/StrokeFrame.h"

#include <algorithm>
#include <bit>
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

// A whole-number value is kept as the whole number playing rounds it to: written back with five
// decimals, 0.500002 would otherwise become 0.5 and round the other way, so a file read once
// could be refused or play differently after saving.
void RequireWhole(float& value, int lo, int hi, const char* what)
{
    const int v = RoundParam(value);
    if (v < lo || v > hi)
        throw EStrokeFileError(std::string(what) + " " + std::to_string(v) + " is outside " + std::to_string(lo) +
                               ".." + std::to_string(hi));
    value = float(v);
}

// Letter by letter, the values the playing side can act on; a file is refused rather than
// replayed with an index no panel has.
void ValidateFrame(TStrokeFrame& f)
{
    auto& p = f.Params;
    switch (f.Command) {
    case 's':
        if (f.BrushPost.Pressure < 0) throw EStrokeFileError("the pressure is negative");
        if (!(f.BrushPost.StepSpan >= 0 && f.BrushPost.StepSpan <= TBrushPost::MaxStepSpan))
            throw EStrokeFileError("the step span is outside 0.." + std::to_string(int(TBrushPost::MaxStepSpan)));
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
        if (b.StepSpan != 1) AppendFixed(line, b.StepSpan, 5, 9);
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

bool ReadStrokeFrameLine(std::string_view line, bool oldVersion, TStrokeFrame& frame)
{
    frame = TStrokeFrame{};
    if (line.empty()) {
        frame.Command = TStrokeFrame::EmptyLineCommand;
        return true;
    }
    if (line[0] == '#') return false;
    // A frame's letter is printable text; a control character or a byte beyond ASCII is a
    // binary file, not a recording.
    if (const auto c = std::uint8_t(line[0]); c < 0x20 || c >= 0x7F)
        throw EStrokeFileError("a line begins with byte " + std::to_string(int(c)) + ", not a frame letter");
    frame.Command = line[0];
    TNumberReader in(line.substr(1));
    switch (frame.Command) {
    case 's': {
        TBrushPost& b = frame.BrushPost;
        b.Pos[0] = in.Next();
        const float second = in.Next();
        const float third = in.Next();
        b.Pos[1] = oldVersion ? second : third;
        b.Pos[2] = oldVersion ? third : second;
        b.Pitch = in.Next();
        b.Roll = in.Next();
        b.Turn = in.Next();
        b.Pressure = in.Next();
        if (!in.AtEnd()) b.StepSpan = in.Next();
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


int TStrokeFrameList::StoredNumberCount(char command)
{
    switch (command) {
    case 's': return 7;
    case 'b': return 30;
    default: return TStrokeFrame::MaxParams;
    }
}

std::size_t TStrokeFrameList::ItemOf(int i) const
{
    // The last entry whose first frame is at or before i.
    const auto it = std::upper_bound(FItems.begin(), FItems.end(), i, [](int index, const TItem& item) { return index < item.First; });
    return std::size_t(it - FItems.begin()) - 1;
}

TStrokeFrame TStrokeFrameList::operator[](int i) const
{
    const TItem& item = FItems[ItemOf(i)];
    TStrokeFrame f;
    f.Command = item.Command;
    const float* data = FData.data() + item.Data;
    switch (item.Command) {
    case 's': {
        TBrushPost& b = f.BrushPost;
        b.Pos = {data[0], data[1], data[2]};
        b.Pitch = data[3], b.Roll = data[4], b.Turn = data[5], b.Pressure = data[6];
        if (item.DataCount > 7) b.StepSpan = data[7];
        break;
    }
    case 'b':
        for (TNodeOptVariables& n : f.SpineConfig.Data) {
            n.BendAngle = data[0], n.TurnAngle = data[1], n.LatLineAngle = data[2], n.LtLatDelta = data[3], n.RtLatDelta = data[4];
            data += 5;
        }
        break;
    default: std::copy_n(data, item.DataCount, f.Params.begin()); break;
    }
    return f;
}

void TStrokeFrameList::Add(const TStrokeFrame& frame)
{
    std::size_t count = 0;
    const float* data = frame.Params.data();
    switch (frame.Command) {
    case 's': count = 7; break;
    case 'b': count = 30; break;
    default:
        // Trailing parameters that are exactly +0 carry nothing (a -0 is kept as it is).
        count = frame.Params.size();
        while (count > 0 && std::bit_cast<std::uint32_t>(frame.Params[count - 1]) == 0) --count;
        break;
    }
    if (count == 0 && !FItems.empty() && FItems.back().Command == frame.Command && FItems.back().DataCount == 0) {
        ++FCount;   // one more frame of the run
        return;
    }
    if (frame.Command == 's') {
        const TBrushPost& b = frame.BrushPost;
        // A pose at the simulation's own pace keeps no step span.
        FItems.push_back({FCount, std::uint32_t(FData.size()), 's', std::uint8_t(b.StepSpan != 1 ? 8 : 7)});
        FData.insert(FData.end(), {b.Pos[0], b.Pos[1], b.Pos[2], b.Pitch, b.Roll, b.Turn, b.Pressure});
        if (b.StepSpan != 1) FData.push_back(b.StepSpan);
    } else if (frame.Command == 'b') {
        FItems.push_back({FCount, std::uint32_t(FData.size()), 'b', 30});
        for (const TNodeOptVariables& n : frame.SpineConfig.Data)
            FData.insert(FData.end(), {n.BendAngle, n.TurnAngle, n.LatLineAngle, n.LtLatDelta, n.RtLatDelta});
    } else {
        FItems.push_back({FCount, std::uint32_t(FData.size()), frame.Command, std::uint8_t(count)});
        FData.insert(FData.end(), data, data + count);
    }
    ++FCount;
}

void TStrokeFrameList::ReadAndAddStroke(std::string_view line, bool oldVersion)
{
    TStrokeFrame frame;
    if (ReadStrokeFrameLine(line, oldVersion, frame)) Add(frame);
}

void TStrokeFrameList::DeleteRange(int first, int last)
{
    first = std::max(first, 0);
    last = std::min(last, Count() - 1);
    if (first > last) return;
    // Rebuilt, so runs that meet across the gap become one again.
    TStrokeFrameList kept;
    kept.Reserve(FItems.size(), FData.size());
    for (int i = 0; i < FCount; ++i) {
        if (i == first) {
            i = last;
            continue;
        }
        kept.Add((*this)[i]);
    }
    Swap(kept);
}

void TStrokeFrameList::Clear()
{
    FItems.clear();
    FData.clear();
    FCount = 0;
}

void TStrokeFrameList::Swap(TStrokeFrameList& other) noexcept
{
    FItems.swap(other.FItems);
    FData.swap(other.FData);
    std::swap(FCount, other.FCount);
}

void TStrokeFrameList::Reserve(std::size_t entries, std::size_t numbers)
{
    FItems.reserve(entries);
    FData.reserve(numbers);
}

} // namespace quillora
