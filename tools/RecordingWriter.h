#pragma once
// TRecordingWriter: writes stroke recordings (.qst) frame by frame as a pen would have made them,
// for the demo, the look scenes and the tests that play them. Positions are scene x and z: x to
// the right, z down the paper (the top edge of the picture is z = -height / 2; the longer side of
// the paper is 10 scene units). Heights come from the brush head itself (pressure to height at the
// recorded size), so the player puts the brush where a pen of that pressure would have.

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <span>
#include <string>
#include <utility>

#include "brush/BrushHead.h"
#include "input/StrokeFile.h"
#include "input/StrokeFrame.h"
#include "params/SettingsModel.h"

namespace quillora {

class TRecordingWriter {
public:
    TRecordingWriter() : FHead(TBrushHead::DefaultTuftCount, TBrushHead::DefaultSegCount, FMain, FLink)
    {
        FHead.ApplySettings(FModel);
    }

    void Command(char c, std::initializer_list<float> params)
    {
        FFrames.AddCommand(c, std::span<const float>(params.begin(), params.size()));
    }
    void Size(int size)
    {
        FHead.SetSize(size);
        Command('B', {float(size)});
    }
    void Wetness(float w) { Command('w', {w}); }
    // A paper moisture command, as the dryer buttons give it: -1 dries gradually, -2 completely.
    void Moisture(int code) { Command('m', {float(code)}); }
    // Both stops of the loading gradient take the colour: the whole brush carries one paint.
    void Color(int r, int g, int b)
    {
        Command('l', {0, float(r), float(g), float(b)});
        Command('l', {1, float(r), float(g), float(b)});
    }
    // One frame: the brush over (x, z) with the pressure (0 in the air), leaning by pitch degrees.
    void Pose(float x, float z, float pressure, float pitchDeg = -12, float turnDeg = 0)
    {
        FHead.SetPressure(pressure);
        TBrushPost post;
        post.Pos = {x, FHead.GetHeightFromPressure(pressure, 0, 0), z};
        post.Pitch = pitchDeg;
        post.Turn = turnDeg;
        post.Pressure = pressure;
        FFrames.Add(TStrokeFrame::Pose(post));
    }
    void Hover(float x, float z, int frames)
    {
        for (int i = 0; i < frames; ++i) Pose(x, z, 0);
    }
    // Frames of nothing but time: the paint keeps moving, the brush rests where it was.
    void Wait(int frames)
    {
        for (int i = 0; i < frames; ++i) FFrames.Add(TStrokeFrame::CommandFrame(TStrokeFrame::EmptyLineCommand, {}));
    }
    // A stroke along path(t), t = 0..1, over frames frames, pressure(t) on the paper; the brush
    // hovers above the start first and lifts at the end.
    void Stroke(int frames, const std::function<std::pair<float, float>(float)>& path, const std::function<float(float)>& pressure)
    {
        const auto [x0, z0] = path(0);
        Hover(x0, z0, 12);
        for (int i = 0; i <= frames; ++i) {
            const float t = float(i) / float(frames);
            const auto [x, z] = path(t);
            Pose(x, z, std::max(pressure(t), 0.02f));
        }
        const auto [x1, z1] = path(1);
        Hover(x1, z1, 6);
    }
    std::string Text() const { return StrokeFileText(FFrames, 0, FFrames.Count() - 1, "2026-01-01 00:00:00"); }
    void Write(const std::string& fileName) const { WriteStrokeFile(fileName, Text()); }
    int Count() const { return FFrames.Count(); }

private:
    TSettingsModel FModel;
    TBrushMesh FMain, FLink;
    TBrushHead FHead;
    TStrokeFrameList FFrames;
};

} // namespace quillora
