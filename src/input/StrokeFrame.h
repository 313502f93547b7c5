#pragma once
// One recorded frame of a painting (a brush pose, a brush configuration or a command), the
// ordered list of them, and the text line a frame has in a stroke file.
//
// Stroke-file lines: the frame's letter, then each number after one blank as "%9.5f" (the
// colour-loading numbers of `l` as "%.0f"), one blank after the last number; a letter-only
// command is the letter alone. Numbers are written and read with "." whatever the locale.

#include <array>
#include <cstddef>
#include <cstdint>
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
    // How long the hand took to move the brush here, in simulation steps: the brush's speed
    // (and the wetness that follows it) reads the move over this span. 1 for a pose made at
    // the simulation's own pace; a pose line carries it as an eighth number only otherwise.
    float StepSpan = 1;
    static constexpr float MaxStepSpan = 30;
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
// for a comment line ("#..."). A line beginning with a control character or a byte beyond ASCII
// throws EStrokeFileError. A malformed, non-finite or out-of-range number throws
// EStrokeFileError naming the cause. oldVersion files give the pose as x, y, z instead of
// x, z, y; a pose's step span is read when the line has an eighth number. A legacy `L` line with two numbers (a layer swap) reads as kind lkSwap.
bool ReadStrokeFrameLine(std::string_view line, bool oldVersion, TStrokeFrame& frame);

// A recorded value that stands for a whole number: nearest, halves to even; values beyond
// the int range are clamped to it.
int RoundParam(float value);

// The frames of a recording, in order, indices from 0, kept compact: a frame keeps only the
// part its letter uses (the pose of `s`, the configuration of `b`, the parameters of a command up
// to its last non-zero one), and a run of frames that carry nothing (empty lines, repeated
// letter-only commands) is one entry with a count. A pose costs 40 bytes, a run 12 however long.
class TStrokeFrameList {
public:
    int Count() const { return FCount; }
    bool Empty() const { return FCount == 0; }
    // The frame, rebuilt from its compact form (a search among the entries: log of their count).
    TStrokeFrame operator[](int i) const;
    char Command(int i) const { return FItems[ItemOf(i)].Command; }
    // Bytes the list's entries take.
    std::int64_t MemoryBytes() const { return std::int64_t(FItems.capacity() * sizeof(TItem) + FData.capacity() * sizeof(float)); }

    // Iterates frames by value.
    class TIterator {
    public:
        using value_type = TStrokeFrame;
        using difference_type = std::ptrdiff_t;
        TIterator() = default;
        TIterator(const TStrokeFrameList* list, int i) : FList(list), FIndex(i) {}
        TStrokeFrame operator*() const { return (*FList)[FIndex]; }
        TIterator& operator++() { ++FIndex; return *this; }
        TIterator operator++(int) { TIterator t = *this; ++FIndex; return t; }
        bool operator==(const TIterator& o) const { return FIndex == o.FIndex; }
    private:
        const TStrokeFrameList* FList = nullptr;
        int FIndex = 0;
    };
    TIterator begin() const { return {this, 0}; }
    TIterator end() const { return {this, FCount}; }

    // The letter of frame i alone (no numbers copied).
    char CommandAt(int i) const { return FItems[ItemOf(i)].Command; }
    void Add(const TStrokeFrame& frame);
    void AddBrushConfig(const TSpineConfig& config) { Add(TStrokeFrame::BrushConfig(config)); }
    void AddCommand(char command, std::span<const float> params) { Add(TStrokeFrame::CommandFrame(command, params)); }
    // Reads one line and appends its frame unless it is a comment; throws as ReadStrokeFrameLine.
    void ReadAndAddStroke(std::string_view line, bool oldVersion);
    // Deletes frames first..Last inclusive; indices are bounded to the list, an empty range
    // deletes nothing.
    void DeleteRange(int first, int last);
    void Clear();
    void Swap(TStrokeFrameList& other) noexcept;
    // Makes room for this many entries and stored numbers (see EntryBytes).
    void Reserve(std::size_t entries, std::size_t numbers);

    // What one entry and one stored number cost, for budgets computed before anything is read.
    static constexpr std::int64_t EntryBytes = 12;
    static constexpr std::int64_t NumberBytes = 4;
    // The numbers a frame of this letter stores at most.
    static int StoredNumberCount(char command);

    bool operator==(const TStrokeFrameList&) const = default;

private:
    struct TItem {
        std::int32_t First;     // the index of its first frame; the run ends where the next begins
        std::uint32_t Data;     // where its numbers begin in FData
        char Command;
        std::uint8_t DataCount;
        bool operator==(const TItem&) const = default;
    };
    static_assert(sizeof(TItem) == std::size_t(EntryBytes));
    std::size_t ItemOf(int i) const;

    std::vector<TItem> FItems;
    std::vector<float> FData;
    int FCount = 0;
};

} // namespace quillora
