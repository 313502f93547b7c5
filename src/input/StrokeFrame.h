#pragma once
// One recorded frame of a painting (a brush pose, a brush configuration or a command), the
// ordered list of them, and the text line a frame has in a stroke file.
//
// Stroke-file lines: the frame's letter, then each number after one blank as "%9.5f" (the
// colour-loading numbers of `l` as "%.0f"), one blank after the last number; a letter-only
// command is the letter alone. Numbers are written and read with "." whatever the locale.

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "brush/TuftSkeleton.h"
#include "foundation/QuilloraError.h"

namespace quillora {

// A stroke file or painting recording that cannot be read or written; the message names the
// file and the cause (with the line for a malformed line).
class EStrokeFileError : public EQuilloraError {
public:
    using EQuilloraError::EQuilloraError;
};

// The brush pose of one frame. Scene space: x across, y up (brush height), z depth; degrees.
struct TBrushPost {
    std::array<float, 3> Pos{};   // x, y, z
    float Pitch = 0;
    float Roll = 0;
    float Turn = 0;
    float Pressure = 0;   // 0 in the air, above 0 pressing on the paper
    bool operator==(const TBrushPost&) const = default;
};

// Kinds of the layer command `L` (first parameter); the two layer numbers follow.
enum class TLayerCommandKind { lkSwap = 0, lkCycle = 1, lkMove = 2 };

struct TStrokeFrame {
    static constexpr int MaxParams = 9;
    // The letter of an empty line of a stroke file: a frame that plays as nothing but still
    // takes its simulation frame, so the timing of the painting is kept.
    static constexpr char EmptyLineCommand = '\n';

    char Command = 0;   // `s` pose, `b` brush configuration, other letters commands
    std::array<float, MaxParams> Params{};   // entries beyond the command's own are 0
    TBrushPost BrushPost;       // `s` frames only
    TSpineConfig SpineConfig;   // `b` frames only

    static TStrokeFrame Pose(const TBrushPost& post);
    static TStrokeFrame BrushConfig(const TSpineConfig& config);
    // Copies at most MaxParams values; the rest stay 0.
    static TStrokeFrame CommandFrame(char command, std::span<const float> params);

    bool IsPose() const { return Command == 's'; }
    bool IsDown() const { return Command == 's' && BrushPost.Pressure > 0; }
    bool IsUp() const { return Command == 's' && BrushPost.Pressure == 0; }

    // The frame's stroke-file line without its line break.
    std::string AsString() const;

    bool operator==(const TStrokeFrame&) const = default;
};

// How many numbers a letter carries in a stroke file (and in Params); 0 for letter-only and
// unknown letters. `s` and `b` carry their pose and configuration (7 and 30).
int StrokeFileNumberCount(char command);

// Reads one stroke-file line (without its line break) into a zero-filled frame. Returns false
// for a comment line ("#..."). A malformed, non-finite or out-of-range number throws
// EStrokeFileError naming the cause. OldVersion files give the pose as x, y, z instead of
// x, z, y. A legacy `L` line with two numbers (a layer swap) reads as kind lkSwap.
bool ReadStrokeFrameLine(std::string_view line, bool OldVersion, TStrokeFrame& frame);

// A recorded value that stands for a whole number: nearest, halves to even; values beyond
// the int range are clamped to it.
int RoundParam(float value);

// The frames of a recording, in order, indices from 0.
class TStrokeFrameList {
public:
    int Count() const { return int(FItems.size()); }
    bool Empty() const { return FItems.empty(); }
    const TStrokeFrame& operator[](int i) const { return FItems[std::size_t(i)]; }
    const std::vector<TStrokeFrame>& Items() const { return FItems; }
    auto begin() const { return FItems.begin(); }
    auto end() const { return FItems.end(); }

    void Add(const TStrokeFrame& frame) { FItems.push_back(frame); }
    void AddBrushConfig(const TSpineConfig& config) { FItems.push_back(TStrokeFrame::BrushConfig(config)); }
    void AddCommand(char command, std::span<const float> params) { FItems.push_back(TStrokeFrame::CommandFrame(command, params)); }
    // Reads one line and appends its frame unless it is a comment; throws as ReadStrokeFrameLine.
    void ReadAndAddStroke(std::string_view line, bool OldVersion);
    // Deletes frames First..Last inclusive; indices are bounded to the list, an empty range
    // deletes nothing.
    void DeleteRange(int First, int Last);
    void Clear() { FItems.clear(); }
    void Swap(TStrokeFrameList& other) noexcept { FItems.swap(other.FItems); }

    bool operator==(const TStrokeFrameList&) const = default;

private:
    std::vector<TStrokeFrame> FItems;
};

} // namespace quillora
