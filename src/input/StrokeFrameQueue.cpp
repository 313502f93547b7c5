#include "input/StrokeFrameQueue.h"

namespace quillora {

void TStrokeFrameQueue::QueueTabletFrame(const TTabletPacket& packet)
{
    if (packet.Pressure <= 0) return;
    if (!FFrames.empty()) {
        const TTabletPacket& last = FFrames.back();
        const long long dx = (long long)packet.Coords.X - last.Coords.X, dy = (long long)packet.Coords.Y - last.Coords.Y;
        if (double(dx * dx + dy * dy) <= 0) return;
    }
    FFrames.push_back(packet);
}

std::optional<TTabletPacket> TStrokeFrameQueue::Dequeue()
{
    if (FFrames.empty()) return std::nullopt;
    TTabletPacket p = FFrames.front();
    FFrames.pop_front();
    return p;
}

} // namespace quillora
